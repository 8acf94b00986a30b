/*
 * Puts the constant values and the global functions for number parsing, number tests and indirect
 * eval on a global object, and holds the parsers themselves. The natives convert their arguments
 * to strings or numbers first, which may run user code, and then pass plain UTF-16 units to
 * `parseIntOfUnits` or `parseFloatPrefix`, which need no engine state. Both parsers skip white
 * space, read a sign, take the longest valid prefix and ignore the rest, answering NaN when
 * nothing valid is found. Decimal text that needs careful rounding goes to the C library under a
 * fixed "C" locale shared by both.
 */
#include "runtime/builtins/BuiltinGlobalFunctions.h"

#include "runtime/builtins/BuiltinURIFunctions.h"

#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/DynamicFunctionSource.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace Kestrone {

namespace {

// Copies the string into one contiguous run of 16-bit units, the form the parsers take, whatever
// way the string stores its characters.
std::u16string unitsOf(String* string)
{
    std::u16string units;
    units.reserve(string->length());
    for (size_t index = 0; index < string->length(); index++)
        units.push_back(string->charAt(index));
    return units;
}

// Answers `length` when there is nothing but white space, so callers must test the position before
// reading a unit.
size_t skipLeadingWhiteSpace(const char16_t* units, size_t length)
{
    size_t start = 0;
    while (start < length && isWhiteSpaceOrLineTerminator(units[start]))
        start++;
    return start;
}

// Letters of either case count from 10, so 'z' is 35, the highest digit of radix 36. The answer 99
// for anything else is above every permitted radix, so the one test `digitValue(unit) < radix`
// rejects both foreign characters and digits too large for the radix.
int digitValue(char16_t unit)
{
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'z')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'Z')
        return unit - 'A' + 10;
    return 99;
}

// Created on first use and kept for the life of the process. Passing it explicitly to strtod_l
// avoids changing the process locale, which other threads may be using.
locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

Value argumentOrUndefined(size_t argc, Value* argv, size_t index)
{
    return index < argc ? argv[index] : Value();
}

Value builtinParseInt(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // An int32 read in base 10 (no radix, 0 or 10) is itself: its text is
    // its decimal digits after an optional minus sign. Neither conversion
    // below can run user code for such arguments.
    Value first = argumentOrUndefined(argc, argv, 0);
    // parseInt(-42, 10) returns -42 here at once. A double must not take this path, since its text
    // can hold an exponent: 1e21 becomes "1e+21", and parsing stops at the 'e' with 1.
    if (first.isInt32()) {
        Value radixValue = argumentOrUndefined(argc, argv, 1);
        if (radixValue.isUndefined() || (radixValue.isInt32() && (radixValue.asInt32() == 10 || !radixValue.asInt32())))
            return first;
    }
    // The string conversion comes before the radix conversion because both can call user code or
    // throw, and scripts can observe the order.
    String* input = argumentOrUndefined(argc, argv, 0).toString(state);
    double radixNumber = argumentOrUndefined(argc, argv, 1).toNumber(state);
    // ToInt32 of the radix.
    int32_t radix = 0;
    // NaN and the infinities leave the radix at 0, which means the default.
    if (std::isfinite(radixNumber)) {
        double truncated = std::trunc(radixNumber);
        // Reduces the number modulo 2^32, then reads it as signed. 4294967298 gives 2, so it
        // parses as binary; -1 gives 4294967295 and then -1 again, which the parser rejects. fmod
        // keeps the sign of its first operand, so a negative remainder is raised before the
        // unsigned cast, which would be undefined for a negative value out of range.
        double modulo = std::fmod(truncated, 4294967296.0);
        if (modulo < 0)
            modulo += 4294967296.0;
        radix = static_cast<int32_t>(static_cast<uint32_t>(modulo));
    }
    std::u16string units = unitsOf(input);
    return Value(parseIntOfUnits(units.data(), units.size(), radix));
}

// The string conversion is the one step that can throw or run user code; the parser then works on
// a private copy of the units.
Value builtinParseFloat(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    std::u16string units = unitsOf(argumentOrUndefined(argc, argv, 0).toString(state));
    return Value(parseFloatPrefix(units.data(), units.size()));
}

// Indirect eval: a string argument runs as a script of the realm (sloppy
// code's vars become global properties, strict code's stay in a record of
// its own) and its completion value is the answer; any other argument is
// the answer itself.
Value builtinEval(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // Only primitive strings are run. A String object is returned as it is, like a number or a
    // function, and a call without arguments gives undefined.
    if (!argc || !argv[0].isString())
        return argc ? argv[0] : Value();
    // The permission check precedes compilation. Its result is not used, so a refusal has to
    // arrive as an exception, which leaves the source uncompiled.
    DynamicFunctionSource::checkDynamicCodeAllowed(state, true);
    CompileRequest request = CompileRequest::indirectEval(argv[0].asString());
    Script* script = Compiler::compileOrThrow(state, request).script;
    return script->execute(state);
}

// The argument is converted before the test, so isNaN(undefined) is true although undefined is not
// a number value.
Value builtinIsNaN(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    double number = argumentOrUndefined(argc, argv, 0).toNumber(state);
    return Value(std::isnan(number));
}

// False for NaN and both infinities, after conversion: null becomes 0 and answers true.
Value builtinIsFinite(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    double number = argumentOrUndefined(argc, argv, 0).toNumber(state);
    return Value(std::isfinite(number));
}

// The flags are 0, so unlike functions from `Builtins::createFunction` these are not marked
// strict. The function is returned for callers that need the object as well as the property.
NativeFunctionObject* defineFunction(ExecutionState& state, GlobalObject* globalObject, AtomicString name,
    NativeFunctionPointer callback, size_t length)
{
    NativeFunctionInfo info { 0, name, callback, length };
    auto* function = new NativeFunctionObject(state, info);
    globalObject->defineOwnProperty(state, ObjectPropertyName(name),
        ObjectPropertyDescriptor(Value(function),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
    return function;
}

void defineConstant(ExecutionState& state, GlobalObject* globalObject, AtomicString name, const Value& value)
{
    globalObject->defineOwnProperty(state, ObjectPropertyName(name),
        ObjectPropertyDescriptor(value,
            ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::NonConfigurablePresent));
}

} // namespace

// The sign is read before the prefix, so "-0x1F" with radix 0 gives -31. Any radix outside 2 to
// 36, other than 0, gives NaN whatever the text holds.
double parseIntOfUnits(const char16_t* units, size_t length, int radix)
{
    size_t position = skipLeadingWhiteSpace(units, length);
    bool negative = false;
    if (position < length && (units[position] == '+' || units[position] == '-')) {
        negative = units[position] == '-';
        position++;
    }
    bool stripPrefix = true;
    if (radix != 0) {
        if (radix < 2 || radix > 36)
            return std::numeric_limits<double>::quiet_NaN();
        if (radix != 16)
            stripPrefix = false;
    } else {
        radix = 10;
    }
    // A hexadecimal prefix counts when the radix was absent or 16. With an explicit 10, "0x1F"
    // stops at 'x' and gives 0. For "0x" alone the prefix is consumed, no digit follows, and the
    // result is NaN.
    if (stripPrefix && position + 1 < length && units[position] == '0'
        && (units[position + 1] == 'x' || units[position + 1] == 'X')) {
        position += 2;
        radix = 16;
    }
    size_t start = position;
    // Stops at the first unit that is no digit of this radix, so "12px" gives 12. No digit at all
    // is told apart from zero by the position not having moved.
    while (position < length && digitValue(units[position]) < radix)
        position++;
    if (position == start)
        return std::numeric_limits<double>::quiet_NaN();
    double result;
    if (radix == 10 && position - start <= 15) {
        // Up to 15 decimal digits make an integer below 2^53: exact as a
        // double, with no rounding to do.
        int64_t whole = 0;
        for (size_t index = start; index < position; index++)
            whole = whole * 10 + (units[index] - '0');
        result = static_cast<double>(whole);
    } else if (radix == 10) {
        // Longer runs of digits go through the correctly rounded conversion.
        std::string digits(units + start, units + position);
        // The run holds only '0' to '9', so narrowing the units to char loses nothing.
        result = strtod_l(digits.c_str(), nullptr, cLocale());
    } else {
        result = 0;
        // Each digit shifts the sum by one place: "ff" in radix 16 gives 15, then 15 * 16 + 15 =
        // 255.
        for (size_t index = start; index < position; index++)
            result = result * radix + digitValue(units[index]);
    }
    // Negation happens on the double, so "-0" gives negative zero, which an integer could not
    // hold.
    return negative ? -result : result;
}

// Builds a clean ASCII copy of the accepted prefix in `text` and converts it once at the end. The
// C library thus never sees forms it would accept but JavaScript does not, such as "0x10" or
// "nan".
double parseFloatPrefix(const char16_t* units, size_t length)
{
    size_t position = skipLeadingWhiteSpace(units, length);
    std::string text;
    if (position < length && (units[position] == '+' || units[position] == '-'))
        text.push_back(static_cast<char>(units[position++]));
    static const char infinity[] = "Infinity";
    // `position` is at most `length`, so the subtraction cannot wrap. Units after the eight
    // letters are ignored, as for digits.
    if (length - position >= 8) {
        bool isInfinity = true;
        for (size_t index = 0; index < 8; index++)
            isInfinity = isInfinity && units[position + index] == infinity[index];
        if (isInfinity)
            return text == "-" ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    // The longest StrDecimalLiteral prefix: digits, a point, digits, and an
    // exponent only when digits follow it. Only ASCII reaches strtod.
    size_t digitsBefore = 0;
    while (position < length && units[position] >= '0' && units[position] <= '9') {
        text.push_back(static_cast<char>(units[position++]));
        digitsBefore++;
    }
    size_t digitsAfter = 0;
    if (position < length && units[position] == '.') {
        size_t save = text.size();
        text.push_back('.');
        position++;
        while (position < length && units[position] >= '0' && units[position] <= '9') {
            text.push_back(static_cast<char>(units[position++]));
            digitsAfter++;
        }
        if (!digitsBefore && !digitsAfter)
            text.resize(save);
    }
    if (!digitsBefore && !digitsAfter)
        return std::numeric_limits<double>::quiet_NaN();
    // The exponent is gathered apart and joined to `text` only if it has digits: "1e+" stays "1",
    // while "2e3x" becomes "2e3" and gives 2000.
    if (position < length && (units[position] == 'e' || units[position] == 'E')) {
        size_t look = position + 1;
        std::string exponent = "e";
        if (look < length && (units[look] == '+' || units[look] == '-'))
            exponent.push_back(static_cast<char>(units[look++]));
        size_t exponentDigits = 0;
        while (look < length && units[look] >= '0' && units[look] <= '9') {
            exponent.push_back(static_cast<char>(units[look++]));
            exponentDigits++;
        }
        if (exponentDigits)
            text += exponent;
    }
    // strtod_l in the C locale: the decimal point is '.', whatever
    // LC_NUMERIC says, and overflow gives infinity (with ERANGE, ignored).
    return strtod_l(text.c_str(), nullptr, cLocale());
}

// Works on the given global object but takes atoms and the `globalThis` value from the context of
// `state`, so the two should belong to the same realm.
void installGlobalFunctions(ExecutionState& state, GlobalObject* globalObject)
{
    Context* context = state.context();
    StaticStrings& strings = context->staticStrings();
    defineConstant(state, globalObject, strings.Infinity, Value(std::numeric_limits<double>::infinity()));
    defineConstant(state, globalObject, strings.NaN, Value(std::numeric_limits<double>::quiet_NaN()));
    defineConstant(state, globalObject, strings.undefined, Value());
    globalObject->defineOwnProperty(state, ObjectPropertyName(strings.globalThis),
        ObjectPropertyDescriptor(Value(context->globalThisValue()),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
    NativeFunctionObject* parseInt = defineFunction(state, globalObject, strings.parseInt, builtinParseInt, 2);
    NativeFunctionObject* parseFloat = defineFunction(state, globalObject, strings.parseFloat, builtinParseFloat, 1);
    // Receives the function objects themselves, so later script assignments to the two global
    // names do not alter what is passed here.
    globalObject->setGlobalParseFunctions(parseInt, parseFloat);
    defineFunction(state, globalObject, strings.isNaN, builtinIsNaN, 1);
    defineFunction(state, globalObject, strings.isFinite, builtinIsFinite, 1);
    defineFunction(state, globalObject, strings.eval, builtinEval, 1);
    installURIFunctions(state, globalObject);
}

// Compares the native callback, not the object, so eval of any realm matches. A caller that cares
// about the realm must check that itself. The object tests come first because the cast to
// NativeFunctionObject is valid only after them.
bool isBuiltinEvalFunction(const Value& value)
{
    if (!value.isObject() || !value.asPointerValue()->isNativeFunctionObject())
        return false;
    return static_cast<NativeFunctionObject*>(value.asPointerValue())->info().callback == builtinEval;
}

} // namespace Kestrone
