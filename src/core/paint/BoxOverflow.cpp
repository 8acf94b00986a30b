// What a box paints beyond its border box, whether it paints anything of
// its own, and rectangles mapped through transforms.
#include "core/layout/FrameBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/paint/BoxPainting.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/FilterFunction.h"
#include "core/style/GradientData.h"
#include "core/style/LengthResolution.h"
#include "core/style/ShadowData.h"
#include "platform/canvas/ShadowBlur.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// The reach of a blur of deviation sigma, in pixels.
float blurExtent(float sigma) { return ShadowBlur::kernelSizeAsFloat(sigma); }

// A length counts unless it resolves and is 0.
bool isSetLength(const Length& length)
{
    // A calc length counts as set whatever it would compute to, because its value is not looked at
    // here. The range test relies on the order in which Length::Type declares its units, so a unit
    // declared outside Percent to Vmax counts as set even at 0.
    Length::Type type = length.type();
    bool resolvable = (type >= Length::Percent && type <= Length::Vmax) || type == Length::Calc;
    return !(resolvable && !length.isCalc() && length.value() == 0);
}

// The ring grows the border box by the outline's width plus its offset on each side: a 100 x 50
// box with width 2 and offset 3 gives { -5, -5, 110, 60 }. A negative offset can make the extent
// negative and the result smaller than the border box; visualOverflowRect unites it with the
// border box, so nothing is lost there.
LayoutRect outlineRect(const FrameBox& box, const ComputedStyle* style)
{
    LayoutRect border { LayoutUnit(), LayoutUnit(), box.width(), box.height() };
    const auto* outline = style->rareRecord<OutlineData>(RareDataKind::Outline);
    if (!outline || !outline->style)
        return border;
    // Relative lengths are resolved against the parent's content width, that is, its width less
    // padding and border. With no parent the base stays 0.
    LayoutUnit base;
    if (Frame* parent = box.ancestorBox()) {
        auto* container = static_cast<FrameBox*>(parent);
        base = container->width() - container->padding().horizontal() - container->border().horizontal();
    }
    LayoutUnit extent = LayoutUnit::fromFloat(outline->width.toPixelValueForFrame(base, &box))
        + LayoutUnit::fromFloat(outline->offset.toPixelValueForFrame(base, &box));
    return { -extent, -extent, box.width() + extent + extent, box.height() + extent + extent };
}

// Where an outer shadow of a box of the given size falls.
LayoutRect castRect(const ResolvedShadow& shadow, float width, float height)
{
    // The blur radius is twice the deviation, hence the halving before blurExtent. With u = 10,
    // spread 2, offsetX 4 and width 100, the shadow starts at 4 - 10 - 2 = -8 and is 100 + 4 + 20
    // = 124 wide. Only the size is rounded up; the position keeps its fraction.
    float u = shadow.blur > 0 ? blurExtent(shadow.blur / 2) : 0;
    float s = shadow.spread;
    return { LayoutUnit::fromFloat(shadow.offsetX - u - s), LayoutUnit::fromFloat(shadow.offsetY - u - s),
        LayoutUnit::fromFloat(std::ceil(width + 2 * s + 2 * u)), LayoutUnit::fromFloat(std::ceil(height + 2 * s + 2 * u)) };
}

// Unites the border box with the cast of every outer shadow. Inset shadows are skipped because
// they paint inside the border box.
LayoutRect shadowRect(const FrameBox& box, const ComputedStyle* style)
{
    LayoutRect border { LayoutUnit(), LayoutUnit(), box.width(), box.height() };
    const auto* record = style->rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    if (!record)
        return border;
    LayoutRect united = border;
    float width = box.width().toFloat(), height = box.height().toFloat();
    // The index is unsigned, so it is tested before it is decremented; a condition of i >= 0 would
    // never end the loop.
    for (uint64_t i = record->shadows.size(); i-- > 0;) {
        ResolvedShadow shadow = record->shadows[i].resolveForBox();
        if (!shadow.inset)
            united = LayoutRect::unite(united, castRect(shadow, width, height));
    }
    return united;
}

// Text shadows reach as far as outer box shadows of the run's box would.
LayoutRect textShadowRect(const FrameBox& box, const ComputedStyle* style)
{
    LayoutRect united { LayoutUnit(), LayoutUnit(), box.width(), box.height() };
    // Only text items have their text shadows measured. For other boxes the count is 0 and the
    // plain border box comes back.
    size_t count = InlineItem::isText(box) ? style->textShadowCount() : 0;
    if (!count)
        return united;
    // One context serves all the shadows. It is handed on only when the box has a node; without
    // one the shadows are resolved with a null context.
    LengthResolutionContext lengths = lengthResolutionContextForNode(box.node(), false);
    float width = box.width().toFloat(), height = box.height().toFloat();
    for (size_t i = count; i-- > 0;) {
        ResolvedShadow shadow = style->textShadowAt(i)->resolveForBox(box.node() ? &lengths : nullptr);
        united = LayoutRect::unite(united, castRect(shadow, width, height));
    }
    return united;
}

// Only a blur enlarges the result; a filter list without one leaves the border box as it is.
LayoutRect filterRect(const FrameBox& box, const ComputedStyle* style)
{
    LayoutRect border { LayoutUnit(), LayoutUnit(), box.width(), box.height() };
    const ComputedStyleRareDataEntry* entry = style->findRareData(RareDataKind::Filter);
    const auto* list = entry ? static_cast<const FilterFunctionList*>(entry->record()) : nullptr;
    Length radius;
    if (!list || !FilterFunctions::blurRadius(*list, radius))
        return border;
    float r = radius.toPixelValueForFrame(LayoutUnit(), &box);
    // Written as a negation so that a NaN radius is turned away along with 0 and negative ones.
    if (!(r > 0))
        return border;
    // The filter's radius is itself the deviation, so it is not halved as a shadow's blur is in
    // castRect. With c = 6 a 100 x 40 box gives { -6, -6, 112, 52 }.
    float c = blurExtent(r);
    LayoutRect blurred { LayoutUnit::fromFloat(-c), LayoutUnit::fromFloat(-c),
        LayoutUnit::fromFloat(std::ceil(2 * c + box.width().toFloat())),
        LayoutUnit::fromFloat(std::ceil(2 * c + box.height().toFloat())) };
    return LayoutRect::unite(blurred, border);
}

} // namespace

LayoutRect borderImageOutsetRect(const FrameBox& box)
{
    LayoutRect rect { LayoutUnit(), LayoutUnit(), box.width(), box.height() };
    const ComputedStyle* style = box.style();
    const auto* border = style ? style->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
    if (!border || !border->image)
        return rect;
    // Sides of the image data: left, right, top, bottom.
    const int sideOf[4] = { BorderData::Left, BorderData::Right, BorderData::Top, BorderData::Bottom };
    // Held as left, right, top, bottom, the order of the image data. The border's sides have their
    // own order, so they must be reached through sideOf and not by i.
    float outset[4];
    for (int i = 0; i < 4; ++i) {
        const BorderImageLength& entry = border->image->outset[i];
        // A plain number is a multiple of that side's border width: 1.5 on a 4 pixel border gives
        // an outset of 6.
        if (entry.isNumber == 1) {
            LayoutUnit base = i < 2 ? box.width() : box.height();
            float width = border->sides[sideOf[i]].width.toPixelValueForFrame(base, &box);
            outset[i] = static_cast<float>(entry.number) * width;
        } else {
            outset[i] = entry.length.value();
        }
    }
    // Negative outsets are raised to 0, so the result is never smaller than the border box. Left 6
    // and right 10 on a 100 wide box give x = -6 and width 116.
    LayoutUnit left = LayoutUnit::fromFloat(std::max(0.0f, outset[0]));
    LayoutUnit right = LayoutUnit::fromFloat(std::max(0.0f, outset[1]));
    LayoutUnit top = LayoutUnit::fromFloat(std::max(0.0f, outset[2]));
    LayoutUnit bottom = LayoutUnit::fromFloat(std::max(0.0f, outset[3]));
    return { -left, -top, rect.width + left + right, rect.height + top + bottom };
}

LayoutRect visualOverflowRect(const FrameBox& box)
{
    LayoutRect rect { LayoutUnit(), LayoutUnit(), box.width(), box.height() };
    const ComputedStyle* style = box.style();
    if (!style)
        return rect;
    // Each helper returns a rectangle in the box's own coordinates and falls back to the border
    // box when its decoration is absent, so the parts can be united in any order. Another kind of
    // overflow belongs in this list.
    for (const LayoutRect& part : { outlineRect(box, style), shadowRect(box, style), filterRect(box, style),
             textShadowRect(box, style), borderImageOutsetRect(box) }) {
        if (!part.isEmpty())
            rect = LayoutRect::unite(rect, part);
    }
    return rect;
}

LayoutRect transformLayoutRect(const LayoutRect& rect, const SkMatrix& matrix)
{
    // A matrix that at most translates keeps edges parallel to the axes, so mapping one rectangle
    // is enough. The edges are put in order afterwards, so that the size does not come out
    // negative.
    if (matrix.isTranslate()) {
        SkRect mapped = SkRect::MakeLTRB(rect.x.toFloat(), rect.y.toFloat(), rect.x.toFloat() + rect.width.toFloat(),
            rect.y.toFloat() + rect.height.toFloat());
        matrix.mapRect(&mapped);
        float left = std::min(mapped.fLeft, mapped.fRight), right = std::max(mapped.fLeft, mapped.fRight);
        float top = std::min(mapped.fTop, mapped.fBottom), bottom = std::max(mapped.fTop, mapped.fBottom);
        return { LayoutUnit::fromFloat(left), LayoutUnit::fromFloat(top), LayoutUnit::fromFloat(right - left),
            LayoutUnit::fromFloat(bottom - top) };
    }
    // Under rotation or skew any corner may become an extreme, so all four are mapped and their
    // bounds taken. Turning { 0, 0, 100, 40 } by 90 degrees clockwise about the origin gives {
    // -40, 0, 40, 100 }.
    LayoutUnit right = rect.x + rect.width, bottom = rect.y + rect.height;
    SkPoint corners[4] = { { rect.x.toFloat(), rect.y.toFloat() }, { right.toFloat(), rect.y.toFloat() },
        { rect.x.toFloat(), bottom.toFloat() }, { right.toFloat(), bottom.toFloat() } };
    // The points are mapped in place; Skia allows source and destination to be the same array.
    matrix.mapPoints(corners, corners, 4);
    LayoutUnit minX = LayoutUnit::fromFloat(corners[0].fX), maxX = minX;
    LayoutUnit minY = LayoutUnit::fromFloat(corners[0].fY), maxY = minY;
    for (const SkPoint& corner : corners) {
        LayoutUnit x = LayoutUnit::fromFloat(corner.fX), y = LayoutUnit::fromFloat(corner.fY);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    LayoutUnit width = maxX - minX, height = maxY - minY;
    // The maximum is never below the minimum, so a negative difference could come only from
    // overflow in the subtraction.
    return { minX, minY, width.raw() < 0 ? -width : width, height.raw() < 0 ? -height : height };
}

// Returns at the first decoration found. The style is passed apart from the box, which serves only
// to resolve the outline's width, so the answer is about the given style and not necessarily
// box.style().
bool hasBoxDecorations(const ComputedStyle* style, const FrameBox& box, bool withBackgroundColor)
{
    if (!style)
        return false;
    if (const BackgroundData* background = style->backgroundData()) {
        if (withBackgroundColor && background->color.alpha)
            return true;
        for (uint32_t i = 0; i < background->imageCount(); ++i) {
            const StyleImageValue* image = background->image(i);
            if (!image || image->kind() == StyleImageValue::None)
                continue;
            // A gradient must have data and be visible to count. An image of another kind counts
            // by its presence alone.
            if (image->kind() != StyleImageValue::Gradient || (image->gradient() && image->gradient()->isVisible()))
                return true;
        }
    }
    if (const auto* outline = style->rareRecord<OutlineData>(RareDataKind::Outline)) {
        // Only whether the width is zero matters here, so a base of 1 stands in for the real one;
        // a base of 0 would make every percentage vanish.
        if (outline->style && outline->width.toPixelValueForNode(LayoutUnit::fromInt(1), box.node()) != 0)
            return true;
    }
    if (const auto* shadows = style->rareRecord<ShadowVector>(RareDataKind::BoxShadow)) {
        for (uint64_t i = 0; i < shadows->shadows.size(); ++i) {
            const ShadowData& shadow = shadows->shadows[i];
            // A shadow without a colour of its own takes the style's text colour, so transparent
            // text hides such a shadow.
            Color color = shadow.hasColor ? shadow.color : style->color();
            // One set length among offsets, blur and spread is enough. Inset shadows count too,
            // although shadowRect ignores them: this asks whether something is painted, not how
            // far it reaches.
            if (color.alpha
                && (isSetLength(shadow.offsetX) || isSetLength(shadow.offsetY) || isSetLength(shadow.blur)
                    || isSetLength(shadow.spread)))
                return true;
        }
    }
    // Any function in the list counts, not only the blur that filterRect measures.
    if (const ComputedStyleRareDataEntry* filter = style->findRareData(RareDataKind::Filter)) {
        const auto* list = static_cast<const FilterFunctionList*>(filter->record());
        if (list && !list->empty())
            return true;
    }
    if (const auto* border = style->rareRecord<BorderData>(RareDataKind::Border)) {
        // A border image stands in for a side style, but at least one side must still have a set
        // width for the border to count.
        bool styled = border->image != nullptr;
        bool wide = false;
        for (const BorderSide& side : border->sides) {
            styled |= side.style() != 0;
            wide |= isSetLength(side.width);
        }
        if (styled && wide)
            return true;
    }
    return false;
}

bool hasVisibleBoxDecorations(const FrameBox& box)
{
    const ComputedStyle* style = box.style();
    return style && style->visibility() == 0 && hasBoxDecorations(style, box, true);
}

} // namespace Quendril
