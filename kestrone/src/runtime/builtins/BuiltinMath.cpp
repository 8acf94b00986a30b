// The Math namespace object: its constants and functions over the kernels of
// FloatMath.
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/FloatMath.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Kestrone {

namespace {

// Provides the Math functions as natives that convert their arguments to numbers and hand them to
// a numeric kernel. One-argument functions share this template, which is instantiated with the
// kernel as a compile-time parameter; functions with several arguments or integer conversion have
// their own natives. Conversion can run script, so the natives keep it in argument order and
// finish it for all arguments before the result is computed. installMath lists constants and
// functions in two tables and defines them on the namespace object.
template <double (*kernel)(double)>
Value builtinMathUnary(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return Value(kernel(argv[0].toNumber(state)));
}

double absolute(double x) { return std::fabs(x); }
double floorOf(double x) { return std::floor(x); }
double truncated(double x) { return std::trunc(x); }
double squareRoot(double x) { return std::sqrt(x); }

double signOf(double x)
{
    // NaN and both zeros come back unchanged, so the sign of -0 survives; returning a literal 0
    // would lose it.
    if (std::isnan(x) || x == 0)
        return x;
    return x > 0 ? 1 : -1;
}

Value builtinMathAtan2(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // Separate statements fix the conversion order as y, then x. Written inside the call, the
    // order would be left to the compiler, and script in valueOf could observe the difference.
    double y = argv[0].toNumber(state);
    double x = argv[1].toNumber(state);
    return Value(FloatMath::atan2(y, x));
}

Value builtinMathPow(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    double x = argv[0].toNumber(state);
    double y = argv[1].toNumber(state);
    return Value(FloatMath::pow(x, y));
}

// Works on the low 32 bits of each argument as signed integers: for 4294967295 and 5 the first
// converts to -1, and the result is -5.
Value builtinMathImul(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    int32_t a = argv[0].toInt32(state);
    int32_t b = argv[1].toInt32(state);
    return Value(FloatMath::imul(a, b));
}

// Converted as unsigned, so -1 becomes 4294967295, which has no leading zero bits, while 1 gives
// 31.
Value builtinMathClz32(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return Value(static_cast<int32_t>(FloatMath::clz32(argv[0].toUint32(state))));
}

Value builtinMathRandom(ExecutionState&, const Value&, size_t, Value*, Object*)
{
    return Value(FloatMath::random(ThreadLocal::randomEngine()));
}

// max and min: every argument is converted, even after a NaN; zeros of both
// signs compare by sign.
template <bool isMax>
Value builtinMathMaxOrMin(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // With no arguments the result is the identity of the operation: -Infinity for max and
    // Infinity for min.
    if (!argc)
        return Value(isMax ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    double result = argv[0].toNumber(state);
    bool sawNaN = std::isnan(result);
    for (size_t index = 1; index < argc; index++) {
        double value = argv[index].toNumber(state);
        if (std::isnan(value)) {
            // Only noted, not returned, because the remaining arguments must still be converted.
            // For max(1, NaN, 3) the result moves on to 3, but the flag makes the function return
            // NaN.
            sawNaN = true;
            continue;
        }
        bool replaces = isMax ? value > result : value < result;
        // Ordinary comparison treats -0 and 0 as equal, so the sign bit decides: max(-0, 0)
        // replaces -0 with 0, and min(0, -0) replaces 0 with -0.
        if (value == 0 && result == 0)
            replaces = isMax ? (std::signbit(result) && !std::signbit(value)) : (!std::signbit(result) && std::signbit(value));
        if (replaces)
            result = value;
    }
    return Value(sawNaN ? std::numeric_limits<double>::quiet_NaN() : result);
}

// Converts every argument before the kernel runs, so an infinite or NaN argument does not cut the
// conversions short. With no arguments the kernel receives a count of 0 and must not read the
// pointer.
Value builtinMathHypot(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    std::vector<double> values(argc);
    for (size_t index = 0; index < argc; index++)
        values[index] = argv[index].toNumber(state);
    return Value(FloatMath::hypot(values.data(), argc));
}

} // namespace

// Runs once per global object, guarded by m_math. The object is filled before the global name is
// published.
void GlobalObject::installMath(ExecutionState& state)
{
    if (m_math)
        return;
    StaticStrings& strings = m_context->staticStrings();
    auto* math = new Object(state, m_objectPrototype);
    m_math = math;
    math->convertToNonTransitionStructure(state);

    Builtins::defineValue(state, math, ObjectPropertyName(m_context->vmInstance()->toStringTagSymbol()),
        Value(strings.Math.string()), Builtins::toStringTagAttributes);
    // The name is a reference into the context's static strings, so these entries are meant only
    // for the loop below and copy no strings.
    struct Constant {
        const AtomicString& name;
        double value;
    } constants[] = {
        { strings.PI, 3.141592653589793 },
        { strings.E, 2.718281828459045 },
        { strings.LN2, 0.6931471805599453 },
        { strings.LN10, 2.302585092994046 },
        { strings.LOG2E, 1.4426950408889634 },
        { strings.LOG10E, 0.4342944819032518 },
        { strings.SQRT1_2, 0.7071067811865476 },
        { strings.SQRT2, 1.4142135623730951 },
    };
    for (const Constant& constant : constants)
        Builtins::defineValue(state, math, ObjectPropertyName(constant.name), Value(constant.value), Builtins::fixedAttributes);

    // length is the value script sees, and it also covers the argv slots that the fixed-arity
    // natives index without looking at argc. A native that reads argv[1] therefore needs a length
    // of at least 2 here. max, min and hypot declare 2 but go by argc.
    struct Method {
        const AtomicString& name;
        NativeFunctionPointer function;
        size_t length;
    } methods[] = {
        { strings.abs, builtinMathUnary<absolute>, 1 },
        { strings.acos, builtinMathUnary<FloatMath::acos>, 1 },
        { strings.acosh, builtinMathUnary<FloatMath::acosh>, 1 },
        { strings.asin, builtinMathUnary<FloatMath::asin>, 1 },
        { strings.asinh, builtinMathUnary<FloatMath::asinh>, 1 },
        { strings.atan, builtinMathUnary<FloatMath::atan>, 1 },
        { strings.atanh, builtinMathUnary<FloatMath::atanh>, 1 },
        { strings.atan2, builtinMathAtan2, 2 },
        { strings.cbrt, builtinMathUnary<FloatMath::cbrt>, 1 },
        { strings.ceil, builtinMathUnary<FloatMath::ceil>, 1 },
        { strings.clz32, builtinMathClz32, 1 },
        { strings.cos, builtinMathUnary<FloatMath::cos>, 1 },
        { strings.cosh, builtinMathUnary<FloatMath::cosh>, 1 },
        { strings.exp, builtinMathUnary<FloatMath::exp>, 1 },
        { strings.expm1, builtinMathUnary<FloatMath::expm1>, 1 },
        { strings.floor, builtinMathUnary<floorOf>, 1 },
        { strings.fround, builtinMathUnary<FloatMath::fround>, 1 },
        { strings.hypot, builtinMathHypot, 2 },
        { strings.imul, builtinMathImul, 2 },
        { strings.log, builtinMathUnary<FloatMath::log>, 1 },
        { strings.log1p, builtinMathUnary<FloatMath::log1p>, 1 },
        { strings.log10, builtinMathUnary<FloatMath::log10>, 1 },
        { strings.log2, builtinMathUnary<FloatMath::log2>, 1 },
        { strings.max, builtinMathMaxOrMin<true>, 2 },
        { strings.min, builtinMathMaxOrMin<false>, 2 },
        { strings.pow, builtinMathPow, 2 },
        { strings.random, builtinMathRandom, 0 },
        { strings.round, builtinMathUnary<FloatMath::round>, 1 },
        { strings.sign, builtinMathUnary<signOf>, 1 },
        { strings.sin, builtinMathUnary<FloatMath::sin>, 1 },
        { strings.sinh, builtinMathUnary<FloatMath::sinh>, 1 },
        { strings.sqrt, builtinMathUnary<squareRoot>, 1 },
        { strings.tan, builtinMathUnary<FloatMath::tan>, 1 },
        { strings.tanh, builtinMathUnary<FloatMath::tanh>, 1 },
        { strings.trunc, builtinMathUnary<truncated>, 1 },
    };
    // Properties are created in table order after the constants, so reordering the table changes
    // the order in which script sees the names listed.
    for (const Method& method : methods)
        Builtins::defineMethod(state, math, method.name, method.function, method.length);

    Builtins::publishGlobal(state, this, strings.Math, Value(math));
}

} // namespace Kestrone
