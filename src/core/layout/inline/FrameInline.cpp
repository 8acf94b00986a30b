/*
 * Looks up a node's first or last inline frame with one depth-first search that differs only in
 * the direction it visits children.
 */
#include "core/layout/inline/FrameInline.h"

namespace Quendril {

namespace {

    Frame* searchInlineFrame(Frame* frame, Node* node, bool forward)
    {
        // The frame is tested before its children in both directions, so an outer match wins over
        // one nested inside it.
        if (frame->isFrameInline() && frame->node() == node)
            return frame;
        for (Frame* child = forward ? frame->firstChild() : frame->lastChild(); child;
             child = forward ? child->nextSibling() : child->previousSibling()) {
            if (Frame* found = searchInlineFrame(child, node, forward))
                return found;
        }
        return nullptr;
    }

} // namespace

Frame* FrameInline::firstInlineFrameOfNode(Node* node)
{
    return searchInlineFrame(this, node, true);
}

Frame* FrameInline::lastInlineFrameOfNode(Node* node)
{
    return searchInlineFrame(this, node, false);
}

} // namespace Quendril
