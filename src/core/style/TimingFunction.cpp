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
    void* block = GC_MALLOC_ATOMIC(size);
    RELEASE_ASSERT(block);
    return block;
}

} // namespace

bool TimingFunction::equals(const TimingFunction* a, const TimingFunction* b)
{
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
        return first->x1() == second->x1() && first->y1() == second->y1() && first->x2() == second->x2()
            && first->y2() == second->y2();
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
}

CubicBezierTimingFunction* CubicBezierTimingFunction::create(double x1, double y1, double x2, double y2)
{
    return new (allocatePointerFree(sizeof(CubicBezierTimingFunction))) CubicBezierTimingFunction(x1, y1, x2, y2, -1);
}

double CubicBezierTimingFunction::evaluate(double t) const
{
    if (t <= 0 || t >= 1)
        return t <= 0 ? 0 : 1;
    // B(s) = 3(1-s)^2 s p1 + 3(1-s) s^2 p2 + s^3, in polynomial form.
    double cx = 3 * m_x1, bx = 3 * (m_x2 - m_x1) - cx, ax = 1 - cx - bx;
    double cy = 3 * m_y1, by = 3 * (m_y2 - m_y1) - cy, ay = 1 - cy - by;
    auto curveX = [&](double s) { return ((ax * s + bx) * s + cx) * s; };
    auto slopeX = [&](double s) { return (3 * ax * s + 2 * bx) * s + cx; };
    constexpr double epsilon = 1e-7;
    // Newton's method first; bisection when the slope is too flat.
    double s = t;
    bool solved = false;
    for (int i = 0; i < 8; ++i) {
        double error = curveX(s) - t;
        if (std::fabs(error) < epsilon) {
            solved = true;
            break;
        }
        double slope = slopeX(s);
        if (std::fabs(slope) < 1e-6)
            break;
        s -= error / slope;
    }
    if (!solved) {
        double low = 0, high = 1;
        s = t;
        for (int i = 0; i < 64 && high - low > epsilon; ++i) {
            double x = curveX(s);
            if (std::fabs(x - t) < epsilon)
                break;
            if (x < t)
                low = s;
            else
                high = s;
            s = (low + high) / 2;
        }
    }
    return ((ay * s + by) * s + cy) * s;
}

String* CubicBezierTimingFunction::toString() const
{
    static const char* const presetNames[] = { "linear", "ease", "ease-in", "ease-out", "ease-in-out" };
    if (m_preset >= 0 && m_preset <= 4)
        return String::fromASCII(presetNames[m_preset]);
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
    if (keyword == 5)
        return StepsTimingFunction::create(StepsTimingFunction::Start, 1);
    if (keyword == 6)
        return StepsTimingFunction::create(StepsTimingFunction::End, 1);
    RELEASE_ASSERT_NOT_REACHED();
}

} // namespace Quendril
