// Function and Function.prototype.
#include "runtime/RuntimeHelpers.h"
#include "runtime/builtins/BuiltinFunction.h"

#include "parser/CodeBlockTree.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ArrayObject.h"
#include "runtime/BoundFunctionObject.h"
#include "runtime/ClassConstructorObject.h"
#include "runtime/Context.h"
#include "runtime/DynamicFunctionSource.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/RopeString.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringView.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <cmath>
#include <new>

namespace Kestrone {

namespace {

// Function.prototype itself: callable, answers undefined.
Value builtinFunctionPrototype(ExecutionState&, const Value&, size_t, Value*, Object*)
{
    return Value();
}

// Function(p1, ..., pn, body): the arguments before the last are the
// parameters, the last the body.
Value builtinFunctionConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    // For `Function("a", "b", "return a + b")` argc is 3: two parameters from argv[0] and argv[1],
    // and argv[2] as the body. With no arguments there are no parameters and an empty body, and
    // the test keeps the subtraction from wrapping around.
    size_t parameterCount = argc ? argc - 1 : 0;
    Value body = argc ? argv[argc - 1] : Value(String::emptyString());
    ScriptFunctionObject* function = DynamicFunctionSource::createFunction(state, stringsOf(state).anonymous.string(),
        parameterCount, argv, body, DynamicFunctionSource::Kind { false, false, false }, false);
    // Only a different new.target, as in `class F extends Function`, calls for another prototype.
    // A plain call and `new Function` keep the one the function was created with.
    if (newTarget && newTarget != state.nativeCallee()) {
        Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::functionPrototype);
        function->setPrototype(state, Value(prototype));
    }
    return Value(function);
}

// Returns only if the value is callable, so callers may go on to treat it as an object, as bind
// does with its cast. `functionName` only serves the error text.
void requireCallable(ExecutionState& state, const Value& thisValue, const AtomicString& functionName)
{
    if (!thisValue.isPointerValue() || !thisValue.asPointerValue()->isCallable())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, stringsOf(state).Function.string(), true,
            functionName.string(), "%s: this value is not a Function object");
}

// The text of a script function: its range of the script's source without
// trailing white space, as a view of the source.
String* scriptFunctionSourceText(ScriptFunctionObject* function)
{
    String* source = function->source();
    CodeBlockInfo* codeBlock = function->codeBlock();
    size_t start = codeBlock->startIndex;
    size_t end = codeBlock->endIndex;
    // Without a source, or with a range that does not fit it, the answer is null.
    // builtinFunctionToString then falls through to its native-style text instead of reading out
    // of bounds.
    if (!source || end > source->length() || start > end)
        return nullptr;
    // For the source "function f(){} " followed by a line feed, with range 0 to 16, the end moves
    // back to 14. The loop stops at `start`, so a range of nothing but white space becomes empty.
    while (end > start && isWhiteSpaceOrLineTerminator(source->charAt(end - 1)))
        end--;
    return StringView::create(source, start, end);
}

// For a function named "push" the text is "function push() { [native code] }"; with an empty name
// the space before the parentheses remains.
String* nativeFunctionText(ExecutionState& state, String* name)
{
    StringBuilder builder;
    builder.appendBytes("function ");
    builder.appendString(name);
    builder.appendBytes("() { [native code] }");
    return builder.finalize(&state);
}

// Goes from the most specific kind to the least, each step falling through when it has no text.
// Classes are tried before script functions, so an object that is both answers with its class text
// when it has one.
Value builtinFunctionToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (thisValue.isObject()) {
        PointerValue* pointer = thisValue.asPointerValue();
        if (auto* classObject = dynamic_cast<ClassConstructorObject*>(static_cast<Object*>(pointer))) {
            if (String* text = classObject->sourceText())
                return Value(text);
        }
        if (pointer->isScriptFunctionObject()) {
            if (String* text = scriptFunctionSourceText(static_cast<ScriptFunctionObject*>(pointer)))
                return Value(text);
        }
        if (pointer->isNativeFunctionObject())
            return Value(nativeFunctionText(state, static_cast<NativeFunctionObject*>(pointer)->info().name.string()));
        // Callables that are neither native nor able to show their source get the nameless form.
        if (pointer->isCallable())
            return Value(nativeFunctionText(state, String::emptyString()));
    }
    // Reached by primitives and by objects that cannot be called.
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, stringsOf(state).Function.string(), true,
        stringsOf(state).toString.string(), "%s: this value is not a Function object");
}

// The element at `index` of an array or arguments object as apply reads it
// without a lookup: a filled element of a fast array, a plain entry of an
// arguments object; the empty value otherwise.
Value plainListElement(ExecutionState& state, Object* list, bool isArray, size_t index)
{
    // The casts are unchecked: the caller must already know that `list` is an array when `isArray`
    // is set and an arguments object otherwise. An empty result means "look it up the ordinary
    // way" and is distinct from a stored undefined, which is returned as such.
    if (isArray)
        return static_cast<ArrayObject*>(list)->fastElementAt(index);
    return static_cast<ArgumentsObject*>(list)->plainArgumentAt(state, static_cast<uint32_t>(index));
}

// Collects the list's elements into a contiguous buffer and makes one ordinary call with it.
// directApplyLength and copyDirectApplyArguments cover the simple lists without going through
// here, so the two routes must agree on the elements they yield and on the argument limit.
Value builtinFunctionApply(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    StaticStrings& strings = stringsOf(state);
    requireCallable(state, thisValue, strings.apply);
    // A missing or null list means a call without arguments, not an error.
    if (argv[1].isUndefinedOrNull())
        return Object::call(state, thisValue, argv[0], 0, nullptr);
    // CreateListFromArrayLike.
    if (!argv[1].isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, strings.Function.string(), true,
            strings.apply.string(), "%s: first argument is not an object");
    auto* list = static_cast<Object*>(argv[1].asPointerValue());
    bool isArray = ArrayObject::isArrayObject(list);
    bool isArguments = !isArray && list->isArgumentsObject();
    double length;
    if (isArray) {
        length = static_cast<ArrayObject*>(list)->length();
    } else {
        // An arguments object answers its own "length" slot while it has one.
        Value lengthValue = isArguments ? static_cast<ArgumentsObject*>(list)->plainLength(state) : Value(Value::EmptyValue);
        // Taken for array-likes and for arguments objects that give no plain length. The getter
        // behind "length", and the number conversion after it, can run script code.
        if (lengthValue.isEmpty())
            lengthValue = list->get(state, ObjectPropertyName(strings.length)).value(state, argv[1]);
        length = lengthValue.toNumber(state);
    }
    // ToLength, then a bound that keeps the copy within reason.
    double count = std::isnan(length) || length <= 0 ? 0 : std::floor(length);
    constexpr double maximumArguments = maximumApplyArguments;
    // A length of 2.7 has become 2, and NaN or -1 has become 0. Infinity is still Infinity here
    // and is refused. The test must precede the cast to size_t, which is undefined for a double
    // out of range.
    if (count > maximumArguments)
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, strings.Function.string(), true,
            strings.apply.string(), "%s: too many arguments");
    size_t size = static_cast<size_t>(count);
    // Most calls pass a few arguments: those stay on the stack, in storage
    // that the loop below fills (only the `size` first values are read).
    constexpr size_t inlineCount = 16;
    // Raw bytes rather than an array of Value, so that a call with two arguments does not
    // construct sixteen values first. Three arguments stay here; seventeen go to the heap vector,
    // which is otherwise created with size zero.
    alignas(Value) unsigned char inlineArguments[sizeof(Value) * inlineCount];
    ValueVector heapArguments(size > inlineCount ? size : 0);
    Value* arguments = size > inlineCount ? heapArguments.data() : reinterpret_cast<Value*>(inlineArguments);
    // Filled elements of a fast array and plain entries of an arguments
    // object are read directly; the rest (holes, accessors) by the ordinary
    // lookup, which also walks the prototypes.
    for (size_t index = 0; index < size; index++) {
        // Asked anew for each index, because a getter run for an earlier element may have changed
        // the list. `size` stays as computed before the loop, so elements removed meanwhile go
        // through the ordinary lookup.
        Value value = isArray || isArguments ? plainListElement(state, list, isArray, index) : Value(Value::EmptyValue);
        if (value.isEmpty())
            value = list->getIndexedPropertyValue(state, Value(static_cast<double>(index)), argv[1]);
        // Placement new, because the inline bytes hold no Value yet that could be assigned to.
        new (&arguments[index]) Value(value);
    }
    return Object::call(state, thisValue, argv[0], size, arguments);
}

Value builtinFunctionCall(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    requireCallable(state, thisValue, stringsOf(state).call);
    // `f.call(o, 1, 2)` has argc 3 and passes on `o` as receiver with two arguments from argv + 1.
    // With argc 0 or 1 the count is zero and the pointer null, so nothing is read past the
    // receiver.
    return Object::call(state, thisValue, argv[0], argc ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr);
}

// Reads the target's "length" before its "name"; both may be getters, so script can observe the
// order.
Value builtinFunctionBind(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    StaticStrings& strings = stringsOf(state);
    requireCallable(state, thisValue, strings.bind);
    auto* target = static_cast<Object*>(thisValue.asPointerValue());
    size_t boundCount = argc ? argc - 1 : 0;

    Value length(0);
    // An inherited "length" does not count: without an own one, or with one that is not a number,
    // the bound function's length stays 0.
    if (target->hasOwnProperty(state, ObjectPropertyName(strings.length))) {
        Value targetLength = target->get(state, ObjectPropertyName(strings.length)).value(state, thisValue);
        if (targetLength.isNumber()) {
            double number = targetLength.asNumber();
            // Folds NaN and negative zero into plain zero. Infinities skip the truncation and keep
            // their value.
            if (std::isnan(number) || number == 0)
                number = 0;
            else if (std::isfinite(number))
                number = std::trunc(number);
            // A target of length 3 with two bound arguments gets 1. Length 1 with three bound
            // arguments would give -2 and is raised to 0, as is negative infinity, while positive
            // infinity stays infinite.
            double result = number - static_cast<double>(boundCount);
            length = result > 0 ? Value(result) : Value(0);
        }
    }
    // A name that is not a string counts as empty, which leaves just the prefix.
    Value targetName = target->get(state, ObjectPropertyName(strings.name)).value(state, thisValue);
    // A rope: binding a bound function again and again stays linear in
    // memory, where copying the growing "bound bound ..." name would not.
    String* name = RopeString::createRopeString(String::fromASCII("bound ", 6),
        targetName.isString() ? targetName.asString() : String::emptyString(), &state);
    return Value(new BoundFunctionObject(
        state, target, argv[0], boundCount, argc > 1 ? argv + 1 : nullptr, length, name));
}

// The function that called `function`, for the accessor running in
// `state`: null when strict code or a builtin runs anywhere above the
// accessor (such a caller is never disclosed), when `function` is not
// running, or when what called it is not a function (a script's top
// level); recursive calls of `function` are looked through.
Value callerOf(ExecutionState& state, Object* function)
{
    // Starts at the parent because `state` belongs to the accessor, itself a strict builtin that
    // would otherwise always end the search with null. The whole chain is checked, so one strict
    // frame far above is enough to hide the caller.
    for (ExecutionState* above = state.parent(); above; above = above->parent()) {
        if (above->inStrictMode())
            return Value(Value::Null);
    }
    // Finds the innermost run of `function`, then skips its directly nested runs. If g calls f, f
    // calls itself and the inner f asks, the chain is f, f, g and the answer is g. If f is not
    // running, the first loop ends with null and the second does nothing.
    ExecutionState* current = state.parent();
    while (current && current->activeFunction() != function)
        current = current->parent();
    while (current && current->activeFunction() == function)
        current = current->parent();
    Object* caller = current ? current->activeFunction() : nullptr;
    return caller ? Value(caller) : Value(Value::Null);
}

// "caller" and "arguments" of Function.prototype (one accessor for both):
// refused for strict functions (every builtin is strict) and bound
// functions; the caller of a sloppy function, else null.
Value builtinFunctionCallerAccessor(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // A primitive receiver gets null rather than an error.
    if (thisValue.isObject()) {
        PointerValue* pointer = thisValue.asPointerValue();
        // Class constructors are strict code as well.
        bool restricted = pointer->isBoundFunctionObject()
            || dynamic_cast<ClassConstructorObject*>(static_cast<Object*>(pointer)) != nullptr;
        // This test and the next assign `restricted` instead of adding to it, so for native and
        // script functions their own flags decide alone.
        if (pointer->isNativeFunctionObject())
            restricted = static_cast<NativeFunctionObject*>(pointer)->info().isStrict();
        if (pointer->isScriptFunctionObject()) {
            const CodeBlockInfo* info = static_cast<ScriptFunctionObject*>(pointer)->codeBlock();
            // More than strictness is refused: a sloppy `function f() {}` passes, while a sloppy
            // arrow function, generator, async function or method throws.
            restricted = info->isStrict || info->isArrowFunctionExpression || info->isGenerator || info->isAsync
                || info->isMethod || info->isClassConstructor || info->isClassMethod || info->isClassStaticMethod;
        }
        if (restricted)
            ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "",
                "'caller' and 'arguments' restrict properties may not be accessed on strict mode functions or the "
                "arguments objects for calls to them");
        // Other objects, such as a plain one that merely inherits the accessor, fall through to
        // null.
        if (pointer->isScriptFunctionObject() || pointer->isNativeFunctionObject())
            return callerOf(state, static_cast<Object*>(pointer));
    }
    return Value(Value::Null);
}

} // namespace

// A receiver that is not an object yields false instead of throwing; argv[0] is the value being
// tested.
Value builtinFunctionHasInstance(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        return Value(false);
    return Value(Object::ordinaryHasInstance(state, thisValue, argv[0]));
}

void GlobalObject::installFunction(ExecutionState& state)
{
    // The prototype field doubles as the mark that installation has run.
    if (m_functionPrototype)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // Function.prototype comes first: every native function, the Function
    // constructor included, has it as prototype.
    auto* prototype = new NativeFunctionObject(state,
        NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(), builtinFunctionPrototype, 0 }, m_objectPrototype);
    // Stored before any function is created below, since createConstructor and the method
    // definitions depend on it.
    m_functionPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);

    NativeFunctionObject* constructor
        = Builtins::createConstructor(state, strings.Function, builtinFunctionConstructor, 1);
    m_function = constructor;

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineMethod(state, prototype, strings.toString, builtinFunctionToString, 0);
    // The function objects for apply and call are also kept in fields of the global object, which
    // script cannot change by reassigning the properties.
    m_functionApply = Builtins::defineMethod(state, prototype, strings.apply, builtinFunctionApply, 2);
    m_functionCall = Builtins::defineMethod(state, prototype, strings.call, builtinFunctionCall, 1);
    Builtins::defineMethod(state, prototype, strings.bind, builtinFunctionBind, 1);
    // The 20 is the character count of the name and has to change along with it.
    Builtins::defineSymbolMethod(state, prototype, m_context->vmInstance()->hasInstanceSymbol(),
        AtomicString(m_context, "[Symbol.hasInstance]", 20), builtinFunctionHasInstance, 1, Builtins::fixedAttributes);
    // One function object fills all four places, getter and setter of both properties. The
    // callback ignores its arguments, so assigning to `f.caller` stores nothing and gives the same
    // refusal as reading it.
    m_functionCallerAccessor = Builtins::createFunction(state, strings.caller, builtinFunctionCallerAccessor, 0);
    Builtins::defineAccessor(
        state, prototype, ObjectPropertyName(strings.caller), m_functionCallerAccessor, m_functionCallerAccessor);
    Builtins::defineAccessor(
        state, prototype, ObjectPropertyName(strings.arguments), m_functionCallerAccessor, m_functionCallerAccessor);

    Builtins::defineGlobal(state, this, strings.Function, Value(constructor));
}

// Recognises the builtin by its callback rather than by object identity or name, so apply from
// another realm matches and a script function called "apply" does not.
bool isBuiltinFunctionApply(const Value& value)
{
    if (!value.isObject() || !value.asPointerValue()->isNativeFunctionObject())
        return false;
    return static_cast<NativeFunctionObject*>(value.asPointerValue())->info().callback == builtinFunctionApply;
}

// For callers that already hold the object; the pointer must not be null.
bool isBuiltinFunctionApply(const PointerValue* object)
{
    return object->isNativeFunctionObject()
        && static_cast<const NativeFunctionObject*>(object)->info().callback == builtinFunctionApply;
}

// False is not an error: it tells the caller to use the ordinary apply, which handles every list.
// `count` is meaningful only when the result is true, since the limit check at the end can fail
// after setting it.
bool directApplyLength(ExecutionState& state, const Value& list, size_t& count)
{
    count = 0;
    if (list.isUndefinedOrNull())
        return true;
    if (!list.isObject())
        return false;
    auto* object = static_cast<Object*>(list.asPointerValue());
    if (ArrayObject::isArrayObject(object)) {
        // Only arrays in fast mode qualify, because plainListElement reads from their fast
        // elements.
        if (!static_cast<ArrayObject*>(object)->isFastMode())
            return false;
        count = static_cast<ArrayObject*>(object)->length();
    } else if (object->isArgumentsObject()) {
        Value length = static_cast<ArgumentsObject*>(object)->plainLength(state);
        // An arguments object whose length was replaced, say by the string "2", is left to
        // builtinFunctionApply, which does the conversion. An empty value, meaning no plain
        // length, fails the same test.
        if (!length.isInt32() || length.asInt32() < 0)
            return false;
        count = static_cast<size_t>(length.asInt32());
    } else {
        return false;
    }
    // Too long a list is declined here without throwing; the RangeError comes from
    // builtinFunctionApply.
    return count <= maximumApplyArguments;
}

// Expects a `count` that directApplyLength accepted for this same list, and room for that many
// values in `out`. Elements are assigned, not constructed, so the slots must already hold values.
bool copyDirectApplyArguments(ExecutionState& state, const Value& list, size_t count, Value* out)
{
    // An undefined or null list is accepted with count 0 and has to leave here, before the cast
    // that assumes an object.
    if (!count)
        return true;
    auto* object = static_cast<Object*>(list.asPointerValue());
    bool isArray = ArrayObject::isArrayObject(object);
    for (size_t index = 0; index < count; index++) {
        Value value = plainListElement(state, object, isArray, index);
        // A hole or accessor needs a real lookup. For `[1, , 3]`, out[0] is written and index 1
        // gives false, so the caller must discard the partly filled buffer and start over with the
        // ordinary apply.
        if (value.isEmpty())
            return false;
        out[index] = value;
    }
    return true;
}

bool isBuiltinFunctionCall(const PointerValue* object)
{
    return object->isNativeFunctionObject()
        && static_cast<const NativeFunctionObject*>(object)->info().callback == builtinFunctionCall;
}

// Has the effect of `target.call(...)` without entering builtinFunctionCall: argv[0] is the
// receiver and the rest are the arguments. The caller must have established that `call` is that
// builtin and that `target` is native.
Value callNativeThroughCall(
    ExecutionState& state, NativeFunctionObject* call, NativeFunctionObject* target, size_t argc, Value* argv)
{
    // The call to `call` is replaced by this function, so its stack check and budget charge are
    // made here.
    checkStackLimit(state);
    ExecutionBudget::spend();
    // Stands in for the frame of `call`, so the target's parent chain still shows it; callerOf,
    // for one, walks that chain looking for strict frames.
    ExecutionState callState
        = ExecutionState::forNativeCall(state.context(), call, &state, argc, argv, call->info().isStrict());
    // The qualified name bypasses virtual dispatch, so an override in a class derived from
    // NativeFunctionObject would not run. With argc 0 the receiver is undefined and argv is not
    // touched.
    return target->NativeFunctionObject::call(
        callState, argc ? argv[0] : Value(), argc ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr);
}

} // namespace Kestrone
