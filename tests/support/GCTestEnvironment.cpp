#include "support/GCTestEnvironment.h"

#include <gc.h>

namespace VexaTest {

void initializeCollectorForTests()
{
    if (GC_is_init_called())
        return;
    // The engines keep pointers to the start of collected blocks only.
    GC_set_all_interior_pointers(0);
    GC_INIT();
}

} // namespace VexaTest
