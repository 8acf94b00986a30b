/*
 * Stores a block's line boxes, classifies its children as block-level or inline, and walks
 * whichever set applies. One word holds the lines in three states: null for none, a plain pointer
 * for a single line, an odd value for an array. The accessors hide which state is current, so
 * iteration and removal work alike on both forms. Appending moves the word from state to state,
 * and discarding returns it to null after giving the items on the lines back to the frame tree.
 */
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
        // Steps ahead before returning, so the caller may unlink the returned frame without losing
        // its place; unlinking the following one would still break the walk.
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
    if (hasLineBoxArray())
        GC_FREE(lineBoxArray());
}

BoxModelData* FrameBlockBox::createBoxModelData()
{
    auto* record = static_cast<BlockBoxModelData*>(GC_MALLOC(sizeof(BlockBoxModelData)));
    RELEASE_ASSERT(record);
    // No constructor runs on this raw memory, so the record is filled by hand.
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
    // With no child or no style the answer is false but stays uncached, so the question is
    // computed again once there is something to judge.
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
    // The line iterator points into this block's own storage and keeps the count it started with,
    // so lines must not be appended or discarded during a walk.
    if (!childrenAreBlockLevel())
        return ChildFrameBoxIterator::items(
            reinterpret_cast<FrameBox* const*>(lineBoxes()), lineBoxCount());
    return ChildFrameBoxIterator::siblings(firstChild());
}

void FrameBlockBox::appendLineBox(LineBox* line)
{
    // The word is shared with the tagged array address, so null here means no lines in either
    // form.
    if (!m_singleLineBox) {
        m_singleLineBox = line;
        return;
    }
    uint32_t count = lineBoxCount();
    if (!hasLineBoxArray() || count == lineBoxArray()->capacity) {
        // The second line creates an array for 4; the fifth finds it full and gets one for 8.
        uint32_t capacity = hasLineBoxArray() ? count * 2 : 4;
        auto* grown = static_cast<LineBoxArray*>(
            GC_MALLOC(sizeof(LineBoxArray) + capacity * sizeof(LineBox*)));
        RELEASE_ASSERT(grown);
        grown->count = count;
        grown->capacity = capacity;
        // Copies from the old array or from the single-line field itself, so it must come before
        // the old array is freed and the word overwritten.
        std::memcpy(grown->items(), lineBoxes(), count * sizeof(LineBox*));
        if (hasLineBoxArray())
            GC_FREE(lineBoxArray());
        // The low bit marks an array: address 0x1000 is stored as 0x1001, and lineBoxArray()
        // subtracts the one again.
        m_lineBoxArrayWord = reinterpret_cast<uintptr_t>(grown) | 1;
    }
    LineBoxArray* array = lineBoxArray();
    array->items()[array->count++] = line;
}

// An array stays an array even when cut to one line; only a count of 0 goes back to the null
// state.
void FrameBlockBox::keepFirstLineBoxes(uint32_t count)
{
    if (!count)
        discardLineBoxes();
    else if (hasLineBoxArray() && count < lineBoxArray()->count)
        lineBoxArray()->count = count;
}

void FrameBlockBox::removeLastLineBox()
{
    if (uint64_t count = lineBoxCount())
        keepFirstLineBoxes(count - 1);
}

namespace {

    // The frames of the frame tree that sat on the lines (floats, atomic
    // inlines, positioned boxes, texts standing as their own items) get
    // their tree parent back.
    void returnLineItemsToTree(InlineBoxLayoutParentBox& parent)
    {
        for (uint64_t i = 0; i < parent.itemCount(); ++i) {
            // Nested inline boxes are searched too, and an item whose parent is no longer this box
            // is left alone.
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
    // Must run before the array is freed, since the lines are read from it.
    for (uint64_t i = 0; i < lineBoxCount(); ++i)
        returnLineItemsToTree(*lineBoxes()[i]);
    if (hasLineBoxArray())
        GC_FREE(lineBoxArray());
    // Also clears the array tag, as both fields share the word.
    m_singleLineBox = nullptr;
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
    // Text such as a space and a newline counts as no content, and so does a null string.
    String* text = static_cast<FrameText*>(only)->text();
    return text && !text->isAllSpaceOrNewline();
}

LayoutUnit FrameBlockBox::scrollLeftInLayoutUnits() const { return scrollOffsetOf(*this).x; }

LayoutUnit FrameBlockBox::scrollTopInLayoutUnits() const { return scrollOffsetOf(*this).y; }

} // namespace Quendril
