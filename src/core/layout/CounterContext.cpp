/*
 * Numbers list items, counters and quotation marks in one walk over the frame tree. Entering a
 * frame applies its node's list start, counter resets and increments; leaving it takes back what
 * ended with that node; text frames in between read the values current at that point. The state is
 * a set of stacks, so each enterFrame needs its leaveFrame, in nesting order. Quote depth is kept
 * by the caller and passed through by reference.
 */
#include "core/layout/CounterContext.h"

#include "core/dom/Element.h"
#include "core/html/HTMLListElements.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/inline/FrameCounterText.h"
#include "core/layout/inline/FrameQuoteText.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/font/Font.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <algorithm>
#include <limits>

namespace Quendril {

namespace {

    HTMLListContainer* listContainerOf(Node* node)
    {
        return node && node->isElement() && node->isListElement()
            ? static_cast<HTMLListContainer*>(node)
            : nullptr;
    }

} // namespace

// The sum of two 32-bit values always fits in 64 bits, so clamping afterwards is enough:
// 2147483647 plus 1 stays 2147483647.
int32_t CounterContext::saturatingAdd(int32_t a, int32_t b)
{
    int64_t sum = static_cast<int64_t>(a) + b;
    sum = std::min<int64_t>(sum, std::numeric_limits<int32_t>::max());
    sum = std::max<int64_t>(sum, std::numeric_limits<int32_t>::min());
    return static_cast<int32_t>(sum);
}

void CounterContext::updateCountersAndQuotes(
    Frame* root, CounterContext& context, uint64_t& quoteDepth)
{
    // Iterative, in tree order: a frame is entered before its children and
    // left after them.
    Frame* frame = root;
    while (frame) {
        if (frame->isFrameText()) {
            if (frame->isFrameCounterText())
                context.updateCounterText(static_cast<FrameCounterText*>(frame));
            else if (frame->isFrameQuoteText())
                updateFrameQuoteText(quoteDepth, static_cast<FrameQuoteText*>(frame));
        } else {
            context.enterFrame(frame);
            // The frame is left later, when the climb below returns to it after its last child.
            if (frame->firstChild()) {
                frame = frame->firstChild();
                continue;
            }
            context.leaveFrame(frame);
        }
        if (frame == root)
            return;
        // Each step up finishes a parent whose last child is done. The test for root comes after
        // leaveFrame, so root is closed too and its siblings are not visited.
        while (!frame->nextSibling()) {
            frame = frame->parent();
            context.leaveFrame(frame);
            if (frame == root)
                return;
        }
        frame = frame->nextSibling();
    }
}

void CounterContext::enterFrame(Frame* frame)
{
    Node* node = frame->node();
    if (!node)
        return;
    // Pushed before the style check because leaveFrame pops by node alone; a list without a style
    // would otherwise unbalance the stacks.
    if (HTMLListContainer* list = listContainerOf(node)) {
        m_ordinals.push_back(list->startValue());
        m_reversed.push_back(list->reversedValue());
    }
    ComputedStyle* style = node->computedStyle();
    if (!style)
        return;
    // A counter belongs to the parent of the element that resets it, so later siblings and their
    // descendants still see it. It ends when the parent's frame is left.
    Node* owner = node->parentNode();
    if (const CounterDirectives* resets = LayoutStyle::counterResets(*style)) {
        for (uint64_t i = 0; i < resets->directives.size(); ++i)
            resetCounter(owner, resets->directives[i].name, resets->directives[i].value);
    }
    // Increments come after resets, so an element that resets a counter to 0 and increments it by
    // 1 shows 1.
    if (const CounterDirectives* increments = LayoutStyle::counterIncrements(*style)) {
        for (uint64_t i = 0; i < increments->directives.size(); ++i) {
            const CounterDirective& directive = increments->directives[i];
            // Only the innermost value changes. A counter not yet in scope is created with the
            // increment as its value, as if it had been reset to 0 first: an increment of 2 gives
            // 2.
            auto found = m_counters.find(directive.name);
            if (found != m_counters.end() && !found->second.empty())
                found->second.back() = saturatingAdd(found->second.back(), directive.value);
            else
                resetCounter(owner, directive.name, directive.value);
        }
    }
}

// Keeps one scope for neighbouring resets under the same owner. A sibling's second reset replaces
// the value, while a reset deeper in the tree opens a nested value over the outer one. Names are
// compared by pointer, not by characters.
void CounterContext::resetCounter(Node* owner, String* name, int32_t value)
{
    if (m_scopes.empty() || m_scopes.back().owner != owner)
        m_scopes.push_back({ owner, {} });
    Scope& scope = m_scopes.back();
    if (std::find(scope.names.begin(), scope.names.end(), name) != scope.names.end()) {
        m_counters[name].back() = value;
        return;
    }
    scope.names.push_back(name);
    m_counters[name].push_back(value);
}

void CounterContext::leaveFrame(Frame* frame)
{
    Node* node = frame->node();
    if (!node)
        return;
    if (listContainerOf(node) && !m_ordinals.empty()) {
        m_ordinals.pop_back();
        m_reversed.pop_back();
    }
    if (m_scopes.empty() || m_scopes.back().owner != node)
        return;
    // Each name in a scope stands for exactly one pushed value, so one pop per name brings the
    // outer value back into view.
    for (String* name : m_scopes.back().names) {
        auto found = m_counters.find(name);
        if (found == m_counters.end())
            continue;
        found->second.pop_back();
        if (found->second.empty())
            m_counters.erase(found);
    }
    m_scopes.pop_back();
}

// Returns the current number and moves the list on, so it must be called once per item. A list
// starting at 3 gives 3, 4, 5, or 3, 2, 1 when reversed.
int32_t CounterContext::listItemOrdinal(Frame* frame)
{
    if (m_ordinals.empty())
        return 0;
    for (Node* node = frame->node(); node; node = node->parentNode()) {
        if (node->isHTMLLIElement()) {
            auto* item = static_cast<HTMLLIElement*>(node);
            // An item's own value renumbers the list from there: after a value of 7 the next item
            // gets 8 in a forward list.
            if (item->hasValue())
                m_ordinals.back() = item->value();
            break;
        }
    }
    int32_t ordinal = m_ordinals.back();
    m_ordinals.back() = saturatingAdd(ordinal, m_reversed.back() ? -1 : 1);
    return ordinal;
}

void CounterContext::updateCounterText(FrameCounterText* frame)
{
    if (frame->kind() == FrameCounterText::CounterContent) {
        auto found = m_counters.find(frame->counterContent()->name);
        // Passes the whole stack of nested values, outermost first, so the text frame can show
        // either the innermost one or the full path.
        if (found != m_counters.end() && !found->second.empty())
            frame->setValues(found->second.data(), found->second.size());
        else
            frame->setValue(0);
        return;
    }
    frame->setValue(listItemOrdinal(frame));
    if (frame->kind() != FrameCounterText::OutsideMarker)
        return;
    // The outside marker's box takes no room on the line; its text hangs
    // left of the line start by its own width.
    ComputedStyle* textStyle = frame->style();
    Frame* markerBox = frame->parent();
    ComputedStyle* boxStyle = markerBox ? markerBox->style() : nullptr;
    if (!boxStyle)
        return;
    LayoutUnit width;
    if (Font* font = textStyle ? textStyle->font() : nullptr)
        width = font->textWidth(*frame->text());
    float indent = -(width.toFloat());
    if (!boxStyle->sharedData() && indent == 0)
        return;
    Length current = boxStyle->textIndent();
    // An unchanged indent ends here, so repeating the pass does not ask for layout again.
    if (current.type() == Length::Fixed && current.value() == indent)
        return;
    boxStyle->setTextIndent(Length(indent, Length::Fixed));
    frame->setFlag(Frame::NeedsLayout);
}

// An opening mark reads the depth before raising it and a closing mark before lowering it, so
// pairs match: depth 0 opens with a double mark and depth 1 closes with one, while deeper levels
// use single marks.
void CounterContext::updateFrameQuoteText(uint64_t& depth, FrameQuoteText* frame)
{
    switch (frame->kind()) {
    case FrameQuoteText::OpenQuote:
        frame->setText(String::fromCodePoint(depth ? 0x2018 : 0x201c));
        ++depth;
        break;
    case FrameQuoteText::CloseQuote:
        frame->setText(
            depth == 0 ? String::emptyString : String::fromCodePoint(depth == 1 ? 0x201d : 0x2019));
        // The depth is unsigned; without this test an unmatched close would wrap it to a huge
        // value.
        if (depth)
            --depth;
        break;
    // Produces no mark but still counts as a level, so quotes nested inside take the single marks.
    case FrameQuoteText::NoOpenQuote:
        ++depth;
        frame->setText(String::emptyString);
        break;
    case FrameQuoteText::NoCloseQuote:
        if (depth)
            --depth;
        frame->setText(String::emptyString);
        break;
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
}

} // namespace Quendril
