/*
 * Interpolates transform lists and writes the result into the style's transform record. When the
 * two ends hold the same function types in the same order, execute mixes them function by
 * function; otherwise each end is reduced to one matrix, split into translation, scale, angle and
 * remainder, and these parts are mixed and put together again. prepareSegment makes that choice
 * and caches the lists or decompositions that execute reads, so it must run before execute and
 * after translate lengths have become px. A transition does both steps in its constructor, while
 * keyframes wait for resolveUnresolvedAnimatedValues.
 */
#include "core/animation/ActiveTransformAnimationTask.h"

#include "core/dom/Element.h"
#include "core/layout/FrameBox.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/StyleTransformGroup.h"
#include "core/style/TransformMatrix.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cmath>

namespace Quendril {

namespace {

constexpr float kPi = 3.1415927f;

float radToDeg(float radians) { return radians * 180.0f / kPi; }
float degToRad(float degrees) { return degrees * kPi / 180.0f; }

// A copy of one function's data (a rotate keeps its angle only).
StyleTransformData copyFunction(const StyleTransformData& function)
{
    // The copy gets its own data object, so withZeroValues and resolveTranslateLengths can
    // overwrite it without touching the source list. A type not handled below keeps its type with
    // null data.
    StyleTransformData copy { function.type, nullptr };
    switch (function.type) {
    case TransformMatrixType:
        copy.data = new TransformMatrixData(*static_cast<const TransformMatrixData*>(function.data));
        break;
    case TransformTranslateType:
        copy.data = new TransformTranslateData(*static_cast<const TransformTranslateData*>(function.data));
        break;
    case TransformScaleType:
        copy.data = new TransformScaleData(*static_cast<const TransformScaleData*>(function.data));
        break;
    case TransformRotateType: {
        auto* rotate = new TransformRotateData;
        rotate->angle = static_cast<const TransformRotateData*>(function.data)->angle;
        // The origin is set to 0px instead of being copied; interpolation uses the angle alone.
        rotate->originX = rotate->originY = Length(0, Length::Fixed);
        copy.data = rotate;
        break;
    }
    case TransformSkewType:
        copy.data = new TransformSkewData(*static_cast<const TransformSkewData*>(function.data));
        break;
    default:
        break;
    }
    return copy;
}

bool hasItems(const StyleTransformDataGroup* list) { return list && list->functions.size(); }

bool lengthsEqual(const Length& a, const Length& b) { return a.equals(b); }

bool functionsEqual(const StyleTransformData& a, const StyleTransformData& b)
{
    // This test must come first: the casts below read both data pointers as the type of a.
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case TransformMatrixType: {
        auto* x = static_cast<const TransformMatrixData*>(a.data);
        auto* y = static_cast<const TransformMatrixData*>(b.data);
        return x->a == y->a && x->b == y->b && x->c == y->c && x->d == y->d && x->e == y->e && x->f == y->f;
    }
    case TransformTranslateType: {
        auto* x = static_cast<const TransformTranslateData*>(a.data);
        auto* y = static_cast<const TransformTranslateData*>(b.data);
        return lengthsEqual(x->x, y->x) && lengthsEqual(x->y, y->y);
    }
    case TransformScaleType: {
        auto* x = static_cast<const TransformScaleData*>(a.data);
        auto* y = static_cast<const TransformScaleData*>(b.data);
        return x->x == y->x && x->y == y->y;
    }
    case TransformRotateType:
        // Origins are not compared, in line with copyFunction, which does not carry them over.
        return static_cast<const TransformRotateData*>(a.data)->angle == static_cast<const TransformRotateData*>(b.data)->angle;
    case TransformSkewType: {
        auto* x = static_cast<const TransformSkewData*>(a.data);
        auto* y = static_cast<const TransformSkewData*>(b.data);
        return x->x == y->x && x->y == y->y;
    }
    default:
        // Types without a case are equal as soon as their types agree; their data is not looked
        // at.
        return true;
    }
}

// This form returns exactly from at w = 0 and exactly to at w = 1 for finite values, which from +
// (to - from) * w does not guarantee after rounding.
double mix(double from, double to, double w) { return from * (1 - w) + to * w; }

} // namespace

// ---- Decomposition -------------------------------------------------------------------

DecomposedTransform2D DecomposedTransform2D::decompose(const SkMatrix& matrix)
{
    // A point maps to (a x + c y, b x + d y), so (a, b) is the image of the x axis and (c, d) that
    // of the y axis. The rows below hold these two images, which makes them the columns of the
    // usual matrix notation.
    float a = matrix.getScaleX(), b = matrix.getSkewY(), c = matrix.getSkewX(), d = matrix.getScaleY();
    DecomposedTransform2D result;
    float row0x = a, row0y = b, row1x = c, row1y = d;
    result.scaleX = std::sqrt(a * a + b * b);
    result.scaleY = std::sqrt(c * c + d * d);
    // A flip: negate the scale of the axis with the smaller diagonal entry.
    if (a * d - b * c < 0) {
        // A negative determinant means the matrix mirrors, which no rotation can express. With a =
        // -1, d = 1 and b = c = 0, scaleX becomes -1; dividing by it below turns the row into (1,
        // 0), so the angle comes out as 0 instead of 180.
        if (a < d)
            result.scaleX = -result.scaleX;
        else
            result.scaleY = -result.scaleY;
    }
    // A collapsed axis has scale 0 and its row is already zero, so skipping the division avoids
    // infinities. For a zero first row atan2(0, 0) then gives angle 0.
    if (result.scaleX != 0) {
        row0x = static_cast<float>(row0x * (1.0 / result.scaleX));
        row0y = static_cast<float>(row0y * (1.0 / result.scaleX));
    }
    if (result.scaleY != 0) {
        row1x = static_cast<float>(row1x * (1.0 / result.scaleY));
        row1y = static_cast<float>(row1y * (1.0 / result.scaleY));
    }
    float angle = std::atan2(row0y, row0x);
    // Turning both rows back by the angle leaves the part that is neither scale nor rotation. For
    // a quarter turn (a = 0, b = 1, c = -1, d = 0) sn is -1 and cs is 0, and the rows become (1,
    // 0) and (0, 1): nothing remains. With skew, the second row keeps an x part.
    if (angle != 0) {
        float sn = -row0y, cs = row0x;
        // The old entries are copied first because each new row is computed from both old rows.
        float m11 = row0x, m12 = row0y, m21 = row1x, m22 = row1y;
        row0x = cs * m11 + sn * m21;
        row0y = cs * m12 + sn * m22;
        row1x = -sn * m11 + cs * m21;
        row1y = -sn * m12 + cs * m22;
    }
    result.translateX = matrix.getTranslateX();
    result.translateY = matrix.getTranslateY();
    result.angle = radToDeg(angle);
    result.m11 = row0x;
    result.m12 = row0y;
    result.m21 = row1x;
    result.m22 = row1y;
    return result;
}

void DecomposedTransform2D::alignAngles(DecomposedTransform2D& from, DecomposedTransform2D& to)
{
    // Mirroring x equals mirroring y plus a half turn, so ends flipped on opposite axes can be
    // brought to the same signs. From scale (-1, 1) at angle 0, with the target at (1, -1),
    // becomes (1, -1) at -180. Without this both scales would pass through 0 on the way and the
    // box would collapse.
    if ((from.scaleX < 0 && to.scaleY < 0) || (from.scaleY < 0 && to.scaleX < 0)) {
        from.scaleX = -from.scaleX;
        from.scaleY = -from.scaleY;
        from.angle += from.angle < 0 ? 180 : -180;
    }
    // This picks the shorter way round: 170 to -170 becomes -190 to -170, a turn of 20 instead of
    // 340. It comes after the flip step because that changes from.angle. Angles from decompose lie
    // within -180 to 180 and the flip step keeps them there, so one correction of 360 is enough.
    if (std::fabs(from.angle - to.angle) > 180) {
        if (from.angle > to.angle)
            from.angle -= 360;
        else
            to.angle -= 360;
    }
}

SkMatrix DecomposedTransform2D::recompose() const
{
    // The translation stays outermost, as decompose took it: a matrix with
    // skew comes back as it was (folding the translation through the 2x2
    // remainder would move a skewed box at the first and last frame).
    SkMatrix base = SkMatrix::MakeAll(m11, m21, translateX, m12, m22, translateY, 0, 0, 1);
    float radians = degToRad(angle);
    float sine = std::sin(radians), cosine = std::cos(radians);
    SkMatrix rotation = SkMatrix::MakeAll(cosine, -sine, 0, sine, cosine, 0, 0, 0, 1);
    SkMatrix result;
    // The product applies the rotation to a point first and the remainder second, which undoes the
    // steps of decompose in reverse order.
    result.setConcat(base, rotation);
    // Multiplying the first column by scaleX and the second by scaleY equals a scale applied
    // before the rotation. The translation entries are not touched, so the offset is not scaled.
    // With no remainder, angle 90 and scale (2, 1), the x axis maps to (0, 2).
    result.set(SkMatrix::kMScaleX, result.getScaleX() * scaleX);
    result.set(SkMatrix::kMSkewY, result.getSkewY() * scaleX);
    result.set(SkMatrix::kMSkewX, result.getSkewX() * scaleY);
    result.set(SkMatrix::kMScaleY, result.getScaleY() * scaleY);
    return result;
}

DecomposedTransform2D DecomposedTransform2D::interpolate(
    const DecomposedTransform2D& from, const DecomposedTransform2D& to, double w)
{
    // Each part is mixed on its own, the angle as a plain number, so the ends must have passed
    // through alignAngles for the turn to take the shorter way.
    DecomposedTransform2D result;
    result.translateX = static_cast<float>(mix(from.translateX, to.translateX, w));
    result.translateY = static_cast<float>(mix(from.translateY, to.translateY, w));
    result.scaleX = static_cast<float>(mix(from.scaleX, to.scaleX, w));
    result.scaleY = static_cast<float>(mix(from.scaleY, to.scaleY, w));
    result.angle = static_cast<float>(mix(from.angle, to.angle, w));
    result.m11 = static_cast<float>(mix(from.m11, to.m11, w));
    result.m12 = static_cast<float>(mix(from.m12, to.m12, w));
    result.m21 = static_cast<float>(mix(from.m21, to.m21, w));
    result.m22 = static_cast<float>(mix(from.m22, to.m22, w));
    return result;
}

// ---- Lists ---------------------------------------------------------------------------

StyleTransformDataGroup* ActiveTransformAnimationTask::withZeroValues(const StyleTransformDataGroup* list)
{
    // Builds a partner for a list whose other end is empty: the same types in the same order, with
    // angles and translations at 0 and the other handled types at their default data. A null list
    // gives an empty group, not null.
    auto* result = new StyleTransformDataGroup;
    if (!list)
        return result;
    result->hasRotateOrSkew = list->hasRotateOrSkew;
    result->has3DFunction = list->has3DFunction;
    for (uint64_t i = 0; i < list->functions.size(); ++i) {
        StyleTransformData function = copyFunction(list->functions[i]);
        switch (function.type) {
        case TransformMatrixType:
            *static_cast<TransformMatrixData*>(function.data) = TransformMatrixData();
            break;
        case TransformTranslateType: {
            auto* translate = static_cast<TransformTranslateData*>(function.data);
            translate->x = translate->y = Length(0, Length::Fixed);
            break;
        }
        case TransformScaleType:
            *static_cast<TransformScaleData*>(function.data) = TransformScaleData();
            break;
        case TransformRotateType:
            static_cast<TransformRotateData*>(function.data)->angle = 0;
            break;
        case TransformSkewType:
            *static_cast<TransformSkewData*>(function.data) = TransformSkewData();
            break;
        default:
            break;
        }
        // Appended for every type, even one with no case above, so that index i refers to the same
        // type in both lists.
        result->functions.append(function);
    }
    return result;
}

bool ActiveTransformAnimationTask::listsMismatch(const StyleTransformDataGroup* from, const StyleTransformDataGroup* to)
{
    // An empty or null end is no mismatch, because prepareSegment can pair it with withZeroValues.
    // The matrix route is kept for lists such as translate, rotate against rotate, translate,
    // which have equal counts but a different order.
    if (!hasItems(from) || !hasItems(to))
        return false;
    if (from->functions.size() != to->functions.size())
        return true;
    for (uint64_t i = 0; i < from->functions.size(); ++i) {
        if (from->functions[i].type != to->functions[i].type)
            return true;
    }
    return false;
}

bool ActiveTransformAnimationTask::listsEqual(const StyleTransformDataGroup* a, const StyleTransformDataGroup* b)
{
    // A null list counts as empty, so null equals an empty group. Once the counts agree and are
    // above 0, both pointers are known to be non-null in the loop.
    uint64_t count = a ? a->functions.size() : 0;
    if (count != (b ? b->functions.size() : 0))
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        if (!functionsEqual(a->functions[i], b->functions[i]))
            return false;
    }
    return true;
}

// ---- The task ------------------------------------------------------------------------

ActiveTransformAnimationTask::ActiveTransformAnimationTask(Element* element, uint32_t property, const AnimatedValue& from,
    const AnimatedValue& to, uint64_t duration, int64_t delay, TimingFunction* timingFunction,
    StyleTransformDataGroup* target)
    : ActiveAnimationTask(element, property, from, to, duration, delay, timingFunction)
{
    // The task keeps its own group for taskCanContinue. Both flags are cleared on it; listsEqual
    // compares the functions and does not read them.
    if (target) {
        m_targetTransform = new StyleTransformDataGroup;
        m_targetTransform->assign(target);
        m_targetTransform->hasRotateOrSkew = 0;
        m_targetTransform->has3DFunction = 0;
    }
    // The order matters: prepareSegment stores pointers to the lists held by the values, and
    // resolveTranslateLengths replaces those lists with new ones.
    resolveTranslateLengths();
    prepareSegment();
}

ActiveTransformAnimationTask::ActiveTransformAnimationTask(Element* element, uint32_t property,
    const GCVector<AnimatedValue*>& values, const GCVector<double>& offsets,
    const GCVector<TimingFunction*>& timingFunctions, uint64_t duration, int64_t delay, float iterationCount,
    int32_t paused, int32_t fillMode)
    : ActiveAnimationTask(
        element, property, values, offsets, timingFunctions, duration, delay, iterationCount, paused, fillMode)
{
    // Translate percentages need the frame's size, so nothing is prepared yet;
    // resolveUnresolvedAnimatedValues does it later.
    setResolved(false);
}

bool ActiveTransformAnimationTask::frameCanBeTransformed() const
{
    Frame* frame = element() ? element()->frame() : nullptr;
    // Without a frame, or with an inline one, the answer is false; translate lengths then stay as
    // they are and prepareSegment uses default decompositions.
    return frame && !frame->isFrameInline() && !frame->isInlineNonReplacedBox();
}

void ActiveTransformAnimationTask::resolveTranslateLengths()
{
    if (!frameCanBeTransformed() || !valueCount())
        return;
    Frame* frame = element()->frame();
    LayoutUnit width, height;
    if (frame->isFrameBox()) {
        // Translate percentages refer to the box itself, not its container: 50% of a box 200 wide
        // becomes 100px. x uses the width and y the height; frames that are not boxes leave both
        // at their defaults.
        width = static_cast<FrameBox*>(frame)->width();
        height = static_cast<FrameBox*>(frame)->height();
    }
    for (uint32_t i = 0; i < valueCount(); ++i) {
        AnimatedValue* value = valueAt(i);
        const StyleTransformDataGroup* list = value->transform();
        // The value's list is rebuilt instead of edited, so other holders of the old list see no
        // change. A null list becomes an empty one.
        auto* copy = new StyleTransformDataGroup;
        if (list) {
            copy->hasRotateOrSkew = list->hasRotateOrSkew;
            copy->has3DFunction = list->has3DFunction;
            for (uint64_t k = 0; k < list->functions.size(); ++k) {
                StyleTransformData function = copyFunction(list->functions[k]);
                if (function.type == TransformTranslateType) {
                    auto* translate = static_cast<TransformTranslateData*>(function.data);
                    if (!translate->x.isFixed())
                        translate->x = Length(translate->x.toPixelValueForFrame(width, frame), Length::Fixed);
                    if (!translate->y.isFixed())
                        translate->y = Length(translate->y.toPixelValueForFrame(height, frame), Length::Fixed);
                }
                copy->functions.append(function);
            }
        }
        value->setTransform(copy);
    }
}

void ActiveTransformAnimationTask::prepareSegment()
{
    AnimatedValue* source = segmentSource();
    AnimatedValue* target = segmentTarget();
    if (!source || !target)
        return;
    StyleTransformDataGroup* from = source->transform();
    StyleTransformDataGroup* to = target->transform();
    bool transformable = frameCanBeTransformed();
    // What is stored from here on belongs to the segment current at the time of the call, so a
    // change of segment needs another call.
    m_interpolateAsMatrix = !transformable || listsMismatch(from, to);
    if (!transformable) {
        // Both ends get the same default decomposition, so there is no movement between them while
        // the frame cannot be transformed.
        m_fromDecomposition = m_toDecomposition = DecomposedTransform2D();
    } else {
        auto* box = static_cast<FrameBox*>(element()->frame());
        LayoutUnit width = box->isFrameBox() ? box->width() : LayoutUnit();
        LayoutUnit height = box->isFrameBox() ? box->height() : LayoutUnit();
        m_fromDecomposition = from ? DecomposedTransform2D::decompose(transformToMatrix(*from, width, height, box))
                                   : DecomposedTransform2D();
        m_toDecomposition = to ? DecomposedTransform2D::decompose(transformToMatrix(*to, width, height, box))
                               : DecomposedTransform2D();
    }
    // Done once per segment and not per frame, since it rewrites both ends; execute then only
    // mixes the prepared numbers.
    DecomposedTransform2D::alignAngles(m_fromDecomposition, m_toDecomposition);
    // m_fromList and m_toList keep their earlier contents on this path, which is why execute tests
    // m_interpolateAsMatrix before looking at them.
    if (m_interpolateAsMatrix)
        return;
    // From an empty list to rotate(90), the source becomes rotate(0), and halfway the result is
    // rotate(45). If both ends are empty neither branch runs and execute writes an empty list.
    if (hasItems(from) && !hasItems(to))
        to = withZeroValues(from);
    else if (!hasItems(from) && hasItems(to))
        from = withZeroValues(to);
    m_fromList = from;
    m_toList = to;
}

void ActiveTransformAnimationTask::resolveUnresolvedAnimatedValues()
{
    // The lengths are converted before the segment is prepared, as in the transition constructor.
    // A task already resolved keeps its cached lists and matrices.
    if (!isResolved()) {
        resolveTranslateLengths();
        prepareSegment();
    }
    setResolved(true);
}

void ActiveTransformAnimationTask::execute(ComputedStyle* style, double x)
{
    if (!style)
        return;
    double w = interpolationWeight(x);
    auto* result = new StyleTransformDataGroup;
    if (m_interpolateAsMatrix) {
        SkMatrix matrix = DecomposedTransform2D::interpolate(m_fromDecomposition, m_toDecomposition, w).recompose();
        auto* data = new TransformMatrixData;
        // b and c come from the skew entries in crossed order: b is SkewY and c is SkewX, matching
        // the way decompose reads them.
        data->a = matrix.getScaleX();
        data->b = matrix.getSkewY();
        data->c = matrix.getSkewX();
        data->d = matrix.getScaleY();
        data->e = matrix.getTranslateX();
        data->f = matrix.getTranslateY();
        result->functions.append({ TransformMatrixType, data });
        // Off-diagonal entries mean the box no longer stays axis-aligned; a pure scale or
        // translation leaves both at 0 and the flag unset.
        result->hasRotateOrSkew = data->b != 0 || data->c != 0;
    } else if (m_fromList && m_toList) {
        for (uint64_t i = 0; i < m_fromList->functions.size() && i < m_toList->functions.size(); ++i) {
            const StyleTransformData& a = m_fromList->functions[i];
            const StyleTransformData& b = m_toList->functions[i];
            // The type of a also decides the cast of b. This holds because differing types set
            // m_interpolateAsMatrix and never reach this loop.
            switch (a.type) {
            case TransformMatrixType: {
                auto* s = static_cast<const TransformMatrixData*>(a.data);
                auto* t = static_cast<const TransformMatrixData*>(b.data);
                auto* data = new TransformMatrixData;
                data->a = mix(s->a, t->a, w);
                data->b = mix(s->b, t->b, w);
                data->c = mix(s->c, t->c, w);
                data->d = mix(s->d, t->d, w);
                data->e = mix(s->e, t->e, w);
                data->f = mix(s->f, t->f, w);
                result->functions.append({ a.type, data });
                // The flag is accumulated, so a later function without skew does not clear what an
                // earlier one set.
                result->hasRotateOrSkew |= data->b != 0 || data->c != 0;
                break;
            }
            case TransformTranslateType: {
                auto* s = static_cast<const TransformTranslateData*>(a.data);
                auto* t = static_cast<const TransformTranslateData*>(b.data);
                auto* data = new TransformTranslateData;
                // The numbers are taken as px, which relies on resolveTranslateLengths having
                // converted percentages and other units.
                data->x = Length(static_cast<float>(mix(s->x.value(), t->x.value(), w)), Length::Fixed);
                data->y = Length(static_cast<float>(mix(s->y.value(), t->y.value(), w)), Length::Fixed);
                result->functions.append({ a.type, data });
                break;
            }
            case TransformScaleType: {
                auto* s = static_cast<const TransformScaleData*>(a.data);
                auto* t = static_cast<const TransformScaleData*>(b.data);
                auto* data = new TransformScaleData;
                data->x = mix(s->x, t->x, w);
                data->y = mix(s->y, t->y, w);
                result->functions.append({ a.type, data });
                break;
            }
            case TransformRotateType: {
                auto* data = new TransformRotateData;
                // Angles are mixed as written, without the shortening of alignAngles, so 0 to 720
                // makes two full turns: w = 0.25 gives 180.
                data->angle = mix(static_cast<const TransformRotateData*>(a.data)->angle,
                    static_cast<const TransformRotateData*>(b.data)->angle, w);
                data->originX = data->originY = Length(0, Length::Fixed);
                result->functions.append({ a.type, data });
                // Set even when the mixed angle happens to be 0, so the flag does not change as
                // the animation passes through that point.
                result->hasRotateOrSkew = 1;
                break;
            }
            case TransformSkewType: {
                auto* s = static_cast<const TransformSkewData*>(a.data);
                auto* t = static_cast<const TransformSkewData*>(b.data);
                auto* data = new TransformSkewData;
                data->x = mix(s->x, t->x, w);
                data->y = mix(s->y, t->y, w);
                result->functions.append({ a.type, data });
                result->hasRotateOrSkew = 1;
                break;
            }
            default:
                break;
            }
        }
    }
    // The record is replaced at every step, also by an empty list, so functions from an earlier
    // step do not stay behind.
    style->ensureRecord<StyleTransformDataGroup>(RareDataKind::Transform)->assign(result);
}

bool ActiveTransformAnimationTask::taskCanContinue(const ComputedStyle* style) const
{
    if (!style)
        return false;
    const StyleTransformDataGroup* current = style->transformsFor(nullptr);
    // With both lists present they must agree function by function. If one side is null, the other
    // must be null or empty: a style without transforms still fits a target that has no functions.
    if (current && m_targetTransform)
        return listsEqual(current, m_targetTransform);
    if (current)
        return !hasItems(current);
    return !hasItems(m_targetTransform);
}

void ActiveTransformAnimationTask::didStart()
{
    // The flag marks the element from here until didFinish; a task without an element skips it.
    if (element())
        element()->setFlag(Node::RunningTransformAnimation);
}

void ActiveTransformAnimationTask::didFinish()
{
    if (element())
        element()->clearFlag(Node::RunningTransformAnimation);
}

} // namespace Quendril
