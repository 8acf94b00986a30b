// The collected cell through which a web view holds its page's script VM,
// and the VM's creation.
#pragma once

#include "platform/memory/Collected.h"

namespace Kestrone {
class VMInstanceRef;
}

namespace Quendril {

struct VMInstanceHolder : public Collected {
    Kestrone::VMInstanceRef* vm { nullptr };
};

// Creates the page's VM in the holder with the view's locale and time zone;
// its compiled byte code is released above 4 MiB at collections.
void createVMInstance(VMInstanceHolder*, const char* locale, const char* timeZone);
// Tells the VM the view went idle: it collects and gives memory back.
void notifyVMIdle(VMInstanceHolder*);

// Zeroes 102,400 bytes of stack below the caller, so stale words in dead
// frames keep nothing alive in the conservative collector. Called after each
// script run and each call into script.
void clearMachineStack();

// Marks a script run or call into script from native code, one that clears
// the stack when it ends, as under way on this thread. A run inside another
// (an event listener called by an element's click() from script) leaves the
// clearing to the outer run: the outer one clears below its caller when it
// ends, over the frames of every run it made, and zeroing 100 KiB on each
// inner return would cost more than the inner call itself.
class ClearingScriptRun {
public:
    ClearingScriptRun() { ++s_depth; }
    ~ClearingScriptRun() { --s_depth; }
    ClearingScriptRun(const ClearingScriptRun&) = delete;
    ClearingScriptRun& operator=(const ClearingScriptRun&) = delete;

    // clearMachineStack, unless this run is inside another.
    void clearMachineStackWhenOutermost() const;

private:
    static thread_local unsigned s_depth;
};

} // namespace Quendril
