// The frame of a block container: every block-level box of normal flow, and
// the base of the document frame and of the table, form-control, replaced,
// flexible and grid frames. Besides the box fields it owns the line boxes
// of its inline content once that is laid out. Its box-model record is the
// longer one that also holds the scrollable overflow extent.
#pragma once

#include "core/layout/FrameBox.h"

namespace Quendril {

class Length;
class LineBox;
struct MarginCollapsingState;

struct BlockBoxModelData : BoxModelData {
    LayoutUnit scrollableOverflowWidth;
    LayoutUnit scrollableOverflowHeight;
};

// The boxes directly inside a box: the frame-tree children of a block with
// block-level children, the line boxes of a block with inline content, the
// items of an inline layout box; nothing for other boxes.
class ChildFrameBoxIterator {
public:
    static ChildFrameBoxIterator siblings(Frame* first);
    static ChildFrameBoxIterator items(FrameBox* const* items, uint64_t count);
    static ChildFrameBoxIterator none() { return ChildFrameBoxIterator(); }

    bool hasNext() const { return m_current || m_index < m_count; }
    FrameBox* next();

private:
    Frame* m_current { nullptr };
    FrameBox* const* m_items { nullptr };
    uint64_t m_index { 0 };
    uint64_t m_count { 0 };
};

class FrameBlockBox : public FrameBox {
public:
    FrameBlockBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameBlockBox, node, style)
    {
    }
    ~FrameBlockBox() override;

    // Whether the children are block-level, judged by the first child: a
    // block-level display that is neither floating nor absolutely
    // positioned. Layout and painting ask on every step: the answer is kept
    // on the frame until the children or the first child's style change.
    bool childrenAreBlockLevel() const
    {
        ChildLevel level = cachedChildLevel();
        return level ? level == ChildrenBlockLevel : computeChildrenAreBlockLevel();
    }
    ChildFrameBoxIterator childFrameBoxIterator() const;
    // The element's scroll offsets in LayoutUnits; 0 for an anonymous box.
    LayoutUnit scrollLeftInLayoutUnits() const;
    LayoutUnit scrollTopInLayoutUnits() const;

    uint64_t lineBoxCount() const
    {
        return hasLineBoxArray() ? lineBoxArray()->count : m_singleLineBox != nullptr;
    }
    LineBox* lineBoxAt(uint64_t index) const { return lineBoxes()[index]; }
    void appendLineBox(LineBox*);
    // Forgets the line boxes and frees their array.
    void discardLineBoxes();
    void removeLastLineBox();

    // False only for an anonymous block that holds nothing but an empty
    // piece of a split inline element.
    bool hasInlineContent() const;

    // ---- Layout -------------------------------------------------------------------------
    // Computes the used width (want bit 1), then lays the content out and
    // computes the used height (bit 2), placing the positioned boxes whose
    // containing block this is once its size is known.
    void layout(LayoutContext&, LayoutWantToResolve) override;
    bool isSelfCollapsing(LayoutContext&) override;
    void computePreferredWidth(ComputePreferredWidthContext&) override;
    // The width percentages of this box resolve against: the containing
    // block's content width, its padding-box width for a positioned box.
    LayoutUnit containingBlockWidth() const;
    void computeWidth(LayoutContext&, FrameBox* containingBlock, LayoutUnit availableWidth);
    void layoutContentAndHeight(LayoutContext&, FrameBox* containingBlock);
    // A root of its own formatting context, or a block-level flexible box
    // or grid: the boxes whose layout the damage test may keep.
    bool isIndependentLayoutRoot() const;
    // Re-enters a kept subtree into the pass without laying it out: its
    // lines are aligned again, its formatting-context roots and atomic
    // inline boxes are laid out (or kept) again, its other block children
    // replayed, and its relatively and absolutely positioned boxes entered
    // into the pass as a layout would.
    void replayLayout(LayoutContext&) override;
    // Whether a block of inline content may keep its lines: nothing in it
    // or its style's lengths changed, its content width is what it was,
    // no float of the formatting context reaches it (none narrowed or
    // pushed down its lines last time either) and no first-line style
    // applies. Its own margins and place are still laid out.
    bool mayKeepLines(LayoutContext&, FrameBox* containingBlock);
    // Enters the kept lines into the pass again (aligned, their atomic
    // inline boxes laid out or kept, their positioned boxes registered)
    // and answers their content height.
    LayoutUnit replayLines(LayoutContext&);
    // An in-flow auto-width block narrower than the fill width: floats
    // narrowed it in an earlier layout.
    bool wasNarrowedBesideFloats(LayoutContext&, LayoutUnit availableWidth);
    // The content height of a box whose children are block-level; state
    // is this box's margin-collapsing state.
    LayoutUnit layoutBlockChildren(LayoutContext&, MarginCollapsingState& state);
    // The content height of a box with inline content, laid out in lines.
    LayoutUnit layoutInline(LayoutContext&);
    // Drops the empty line boxes and registers the relatively positioned
    // boxes on the others.
    void finishLineBoxes(LayoutContext&);
    void placeChildHorizontally(FrameBox* child) const;
    // A child's width set narrowed beside floats before its first layout,
    // and what it had at its full width.
    struct PresetWidth {
        bool applied { false };
        // Where the child's top was when it was narrowed (from the root).
        LayoutUnit top;
        LayoutUnit fullX;
        LayoutUnit fullWidth;
        bool fullWidthChanged { false };
    };
    // Narrows child (placed at its full width, its top at childTop) before
    // its layout when the floats it is beside do not depend on its height.
    static PresetWidth presetWidthBesideFloats(LayoutContext&, FrameBox* child, LayoutUnit absoluteX,
        LayoutUnit childTop, LayoutUnit bandLeft, LayoutUnit bandRight, LayoutUnit lastContentWidth);
    // A specified width as a content width (box-sizing applied).
    LayoutUnit contentWidthForSpecifiedWidth(const Length&) const;
    // For a flexible or grid box whose style width needs no percentage
    // base: raises both preferred widths to it (the box model resolved
    // first) and answers true; false for any other width.
    bool addSpecifiedPreferredWidth(ComputePreferredWidthContext&) const;
    // Sets the height of a flexible or grid box from the height of its
    // content (its style height, min-height and max-height applied;
    // stretched between the insets of an absolutely positioned box).
    void setHeightFromContent(LayoutContext&, LayoutUnit contentHeight);
    // Whether a flexible or grid box must be laid out again: its own
    // answer, or a child with itemFlag that still needs layout.
    bool hasDamagedItems(LayoutContext&, LayoutWantToResolve, const Frame* containingBlock, uint32_t itemFlag) const;
    // Called by the layout of a button right after its final height is
    // set; nothing here.
    virtual void centerContentVertically(LayoutContext&) { }

    // ---- Painting ---------------------------------------------------------------------
    // The box's flags, then its children's (block-level children in tree
    // order, or the items of each line box).
    void establishesStackingContextIfNeedsAndComputingPaintingFlags() override;
    // The box in the context's stage: its decorations in the stage of its
    // kind (flex items 3, floats 1, others 0), then its content, clipped
    // to its padding box when it clips its overflow.
    void paintContent(PaintingContext&) override;
    // Block-level children at their positions; lines only in stage 3.
    void paintChildren(PaintingContext&) override;
    // The line boxes in three passes (inline boxes and text, atomic
    // inline-level boxes, replaced boxes), every line in one pass first.
    virtual void paintLineBoxes(Canvas&);
    // The floats of the line boxes, each whole, in the block's float stage.
    void paintLineFloats(Canvas&);
    // The box's own rectangle, then, unless it says the content cannot
    // show, its children's or its lines'.
    void computeVisibleRect(VisibleRectContext&) override;

    // The offset of a relatively positioned frame.
    static LayoutPoint relativePositionOffset(LayoutContext&, const Frame*, const FrameBox* resolvedFor,
        LayoutUnit containingBlockContentWidth);
    static void applyRelativePosition(LayoutContext&, FrameBox*);
    // Moves a block inside a relatively positioned inline with the
    // inline's offset, on each axis where the block has none of its own;
    // a relatively positioned block, already moved by its own offset,
    // moves with the inline on both.
    static void applyInlineRelativePosition(LayoutContext&, Frame* inlineBox, FrameBox* block);

protected:
    FrameBlockBox(FrameClass frameClass, Node* node, ComputedStyle* style)
        : FrameBox(frameClass, node, style)
    {
    }
    BoxModelData* createBoxModelData() override;
    void computeAbsolutelyPositionedHeight(LayoutContext&, FrameBox* containingBlock, LayoutUnit contentHeight);

private:
    bool computeChildrenAreBlockLevel() const;
    void layoutAbsolutelyPositionedHorizontally(LayoutContext&, FrameBox* containingBlock, bool rightToLeft);

    // The lines of a block with more than one: the count and capacity,
    // then the lines.
    struct LineBoxArray {
        uint32_t count;
        uint32_t capacity;
        LineBox** items() { return reinterpret_cast<LineBox**>(this + 1); }
    };
    bool hasLineBoxArray() const { return m_lineBoxArrayWord & 1; }
    LineBoxArray* lineBoxArray() const { return reinterpret_cast<LineBoxArray*>(m_lineBoxArrayWord - 1); }
    LineBox* const* lineBoxes() const { return hasLineBoxArray() ? lineBoxArray()->items() : &m_singleLineBox; }
    LineBox** lineBoxes() { return hasLineBoxArray() ? lineBoxArray()->items() : &m_singleLineBox; }
    // Keeps the first count lines (at most as many as there are).
    void keepFirstLineBoxes(uint32_t count);

    QUENDRIL_FRAME_LINKS(FrameBlockBox, ContainerLinks, FrameBox)
    // Most blocks with inline content have one line: it is kept in place of
    // the array, which saves the array's block; more lines are kept in an
    // array whose address plus one is held here instead (the collector
    // counts it as a reference to the array).
    union {
        LineBox* m_singleLineBox { nullptr };
        uintptr_t m_lineBoxArrayWord;
    };
};

} // namespace Quendril
