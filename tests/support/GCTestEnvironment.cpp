#include "support/GCTestEnvironment.h"

#include "kestrone/Heap.h"

#include <gc.h>

namespace VexaTest {

void initializeCollectorForTests()
{
    // The JavaScript engine's heap set-up: interior pointers off, no data
    // segments scanned (statics that hold collected pointers must be
    // registered roots), the engine's own heap kinds.
    if (!GC_is_init_called())
        Kestrone::Heap::initialize();
}

} // namespace VexaTest
