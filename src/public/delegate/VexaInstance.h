// The engine instance as the embedding API keeps it, for the other parts of
// the API (container factories, cookie manager).
#pragma once

namespace Quendril {
class Quendril;
}

namespace VexaDelegate {

// The one engine instance, or null before Initialize and after Finalize.
Quendril::Quendril* engineInstance();

// Listens to the collector after every collection and logs
// "Done GC: HeapSize: [<in use> MB , <heap> MB]".
void QuendrilGCMemoryLogger(void* data);

} // namespace VexaDelegate
