/*
 * Turns counter values into the text of list markers and of counter items in generated content.
 * The constructor creates the generated-text record first, because FrameText::setText ignores a
 * frame without one; setValue and setValues then format through the style that counterStyle picks.
 */
#include "core/layout/inline/FrameCounterText.h"

#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/CounterStyle.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

namespace Quendril {

FrameCounterText::FrameCounterText(Node* textNode, int32_t kind)
    : FrameText(FrameClass::FrameCounterText, textNode, nullptr)
    , m_kind(kind)
{
    makeGeneratedText();
}

const ContentCounter* FrameCounterText::counterContent() const
{
    ComputedStyle* own = style();
    auto* content = own ? own->rareRecord<ContentData>(RareDataKind::Content) : nullptr;
    // A frame whose style has no content, or whose last item is not a counter, stops here rather
    // than having another payload read as a ContentCounter.
    RELEASE_ASSERT(content && content->items.size());
    const ContentItem& last = content->items[content->items.size() - 1];
    RELEASE_ASSERT(last.kind == ContentItem::Counter);
    return static_cast<const ContentCounter*>(last.payload);
}

CounterStyle* FrameCounterText::counterStyle() const
{
    if (m_kind == CounterContent) {
        CounterStyle* itemStyle = counterContent()->style;
        return itemStyle ? itemStyle : CounterStyle::decimal();
    }
    ComputedStyle* own = style();
    if (!own || !own->sharedData())
        return CounterStyle::disc();
    CounterStyle* type = own->listStyleType();
    return type ? type : CounterStyle::disc();
}

void FrameCounterText::setValue(int32_t value)
{
    CounterStyle* counterStyle = this->counterStyle();
    setText(m_kind == CounterContent ? counterStyle->counterText(value)
                                     : counterStyle->markerText(value));
}

void FrameCounterText::setValues(const int32_t* values, size_t count)
{
    // An empty list leaves the text as it was, and keeps count - 1 below from wrapping.
    if (!count)
        return;
    if (m_kind != CounterContent) {
        setValue(values[count - 1]);
        return;
    }
    const ContentCounter* item = counterContent();
    CounterStyle* counterStyle = this->counterStyle();
    if (!item->separator) {
        setText(counterStyle->counterText(values[count - 1]));
        return;
    }
    // Joins from the first value to the last: 1, 2 and 3 in decimal with the separator "." give
    // "1.2.3".
    String* text = counterStyle->counterText(values[0]);
    for (size_t i = 1; i < count; ++i)
        text = text->concat(item->separator)->concat(counterStyle->counterText(values[i]));
    setText(text);
}

} // namespace Quendril
