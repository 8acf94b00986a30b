// The computation of a box's minimum and maximum preferred widths: the
// widest piece of content that can never be broken, and the width its
// content takes on lines no wider than the available width (every wrapped
// line makes the maximum at least the available width, so the maximum is
// already the box's shrink-to-fit width there). A computation starts at a
// root context that the caller builds for a box; every box below gets a
// child context, and inline content is fed item by item into the context
// of its block container, which keeps the current line.
#pragma once

#include "core/layout/FrameBox.h"
#include "core/layout/inline/TextBreaker.h"
#include "platform/geometry/LayoutUnit.h"

#include <cstdint>

namespace Quendril {

class Frame;
class FrameBox;
class LayoutContext;

// Line items are text segments; items that are not text (inline blocks,
// replaced boxes, the end edges of inline boxes) are added as words.

struct PreferredWidthContribution {
    LayoutUnit min;
    LayoutUnit max;
};

class ComputePreferredWidthContext {
public:
    // A root context for box with the caller's available width.
    ComputePreferredWidthContext(LayoutContext&, FrameBox* box, LayoutUnit availableWidth);

    LayoutContext& layoutContext;
    ComputePreferredWidthContext* parent { nullptr };
    LayoutUnit leftFloatsWidth;
    LayoutUnit rightFloatsWidth;
    FrameBox* box;
    // The box the outermost computation was started for: its own set
    // width is ignored (the caller wants its content's widths).
    FrameBox* originBox;
    LayoutUnit maxPreferredWidth;
    LayoutUnit minPreferredWidth;
    LayoutUnit lineWidth;
    LayoutUnit pendingTextIndent;
    LayoutUnit pendingStartEdges;
    LayoutUnit trailingSpaceWidth;
    LayoutUnit deferredWidth;
    LayoutUnit availableWidth;
    // Bit 0: a left float, bit 1: a right float is on the current line.
    uint8_t lineFloats { 0 };
    bool atLineStart { true };
    bool breakPending { false };
    bool textIndentUsed { false };
    // Whether the answer owes anything to the available width: a line was
    // wrapped, or a length was resolved against it. Without that, every
    // line test passed with room to spare and the answer holds for any
    // available width from neededWidth up to this one (a nested
    // computation measured again at a narrower width takes it as it is).
    bool dependsOnAvailableWidth { false };
    // The widest line a test asked room for, and the answer's maximum.
    LayoutUnit neededWidth;

    // Computes box's widths into this context, through the pass's cache.
    void computeWithCache();
    // A child box's contributions, its horizontal edges included; keeps
    // the float sums of the formatting-context owner.
    PreferredWidthContribution childContribution(FrameBox* child);
    // Feeds the children of a block container or inline box in.
    void addInlineChildren(Frame* container);
    // Adds one item to the current line, breaking the line when needed.
    void addItem(Frame*, LayoutUnit width, TextSegmentKind);
    void addFloat(Frame*, LayoutUnit width);
    // Adds one segment of a text frame's text.
    void addTextSegment(const TextSegment&);
    void addStartEdges(Frame* inlineBox);
    // Whether width fits on the current line; records the room asked for.
    bool fitsOnLine(LayoutUnit width);
    bool floatFitsBesideLineFloats(const Frame* floating) const;
    void breakLine(bool keepAvailableWidth);
    void flushDeferredWidth();
    ComputePreferredWidthContext& floatOwner();
    // The text-indent applied to the width of the first item of the first
    // line.
    LayoutUnit applyTextIndent(LayoutUnit width);
    // The box's min-width and max-width applied to the widths found: a
    // definite max-width lowers both, min-width raises both.
    void applyMinMaxConstraint();
    void closeLine();
    void wrapLine();

    static LayoutUnit leftEdgesWidth(const Frame*);
    static LayoutUnit rightEdgesWidth(const Frame*);
    static LayoutUnit startEdgesWidth(const Frame*);
    static LayoutUnit endEdgesWidth(const Frame*);
    static LayoutUnit horizontalEdgesWidth(const Frame* frame) { return leftEdgesWidth(frame) + rightEdgesWidth(frame); }
    // Whether any left or right margin, border or padding of the frame is
    // not zero (each on its own: a negative margin does not cancel a padding).
    static bool hasHorizontalEdges(const Frame*);

private:
    ComputePreferredWidthContext(ComputePreferredWidthContext& parent, FrameBox* child);
};

// The box model of a box as it was before a measurement, put back after it
// with the padding-changed flags.
class PreferredWidthBoxModelSnapshot {
public:
    explicit PreferredWidthBoxModelSnapshot(FrameBox* box)
        : m_box(box)
        , m_padding(box->padding())
        , m_border(box->border())
        , m_margin(box->margin())
        , m_flags(box->flags() & (Frame::HorizontalPaddingChanged | Frame::VerticalPaddingChanged))
    {
    }
    ~PreferredWidthBoxModelSnapshot()
    {
        m_box->setPadding(m_padding);
        m_box->setBorder(m_border);
        m_box->setMargin(m_margin);
        m_box->clearFlag(Frame::HorizontalPaddingChanged | Frame::VerticalPaddingChanged);
        m_box->setFlag(m_flags);
    }
    PreferredWidthBoxModelSnapshot(const PreferredWidthBoxModelSnapshot&) = delete;
    PreferredWidthBoxModelSnapshot& operator=(const PreferredWidthBoxModelSnapshot&) = delete;

private:
    FrameBox* m_box;
    LayoutBoxExtent m_padding;
    LayoutBoxExtent m_border;
    LayoutBoxExtent m_margin;
    uint32_t m_flags;
};

} // namespace Quendril
