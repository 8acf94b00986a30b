/*
 * Turns the children of a clip path into one path with one fill rule, and turns painted pixels
 * into mask alpha. The clip side compares the rules its children name: when they agree it hands
 * out the united child paths, and when they differ it lets Clipper turn each child into an area
 * and then unites those areas. The mask side is independent of that and rewrites a pixel buffer in
 * place.
 */
#include "core/layout/svg/FrameSVGResourceBoxes.h"

#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGContainerElements.h"
#include "platform/canvas/Path.h"
#include "platform/text/String.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Quendril {

Path* FrameSVGClipPathBox::shapePath() { return unitedChildPaths(); }

bool FrameSVGClipPathBox::usesObjectBoundingBox() const
{
    Node* owner = node();
    if (!owner || !owner->isSVGElement() || !static_cast<Element*>(owner)->isSVGClipPathElement())
        return false;
    SVGAnimatedEnumeration* units = static_cast<SVGClipPathElement*>(owner)->clipPathUnits();
    return units && units->animVal() == 2;
}

namespace {

// The rule an element names, else the one it inherits: nonzero unless it
// is evenodd.
bool clipRuleOf(Node* node, bool inherited)
{
    String* rule = node && node->isElement() ? static_cast<Element*>(node)->getAttribute("clip-rule") : nullptr;
    if (!rule)
        return inherited;
    return !rule->equals("evenodd");
}

// Path coordinates become Clipper's integers at 1/256 px.
constexpr double kClipperScale = 256;

// Takes the path as flattened x, y pairs, since Clipper knows no curves. Each coordinate is
// rounded to the nearest 1/256, so 1.5 becomes 384; clipShape divides by the same scale on the way
// back.
ClipperLib::Paths clipperPolygons(const Path& path)
{
    std::vector<std::vector<float>> subpaths;
    path.flattenedSubpaths(subpaths);
    ClipperLib::Paths polygons;
    for (const std::vector<float>& points : subpaths) {
        ClipperLib::Path polygon;
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            polygon.emplace_back(static_cast<ClipperLib::cInt>(std::llround(points[i] * kClipperScale)),
                static_cast<ClipperLib::cInt>(std::llround(points[i + 1] * kClipperScale)));
        }
        // Fewer than three points enclose no area.
        if (polygon.size() >= 3)
            polygons.push_back(std::move(polygon));
    }
    return polygons;
}

} // namespace

Path* FrameSVGClipPathBox::clipShape(bool& nonZero)
{
    // The clip path's own rule is the fallback for children that name none, and is nonzero when it
    // names none itself.
    bool own = clipRuleOf(node(), true);
    struct Shape {
        Path* path;
        bool nonZero;
    };
    std::vector<Shape> shapes;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameSVGBox())
            continue;
        if (Path* path = static_cast<FrameSVGBox*>(child)->shapePath())
            shapes.push_back({ path, clipRuleOf(child->node(), own) });
    }
    // The first shape's rule is the one the others are compared with. Without shapes nothing is
    // mixed, so nonZero is still set before the early return.
    nonZero = shapes.empty() ? own : shapes.front().nonZero;
    bool mixed = std::any_of(shapes.begin(), shapes.end(), [&](const Shape& shape) { return shape.nonZero != nonZero; });
    if (!mixed)
        return unitedChildPaths();

    // Each child's area under its own rule, then the union of the areas.
    ClipperLib::Clipper united;
    // Execute applies one rule to all its subject paths, so each child needs a Clipper of its own
    // before the areas can meet in united.
    for (const Shape& shape : shapes) {
        ClipperLib::Clipper one;
        one.AddPaths(clipperPolygons(*shape.path), ClipperLib::ptSubject, true);
        ClipperLib::PolyFillType rule = shape.nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
        ClipperLib::Paths area;
        one.Execute(ClipperLib::ctUnion, area, rule, rule);
        united.AddPaths(area, ClipperLib::ptSubject, true);
    }
    ClipperLib::Paths result;
    // Clipper winds outer contours and holes in opposite directions. Under nonzero a hole counts 1
    // - 1 = 0 and stays open, while two overlapping children count 2 and stay filled.
    united.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    Path* path = Path::create();
    for (const ClipperLib::Path& polygon : result) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            float x = static_cast<float>(polygon[i].X / kClipperScale), y = static_cast<float>(polygon[i].Y / kClipperScale);
            if (i)
                path->lineTo(x, y);
            else
                path->moveTo(x, y);
        }
        path->closePath();
    }
    nonZero = true;
    return path;
}

void luminanceToAlpha(uint8_t* pixels, size_t width, size_t height, size_t stride)
{
    if (!pixels)
        return;
    for (size_t y = 0; y < height; ++y) {
        // stride is in bytes and may exceed width * 4; any padding at the end of a row is left
        // alone.
        uint8_t* row = pixels + y * stride;
        for (size_t x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, 4);
            double red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            // The weights sum to 1; the small term keeps white at 255 after rounding.
            double luminance = 0.2125 * red + 0.7154 * green + 0.0721 * blue + 1e-6;
            // White comes to just over 255 and is capped here; other values are cut down to whole
            // numbers. Opaque red gives 0.2125 * 255 = 54.19, so its alpha becomes 54 and its red
            // channel is then lowered to 54.
            uint32_t alpha = luminance >= 255 ? 255u : static_cast<uint32_t>(luminance);
            pixel = (pixel & 0x00ffffffu) | (alpha << 24);
            // Premultiplied colour may not exceed its alpha.
            uint32_t r = std::min((pixel >> 16) & 0xff, alpha), g = std::min((pixel >> 8) & 0xff, alpha),
                     b = std::min(pixel & 0xff, alpha);
            pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
            std::memcpy(row + x * 4, &pixel, 4);
        }
    }
}

} // namespace Quendril
