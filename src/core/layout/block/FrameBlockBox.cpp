#include "core/layout/block/FrameBlockBox.h"

#include "core/layout/LayoutStyle.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

ChildFrameBoxIterator ChildFrameBoxIterator::siblings(Frame* first)
{
    ChildFrameBoxIterator iterator;
    iterator.m_current = first;
    return iterator;
}

ChildFrameBoxIterator ChildFrameBoxIterator::items(FrameBox* const* items, uint64_t count)
{
    ChildFrameBoxIterator iterator;
    iterator.m_items = items;
    iterator.m_count = count;
    return iterator;
}

FrameBox* ChildFrameBoxIterator::next()
{
    if (m_current) {
        Frame* frame = m_current;
        m_current = frame->nextSibling();
        return static_cast<FrameBox*>(frame);
    }
    if (m_index < m_count)
        return m_items[m_index++];
    return nullptr;
}

FrameBlockBox::~FrameBlockBox()
{
    // Only the array: the boxes on the lines may be gone already.
    if (m_lineBoxCapacity > 1)
        GC_FREE(m_lineBoxes);
}

BoxModelData* FrameBlockBox::createBoxModelData()
{
    auto* record = static_cast<BlockBoxModelData*>(GC_MALLOC(sizeof(BlockBoxModelData)));
    RELEASE_ASSERT(record);
    initializeRecord(record, parent());
    record->scrollableOverflowWidth = LayoutUnit();
    record->scrollableOverflowHeight = LayoutUnit();
    return record;
}

bool FrameBlockBox::computeChildrenAreBlockLevel() const
{
    // The children of a flexible or grid box are its items and the blocks
    // holding its other content.
    if (isFrameFlexibleBox() || isFrameGridBox()) {
        cacheChildLevel(ChildrenBlockLevel);
        return true;
    }
    Frame* first = firstChild();
    if (!first)
        return false;
    // A generated text frame is judged by its owner's style.
    ComputedStyle* style = first->style();
    if (!style)
        return false;
    // Inline-level tables, flexible boxes and grids sit on lines.
    bool blockLevel = LayoutStyle::isBlockLevelDisplay(style->display())
        && style->floating() == ComputedStyle::FloatNone && style->position() != ComputedStyle::Absolute
        && style->position() != ComputedStyle::Fixed;
    cacheChildLevel(blockLevel ? ChildrenBlockLevel : ChildrenInline);
    return blockLevel;
}

ChildFrameBoxIterator FrameBlockBox::childFrameBoxIterator() const
{
    if (!childrenAreBlockLevel())
        return ChildFrameBoxIterator::items(
            reinterpret_cast<FrameBox* const*>(lineBoxes()), m_lineBoxCount);
    return ChildFrameBoxIterator::siblings(firstChild());
}

void FrameBlockBox::appendLineBox(LineBox* line)
{
    if (!m_lineBoxCapacity) {
        m_singleLineBox = line;
        m_lineBoxCapacity = 1;
        m_lineBoxCount = 1;
        return;
    }
    if (m_lineBoxCount == m_lineBoxCapacity) {
        uint32_t capacity = m_lineBoxCapacity > 1 ? m_lineBoxCapacity * 2 : 4;
        auto** grown = static_cast<LineBox**>(GC_MALLOC(capacity * sizeof(LineBox*)));
        RELEASE_ASSERT(grown);
        if (m_lineBoxCount)
            std::memcpy(grown, lineBoxes(), m_lineBoxCount * sizeof(LineBox*));
        if (m_lineBoxCapacity > 1)
            GC_FREE(m_lineBoxes);
        m_lineBoxes = grown;
        m_lineBoxCapacity = capacity;
    }
    m_lineBoxes[m_lineBoxCount++] = line;
}

void FrameBlockBox::removeLastLineBox()
{
    if (m_lineBoxCount && !--m_lineBoxCount)
        discardLineBoxes();
}

namespace {

    // The boxes of the frame tree that sat on the lines (floats, atomic
    // inlines, positioned boxes) get their tree parent back.
    void returnLineItemsToTree(InlineBoxLayoutParentBox& parent)
    {
        for (uint64_t i = 0; i < parent.itemCount(); ++i) {
            FrameBox* item = parent.itemAt(i);
            if (item->isInlineBoxLayoutParentBox())
                returnLineItemsToTree(*static_cast<InlineBoxLayoutParentBox*>(item));
            else if (!item->isInlineTextBox() && item->parent() == &parent)
                item->setParent(item->treeParent());
        }
    }

} // namespace

void FrameBlockBox::discardLineBoxes()
{
    for (uint32_t i = 0; i < m_lineBoxCount; ++i)
        returnLineItemsToTree(*lineBoxes()[i]);
    if (m_lineBoxCapacity > 1)
        GC_FREE(m_lineBoxes);
    m_lineBoxes = nullptr;
    m_lineBoxCount = 0;
    m_lineBoxCapacity = 0;
}

bool FrameBlockBox::hasInlineContent() const
{
    if (!isAnonymous())
        return true;
    Frame* first = firstChild();
    if (!first || !first->isFrameInline() || !first->hasFlag(LeftEdgesRemoved)
        || !first->hasFlag(RightEdgesRemoved))
        return true;
    Frame* only = first->firstChild();
    if (!only)
        return false;
    if (only->nextSibling() || !only->isFrameText())
        return true;
    String* text = static_cast<FrameText*>(only)->text();
    return text && !text->isAllSpaceOrNewline();
}

LayoutUnit FrameBlockBox::scrollLeftInLayoutUnits() const { return scrollOffsetOf(*this).x; }

LayoutUnit FrameBlockBox::scrollTopInLayoutUnits() const { return scrollOffsetOf(*this).y; }

} // namespace Quendril
