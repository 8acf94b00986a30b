/*
 * Builds the boxes that inline layout produces: text boxes that cover a range of a string, and
 * parent boxes that keep their children in a growable array. Each box takes its identity from the
 * frame it is made for: the node when there is one, or the style when that frame is anonymous. The
 * child array is allocated with GC_MALLOC and released explicitly, either when it grows or when
 * the items are cleared.
 */
#include "core/layout/InlineLayoutBoxes.h"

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
    // Either offset above 0xfffe switches to the view form: with start 70000 the text becomes a
    // substring, and the stored pair 1 and 0 is one that no ordered range can have.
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
    setFlag(UsesFirstLineStyle, firstLine);
}

InlineBoxLayoutParentBox::~InlineBoxLayoutParentBox() { clearItems(); }

// Drops the array only; the children themselves keep their parent pointer.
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
        // Finds the smallest power of two above the count: 0 gives 1, and 4 gives 8.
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
    // Read before setParent overwrites it, so the caller learns the former parent. The child is
    // not taken out of any list that parent holds.
    Frame* previous = child->parent();
    child->setParent(this);
    return previous;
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
}

} // namespace Quendril
