#include "core/layout/inline/InlineLayoutBoxes.h"

#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

namespace {

    constexpr uint64_t kInlineRangeLimit = 0xfffe;

} // namespace

InlineTextBox::InlineTextBox(
    Frame& origin, String* text, uint64_t start, uint64_t end, bool firstLine)
    : FrameBox(FrameClass::InlineTextBox, origin.isAnonymous() ? nullptr : origin.node(),
        origin.isAnonymous() ? origin.style() : nullptr)
{
    setText(text, start, end);
    setFlag(UsesFirstLineStyle, firstLine);
}

uint64_t InlineTextBox::textEnd() const { return isView() ? m_text->length() : m_end; }

char32_t InlineTextBox::lastCharacter() const
{
    uint64_t end = textEnd();
    return end > textStart() ? m_text->charAt(end - 1) : 0;
}

bool InlineTextBox::hasVisibleText() const
{
    return textEnd() > textStart() && !m_text->isAllSpaceOrNewline(textStart(), textEnd());
}

bool InlineTextBox::isCollapsedSpace() const { return m_text == String::spaceString; }

bool InlineTextBox::isForcedBreak() const { return m_text == String::emptyString; }

void InlineTextBox::setText(String* text, uint64_t start, uint64_t end)
{
    if (start > kInlineRangeLimit || end > kInlineRangeLimit) {
        // A view keeps 64-bit offsets; start 1 and end 0 mark the view form.
        m_text = text->substring(start, end - start);
        m_start = 1;
        m_end = 0;
    } else {
        m_text = text;
        m_start = static_cast<uint32_t>(start);
        m_end = static_cast<uint32_t>(end);
    }
}

InlineBoxLayoutParentBox::~InlineBoxLayoutParentBox() { clearItems(); }

void InlineBoxLayoutParentBox::clearItems()
{
    if (m_items)
        GC_FREE(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

Frame* InlineBoxLayoutParentBox::appendChild(FrameBox* child)
{
    if (m_count == m_capacity) {
        uint64_t capacity = 1;
        while (capacity <= m_count)
            capacity <<= 1;
        auto** grown = static_cast<FrameBox**>(GC_MALLOC(capacity * sizeof(FrameBox*)));
        RELEASE_ASSERT(grown);
        if (m_count)
            std::memcpy(grown, m_items, m_count * sizeof(FrameBox*));
        if (m_items)
            GC_FREE(m_items);
        m_items = grown;
        m_capacity = capacity;
    }
    m_items[m_count++] = child;
    Frame* previous = child->parent();
    child->setParent(this);
    return previous;
}

void InlineBoxLayoutParentBox::removeItemAt(uint64_t index)
{
    if (index >= m_count)
        return;
    std::memmove(m_items + index, m_items + index + 1, (m_count - index - 1) * sizeof(FrameBox*));
    if (!--m_count) {
        clearItems();
        return;
    }
    // The collector reads the whole array: a slot past the count would keep
    // the removed box alive (a line's word boxes after they were merged).
    m_items[m_count] = nullptr;
    // A line merged from many word boxes into a few gives its room back.
    if (m_count <= m_capacity / 4) {
        uint64_t capacity = 1;
        while (capacity <= m_count)
            capacity <<= 1;
        auto** smaller = static_cast<FrameBox**>(GC_MALLOC(capacity * sizeof(FrameBox*)));
        RELEASE_ASSERT(smaller);
        std::memcpy(smaller, m_items, m_count * sizeof(FrameBox*));
        GC_FREE(m_items);
        m_items = smaller;
        m_capacity = capacity;
    }
}

void InlineBoxLayoutParentBox::removeItem(FrameBox* item)
{
    for (uint64_t i = m_count; i-- > 0;) {
        if (m_items[i] == item) {
            removeItemAt(i);
            return;
        }
    }
}

void InlineBoxLayoutParentBox::insertItemAt(uint64_t index, FrameBox* item)
{
    Frame* parent = item->parent();
    appendChild(item);
    item->setParent(parent);
    if (index >= m_count - 1)
        return;
    std::memmove(m_items + index + 1, m_items + index, (m_count - 1 - index) * sizeof(FrameBox*));
    m_items[index] = item;
}

LineBox::LineBox(Frame& block)
    : InlineBoxLayoutParentBox(FrameClass::LineBox, block.isAnonymous() ? nullptr : block.node(),
        block.isAnonymous() ? block.style() : nullptr)
{
    setParent(&block);
}

InlineNonReplacedBox::InlineNonReplacedBox(Frame& origin)
    : InlineBoxLayoutParentBox(FrameClass::InlineNonReplacedBox,
        origin.isAnonymous() ? nullptr : origin.node(),
        origin.isAnonymous() ? origin.style() : nullptr)
    , m_origin(&origin)
{
    setFlag(origin.flags() & (LeftEdgesRemoved | RightEdgesRemoved));
}

InlineNonReplacedBox* InlineNonReplacedBox::continuationOf(InlineNonReplacedBox& previous)
{
    auto* next = new InlineNonReplacedBox(*previous.origin());
    if (previous.boxModelData()) {
        next->setPadding(previous.padding());
        next->setBorder(previous.border());
        next->setMargin(previous.margin());
    }
    return next;
}

void InlineNonReplacedBox::applyEdges(bool left)
{
    if (!boxModelData())
        return;
    LayoutBoxExtent paddings = padding();
    LayoutBoxExtent borders = border();
    LayoutBoxExtent margins = margin();
    LayoutUnit p = left ? paddings.left : paddings.right;
    LayoutUnit b = left ? borders.left : borders.right;
    LayoutUnit m = left ? margins.left : margins.right;
    if (left)
        setX(x() + m);
    setWidth(width() + (b + p));
    // Edges under a pixel are left out of the enclosing fragments; a
    // negative margin that outweighs the border and padding narrows them,
    // as it pulled the content that follows back.
    LayoutUnit all = (b + p) + m;
    if (all.raw() >= 0 && all.raw() < 64)
        return;
    for (Frame* up = parent(); up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* outer = static_cast<InlineNonReplacedBox*>(up);
        outer->setWidth(outer->width() + all);
    }
}

} // namespace Quendril
