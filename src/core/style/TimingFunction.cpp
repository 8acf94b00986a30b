/*
 * Maps input progress to output progress along cubic curves and step functions, and writes them
 * back as CSS text. A keyword number goes through knownTimingFunction, which picks a step function
 * or a preset curve, while the create methods take free parameters. A cubic curve works out its
 * coefficients and end slopes once, in its constructor; evaluate then finds the parameter for x
 * and feeds it to the y polynomial.
 */
#include "core/style/TimingFunction.h"

#include "platform/logging/Assertions.h"
#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cmath>
#include <cstdio>
#include <new>

namespace Quendril {

namespace {

// The objects hold no collected pointers: pointer-free blocks.
void* allocatePointerFree(size_t size)
{
    // The collector neither scans nor clears such a block: a field pointing to a collected object
    // would not keep it alive, and a constructor has to set each field itself.
    void* block = GC_MALLOC_ATOMIC(size);
    RELEASE_ASSERT(block);
    return block;
}

} // namespace

bool TimingFunction::equals(const TimingFunction* a, const TimingFunction* b)
{
    // Also true for two null pointers, and for a curve with NaN coefficients compared with itself.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->isSteps() && b->isSteps()) {
        auto* first = static_cast<const StepsTimingFunction*>(a);
        auto* second = static_cast<const StepsTimingFunction*>(b);
        return first->position() == second->position() && first->stepCount() == second->stepCount();
    }
    if (a->isCubicBezier() && b->isCubicBezier()) {
        auto* first = static_cast<const CubicBezierTimingFunction*>(a);
        auto* second = static_cast<const CubicBezierTimingFunction*>(b);
        // Preset numbers are not compared, so equal curves can still print differently, one as
        // ease-in and one as cubic-bezier(0.42, 0, 1, 1).
        return first->ax() == second->ax() && first->bx() == second->bx() && first->cx() == second->cx()
            && first->ay() == second->ay() && first->by() == second->by() && first->cy() == second->cy()
            && first->startGradient() == second->startGradient() && first->endGradient() == second->endGradient();
    }
    return false;
}

CubicBezierTimingFunction::CubicBezierTimingFunction(double x1, double y1, double x2, double y2, int preset)
    : m_x1(x1)
    , m_y1(y1)
    , m_x2(x2)
    , m_y2(y2)
    , m_preset(preset)
{
    // The Bézier form multiplied out. Each set of three adds up to 1, which puts the end at (1,
    // 1): for ease, x1 = x2 = 0.25 gives cx = 0.75, bx = -0.75, ax = 1.
    m_cx = 3 * x1;
    m_bx = 3 * (x2 - x1) - m_cx;
    m_ax = 1 - m_cx - m_bx;
    m_cy = 3 * y1;
    m_by = 3 * (y2 - y1) - m_cy;
    m_ay = 1 - m_cy - m_by;
    // The slopes at the two ends, taken from the nearest control point that
    // is apart from the end in x.
    if (x1 > 0)
        m_startGradient = y1 / x1;
    else if (y1 == 0 && x2 > 0)
        m_startGradient = y2 / x2;
    else
        m_startGradient = 0;
    // ease-in has x2 = 1, so the first point decides: (0 - 1) / (0.42 - 1), about 1.72. With both
    // points at x = 1 the divisor would be zero, hence the flat case.
    if (x2 < 1)
        m_endGradient = (y2 - 1) / (x2 - 1);
    else if (x2 == 1 && x1 < 1)
        m_endGradient = (y1 - 1) / (x1 - 1);
    else
        m_endGradient = 0;
}

CubicBezierTimingFunction* CubicBezierTimingFunction::create(double x1, double y1, double x2, double y2)
{
    return new (allocatePointerFree(sizeof(CubicBezierTimingFunction))) CubicBezierTimingFunction(x1, y1, x2, y2, -1);
}

double CubicBezierTimingFunction::solveCurveX(double x, double epsilon) const
{
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double error = curveX(t) - x;
        if (std::fabs(error) < epsilon)
            return t;
        double slope = (3 * m_ax * t + 2 * m_bx) * t + m_cx;
        // On a nearly flat stretch the division would throw t far away, so bisection takes over.
        if (std::fabs(slope) < 1e-6)
            break;
        t -= error / slope;
    }
    // Bisection: x(t) grows on [0, 1] because x1 and x2 lie in [0, 1]. The
    // interval halves each round, so the loop ends after about 64 rounds
    // even for an x it can never reach within epsilon (a NaN).
    double low = 0, high = 1;
    // Newton may have left t outside [0, 1], so the search starts again from x.
    t = x;
    for (int round = 0; round < 200; ++round) {
        double value = curveX(t);
        if (std::fabs(value - x) < epsilon)
            return t;
        if (x > value)
            low = t;
        else
            high = t;
        t = low + (high - low) * 0.5;
        if (low >= high)
            return t;
    }
    return t;
}

double CubicBezierTimingFunction::evaluate(double x) const
{
    // Straight lines beyond the ends; +0, never -0, at a zero slope.
    if (x < 0)
        return 0.0 + m_startGradient * x;
    if (x > 1)
        return 1 + m_endGradient * (x - 1);
    return curveY(solveCurveX(x, 0.0001));
}

String* CubicBezierTimingFunction::toString() const
{
    static const char* const presetNames[] = { "linear", "ease", "ease-in", "ease-out", "ease-in-out" };
    if (m_preset >= 0 && m_preset <= 4)
        return String::fromASCII(presetNames[m_preset]);
    // %g uses the decimal separator of the current locale, and a comma there would break the
    // argument list.
    ScopedCLocale cLocaleScope;
    char buffer[160];
    int length = std::snprintf(buffer, sizeof(buffer), "cubic-bezier(%g, %g, %g, %g)", m_x1, m_y1, m_x2, m_y2);
    return String::fromASCII(buffer, static_cast<size_t>(length));
}

StepsTimingFunction* StepsTimingFunction::create(Position position, uint64_t stepCount)
{
    return new (allocatePointerFree(sizeof(StepsTimingFunction))) StepsTimingFunction(position, stepCount);
}

double StepsTimingFunction::evaluate(double t) const
{
    double count = static_cast<double>(m_stepCount);
    // With 4 steps and t = 0.3 the floor is 1: End gives 0.25, Start gives 0.5. At t = 1 Start
    // would reach 1.25, hence its cap.
    double step = std::floor(count * t);
    if (m_position == End)
        return step / count;
    double value = (step + 1) / count;
    return value < 1 ? value : 1;
}

String* StepsTimingFunction::toString() const
{
    char buffer[64];
    int length = std::snprintf(buffer, sizeof(buffer), "steps(%llu, %s)", static_cast<unsigned long long>(m_stepCount),
        m_position == End ? "end" : "start");
    return String::fromASCII(buffer, static_cast<size_t>(length));
}

TimingFunction* createCubicBezier(int preset)
{
    // The row number is also the index into the name table of toString, so both tables must keep
    // the same order.
    static const double points[5][4] = {
        { 0, 0, 1, 1 },
        { 0.25, 0.1, 0.25, 1 },
        { 0.42, 0, 1, 1 },
        { 0, 0, 0.58, 1 },
        { 0.42, 0, 0.58, 1 },
    };
    if (preset < 0 || preset > 4)
        RELEASE_ASSERT_NOT_REACHED();
    const double* p = points[preset];
    return new (allocatePointerFree(sizeof(CubicBezierTimingFunction)))
        CubicBezierTimingFunction(p[0], p[1], p[2], p[3], preset);
}

TimingFunction* knownTimingFunction(uint32_t keyword)
{
    // Keyword order: ease, linear, ease-in, ease-out, ease-in-out.
    static const int presets[5] = { 1, 0, 2, 3, 4 };
    if (keyword < 5)
        return createCubicBezier(presets[keyword]);
    // With a single step, Start already gives 1 at progress 0, while End stays at 0 until progress
    // 1.
    if (keyword == 5)
        return StepsTimingFunction::create(StepsTimingFunction::Start, 1);
    if (keyword == 6)
        return StepsTimingFunction::create(StepsTimingFunction::End, 1);
    RELEASE_ASSERT_NOT_REACHED();
}

} // namespace Quendril
