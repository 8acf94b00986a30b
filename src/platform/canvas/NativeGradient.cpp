/*
 * Builds canvas gradients as cairo patterns and adjusts them afterwards. Linear and radial
 * gradients map straight to cairo's own pattern types, which take their stops directly. A conic
 * gradient has no such type, so its stops are kept in m_conicStops and the whole pattern is
 * rebuilt as a mesh each time one is added. The description's type decides which way a stop goes;
 * gradients made from points have no description and count as linear or radial. The pattern may be
 * null, which the methods check before use.
 */
#include "platform/canvas/NativeGradient.h"

#include "platform/canvas/CairoUtilities.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

void NativeGradient::addColorStop(const double&, const Color&)
{
    logWithLocation(LogPriorityWarn, "NativeGradient.h", "addColorStop", __LINE__,
        "Unsupported CanvasGradient function: addColorStop");
}

bool NativeGradient::isZeroSize() const
{
    logWithLocation(LogPriorityWarn, "NativeGradient.h", "isZeroSize", __LINE__,
        "Unsupported CanvasGradient: isZeroSize");
    return false;
}

std::shared_ptr<NativeGradient> NativeGradient::initialize(
    std::unique_ptr<GradientDescription> description)
{
    // The pattern is built before the description is moved into the gradient below. Any type but
    // linear and radial, conic included, leaves it null.
    cairo_pattern_t* pattern = nullptr;
    if (description->type == GradientDescription::Linear) {
        pattern = cairo_pattern_create_linear(
            description->x0, description->y0, description->x1, description->y1);
    } else if (description->type == GradientDescription::Radial) {
        pattern = cairo_pattern_create_radial(description->x0, description->y0, description->r0,
            description->x1, description->y1, description->r1);
    } else {
        logWithLocation(LogPriorityWarn, "CanvasCairo.cpp", "initialize", __LINE__,
            "Unsupported Canvas: unsupported gradient type");
    }
    if (pattern) {
        // cairo takes channels from 0 to 1, so a red of 51 becomes 51 / 255 = 0.2.
        for (const ColorStop& stop : description->stops) {
            cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.color.red / 255.0,
                stop.color.green / 255.0, stop.color.blue / 255.0, stop.color.alpha / 255.0);
        }
    }
    return std::make_shared<NativeGradientCairo>(std::move(description), pattern);
}

std::shared_ptr<NativeGradient> NativeGradient::createLinear(
    double x0, double y0, double x1, double y1)
{
    // With no description, description() returns null for this gradient, and addColorStop passes
    // its stops on to cairo.
    return std::make_shared<NativeGradientCairo>(
        nullptr, cairo_pattern_create_linear(x0, y0, x1, y1));
}

std::shared_ptr<NativeGradient> NativeGradient::createRadial(
    double x0, double y0, double r0, double x1, double y1, double r1)
{
    return std::make_shared<NativeGradientCairo>(
        nullptr, cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1));
}

std::shared_ptr<NativeGradient> NativeGradient::createConic(double startAngle, double x, double y)
{
    auto description = std::make_unique<GradientDescription>();
    // This type is what later sends addColorStop to the mesh instead of to cairo's stop list.
    description->type = GradientDescription::Conic;
    description->x0 = static_cast<float>(x);
    description->y0 = static_cast<float>(y);
    description->startAngle = static_cast<float>(startAngle);
    auto gradient = std::make_shared<NativeGradientCairo>(std::move(description), nullptr);
    // Gives the gradient a pattern at once, so that it can be painted, fully transparent, before
    // the first stop arrives.
    gradient->rebuildConicMesh();
    return gradient;
}

namespace {

// The colour of a sorted stop list at an offset (0 ... 1): the stops'
// colours interpolated, the end colours beyond them.
void colorAt(const std::vector<ColorStop>& stops, double offset, double rgba[4])
{
    // The list must not be empty, since front and back are read at once. These defaults serve
    // offsets outside the stops: with stops at 0.25 and 0.75, offset 0.1 finds no earlier stop and
    // keeps the first.
    const ColorStop* before = &stops.front();
    const ColorStop* after = &stops.back();
    for (const ColorStop& stop : stops) {
        if (stop.offset <= offset)
            before = &stop;
    }
    // Walking backwards leaves the first stop at or after the offset, while the loop above leaves
    // the last one at or before it.
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
        if (it->offset >= offset)
            after = &*it;
    }
    double span = after->offset - before->offset;
    // The span is 0 on a stop or beyond the ends, and t = 0 then avoids a division by zero. With
    // two stops at 0.5, offset 0.5 takes the colour of the later one. Between stops at 0.25 and
    // 0.75, offset 0.5 gives 0.25 / 0.5 = 0.5.
    double t = span > 0 ? (offset - before->offset) / span : 0;
    const Color& a = before->color;
    const Color& b = after->color;
    rgba[0] = (a.red + (b.red - a.red) * t) / 255.0;
    rgba[1] = (a.green + (b.green - a.green) * t) / 255.0;
    rgba[2] = (a.blue + (b.blue - a.blue) * t) / 255.0;
    rgba[3] = (a.alpha + (b.alpha - a.alpha) * t) / 255.0;
}

} // namespace

// A conic gradient is drawn as a mesh of thin sectors around the centre,
// each reaching far beyond any canvas, whose colours run from one edge's
// angle to the other's. Without stops it paints transparent black.
void NativeGradientCairo::rebuildConicMesh()
{
    // A finished mesh is replaced, not edited. The new pattern starts with cairo's default matrix
    // and extend, so setGradientSpace and setSpread must be called again after a conic gradient
    // gets another stop.
    if (m_pattern)
        cairo_pattern_destroy(m_pattern);
    m_pattern = cairo_pattern_create_mesh();
    const double radius = 1e5;
    const int sectors = 256;
    const double turn = 2 * M_PI;
    double cx = m_description->x0, cy = m_description->y0;
    std::vector<ColorStop> stops = m_conicStops;
    // colorAt needs at least one stop.
    if (stops.empty())
        stops.push_back({ Color::transparent(), 0 });
    for (int i = 0; i < sectors; ++i) {
        // Each sector covers 1/256 of a turn, about 1.4 degrees. Colours are sampled only at its
        // two edges, and the mesh blends between them.
        double from = static_cast<double>(i) / sectors, to = static_cast<double>(i + 1) / sectors;
        double a0 = m_description->startAngle + from * turn, a1 = m_description->startAngle + to * turn;
        double c0[4], c1[4];
        colorAt(stops, from, c0);
        colorAt(stops, to, c1);
        // The arc between the angles as one cubic curve.
        double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * radius;
        cairo_mesh_pattern_begin_patch(m_pattern);
        cairo_mesh_pattern_move_to(m_pattern, cx, cy);
        cairo_mesh_pattern_line_to(m_pattern, cx + radius * std::cos(a0), cy + radius * std::sin(a0));
        // The control points lie on the tangents at both ends of the arc, k away from them; for
        // this angle and radius k is about 818.
        cairo_mesh_pattern_curve_to(m_pattern, cx + radius * std::cos(a0) - k * std::sin(a0),
            cy + radius * std::sin(a0) + k * std::cos(a0), cx + radius * std::cos(a1) + k * std::sin(a1),
            cy + radius * std::sin(a1) - k * std::cos(a1), cx + radius * std::cos(a1), cy + radius * std::sin(a1));
        cairo_mesh_pattern_line_to(m_pattern, cx, cy);
        // Corners count in drawing order: 0 and 3 are both the centre, 1 and 2 the ends of the
        // arc. Giving 0 and 1 the first edge's colour and 2 and 3 the second's keeps the colour
        // constant along a radius.
        cairo_mesh_pattern_set_corner_color_rgba(m_pattern, 0, c0[0], c0[1], c0[2], c0[3]);
        cairo_mesh_pattern_set_corner_color_rgba(m_pattern, 1, c0[0], c0[1], c0[2], c0[3]);
        cairo_mesh_pattern_set_corner_color_rgba(m_pattern, 2, c1[0], c1[1], c1[2], c1[3]);
        cairo_mesh_pattern_set_corner_color_rgba(m_pattern, 3, c1[0], c1[1], c1[2], c1[3]);
        cairo_mesh_pattern_end_patch(m_pattern);
    }
}

NativeGradientCairo::NativeGradientCairo(
    std::unique_ptr<GradientDescription> description, cairo_pattern_t* pattern)
    : NativeGradient(std::move(description))
    , m_pattern(pattern)
{
}

NativeGradientCairo::~NativeGradientCairo()
{
    if (m_pattern)
        cairo_pattern_destroy(m_pattern);
}

void NativeGradientCairo::setSpread(int32_t spread)
{
    if (!m_pattern)
        return;
    // Any value other than 1 and 2 pads.
    cairo_pattern_set_extend(
        m_pattern, spread == 1 ? CAIRO_EXTEND_REFLECT : spread == 2 ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
}

void NativeGradientCairo::setGradientSpace(const SkMatrix& toUserSpace)
{
    SkMatrix inverse;
    if (!m_pattern || !toUserSpace.invert(&inverse))
        return;
    // cairo's pattern matrix maps user space to pattern space, hence the inverse: for a box 200
    // wide at the origin, user x = 100 becomes 0.5. A matrix without an inverse leaves the pattern
    // as it was.
    cairo_matrix_t matrix = cairoMatrixFrom(inverse);
    cairo_pattern_set_matrix(m_pattern, &matrix);
}

void NativeGradientCairo::addColorStop(const double& offset, const Color& color)
{
    if (m_description && m_description->type == GradientDescription::Conic) {
        // Stops keep their order of offsets; an equal offset goes after the
        // stops already there.
        ColorStop stop { color, static_cast<float>(std::min(1.0, std::max(0.0, offset))) };
        // upper_bound relies on the list being sorted already, which inserting at its result
        // preserves.
        auto at = std::upper_bound(m_conicStops.begin(), m_conicStops.end(), stop,
            [](const ColorStop& a, const ColorStop& b) { return a.offset < b.offset; });
        m_conicStops.insert(at, stop);
        rebuildConicMesh();
        return;
    }
    if (!m_pattern)
        return;
    cairo_pattern_add_color_stop_rgba(m_pattern, offset, color.red / 255.0, color.green / 255.0,
        color.blue / 255.0, color.alpha / 255.0);
}

bool NativeGradientCairo::isZeroSize() const
{
    // Without a pattern there is nothing to paint, so the gradient counts as empty.
    if (!m_pattern)
        return true;
    // A mesh has no end points or circles to read, so it must be ruled out before the getters
    // below.
    if (cairo_pattern_get_type(m_pattern) == CAIRO_PATTERN_TYPE_MESH)
        return false;
    if (cairo_pattern_get_type(m_pattern) == CAIRO_PATTERN_TYPE_LINEAR) {
        double x0, y0, x1, y1;
        cairo_pattern_get_linear_points(m_pattern, &x0, &y0, &x1, &y1);
        return x0 == x1 && y0 == y1;
    }
    double x0, y0, r0, x1, y1, r1;
    cairo_pattern_get_radial_circles(m_pattern, &x0, &y0, &r0, &x1, &y1, &r1);
    // Circles with a common centre but different radii still span something, so the radii are
    // compared too.
    return x0 == x1 && y0 == y1 && r0 == r1;
}

} // namespace Quendril
