/*
 * Turns a parsed list of transform functions into typed records appended, in list order, to the
 * style's transform group. For each function, numbers and angles are first copied into float slots
 * that match the argument positions, with var() references replaced by their parsed text on the
 * way. A switch on the function kind then builds the record from the slots, or from the argument
 * list itself where a Length is needed. Functions with no two-dimensional record only set flags on
 * the group, which the first function to reach it creates.
 */
#include "core/style/StyleTransformGroup.h"

#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Quendril {

namespace StyleTransformGroupDetail {

// Compared with the resultCategory() of a calc() argument; only a sum of this category is read
// into a slot as an angle.
constexpr uint8_t kAngleCategory = 4;
// Float slots up to this count live on the stack.
constexpr size_t kStackSlots = 64;

using Kind = CSSTransformFunctionList::FunctionKind;

// Repeated calls for one style have to reach the same group, since a function may append its
// record in one call and set a flag in the next.
StyleTransformDataGroup* groupOf(ComputedStyle& style)
{
    return style.ensureRecord<StyleTransformDataGroup>(RareDataKind::Transform);
}

// The record is stored as a bare void pointer, so type is the only thing that tells a reader how
// to cast it. The two must always be passed as a matching pair.
void addFunction(ComputedStyle& style, StyleTransformDataType type, void* data)
{
    groupOf(style)->functions.append({ type, data });
}

// The argument list with member index replaced by the substituted members:
// a single member takes the place of that one, several replace them all.
CSSStyleValueList* spliceArguments(const CSSStyleValueList& current, uint64_t index, const CSSStyleValueList& substituted)
{
    // The substituted list itself is handed back here, not a copy.
    if (substituted.size() > 1)
        return const_cast<CSSStyleValueList*>(&substituted);
    // A new list is built because the parsed one is const and has to keep its var() reference,
    // which may resolve to something else in another scope.
    CSSStyleValueList* list = CSSStyleValueList::create(current.separator());
    for (uint64_t i = 0; i < current.size(); ++i)
        list->append(i == index ? substituted.at(0) : current.at(i));
    return list;
}

// Returns false when the argument cannot be read as a length. The index is not checked here, so
// callers compare it with the argument count first.
bool lengthOf(const CSSStyleValueList& arguments, uint64_t index, Length& out)
{
    return CSSStyleValuePair::valueToLength(arguments.at(index), out);
}

} // namespace StyleTransformGroupDetail

void toTransformDataGroup(const CSSTransformFunctionList& list, const CustomPropertyScope& scope, ComputedStyle& style)
{
    using namespace StyleTransformGroupDetail;
    for (uint64_t f = 0; f < list.size(); ++f) {
        const CSSTransformFunctionList::Entry& entry = list.at(f);
        uint32_t kind = entry.kind;
        const CSSStyleValueList* arguments = entry.arguments;
        // A function that arrived without arguments reads its slots as 0.
        if (!arguments)
            arguments = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);

        // Slot i holds the numeric value of argument i. An argument that is neither a number nor
        // an angle leaves its slot at 0.
        float stackSlots[kStackSlots] = {};
        std::vector<float> heapSlots;
        float* slots = stackSlots;
        auto sizeSlots = [&](uint64_t count) {
            if (count <= kStackSlots) {
                slots = stackSlots;
                std::fill(stackSlots, stackSlots + kStackSlots, 0.0f);
            } else {
                // The pointer is taken after assign, which may move the vector's storage.
                heapSlots.assign(count, 0.0f);
                slots = heapSlots.data();
            }
        };
        sizeSlots(arguments->size());

        // The index advances at the end of the body and not in the loop header, so that a
        // substituted argument can be read again at the same position.
        for (uint64_t i = 0; i < arguments->size();) {
            const CSSStyleValuePair& argument = arguments->at(i);
            switch (argument.valueKind) {
            case CSSStyleValuePair::kNumber:
                slots[i] = argument.floatValue();
                break;
            case CSSStyleValuePair::kAngle:
                slots[i] = CSSAngle::fromPayload(argument.value).toDegreeValue();
                break;
            case CSSStyleValuePair::kCalc: {
                auto* calc = reinterpret_cast<const CalcSum*>(argument.value);
                // A null sum or one of another category leaves the slot at 0.
                if (calc && calc->resultCategory() == kAngleCategory)
                    slots[i] = calc->angleValue().toDegreeValue();
                break;
            }
            case CSSStyleValuePair::kVariableReference: {
                std::string text = resolveVariablePairText(scope, argument);
                // The text is parsed as arguments of the same function kind, into a list with the
                // separator of the one it will join.
                CSSStyleValueList* substituted = CSSStyleValueList::create(arguments->separator());
                // A text that parses to nothing, or that still refers to a
                // custom property (a reference left as written), ends the
                // conversion of the list here.
                if (!parseTransformArguments(kind, text, false, substituted) || !substituted->size())
                    return;
                for (uint64_t j = 0; j < substituted->size(); ++j) {
                    if (substituted->at(j).valueKind == CSSStyleValuePair::kVariableReference)
                        return;
                }
                // One substitute leaves the argument count as it was, so the slots already filled
                // are kept.
                bool resize = substituted->size() > 1;
                arguments = spliceArguments(*arguments, i, *substituted);
                if (resize)
                    sizeSlots(arguments->size());
                // This cannot loop forever, because a substitute that still holds a reference has
                // returned above.
                continue; // the new argument i is examined again
            }
            default:
                // Lengths and percentages are read at conversion.
                break;
            }
            ++i;
        }

        uint64_t count = arguments->size();
        switch (kind) {
        case Kind::Matrix: {
            auto* data = new TransformMatrixData;
            data->a = slots[0];
            data->b = slots[1];
            data->c = slots[2];
            data->d = slots[3];
            data->e = slots[4];
            data->f = slots[5];
            addFunction(style, TransformMatrixType, data);
            // The flag stays clear only for a uniform scale with a translation: matrix(2, 0, 0, 2,
            // 10, 5) does not set it, while matrix(2, 0, 0, 3, 0, 0) does because a and d differ.
            if (!(slots[0] == slots[3] && slots[1] == 0 && slots[2] == 0))
                groupOf(style)->hasRotateOrSkew = 1;
            break;
        }
        case Kind::Translate:
        case Kind::Translate3d: {
            Length x;
            Length y(0, Length::Fixed);
            // The first argument is required and a missing second one means 0. A length that
            // cannot be read drops this function alone, and the loop goes on with the next.
            if (!count || !lengthOf(*arguments, 0, x) || (count > 1 && !lengthOf(*arguments, 1, y)))
                break;
            auto* data = new TransformTranslateData;
            data->x = x;
            data->y = y;
            // The third argument is never read; x and y are still stored below as an ordinary
            // translation.
            if (kind == Kind::Translate3d) {
                groupOf(style)->has3DFunction = 1;
                QUENDRIL_LOG_WARN("Unsupported css function: translate3d");
            }
            addFunction(style, TransformTranslateType, data);
            break;
        }
        case Kind::TranslateX:
        case Kind::TranslateY: {
            Length length;
            if (!count || !lengthOf(*arguments, 0, length))
                break;
            auto* data = new TransformTranslateData;
            data->x = kind == Kind::TranslateX ? length : Length(0, Length::Fixed);
            data->y = kind == Kind::TranslateY ? length : Length(0, Length::Fixed);
            addFunction(style, TransformTranslateType, data);
            break;
        }
        // Adds no record, only the flag, and that even for a zero depth. The warning is held back
        // for a fixed zero written as a length, such as translateZ(0px).
        case Kind::TranslateZ: {
            groupOf(style)->has3DFunction = 1;
            Length depth;
            bool zero = count && arguments->at(0).valueKind == CSSStyleValuePair::kLength && lengthOf(*arguments, 0, depth)
                && depth.isFixed() && depth.value() == 0;
            if (!zero)
                QUENDRIL_LOG_WARN("Unsupported css function: translateZ");
            break;
        }
        case Kind::Scale: {
            if (count != 1 && count != 2)
                RELEASE_ASSERT_NOT_REACHED();
            auto* data = new TransformScaleData;
            data->x = slots[0];
            // scale(2) stores 2 and 2, scale(2, 3) stores 2 and 3.
            data->y = count == 2 ? slots[1] : slots[0];
            addFunction(style, TransformScaleType, data);
            break;
        }
        case Kind::ScaleX:
        case Kind::ScaleY: {
            auto* data = new TransformScaleData;
            // The axis that is not named keeps the neutral factor 1, not 0, which would collapse
            // the box.
            data->x = kind == Kind::ScaleX ? slots[0] : 1.0f;
            data->y = kind == Kind::ScaleY ? slots[0] : 1.0f;
            addFunction(style, TransformScaleType, data);
            break;
        }
        case Kind::Rotate: {
            Length originX(0, Length::Fixed);
            Length originY(0, Length::Fixed);
            // The centre is optional and defaults to 0, 0. If a given coordinate cannot be read,
            // the whole rotation is left out.
            if ((count > 1 && !lengthOf(*arguments, 1, originX)) || (count > 2 && !lengthOf(*arguments, 2, originY)))
                break;
            auto* data = new TransformRotateData;
            data->angle = slots[0];
            data->originX = originX;
            data->originY = originY;
            addFunction(style, TransformRotateType, data);
            groupOf(style)->hasRotateOrSkew = 1;
            break;
        }
        case Kind::Skew:
        case Kind::SkewX:
        case Kind::SkewY: {
            auto* data = new TransformSkewData;
            // For skewY the only argument belongs to y, and x keeps its default of 0. skew(10deg)
            // gives x 10 and y 0, as the single argument is not repeated the way scale does it.
            if (kind == Kind::SkewY) {
                data->y = slots[0];
            } else {
                data->x = slots[0];
                data->y = kind == Kind::Skew && count == 2 ? slots[1] : 0.0f;
            }
            addFunction(style, TransformSkewType, data);
            groupOf(style)->hasRotateOrSkew = 1;
            break;
        }
        default: {
            // No record is added, but both flags are set, so the group still shows that something
            // beyond a plain translation or scale was asked for.
            StyleTransformDataGroup* group = groupOf(style);
            group->hasRotateOrSkew = 1;
            group->has3DFunction = 1;
            QUENDRIL_LOG_WARN("Unsupported Unsupported transform function: [%d]", static_cast<int>(kind));
            break;
        }
        }
    }
}

} // namespace Quendril
