#include "interpreter/InlineCallStack.h"

#include "bytecode/ByteCodeBlock.h"

#include <cstdlib>
#include <gc.h>
#include <gc/gc_mark.h>
#include <new>

namespace Kestrone {

namespace {

// Deep enough for the call chains of most programs; deeper calls take the
// native way. Pages are touched only as deep as calls go.
constexpr size_t stackBytes = 1024 * 1024;

uint8_t* s_base = nullptr;
GC_push_other_roots_proc s_otherRoots = nullptr;

void GC_CALLBACK pushFrames()
{
    if (s_otherRoots)
        s_otherRoots();
    uint8_t* top = InlineCallStack::topOfStack();
    if (top > s_base)
        GC_push_all_eager(s_base, top);
}

} // namespace

uint8_t* InlineCallStack::s_top = nullptr;
uint8_t* InlineCallStack::s_limit = nullptr;
InlineCallStack::Frame* InlineCallStack::s_current = nullptr;

void InlineCallStack::unwindTo(Frame* frame)
{
    while (s_current != frame)
        pop(s_current);
}

void InlineCallStack::countFrames(bool running)
{
    for (Frame* frame = s_current; frame; frame = frame->previous) {
        if (running)
            frame->block->enterFrame();
        else
            frame->block->leaveFrame();
    }
}

void InlineCallStack::makeReady()
{
    if (s_base)
        return;
    s_base = static_cast<uint8_t*>(std::malloc(stackBytes));
    if (!s_base)
        throw std::bad_alloc();
    s_otherRoots = GC_get_push_other_roots();
    GC_set_push_other_roots(pushFrames);
    s_top = s_base;
    // The set-up of a plain call's registers may write a little past its
    // frame (see ByteCodeBlock::plainFrameOverrun): the last frame keeps
    // that room inside the stack's memory.
    s_limit = s_base + stackBytes - ByteCodeBlock::plainFrameOverrun * sizeof(Value);
}

} // namespace Kestrone
