// Starting and stopping the JavaScript engine on the calling thread.
#pragma once

namespace Kestrone {

class PlatformRef;

// Starts the engine on this thread; the engine owns `platform` from now on.
// Starting twice without finalizeKestrone in between is a fatal error.
void initializeKestrone(PlatformRef* platform);
// Stops the engine on this thread and deletes the platform.
void finalizeKestrone();

} // namespace Kestrone
