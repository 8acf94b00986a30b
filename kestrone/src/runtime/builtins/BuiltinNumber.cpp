// Number, its constants and predicates, and Number.prototype with the
// formatting methods toString (with a radix), toFixed, toExponential,
// toPrecision, toLocaleString and valueOf.
#include "runtime/BigInt.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NumberObject.h"
#include "runtime/NumberText.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlHooks.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Kestrone {

namespace {

// Used only by thisNumberValue, so each method that reads its receiver through that helper reports
// a wrong one with the same wording.
const char* const notNumberTemplate = "%s: this value is not Number nor Number object";

// The number of a this value that is a number or a Number object; anything
// else raises the method's TypeError (empty names for valueOf).
double thisNumberValue(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    // A primitive number is tested first because it needs no pointer access. A wrapper gives up
    // the number stored in it, so no script code such as a replaced valueOf runs here.
    if (thisValue.isNumber())
        return thisValue.asNumber();
    if (thisValue.isObject() && thisValue.asPointerValue()->isNumberObject())
        return static_cast<NumberObject*>(thisValue.asPointerValue())->primitiveValue();
    // An empty name switches off the "Number" part and the flag together, so the two arguments
    // cannot disagree. Nothing follows the throw, so this function counts on throwBuiltinError not
    // returning.
    bool named = functionName[0] != '\0';
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, named ? "Number" : "", named, functionName, notNumberTemplate);
}

Value asciiResult(const char* text, size_t length) { return Value(String::fromASCII(text, length)); }
Value asciiResult(const char* text) { return asciiResult(text, strlen(text)); }

// The text of NaN and the infinities, or null for finite numbers.
const char* nonFiniteText(double x)
{
    // NaN has to be caught on its own, since it compares false with everything and would slip
    // through range tests. The sign test below only has to tell the two infinities apart.
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x < 0 ? "-Infinity" : "Infinity";
    // Null lets callers write the test and the early return as one if statement and go on with a
    // finite number.
    return nullptr;
}

[[noreturn]] void throwInvalidRange(ExecutionState& state, const char* functionName)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "Number", true, functionName, "%s: invalid range");
}

Value builtinNumberConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    double number = 0;
    // The count matters here: Number() gives 0, while Number(undefined) goes through toNumber and
    // gives NaN.
    if (argc) {
        const Value& value = argv[0];
        // A BigInt needs its own branch because the language's ToNumber throws a TypeError for
        // one, while Number(5n) must give 5.
        if (value.isBigInt())
            number = static_cast<BigInt*>(value.asPointerValue())->toNumber();
        else if (value.isObject()) {
            // The object is converted to a primitive exactly once, since the conversion can run
            // script code. The result may itself be a BigInt, as for Number(Object(5n)), so it
            // gets the same split as a direct argument.
            Value primitive = value.toPrimitive(state, PreferredType::HintNumber);
            number = primitive.isBigInt() ? static_cast<BigInt*>(primitive.asPointerValue())->toNumber()
                                          : primitive.toNumber(state);
        } else {
            number = value.toNumber(state);
        }
    }
    // The conversion is already done at this point, so an argument that throws does so alike for
    // Number(x) and new Number(x), and before the prototype of newTarget is looked up.
    if (!newTarget)
        return Value(number);
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::numberPrototype);
    return Value(new NumberObject(state, prototype, number));
}

Value builtinNumberIsFinite(ExecutionState&, const Value&, size_t, Value* argv, Object*)
{
    // Nothing is converted, so the string "5" is not finite here. argv[0] is read without asking
    // argc, so the slot must exist even when the script passes no argument; the lengths given at
    // installation match the slots read this way.
    return Value(argv[0].isNumber() && std::isfinite(argv[0].asNumber()));
}

Value builtinNumberIsNaN(ExecutionState&, const Value&, size_t, Value* argv, Object*)
{
    return Value(argv[0].isNumber() && std::isnan(argv[0].asNumber()));
}

// Shared by isInteger and isSafeInteger. It does not convert either, so "3" is not integral.
bool isIntegralNumber(const Value& value)
{
    if (value.isInt32())
        return true;
    if (!value.isNumber())
        return false;
    double number = value.asNumber();
    // The finite test is needed because trunc(Infinity) equals Infinity. For 4.5 the truncated 4
    // differs and the answer is false; -0 compares equal to itself and counts as an integer.
    return std::isfinite(number) && std::trunc(number) == number;
}

Value builtinNumberIsInteger(ExecutionState&, const Value&, size_t, Value* argv, Object*)
{
    return Value(isIntegralNumber(argv[0]));
}

Value builtinNumberIsSafeInteger(ExecutionState&, const Value&, size_t, Value* argv, Object*)
{
    // The limit is 2^53 - 1. 9007199254740992 is integral but fails here, because 2^53 + 1 rounds
    // to that same double. The absolute value covers the negative side with one comparison.
    return Value(isIntegralNumber(argv[0]) && std::fabs(argv[0].asNumber()) <= 9007199254740991.0);
}

Value builtinNumberToString(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // The receiver is checked before the radix is converted, so a wrong this value raises its
    // TypeError before any script code in the radix argument runs.
    double x = thisNumberValue(state, thisValue, "toString");
    double radix = 10;
    if (argc && !argv[0].isUndefined()) {
        radix = Builtins::toIntegerOrInfinity(state, argv[0]);
        // The range test is written as a negated "inside" test, so NaN would fail it too. The
        // radix has already lost its fraction: 36.9 becomes 36 and passes, 1.9 becomes 1 and
        // throws.
        if (!(radix >= 2 && radix <= 36)) {
            ErrorObject::throwBuiltinError(
                state, ErrorCode::RangeError, "Number", true, "toString", "%s: radix is invalid range");
        }
    }
    // This comes after the radix check, so NaN.toString(1) still throws a RangeError. Only finite
    // numbers with a radix other than 10 go on to toRadixText; 255 with radix 16 gives "ff".
    if (radix == 10 || !std::isfinite(x))
        return Value(Value(x).toString(state));
    char buffer[NumberText::radixBufferSize];
    return asciiResult(NumberText::toRadixText(buffer, static_cast<unsigned>(radix), x));
}

Value builtinNumberToLocaleString(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    double x = thisNumberValue(state, thisValue, "toLocaleString");
    // The method is installed with length 0, so its two optional arguments are fetched through
    // Builtins::argument with argc instead of being read straight from argv.
    return Value(Intl::numberToLocaleString(state, x, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1)));
}

Value builtinNumberToFixed(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    double x = thisNumberValue(state, thisValue, "toFixed");
    double digits = Builtins::toIntegerOrInfinity(state, argv[0]);
    // Unlike toExponential and toPrecision, the digit count is checked before the receiver is
    // tested for NaN or infinity, so a bad count throws even for NaN. A missing argument converts
    // to 0 and passes.
    if (!(digits >= 0 && digits <= NumberText::maximumFractionDigits))
        throwInvalidRange(state, "toFixed");
    if (const char* text = nonFiniteText(x))
        return asciiResult(text);
    // From 1e21 on the ordinary text is used, so 1e21 gives "1e+21". This also keeps the integer
    // part within 21 digits for the fixed-size buffer below.
    if (std::fabs(x) >= 1e21)
        return Value(Value(x).toString(state));
    char buffer[NumberText::notationBufferSize];
    return asciiResult(buffer, NumberText::toFixed(x, static_cast<int>(digits), buffer));
}

Value builtinNumberToExponential(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    double x = thisNumberValue(state, thisValue, "toExponential");
    // Undefined must be noticed before the conversion, which turns it into 0 and makes it look
    // like an explicit toExponential(0).
    bool shortest = argv[0].isUndefined();
    double digits = Builtins::toIntegerOrInfinity(state, argv[0]);
    // The argument has been converted by now, so its side effects and errors happen in any case,
    // but its range does not matter for NaN or the infinities.
    if (const char* text = nonFiniteText(x))
        return asciiResult(text);
    if (!(digits >= 0 && digits <= NumberText::maximumFractionDigits))
        throwInvalidRange(state, "toExponential");
    char buffer[NumberText::notationBufferSize];
    // -1 stands for "no digit count given", a value the range check above keeps any real count
    // from taking. For 123456, a count of 2 gives "1.23e+5".
    return asciiResult(buffer, NumberText::toExponential(x, shortest ? -1 : static_cast<int>(digits), buffer));
}

Value builtinNumberToPrecision(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    double x = thisNumberValue(state, thisValue, "toPrecision");
    // Without a precision the result is the plain decimal text, and the range check must be
    // skipped: undefined would convert to 0, which is below the minimum of 1.
    if (argv[0].isUndefined())
        return Value(Value(x).toString(state));
    double precision = Builtins::toIntegerOrInfinity(state, argv[0]);
    if (const char* text = nonFiniteText(x))
        return asciiResult(text);
    // The lower bound is 1, not 0 as in the other two methods, because the count covers all
    // significant digits. 123.456 with precision 4 gives "123.5".
    if (!(precision >= 1 && precision <= NumberText::maximumFractionDigits))
        throwInvalidRange(state, "toPrecision");
    char buffer[NumberText::notationBufferSize];
    return asciiResult(buffer, NumberText::toPrecision(x, static_cast<int>(precision), buffer));
}

Value builtinNumberValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisNumberValue(state, thisValue, ""));
}

} // namespace

void GlobalObject::installNumber(ExecutionState& state)
{
    // A filled m_number marks the installation as done, so a repeated call changes nothing.
    if (m_number)
        return;
    StaticStrings& strings = m_context->staticStrings();
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Number, builtinNumberConstructor, 1);
    m_number = constructor;

    // The prototype is itself a Number object holding 0, so thisNumberValue accepts it and
    // Number.prototype.valueOf() returns 0.
    auto* prototype = new NumberObject(state, m_objectPrototype, 0);
    m_numberPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineMethod(state, prototype, strings.toString, builtinNumberToString, 1);
    Builtins::defineMethod(state, prototype, strings.toLocaleString, builtinNumberToLocaleString, 0);
    Builtins::defineMethod(state, prototype, strings.toFixed, builtinNumberToFixed, 1);
    Builtins::defineMethod(state, prototype, strings.toExponential, builtinNumberToExponential, 1);
    Builtins::defineMethod(state, prototype, strings.toPrecision, builtinNumberToPrecision, 1);
    Builtins::defineMethod(state, prototype, strings.valueOf, builtinNumberValueOf, 0);

    // Only the numeric constants get these attributes. The methods, parseInt and parseFloat are
    // defined without them.
    const uint32_t fixed = Builtins::fixedAttributes;
    auto constant = [&](const AtomicString& name, double value) {
        Builtins::defineValue(state, constructor, ObjectPropertyName(name), Value(value), fixed);
    };
    constant(strings.EPSILON, std::numeric_limits<double>::epsilon());
    Builtins::defineMethod(state, constructor, strings.isFinite, builtinNumberIsFinite, 1);
    Builtins::defineMethod(state, constructor, strings.isInteger, builtinNumberIsInteger, 1);
    Builtins::defineMethod(state, constructor, strings.isNaN, builtinNumberIsNaN, 1);
    // These are the function objects already held by the global object, so Number.parseInt ===
    // parseInt. Both members must therefore be filled before this runs.
    Builtins::defineValue(state, constructor, ObjectPropertyName(strings.parseInt), Value(m_parseInt));
    Builtins::defineValue(state, constructor, ObjectPropertyName(strings.parseFloat), Value(m_parseFloat));
    Builtins::defineMethod(state, constructor, strings.isSafeInteger, builtinNumberIsSafeInteger, 1);
    constant(strings.MAX_SAFE_INTEGER, 9007199254740991.0);
    constant(strings.MAX_VALUE, std::numeric_limits<double>::max());
    constant(strings.MIN_SAFE_INTEGER, -9007199254740991.0);
    // denorm_min is the smallest positive double, about 5e-324. numeric_limits::min would be the
    // smallest normal one, about 2.2e-308, and wrong here.
    constant(strings.MIN_VALUE, std::numeric_limits<double>::denorm_min());
    constant(strings.NaN, std::numeric_limits<double>::quiet_NaN());
    constant(strings.NEGATIVE_INFINITY, -std::numeric_limits<double>::infinity());
    constant(strings.POSITIVE_INFINITY, std::numeric_limits<double>::infinity());

    m_numberProxy = new NumberObject(state, prototype, 0);
    // The global name is published last, once the constructor and its prototype carry all their
    // properties.
    Builtins::publishGlobal(state, this, strings.Number, Value(constructor));
}

} // namespace Kestrone
