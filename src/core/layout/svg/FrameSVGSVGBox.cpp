// The layout side of the svg element's frame: intrinsic size, the viewBox
// mapping and the SVG layout pass over the children. Painting is in
// SVGPainting.cpp.
#include "core/layout/svg/FrameSVGSVGBox.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/svg/FrameSVGBox.h"
#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"
#include "core/svg/SVGSVGElement.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// An attribute that is present but empty counts as missing.
bool svgHasNonEmptyAttribute(const Element* element, const char* name)
{
    String* value = element ? element->getAttribute(name) : nullptr;
    return value && value->length();
}

} // namespace

// Null when the frame has no node or its node is not an svg element; the methods below test for
// that before using the result.
SVGSVGElement* FrameSVGSVGBox::svgSVGElement() const
{
    Node* owner = node();
    return owner && owner->isSVGSVGElement() ? static_cast<SVGSVGElement*>(owner) : nullptr;
}

// Turning the override off with the default arguments also clears the rectangle. viewBoxTransform
// reads only its width and height, and ignores the override unless both are above 0.
void FrameSVGSVGBox::setDrawingOverride(bool on, float x, float y, float width, float height)
{
    m_hasDrawingOverride = on;
    m_drawingOverride[0] = x;
    m_drawingOverride[1] = y;
    m_drawingOverride[2] = width;
    m_drawingOverride[3] = height;
}

IntrinsicSize FrameSVGSVGBox::intrinsicSize() const
{
    IntrinsicSize size;
    ComputedStyle* style = this->style();
    Length width = style ? style->rareLength(RareDataKind::Width) : Length();
    Length height = style ? style->rareLength(RareDataKind::Height) : Length();
    // Fixed style lengths win over everything below. A lone fixed side stands for the other as
    // well: a width of 200 without a fixed height gives 200 by 200, and the viewBox is not
    // consulted.
    if (width.isFixed() || height.isFixed()) {
        size.hasSize = size.hasRatio = size.hasSpecifiedSize = true;
        float w = width.isFixed() ? width.value() : height.value();
        float h = height.isFixed() ? height.value() : width.value();
        size.width = LayoutUnit::fromDouble(w);
        size.height = LayoutUnit::fromDouble(h);
        return size;
    }
    SVGSVGElement* element = svgSVGElement();
    // The attributes only set this flag here and do not enter the numbers. viewBoxTransform uses
    // it to decide whether content without a viewBox is stretched.
    size.hasSpecifiedSize = svgHasNonEmptyAttribute(element, "width") || svgHasNonEmptyAttribute(element, "height");
    size.hasSize = true;
    if (element && element->hasViewBox() && element->viewBox().width > 0 && element->viewBox().height > 0) {
        size.hasRatio = true;
        // The default height is kept and the width follows the viewBox ratio: a viewBox of 24 by
        // 24 with the default 150 gives 150 by 150, one of 100 by 50 gives 300 by 150.
        size.height = LayoutUnit::fromDouble(m_defaultIntrinsicHeight);
        size.width = LayoutUnit::fromDouble(
            static_cast<double>(m_defaultIntrinsicHeight) * element->viewBox().width / element->viewBox().height);
        return size;
    }
    size.width = LayoutUnit::fromDouble(m_defaultIntrinsicWidth);
    size.height = LayoutUnit::fromDouble(m_defaultIntrinsicHeight);
    return size;
}

FrameSVGSVGBox::ViewBoxTransform FrameSVGSVGBox::viewBoxTransform() const
{
    ViewBoxTransform result;
    double contentW = contentWidth().toFloat(), contentH = contentHeight().toFloat();
    // Every early return of result before valid is set tells the caller that there is no usable
    // mapping.
    if (!(contentW > 0) || !(contentH > 0))
        return result;
    double destinationW = contentW, destinationH = contentH;
    // a and b are the size the content was laid out at: the content box, or the intrinsic size
    // under an override. They scale content only when there is no viewBox.
    double a = contentW, b = contentH;
    if (m_hasDrawingOverride && m_drawingOverride[2] > 0 && m_drawingOverride[3] > 0) {
        destinationW = m_drawingOverride[2];
        destinationH = m_drawingOverride[3];
        IntrinsicSize intrinsic = intrinsicSize();
        a = intrinsic.width.toFloat();
        b = intrinsic.height.toFloat();
    }
    if (!(a > 0) || !(b > 0))
        return result;
    SVGSVGElement* element = svgSVGElement();
    if (!element || !element->hasViewBox()) {
        // Content laid out at the intrinsic size is stretched over the
        // destination when the author gave that size.
        if (m_hasDrawingOverride && intrinsicSize().hasSpecifiedSize)
            result.matrix.preScale(static_cast<float>(destinationW / a), static_cast<float>(destinationH / b));
        result.valid = true;
        return result;
    }
    // The comparisons below are written in the negative so that a NaN width or height is turned
    // away too.
    const SVGSVGElement::ViewBox& box = element->viewBox();
    // A viewBox of zero width or height disables rendering.
    if (!(box.width > 0) || !(box.height > 0) || !std::isfinite(box.minX) || !std::isfinite(box.minY))
        return result;
    double sx = destinationW / box.width, sy = destinationH / box.height;
    double tx = 0, ty = 0;
    int32_t align = element->preserveAspectRatioAlign();
    // Any value outside the nine alignments keeps sx and sy apart, which stretches the viewBox
    // over the whole destination.
    if (align >= SVGElement::AlignXMinYMin && align <= SVGElement::AlignXMaxYMax) {
        bool slice = element->preserveAspectRatioMeetOrSlice() == SVGElement::Slice;
        double scale = slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = scale;
        // Alignments count from 1 in rows of three, x changing fastest: 5 gives column 1 and row
        // 1, the centre.
        int32_t column = (align - 1) % 3, row = (align - 1) / 3;
        // The space left over is shared out as none, half or all of it. A 50 by 50 viewBox in 200
        // by 100 has scales 4 and 2: meet takes 2 and centring moves x by 50, slice takes 4 and
        // centring moves y by -50.
        tx = (destinationW - box.width * scale) * column / 2;
        ty = (destinationH - box.height * scale) * row / 2;
    }
    // Brings the viewBox's own origin to the aligned corner: with minX 10 and scale 2, x moves
    // back by 20. This must use the final scale, so it follows the alignment.
    tx -= box.minX * sx;
    ty -= box.minY * sy;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0) || !std::isfinite(tx)
        || !std::isfinite(ty))
        return result;
    result.matrix.setAll(static_cast<float>(sx), 0, static_cast<float>(tx), 0, static_cast<float>(sy),
        static_cast<float>(ty), 0, 0, 1);
    result.valid = true;
    return result;
}

void FrameSVGSVGBox::layout(LayoutContext& context, LayoutWantToResolve want)
{
    // The base runs first because everything below reads the content box. A pass that resolves
    // only the width stops here, before the viewport and the children are touched.
    FrameReplaced::layout(context, want);
    if (!(want & ResolveHeight))
        return;

    // Cleared on each pass, so that a viewBox that was removed or became unusable leaves no old
    // scale behind.
    m_hasViewBoxScale = false;
    m_viewBox[0] = m_viewBox[1] = m_viewBox[2] = m_viewBox[3] = 0;
    m_viewBoxScale = 1;
    SVGSVGElement* element = svgSVGElement();
    float contentW = contentWidth().toFloat(), contentH = contentHeight().toFloat();
    if (element && element->hasViewBox()) {
        const SVGSVGElement::ViewBox& box = element->viewBox();
        // These ratios are user units per pixel, the inverse of the scale in viewBoxTransform. A
        // viewBox of 100 by 100 in 200 by 50 gives 0.5 and 2, and the smaller is kept.
        double rx = contentW > 0 ? box.width / contentW : NAN;
        double ry = contentH > 0 ? box.height / contentH : NAN;
        // An empty side has no ratio, so the other side's is used. With both sides empty d is NaN,
        // which the d == d test below rejects.
        double d = contentH == 0 ? rx : contentW == 0 ? ry : std::min(rx, ry);
        if (d != 0 && d == d && box.width > 0 && box.height > 0) {
            m_hasViewBoxScale = true;
            m_viewBox[0] = box.minX;
            m_viewBox[1] = box.minY;
            m_viewBox[2] = box.width;
            m_viewBox[3] = box.height;
            m_viewBoxScale = static_cast<float>(d);
        }
    }

    if (m_nested) {
        // Percentages in x and y refer to the viewport around this svg, not to the one it
        // establishes.
        LayoutSize base;
        if (Frame* up = parent()) {
            if (up->isFrameSVGBox())
                base = static_cast<FrameSVGBox*>(up)->nearestSVGViewportSize();
            else if (up->isFrameSVGSVGBox())
                base = static_cast<FrameSVGSVGBox*>(up)->viewportSize();
        }
        ComputedStyle* style = this->style();
        float x = 0, y = 0;
        if (style) {
            Length lx = style->svgGeometry(RareDataKind::X), ly = style->svgGeometry(RareDataKind::Y);
            // Lengths of the types excluded here leave the coordinate at 0.
            if (!lx.isAuto() && lx.type() != Length::Number && lx.type() != Length::FitContent)
                x = lx.toPixelValueForFrame(base.width, this);
            if (!ly.isAuto() && ly.type() != Length::Number && ly.type() != Length::FitContent)
                y = ly.toPixelValueForFrame(base.height, this);
        }
        setX(LayoutUnit::fromFloat(x));
        setY(LayoutUnit::fromFloat(y));
    }

    // Set before the children are visited, since a nested svg asks its parent for viewportSize()
    // while it is laid out. With a viewBox of 100 by 50, half the width is 50 user units whatever
    // the size in pixels.
    if (m_hasViewBoxScale)
        m_viewportSize = { LayoutUnit::fromFloat(m_viewBox[2]), LayoutUnit::fromFloat(m_viewBox[3]) };
    else
        m_viewportSize = { contentWidth(), contentHeight() };

    SVGLayoutState state { context, m_viewportSize.width, m_viewportSize.height,
        FrameSVGBox::normalizedDiagonal(m_viewportSize) };
    SkMatrix matrix = viewBoxTransform().matrix;
    LayoutBoxExtent borders = border(), paddings = padding();
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        // A nested svg runs this same method with a viewport of its own and takes neither the
        // state nor the matrix.
        if (child->isFrameSVGSVGBox()) {
            child->layout(context, ResolveWidthAndHeight);
        } else if (child->isFrameSVGBox()) {
            auto* box = static_cast<FrameSVGBox*>(child);
            box->layoutSVG(state, matrix);
            // The matrix leads to the content box, while x and y count from this frame's corner: a
            // left border of 2 and a padding of 10 move the child by 12.
            box->setX(box->x() + borders.left + paddings.left);
            box->setY(box->y() + borders.top + paddings.top);
        }
    }
}

} // namespace Quendril
