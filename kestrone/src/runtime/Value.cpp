/*
 * Converts and compares script values where more than a glance at the value word is needed: to
 * string, number, boolean, primitive, object, BigInt, property key and index, plus the equality
 * relations and instanceof. Objects are first reduced through toPrimitive, which may run script
 * functions, and the primitive is then converted by the same methods, so that recursion ends after
 * one step. Number conversion and loose equality share stringToNumber for text. Failures leave
 * through throwTypeError or throwBuiltinError, and the code after those calls relies on them not
 * returning.
 */
#include "kestrone/Value.h"

#include "heap/SmallBlocks.h"
#include "runtime/BigInt.h"
#include "runtime/BigIntObject.h"
#include "runtime/BooleanObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/NumberObject.h"
#include "runtime/ObjectStructure.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/SandBox.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinFunction.h"

#include <double-conversion/string-to-double.h>
#include <gc.h>
#include <vector>

namespace Kestrone {

// Objects, symbols' registry and BigInt arithmetic are not built yet; the
// conversions stop at those paths until they are.
#define KESTRONE_NOT_YET_SUPPORTED() KESTRONE_RELEASE_ASSERT_NOT_REACHED()

// ToString ---------------------------------------------------------------

String* Value::toStringSlowCase(ExecutionState& state) const
{
    StaticStrings& strings = state.context()->staticStrings();
    if (isInt32()) {
        int32_t value = asInt32();
        // Integers from 0 to 127 come from a table of ready strings, so 7 needs no formatting,
        // while -1 and 128 go on to fromDoubleCached.
        if (value >= 0 && value < 128)
            return strings.numeral(value).string();
        return String::fromDoubleCached(strings, value);
    }
    if (isNumber()) {
        double value = asDouble();
        if (std::isnan(value))
            return strings.NaN.string();
        if (std::isinf(value))
            return value > 0 ? strings.Infinity.string() : strings.NegativeInfinity.string();
        // Negative zero compares equal to 0 too, so both zeros give the string "0" without a sign.
        if (value == 0)
            return strings.numeral(0).string();
        return String::fromDoubleCached(strings, value);
    }
    if (isUndefined())
        return strings.undefined.string();
    if (isNull())
        return strings.null.string();
    if (isTrue())
        return strings.stringTrue.string();
    if (isFalse())
        return strings.stringFalse.string();
    KESTRONE_RELEASE_ASSERT(isPointerValue());
    PointerValue* pointer = asPointerValue();
    if (pointer->isString())
        return static_cast<String*>(pointer);
    // Symbols have no implicit string form. Callers that must accept them, such as toPropertyKey
    // and the index conversions, test for a symbol before they call toString.
    if (pointer->isSymbol())
        throwTypeError(state, "Cannot convert a Symbol value to a string");
    if (pointer->isBigInt())
        return static_cast<BigInt*>(pointer)->toString(state, 10);
    return toPrimitive(state, PreferredType::HintString).toString(state);
}

String* Value::toStringWithoutException(ExecutionState& state) const
{
    if (isString())
        return asString();
    // Script errors are thrown as a Value, so this handler replaces exactly those with a fixed
    // message. A C++ exception of another type still passes through.
    try {
        return toStringSlowCase(state);
    } catch (const Value&) {
        // The size of the array counts the terminating NUL, hence the -1 in the length passed on.
        static const char message[] = "Error while converting to string, but do not throw an exception";
        return String::fromASCII(message, sizeof(message) - 1);
    }
}

String* Value::toStringWithoutException(Context* context) const
{
    if (isString())
        return asString();
    // A throw needs a sandbox to land in; this one keeps the failure here.
    SandBox sandBox(context);
    ExecutionState state(context);
    return toStringWithoutException(state);
}

Value Value::toPropertyKey(ExecutionState& state) const
{
    // The string hint makes an object try toString before valueOf. A symbol has to be returned as
    // it is, since toString would throw for it; any other primitive becomes its string, so the
    // number 1 and the string "1" name the same property.
    Value primitive = toPrimitive(state, PreferredType::HintString);
    if (primitive.isString() || primitive.isSymbol())
        return primitive;
    return Value(primitive.toString(state));
}

Value Value::toPrimitiveSlowCase(ExecutionState& state, PreferredType hint) const
{
    // The word is reinterpreted as an object pointer without a check, so callers must have ruled
    // out primitives before they come here.
    auto* object = reinterpret_cast<Object*>(m_word);
    Context* context = state.context();
    StaticStrings& strings = context->staticStrings();
    // An own or inherited Symbol.toPrimitive decides first.
    Value exotic = object->get(state, ObjectPropertyName(context->vmInstance()->toPrimitiveSymbol())).value(state, *this);
    // Undefined and null both count as no handler and fall through to the ordinary order. Any
    // other value that cannot be called is an error and not a reason to fall back.
    if (!exotic.isUndefinedOrNull()) {
        if (!exotic.isPointerValue() || !exotic.asPointerValue()->isCallable())
            throwTypeError(state, "Symbol.toPrimitive is not a function");
        Value hintName(hint == PreferredType::HintString ? strings.string.string()
                : hint == PreferredType::HintNumber      ? strings.number.string()
                                                         : strings.stringDefault.string());
        Value result = Object::call(state, exotic, *this, 1, &hintName);
        // A handler that returns an object ends in a TypeError; valueOf and toString are not tried
        // afterwards.
        if (result.isObject())
            throwTypeError(state, "Cannot convert object to primitive value");
        return result;
    }
    // OrdinaryToPrimitive: toString first for a string hint, valueOf first
    // otherwise.
    AtomicString order[2] = { strings.valueOf, strings.toString };
    if (hint == PreferredType::HintString)
        std::swap(order[0], order[1]);
    for (const AtomicString& name : order) {
        Value method = object->get(state, ObjectPropertyName(name)).value(state, *this);
        // A method that is missing or not callable is skipped silently, and so is one that returns
        // an object. Only when both names fail does the loop end in the TypeError below. A result
        // of undefined or null is a primitive and is accepted.
        if (method.isPointerValue() && method.asPointerValue()->isCallable()) {
            Value result = Object::call(state, method, *this, 0, nullptr);
            if (!result.isObject())
                return result;
        }
    }
    throwTypeError(state, "Cannot convert object to primitive value");
}

// ToBoolean --------------------------------------------------------------

bool Value::toBooleanSlowCase() const
{
    // NaN, 0 and -0 are false; all other numbers are true.
    if (isNumber()) {
        double value = asDouble();
        return !std::isnan(value) && value != 0;
    }
    if (isUndefinedOrNull() || isEmpty())
        return false;
    // What is left is read as a heap pointer, so true and false must be settled by the caller
    // before this method. Among heap values only the empty string and a zero BigInt are false; an
    // object is true whatever it wraps.
    PointerValue* pointer = asPointerValue();
    if (pointer->isString())
        return !static_cast<String*>(pointer)->isEmpty();
    if (pointer->isBigInt())
        return !static_cast<BigInt*>(pointer)->isZero();
    return true;
}

// ToNumber ---------------------------------------------------------------

double Value::toNumberSlowCase(ExecutionState& state) const
{
    // Expects a heap value: numbers, booleans, undefined and null must be handled beforehand, as
    // toInt32SlowCase does before it calls this.
    PointerValue* pointer = asPointerValue();
    if (pointer->isBigInt())
        throwTypeError(state, "Could not convert BigInt to number");
    if (pointer->isString())
        return stringToNumber(static_cast<String*>(pointer));
    if (pointer->isSymbol())
        throwTypeError(state, "Cannot convert a Symbol value to a number");
    // A String wrapper converts its own string, whatever its valueOf says.
    if (pointer->isStringObject())
        return stringToNumber(static_cast<StringObject*>(pointer)->primitiveValue());
    // The object becomes a primitive, valueOf being tried first, and toNumber then converts that.
    // If the primitive is a BigInt or a symbol, the second conversion throws.
    return toPrimitive(state, PreferredType::HintNumber).toNumber(state);
}

namespace {

const double_conversion::StringToDoubleConverter& numberConverter()
{
    // Built once, on first use, and shared by later calls. Trailing junk is not allowed, so text
    // such as "12px" gives the NaN set here as junk value, and empty or blank text gives 0.0.
    // Binary and octal prefixes are unknown to this converter; stringToNumber handles them itself.
    static const double_conversion::StringToDoubleConverter converter(
        double_conversion::StringToDoubleConverter::ALLOW_HEX
            | double_conversion::StringToDoubleConverter::ALLOW_LEADING_SPACES
            | double_conversion::StringToDoubleConverter::ALLOW_TRAILING_SPACES,
        0.0, NAN, "Infinity", "NaN");
    return converter;
}

// Parses all of `text`; NaN unless every character was consumed.
bool convertWhole(const char* text, size_t length, double& result)
{
    int processed = 0;
    double value = numberConverter().StringToDouble(text, static_cast<int>(length), &processed);
    // The count of consumed characters tells failure apart from success, because the value alone
    // cannot: the text "NaN" is consumed whole and also yields NaN. On failure result is left
    // untouched.
    if (static_cast<size_t>(processed) != length)
        return false;
    result = value;
    return true;
}

// A buffer on the stack up to 511 bytes, in collected memory above.
class ConversionBuffer {
public:
    explicit ConversionBuffer(size_t size)
        : m_data(size <= sizeof(m_inline) ? m_inline : static_cast<char*>(GC_MALLOC_ATOMIC(size)))
    {
    }
    ~ConversionBuffer()
    {
        if (m_data != m_inline)
            GC_FREE(m_data);
    }
    char* data() { return m_data; }

private:
    char m_inline[511];
    char* m_data;
};

// The nearest double of an unsigned integer written in binary or octal.
double parseBinaryOrOctal(const char* digits, size_t count, unsigned bitsPerDigit, char maximumDigit)
{
    std::vector<bool> bits;
    for (size_t i = 0; i < count; i++) {
        char c = digits[i];
        if (c < '0' || c > maximumDigit)
            return NAN;
        unsigned value = static_cast<unsigned>(c - '0');
        for (int b = static_cast<int>(bitsPerDigit) - 1; b >= 0; b--)
            bits.push_back((value >> b) & 1);
    }
    size_t first = 0;
    while (first < bits.size() && !bits[first])
        first++;
    size_t significant = bits.size() - first;
    // Only zero bits were found, as in "0b000". The value is 0, and the code below may count on a
    // leading 1 bit.
    if (!significant)
        return 0;
    if (significant <= 64) {
        uint64_t value = 0;
        for (size_t i = first; i < bits.size(); i++)
            value = (value << 1) | bits[i];
        return static_cast<double>(value);
    }
    // Round to 53 significant bits, to nearest, ties to even.
    uint64_t mantissa = 0;
    // At least 65 significant bits exist here, so reading 53 bits and the round bit after them
    // stays within the vector.
    for (size_t i = first; i < first + 53; i++)
        mantissa = (mantissa << 1) | bits[i];
    bool roundBit = bits[first + 53];
    bool sticky = false;
    for (size_t i = first + 54; i < bits.size(); i++)
        sticky = sticky || bits[i];
    // Above half rounds up, and an exact half rounds up only if the mantissa is odd. Take a 1, 52
    // zeros, a 1 and 11 zeros: the round bit is set, sticky is false and the mantissa 2^52 is
    // even, so it stays and the result is 2^52 * 2^12 = 2^64.
    if (roundBit && (sticky || (mantissa & 1)))
        mantissa++;
    // A carry out of the increment gives 2^53 at most, which a double still holds exactly. The
    // exponent puts back the bits cut off, and ldexp yields infinity when the number is too large.
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(significant - 53));
}

} // namespace

// Tries the whole text with the converter first, which settles plain ASCII input. If that fails, a
// second pass strips the wider set of white space and tries again, and only then are the 0b and 0o
// prefixes looked at. Malformed text gives NaN and never throws; empty text gives 0.
double stringToNumber(String* string)
{
    size_t length = string->length();
    if (!length)
        return 0;
    // The access is released by hand, so every return from here on needs its own release
    // beforehand.
    StringBufferAccess access = string->bufferAccess();

    // A sign before a hexadecimal prefix is not a number.
    size_t start = 0;
    while (start < length && isWhiteSpaceOrLineTerminator(access.charAt(start)))
        start++;
    // The converter would accept a signed hexadecimal number and read "-0x10" as -16, so this must
    // be ruled out before either pass. The wider white space is skipped first so that the test
    // covers the second pass as well.
    if (start + 2 < length && (access.charAt(start) == '+' || access.charAt(start) == '-')
        && access.charAt(start + 1) == '0' && (access.charAt(start + 2) == 'x' || access.charAt(start + 2) == 'X')) {
        access.release();
        return NAN;
    }

    double result;
    {
        ConversionBuffer copy(length + 1);
        char* text = copy.data();
        for (size_t i = 0; i < length; i++) {
            char16_t unit = access.charAt(i);
            // A plain cast would cut U+0131 down to 0x31, the digit 1. Storing NUL instead makes
            // the converter stop there and reject the text.
            text[i] = unit < 0x80 ? static_cast<char>(unit) : '\0';
        }
        text[length] = '\0';
        if (convertWhole(text, length, result)) {
            access.release();
            return result;
        }
    }

    // Second pass: white space beyond ASCII around the content.
    ConversionBuffer copy(length + 1);
    char* text = copy.data();
    size_t size = 0;
    // Leading space is skipped, content is copied, and the first space after content starts the
    // trailing part. Anything but space after that is an error, so "1 2" gives NaN instead of 12.
    enum { Leading, Content, Trailing } scan = Leading;
    for (size_t i = 0; i < length; i++) {
        char16_t unit = access.charAt(i);
        bool space = isWhiteSpaceOrLineTerminator(unit);
        if (scan == Leading) {
            if (space)
                continue;
            scan = Content;
        } else if (scan == Content && space) {
            scan = Trailing;
            continue;
        }
        if (scan == Trailing) {
            if (space)
                continue;
            access.release();
            return NAN;
        }
        text[size++] = unit < 0x80 ? static_cast<char>(unit) : '\0';
    }
    access.release();
    text[size] = '\0';
    // Text that was nothing but white space arrives here with size 0 and converts to 0.
    if (convertWhole(text, size, result))
        return result;
    // More than two characters are required, so a bare "0b" is NaN. A sign would sit in text[0],
    // so "-0b1" is NaN too.
    if (size > 2 && text[0] == '0') {
        if (text[1] == 'b' || text[1] == 'B')
            return parseBinaryOrOctal(text + 2, size - 2, 1, '1');
        if (text[1] == 'o' || text[1] == 'O')
            return parseBinaryOrOctal(text + 2, size - 2, 3, '7');
    }
    return NAN;
}

Value::NumericResult Value::toNumeric(ExecutionState& state) const
{
    // The flag in the result tells the caller which case it has: true for a BigInt kept as it is,
    // false for a value converted to a number. Testing for BigInt first matters, since toNumber
    // throws for it.
    Value primitive = toPrimitive(state, PreferredType::HintNumber);
    if (primitive.isBigInt())
        return { primitive, true };
    return { Value(primitive.toNumber(state)), false };
}

// ToInt32 ----------------------------------------------------------------

int32_t Value::doubleToInt32SlowCase(double number)
{
    uint64_t bits;
    memcpy(&bits, &number, sizeof(bits));
    int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // Below exponent 0 the magnitude is under 1 and truncates to 0. Above 83 the lowest mantissa
    // bit weighs at least 2^32, so nothing remains after wrapping. NaN and the infinities have
    // exponent 1024 and also give 0.
    if (exponent < 0 || exponent > 83)
        return 0;
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    uint32_t result;
    // From exponent 32 on, the implicit leading bit lies outside the low 32 bits and can be left
    // out: 2^32 + 5 gives 5. Below that it has to be added, as the last branch does.
    if (exponent > 52)
        result = static_cast<uint32_t>(mantissa << (exponent - 52));
    else if (exponent >= 32)
        result = static_cast<uint32_t>(mantissa >> (52 - exponent));
    else
        result = static_cast<uint32_t>((uint64_t(1) << exponent) + ((mantissa >> (52 - exponent)) & ((uint64_t(1) << exponent) - 1)));
    // Negating as unsigned wraps without overflow, also for 0x80000000, which a signed negation
    // could not represent.
    if (bits >> 63)
        result = 0u - result;
    return static_cast<int32_t>(result);
}

int32_t Value::toInt32SlowCase(ExecutionState& state) const
{
    if (isNumber())
        return doubleToInt32(asDouble());
    if (isUndefinedOrNull() || isFalse())
        return 0;
    if (isTrue())
        return 1;
    return doubleToInt32(toNumberSlowCase(state));
}

// Equality ---------------------------------------------------------------

bool Value::strictEqualsTo(ExecutionState&, const Value& other) const
{
    // Numbers must be compared before the words. A NaN has the same word as itself yet is not
    // equal to itself, and the integer and double forms of one number can differ in their words.
    if (isNumber() && other.isNumber())
        return asNumber() == other.asNumber();
    if (m_word == other.m_word)
        return true;
    if (!isPointerValue() || !other.isPointerValue())
        return false;
    PointerValue* a = asPointerValue();
    PointerValue* b = other.asPointerValue();
    // Strings and BigInts are equal by content even when they are separate heap values. Other heap
    // values are equal only by identity, which the word test has already decided.
    if (a->isString() && b->isString())
        return static_cast<String*>(a)->equals(static_cast<String*>(b));
    if (a->isBigInt() && b->isBigInt())
        return static_cast<BigInt*>(a)->equals(static_cast<BigInt*>(b));
    return false;
}

bool Value::equalsToBySameValue(ExecutionState& state, const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        double a = asNumber();
        double b = other.asNumber();
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) && std::isnan(b);
        // The sign test separates 0 from -0, which == treats as equal.
        return a == b && std::signbit(a) == std::signbit(b);
    }
    return strictEqualsTo(state, other);
}

bool Value::equalsToBySameValueZero(ExecutionState& state, const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        double a = asNumber();
        double b = other.asNumber();
        if (std::isnan(a) && std::isnan(b))
            return true;
        // Differs from equalsToBySameValue only here: 0 and -0 count as equal. A single NaN also
        // ends here and compares false.
        return a == b;
    }
    return strictEqualsTo(state, other);
}

// Each turn either answers or rewrites one side and starts again. For true == "1" the first turn
// makes x the number 1, and the second compares it with stringToNumber("1"), giving true. Object
// conversion may run script code and throw.
bool Value::abstractEqualsTo(ExecutionState& state, const Value& other) const
{
    Value x = *this;
    Value y = other;
    while (true) {
        if (x.isNumber() && y.isNumber())
            return x.asNumber() == y.asNumber();
        if (x.m_word == y.m_word)
            return true;
        // Undefined and null equal each other and nothing else. Deciding this before the
        // conversions keeps null == 0 false.
        if (x.isUndefinedOrNull() || y.isUndefinedOrNull())
            return x.isUndefinedOrNull() && y.isUndefinedOrNull();
        bool xString = x.isString();
        bool yString = y.isString();
        if (xString && yString)
            return x.asString()->equals(y.asString());
        if (x.isSymbol() && y.isSymbol())
            return false;
        if (x.isNumber() && yString)
            return x.asNumber() == stringToNumber(y.asString());
        if (xString && y.isNumber())
            return stringToNumber(x.asString()) == y.asNumber();
        if (x.isBoolean()) {
            x = Value(x.isTrue() ? 1 : 0);
            continue;
        }
        if (y.isBoolean()) {
            y = Value(y.isTrue() ? 1 : 0);
            continue;
        }
        if (x.isBigInt() && y.isBigInt())
            return static_cast<BigInt*>(x.asPointerValue())->equals(static_cast<BigInt*>(y.asPointerValue()));
        if (x.isBigInt() && (y.isNumber() || y.isString())) {
            auto* bigint = static_cast<BigInt*>(x.asPointerValue());
            return y.isNumber() ? bigint->equals(y.asNumber()) : bigint->equals(y.asString());
        }
        if (y.isBigInt() && (x.isNumber() || x.isString())) {
            // Puts the BigInt on the left so that the next turn takes the branch above; one swap
            // is enough.
            std::swap(x, y);
            continue;
        }
        if (x.isObject() && y.isObject())
            return false;
        // An object against a primitive compares its primitive value.
        if (x.isObject() && !y.isObject()) {
            x = x.toPrimitive(state);
            continue;
        }
        if (y.isObject() && !x.isObject()) {
            y = y.toPrimitive(state);
            continue;
        }
        return false;
    }
}

// Undefined and null throw, and other primitives get a new wrapper on each call, so two
// conversions of the same string give distinct objects. A value that is already an object has no
// branch here and would reach the assertion at the end.
Object* Value::toObjectSlowCase(ExecutionState& state) const
{
    if (isNull())
        throwTypeError(state, "cannot convert null into object");
    if (isUndefined())
        throwTypeError(state, "cannot convert undefined into object");
    if (isString())
        return new StringObject(state, asString());
    if (isSymbol())
        return new SymbolObject(state, static_cast<Symbol*>(asPointerValue()));
    if (isBoolean())
        return new BooleanObject(state, isTrue());
    if (isNumber())
        return new NumberObject(state, asNumber());
    if (isBigInt())
        return new BigIntObject(state, static_cast<BigInt*>(asPointerValue()));
    KESTRONE_NOT_YET_SUPPORTED();
}

BigInt* Value::toBigInt(ExecutionState& state) const
{
    Value primitive = toPrimitive(state, PreferredType::HintNumber);
    if (primitive.isBigInt())
        return reinterpret_cast<BigInt*>(primitive.m_word);
    if (primitive.isUndefined())
        throwTypeError(state, "Cannot convert undefined to BigInt");
    if (primitive.isNull())
        throwTypeError(state, "Cannot convert null to BigInt");
    // Numbers are refused even when they are whole; only booleans, strings and BigInts convert.
    if (primitive.isNumber())
        throwTypeError(state, "Cannot convert number to BigInt");
    if (primitive.isSymbol())
        throwTypeError(state, "Cannot convert Symbol to BigInt");
    if (primitive.isBoolean())
        return BigInt::create(int64_t(primitive.isTrue() ? 1 : 0));
    // The checks above leave only a string. Text that does not parse comes back as null and is
    // reported as a SyntaxError, unlike the TypeErrors for the wrong kinds of value.
    BigInt* parsed = BigInt::parseString(primitive.asString()->trim(TrimMode::Both), 10);
    if (!parsed)
        ErrorObject::throwBuiltinError(state, ErrorCode::SyntaxError, "", false, "", "Cannot parse String as BigInt");
    return parsed;
}

bool Value::instanceOf(ExecutionState& state, const Value& constructor) const
{
    if (!constructor.isObject())
        throwTypeError(state, "Invalid operand to 'instanceof': right expr is not a function object");
    auto* target = reinterpret_cast<Object*>(constructor.m_word);
    Symbol* hasInstance = state.context()->vmInstance()->hasInstanceSymbol();
    // A script function without an own Symbol.hasInstance whose prototype is
    // Function.prototype finds the built-in handler there (a fixed property:
    // never replaced nor deleted), which answers OrdinaryHasInstance. A
    // structure without symbol keys needs no search.
    if (target->isScriptFunctionObject()
        && target->rawPrototype() == state.context()->globalObject()->functionPrototype(state)
        && (!target->structure()->hasSymbolKey() || !target->structure()->findProperty(StructureKey(hasInstance)).found()))
        return Object::ordinaryHasInstance(state, constructor, *this);
    Value handler = target->get(state, ObjectPropertyName(hasInstance)).value(state, constructor);
    if (!handler.isUndefinedOrNull()) {
        // The built-in handler of Function.prototype answers
        // OrdinaryHasInstance for its this value: answer it here, without
        // the native call.
        if (handler.isObject() && handler.asPointerValue()->isNativeFunctionObject()
            && static_cast<NativeFunctionObject*>(handler.asPointerValue())->info().callback == builtinFunctionHasInstance)
            return Object::ordinaryHasInstance(state, constructor, *this);
        // The call takes a pointer to writable arguments, so the const value is copied into a
        // local first.
        Value argument = *this;
        return Object::call(state, handler, constructor, 1, &argument).toBoolean();
    }
    // Callability is tested only when no handler exists, so an object that cannot be called may
    // still be a right operand if it provides Symbol.hasInstance.
    if (!target->isCallable())
        throwTypeError(state, "Invalid operand to 'instanceof': right expr is not callable");
    return Object::ordinaryHasInstance(state, constructor, *this);
}

bool Value::canBeHeldWeakly(VMInstance& vm) const
{
    if (isObject())
        return true;
    // Registered symbols (Symbol.for) live as long as the registry.
    if (isSymbol())
        return Symbol::keyFor(&vm, static_cast<Symbol*>(asPointerValue())).isUndefined();
    return false;
}

bool Value::isConstructor() const
{
    return isObject() && asPointerValue()->isConstructor();
}

// Index conversions ------------------------------------------------------

uint64_t Value::tryToUseAsIndex(ExecutionState& state) const
{
    // The largest value stands for "not an index". Symbols return it directly, because toString
    // would throw for them; an object may run script code in that conversion.
    if (isSymbol())
        return UINT64_MAX;
    return toString(state)->tryToUseAsIndex();
}

uint32_t Value::tryToUseAsArrayIndex(ExecutionState& state) const
{
    // UINT32_MAX can serve as the marker because the highest array index is one less, 2^32 - 2.
    if (isSymbol())
        return UINT32_MAX;
    return toString(state)->tryToUseAsArrayIndex();
}

// NumberBox --------------------------------------------------------------

NumberBox* NumberBox::create(const Value& number)
{
    // The collector does not look for pointers in this block, so the value must be a number; a
    // heap pointer stored here would not keep its target alive. No constructor runs, so each field
    // has to be set by hand.
    NumberBox* box = static_cast<NumberBox*>(SmallBlocks::allocatePointerFree(sizeof(NumberBox)));
    box->valueWord = number.word();
    box->kindTag = tag;
    return box;
}

} // namespace Kestrone
