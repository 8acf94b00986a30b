// The layout side of FrameSVGBox: the layout pass, the resolution of the
// style's geometry against the nearest viewport, the own transform about
// transform-origin, and the points-list parser of polygon and polyline.
#include "core/layout/svg/FrameSVGBox.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "core/svg/SVGElement.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Path.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

// The enclosing rectangle of rect mapped through matrix.
LayoutRect svgMapLayoutRect(const LayoutRect& rect, const SkMatrix& matrix)
{
    SkRect mapped = SkRect::MakeXYWH(rect.x.toFloat(), rect.y.toFloat(), rect.width.toFloat(), rect.height.toFloat());
    matrix.mapRect(&mapped);
    // The edges are rounded outward to steps of 1/64, so the result never cuts into the mapped
    // shape. A left edge of 10.01 is 640.64 steps and goes down to 640, which is 10; a right edge
    // of 20.01 is 1280.64 steps and goes up to 1281, which is 20.015625.
    LayoutUnit left = LayoutUnit::fromDouble(std::floor(static_cast<double>(mapped.fLeft) * 64.0) / 64.0);
    LayoutUnit top = LayoutUnit::fromDouble(std::floor(static_cast<double>(mapped.fTop) * 64.0) / 64.0);
    LayoutUnit right = LayoutUnit::fromDouble(std::ceil(static_cast<double>(mapped.fRight) * 64.0) / 64.0);
    LayoutUnit bottom = LayoutUnit::fromDouble(std::ceil(static_cast<double>(mapped.fBottom) * 64.0) / 64.0);
    return { left, top, right - left, bottom - top };
}

// Decides which lengths resolveOptionalLength turns into pixels. A type outside the list, such as
// Number, makes it answer false, and resolvedStrokeWidth then handles Number by itself.
bool svgIsResolvableType(Length::Type type)
{
    switch (type) {
    case Length::Percent:
    case Length::Fixed:
    case Length::Ex:
    case Length::Em:
    case Length::Rem:
    case Length::Ch:
    case Length::Vw:
    case Length::Vh:
    case Length::Vmin:
    case Length::Vmax:
    case Length::Calc:
        return true;
    default:
        return false;
    }
}

// A decimal number as the whole text: an optional sign, digits with an
// optional fraction (at least one digit), an optional exponent.
bool svgParseWholeNumber(const std::string& token, double& value)
{
    size_t i = 0, n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && token[i] >= '0' && token[i] <= '9')
        ++i, ++digits;
    if (i < n && token[i] == '.') {
        ++i;
        while (i < n && token[i] >= '0' && token[i] <= '9')
            ++i, ++digits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, while "." or a lone sign
    // fails.
    if (!digits)
        return false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && token[i] >= '0' && token[i] <= '9')
            ++i, ++exponentDigits;
        if (!exponentDigits)
            return false;
    }
    if (i != n)
        return false;
    // The scan above has to come first, because strtod alone would also take "inf", "nan" and
    // hexadecimal, and would silently stop at trailing text. An overflow such as "1e999" gives
    // infinity and is refused by the finite check.
    value = std::strtod(token.c_str(), nullptr);
    return std::isfinite(value);
}

} // namespace

bool svgHasXYPosition(const SVGElement* element)
{
    return element
        && (element->isSVGSVGElement() || element->isSVGRectElement() || element->isSVGImageElement()
            || element->isSVGUseElement() || element->isSVGTextElement() || element->isSVGTSpanElement()
            || element->isSVGLineElement() || element->isSVGMaskElement() || element->isSVGLinearGradientElement()
            || element->isSVGRadialGradientElement());
}

bool svgUsesWidthHeight(const SVGElement* element)
{
    return element
        && (element->isSVGSVGElement() || element->isSVGRectElement() || element->isSVGImageElement()
            || element->isSVGMaskElement() || element->isSVGLineElement());
}

bool isSVGAnchorElement(const Node* node)
{
    if (!node || !node->isSVGElement())
        return false;
    String* name = node->localName();
    return name && name->length() == 1 && name->charAt(0) == 'a';
}

bool isSVGPatternElement(const Node* node)
{
    if (!node || !node->isSVGElement())
        return false;
    String* name = node->localName();
    return name && name->equals("pattern");
}

FrameSVGBox::FrameSVGBox(FrameClass frameClass, Node* node)
    : FrameBox(frameClass, node, nullptr)
{
    // The base constructor derived flags from the style; SVG frames keep
    // none of them.
    clearFlag(EstablishesStackingContext | EstablishesBlockFormattingContext | NeedsCompositingLayer | ClipsOverflow
        | NeedsLayout);
}

// Collects into a path of its own, made when the first child path turns up, so a caller may change
// the result without touching a path that a child's element owns. FrameSVGUseBox::shapePath relies
// on this when it translates the union.
Path* FrameSVGBox::unitedChildPaths()
{
    Path* united = nullptr;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameSVGBox())
            continue;
        Path* path = static_cast<FrameSVGBox*>(child)->shapePath();
        if (!path)
            continue;
        if (!united)
            united = Path::create();
        united->addPath(*path);
    }
    return united;
}

SVGElement* FrameSVGBox::svgElement() const
{
    Node* owner = node();
    return owner && owner->isSVGElement() ? static_cast<SVGElement*>(owner) : nullptr;
}

// For callers outside the layout pass, such as painting, which have no SVGLayoutState to read the
// viewport from. The search starts at the parent.
LayoutSize FrameSVGBox::nearestSVGViewportSize() const
{
    for (Frame* up = parent(); up; up = up->parent()) {
        if (up->isFrameSVGSVGBox())
            return static_cast<FrameSVGSVGBox*>(up)->viewportSize();
    }
    return {};
}

LayoutUnit FrameSVGBox::normalizedDiagonal(LayoutSize viewport)
{
    double w = viewport.width.toFloat(), h = viewport.height.toFloat();
    // Dividing by the square root of 2 makes a square viewport give its own side. A viewport of
    // 300 by 400 has a diagonal of 500 and gives about 353.55.
    return LayoutUnit::fromDouble(std::sqrt(w * w + h * h) / 1.4142135623730951);
}

LayoutUnit FrameSVGBox::normalizedDiagonal() const { return normalizedDiagonal(nearestSVGViewportSize()); }

bool FrameSVGBox::resolveOptionalLength(const Length& length, LayoutUnit base, float& pixels) const
{
    // Written before the type is checked, so pixels is set on every return. The position and size
    // helpers below pass uninitialised floats and ignore the result, which works only because of
    // this.
    pixels = 0;
    if (!svgIsResolvableType(length.type()))
        return false;
    float value = length.toPixelValueForFrame(base, this);
    // A value that is not finite becomes 0 but still counts as resolved.
    pixels = std::isfinite(value) ? value : 0;
    return true;
}

LayoutPoint FrameSVGBox::resolveStylePosition(LayoutSize viewport) const
{
    ComputedStyle* style = this->style();
    if (!style)
        return {};
    float x, y;
    resolveOptionalLength(style->svgGeometry(RareDataKind::X), viewport.width, x);
    resolveOptionalLength(style->svgGeometry(RareDataKind::Y), viewport.height, y);
    return { LayoutUnit::fromFloat(x), LayoutUnit::fromFloat(y) };
}

LayoutSize FrameSVGBox::resolveStyleSize(LayoutSize viewport) const
{
    ComputedStyle* style = this->style();
    if (!style)
        return {};
    float width, height;
    resolveOptionalLength(style->rareLength(RareDataKind::Width), viewport.width, width);
    resolveOptionalLength(style->rareLength(RareDataKind::Height), viewport.height, height);
    return { LayoutUnit::fromFloat(width), LayoutUnit::fromFloat(height) };
}

float FrameSVGBox::resolvedStrokeWidth(LayoutUnit diagonal) const
{
    ComputedStyle* style = this->style();
    if (!style)
        return 1;
    float width;
    // A plain Number is taken as user units, so 2 gives a width of 2 whatever the viewport is. The
    // other types that do not resolve give no stroke.
    if (!resolveOptionalLength(style->strokeWidth(), diagonal, width))
        return style->strokeWidth().type() == Length::Number ? style->strokeWidth().value() : 0;
    return width;
}

PathStrokeStyle FrameSVGBox::strokeStyle(float strokeWidth) const
{
    ComputedStyle* style = this->style();
    PathStrokeStyle stroke;
    // Half of the width is kept on each side of the outline: a width of 3 gives 1.5. layoutSVG
    // also tests this value to choose between stroke bounds and plain bounds.
    stroke.halfLineWidth = strokeWidth / 2;
    stroke.miterLimit = style ? style->strokeMiterLimit() : 4;
    stroke.lineCap = style ? style->strokeLineCap() : 0;
    stroke.lineJoin = style ? style->strokeLineJoin() : 2;
    return stroke;
}

// The matrix is meant to be used only after a true result; on false it may be untouched or the
// identity.
bool FrameSVGBox::ownTransform(LayoutSize viewport, SkMatrix& matrix) const
{
    ComputedStyle* style = this->style();
    if (!style || !style->hasTransforms(this))
        return false;
    matrix = style->transformMatrix(viewport.width, viewport.height, this, true);
    // Can be decided before the origin is read, since moving to an origin and back around an
    // identity is still the identity.
    if (matrix.isIdentity())
        return false;
    const auto* cell = style->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin);
    if (cell && cell->data) {
        float ox, oy;
        resolveOptionalLength(cell->data->x, viewport.width, ox);
        resolveOptionalLength(cell->data->y, viewport.height, oy);
        // Read from right to left for a point: move the origin to 0, apply the matrix, move back.
        // With a scale of 2 about (10, 10), the point (15, 10) becomes (5, 0), then (10, 0), then
        // (20, 10), while (10, 10) stays where it is.
        SkMatrix about = SkMatrix::MakeTrans(ox, oy);
        about.preConcat(matrix);
        about.preTranslate(-ox, -oy);
        matrix = about;
    }
    return true;
}

bool FrameSVGBox::applyOwnTransform(Canvas& canvas, LayoutSize viewport) const
{
    SkMatrix matrix;
    if (!ownTransform(viewport, matrix))
        return true;
    SkMatrix inverse;
    // Only the success of the inversion matters here; the inverse itself is dropped. A scale of 0
    // is a case that fails. No transform at all has already returned true above, so painting goes
    // on.
    if (!matrix.invert(&inverse))
        return false;
    canvas.transform(matrix);
    return true;
}

// Resolves the box in user space first, then maps it through ctm, then visits the children, and
// last builds a group's box from theirs. The state is shared by the whole pass, but ctm is a copy,
// so what one frame adds to it reaches its own subtree and not its siblings.
void FrameSVGBox::layoutSVG(SVGLayoutState& state, SkMatrix ctm)
{
    SVGElement* element = svgElement();
    LayoutSize viewport { state.viewportWidth, state.viewportHeight };
    if (svgUsesWidthHeight(element)) {
        LayoutSize size = resolveStyleSize(viewport);
        setWidth(size.width);
        setHeight(size.height);
    }
    bool placed = svgHasXYPosition(element);
    bool geometry = element && element->isGeometryElement();
    // Frames outside both kinds, such as groups, keep no matrix and do not have their box mapped
    // here; they still pass ctm on to their children.
    bool keep = placed || geometry;

    // Tested before placed, so for an element that is both, the bounds of the path replace the
    // width and height set above and the style's x and y are not used for the box.
    if (geometry) {
        Path* path = shapePath();
        if (!path) {
            // Without a path the box is cleared, which also removes what an earlier layout left.
            // An enclosing group skips such an empty box.
            setX(LayoutUnit());
            setY(LayoutUnit());
            setWidth(LayoutUnit());
            setHeight(LayoutUnit());
        } else {
            PathStrokeStyle stroke = strokeStyle(resolvedStrokeWidth(state.normalizedDiagonal));
            // A stroke reaches beyond the outline, so it has to be part of the box; with no width
            // the path's own bounds are enough.
            FloatRect bounds = stroke.halfLineWidth > 0 ? path->strokeBoundingRect(&stroke) : path->boundingRect();
            setX(LayoutUnit::fromDouble(bounds.x));
            setY(LayoutUnit::fromDouble(bounds.y));
            setWidth(LayoutUnit::fromDouble(bounds.width));
            setHeight(LayoutUnit::fromDouble(bounds.height));
        }
    } else if (placed) {
        LayoutPoint position = resolveStylePosition(viewport);
        setX(position.x);
        setY(position.y);
    }

    // Has to run while the box is still in user space, because the mapping below overwrites x, y,
    // width and height.
    layoutGeometry(state);

    SkMatrix own;
    if (ownTransform(viewport, own))
        ctm.preConcat(own);

    if (ctm.isIdentity() || !keep) {
        // Also forgets the matrix of an earlier layout, so layoutMatrix() answers null again.
        m_hasLayoutMatrix = false;
    } else {
        LayoutRect mapped = svgMapLayoutRect({ x(), y(), width(), height() }, ctm);
        setX(mapped.x);
        setY(mapped.y);
        setWidth(mapped.width);
        setHeight(mapped.height);
        m_layoutMatrix = ctm;
        m_hasLayoutMatrix = true;
    }

    // A use element's copy stands at its x and y (willPaintChildren moves
    // the canvas the same way).
    if (element && element->isSVGUseElement()) {
        // Done after the use element's own box is mapped, so the shift reaches the children alone.
        // It is applied before the own transform: with a scale of 2 and x at 10, a child's point
        // at 0 goes to 10 and then to 20.
        LayoutPoint position = resolveStylePosition(viewport);
        ctm.preTranslate(position.x.toFloat(), position.y.toFloat());
    }
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameSVGBox())
            static_cast<FrameSVGBox*>(child)->layoutSVG(state, ctm);
        else if (child->isFrameSVGSVGBox())
            child->layout(state.context, ResolveWidthAndHeight);
    }

    // Must follow the loop above, since it reads the boxes the children have just been given.
    if (element && (element->isGroupingElement() || isSVGAnchorElement(element) || element->isSVGSwitchElement())) {
        LayoutRect group;
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (!child->isFrameBox())
                continue;
            auto* box = static_cast<FrameBox*>(child);
            // A child without an area would otherwise stretch the group to wherever its empty box
            // lies.
            if (box->width().raw() <= 0 || box->height().raw() <= 0)
                continue;
            LayoutRect childRect { box->x(), box->y(), box->width(), box->height() };
            group = LayoutRect::unite(group, childRect);
        }
        setX(group.x);
        setY(group.y);
        setWidth(group.width);
        setHeight(group.height);
        // Only direct children are moved, because deeper boxes are already relative to their own
        // group. In a group at x 10, a child at x 50 ends up at 40. Empty children are moved as
        // well, so all child boxes share one origin.
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (!child->isFrameBox())
                continue;
            auto* box = static_cast<FrameBox*>(child);
            box->setX(box->x() - group.x);
            box->setY(box->y() - group.y);
        }
    }

    finishLayout(state);
}

// Works in two steps: the text is cut into tokens, then the tokens are paired into points. "10-5
// .5.5" is cut into "10", "-", "5" and ".5.5"; the last is split at its second point, giving (10,
// -5) and (0.5, 0.5). Points completed before a fault stay in the list.
void FrameSVGBox::parsePointList(const String* text, SVGPointList& points)
{
    points.clear();
    if (!text)
        return;
    std::string bytes = text->toUTF8String();
    // Tokens: runs of other characters; "," and "-" stand alone, except a
    // minus right after the exponent mark of a number.
    std::vector<std::string> tokens;
    std::string current;
    auto flush = [&] {
        if (!current.empty())
            tokens.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            flush();
        } else if (c == ',') {
            flush();
            tokens.emplace_back(",");
        } else if (c == '-') {
            // The digit test keeps "1e-3" in one piece, while "e-3" is cut at the minus and its
            // "e" then fails as a number.
            bool exponentSign = !current.empty() && (current.back() == 'e' || current.back() == 'E')
                && current.find_first_of("0123456789") != std::string::npos;
            if (exponentSign) {
                current += c;
                continue;
            }
            flush();
            tokens.emplace_back("-");
        } else {
            current += c;
        }
    }
    flush();

    bool minus = false;
    bool haveX = false;
    double x = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // A copy and not a reference, because the insert below may move the vector's storage.
        std::string token = tokens[i];
        if (token == ",")
            continue;
        if (token == "-") {
            // A second minus before any number is a fault: "1,2 --3" ends with the single point
            // (1, 2).
            if (minus)
                return;
            minus = true;
            continue;
        }
        size_t firstPoint = token.find('.');
        size_t secondPoint = firstPoint == std::string::npos ? firstPoint : token.find('.', firstPoint + 1);
        if (secondPoint != std::string::npos) {
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, token.substr(secondPoint));
            token.resize(secondPoint);
        }
        double value;
        if (!svgParseWholeNumber(token, value))
            return;
        if (minus)
            value = -value;
        minus = false;
        if (haveX) {
            points.emplace_back(x, value);
            haveX = false;
        } else {
            x = value;
            haveX = true;
        }
    }
}

} // namespace Quendril
