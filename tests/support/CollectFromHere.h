// A full collection in which the calling thread's machine stack counts only
// from the caller down, for tests that ask whether anything but a stale
// word still holds an object. The frames above the caller (a message loop's,
// an interpreter loop's) keep words of work they ran earlier, more of them
// in a sanitizer build, whose frames are larger and share no slots between
// locals; the stack below the caller, where the collection's own frames go,
// is zeroed first. Nothing the caller still uses may be held by the frames
// above it alone: they are not scanned by this collection. Header only: the
// engine's tests and the JavaScript engine's use it.
#pragma once

#include <gc.h>

#include <cstring>

namespace VexaTest {

namespace CollectFromHereDetail {

__attribute__((noinline)) inline void zeroStackBelowCaller()
{
    char area[256 * 1024];
    explicit_bzero(area, sizeof area);
    // Keeps the compiler from dropping the area.
    asm volatile("" : : "r"(area) : "memory");
}

struct Bottom {
    void* thread;
    const GC_stack_base* base;
};

inline void* setBottom(void* data)
{
    auto* bottom = static_cast<Bottom*>(data);
    GC_set_stackbottom(bottom->thread, bottom->base);
    return nullptr;
}

} // namespace CollectFromHereDetail

// Runs collect (a full collection, or one with more work around it) with the
// thread's stack cut off at the caller's frame.
template<typename Collect> __attribute__((noinline)) void collectFromHere(Collect collect)
{
    using namespace CollectFromHereDetail;
    zeroStackBelowCaller();
    volatile char here = 0;
    GC_stack_base saved {};
    void* thread = GC_get_my_stackbottom(&saved);
    GC_stack_base shallow {};
    shallow.mem_base = const_cast<char*>(&here);
    Bottom toShallow { thread, &shallow };
    GC_call_with_alloc_lock(setBottom, &toShallow);
    collect();
    Bottom toSaved { thread, &saved };
    GC_call_with_alloc_lock(setBottom, &toSaved);
}

inline void collectFromHere()
{
    collectFromHere([] { GC_gcollect(); });
}

} // namespace VexaTest
