#include "core/layout/inline/InlineLayoutBoxes.h"

#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <initializer_list>

namespace Quendril {

namespace {

    constexpr uint64_t kInlineRangeLimit = 0xfffe;

} // namespace

// A text page makes a line box and a text box per line: both stay within
// the collector's 96-byte size class on 64-bit machines.
static_assert(sizeof(void*) != 8 || sizeof(InlineTextBox) <= 96, "a text box fits 96 bytes");
static_assert(sizeof(void*) != 8 || sizeof(LineBox) <= 96, "a line box fits 96 bytes");

InlineTextBox::InlineTextBox(
    Frame& origin, String* text, uint64_t start, uint64_t end, bool firstLine)
    : FrameBox(FrameClass::InlineTextBox, origin.isAnonymous() ? nullptr : origin.node(),
        origin.isAnonymous() ? origin.style() : nullptr)
{
    setText(text, start, end);
    setFlag(UsesFirstLineStyle, firstLine);
}

uint64_t InlineTextBox::textEnd() const { return isView() ? text()->length() : end(); }

char32_t InlineTextBox::lastCharacter() const
{
    uint64_t end = textEnd();
    return end > textStart() ? text()->charAt(end - 1) : 0;
}

bool InlineTextBox::hasVisibleText() const
{
    return textEnd() > textStart() && !text()->isAllSpaceOrNewline(textStart(), textEnd());
}

bool InlineTextBox::isCollapsedSpace() const { return text() == String::spaceString; }

bool InlineTextBox::isForcedBreak() const { return text() == String::emptyString; }

void InlineTextBox::setText(String* text, uint64_t start, uint64_t end)
{
    String* stored = text;
    uint32_t storedStart = static_cast<uint32_t>(start);
    uint32_t storedEnd = static_cast<uint32_t>(end);
    if (start > kInlineRangeLimit || end > kInlineRangeLimit) {
        // A view keeps 64-bit offsets; start 1 and end 0 mark the view form.
        stored = text->substring(start, end - start);
        storedStart = 1;
        storedEnd = 0;
    }
    if (isCut()) {
        m_cut->text = stored;
        m_cut->start = storedStart;
        m_cut->end = storedEnd;
        return;
    }
    m_text = stored;
    m_start = storedStart;
    m_end = storedEnd;
}

void InlineTextBox::ensureCutRecord()
{
    if (isCut())
        return;
    auto* cut = new TextTruncation();
    cut->text = m_text;
    cut->start = m_start;
    cut->end = m_end;
    m_cut = cut;
    m_start = kCutMark;
    m_end = kCutMark;
}

InlineBoxLayoutParentBox::~InlineBoxLayoutParentBox() { clearItems(); }

void InlineBoxLayoutParentBox::clearItems()
{
    if (m_capacity > 1 && m_items)
        GC_FREE(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

Frame* InlineBoxLayoutParentBox::appendChild(FrameBox* child)
{
    if (m_count == m_capacity) {
        RELEASE_ASSERT(m_count < 0x80000000u);
        uint32_t capacity = 1;
        while (capacity <= m_count)
            capacity <<= 1;
        if (capacity == 1) {
            // The first item goes in place of the array.
            m_single = nullptr;
        } else {
            auto** grown = static_cast<FrameBox**>(GC_MALLOC(capacity * sizeof(FrameBox*)));
            RELEASE_ASSERT(grown);
            if (m_count)
                std::memcpy(grown, slots(), m_count * sizeof(FrameBox*));
            if (m_capacity > 1)
                GC_FREE(m_items);
            m_items = grown;
        }
        m_capacity = capacity;
    }
    slots()[m_count++] = child;
    Frame* previous = child->parent();
    child->setParent(this);
    return previous;
}

void InlineBoxLayoutParentBox::removeItemAt(uint64_t index)
{
    if (index >= m_count)
        return;
    FrameBox** items = slots();
    std::memmove(items + index, items + index + 1, (m_count - index - 1) * sizeof(FrameBox*));
    if (!--m_count) {
        clearItems();
        return;
    }
    // The collector reads the whole array: a slot past the count would keep
    // the removed box alive (a line's word boxes after they were merged).
    items[m_count] = nullptr;
    // A line merged from many word boxes into a few gives its room back
    // (one item goes back in place of the array).
    if (m_capacity > 1 && m_count <= m_capacity / 4) {
        uint32_t capacity = 1;
        while (m_count > 1 && capacity <= m_count)
            capacity <<= 1;
        shrinkTo(capacity);
    }
}

void InlineBoxLayoutParentBox::shrinkToFit()
{
    uint32_t capacity = 1;
    while (capacity < m_count)
        capacity <<= 1;
    if (m_count && m_capacity > 1 && capacity < m_capacity)
        shrinkTo(capacity);
}

void InlineBoxLayoutParentBox::shrinkTo(uint32_t capacity)
{
    FrameBox** items = m_items;
    if (capacity == 1) {
        FrameBox* only = items[0];
        GC_FREE(items);
        m_single = only;
        m_capacity = 1;
        return;
    }
    auto** smaller = static_cast<FrameBox**>(GC_MALLOC(capacity * sizeof(FrameBox*)));
    RELEASE_ASSERT(smaller);
    std::memcpy(smaller, items, m_count * sizeof(FrameBox*));
    GC_FREE(items);
    m_items = smaller;
    m_capacity = capacity;
}

void InlineBoxLayoutParentBox::removeItem(FrameBox* item)
{
    FrameBox* const* items = this->items();
    for (uint64_t i = m_count; i-- > 0;) {
        if (items[i] == item) {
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
    FrameBox** items = slots();
    std::memmove(items + index + 1, items + index, (m_count - 1 - index) * sizeof(FrameBox*));
    items[index] = item;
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

void InlineTextBox::removeFromLine()
{
    Frame* parent = this->parent();
    for (Frame* up = parent; up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* fragment = static_cast<InlineNonReplacedBox*>(up);
        fragment->setWidth(fragment->width() - width());
    }
    if (parent && parent->isInlineBoxLayoutParentBox())
        static_cast<InlineBoxLayoutParentBox*>(parent)->removeItem(this);
}

bool InlineSavedEdges::isZero() const
{
    for (const LayoutBoxExtent* extent : { &padding, &border, &margin }) {
        if (extent->top.raw() || extent->right.raw() || extent->bottom.raw() || extent->left.raw())
            return false;
    }
    return true;
}

InlineNonReplacedBox* InlineNonReplacedBox::continuationOf(InlineNonReplacedBox& previous)
{
    auto* next = new InlineNonReplacedBox(*previous.origin());
    if (previous.boxModelData()) {
        next->setPadding(previous.padding());
        next->setBorder(previous.border());
        next->setMargin(previous.margin());
    }
    if (previous.m_savedEdges && !previous.m_savedEdges->isZero())
        next->m_savedEdges = new InlineSavedEdges(*previous.m_savedEdges);
    return next;
}

InlineSavedEdges* InlineNonReplacedBox::ensureSavedEdges()
{
    if (!m_savedEdges) {
        m_savedEdges = new InlineSavedEdges;
        m_savedEdges->origin = m_origin;
    }
    return m_savedEdges;
}

void InlineNonReplacedBox::saveVerticalEdges()
{
    LayoutBoxExtent paddings = padding();
    LayoutBoxExtent borders = border();
    LayoutBoxExtent margins = margin();
    bool any = paddings.top.raw() || paddings.bottom.raw() || borders.top.raw() || borders.bottom.raw()
        || margins.top.raw() || margins.bottom.raw();
    if (!any && !m_savedEdges)
        return;
    InlineSavedEdges* saved = ensureSavedEdges();
    saved->padding.top = paddings.top;
    saved->padding.bottom = paddings.bottom;
    saved->border.top = borders.top;
    saved->border.bottom = borders.bottom;
    saved->margin.top = margins.top;
    saved->margin.bottom = margins.bottom;
}

void InlineNonReplacedBox::applyEdges(bool left)
{
    LayoutBoxExtent paddings = padding();
    LayoutBoxExtent borders = border();
    LayoutBoxExtent margins = margin();
    LayoutUnit p = left ? paddings.left : paddings.right;
    LayoutUnit b = left ? borders.left : borders.right;
    LayoutUnit m = left ? margins.left : margins.right;
    if (boxModelData() && (p.raw() || b.raw() || m.raw()))
        ensureSavedEdges();
    if (m_savedEdges) {
        (left ? m_savedEdges->padding.left : m_savedEdges->padding.right) = p;
        (left ? m_savedEdges->border.left : m_savedEdges->border.right) = b;
        (left ? m_savedEdges->margin.left : m_savedEdges->margin.right) = m;
    }
    if (!boxModelData())
        return;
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
