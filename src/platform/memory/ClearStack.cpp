#include "platform/memory/ClearStack.h"

#include <cstring>

namespace Quendril {

namespace {

    template<size_t size> __attribute__((noinline)) void zeroBelowCaller()
    {
        char area[size];
        explicit_bzero(area, sizeof(area));
        // Keeps the compiler from dropping the area.
        asm volatile("" : : "r"(area) : "memory");
    }

} // namespace

void clearStack() { zeroBelowCaller<kClearStackSize>(); }

void clearShallowStack() { zeroBelowCaller<kClearShallowStackSize>(); }

} // namespace Quendril
