/*
 * Checks, evaluates, compares and writes out calc(), min(), max() and clamp() expressions. An
 * expression is a CalcSum of CalcProduct objects, a product joins CalcData terms with operators,
 * and a term may hold another CalcSum, so the work recurses through the three. resultCategory
 * tells what kind of value an expression has, or that it mixes kinds that do not combine. Lengths
 * and percentages are computed by evaluate in 64ths of a pixel held as 32-bit integers; numbers,
 * angles and times are read by numberValue, angleValue and timeValue in floating point.
 */
#include "core/css/values/CalcData.h"
#include "platform/text/ShortestNumberText.h"

#include "core/style/Length.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Quendril {

namespace {

// A term kind outside 2 to 7 can only come from a programming error.
[[noreturn]] void badTermKind(const char* function, int line)
{
    logWithLocation(LogPriorityError, "CalcData", function, line, "RELEASE_ASSERT_NOT_REACHED");
    abort();
}

void appendFloat(std::string& out, float number)
{
    out += shortestNumberText(number);
}

// Addends of opposite sign cannot overflow, so the sign of a alone tells which end to clamp to.
int32_t saturatingAdd(int32_t a, int32_t b)
{
    int32_t result;
    if (__builtin_add_overflow(a, b, &result))
        return a >= 0 ? LayoutUnit::kMax : LayoutUnit::kMin;
    return result;
}

} // namespace

// units counts 64ths of a pixel and is cut toward zero: 10.3 pixels arrive as about 659.2 and give
// 659. NaN becomes 0 and values out of range are clamped before the cast, which would be undefined
// for them. The comparison is in double because 2147483647 has no exact float.
LayoutUnit calcLayoutUnitFromFloat(float units)
{
    if (units != units)
        return LayoutUnit::fromRaw(0);
    if (static_cast<double>(units) >= 2147483647.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    if (static_cast<double>(units) <= -2147483648.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMin);
    return LayoutUnit::fromRaw(static_cast<int32_t>(units));
}

// The float's bit pattern sits in the low 32 bits of payload; floatValue copies it back out.
CalcData CalcData::fromNumber(float number)
{
    CalcData data;
    data.kind = Number;
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof(bits));
    data.payload = bits;
    return data;
}

CalcData CalcData::fromLength(const CSSLength& length)
{
    CalcData data;
    data.kind = LengthTerm;
    data.payload = length.toPayload();
    return data;
}

CalcData CalcData::fromAngle(const CSSAngle& angle)
{
    CalcData data;
    data.kind = Angle;
    data.payload = angle.toPayload();
    return data;
}

// A time needs both fields: payload holds only the unit, and number the count.
CalcData CalcData::fromTime(const CSSTime& time)
{
    CalcData data;
    data.kind = Time;
    data.payload = time.unitPayload();
    data.number = time.number();
    return data;
}

// Holds a fraction, so 50% is 0.5; toString multiplies by 100 again.
CalcData CalcData::fromPercentage(float fraction)
{
    CalcData data = fromNumber(fraction);
    data.kind = Percentage;
    return data;
}

CalcData CalcData::fromNested(CalcSum* sum)
{
    CalcData data;
    data.kind = Nested;
    data.payload = reinterpret_cast<uintptr_t>(sum);
    return data;
}

float CalcData::floatValue() const
{
    uint32_t bits = static_cast<uint32_t>(payload);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

CSSTime CalcData::time() const
{
    return CSSTime(static_cast<CSSTime::Unit>(static_cast<uint32_t>(payload)), number);
}

// A kind other than Nested is returned as the category, so the two numberings must stay aligned.
uint8_t CalcData::category() const
{
    return kind == Nested ? nested()->resultCategory() : kind;
}

LayoutUnit CalcData::evaluate(const LayoutUnit* percentageBase, const LengthResolutionContext* context) const
{
    switch (kind) {
    case LengthTerm: {
        Length resolved = length().toLength();
        float pixels = resolved.isFixed() ? resolved.value() : resolved.toPixelValue(percentageBase, context);
        return calcLayoutUnitFromFloat(pixels * 64);
    }
    case Percentage: {
        // Without a base, percentages count as 0. With a base of 200px, raw 12800, 25% gives 200 *
        // 0.25 * 64 = 3200, which is 50px.
        float base = percentageBase ? static_cast<float>(percentageBase->raw()) : 0;
        return calcLayoutUnitFromFloat(base / 64 * floatValue() * 64);
    }
    case Nested:
        return nested()->evaluate(percentageBase, context);
    // Numbers, angles and times are no lengths; CalcProduct::evaluate handles a plain number
    // itself instead of calling this.
    default:
        return LayoutUnit::fromRaw(0);
    }
}

String* CalcData::toString() const
{
    switch (kind) {
    case Number: {
        std::string text;
        appendFloat(text, floatValue());
        return String::fromASCII(text);
    }
    case LengthTerm:
        return length().toString();
    case Angle:
        return angle().toString();
    case Time:
        return time().toString();
    case Percentage: {
        return String::fromASCII(shortestScaledNumberText(floatValue(), 100) + "%");
    }
    case Nested: {
        std::string text;
        nested()->appendText(text, true);
        return String::fromASCII(text);
    }
    default:
        badTermKind("toString", __LINE__);
    }
}

bool CalcData::equals(const CalcData& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Number:
    case Percentage:
        return floatValue() == other.floatValue();
    case LengthTerm:
        return length() == other.length();
    case Angle:
        return angle().unit() == other.angle().unit() && angle().number() == other.angle().number();
    // No conversion between units: two equally long times in different units are not equal.
    case Time:
        return static_cast<uint32_t>(payload) == static_cast<uint32_t>(other.payload) && number == other.number;
    case Nested:
        return nested()->equals(*other.nested());
    default:
        badTermKind("equals", __LINE__);
    }
}

CalcProduct* CalcProduct::create()
{
    void* memory = GC_MALLOC(sizeof(CalcProduct));
    RELEASE_ASSERT(memory);
    return new (memory) CalcProduct();
}

// Folds the terms from left to right. A valid product holds at most one term that is not a number,
// and never after a division sign: 2 * 10px / 4 goes from number to length and stays length, while
// 10px * 10px is invalid. operators[i - 1] stands between terms i - 1 and i, so there must be one
// operator fewer than terms.
uint8_t CalcProduct::resultCategory() const
{
    if (terms.empty())
        return kCalcInvalid;
    uint8_t running = terms[0].category();
    for (size_t i = 1; i < terms.size(); ++i) {
        const CalcData& term = terms[i];
        uint8_t category = term.category();
        if (operators[i - 1] == Multiply) {
            if (running == kCalcNumber)
                running = category;
            else if (category != kCalcNumber)
                return kCalcInvalid;
        } else {
            if (category != kCalcNumber)
                return kCalcInvalid;
            // The category is number here, so a term that is not a Number must be a nested sum.
            // Division by zero makes the product invalid.
            bool zero = term.kind == CalcData::Number ? term.floatValue() == 0 : term.nested()->numberValue() == 0;
            if (zero)
                return kCalcInvalid;
        }
    }
    return running;
}

// Works from left to right and cuts each step to 64ths of a pixel, so the order of terms matters:
// 10px / 3 * 3 goes from raw 640 to 213 to 639, just under 10px.
LayoutUnit CalcProduct::evaluate(const LayoutUnit* percentageBase, const LengthResolutionContext* context) const
{
    if (terms.empty())
        return LayoutUnit::fromRaw(0);
    const CalcData& first = terms[0];
    // A leading number is scaled like pixels, because CalcData::evaluate would give 0 for it.
    LayoutUnit result = first.kind == CalcData::Number ? calcLayoutUnitFromFloat(first.floatValue() * 64)
                                                       : first.evaluate(percentageBase, context);
    for (size_t i = 1; i < terms.size(); ++i) {
        const CalcData& term = terms[i];
        float running = static_cast<float>(result.raw()) / 64;
        // A plain number keeps its full precision as a factor; 0.001 cut to 64ths would become 0.
        // Other terms pass through evaluate and are cut.
        float factor = term.kind == CalcData::Number ? term.floatValue()
                                                     : static_cast<float>(term.evaluate(percentageBase, context).raw()) / 64;
        float next = operators[i - 1] == Multiply ? running * factor * 64 : running / factor * 64;
        // A factor of zero in a division gives infinity or NaN, which the conversion turns into a
        // limit or 0.
        result = calcLayoutUnitFromFloat(next);
    }
    return result;
}

String* CalcProduct::toString() const
{
    std::string text;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i)
            text += operators[i - 1] == Multiply ? " * " : " / ";
        text += terms[i].toString()->toUTF8String();
    }
    return String::fromUTF8(text);
}

bool CalcProduct::equals(const CalcProduct& other) const
{
    if (operators.size() != other.operators.size() || terms.size() != other.terms.size())
        return false;
    for (size_t i = 0; i < operators.size(); ++i) {
        if (operators[i] != other.operators[i])
            return false;
    }
    for (size_t i = 0; i < terms.size(); ++i) {
        if (!terms[i].equals(other.terms[i]))
            return false;
    }
    return true;
}

CalcSum* CalcSum::create(const std::string& functionName)
{
    void* memory = GC_MALLOC(sizeof(CalcSum));
    RELEASE_ASSERT(memory);
    CalcSum* sum = new (memory) CalcSum();
    if (functionName == "max")
        sum->function = Max;
    else if (functionName == "min")
        sum->function = Min;
    else if (functionName == "clamp")
        sum->function = Clamp;
    return sum;
}

size_t CalcSum::argumentCount() const
{
    switch (function) {
    case Max:
    case Min:
        return 2;
    case Clamp:
        return 3;
    default:
        return 1;
    }
}

// Lengths and percentages may be added and together count as a percentage, as in 50% + 10px, since
// the result then depends on a base. Other mixtures, such as 10px + 2, are invalid.
uint8_t CalcSum::resultCategory() const
{
    if (products.empty())
        return kCalcInvalid;
    uint8_t running = products[0]->resultCategory();
    for (size_t i = 1; i < products.size(); ++i) {
        uint8_t category = products[i]->resultCategory();
        if (category == running)
            continue;
        bool lengthAndPercentage = (running == kCalcLength || running == kCalcPercentage)
            && (category == kCalcLength || category == kCalcPercentage);
        if (!lengthAndPercentage)
            return kCalcInvalid;
        running = kCalcPercentage;
    }
    return running;
}

LayoutUnit CalcSum::evaluate(const LayoutUnit* percentageBase, const LengthResolutionContext* context) const
{
    auto sumOfRange = [&](size_t from, size_t to) {
        int32_t total = 0;
        for (size_t i = from; i < to && i < products.size(); ++i)
            total = saturatingAdd(total, products[i]->evaluate(percentageBase, context).raw());
        return total;
    };
    // argumentStarts holds the index of each argument's first product. clamp(1px, 2px + 3px, 9px)
    // has four products and starts 0, 1 and 3, so the ranges are 0 to 1, 1 to 3 and 3 to 4, ends
    // excluded. A missing start reads as the end of the list, which makes that argument's range
    // empty and its sum 0.
    auto argumentStart = [&](size_t argument) -> size_t {
        return argument < argumentStarts.size() ? static_cast<size_t>(argumentStarts[argument]) : products.size();
    };

    int32_t raw;
    switch (function) {
    case Max:
    case Min: {
        // Whole pixels, truncated toward zero. With one argument the
        // result is that argument.
        int32_t first = sumOfRange(0, argumentStart(1)) / 64;
        if (argumentStarts.size() < 2) {
            raw = first * 64;
            break;
        }
        int32_t second = sumOfRange(argumentStart(1), products.size()) / 64;
        raw = (function == Max ? std::max(first, second) : std::min(first, second)) * 64;
        break;
    }
    case Clamp: {
        int32_t minimum = sumOfRange(0, argumentStart(1)) / 64;
        int32_t value = sumOfRange(argumentStart(1), argumentStart(2)) / 64;
        int32_t maximum = sumOfRange(argumentStart(2), products.size()) / 64;
        // The minimum is applied last and wins over a smaller maximum: clamp(30px, 50px, 20px)
        // gives 20, then 30.
        raw = std::max(minimum, std::min(value, maximum)) * 64;
        break;
    }
    default:
        // A plain sum keeps its 64ths; the branches above cut to whole pixels.
        raw = sumOfRange(0, products.size());
        break;
    }
    // Negating through float clamps the lowest raw value to kMax, where integer negation would
    // overflow.
    if (!positive)
        return calcLayoutUnitFromFloat(static_cast<float>(raw) / 64 * -1 * 64);
    return LayoutUnit::fromRaw(raw);
}

namespace {

// The value of a product for the plain-number, angle and time readings:
// each term contributes its number, degrees or milliseconds.
template<typename Number, typename TermValue>
Number productValue(const CalcProduct& product, TermValue termValue)
{
    Number value = 0;
    for (size_t i = 0; i < product.terms.size(); ++i) {
        Number term = termValue(product.terms[i]);
        if (!i)
            value = term;
        else if (product.operators[i - 1] == CalcProduct::Multiply)
            value *= term;
        else
            value /= term;
    }
    return value;
}

template<typename Number, typename TermValue>
Number sumValue(const CalcSum& sum, TermValue termValue)
{
    Number total = 0;
    for (const CalcProduct* product : sum.products)
        total += productValue<Number>(*product, termValue);
    return sum.positive ? total : -total;
}

} // namespace

// The category check of a product uses this to spot a nested divisor that comes to zero.
float CalcSum::numberValue() const
{
    return sumValue<float>(*this, [](const CalcData& term) -> float {
        switch (term.kind) {
        case CalcData::Number:
            return term.floatValue();
        case CalcData::Nested:
            return term.nested()->numberValue();
        default:
            return 0;
        }
    });
}

// Angle terms are turned into degrees first, while plain numbers stay bare factors: 90deg * 2
// gives 180. The result carries the unit None with its number in degrees, which the nested case
// relies on when it reads number() without converting.
CSSAngle CalcSum::angleValue() const
{
    float degrees = sumValue<float>(*this, [](const CalcData& term) -> float {
        switch (term.kind) {
        case CalcData::Number:
            return term.floatValue();
        case CalcData::Angle:
            return term.angle().toDegreeValue();
        case CalcData::Nested:
            return term.nested()->angleValue().number();
        default:
            return 0;
        }
    });
    return CSSAngle(CSSAngle::None, degrees);
}

// Works like angleValue, but in milliseconds and in double; the nested case reads number() and so
// depends on the Ms result below.
CSSTime CalcSum::timeValue() const
{
    double milliseconds = sumValue<double>(*this, [](const CalcData& term) -> double {
        switch (term.kind) {
        case CalcData::Number:
            return term.floatValue();
        case CalcData::Time:
            return term.time().toTimeValue();
        case CalcData::Nested:
            return term.nested()->timeValue().number();
        default:
            return 0;
        }
    });
    return CSSTime(CSSTime::Ms, milliseconds);
}

void CalcSum::appendText(std::string& out, bool nested) const
{
    if (nested && !positive)
        out += '-';
    switch (function) {
    case Max:
        out += "max(";
        break;
    case Min:
        out += "min(";
        break;
    case Clamp:
        out += "clamp(";
        break;
    default:
        out += nested ? "(" : "calc(";
        break;
    }
    size_t nextArgument = 1;
    for (size_t i = 0; i < products.size(); ++i) {
        std::string product = products[i]->toString()->toUTF8String();
        bool argumentBegins = nextArgument < argumentStarts.size() && argumentStarts[nextArgument] == i;
        if (!i) {
            out += product;
        } else if (argumentBegins) {
            ++nextArgument;
            out += ", ";
            out += product;
        } else if (!product.empty() && product[0] == '-') {
            // The product's own sign becomes the operator: 10px followed by -5px is written "10px
            // - 5px", not "10px + -5px". The first product and those that begin an argument keep
            // their sign.
            out += " - ";
            out.append(product, 1, std::string::npos);
        } else if (!product.empty() && product[0] == '+') {
            out += " + ";
            out.append(product, 1, std::string::npos);
        } else {
            out += " + ";
            out += product;
        }
    }
    out += ')';
}

String* CalcSum::toString() const
{
    std::string text;
    appendText(text, false);
    return String::fromUTF8(text);
}

bool CalcSum::equals(const CalcSum& other) const
{
    // min() and max() of the same products, or a group added and the same
    // group subtracted, are different expressions; so is the same list of
    // products split into arguments differently.
    if (function != other.function || positive != other.positive || products.size() != other.products.size())
        return false;
    // Entry 0 is always the first product, recorded or not.
    size_t splits = argumentStarts.empty() ? 0 : argumentStarts.size() - 1;
    size_t otherSplits = other.argumentStarts.empty() ? 0 : other.argumentStarts.size() - 1;
    if (splits != otherSplits)
        return false;
    // min(1px, 2px + 3px) has starts 0 and 1, min(1px + 2px, 3px) has 0 and 2; their products
    // match and only this loop tells them apart.
    for (size_t i = 1; i <= splits; ++i) {
        if (argumentStarts[i] != other.argumentStarts[i])
            return false;
    }
    // Products are compared in order, so 10px + 5px differs from 5px + 10px.
    for (size_t i = 0; i < products.size(); ++i) {
        if (!products[i]->equals(*other.products[i]))
            return false;
    }
    return true;
}

} // namespace Quendril
