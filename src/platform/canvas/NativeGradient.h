// Gradients as the canvas draws them. A style gradient keeps the
// description it was made from (its ellipse squeezes radial gradients); the
// 2D API's gradients are made from points and get their stops later.
// Gradients are shared: the last owner's release destroys the cairo pattern.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cairo.h>
#include <memory>
#include <vector>

namespace Quendril {

struct ColorStop {
    Color color;
    float offset { 0 };
};

struct GradientDescription {
    enum Type : int32_t { Linear = 0, Radial = 1, Conic = 2 };
    int32_t type { Linear };
    float x0 { 0 };
    float y0 { 0 };
    float x1 { 0 };
    float y1 { 0 };
    float r0 { 0 };
    float r1 { 0 };
    // The ellipse of a radial gradient; a height of 0 means a circle.
    float ellipseWidth { 0 };
    float ellipseHeight { 0 };
    // A conic gradient's start angle (radians, clockwise from the x axis
    // on a y-down surface) about the centre (x0, y0).
    float startAngle { 0 };
    std::vector<ColorStop> stops;
};

class NativeGradient {
public:
    virtual ~NativeGradient() = default;

    // A gradient from a style description (owned from now on).
    static std::shared_ptr<NativeGradient> initialize(std::unique_ptr<GradientDescription>);
    static std::shared_ptr<NativeGradient> createLinear(double x0, double y0, double x1, double y1);
    static std::shared_ptr<NativeGradient> createRadial(
        double x0, double y0, double r0, double x1, double y1, double r1);
    // Colours swept around the centre from the start angle; the stops'
    // offsets are fractions of a turn.
    static std::shared_ptr<NativeGradient> createConic(double startAngle, double x, double y);

    virtual void addColorStop(const double& offset, const Color&);
    // True when the gradient spans nothing (equal points, or equal circles).
    virtual bool isZeroSize() const;

    const GradientDescription* description() const { return m_description.get(); }

protected:
    explicit NativeGradient(std::unique_ptr<GradientDescription> description)
        : m_description(std::move(description))
    {
    }

    std::unique_ptr<GradientDescription> m_description;
};

class NativeGradientCairo final : public NativeGradient {
public:
    NativeGradientCairo(std::unique_ptr<GradientDescription>, cairo_pattern_t*);
    ~NativeGradientCairo() override;

    void addColorStop(const double& offset, const Color&) override;
    bool isZeroSize() const override;

    // Null for an unsupported gradient type.
    cairo_pattern_t* pattern() const { return m_pattern; }

    // What lies beyond the end points: 0 the end colours (pad), 1 the
    // gradient mirrored (reflect), 2 repeated (repeat).
    void setSpread(int32_t spread);
    // The gradient's points are in a space of their own that the matrix
    // maps into user space (a bounding box's unit square, say).
    void setGradientSpace(const SkMatrix& toUserSpace);

    // A conic gradient's mesh of sectors, made again from the stops.
    void rebuildConicMesh();

private:
    cairo_pattern_t* m_pattern;
    std::vector<ColorStop> m_conicStops;
};

} // namespace Quendril
