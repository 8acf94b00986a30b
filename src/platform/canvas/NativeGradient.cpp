#include "platform/canvas/NativeGradient.h"

#include "platform/logging/Logging.h"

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
    return std::make_shared<NativeGradientCairo>(
        nullptr, cairo_pattern_create_linear(x0, y0, x1, y1));
}

std::shared_ptr<NativeGradient> NativeGradient::createRadial(
    double x0, double y0, double r0, double x1, double y1, double r1)
{
    return std::make_shared<NativeGradientCairo>(
        nullptr, cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1));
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

void NativeGradientCairo::addColorStop(const double& offset, const Color& color)
{
    if (!m_pattern)
        return;
    cairo_pattern_add_color_stop_rgba(m_pattern, offset, color.red / 255.0, color.green / 255.0,
        color.blue / 255.0, color.alpha / 255.0);
}

bool NativeGradientCairo::isZeroSize() const
{
    if (!m_pattern)
        return true;
    if (cairo_pattern_get_type(m_pattern) == CAIRO_PATTERN_TYPE_LINEAR) {
        double x0, y0, x1, y1;
        cairo_pattern_get_linear_points(m_pattern, &x0, &y0, &x1, &y1);
        return x0 == x1 && y0 == y1;
    }
    double x0, y0, r0, x1, y1, r1;
    cairo_pattern_get_radial_circles(m_pattern, &x0, &y0, &r0, &x1, &y1, &r1);
    return x0 == x1 && y0 == y1 && r0 == r1;
}

} // namespace Quendril
