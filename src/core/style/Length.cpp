/*
 * Resolves lengths to pixels, writes them as text, scales them and turns relative units into fixed
 * pixels. toPixelValue computes a number and leaves the length as it is, while
 * convertFontRelativeToFixed rewrites the length, or the terms of its calc, in place. A percentage
 * is held as a fraction and a viewport unit as a number of hundredths. Several range checks and
 * the unit table depend on the order of the Type values.
 */
#include "core/style/Length.h"
#include "platform/text/ShortestNumberText.h"

#include "core/css/values/CalcData.h"
#include "platform/geometry/LayoutUnit.h"

#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cstdio>

namespace Quendril {

float Length::toPixelValue(const LayoutUnit* percentageBase, const LengthResolutionContext* context) const
{
    float number = value();
    switch (type()) {
    case Percent:
        // A value of 0.5 against a base of 200 gives 100. Without a base the result is 0, as it is
        // for relative units without a context.
        return percentageBase ? percentageBase->toFloat() * number : 0;
    case Calc:
        return calc()->evaluate(percentageBase, context).toFloat();
    case Ex:
        return context ? number * context->exSize : 0;
    case Em:
        return context ? number * context->fontSize : 0;
    case Rem:
        return context ? number * context->rootFontSize : 0;
    case Ch:
        return context ? number * context->chSize : 0;
    case Vw:
        // 10vw in a viewport 800 wide gives 10 * 800 / 100 = 80.
        return context ? number * context->viewportWidth / 100 : 0;
    case Vh:
        return context ? number * context->viewportHeight / 100 : 0;
    case Vmin:
        return context ? number * std::min(context->viewportWidth, context->viewportHeight) / 100 : 0;
    case Vmax:
        return context ? number * std::max(context->viewportWidth, context->viewportHeight) / 100 : 0;
    default:
        return number;
    }
}

} // namespace Quendril

namespace Quendril {

bool Length::isPercentFreeCalc() const
{
    return m_type == Calc && calc()->resultCategory() == kCalcLength;
}

bool Length::hasPercentage() const
{
    if (m_type == Percent)
        return true;
    if (m_type != Calc)
        return false;
    // One percentage term is enough, whatever its value, so a term of 0% counts too.
    for (const CalcProduct* product : calc()->products) {
        for (const CalcData& term : product->terms) {
            if (term.kind == CalcData::Percentage)
                return true;
        }
    }
    return false;
}

bool Length::calcEquals(const Length& other) const
{
    // Both lengths must be of type Calc. The pointer test spares the deep comparison when they
    // share one sum.
    return calc() == other.calc() || calc()->equals(*other.calc());
}

String* Length::toString() const
{
    // The type is the index, so the entries must follow the order of Type up to Number. The two
    // null slots must belong to types that the switch handles before the default case.
    static const char* const kUnits[] = {
        nullptr, nullptr, "px", "ex", "em", "rem", "ch", "vw", "vh", "vmin", "vmax", "(num)",
    };
    switch (m_type) {
    case Auto:
        return String::fromASCII("auto");
    case Percent:
        return String::fromASCII(shortestScaledNumberText(value(), 100) + "%");
    case Calc:
        return calc()->toString();
    case FitContent:
        return String::fromASCII("fit-content");
    default:
        if (m_type < 0 || m_type > Number)
            RELEASE_ASSERT_NOT_REACHED();
        return String::fromASCII(shortestNumberText(value()) + kUnits[m_type]);
    }
}

Length Length::multipliedBy(float factor) const
{
    if (m_type == Auto)
        return Length();
    if (m_type != Calc)
        return Length(value() * factor, type());
    // The factor goes into a new sum, so other lengths that hold the source keep their value.
    const CalcSum* source = calc();
    CalcSum* copy = CalcSum::create();
    copy->function = source->function;
    copy->positive = source->positive;
    copy->argumentStarts = source->argumentStarts;
    for (const CalcProduct* product : source->products) {
        CalcProduct* scaled = CalcProduct::create();
        scaled->terms = product->terms;
        scaled->operators = product->operators;
        // Multiplying each product scales the whole sum: a * b + c times 2 becomes a * b * 2 + c *
        // 2. The number of products does not change, so the copied argumentStarts still fit.
        scaled->terms.push_back(CalcData::fromNumber(factor));
        scaled->operators.push_back(CalcProduct::Multiply);
        copy->products.push_back(scaled);
    }
    return Length(copy);
}

namespace {

bool isFontRelative(Length::Type type)
{
    // Ex, Em, Rem and Ch must stay next to each other in Type for this range to hold.
    return type >= Length::Ex && type <= Length::Ch;
}

LayoutUnit fixedFontSize(const Length& size)
{
    return size.isFixed() ? LayoutUnit::fromFloat(size.value()) : LayoutUnit();
}

// Steps for ex, em, rem and ch: false (length unchanged) when the font size
// it depends on is not fixed yet.
bool convertFontRelative(Length& length, const FontRelativeConversion& conversion)
{
    Length::Type type = length.type();
    // Ch is not checked, since it uses the advance in conversion and no font size.
    if ((type == Length::Ex || type == Length::Em) && !conversion.fontSize.isFixed())
        return false;
    if (type == Length::Rem && !conversion.rootFontSize.isFixed())
        return false;
    float fontSize = fixedFontSize(conversion.fontSize).toFloat();
    float rootFontSize = fixedFontSize(conversion.rootFontSize).toFloat();
    float number = length.value();
    float pixels;
    switch (type) {
    case Length::Em:
        pixels = fontSize * number;
        break;
    case Length::Ex:
        // With a font size of 16 and a ratio of 0.5, 2ex becomes 16 * 2 * 0.5 = 16 pixels.
        pixels = fontSize * number * conversion.xHeightRatio;
        break;
    case Length::Ch:
        // The raw advance is scaled by 1/64 in double and narrowed once at the end: raw 512 is 8,
        // so 2ch gives 16.
        pixels = static_cast<float>(static_cast<double>(conversion.zeroAdvance.raw()) * 0.015625 * number);
        break;
    default:
        pixels = rootFontSize * number;
        break;
    }
    length = Length(pixels, Length::Fixed);
    return true;
}

} // namespace

void Length::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    Type kind = type();
    if (isFontRelative(kind)) {
        // The result can be ignored: a length whose font size is not fixed yet keeps its unit and
        // can be converted later.
        convertFontRelative(*this, conversion);
        return;
    }
    if (kind >= Vw && kind <= Vmax) {
        LayoutUnit side = kind == Vw ? conversion.viewportWidth
            : kind == Vh             ? conversion.viewportHeight
            : kind == Vmin           ? min(conversion.viewportWidth, conversion.viewportHeight)
                                     : max(conversion.viewportWidth, conversion.viewportHeight);
        *this = Length(side.toFloat() * value() / 100, Fixed);
        // The flag is optional and is only ever set here, so the caller has to clear it
        // beforehand.
        if (conversion.usesViewportUnits)
            *conversion.usesViewportUnits = true;
        return;
    }
    if (kind != Calc)
        return;
    // Terms are replaced inside the shared sum, so every length holding it sees the change. Only
    // font-relative terms change, and those whose font size is not fixed are left alone.
    for (CalcProduct* product : calc()->products) {
        for (CalcData& term : product->terms) {
            if (term.kind != CalcData::LengthTerm)
                continue;
            Length termLength = term.length().toLength();
            if (!isFontRelative(termLength.type()) || !convertFontRelative(termLength, conversion))
                continue;
            term = CalcData::fromLength(CSSLength(CSSLength::Px, termLength.value()));
        }
    }
}

} // namespace Quendril
