/*
 * Keeps a form control's shown text, caret and scroll offsets in step with its element, and paints
 * the parts that the CSS box and its lines do not give. Layout first renews the text frame and,
 * for a checkbox, the font size; the inherited block layout then builds the lines, which are
 * afterwards centred and searched for the caret. The caret point and scroll offsets go into the
 * element and not into the frame, and painting asks FormControlAttributes for the caret again.
 */
#include "core/layout/replaced/FrameInputBox.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/FormControlAttributes.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/layout/replaced/FormControlText.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quendril {

namespace {

// A line ends after this character: LF, VT, FF, CR and the line separator
// U+2028 (the white space that is not blank).
bool inputTextBreaksLine(char32_t c) { return (c >= 10 && c <= 13) || c == 0x2028; }

// Turns pixels into 64ths of a pixel, dropping the rest towards zero: 13.33 px gives 853.12,
// stored as 853.
LayoutUnit inputPixelsToLayoutUnit(double pixels)
{
    double raw = pixels * 64.0;
    // Only NaN differs from itself. It has to leave here, since it would pass both range checks
    // below and its cast to an integer is undefined.
    if (!(raw == raw))
        return LayoutUnit();
    if (raw >= 2147483647.0)
        return LayoutUnit::fromRaw(2147483647);
    if (raw <= -2147483648.0)
        return LayoutUnit::fromRaw(-2147483647 - 1);
    return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

bool isCheckboxInput(const Element* element)
{
    return !std::strcmp(FormControlAttributes::controlType(element), "checkbox");
}

// State shared by the whole walk over the lines. placeCaret fills in offset and rightToLeft;
// findCaretInItems writes found and caret at the first match and moves lastY on with each text
// item it meets.
struct CaretSearch {
    uint32_t offset { 0 };
    bool rightToLeft { false };
    bool found { false };
    LayoutPoint caret;
    LayoutUnit lastY;
};

// Looks for the text box that holds the caret among the items of a line
// or inline box at origin (relative to the control).
void findCaretInItems(const InlineBoxLayoutParentBox& parent, LayoutPoint origin, CaretSearch& search)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* item = parent.itemAt(i);
        LayoutPoint at { origin.x + item->x(), origin.y + item->y() };
        if (InlineTextItem* text = InlineItem::asText(item)) {
            // Recorded before the tests below, so that it ends as the top of the last text item
            // even when none holds the caret; placeCaret falls back on it.
            search.lastY = at.y;
            if (search.found || text->isView())
                continue;
            uint64_t start = text->start();
            uint64_t end = text->end();
            // An offset on a boundary belongs to the item that ends there: with items 0 to 5 and 5
            // to 9, offset 5 matches the first. Offset 0 can match no item, so placeCaret handles
            // it apart.
            if (!(start < search.offset && search.offset <= end))
                continue;
            ComputedStyle* style = text->style();
            Font* font = style ? style->font() : nullptr;
            LayoutUnit advance = font ? font->textWidth(StringView(text->text(), start, search.offset)) : LayoutUnit();
            search.found = true;
            // Right to left, the advance is taken from the item's right end. With the item at 10,
            // 80 wide and an advance of 30, the caret is at 40 left to right and at 60 right to
            // left.
            search.caret = { search.rightToLeft ? at.x + (text->width() - advance) : at.x + advance, at.y };
        } else if (item->isInlineBoxLayoutParentBox()) {
            findCaretInItems(static_cast<const InlineBoxLayoutParentBox&>(*item), at, search);
        }
    }
}

} // namespace

bool FrameInputBox::hasOwnLook(const Element* element)
{
    const ComputedStyle* style = element ? element->computedStyle() : nullptr;
    return !style || style->appearance() != 1;
}

String* FrameInputBox::shownText(const Element* element, bool* placeholderShown)
{
    if (placeholderShown)
        *placeholderShown = false;
    String* text = FormControlAttributes::displayText(element);
    // Without its own look a checkbox shows no check mark.
    if (isCheckboxInput(element) && !hasOwnLook(element))
        text = String::emptyString;
    if (!text->isEmpty()) {
        if (placeholderShown)
            *placeholderShown = FormControlAttributes::isPlaceholderShownForEditing(element);
        return text;
    }
    String* placeholder = FormControlAttributes::placeholder(element);
    // A text area returns its placeholder even when that is empty, whereas a text field with an
    // empty placeholder goes on to the space below.
    if (element->localName()->equals("textarea")
        || (FormControlAttributes::isTextField(element) && !placeholder->isEmpty())) {
        if (placeholderShown)
            *placeholderShown = !placeholder->isEmpty();
        return placeholder;
    }
    static const char16_t narrowNoBreakSpace = 0x202F;
    return String::fromUTF16(&narrowNoBreakSpace, 1);
}

Element* FrameInputBox::control() const
{
    Node* owner = node();
    return owner && owner->isElement() ? static_cast<Element*>(owner) : nullptr;
}

void FrameInputBox::updateShownText()
{
    Element* element = control();
    if (!element)
        return;
    if (!FormControlAttributes::hasDisplayedText(element)) {
        FormControlText::remove(this);
        return;
    }
    bool placeholder = false;
    String* text = shownText(element, &placeholder);
    FormControlText::replace(this, element, text, placeholder);
    // layout calls this before the block layout, which thus starts with the flag set and the new
    // text in place.
    setFlag(NeedsLayout);
}

// Writes the font size straight into the element's computed style, so it has to run before the
// block layout that measures the mark with that font.
void FrameInputBox::sizeCheckMark(Element* element)
{
    ComputedStyle* style = element->computedStyle();
    if (!style)
        return;
    Length width = style->rareLength(RareDataKind::Width);
    Length height = style->rareLength(RareDataKind::Height);
    // A percentage height, or a calc with a percentage in it, counts only if the containing
    // block's height is definite; the other lengths need no base.
    bool heightResolves = (height.type() >= Length::Fixed && height.type() <= Length::Vmax)
        || height.isPercentFreeCalc()
        || ((height.type() == Length::Percent || height.type() == Length::Calc) && isContainingBlockHeightDefinite());
    float size;
    // One auto or unresolvable side is enough to fall back on the default size. With 20 px by 13
    // px the mark becomes 13 px.
    if (!width.isAuto() && !height.isAuto() && heightResolves) {
        LayoutUnit w = inputPixelsToLayoutUnit(width.toPixelValueForFrame(containingBlockWidth(), this));
        LayoutUnit h = inputPixelsToLayoutUnit(height.toPixelValueForFrame(
            isContainingBlockHeightDefinite() ? containingBlockHeight() : LayoutUnit(), this));
        size = std::min(w, h).raw() / 64.0f;
    } else {
        Document* document = element->ownerDocument();
        WebView* view = document ? document->webView() : nullptr;
        size = static_cast<float>(view ? view->defaultFontSize() : 16);
    }
    String* valign = element->getAttribute("valign");
    if (!valign || valign->isEmpty())
        style->setVerticalAlign(0);
    style->setFontSize(Length(size, Length::Fixed));
    style->loadFont(element, false);
}

// placeCaret and paintLineBoxes both take the caret's height from here, so the height scrolled
// into view is the height painted.
LayoutUnit FrameInputBox::fontLineHeight() const { return InlineItem::fontMetrics(style()).height; }

void FrameInputBox::layout(LayoutContext& context, LayoutWantToResolve want)
{
    Element* element = control();
    if (element) {
        // The value may have changed since the frames were built.
        updateShownText();
        if (isCheckboxInput(element))
            sizeCheckMark(element);
    }
    FrameBlockBox::layout(context, want);
    // Centring and the caret both need the final content height, so a pass that resolves only the
    // width stops here.
    if (!element || !(want & ResolveHeight))
        return;
    bool centres = FormControlAttributes::centresTextVertically(element);
    if (FormControlAttributes::hasDisplayedText(element) && centres)
        FormControlText::centreLinesVertically(*this);
    // Runs after centring, because it reads the positions that centring gives the lines.
    placeCaret(element);
}

void FrameInputBox::placeCaret(Element* element)
{
    LayoutUnit lineHeight = fontLineHeight();
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutUnit contentLeft = padding.left + border.left;
    LayoutUnit contentTop = padding.top + border.top;
    LayoutUnit caretWidth = FormControlAttributes::caretWidthInLayoutUnits(element);
    bool rightToLeft = style() && style()->direction();
    bool centres = FormControlAttributes::centresTextVertically(element);

    CaretSearch search;
    search.offset = FormControlAttributes::caretPositionOf(element);
    search.rightToLeft = rightToLeft;
    if (!search.offset) {
        search.caret.y = LayoutUnit::fromRaw((contentHeight() - lineHeight).raw() / 2) + contentTop;
        // Right to left, the caret stands against the right content edge.
        search.caret.x = rightToLeft ? width() - padding.right - border.right - caretWidth : contentLeft;
    } else {
        for (uint64_t i = 0; i < lineBoxCount(); ++i) {
            LineBox* line = lineBoxAt(i);
            findCaretInItems(*line, { line->x(), line->y() }, search);
        }
        // A caret after a final line break may lie in no text item. It then goes to the left
        // content edge at the last text item's top, one line lower if the value ends in a break:
        // 40 plus a line height of 18 gives 58.
        if (!search.found && !centres) {
            search.caret = { contentLeft, search.lastY };
            String* text = FormControlAttributes::displayText(element);
            if (!text->isEmpty() && inputTextBreaksLine(text->charAt(text->length() - 1)))
                search.caret.y += lineHeight;
        }
    }
    LayoutPoint caret = search.caret;
    FormControlAttributes::setCaretPosition(element, caret);

    // Scroll so the caret shows: forward when its right edge passes the
    // content width, back (never below 0) when it lies before the content
    // edge, as after a long value is cleared.
    LayoutPoint stored = element->storedScrollOffset();
    double left = stored.x.toDouble();
    double top = stored.y.toDouble();
    LayoutUnit right = caret.x + caretWidth;
    if (right > contentWidth())
        left = (right - contentWidth()).raw() / 64.0;
    else if ((caret.x - contentLeft).raw() / 64.0 < left)
        left = std::max(0.0, (caret.x - contentLeft).raw() / 64.0);
    // Only controls whose text is not centred scroll vertically. With the content from 2 to 62 and
    // a line of 18 at 70, the bottom is 88 and top becomes 26.
    if (!centres) {
        LayoutUnit bottom = caret.y + lineHeight;
        LayoutUnit contentBottom = contentTop + contentHeight();
        if (contentBottom < bottom)
            top = (bottom - contentBottom).raw() / 64.0;
        else if ((caret.y - contentTop).raw() / 64.0 < top)
            top = std::max(0.0, (caret.y - contentTop).raw() / 64.0);
    }
    LayoutPoint offset { LayoutUnit::fromDouble(left), LayoutUnit::fromDouble(top) };
    if (offset != stored)
        element->storeScrollOffsets(offset.x, offset.y);
}

void FrameInputBox::paintBackgroundAndBorders(Canvas& canvas)
{
    FrameBlockBox::paintBackgroundAndBorders(canvas);
    Element* element = control();
    if (element && hasOwnLook(element))
        paintOwnParts(canvas, element);
}

void FrameInputBox::paintOwnParts(Canvas& canvas, Element* element)
{
    const char* type = FormControlAttributes::controlType(element);
    bool radio = !std::strcmp(type, "radio");
    if (!radio && std::strcmp(type, "range"))
        return;
    ComputedStyle* style = this->style();
    LayoutBoxExtent border = this->border();
    LayoutBoxExtent padding = this->padding();
    float left = (border.left + padding.left).toFloat();
    float top = (border.top + padding.top).toFloat();
    float width = contentWidth().toFloat(), height = contentHeight().toFloat();
    if (width <= 0 || height <= 0)
        return;
    const float fullTurn = static_cast<float>(2 * M_PI);
    canvas.save();
    canvas.setNeedsGoodQualityAntialias();
    if (radio) {
        // A checked radio button shows a dot in its text colour.
        if (FormControlAttributes::isChecked(element)) {
            canvas.setFillColor(style ? style->color() : Color(0, 0, 0, 255));
            canvas.beginPath();
            canvas.arc(left + width / 2, top + height / 2, std::min(width, height) * 0.3f, 0, fullTurn);
            canvas.fill();
        }
    } else {
        // A range: a thin track across the box, filled up to the thumb, and
        // a round thumb at the value.
        float thumb = std::min(height, 16.0f);
        float track = std::max(2.0f, std::round(height / 4));
        float middle = top + height / 2;
        float start = left + thumb / 2, end = left + width - thumb / 2;
        // The thumb's centre moves between points half a thumb in from each end. For a width of
        // 116 and a 16 px thumb it travels 100 px, so a fraction of 0.25 puts it 33 px from the
        // left. In a box narrower than the thumb the travel is 0, not negative.
        float at = start + static_cast<float>(FormControlAttributes::rangeFraction(element)) * std::max(0.0f, end - start);
        canvas.setFillColor(Color(239, 239, 239, 255));
        canvas.fillRect(FloatRect { left, middle - track / 2, width, track });
        canvas.setFillColor(Color(0, 117, 255, 255));
        canvas.fillRect(FloatRect { left, middle - track / 2, at - left, track });
        canvas.beginPath();
        canvas.arc(at, middle, thumb / 2, 0, fullTurn);
        canvas.fill();
    }
    canvas.restore();
}

void FrameInputBox::paintLineBoxes(Canvas& canvas)
{
    FrameBlockBox::paintLineBoxes(canvas);
    Element* element = control();
    if (!element || !FormControlAttributes::isCaretVisible(element))
        return;
    ComputedStyle* style = this->style();
    LayoutPoint caret = FormControlAttributes::caretPoint(element);
    canvas.save();
    // Without shared data in the style, the text colour stands in for the caret colour.
    if (style)
        canvas.setFillColor(style->sharedData() ? style->caretColor() : style->color());
    canvas.fillRect(LayoutRect { caret.x, caret.y, FormControlAttributes::caretWidthInLayoutUnits(element), fontLineHeight() });
    canvas.restore();
}

} // namespace Quendril
