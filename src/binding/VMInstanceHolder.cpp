/*
 * Creates the page's script VM in a collected holder, passes idle notices on to it, and zeroes
 * dead stack for the conservative collector. A per-thread depth of nested script runs leaves that
 * zeroing to the outermost one.
 */
#include "binding/VMInstanceHolder.h"

#include "kestrone/VMInstanceRef.h"

#include <cstring>

namespace Quendril {

constexpr size_t byteCodeSizeLimit = 4 * 1024 * 1024;

void createVMInstance(VMInstanceHolder* holder, const char* locale, const char* timeZone)
{
    Kestrone::PersistentHolder<Kestrone::VMInstanceRef> vm
        = Kestrone::VMInstanceRef::create(locale && *locale ? locale : nullptr, timeZone && *timeZone ? timeZone : nullptr);
    holder->vm = vm.get();
    holder->vm->setMaxCompiledByteCodeSize(byteCodeSizeLimit);
}

void notifyVMIdle(VMInstanceHolder* holder)
{
    if (holder && holder->vm)
        holder->vm->releaseMemory();
}

__attribute__((noinline)) void clearMachineStack()
{
    volatile char area[102400];
    memset(const_cast<char*>(area), 0, sizeof(area));
    // The empty assembly claims to read the area, so the compiler cannot drop the memset as a dead
    // store.
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

thread_local unsigned ClearingScriptRun::s_depth = 0;

void ClearingScriptRun::clearMachineStackWhenOutermost() const
{
    if (s_depth == 1)
        clearMachineStack();
}

} // namespace Quendril
