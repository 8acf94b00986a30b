// The 2D context's text: the font from CSS font text, alignment, baseline
// and direction, drawing with an optional maximum width, and measuring.
// Plain left-to-right text at the alphabetic baseline goes straight to the
// canvas's glyph drawing; other text is laid out first (its runs reordered
// by direction) in CanvasRenderingContext2DTextLayout.cpp. Baselines are
// offsets from the metrics of the font's first face.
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
#include "core/style/DocumentFontFaces.h"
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

// The keyword of a canvas value; a value outside the table reads as the
// default.
const char* canvasTextAlignToString(int align) { return kTextAlignNames[align >= 0 && align < 5 ? align : 0]; }

const char* canvasTextBaselineToString(int baseline)
{
    return kTextBaselineNames[baseline >= 0 && baseline < 6 ? baseline : 3];
}

} // namespace

String* CanvasRenderingContext2DMixIn::font() const
{
    String* text = m_canvas ? m_canvas->fontString() : nullptr;
    return text ? text : String::fromASCII("10px sans-serif");
}

void CanvasRenderingContext2DMixIn::setFont(String* text)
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
    // The font is as current as the document's fonts are now.
    m_canvas->setFontVersion(documentFontVersion());
}

String* CanvasRenderingContext2DMixIn::textAlign() const
{
    return String::fromASCII(canvasTextAlignToString(m_canvas ? m_canvas->textAlign() : TextAlignStart));
}

void CanvasRenderingContext2DMixIn::setTextAlign(String* text)
{
    int align = canvasKeywordIndex(text, kTextAlignNames);
    if (m_canvas && align >= 0)
        m_canvas->setTextAlign(static_cast<TextAlign>(align));
}

String* CanvasRenderingContext2DMixIn::textBaseline() const
{
    return String::fromASCII(canvasTextBaselineToString(m_canvas ? m_canvas->textBaseline() : TextBaselineAlphabetic));
}

void CanvasRenderingContext2DMixIn::setTextBaseline(String* text)
{
    int baseline = canvasKeywordIndex(text, kTextBaselineNames);
    if (m_canvas && baseline >= 0)
        m_canvas->setTextBaseline(static_cast<TextBaseline>(baseline));
}

bool CanvasRenderingContext2DMixIn::resolvesRightToLeft() const
{
    TextDirection direction = m_canvas ? m_canvas->direction() : TextDirectionInherit;
    if (direction != TextDirectionInherit)
        return direction == TextDirectionRTL;
    const ComputedStyle* style = m_element ? m_element->computedStyle() : nullptr;
    if (!style && m_element && m_element->document())
        style = m_element->document()->computedStyle();
    return style && style->direction() == 1;
}

String* CanvasRenderingContext2DMixIn::direction() const
{
    return String::fromASCII(resolvesRightToLeft() ? "rtl" : "ltr");
}

void CanvasRenderingContext2DMixIn::setDirection(String* text)
{
    int direction = canvasKeywordIndex(text, kDirectionNames);
    if (m_canvas && direction >= 0)
        m_canvas->setDirection(static_cast<TextDirection>(direction));
}

uint64_t CanvasRenderingContext2DMixIn::documentFontVersion() const
{
    Document* document = m_element ? m_element->document() : nullptr;
    return document ? document->fontFaces()->version() : 0;
}

void CanvasRenderingContext2DMixIn::refreshFont()
{
    if (!m_canvas)
        return;
    // A font made before the document's fonts changed (a web font arrived,
    // a new @font-face rule) is made again from its text; so is a missing
    // one (the document had no fonts yet).
    if (m_canvas->font() && m_canvas->fontVersion() == documentFontVersion())
        return;
    setFont(m_canvas->fontString());
}

void CanvasRenderingContext2DMixIn::fillText(String* text, float x, float y) { drawText(text, x, y, nullptr, false); }

void CanvasRenderingContext2DMixIn::fillText(String* text, float x, float y, float maxWidth)
{
    drawText(text, x, y, &maxWidth, false);
}

void CanvasRenderingContext2DMixIn::strokeText(String* text, float x, float y) { drawText(text, x, y, nullptr, true); }

void CanvasRenderingContext2DMixIn::strokeText(String* text, float x, float y, float maxWidth)
{
    drawText(text, x, y, &maxWidth, true);
}

float CanvasRenderingContext2DMixIn::baselineShift() const
{
    Font* font = m_canvas ? m_canvas->font() : nullptr;
    float ascent = 0, height = 0;
    if (font && font->faces && !font->faces->items.empty() && font->faces->items[0]) {
        FontMetrics metrics = font->faces->items[0]->metrics(font->size);
        ascent = metrics.ascent.toFloat();
        height = metrics.height.toFloat();
    }
    switch (m_canvas ? m_canvas->textBaseline() : TextBaselineAlphabetic) {
    case TextBaselineTop:
        return 0;
    case TextBaselineHanging:
        return -0.2f * ascent;
    case TextBaselineMiddle:
        return -0.5f * height;
    case TextBaselineAlphabetic:
        return -ascent;
    case TextBaselineIdeographic:
    case TextBaselineBottom:
        // The ideographic baseline is taken at the bottom of the font's
        // height, where ideographs end.
        return -height;
    }
    return -ascent;
}

void CanvasRenderingContext2DMixIn::drawText(String* text, float x, float y, const float* maxWidth, bool stroke)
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
    bool scale = maxWidth && *maxWidth < width;
    TextAlign align = m_canvas->textAlign();
    bool simple = !scale && m_canvas->textBaseline() == TextBaselineAlphabetic
        && (align == TextAlignStart || align == TextAlignLeft) && !resolvesRightToLeft()
        && isPlainLeftToRight(*text);
    if (!simple) {
        drawTextNormal(text, x, y, maxWidth ? *maxWidth : 0, scale, stroke);
        return;
    }
    // The canvas draws text from the top of the font's ascent.
    m_canvas->save();
    m_canvas->translate(0, static_cast<double>(baselineShift()));
    if (stroke)
        m_canvas->strokeText(text, x, y, width);
    else
        m_canvas->fillText(text, x, y, width);
    m_canvas->restore();
}

TextMetrics* CanvasRenderingContext2DMixIn::measureText(String* text)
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
