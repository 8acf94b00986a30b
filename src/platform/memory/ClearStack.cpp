#include "core/util/ClearStack.h"

#include <cstring>

namespace Quendril {

__attribute__((noinline)) void clearStack()
{
    char area[kClearStackSize];
    explicit_bzero(area, sizeof(area));
    // Keeps the compiler from dropping the area.
    asm volatile("" : : "r"(area) : "memory");
}

} // namespace Quendril
