// BigInt, BigInt.asUintN/asIntN and BigInt.prototype. The arithmetic itself
// is BigInt's (runtime/BigInt.h); these natives convert their arguments and
// wrap the results.
#include "runtime/BigInt.h"
#include "runtime/BigIntObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlHooks.h"

#include <cmath>

namespace Kestrone {

namespace {

// The BigInt of an integral number: exact from the double at 2^63 and
// above, where it no longer fits an int64.
BigInt* bigIntFromIntegralNumber(ExecutionState& state, double number)
{
    // The bound is 2^63 and is excluded, because casting a double outside the int64_t range is
    // undefined. So 2^53 takes the cast, while 2^63 and also -2^63 go through the double
    // conversion below.
    if (std::fabs(number) < 9223372036854775808.0)
        return BigInt::create(static_cast<int64_t>(number));
    BigIntData data;
    int status = bf_from_double(data.number(), number);
    if (status) {
        data.release();
        throwBigIntStatusError(state, status);
    }
    // The number is moved into the new BigInt, so data must not be used afterwards.
    return BigInt::create(std::move(data));
}

// Converts one value to a BigInt when called as a function; with new it throws before touching the
// argument.
Value builtinBigIntConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    if (newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "illegal constructor BigInt");
    // Objects are reduced to a primitive once, here, so their conversion methods do not run a
    // second time in toBigInt.
    Value primitive = argv[0].toPrimitive(state, PreferredType::HintNumber);
    // Numbers need a path of their own, since the language's ToBigInt throws for them. Strings,
    // booleans and BigInts go through it.
    if (!primitive.isNumber())
        return Value(primitive.toBigInt(state));
    double number = primitive.asNumber();
    // The finite test is needed besides trunc, which returns an infinity unchanged and would let
    // it pass. 1.5 fails because trunc gives 1; -0 passes and becomes 0n.
    if (!std::isfinite(number) || std::trunc(number) != number) {
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "",
            "The value you input to BigInt constructor is not integer");
    }
    return Value(bigIntFromIntegralNumber(state, number));
}

// ToIndex of the bit count: undefined is 0; integers outside 0..2^53-1 fail.
uint64_t bitCountArgument(ExecutionState& state, const Value& value)
{
    if (value.isUndefined())
        return 0;
    double integer = Builtins::toIntegerOrInfinity(state, value);
    // Tested after truncation, so -0.5 counts as 0 and is accepted, while Infinity fails the upper
    // bound. The check also keeps the cast below within range.
    if (integer < 0 || integer > 9007199254740991.0)
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Cannot convert value to index");
    return static_cast<uint64_t>(integer);
}

// Keeps the low bits as an unsigned number: asUintN(8, 257n) is 1n and asUintN(8, -1n) is 255n.
// The bit count is converted before the BigInt, an order that script conversions can observe.
Value builtinBigIntAsUintN(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    uint64_t bits = bitCountArgument(state, argv[0]);
    // Stricter than the constructor: a Number here throws a TypeError instead of being converted.
    BigInt* n = argv[1].toBigInt(state);
    return Value(BigInt::asUintN(state, bits, n));
}

// The same steps as builtinBigIntAsUintN, but the top bit kept is the sign: asIntN(8, 255n) is -1n
// and asIntN(8, 127n) stays 127n.
Value builtinBigIntAsIntN(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    uint64_t bits = bitCountArgument(state, argv[0]);
    BigInt* n = argv[1].toBigInt(state);
    return Value(BigInt::asIntN(state, bits, n));
}

// The BigInt of a this value that is a BigInt or a BigInt object.
BigInt* thisBigIntValue(ExecutionState& state, const Value& thisValue, const char* method)
{
    // A primitive is the common case and is answered directly; a BigInt object is unwrapped. The
    // casts depend on the type tests before them, and any other receiver throws with the method's
    // name in the message.
    if (thisValue.isBigInt())
        return static_cast<BigInt*>(thisValue.asPointerValue());
    if (thisValue.isObject() && thisValue.asPointerValue()->isBigIntObject())
        return static_cast<BigIntObject*>(thisValue.asPointerValue())->primitiveValue();
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "BigInt", true, method, "%s: called on incompatible receiver");
}

Value builtinBigIntToString(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // The receiver is checked before the radix is converted, so a wrong receiver fails first.
    BigInt* value = thisBigIntValue(state, thisValue, "toString");
    int radix = 10;
    Value radixArgument = Builtins::argument(argc, argv, 0);
    if (!radixArgument.isUndefined()) {
        double integer = Builtins::toIntegerOrInfinity(state, radixArgument);
        // Tested after truncation: 36.9 counts as 36 and passes, while 1.9 becomes 1 and fails.
        // Infinities fall outside the range as well, so the cast to int below is in range.
        if (!(integer >= 2 && integer <= 36)) {
            ErrorObject::throwBuiltinError(
                state, ErrorCode::RangeError, "BigInt", true, "toString", "%s: radix is invalid range");
        }
        radix = static_cast<int>(integer);
    }
    return Value(value->toString(state, radix));
}

Value builtinBigIntValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisBigIntValue(state, thisValue, "valueOf"));
}

Value builtinBigIntToLocaleString(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // Hands over decimal digits rather than a double, which would lose precision above 2^53. The
    // locales and options arguments are passed on as given, undefined when absent.
    String* decimal = thisBigIntValue(state, thisValue, "toLocaleString")->toString(state, 10);
    return Value(
        Intl::bigIntToLocaleString(state, decimal, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1)));
}

} // namespace

void GlobalObject::installBigInt(ExecutionState& state)
{
    // A second call changes nothing, so the constructor and its prototype keep their identity.
    if (m_bigInt)
        return;
    StaticStrings& strings = m_context->staticStrings();
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.BigInt, builtinBigIntConstructor, 1);
    m_bigInt = constructor;
    Builtins::defineMethod(state, constructor, strings.asUintN, builtinBigIntAsUintN, 2);
    Builtins::defineMethod(state, constructor, strings.asIntN, builtinBigIntAsIntN, 2);

    // An ordinary object and not a BigInt object, so BigInt.prototype.valueOf() called on the
    // prototype itself throws.
    auto* prototype = new Object(state, m_objectPrototype);
    m_bigIntPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineValue(state, prototype, ObjectPropertyName(m_context->vmInstance()->toStringTagSymbol()),
        Value(strings.BigInt.string()), Builtins::toStringTagAttributes);
    // Declared with length 0 because the radix is optional; the native therefore fetches it
    // through Builtins::argument.
    Builtins::defineMethod(state, prototype, strings.toString, builtinBigIntToString, 0);
    Builtins::defineMethod(state, prototype, strings.valueOf, builtinBigIntValueOf, 0);
    Builtins::defineMethod(state, prototype, strings.toLocaleString, builtinBigIntToLocaleString, 0);

    // Needs the finished prototype, so it comes after it. The int64_t cast picks the integer
    // overload of create.
    m_bigIntProxy = new BigIntObject(state, prototype, BigInt::create(int64_t(0)));
    // Comes last, so the global name appears once the constructor and prototype are complete.
    Builtins::publishGlobal(state, this, strings.BigInt, Value(constructor));
}

} // namespace Kestrone
