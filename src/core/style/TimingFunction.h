// The easing curves of transitions and animations: cubic Bézier curves (the
// five keyword presets and cubic-bezier()) and step functions. Objects are
// immutable once made and compared by kind and parameters.
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class String;

class TimingFunction : public Collected {
public:
    virtual ~TimingFunction() = default;

    // The output progress for an input progress x (0 to 1; curves also
    // answer outside that range).
    virtual double evaluate(double x) const = 0;
    // The CSS text of the function.
    virtual String* toString() const = 0;
    // True for step functions.
    virtual bool isStepKind() const = 0;
    virtual bool isCubicBezier() const { return false; }
    virtual bool isSteps() const { return false; }

    // Two step functions with the same position and count; two cubic curves
    // with equal coefficients and end gradients (so cubic-bezier(0.42, 0,
    // 1, 1) equals ease-in). NaN equals nothing.
    static bool equals(const TimingFunction* a, const TimingFunction* b);
};

// A cubic Bézier curve from (0, 0) to (1, 1), kept as the coefficients of
// its two polynomials x(t) = ((ax t + bx) t + cx) t and y(t) likewise.
// Outside [0, 1] the curve goes on as a straight line with the slope of its
// end: the start gradient below 0, the end gradient above 1 (easings that
// overshoot, and the progress of a keyframe segment that starts late).
class CubicBezierTimingFunction final : public TimingFunction {
public:
    // Control points (x1, y1) and (x2, y2); x1 and x2 lie in [0, 1] (the
    // value parser refuses others), y1 and y2 are free.
    static CubicBezierTimingFunction* create(double x1, double y1, double x2, double y2);

    double evaluate(double x) const override;
    String* toString() const override;
    bool isStepKind() const override { return false; }
    bool isCubicBezier() const override { return true; }

    // The parameter t with x(t) = x, to within epsilon: Newton's method from
    // t = x (at most 8 steps), then bisection on [0, 1].
    double solveCurveX(double x, double epsilon) const;

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    double ax() const { return m_ax; }
    double bx() const { return m_bx; }
    double cx() const { return m_cx; }
    double ay() const { return m_ay; }
    double by() const { return m_by; }
    double cy() const { return m_cy; }
    double startGradient() const { return m_startGradient; }
    double endGradient() const { return m_endGradient; }
    // -1 for a curve made from control points, else the preset it came from.
    int preset() const { return m_preset; }

private:
    friend TimingFunction* createCubicBezier(int preset);
    CubicBezierTimingFunction(double x1, double y1, double x2, double y2, int preset);
    double curveX(double t) const { return ((m_ax * t + m_bx) * t + m_cx) * t; }
    double curveY(double t) const { return ((m_ay * t + m_by) * t + m_cy) * t; }

    double m_x1, m_y1, m_x2, m_y2;
    double m_ax, m_bx, m_cx;
    double m_ay, m_by, m_cy;
    double m_startGradient;
    double m_endGradient;
    int m_preset;
};

class StepsTimingFunction final : public TimingFunction {
public:
    enum Position : int32_t {
        Start = 0,
        End = 1,
    };
    static StepsTimingFunction* create(Position, uint64_t stepCount);

    double evaluate(double t) const override;
    // "steps(n, start)" or "steps(n, end)".
    String* toString() const override;
    bool isStepKind() const override { return true; }
    bool isSteps() const override { return true; }

    Position position() const { return m_position; }
    uint64_t stepCount() const { return m_stepCount; }

private:
    StepsTimingFunction(Position position, uint64_t stepCount)
        : m_position(position)
        , m_stepCount(stepCount)
    {
    }
    Position m_position;
    uint64_t m_stepCount;
};

// The keyword curves: 0 linear, 1 ease, 2 ease-in, 3 ease-out, 4 ease-in-out;
// any other preset is a programming error.
TimingFunction* createCubicBezier(int preset);
// The function of a timing-function keyword number of a value (0 ease,
// 1 linear, 2 ease-in, 3 ease-out, 4 ease-in-out, 5 step-start, 6 step-end);
// a new object per call. The value parsers make no other number: another one
// is a programming error.
TimingFunction* knownTimingFunction(uint32_t keyword);

} // namespace Quendril
