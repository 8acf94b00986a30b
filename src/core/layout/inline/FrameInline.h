// The frames of inline elements and of line breaks. An inline element split
// around a block gets one FrameInline per piece (its continuations); the
// pieces carry left/rightEdgesRemoved on the sides where they were cut.
#pragma once

#include "core/layout/Frame.h"

namespace Quendril {

class FrameInline final : public Frame {
public:
    FrameInline(Node* node, ComputedStyle* style)
        : Frame(FrameClass::FrameInline, node, style)
    {
    }

    // This frame when its node is node, else the first (or last) inline
    // frame of node among the descendants.
    Frame* firstInlineFrameOfNode(Node*);
    Frame* lastInlineFrameOfNode(Node*);

    // Start edges, children, end edges.
    void computePreferredWidth(ComputePreferredWidthContext&) override;
    // An inline box without horizontal margins, borders or paddings whose
    // in-flow content all collapses away puts nothing on a line, so a
    // block holding only such boxes lets margins collapse through it.
    bool isSelfCollapsing(LayoutContext&) override;

private:
    QUENDRIL_FRAME_LINKS(FrameInline, ContainerLinks, Frame)
};

class FrameLineBreak final : public Frame {
public:
    FrameLineBreak(Node* node, ComputedStyle* style)
        : Frame(FrameClass::FrameLineBreak, node, style)
    {
    }

    void computePreferredWidth(ComputePreferredWidthContext&) override;

private:
    // A line break styled as a list item hosts its marker.
    QUENDRIL_FRAME_LINKS(FrameLineBreak, ContainerLinks, Frame)
};

} // namespace Quendril
