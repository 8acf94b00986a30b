// Error, the native errors and the realm's throwTypeError function.
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/ToStringRecursionGuard.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// A new error of kind `code` whose prototype comes from new.target (the
// active function for a plain call), with "message" and "cause" from the
// arguments.
ErrorObject* constructError(
    ExecutionState& state, ErrorCode code, Object* newTarget, const Value& message, const Value& options)
{
    // A plain call such as `Error("x")` arrives with a null new.target, and the prototype lookup
    // below needs a function to ask.
    if (!newTarget)
        newTarget = state.nativeCallee();
    GlobalObject* realm = state.context()->globalObject();
    Object* prototype = Builtins::prototypeOfNewTarget(state, newTarget, realm);
    // The fallback depends on `code`, so a TypeError without a usable prototype from new.target
    // still inherits from the realm's TypeError prototype.
    if (!prototype)
        prototype = realm->errorPrototype(state, code);
    ErrorObject* error = ErrorObject::createError(state, code, prototype, nullptr, true);
    StaticStrings& strings = stringsOf(state);
    // An undefined message leaves the error without an own "message", and reads then reach the
    // default that installError puts on the prototype. The conversion can run script code and
    // throw, so it comes before `options` is looked at.
    if (!message.isUndefined()) {
        error->defineOwnPropertyThrowsException(state, ObjectPropertyName(strings.message),
            ObjectPropertyDescriptor(Value(message.toString(state)), Builtins::methodAttributes));
    }
    // InstallErrorCause.
    if (options.isObject()) {
        auto* optionsObject = static_cast<Object*>(options.asPointerValue());
        ObjectPropertyName cause(strings.cause);
        // Presence is tested apart from the value: `{ cause: undefined }` gives the error an own
        // "cause" holding undefined, while `{}` gives it none.
        if (optionsObject->hasProperty(state, cause).hasProperty()) {
            Value value = optionsObject->get(state, cause).value(state, options);
            error->defineOwnPropertyThrowsException(
                state, cause, ObjectPropertyDescriptor(value, Builtins::methodAttributes));
        }
    }
    return error;
}

// A native callback is a bare function pointer with no room for the error kind, so each kind gets
// its own instance. argv[0] is read whatever argc says, relying on a slot for the one declared
// parameter; the second argument lies beyond that length and goes through the checked accessor.
template <ErrorCode code>
Value builtinErrorConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    return Value(constructError(state, code, newTarget, argv[0], Builtins::argument(argc, argv, 1)));
}

// The arguments are shifted by one against the other errors: the iterable comes first, then
// message and options. `new AggregateError([a, b], "m")` gets the message "m" and an "errors"
// array of two.
Value builtinAggregateErrorConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    ErrorObject* error = constructError(
        state, ErrorCode::AggregateError, newTarget, argv[1], Builtins::argument(argc, argv, 2));
    // The iterable is walked only after message and cause are in place. Script can observe this
    // order, because the message conversion, the cause getter and the iterator may each run its
    // code or throw.
    ValueVector list = IteratorObject::iterableToList(state, argv[0]);
    Value array = Builtins::createArrayFromList(state, list.size(), list.data());
    AtomicString errorsName(state.context(), "errors", 6);
    error->defineOwnPropertyThrowsException(
        state, ObjectPropertyName(errorsName), ObjectPropertyDescriptor(array, Builtins::methodAttributes));
    return Value(error);
}

// Works on any object, not just errors, since it reads only "name" and "message" through ordinary
// lookups.
Value builtinErrorPrototypeToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    StaticStrings& strings = stringsOf(state);
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, strings.Error.string(), true,
            strings.toString.string(), "%s: this value is not an object");
    auto* object = static_cast<Object*>(thisValue.asPointerValue());
    ToStringRecursionList& converting = state.context()->toStringRecursionList();
    // Breaks cycles. With `e.message = e`, the outer call converts the message by calling this
    // function again, finds `e` already listed and gets an empty string, so the outer result is
    // just the name.
    if (converting.contains(object))
        return Value(String::emptyString());
    // The guard has to outlive both conversions below, since either can come back here with the
    // same object.
    ToStringRecursionGuard guard(state, converting, object);

    Value nameValue = object->get(state, ObjectPropertyName(strings.name)).value(state, thisValue);
    // The two defaults differ: a missing name reads as "Error", a missing message as empty.
    String* name = nameValue.isUndefined() ? strings.Error.string() : nameValue.toString(state);
    Value messageValue = object->get(state, ObjectPropertyName(strings.message)).value(state, thisValue);
    String* message = messageValue.isUndefined() ? String::emptyString() : messageValue.toString(state);
    // The separator appears only between two non-empty parts: "TypeError" and "x" give "TypeError:
    // x", an empty name gives "x", and an empty message gives "TypeError". If both are empty, the
    // empty message is returned.
    if (!name->length())
        return Value(message);
    if (!message->length())
        return Value(name);
    StringBuilder builder;
    builder.appendString(name);
    builder.appendBytes(": ");
    builder.appendString(message);
    return Value(builder.finalize(&state));
}

Value builtinThrowTypeError(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString());
}

} // namespace

// Safe to call repeatedly: slot 0 of the prototypes doubles as the mark that the work is done.
void GlobalObject::installError(ExecutionState& state)
{
    if (m_errorPrototypes[0])
        return;
    StaticStrings& strings = m_context->staticStrings();
    struct Kind {
        ErrorCode code;
        AtomicString name;
        NativeFunctionPointer constructor;
        // Becomes the constructor's "length", and matches the number of argv slots its callback
        // reads without consulting argc.
        size_t length;
    };
    // Error first, then the native errors in installation order.
    const Kind kinds[errorKindCount] = {
        { ErrorCode::None, strings.Error, builtinErrorConstructor<ErrorCode::None>, 1 },
        { ErrorCode::ReferenceError, strings.ReferenceError, builtinErrorConstructor<ErrorCode::ReferenceError>, 1 },
        { ErrorCode::TypeError, strings.TypeError, builtinErrorConstructor<ErrorCode::TypeError>, 1 },
        { ErrorCode::SyntaxError, strings.SyntaxError, builtinErrorConstructor<ErrorCode::SyntaxError>, 1 },
        { ErrorCode::RangeError, strings.RangeError, builtinErrorConstructor<ErrorCode::RangeError>, 1 },
        { ErrorCode::URIError, strings.URIError, builtinErrorConstructor<ErrorCode::URIError>, 1 },
        { ErrorCode::EvalError, strings.EvalError, builtinErrorConstructor<ErrorCode::EvalError>, 1 },
        { ErrorCode::AggregateError, strings.AggregateError, builtinAggregateErrorConstructor, 2 },
    };
    // Error has to be handled first, because every later round reads slot 0 of both arrays as its
    // parent.
    for (size_t i = 0; i < errorKindCount; i++) {
        const Kind& kind = kinds[i];
        // Slots are chosen by error code rather than loop position. Code None must map to slot 0,
        // which the rest of this function reads as Error's.
        size_t field = fieldIndexOf(kind.code);
        NativeFunctionObject* constructor
            = Builtins::createConstructor(state, kind.name, kind.constructor, kind.length);
        m_errorConstructors[field] = constructor;
        // Makes the native constructors inherit from Error itself, so static properties added to
        // Error are visible on TypeError too.
        if (i)
            constructor->setPrototype(state, Value(m_errorConstructors[0]));
        auto* prototype = new PrototypeObject(state, i ? m_errorPrototypes[0] : m_objectPrototype);
        m_errorPrototypes[field] = prototype;
        prototype->convertToNonTransitionStructure(state, true);
        Builtins::linkConstructorAndPrototype(state, constructor, prototype);
        Builtins::defineValue(state, prototype, ObjectPropertyName(strings.message), Value(String::emptyString()));
        Builtins::defineValue(state, prototype, ObjectPropertyName(strings.name), Value(kind.name.string()));
        // The native error prototypes inherit toString from Error.prototype and need no copy.
        if (!i) {
            Builtins::defineMethod(state, prototype, strings.toString, builtinErrorPrototypeToString, 0);
            // throwTypeError: fixed "length" and "name", not extensible.
            NativeFunctionObject* thrower = Builtins::createFunction(state, AtomicString(), builtinThrowTypeError, 0);
            Builtins::defineFixedLengthAndName(state, thrower);
            thrower->preventExtensions(state);
            m_throwTypeError = thrower;
            // One function serves as both getter and setter, so reading and writing through this
            // pair both throw.
            m_throwerAccessorPair = ObjectAccessorPair::create(StoredValue(Value(thrower)), StoredValue(Value(thrower)));
        }
    }
    // Names are published only after the loop has filled every slot, with Error last.
    for (size_t i = 1; i < errorKindCount; i++)
        Builtins::publishGlobal(state, this, kinds[i].name, Value(m_errorConstructors[fieldIndexOf(kinds[i].code)]));
    Builtins::publishGlobal(state, this, strings.Error, Value(m_errorConstructors[0]));
}

} // namespace Kestrone
