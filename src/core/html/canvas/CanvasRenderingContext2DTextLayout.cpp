// The 2D context's text that needs layout: text with right-to-left
// characters or direction, another baseline or alignment, or squeezed to a
// maximum width. The text is laid out as a temporary block of its own (one
// text node in an anonymous block of zero width that never wraps, in the
// canvas's font and direction) so that its runs come out reordered for
// their directions; the runs are then drawn one by one, moved for the
// baseline and the alignment. Nothing of the layout outlives the call.
#include "core/dom/Document.h"
#include "core/dom/Text.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/BidiText.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"

#include <cmath>
#include <string>

namespace Quendril {

namespace {

// white-space: pre keeps every space and never wraps; the text holds no
// line breaks once tabs and breaks became spaces.
constexpr uint32_t kWhiteSpacePre = 2;

bool isBreakOrTab(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The text with tabs and line breaks as spaces, so that it stays on one
// line at the widths it measures with.
String* withSpaces(String* text)
{
    StringBufferAccessData data = text->bufferAccessData();
    bool found = false;
    for (size_t i = 0; i < data.length && !found; ++i)
        found = isBreakOrTab(data.charAt(i));
    if (!found)
        return text;
    std::u32string characters;
    characters.reserve(data.length);
    for (size_t i = 0; i < data.length; ++i) {
        char32_t c = data.charAt(i);
        characters.push_back(isBreakOrTab(c) ? U' ' : c);
    }
    return String::fromUTF32Units(characters);
}

// The characters of a run of the laid-out text.
String* canvasRunText(const InlineTextItem& box)
{
    String* text = box.text();
    if (!text || box.isView() || (box.start() == 0 && box.end() == text->length()))
        return text;
    return text->substring(box.start(), box.end() - box.start());
}

} // namespace

bool CanvasRenderingContext2DMixIn::isPlainLeftToRight(const String& text)
{
    if (BidiText::mayHoldRightToLeft(text))
        return false;
    // ICU's base direction: that of the first strongly directed character;
    // text without one is neutral.
    int direction = BidiNeutral;
    text.withUTF16CString(BidiText::baseDirectionCallback, &direction);
    return direction == BidiLeftToRight;
}

void CanvasRenderingContext2DMixIn::drawTextNormal(String* text, float x, float y, float maxWidth, bool scale, bool stroke)
{
    Font* font = m_canvas ? m_canvas->font() : nullptr;
    Document* document = m_element ? m_element->document() : nullptr;
    if (!font || !document || !text || text->isEmpty())
        return;
    bool rightToLeft = resolvesRightToLeft();

    // The temporary style: the document's with the canvas's font and
    // direction, starting at the start edge, on one line.
    ComputedStyle* blockStyle = Frame::createAnonymousStyle(document->computedStyle(), m_element, ComputedStyle::Block);
    blockStyle->setFont(font);
    blockStyle->setFontSize(Length(font->size, Length::Fixed));
    blockStyle->setDirection(rightToLeft ? 1 : 0);
    blockStyle->setTextAlign(0);
    blockStyle->setWhiteSpace(kWhiteSpacePre);
    ComputedStyle* runStyle = Frame::createAnonymousStyle(blockStyle, m_element, ComputedStyle::Inline);

    // A detached text node names the canvas as its parent without being
    // among its children, like generated text.
    Text* node = document->createTextNode(withSpaces(text));
    node->setComputedStyle(runStyle);
    node->computeStyle(nullptr, runStyle, nullptr);
    node->setGeneratedContentParent(m_element);
    node->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);
    auto* block = new FrameBlockBox(nullptr, blockStyle);
    auto* run = new FrameText(node, nullptr);
    node->setFrame(run);
    block->appendChild(run);
    block->setFlag(Frame::NeedsLayout);
    {
        BrowsingContext* browsingContext = document->browsingContext();
        WebView* view = browsingContext ? browsingContext->webView() : nullptr;
        // The block is its own containing block: zero wide, so that
        // left-to-right text starts at 0 and right-to-left text ends there.
        LayoutContext context(view ? view->engine() : nullptr, block);
        context.pushBlockFormattingContext(block);
        block->layout(context, ResolveWidthAndHeight);
        context.popBlockFormattingContext();
    }
    node->setFrame(nullptr);

    // The width of the laid-out text: its runs side by side.
    LayoutUnit total;
    for (uint64_t i = 0; i < block->lineBoxCount(); ++i) {
        LineBox* line = block->lineBoxAt(i);
        for (uint64_t j = 0; line && j < line->itemCount(); ++j) {
            FrameBox* item = line->itemAt(j);
            if (item && InlineItem::isText(*item))
                total = total + item->contentWidth();
        }
    }
    float width = total.toFloat();
    float factor = scale && width > 0 ? maxWidth / width : 1;
    if (!std::isfinite(factor))
        factor = 1;
    // Squeezed text is aligned by its squeezed width, so that centred text
    // stays centred and right-aligned text still ends at x.
    float drawnWidth = width * factor;
    float alignShift = 0;
    switch (m_canvas->textAlign()) {
    case TextAlignStart:
        break;
    case TextAlignEnd:
        alignShift = rightToLeft ? drawnWidth : -drawnWidth;
        break;
    case TextAlignLeft:
        alignShift = rightToLeft ? drawnWidth : 0;
        break;
    case TextAlignRight:
        alignShift = rightToLeft ? 0 : -drawnWidth;
        break;
    case TextAlignCenter:
        alignShift = rightToLeft ? drawnWidth / 2 : -drawnWidth / 2;
        break;
    }

    m_canvas->save();
    m_canvas->translate(static_cast<double>(x), static_cast<double>(y));
    m_canvas->translate(static_cast<double>(alignShift), static_cast<double>(baselineShift()));
    if (factor != 1)
        m_canvas->scale(static_cast<double>(factor), 1);
    for (uint64_t i = 0; i < block->lineBoxCount(); ++i) {
        LineBox* line = block->lineBoxAt(i);
        for (uint64_t j = 0; line && j < line->itemCount(); ++j) {
            FrameBox* item = line->itemAt(j);
            InlineTextItem* box = InlineItem::asText(item);
            if (!box)
                continue;
            LayoutUnit runX = line->x() + box->x();
            LayoutUnit runY = line->y() + box->y();
            // Glyphs may reach past the run's box: a margin of the box's
            // height on each side.
            LayoutUnit reach = box->height();
            LayoutRect area { runX - reach, runY - reach, box->width() + reach + reach, reach + reach + reach };
            if (m_canvas->canRejectPainting(area))
                continue;
            String* characters = canvasRunText(*box);
            if (!characters)
                continue;
            float runWidth = box->contentWidth().toFloat();
            if (stroke)
                m_canvas->strokeText(characters, runX.toFloat(), runY.toFloat(), runWidth);
            else
                m_canvas->fillText(characters, runX.toFloat(), runY.toFloat(), runWidth);
        }
    }
    m_canvas->restore();
}

} // namespace Quendril
