#include "support/GCTestEnvironment.h"

#include <gc.h>

namespace VexaTest {

void initializeCollectorForTests()
{
    if (GC_is_init_called())
        return;
    // The engines keep pointers to the start of collected blocks only.
    GC_set_all_interior_pointers(0);
    // As the JavaScript engine's start-up does: no data segments are scanned
    // (not even the program's own), so statics that hold collected pointers
    // must be registered as roots.
    GC_set_no_dls(1);
    GC_INIT();
}

} // namespace VexaTest
