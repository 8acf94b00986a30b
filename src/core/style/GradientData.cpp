/*
 * Resolves declared CSS gradients against a concrete box and writes the declarations back as CSS
 * values. resolveForBox first computes the geometry, a line for linear gradients or a centre and
 * radii for radial ones, and then calls normalizeAndAddStops, which needs the length of that
 * geometry to turn stop positions into fractions and may in turn move the geometry. The result is
 * a separate ResolvedGradient with its own stops, so the declared data stays untouched and can be
 * resolved again for another box. Resolved gradients can be hashed and compared, while
 * GradientData::equals and its overrides compare the declarations.
 */
#include "core/style/GradientData.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/values/CSSGradientValue.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CalcData.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace Quendril {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Converting a double outside the float range is undefined, so values are clamped first: infinity
// becomes FLT_MAX. NaN would slip through min and max unpredictably and becomes 0.
float clampToFloat(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<float>(std::max(double(-FLT_MAX), std::min(double(FLT_MAX), value)));
}

// Compares what the stops hold, not their pointers, since two equal declarations own separate stop
// objects. Order matters.
bool sameStops(const GradientStopVector& a, const GradientStopVector& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->color.rgba() != b[i]->color.rgba() || !a[i]->position.equals(b[i]->position))
            return false;
    }
    return true;
}

bool anyVisibleStop(const GradientStopVector& stops)
{
    return std::any_of(stops.begin(), stops.end(), [](const GradientStop* stop) { return stop->color.alpha; });
}

// 0 and -0 compare equal in operator==, so they must also share a hash.
size_t hashFloat(float value)
{
    return value == 0 ? 0 : std::hash<float>()(value);
}

// Mixes the running seed into each step, so the order of the values counts: a gradient with x and
// y swapped normally gets another hash.
void combine(uint64_t& seed, uint64_t value)
{
    seed ^= value + 0x9e3779b9 + (seed << 6) + (seed >> 2);
}

} // namespace

// Sets just the kind and the box; the caller fills in the line or radii, and normalizeAndAddStops
// the stops.
ResolvedGradient* ResolvedGradient::create(int32_t kind, float x, float y, float width, float height)
{
    ResolvedGradient* resolved = new ResolvedGradient();
    resolved->kind = kind;
    resolved->x = x;
    resolved->y = y;
    resolved->width = width;
    resolved->height = height;
    return resolved;
}

uint64_t ResolvedGradient::hash()
{
    // 0 stands for "not computed yet". Once a hash is stored, later changes to the fields are not
    // noticed, so the gradient must be complete before the first call. A seed that came out as 0
    // would merely be computed again.
    if (m_hash)
        return m_hash;
    uint64_t seed = 0;
    combine(seed, static_cast<uint64_t>(kind));
    for (float value : { x, y, width, height, x0, y0, x1, y1, r0, r1, rx, ry })
        combine(seed, hashFloat(value));
    for (const GradientStop* stop : stops) {
        combine(seed, hashFloat(stop->position.value()));
        for (uint8_t channel : { stop->color.red, stop->color.green, stop->color.blue, stop->color.alpha })
            combine(seed, channel);
    }
    m_hash = seed;
    return m_hash;
}

// Checks every field that goes into hash(), so equal gradients hash alike. The positioned flag is
// compared here but not hashed, which can only cause an extra collision. The angle takes part in
// neither.
bool ResolvedGradient::operator==(const ResolvedGradient& other) const
{
    if (kind != other.kind || x != other.x || y != other.y || width != other.width || height != other.height
        || x0 != other.x0 || y0 != other.y0 || x1 != other.x1 || y1 != other.y1 || r0 != other.r0 || r1 != other.r1
        || rx != other.rx || ry != other.ry || stops.size() != other.stops.size())
        return false;
    for (size_t i = 0; i < stops.size(); ++i) {
        const GradientStop& a = *stops[i];
        const GradientStop& b = *other.stops[i];
        if (a.color.rgba() != b.color.rgba() || !a.position.equals(b.position) || a.positioned != b.positioned)
            return false;
    }
    return true;
}

RadialGradientData* GradientData::asRadial()
{
    return m_kind == Radial ? static_cast<RadialGradientData*>(this) : nullptr;
}

void GradientData::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    for (GradientStop* stop : stops)
        stop->position.convertFontRelativeToFixed(conversion);
}

bool GradientData::equals(const GradientData* other) const
{
    // The kind check comes before the subclass overrides cast other to their own type, so those
    // must call this first and stop when it fails.
    return other && other->m_kind == m_kind && other->keywordX == keywordX && other->keywordY == keywordY
        && sameStops(stops, other->stops);
}

bool GradientData::canCacheTile(float width, float height) const
{
    // An axis-aligned gradient passes whatever its size and whatever the cacheable flag says.
    // Others need the flag and an area from 65536 to 4147200: 100 by 100 is too small, 1000 by
    // 1000 fits, and 2100 by 2000 (4200000) is too large.
    if (axisAlignment(width, height).axisAligned)
        return true;
    double area = double(width) * double(height);
    return cacheable && area >= 65536 && area * 4 <= 16588800;
}

// Works in stages that build on each other: turn declared positions into fractions of length,
// force them into ascending order, fill the gaps, then rescale if the stops leave the 0 to 1
// range. The geometry in resolved must already be set, because the last stage changes it.
void GradientData::normalizeAndAddStops(ResolvedGradient& resolved, float length, const LengthResolutionContext* context) const
{
    size_t count = stops.size();
    GradientStopVector& out = resolved.stops;
    out.clear();
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const GradientStop& declared = *stops[i];
        GradientStop* stop = new GradientStop();
        stop->color = declared.color;
        float fraction = 0;
        bool positioned = true;
        switch (declared.position.type()) {
        case Length::Auto:
            // An automatic first stop sits at 0 and an automatic last one at 1, so both ends are
            // positioned from here on. Only stops in between can stay open for the spreading step.
            if (i == 0)
                fraction = 0;
            else if (i == count - 1)
                fraction = 1;
            else
                positioned = false;
            break;
        case Length::Percent:
            fraction = declared.position.value();
            break;
        default:
            // A 50px stop on a 200px line becomes 0.25. A zero-length line puts such stops at 0
            // instead of dividing by zero.
            fraction = length > 0 ? declared.position.toPixelValue(LayoutUnit::fromFloat(length), context) / length : 0;
            break;
        }
        stop->position = Length(fraction, Length::Percent);
        stop->positioned = positioned;
        out.push_back(stop);
    }
    if (!count)
        return;

    // A positioned stop never lies before an earlier positioned one.
    float floor = out[0]->position.value();
    // For example 0.6 followed by 0.3 becomes 0.6 and 0.6, a hard colour edge. Unpositioned stops
    // are passed over, as their provisional 0 says nothing yet; this has to happen before
    // spreading so that the gaps are measured between final values.
    for (size_t i = 1; i < count; ++i) {
        if (!out[i]->positioned)
            continue;
        if (out[i]->position.value() < floor)
            out[i]->position = Length(floor, Length::Percent);
        floor = out[i]->position.value();
    }

    // Runs of unpositioned stops spread evenly between their neighbours.
    if (count > 2) {
        size_t i = 1;
        while (i < count) {
            if (out[i]->positioned) {
                ++i;
                continue;
            }
            // The run cannot begin at index 0, since the first stop is positioned, so runStart - 1
            // is a valid left neighbour.
            size_t runStart = i;
            while (i < count && !out[i]->positioned)
                ++i;
            if (i == count)
                break;
            float a = out[runStart - 1]->position.value();
            float b = out[i]->position.value();
            size_t n = i - runStart;
            // With neighbours at 0 and 0.9 and two open stops, n is 2 and they land on 0.3 and
            // 0.6. Their positioned flag stays false, recording that the place was computed.
            for (size_t k = 1; k <= n; ++k)
                out[runStart + k - 1]->position = Length(a + k * (b - a) / (n + 1), Length::Percent);
        }
    }

    // Stops beyond the ends of the line stretch the geometry instead.
    if (count < 2)
        return;
    float first = out.front()->position.value();
    float last = out.back()->position.value();
    if (!(first < 0 || last > 1))
        return;
    if (std::fabs(last - first) < 1.1920929e-7f) {
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        return;
    }
    // Maps the first stop to 0 and the last to 1. For stops at -0.5, 0 and 1.5 the middle one
    // moves to 0.25, and the geometry below is stretched by the same amounts so that the colours
    // stay where they were.
    for (GradientStop* stop : out)
        stop->position = Length((stop->position.value() - first) / (last - first), Length::Percent);
    if (resolved.kind == Linear) {
        float dx = resolved.x1 - resolved.x0;
        float dy = resolved.y1 - resolved.y0;
        // The old start is kept because x0 and y0 are overwritten before the new end is computed
        // from them. A line from 0 to 100 with stops from -0.5 to 1.5 becomes one from -50 to 150.
        float startX = resolved.x0;
        float startY = resolved.y0;
        resolved.x0 = startX + dx * first;
        resolved.y0 = startY + dy * first;
        resolved.x1 = startX + dx * last;
        resolved.y1 = startY + dy * last;
        return;
    }
    resolved.r0 = length * first;
    resolved.r1 = length * last;
    if (resolved.r1 < 0) {
        float period = resolved.r1 - resolved.r0;
        float k = std::ceil(-resolved.r0 / period);
        resolved.r0 += k * period;
        resolved.r1 += k * period;
    }
}

// Gives the angle in degrees, 0 pointing up and 90 to the right. Side keywords win over the
// declared angle; a centre keyword counts as no side. The result may be negative, so callers have
// to reduce it themselves.
float LinearGradientData::effectiveAngle(float width, float height) const
{
    bool horizontal = keywordX == GradientKeywordLeft || keywordX == GradientKeywordRight;
    bool vertical = keywordY == GradientKeywordTop || keywordY == GradientKeywordBottom;
    if (!horizontal) {
        if (vertical)
            return keywordY == GradientKeywordBottom ? 180 : 0;
        return angle;
    }
    if (vertical) {
        // For a corner, width and height swap roles so that the line runs at right angles to the
        // diagonal joining the other two corners, which gives those corners the same colour. Top
        // right in a 200 by 100 box gives 90 - atan2(200, 100), about 26.6 degrees; a square gives
        // 45. Top left in a square gives -45.
        double w = keywordY == GradientKeywordBottom ? -width : width;
        double h = keywordX == GradientKeywordLeft ? -height : height;
        return static_cast<float>(90 - std::atan2(w, h) * 180 / kPi);
    }
    return keywordX == GradientKeywordRight ? 90 : 270;
}

ResolvedGradient* LinearGradientData::resolveForBox(float x, float y, float width, float height,
    const LengthResolutionContext* context) const
{
    ResolvedGradient* resolved = ResolvedGradient::create(Linear, x, y, width, height);
    float effective = effectiveAngle(width, height);
    resolved->angle = effective;
    // fmod keeps the sign of its argument, so -45 stays -45 and needs the extra turn to become
    // 315.
    double d = std::fmod(double(effective), 360.0);
    if (d < 0)
        d += 360;
    float left = std::trunc(x);
    float top = std::trunc(y);
    float bottom = std::trunc(y + height);
    float right = std::trunc(x + width);
    // The four axis directions are set directly because the slopes used below break down there: at
    // 90 degrees the line's slope is 0 and its perpendicular would divide by it.
    if (d == 0) {
        resolved->x0 = left, resolved->y0 = bottom, resolved->x1 = left, resolved->y1 = top;
    } else if (d == 90) {
        resolved->x0 = left, resolved->y0 = top, resolved->x1 = right, resolved->y1 = top;
    } else if (d == 180) {
        resolved->x0 = left, resolved->y0 = top, resolved->x1 = left, resolved->y1 = bottom;
    } else if (d == 270) {
        resolved->x0 = right, resolved->y0 = top, resolved->x1 = left, resolved->y1 = top;
    } else {
        // Works relative to the box centre with y pointing up. l is the slope of the gradient line
        // and o that of its perpendicular; (cx, cy) is the corner lying in the gradient's
        // direction, such as bottom right between 90 and 180 degrees. The line ends at (px, py),
        // where the perpendicular through that corner meets it, so the corner gets exactly the end
        // colour.
        double m = width / 2.0;
        double r = height / 2.0;
        double l = std::tan((90 - d) * kPi / 180);
        double o = -1 / l;
        double cx = d < 90 ? m : d < 270 ? (d < 180 ? m : -m) : -m;
        double cy = d < 90 ? r : d < 270 ? -r : r;
        double px = (cy - o * cx) / (l - o);
        double py = o * px + (cy - o * cx);
        // The start mirrors the end about the centre, and py changes sign because y points down
        // here. At 45 degrees in a 200 by 100 box at the origin, px and py are both 75, so the
        // line runs from (25, 125) to (175, -25), beyond the box.
        resolved->x1 = static_cast<float>(left + m + px);
        resolved->y1 = static_cast<float>(top + r - py);
        resolved->x0 = static_cast<float>(left + m - px);
        resolved->y0 = static_cast<float>(top + r + py);
    }
    float length = std::hypot(resolved->x1 - resolved->x0, resolved->y1 - resolved->y0);
    normalizeAndAddStops(*resolved, length, context);
    return resolved;
}

bool LinearGradientData::equals(const GradientData* other) const
{
    // The base check has confirmed the kind before the cast.
    return GradientData::equals(other) && static_cast<const LinearGradientData*>(other)->angle == angle;
}

bool LinearGradientData::isVisible() const
{
    if (stops.empty())
        return false;
    bool allAuto = std::all_of(stops.begin(), stops.end(), [](const GradientStop* stop) { return stop->position.isAuto(); });
    if (allAuto)
        return anyVisibleStop(stops);
    bool placed = std::any_of(stops.begin(), stops.end(), [](const GradientStop* stop) {
        return !stop->position.isAuto() && !(stop->position.isPercent() && stop->position.value() == 0);
    });
    return anyVisibleStop(stops) && placed;
}

GradientAxisAlignment LinearGradientData::axisAlignment(float width, float height) const
{
    // The box matters because a corner keyword's angle depends on its proportions. The remainder
    // test also accepts negative angles and whole turns, such as -90 or 450, and the angle is
    // returned unreduced.
    float effective = effectiveAngle(width, height);
    return { std::fmod(effective, 90.0f) == 0, effective };
}

namespace {

// One centre component: an offset inside a box dimension.
float centreComponent(int32_t keyword, const Length& length, float dimension, const LengthResolutionContext* context)
{
    if (!length.isAuto()) {
        float value;
        if (length.isPercent())
            value = dimension * length.value();
        else
            value = length.toPixelValue(LayoutUnit::fromFloat(dimension), context);
        // An offset given with right or bottom is measured from that far edge: 20px from the right
        // of a 200px box is 180. Percentages are stored as fractions, so they are simply
        // multiplied.
        return keyword == GradientKeywordRight || keyword == GradientKeywordBottom ? dimension - value : value;
    }
    switch (keyword) {
    case GradientKeywordTop:
    case GradientKeywordLeft:
        return 0;
    case GradientKeywordRight:
    case GradientKeywordBottom:
        return dimension;
    default:
        // A component without keyword or length sits in the centre.
        return dimension * 0.5f;
    }
}

float radius(const Length& length, float dimension, const LengthResolutionContext* context)
{
    float value = length.isPercent() ? dimension * length.value() : length.toPixelValue(LayoutUnit(), context);
    // A radius is never negative, and NaN ends up as 0 through clampToFloat.
    return std::max(0.0f, clampToFloat(value));
}

} // namespace

ResolvedGradient* RadialGradientData::resolveForBox(float x, float y, float width, float height,
    const LengthResolutionContext* context) const
{
    ResolvedGradient* resolved = ResolvedGradient::create(Radial, x, y, width, height);
    float left = std::trunc(x);
    float top = std::trunc(y);
    float cx, cy;
    // Same centre as centreComponent would give on both axes for a position that was not declared.
    if (!keywordX && !keywordY && centreX.isAuto() && centreY.isAuto()) {
        cx = left + width * 0.5f;
        cy = top + height * 0.5f;
    } else {
        cx = left + centreComponent(keywordX, centreX, width, context);
        cy = top + centreComponent(keywordY, centreY, height, context);
    }

    float rx, ry;
    if (!sizeX.isAuto()) {
        rx = radius(sizeX, width, context);
        // A single size describes a circle, so the vertical radius copies the horizontal one.
        ry = sizeY.isAuto() ? rx : radius(sizeY, height, context);
    } else {
        // Distances from the centre to the four sides; a centre outside the box makes some of them
        // negative. In a 200 by 100 box with its centre at (50, 50) they are 50, 150, 50 and 50,
        // so the closest side gives 50 by 50 and the farthest side 150 by 50.
        float dl = cx - left;
        float dr = left + width - cx;
        float dt = cy - top;
        float db = top + height - cy;
        bool closest = extent == ClosestSide || extent == ClosestCorner;
        float sideX = closest ? std::min(dl, dr) : std::max(dl, dr);
        float sideY = closest ? std::min(dt, db) : std::max(dt, db);
        if (extent == ClosestSide || extent == FarthestSide) {
            rx = sideX;
            ry = sideY;
            // A circle needs one radius, so the closer or the farther of the two axes decides: 50
            // or 150 in the same box.
            if (shape == Circle)
                rx = ry = closest ? std::min(rx, ry) : std::max(rx, ry);
        } else {
            const float corners[4][2] = { { left, top }, { left + width, top }, { left + width, top + height },
                { left, top + height } };
            int chosen = 0;
            double chosenDistance = 0;
            for (int i = 0; i < 4; ++i) {
                double distance = std::hypot(double(corners[i][0]) - cx, double(corners[i][1]) - cy);
                // The first corner is taken unconditionally to seed the search. The strict
                // comparisons keep the earlier corner on a tie.
                if (!i || (closest ? distance < chosenDistance : distance > chosenDistance)) {
                    chosen = i;
                    chosenDistance = distance;
                }
            }
            if (shape == Circle) {
                rx = ry = clampToFloat(chosenDistance);
            } else {
                // The ellipse through the chosen corner keeps the proportions of the matching
                // side-based shape. For the farthest corner in that box k is 150 / 50 = 3, dx is
                // 150 and dy is -50 * 3, giving rx of about 212.1 and ry of about 70.7.
                double k = double(sideX) / sideY;
                // Catches a centre lying on a side: a zero sideX would make rx / k divide by zero,
                // and a zero sideY makes k infinite or NaN. The shape then collapses to nothing.
                if (!k || !std::isfinite(k)) {
                    rx = ry = 0;
                } else {
                    double dx = corners[chosen][0] - cx;
                    double dy = (corners[chosen][1] - cy) * k;
                    rx = clampToFloat(std::sqrt(dx * dx + dy * dy));
                    ry = clampToFloat(rx / k);
                }
            }
        }
    }
    // Turns the negative side distances of a centre outside the box into an empty shape.
    rx = std::max(0.0f, rx);
    ry = std::max(0.0f, ry);
    resolved->rx = rx;
    resolved->ry = ry;
    resolved->x0 = resolved->x1 = cx;
    resolved->y0 = resolved->y1 = cy;
    resolved->r0 = 0;
    // If either radius is 0 there is no shape, so the length handed to the stops is 0 as well and
    // absolute positions fall back to 0. Otherwise stops are measured along the horizontal radius.
    resolved->r1 = rx && ry ? rx : 0;
    normalizeAndAddStops(*resolved, resolved->r1, context);
    if (ry && ry < rx) {
        resolved->r1 = rx;
        // The centre is scaled along the shorter axis so that the ellipse can be described as a
        // circle. With rx 100, ry 50 and a centre at y 40, y0 becomes 80; squeezing y by ry / rx
        // brings it back to 40. The taller case does the same with x.
        resolved->y0 *= rx / ry;
        resolved->y1 *= rx / ry;
    } else if (rx && ry > rx) {
        // (With rx 0 the shape is empty: scaling by ry / rx would put the
        // centres at infinity, so r1 stays 0.)
        resolved->r1 = ry;
        resolved->x0 *= ry / rx;
        resolved->x1 *= ry / rx;
    }
    return resolved;
}

void RadialGradientData::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    // The base handles the stops; centre and sizes exist only here and would otherwise keep their
    // font-relative units.
    GradientData::convertFontRelativeToFixed(conversion);
    centreX.convertFontRelativeToFixed(conversion);
    centreY.convertFontRelativeToFixed(conversion);
    sizeX.convertFontRelativeToFixed(conversion);
    sizeY.convertFontRelativeToFixed(conversion);
}

bool RadialGradientData::equals(const GradientData* other) const
{
    if (!GradientData::equals(other))
        return false;
    auto* radial = static_cast<const RadialGradientData*>(other);
    return radial->shape == shape && radial->centreX.equals(centreX) && radial->centreY.equals(centreY)
        && radial->sizeX.equals(sizeX) && radial->sizeY.equals(sizeY) && radial->extent == extent;
}

bool RadialGradientData::isVisible() const
{
    return anyVisibleStop(stops);
}

CSSGradientValue* GradientData::toCSSValue() const
{
    auto keywordPair = [](int32_t keyword) {
        CSSStyleValuePair pair;
        pair.valueKind = CSSStyleValuePair::kPositionKeyword;
        pair.setKeywordValue(static_cast<uint32_t>(keyword));
        return pair;
    };
    CSSGradientValue* value;
    if (kind() == Linear) {
        auto* linear = new CSSLinearGradientValue();
        if (keywordX != GradientKeywordNone)
            linear->horizontalSide = keywordPair(keywordX);
        if (keywordY != GradientKeywordNone)
            linear->verticalSide = keywordPair(keywordY);
        // An angle is written only when no side was named, since effectiveAngle lets a side
        // override it.
        if (keywordX == GradientKeywordNone && keywordY == GradientKeywordNone)
            linear->angle = CSSAngle(CSSAngle::Deg, static_cast<const LinearGradientData*>(this)->angle);
        value = linear;
    } else {
        const auto& data = *static_cast<const RadialGradientData*>(this);
        auto* radial = new CSSRadialGradientValue();
        radial->shape = data.shape;
        radial->extent = data.extent;
        // Explicit sizes are written only when no extent keyword was given.
        if (data.extent == RadialGradientData::ExtentNotGiven) {
            if (data.sizeX.type() != Length::Auto)
                radial->sizeX = CSSStyleDeclaration::lengthToCSSStyleValue(data.sizeX);
            if (data.sizeY.type() != Length::Auto)
                radial->sizeY = CSSStyleDeclaration::lengthToCSSStyleValue(data.sizeY);
        }
        // The centre only when one was declared: a keyword or a length on
        // either axis.
        bool hasCentre = keywordX != GradientKeywordNone || keywordY != GradientKeywordNone
            || data.centreX.type() != Length::Auto || data.centreY.type() != Length::Auto;
        // With just one axis declared, the other is written as center, which is where
        // centreComponent places it.
        if (hasCentre) {
            auto component = [&](int32_t keyword, const Length& length) {
                CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
                if (keyword != GradientKeywordNone)
                    list->append(keywordPair(keyword));
                else if (length.type() != Length::Auto)
                    list->append(CSSStyleDeclaration::lengthToCSSStyleValue(length));
                else
                    list->append(keywordPair(GradientKeywordCenter));
                CSSStyleValuePair pair;
                pair.valueKind = CSSStyleValuePair::kValueList;
                pair.value = reinterpret_cast<uintptr_t>(list);
                return pair;
            };
            radial->positionX = component(keywordX, data.centreX);
            radial->positionY = component(keywordY, data.centreY);
        }
        value = radial;
    }
    for (const GradientStop* stop : stops) {
        CSSGradientValue::Stop cssStop;
        cssStop.color.valueKind = CSSStyleValuePair::kColor;
        cssStop.color.value = stop->color.toPayload();
        // An automatic position stays empty, so a stop declared without one is written back
        // without one rather than with the place computed for it.
        if (stop->position.type() != Length::Auto)
            cssStop.position = CSSStyleDeclaration::lengthToCSSStyleValue(stop->position);
        value->appendStop(cssStop);
    }
    return value;
}

} // namespace Quendril
