// What an object element shows. The engine has no plug-ins: the only
// content is a placeholder that the replaced-element layout sizes at 300 by
// 300 CSS pixels and paints as an empty box.
#pragma once

#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/Collected.h"

namespace Quendril {

class Canvas;
class HTMLObjectElement;

class HTMLObjectElementContent : public Collected {
public:
    virtual ~HTMLObjectElementContent() = default;
    // Called on the old content before a new one takes its place.
    virtual void willBeReplaced() { }
    virtual LayoutUnit intrinsicWidth() const = 0;
    virtual LayoutUnit intrinsicHeight() const = 0;
    virtual void paint(Canvas*) { }
};

class MockHTMLObjectElementContent final : public HTMLObjectElementContent {
public:
    static constexpr int32_t kPlaceholderSize = 19200;

    explicit MockHTMLObjectElementContent(HTMLObjectElement* element)
        : m_element(element)
    {
    }
    HTMLObjectElement* element() const { return m_element; }
    LayoutUnit intrinsicWidth() const override { return LayoutUnit::fromRaw(kPlaceholderSize); }
    LayoutUnit intrinsicHeight() const override { return LayoutUnit::fromRaw(kPlaceholderSize); }

private:
    HTMLObjectElement* m_element;
};

} // namespace Quendril
