#include "binding/VMInstanceHolder.h"

#include <cstring>

namespace Quendril {

void createVMInstance(VMInstanceHolder* holder, const char*, const char*)
{
    // No VM yet: the bindings fill the holder once they exist.
    holder->vm = nullptr;
}

__attribute__((noinline)) void clearStackSmall()
{
    volatile char area[102400];
    memset(const_cast<char*>(area), 0, sizeof(area));
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

} // namespace Quendril
