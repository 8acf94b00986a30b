/*
 * Starts and stops the engine on the calling thread: Global is set up before the thread's own
 * state and torn down after it, and a flag asserts that the two calls alternate.
 */
#include "kestrone/KestronePublic.h"

#include "runtime/Global.h"
#include "runtime/KestroneAssert.h"
#include "runtime/PlatformBridge.h"
#include "kestrone/ThreadLocal.h"

namespace Kestrone {

// The only guard of start and stop; per thread.
static thread_local bool engineStarted = false;

void initializeKestrone(PlatformRef* platform)
{
    KESTRONE_RELEASE_ASSERT(!engineStarted);
    PlatformBridge* bridge = new PlatformBridge(platform);
    Global::initialize(bridge);
    initializeKestroneThread();
    engineStarted = true;
}

void finalizeKestrone()
{
    KESTRONE_RELEASE_ASSERT(engineStarted);
    finalizeKestroneThread();
    Global::finalize();
    engineStarted = false;
}

} // namespace Kestrone
