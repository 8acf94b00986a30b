// The frame of a block container: every block-level box of normal flow, and
// the base of the document frame and of the table, form-control, replaced,
// flexible and grid frames. Besides the box fields it owns the line boxes
// of its inline content once that is laid out. Its box-model record is the
// longer one that also holds the scrollable overflow extent.
#pragma once

#include "core/layout/FrameBox.h"

namespace Quendril {

class LineBox;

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
    // positioned.
    bool childrenAreBlockLevel() const;
    ChildFrameBoxIterator childFrameBoxIterator() const;

    uint64_t lineBoxCount() const { return m_lineBoxCount; }
    LineBox* lineBoxAt(uint64_t index) const { return m_lineBoxes[index]; }
    void appendLineBox(LineBox*);
    // Forgets the line boxes and frees their array.
    void discardLineBoxes();

    // False only for an anonymous block that holds nothing but an empty
    // piece of a split inline element.
    bool hasInlineContent() const;

protected:
    FrameBlockBox(FrameClass frameClass, Node* node, ComputedStyle* style)
        : FrameBox(frameClass, node, style)
    {
    }
    BoxModelData* createBoxModelData() override;

private:
    LineBox** m_lineBoxes { nullptr };
    uint32_t m_lineBoxCount { 0 };
    uint32_t m_lineBoxCapacity { 0 };
};

} // namespace Quendril
