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

    // The output progress for an input progress t (0 to 1).
    virtual double evaluate(double t) const = 0;
    // The CSS text of the function.
    virtual String* toString() const = 0;
    // True for step functions.
    virtual bool isStepKind() const = 0;
    virtual bool isCubicBezier() const { return false; }
    virtual bool isSteps() const { return false; }

    // Same kind and equal parameters.
    static bool equals(const TimingFunction* a, const TimingFunction* b);
};

class CubicBezierTimingFunction final : public TimingFunction {
public:
    // Control points (x1, y1) and (x2, y2) of a curve from (0, 0) to (1, 1).
    static CubicBezierTimingFunction* create(double x1, double y1, double x2, double y2);

    double evaluate(double t) const override;
    String* toString() const override;
    bool isStepKind() const override { return false; }
    bool isCubicBezier() const override { return true; }

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    // -1 for a curve made from control points, else the preset it came from.
    int preset() const { return m_preset; }

private:
    friend TimingFunction* createCubicBezier(int preset);
    CubicBezierTimingFunction(double x1, double y1, double x2, double y2, int preset);
    double m_x1, m_y1, m_x2, m_y2;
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
