// A window's document for computed-style tests (801 x 600 CSS pixels),
// html > body > div, and small helpers for lengths, styles and a font whose
// "0" is 8px wide.
#pragma once

#include "core/dom/DOMTestSupport.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/Font.h"

#include <string>

namespace StyleTest {

using namespace Quendril;

inline Length pxLength(float value) { return Length(value, Length::Fixed); }
inline Length emLength(float value) { return Length(value, Length::Em); }
inline Length percentLength(float fraction) { return Length(fraction, Length::Percent); }
inline std::string lengthText(const Length& length) { return length.toString()->toUTF8String(); }

class TestFont final : public Font {
public:
    LayoutUnit textWidth(const String& text) override { return LayoutUnit::fromInt(8 * static_cast<int32_t>(text.length())); }
};

class StyleFixture : public DOMTest::DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        BrowsingContext* context = BrowsingContext::create(nullptr);
        Window* window = new Window(context, ResourceURL::create(str("http://example.com/")));
        window->resize(801, 600);
        roots->document = window->document();
        html = static_cast<Element*>(document()->appendChild(element("html")));
        body = static_cast<Element*>(html->appendChild(element("body")));
        div = static_cast<Element*>(body->appendChild(element("div")));
    }

    // A style with a fixed font size, given to the element.
    static ComputedStyle* styleWithFontSize(Node* element, float size)
    {
        auto* style = new ComputedStyle;
        style->setFontSize(pxLength(size));
        if (element)
            element->setComputedStyle(style);
        return style;
    }

    Element* html { nullptr };
    Element* body { nullptr };
    Element* div { nullptr };
};

} // namespace StyleTest
