/*
 * Paints the content of lines in numbered passes, and computes the painting flags and visible
 * rects of inline boxes. paintItems walks the items of a line or fragment, handing positions down
 * as x and y, and reaches nested fragments through paintInlineNonReplacedBox.
 * computeInlineItemPaintingFlags must have run before, because paintItems leaves a box at once
 * when the bit for the pass is not set. Items that establish a stacking context are skipped in
 * these walks; a fragment of that kind runs the passes itself in paintChildren. Text paints in
 * pass 0, its shadows first.
 */
#include "core/paint/InlineBoxPainting.h"

#include "core/dom/Document.h"
#include "core/dom/Node.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FirstLineStyle.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/page/WebView.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/PaintingContext.h"
#include "core/paint/VisibleRectContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/LengthResolution.h"
#include "core/style/ShadowData.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// Caps how far a blur can enlarge a shadow's image, whatever blur the style asks for.
constexpr float kMaxTextShadowMargin = 500;
constexpr double kMaxTextWidth = 33554431;

// Display inline-level, yet painted as one unit: not an inline box, not an
// inline element's frame, not text.
bool isAtomicInlineLevel(const Frame& frame)
{
    return LayoutStyle::isInlineLevelDisplay(frame.display()) && !frame.isInlineBox() && !frame.isFrameInline()
        && !frame.isFrameText();
}

// Indexed by pass number in both passNeededBy and paintItems, so the order of the entries must
// follow the passes.
constexpr uint32_t kPassBits[3] = { Frame::HasInlineStage0Content, Frame::HasInlineStage1Content,
    Frame::HasInlineStage2Content };

uint32_t passNeededBy(const Frame& item)
{
    // An inline box needs pass 0 for its own background and borders. What it holds sets further
    // bits when computeInlineItemPaintingFlags descends into it.
    if (item.isInlineBox())
        return 0;
    if (item.isFloating() || isAtomicInlineLevel(item))
        return 1;
    return item.isFrameReplaced() ? 2 : 0;
}

void setVisibleFromStyle(Canvas& canvas, const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    // Visibility 0 is the visible value. A frame without a style counts as not visible here.
    canvas.setVisible(style && style->visibility() == 0);
}

float deviceRatioOf(const Frame& frame)
{
    Document* document = frame.document();
    WebView* view = document ? document->webView() : nullptr;
    // The ratio multiplies image sizes, so a zero or negative one is replaced by 1 and cannot give
    // an empty image.
    return view && view->devicePixelRatio() > 0 ? view->devicePixelRatio() : 1;
}

FloatRect intersection(const FloatRect& a, const FloatRect& b)
{
    float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    // Rects that only touch at an edge share no area and give the empty rect.
    if (!(right > left) || !(bottom > top))
        return {};
    return { left, top, right - left, bottom - top };
}

// The part of area that can show through the canvas's clip grown by
// margin, in whole pixels; all of area when the canvas cannot tell.
FloatRect visiblePart(Canvas& canvas, const FloatRect& area, float margin)
{
    FloatRect clip;
    if (!canvas.userClipBounds(clip))
        return area;
    // Growing the clip matters for blurs: ink just outside the clip still spreads into it.
    FloatRect grown { clip.x - margin, clip.y - margin, clip.width + 2 * margin, clip.height + 2 * margin };
    FloatRect part = intersection(area, grown);
    if (part.width <= 0 || part.height <= 0)
        return {};
    // Rounds outward to whole pixels, then cuts to area again so that rounding cannot pass its
    // edges: a part from 10.4 to 20.2 becomes 10 to 21.
    float left = std::floor(part.x), top = std::floor(part.y);
    return intersection({ left, top, std::ceil(part.x + part.width) - left, std::ceil(part.y + part.height) - top }, area);
}

float lineSpacingOf(Font* font)
{
    // The first face gives the line height; without a loaded face the font size stands in.
    if (font->faces && !font->faces->items.empty() && font->faces->items[0])
        return font->faces->items[0]->metrics(font->size).height.toFloat();
    return font->size;
}

// Each shadow, the last first: the text drawn into an image of the part
// that can show (the clip plus the blur's reach), blurred, then drawn at
// the shadow's offset. A shadow whose image cannot be had is skipped.
void paintTextShadows(InlineTextItem& box, Canvas& canvas, const ComputedStyle& style, Font* font, String* text,
    LayoutUnit x, LayoutUnit y)
{
    size_t count = style.textShadowCount();
    if (!count)
        return;
    canvas.save();
    canvas.translate(x, y);
    float width = static_cast<float>(std::ceil(std::min<double>(box.contentWidth().toFloat(), kMaxTextWidth)));
    float height = std::ceil(lineSpacingOf(font));
    float ratio = deviceRatioOf(box);
    LengthResolutionContext lengths = lengthResolutionContextForNode(box.node(), false);
    for (size_t i = count; i-- > 0;) {
        ResolvedShadow shadow = style.textShadowAt(i)->resolveForBox(box.node() ? &lengths : nullptr);
        float margin = shadow.blur > 0 ? std::ceil(std::min(shadow.blur, kMaxTextShadowMargin)) : 0;
        // The text's box moved by the offset and grown by the margin on each side: width 100,
        // offset 5 and blur 10 give x -5 and width 120.
        FloatRect area { shadow.offsetX - margin, shadow.offsetY - margin, width + 2 * margin, height + 2 * margin };
        FloatRect part = visiblePart(canvas, area, margin);
        if (part.width <= 0 || part.height <= 0)
            continue;
        double pixelsWide = std::ceil(static_cast<double>(part.width) * ratio);
        double pixelsHigh = std::ceil(static_cast<double>(part.height) * ratio);
        // The negated tests also reject NaN. The upper bound keeps the casts below in range,
        // including those to int32_t for the blur.
        if (!(pixelsWide >= 1) || !(pixelsHigh >= 1) || pixelsWide > 1e9 || pixelsHigh > 1e9)
            continue;
        BufferedNativeImageDataImpl* image
            = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(pixelsWide), static_cast<size_t>(pixelsHigh));
        if (!image)
            continue;
        CanvasCairo* shadowCanvas = CanvasCairo::createForNativeImageData(ratio, image);
        if (!shadowCanvas) {
            // No one else holds the image yet, so every way out of the loop body from here on has
            // to release it.
            NativeImageData::release(image);
            continue;
        }
        shadowCanvas->clear(Color::transparent());
        shadowCanvas->setFont(font);
        TextDecoration decoration = canvas.textDecoration();
        // A shadow without a colour of its own keeps the decoration colours and takes the text's
        // colour for the fill.
        if (shadow.hasColor) {
            decoration.underlineColor = shadow.color;
            decoration.lineThroughColor = shadow.color;
        }
        shadowCanvas->setTextDecoration(decoration);
        shadowCanvas->setFillColor(shadow.hasColor ? shadow.color : style.color());
        // Puts the corner of part at the image's origin. With offset 5 and part.x -5 the text
        // starts at 10, leaving room on the left for a blur of 10.
        shadowCanvas->translate(shadow.offsetX - part.x, shadow.offsetY - part.y);
        shadowCanvas->fillText(text, 0, 0, box.contentWidth().toFloat());
        // Drawing must be finished before the blur works on the pixels directly.
        Canvas::destroy(shadowCanvas);
        // The blur is given half the blur length in device pixels: blur 10 at ratio 2 passes 10.
        if (shadow.blur > 0)
            ShadowBlur(image->data(), image->stride(), static_cast<int32_t>(image->width()),
                static_cast<int32_t>(image->height()))
                .process(shadow.blur * 0.5f * ratio);
        canvas.drawImage(image, part, FilterDefault);
        NativeImageData::release(image);
    }
    canvas.restore();
}

// Declared ahead because it and paintItems call each other.
void paintInlineNonReplacedBox(InlineNonReplacedBox&, Canvas&, int32_t pass, LayoutUnit x, LayoutUnit y);

// The items of a line box or inline box fragment at (x, y).
void paintItems(InlineBoxLayoutParentBox& box, Canvas& canvas, int32_t pass, LayoutUnit x, LayoutUnit y)
{
    // Floats need the pass bit of atomic inline-level boxes.
    if (pass >= 0 && pass <= kLineFloatPass && !box.hasFlag(kPassBits[pass == kLineFloatPass ? 1 : pass]))
        return;
    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        FrameBox* child = box.itemAt(i);
        if (!child || child->hasFlag(Frame::EstablishesStackingContext))
            continue;
        LayoutUnit childX = x + child->x(), childY = y + child->y();
        if (child->isInlineNonReplacedBox()) {
            // The save and restore keep this fragment's decorations and visibility from reaching
            // the items after it.
            canvas.save();
            applyTextDecorationsOfBox(canvas, *child);
            setVisibleFromStyle(canvas, *child);
            paintInlineNonReplacedBox(static_cast<InlineNonReplacedBox&>(*child), canvas, pass, childX, childY);
            canvas.restore();
        } else if (InlineTextItem* text = InlineItem::asText(child)) {
            paintInlineTextBox(*text, canvas, pass, childX, childY);
        } else if (child->isFrameReplaced()) {
            // Stays -1 when the replaced box has no turn in this pass. A floating one has its turn
            // in the float pass only.
            int32_t stage = -1;
            if (child->isFloating())
                stage = pass == kLineFloatPass ? PaintingContext::Floats : -1;
            else if (pass == 2)
                stage = PaintingContext::InlineContent;
            else if (pass == 1 && isAtomicInlineLevel(*child))
                stage = PaintingContext::InlineContent;
            if (stage < 0)
                continue;
            canvas.translate(childX, childY);
            PaintingContext context { canvas, stage };
            child->paintContent(context);
            canvas.translate(-childX, -childY);
        } else if (!isAtomicInlineLevel(*child) && !child->isFloating()) {
            // Below, the pass number is handed on as the painting stage, so the float pass has to
            // stop here.
            if (pass == kLineFloatPass)
                continue;
            canvas.translate(childX, childY);
            PaintingContext context { canvas, pass };
            child->paintContent(context);
            canvas.translate(-childX, -childY);
        } else if (pass == (child->isFloating() ? kLineFloatPass : 1)) {
            // An inline block or float: painted whole, as one unit.
            canvas.save();
            canvas.translate(childX, childY);
            // Painted before the clip is set, because the overflow clip applies to the children
            // and not to the box's own borders.
            child->paintBackgroundAndBorders(canvas);
            applyTextDecorationsOfBox(canvas, *child);
            setVisibleFromStyle(canvas, *child);
            bool clips = child->hasFlag(Frame::ClipsOverflow);
            if (clips) {
                // A save of its own, matched by the restore under the second test of clips, so the
                // clip ends with the children.
                canvas.save();
                canvas.clipRect(child->makeRect(1));
                child->clipToBorderRadius(canvas, { LayoutUnit(), LayoutUnit(), child->width(), child->height() }, false, 0);
            }
            // All stages run in a row, so nothing from outside the box can paint between its
            // layers.
            for (int32_t stage = PaintingContext::BlockLevelBoxes; stage <= PaintingContext::InlineContent; ++stage) {
                PaintingContext context { canvas, stage };
                child->paintChildren(context);
            }
            if (clips)
                canvas.restore();
            canvas.restore();
        }
    }
}

void paintInlineNonReplacedBox(InlineNonReplacedBox& box, Canvas& canvas, int32_t pass, LayoutUnit x, LayoutUnit y)
{
    if (box.hasFlag(Frame::EstablishesStackingContext))
        return;
    if (pass == 0 && !box.hasFlag(Frame::IsEmptyInlineBox)) {
        // The move is undone before the items paint, because paintItems is given x and y itself
        // and the offset would count twice.
        canvas.translate(x, y);
        box.paintBackgroundAndBorders(canvas);
        box.paintOutline(canvas);
        canvas.translate(-x, -y);
    }
    paintItems(box, canvas, pass, x, y);
}

} // namespace

void applyTextDecorationsOfBox(Canvas& canvas, const Frame& frame)
{
    uint32_t display = frame.display();
    // These boxes do not take on the decorations of the line around them, as CSS has it; other
    // boxes add theirs to what the canvas carries. The canvas state changes, so the callers here
    // save it first.
    if (frame.isFloating() || frame.isAbsolutelyPositioned() || display == ComputedStyle::InlineBlock
        || display == ComputedStyle::InlineTable)
        canvas.clearTextDecoration();
    else
        addTextDecorations(canvas, frame.style());
}

ComputedStyle* textStyleOf(InlineTextItem& box)
{
    Node* node = box.node();
    Frame* origin = node ? node->frame() : nullptr;
    // The first-line style is derived from the frame of the text's node. Text without such a frame
    // keeps the box's own style.
    if (box.hasFlag(Frame::UsesFirstLineStyle) && origin)
        return firstLineStyleFor(&box, origin, nullptr);
    return box.style();
}

void computeInlineItemPaintingFlags(InlineBoxLayoutParentBox& box)
{
    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        FrameBox* item = box.itemAt(i);
        if (!item)
            continue;
        item->setFlag(Frame::ContainsInlineContent);
        if (!item->hasFlag(Frame::EstablishesStackingContext)) {
            uint32_t bit = kPassBits[passNeededBy(*item)];
            // The bit goes on every inline ancestor up to the line, since paintItems tests it at
            // each level. For an image inside two nested fragments, both fragments and the line
            // need it, or the walk would stop before reaching the image.
            for (Frame* up = &box; up && up->isInlineBoxLayoutParentBox(); up = up->parent())
                up->setFlag(bit);
        }
        if (item->isInlineBoxLayoutParentBox()) {
            // Names the FrameBox version so that no override runs; the call below takes care of
            // the items.
            item->FrameBox::establishesStackingContextIfNeedsAndComputingPaintingFlags();
            computeInlineItemPaintingFlags(static_cast<InlineBoxLayoutParentBox&>(*item));
        } else {
            item->establishesStackingContextIfNeedsAndComputingPaintingFlags();
        }
    }
}

void computeInlineVisibleRect(FrameBox& box, VisibleRectContext& context)
{
    if (InlineTextItem* text = InlineItem::asText(&box)) {
        box.FrameBox::computeVisibleRect(context);
        ComputedStyle* style = textStyleOf(*text);
        // Fully transparent text leaves no ink, so the box's own rect is enough.
        if (context.mode == 0 || !style || !style->color().alpha)
            return;
        // The ink of the glyphs reaches a little beyond the box.
        Font* font = style->font();
        float fontSize = font ? font->size : 0;
        // For a font size of 16 this is 16 * 0.0625 * 1.5 = 1.5 on each side, which is why the
        // width below grows by 3.
        LayoutUnit reach = LayoutUnit::fromFloat(fontSize * 0.0625f * 1.5f);
        LayoutRect ink { box.x() - reach, box.y(), box.width() + LayoutUnit::fromFloat(2 * fontSize * 0.0625f * 1.5f),
            box.height() };
        if (font && font->faces && !font->faces->items.empty() && font->faces->items[0]) {
            FontOverflow extra = font->faces->items[0]->overflowMetrics(font->size);
            // Moving the top up by extra.above would also raise the bottom, so the height grows by
            // both amounts.
            ink.y = ink.y - extra.above;
            ink.height = ink.height + extra.above + extra.below;
        }
        context.addRect(ink);
        return;
    }
    if (!box.isInlineBoxLayoutParentBox()) {
        box.computeVisibleRect(context);
        return;
    }
    auto& parent = static_cast<InlineBoxLayoutParentBox&>(box);
    // Lasts until the function returns, so the items below are computed within it.
    VisibleRectScope scope(context, parent);
    // A line box adds no rect of its own and goes straight to its items. For a fragment, a false
    // answer ends the walk, and its items add nothing either.
    if (!parent.isLineBox() && !parent.contributeVisibleRect(context))
        return;
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        if (FrameBox* item = parent.itemAt(i))
            computeInlineVisibleRect(*item, context);
    }
}

// Paints in one stage only; otherwise a caller that runs through the stages would paint the
// content several times.
void InlineNonReplacedBox::paintChildren(PaintingContext& context)
{
    // The line passes run here, in the fragment's own coordinates: its
    // line skips it, as it paints in its stacking context.
    if (context.stage != PaintingContext::InlineContent)
        return;
    Canvas& canvas = context.canvas;
    canvas.save();
    applyTextDecorationsOfBox(canvas, *this);
    setVisibleFromStyle(canvas, *this);
    // Floats go first, before the three numbered passes, so inline content paints over them. The
    // canvas already stands at the fragment, hence the zero positions.
    paintItems(*this, canvas, kLineFloatPass, LayoutUnit(), LayoutUnit());
    for (int32_t pass = 0; pass < 3; ++pass)
        paintItems(*this, canvas, pass, LayoutUnit(), LayoutUnit());
    canvas.restore();
}

void paintInlineLayoutBox(FrameBox& box, Canvas& canvas, int32_t pass, LayoutUnit x, LayoutUnit y)
{
    // Boxes of other kinds paint nothing here.
    if (box.isInlineNonReplacedBox())
        paintInlineNonReplacedBox(static_cast<InlineNonReplacedBox&>(box), canvas, pass, x, y);
    else if (box.isLineBox())
        paintItems(static_cast<InlineBoxLayoutParentBox&>(box), canvas, pass, x, y);
    else if (InlineTextItem* text = InlineItem::asText(&box))
        paintInlineTextBox(*text, canvas, pass, x, y);
}

void paintInlineTextBox(InlineTextItem& box, Canvas& canvas, int32_t pass, LayoutUnit x, LayoutUnit y)
{
    if (pass != 0)
        return;
    // Moved to where the text will paint, so that text wholly out of view is rejected before any
    // style or font work.
    LayoutRect reach = visualOverflowRect(box);
    reach.x = reach.x + x;
    reach.y = reach.y + y;
    if (canvas.canRejectPainting(reach))
        return;
    ComputedStyle* style = textStyleOf(box);
    if (!style || style->visibility() != 0 || !box.text())
        return;
    Font* font = style->font();
    if (!font)
        return;
    const TextTruncation* cut = box.truncation();
    if (cut && cut->fullyHidden)
        return;
    // A hidden box around the text may have turned the canvas invisible, yet text whose own style
    // is visible must still show.
    canvas.setVisible(true);
    String* text = box.text();
    if (cut) {
        // The shown part and the marker; a marker before the text keeps
        // the text's end where the whole run ended.
        String* shown = text->substring(cut->shownStart, cut->shownEnd - cut->shownStart);
        text = cut->markerAtEnd ? shown->concat(cut->marker) : cut->marker->concat(shown);
        if (!cut->markerAtEnd) {
            StringView whole(box.text(), box.textStart(), box.textEnd());
            // Moves the start by the width that was lost: a run 200 wide cut to 120 with its
            // marker starts 80 further on, so both end at the same place.
            x = x + (font->textWidth(whole) - font->textWidth(*text));
        }
    } else if (box.start() <= box.end() && !(box.start() == 0 && box.end() == text->length())) {
        // Reached only when the box covers part of the string, as when text wraps over several
        // lines; a box covering all of it uses the string as it is.
        text = text->substring(box.start(), box.end() - box.start());
    }
    canvas.setFont(font);
    canvas.setFillColor(style->color());
    // Shadows come before the text, so the glyphs lie on top of them.
    paintTextShadows(box, canvas, *style, font, text, x, y);
    canvas.fillText(text, x.toFloat(), y.toFloat(), box.contentWidth().toFloat());
}

} // namespace Quendril
