/*
 * Reduces transform text to one matrix in stages: the value parser builds a function list,
 * argumentNumbers turns each function's arguments into plain doubles, and functionMatrix makes a
 * matrix from them. readTransformListMatrix runs these stages and multiplies the matrices. It
 * works on a local matrix and flag, so the caller's two outputs are written only on full success
 * and keep their values otherwise.
 */
#include "core/css/values/TransformListMatrix.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/StyleValueParsers.h"

#include <cmath>
#include <vector>

namespace Quendril {

namespace {

    constexpr double kPi = 3.14159265358979323846;

    // The arguments of one function as plain numbers: angles in radians,
    // lengths in pixels. False for a length or angle that needs more than
    // the text (a relative unit, a percentage, calc, a variable).
    bool argumentNumbers(const CSSStyleValueList* arguments, std::vector<double>& out)
    {
        // No argument list counts as no numbers, which leaves functionMatrix to its fallbacks.
        if (!arguments)
            return true;
        for (uint64_t i = 0; i < arguments->size(); ++i) {
            const CSSStyleValuePair& pair = arguments->at(i);
            switch (pair.valueKind) {
            case CSSStyleValuePair::kNumber:
                out.push_back(pair.floatValue());
                break;
            case CSSStyleValuePair::kAngle:
                out.push_back(CSSAngle::fromPayload(pair.value).toDegreeValue() * kPi / 180);
                break;
            case CSSStyleValuePair::kLength: {
                CSSLength length = CSSLength::fromPayload(pair.value);
                double scale;
                // An inch is 96 pixels and the other absolute units follow from it: 9pt gives 9 *
                // 96 / 72 = 12 pixels. A unit not listed stops the reading.
                switch (length.unit()) {
                case CSSLength::Px:
                    scale = 1;
                    break;
                case CSSLength::In:
                    scale = 96;
                    break;
                case CSSLength::Cm:
                    scale = 96 / 2.54;
                    break;
                case CSSLength::Mm:
                    scale = 96 / 25.4;
                    break;
                case CSSLength::Pt:
                    scale = 96.0 / 72;
                    break;
                case CSSLength::Pc:
                    scale = 16;
                    break;
                default:
                    return false;
                }
                out.push_back(length.number() * scale);
                break;
            }
            default:
                // Numbers already pushed stay in out, so the caller must drop the vector after
                // false.
                return false;
            }
        }
        return true;
    }

    double argumentOr(const std::vector<double>& values, size_t index, double fallback)
    {
        return index < values.size() ? values[index] : fallback;
    }

    // x grows by y * tan(radiansX) and y by x * tan(radiansY): 45 degrees for x moves (0, 10) to
    // (10, 10). The cells not set here rely on a new matrix being the identity.
    SkMatrix44 skewMatrix(double radiansX, double radiansY)
    {
        SkMatrix44 skew;
        skew.set(0, 1, std::tan(radiansX));
        skew.set(1, 0, std::tan(radiansY));
        return skew;
    }

    // The matrix of one function; is2D cleared for a 3D one.
    SkMatrix44 functionMatrix(uint32_t kind, const std::vector<double>& v, bool& is2D)
    {
        using List = CSSTransformFunctionList;
        // Returned unchanged for an unknown kind or a perspective depth of 0.
        SkMatrix44 m;
        switch (kind) {
        case List::Matrix: {
            // Row and column for each argument, running down the columns: argument 1 goes to row
            // 1, column 0, and the last two are the offsets in column 3.
            const int cells[6][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 3 }, { 1, 3 } };
            for (size_t i = 0; i < 6; ++i)
                m.set(cells[i][0], cells[i][1], argumentOr(v, i, 0));
            break;
        }
        case List::Matrix3d:
            // Also in column order: value 12 lands in row 0, column 3. Indices divisible by 5 (0,
            // 5, 10, 15) form the diagonal, hence their fallback of 1.
            for (size_t i = 0; i < 16; ++i)
                m.set(static_cast<int>(i % 4), static_cast<int>(i / 4),
                    argumentOr(v, i, i % 5 ? 0 : 1));
            is2D = false;
            break;
        case List::Translate:
            m.setTranslate(argumentOr(v, 0, 0), argumentOr(v, 1, 0), 0);
            break;
        case List::Translate3d:
            m.setTranslate(argumentOr(v, 0, 0), argumentOr(v, 1, 0), argumentOr(v, 2, 0));
            is2D = false;
            break;
        case List::TranslateX:
            m.setTranslate(argumentOr(v, 0, 0), 0, 0);
            break;
        case List::TranslateY:
            m.setTranslate(0, argumentOr(v, 0, 0), 0);
            break;
        case List::TranslateZ:
            m.setTranslate(0, 0, argumentOr(v, 0, 0));
            is2D = false;
            break;
        case List::Scale:
            // A single factor serves both axes: scale(2) gives 2 and 2, scale(2, 3) gives 2 and 3.
            m.setScale(argumentOr(v, 0, 1), argumentOr(v, 1, argumentOr(v, 0, 1)), 1);
            break;
        case List::Scale3d:
            m.setScale(argumentOr(v, 0, 1), argumentOr(v, 1, 1), argumentOr(v, 2, 1));
            is2D = false;
            break;
        case List::ScaleX:
            m.setScale(argumentOr(v, 0, 1), 1, 1);
            break;
        case List::ScaleY:
            m.setScale(1, argumentOr(v, 0, 1), 1);
            break;
        case List::ScaleZ:
            m.setScale(1, 1, argumentOr(v, 0, 1));
            is2D = false;
            break;
        case List::Rotate: {
            // rotate(angle, cx, cy) turns about the point (cx, cy).
            double cx = argumentOr(v, 1, 0), cy = argumentOr(v, 2, 0);
            // The product is translate(c) * rotation * translate(-c). Its rightmost factor acts
            // first, so the centre moves to the origin, the turn happens there, and the centre
            // moves back.
            m.setTranslate(cx, cy, 0);
            SkMatrix44 rotation;
            rotation.setRotateAbout(0, 0, 1, argumentOr(v, 0, 0));
            m.preConcat(rotation);
            m.preTranslate(-cx, -cy, 0);
            break;
        }
        case List::Rotate3d:
            m.setRotateAbout(
                argumentOr(v, 0, 0), argumentOr(v, 1, 0), argumentOr(v, 2, 0), argumentOr(v, 3, 0));
            is2D = false;
            break;
        case List::Skew:
            m = skewMatrix(argumentOr(v, 0, 0), argumentOr(v, 1, 0));
            break;
        case List::SkewX:
            m = skewMatrix(argumentOr(v, 0, 0), 0);
            break;
        case List::SkewY:
            m = skewMatrix(0, argumentOr(v, 0, 0));
            break;
        case List::Perspective: {
            // A point at depth z gets w = 1 - z / depth: for depth 100 and z 50, w is 0.5, and
            // dividing by it doubles x and y.
            double depth = argumentOr(v, 0, 0);
            // A depth of 0 has no perspective at all.
            if (depth != 0)
                m.set(3, 2, -1 / depth);
            is2D = false;
            break;
        }
        default:
            break;
        }
        return m;
    }

} // namespace

TransformListReading readTransformListMatrix(
    const char* text, size_t length, SkMatrix44& matrix, bool& is2D)
{
    CSSValueTokenList words;
    tokenizeCSSValue(words, text, length, nullptr, 0, false, false);
    CSSStyleValuePair pair;
    if (!updateValueTransform(pair, words))
        return TransformListReading::Invalid;
    // The cast below is valid only for this kind, so the check must come first.
    if (pair.valueKind != CSSStyleValuePair::kTransformList)
        return TransformListReading::NotAList;
    auto* functions = reinterpret_cast<const CSSTransformFunctionList*>(pair.value);
    SkMatrix44 result;
    bool flat = true;
    for (uint64_t i = 0; i < functions->size(); ++i) {
        const CSSTransformFunctionList::Entry& entry = functions->at(i);
        std::vector<double> numbers;
        if (!argumentNumbers(entry.arguments, numbers))
            return TransformListReading::RelativeLength;
        // preConcat puts the new matrix on the right: with translateX(10px) scale(2), x = 3
        // becomes 6, then 16. The flag is only ever cleared, so one 3D function, even
        // translateZ(0px), makes the whole list 3D.
        result.preConcat(functionMatrix(entry.kind, numbers, flat));
    }
    matrix = result;
    is2D = flat;
    return TransformListReading::Matrix;
}

} // namespace Quendril
