// The 2D context's text: the font from CSS font text, alignment, baseline
// and direction, drawing with an optional maximum width, and measuring.
// Text is drawn as one run through the canvas's glyph drawing; alignment
// and baselines are offsets from the run's advance and the font's first
// face's metrics.
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSShorthandParsers.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasKeywords.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/html/canvas/TextMetrics.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/text/String.h"

#include <cmath>
#include <vector>

namespace Quendril {

namespace {

const char* const kTextAlignNames[] = { "start", "end", "left", "right", "center" };
const char* const kTextBaselineNames[] = { "top", "hanging", "middle", "alphabetic", "ideographic", "bottom" };
const char* const kDirectionNames[] = { "ltr", "rtl", "inherit" };

// The weight class (1 to 9) of a font-weight keyword.
uint8_t weightClassOf(const CSSStyleValuePair& weight)
{
    // No weight given is the shorthand's initial weight, normal.
    if (weight.valueKind != CSSStyleValuePair::kFontWeight)
        return 4;
    switch (weight.keywordValue()) {
    case 0: // normal
        return 4;
    case 1: // bold
        return 7;
    case 2: // bolder: a canvas font has no parent weight; bolder than normal
        return 7;
    case 3: // lighter: lighter than normal
        return 1;
    default: {
        // "100" to "900" follow in order from index 4.
        uint32_t index = weight.keywordValue();
        return index >= 4 && index <= 12 ? static_cast<uint8_t>(index - 3) : 0;
    }
    }
}

// The size in px of a length whose unit is absolute; 10 for anything else.
float sizeOf(const CSSStyleValuePair& size)
{
    if (size.valueKind != CSSStyleValuePair::kLength)
        return 10;
    CSSLength length = CSSLength::fromPayload(size.value);
    switch (length.unit()) {
    case CSSLength::Px:
    case CSSLength::In:
    case CSSLength::Cm:
    case CSSLength::Mm:
    case CSSLength::Pt:
    case CSSLength::Pc: {
        float pixels = length.toLength().value();
        return std::isfinite(pixels) && pixels >= 0 ? pixels : 10;
    }
    default:
        return 10;
    }
}

} // namespace

String* CanvasRenderingContext2D::font() const
{
    String* text = m_canvas ? m_canvas->fontString() : nullptr;
    return text ? text : String::fromASCII("10px sans-serif");
}

void CanvasRenderingContext2D::setFont(String* text)
{
    if (!m_canvas || !text)
        return;
    std::string bytes = text->toUTF8String();
    CSSValueTokenList words;
    tokenizeCSSValue(words, bytes.data(), bytes.size(), "/,", 2, true, false);
    CSSStyleValuePair style, weight, size, lineHeight, family;
    // Text the shorthand cannot read still gives a font: the defaults.
    if (!parseFontShorthand(words, style, weight, size, lineHeight, family))
        style = weight = size = lineHeight = family = CSSStyleValuePair();
    std::vector<String*> families;
    if (family.valueKind == CSSStyleValuePair::kPlainString) {
        families.push_back(reinterpret_cast<String*>(family.value));
    } else if (family.valueKind == CSSStyleValuePair::kValueList) {
        auto* list = reinterpret_cast<CSSStyleValueList*>(family.value);
        for (uint64_t i = 0; i < list->size(); ++i) {
            if (list->at(i).valueKind == CSSStyleValuePair::kPlainString)
                families.push_back(reinterpret_cast<String*>(list->at(i).value));
        }
    }
    uint8_t fontStyle = style.valueKind == CSSStyleValuePair::kFontStyle ? static_cast<uint8_t>(style.keywordValue()) : 0;
    Document* document = m_element ? m_element->document() : nullptr;
    FontSelector* selector = document ? document->fontSelector() : nullptr;
    if (selector) {
        // The selector ends every list with the view's default family.
        Font* font = selector->loadFont(families.empty() ? nullptr : families.data(), families.size(), fontStyle,
            weightClassOf(weight), 0, clampedFontSize(sizeOf(size)), 0);
        m_canvas->setFont(font);
    }
    m_canvas->setFontString(text);
}

String* CanvasRenderingContext2D::textAlign() const
{
    int align = m_canvas ? m_canvas->textAlign() : TextAlignStart;
    return String::fromASCII(kTextAlignNames[align >= 0 && align < 5 ? align : 0]);
}

void CanvasRenderingContext2D::setTextAlign(String* text)
{
    int align = canvasKeywordIndex(text, kTextAlignNames);
    if (m_canvas && align >= 0)
        m_canvas->setTextAlign(static_cast<TextAlign>(align));
}

String* CanvasRenderingContext2D::textBaseline() const
{
    int baseline = m_canvas ? m_canvas->textBaseline() : TextBaselineAlphabetic;
    return String::fromASCII(kTextBaselineNames[baseline >= 0 && baseline < 6 ? baseline : 3]);
}

void CanvasRenderingContext2D::setTextBaseline(String* text)
{
    int baseline = canvasKeywordIndex(text, kTextBaselineNames);
    if (m_canvas && baseline >= 0)
        m_canvas->setTextBaseline(static_cast<TextBaseline>(baseline));
}

bool CanvasRenderingContext2D::resolvesRightToLeft() const
{
    TextDirection direction = m_canvas ? m_canvas->direction() : TextDirectionInherit;
    if (direction != TextDirectionInherit)
        return direction == TextDirectionRTL;
    const ComputedStyle* style = m_element ? m_element->computedStyle() : nullptr;
    if (!style && m_element && m_element->document())
        style = m_element->document()->computedStyle();
    return style && style->direction() == 1;
}

String* CanvasRenderingContext2D::direction() const
{
    return String::fromASCII(resolvesRightToLeft() ? "rtl" : "ltr");
}

void CanvasRenderingContext2D::setDirection(String* text)
{
    int direction = canvasKeywordIndex(text, kDirectionNames);
    if (m_canvas && direction >= 0)
        m_canvas->setDirection(static_cast<TextDirection>(direction));
}

void CanvasRenderingContext2D::refreshFont()
{
    // Fonts made before the document's web fonts arrived are made again.
    if (m_canvas && !m_canvas->font())
        setFont(m_canvas->fontString());
}

void CanvasRenderingContext2D::fillText(String* text, float x, float y) { drawText(text, x, y, nullptr, false); }

void CanvasRenderingContext2D::fillText(String* text, float x, float y, float maxWidth)
{
    drawText(text, x, y, &maxWidth, false);
}

void CanvasRenderingContext2D::strokeText(String* text, float x, float y) { drawText(text, x, y, nullptr, true); }

void CanvasRenderingContext2D::strokeText(String* text, float x, float y, float maxWidth)
{
    drawText(text, x, y, &maxWidth, true);
}

void CanvasRenderingContext2D::drawText(String* text, float x, float y, const float* maxWidth, bool stroke)
{
    if (!m_canvas || !text)
        return;
    if (maxWidth && !(std::isfinite(*maxWidth) && *maxWidth > 0))
        return;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    refreshFont();
    Font* font = m_canvas->font();
    if (!font)
        return;
    willCanvasSurfaceUpdate();
    float width = font->textWidth(*text).toFloat();
    // Squeezed text is aligned by its squeezed width.
    float scale = maxWidth && *maxWidth < width ? *maxWidth / width : 1;
    float drawnWidth = width * scale;

    float ascent = 0, height = 0;
    if (font->faces && !font->faces->items.empty() && font->faces->items[0]) {
        FontMetrics metrics = font->faces->items[0]->metrics(font->size);
        ascent = metrics.ascent.toFloat();
        height = metrics.height.toFloat();
    }
    // From the given baseline to the line's top.
    float baselineShift = 0;
    switch (m_canvas->textBaseline()) {
    case TextBaselineTop:
        break;
    case TextBaselineHanging:
        baselineShift = -0.2f * ascent;
        break;
    case TextBaselineMiddle:
        baselineShift = -0.5f * height;
        break;
    case TextBaselineAlphabetic:
        baselineShift = -ascent;
        break;
    case TextBaselineIdeographic:
    case TextBaselineBottom:
        baselineShift = -height;
        break;
    }
    bool rightToLeft = resolvesRightToLeft();
    float alignShift = 0;
    switch (m_canvas->textAlign()) {
    case TextAlignStart:
        alignShift = rightToLeft ? -drawnWidth : 0;
        break;
    case TextAlignEnd:
        alignShift = rightToLeft ? 0 : -drawnWidth;
        break;
    case TextAlignLeft:
        break;
    case TextAlignRight:
        alignShift = -drawnWidth;
        break;
    case TextAlignCenter:
        alignShift = -drawnWidth / 2;
        break;
    }
    m_canvas->save();
    m_canvas->translate(static_cast<double>(x + alignShift), static_cast<double>(y + baselineShift));
    if (scale != 1 && std::isfinite(scale))
        m_canvas->scale(scale, 1);
    if (stroke)
        m_canvas->strokeText(text, 0, 0, width);
    else
        m_canvas->fillText(text, 0, 0, width);
    m_canvas->restore();
}

TextMetrics* CanvasRenderingContext2D::measureText(String* text)
{
    refreshFont();
    Font* font = m_canvas ? m_canvas->font() : nullptr;
    double width = font && text ? font->textWidth(*text).toFloat() : 0;
    return new TextMetrics(m_context, width);
}

ScriptBindingInstance* TextMetrics::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

} // namespace Quendril
