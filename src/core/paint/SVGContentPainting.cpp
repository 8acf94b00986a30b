// The painting of the SVG frames that show text and pictures: a text's block
// of runs placed with its baseline at x and y, and an image element's
// picture fitted into its box.
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/svg/FrameSVGContentBoxes.h"
#include "core/paint/PaintingContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "core/svg/SVGImageElement.h"
#include "core/svg/SVGTextElements.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/font/Font.h"

#include <algorithm>

namespace Quendril {

namespace {

// The ascent of the style's primary face at the font's size, in pixels.
float svgPrimaryAscent(const ComputedStyle* style)
{
    // A missing style, font, face list or first face gives 0, so the text is then placed without
    // any shift for its baseline.
    Font* font = style ? style->font() : nullptr;
    if (!font || !font->faces || font->faces->items.empty() || !font->faces->items[0])
        return 0;
    return font->faces->items[0]->metrics(font->size).ascent.toFloat();
}

// The height comes from the same face and size as the ascent above, and is 0 when there is no face
// to ask.
float svgPrimaryLineHeight(const ComputedStyle* style)
{
    Font* font = style ? style->font() : nullptr;
    if (!font || !font->faces || font->faces->items.empty() || !font->faces->items[0])
        return 0;
    return font->faces->items[0]->metrics(font->size).height.toFloat();
}

} // namespace

void FrameSVGTextBox::paintOwnContent(PaintingContext& context)
{
    FrameBlockBox* block = textBlock();
    if (!block)
        return;
    Canvas& canvas = context.canvas;
    ComputedStyle* style = this->style();
    canvas.save();
    Node* owner = node();
    if (owner && owner->isSVGElement() && static_cast<Element*>(owner)->isSVGTextElement()) {
        auto* text = static_cast<SVGTextElement*>(owner);
        // Without a line box there is no first line to measure, so neither the anchor nor the
        // baseline shift is applied.
        if (block->lineBoxCount()) {
            float width = firstLineWidth();
            if (text->textAnchor() == SVGTextElement::AnchorMiddle)
                canvas.translate(-width * 0.5, 0);
            else if (text->textAnchor() == SVGTextElement::AnchorEnd)
                canvas.translate(-width, 0);
            if (text->alignmentBaseline() == 1) {
                // The middle of the line's height sits on y.
                canvas.translate(0, -svgPrimaryLineHeight(style) * 0.5);
            } else {
                // With y at 50 and an ascent of 12 the top of the block lies at 38, which puts the
                // baseline on y.
                canvas.translate(0, -svgPrimaryAscent(style));
            }
        }
    } else {
        // Other owners have no anchor to ask for, so their text starts at x and gets only the
        // baseline shift.
        canvas.translate(0, -svgPrimaryAscent(style));
    }
    LayoutPoint position = resolveStylePosition(nearestSVGViewportSize());
    canvas.translate(position.x, position.y);
    // The block is handed the inline content stage, whatever stage the caller is painting.
    PaintingContext inlineContext { canvas, PaintingContext::InlineContent };
    block->paintContent(inlineContext);
    canvas.restore();
}

void FrameSVGImageBox::paintOwnContent(PaintingContext& context)
{
    Node* owner = node();
    if (!owner || !owner->isSVGElement() || !static_cast<Element*>(owner)->isSVGImageElement())
        return;
    auto* element = static_cast<SVGImageElement*>(owner);
    NativeImageData* image = element->image();
    // A picture without width or height is left out here, so place() gets natural sizes above
    // zero.
    if (!image || !image->width() || !image->height())
        return;
    ComputedStyle* style = this->style();
    LayoutSize viewport = nearestSVGViewportSize();
    // -1 stands for a side the style does not give. Given values are raised to at least 0, so a
    // length of -5 becomes 0 and cannot be mistaken for a missing one.
    float width = -1, height = -1;
    if (style) {
        float value;
        if (resolveOptionalLength(style->rareLength(RareDataKind::Width), viewport.width, value))
            width = std::max(value, 0.0f);
        if (resolveOptionalLength(style->rareLength(RareDataKind::Height), viewport.height, value))
            height = std::max(value, 0.0f);
    }
    LayoutPoint position = resolveStylePosition(viewport);
    Placement placement = place(static_cast<float>(image->width()), static_cast<float>(image->height()),
        position.x.toFloat(), position.y.toFloat(), width, height, element->preserveAspectRatioAlign(),
        element->preserveAspectRatioMeetOrSlice());
    if (!placement.visible)
        return;
    Canvas& canvas = context.canvas;
    canvas.save();
    // Clip and destination are separate rectangles, since a sliced picture is larger than the box
    // it is shown in. The save and restore keep the clip from reaching what is painted next.
    canvas.clipRect({ placement.clipX, placement.clipY, placement.clipWidth, placement.clipHeight });
    FloatRect destination { placement.x, placement.y, placement.width, placement.height };
    if (image->drawsItself())
        image->draw(&canvas, destination, FilterDefault);
    else
        canvas.drawImage(image, destination, FilterDefault);
    canvas.restore();
}

} // namespace Quendril
