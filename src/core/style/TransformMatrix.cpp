/*
 * Folds a style's list of transform functions into one matrix for a box of a given size.
 * ComputedStyle fetches the group from its rare records, and transformToMatrix multiplies the
 * functions together, resolving lengths against the box on the way. A style without a group ends
 * up with the identity matrix.
 */
#include "core/style/TransformMatrix.h"

#include "core/layout/Frame.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleTransformGroup.h"
#include "platform/logging/Assertions.h"

#include <cmath>

namespace Quendril {

namespace TransformMatrixDetail {

float radiansOf(double degrees)
{
    // Only skew needs this, because std::tan takes radians while preRotate takes degrees.
    return static_cast<float>(degrees) * static_cast<float>(M_PI) / 180.0f;
}

} // namespace TransformMatrixDetail

SkMatrix transformToMatrix(const StyleTransformDataGroup& group, LayoutUnit width, LayoutUnit height, const Frame* frame)
{
    SkMatrix matrix;
    // Each pre-call multiplies on the right, so the order of the list matters: translate by 10,
    // then scale by 2, sends x = 5 to 2 * 5 + 10 = 20, not 30.
    for (uint64_t i = 0; i < group.functions.size(); ++i) {
        const StyleTransformData& function = group.functions[i];
        switch (function.type) {
        case TransformMatrixType: {
            auto* data = static_cast<const TransformMatrixData*>(function.data);
            // MakeAll takes its values row by row, which is why c and e come before b: x' = a x +
            // c y + e and y' = b x + d y + f.
            matrix.preConcat(SkMatrix::MakeAll(static_cast<float>(data->a), static_cast<float>(data->c),
                static_cast<float>(data->e), static_cast<float>(data->b), static_cast<float>(data->d),
                static_cast<float>(data->f), 0, 0, 1));
            break;
        }
        case TransformTranslateType: {
            auto* data = static_cast<const TransformTranslateData*>(function.data);
            matrix.preTranslate(data->x.toPixelValueForFrame(width, frame), data->y.toPixelValueForFrame(height, frame));
            break;
        }
        case TransformScaleType: {
            auto* data = static_cast<const TransformScaleData*>(function.data);
            matrix.preScale(static_cast<float>(data->x), static_cast<float>(data->y));
            break;
        }
        case TransformRotateType: {
            // The centre resolves like a translation: a calc or a
            // percentage is not a plain number.
            auto* data = static_cast<const TransformRotateData*>(function.data);
            matrix.preRotate(static_cast<float>(data->angle), data->originX.toPixelValueForFrame(width, frame),
                data->originY.toPixelValueForFrame(height, frame));
            break;
        }
        case TransformSkewType: {
            auto* data = static_cast<const TransformSkewData*>(function.data);
            matrix.preSkew(std::tan(TransformMatrixDetail::radiansOf(data->x)), std::tan(TransformMatrixDetail::radiansOf(data->y)));
            break;
        }
        default:
            RELEASE_ASSERT_NOT_REACHED();
        }
    }
    return matrix;
}

// A null frame skips the inline test and gets the group as it is. The result is null when the
// style has no transform record.
StyleTransformDataGroup* ComputedStyle::transformsFor(const Frame* frame) const
{
    // Inline boxes are not transformable.
    if (frame && frame->isFrameInline())
        return nullptr;
    return rareRecord<StyleTransformDataGroup>(RareDataKind::Transform);
}

bool ComputedStyle::transformHas3DFunction(const Frame* frame) const
{
    StyleTransformDataGroup* group = transformsFor(frame);
    return group && group->has3DFunction;
}

SkMatrix ComputedStyle::transformMatrix(LayoutUnit width, LayoutUnit height, const Frame* frame, bool applyTransforms) const
{
    // Read directly, not through transformsFor, so an inline frame is not filtered out here; a
    // caller that wants no transform passes applyTransforms as false.
    StyleTransformDataGroup* group = rareRecord<StyleTransformDataGroup>(RareDataKind::Transform);
    if (!group || !applyTransforms)
        return SkMatrix::I();
    return transformToMatrix(*group, width, height, frame);
}

} // namespace Quendril
