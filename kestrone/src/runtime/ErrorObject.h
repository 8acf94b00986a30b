// JavaScript error objects and the one way native code raises errors.
// A thrown value travels as a native exception whose payload is a
// `Kestrone::Value`, caught by the innermost sandbox of the VM.
#pragma once

#include "kestrone/ErrorCode.h"
#include "runtime/Object.h"

namespace Kestrone {

class ExecutionState;
class String;
class StringBuilder;
struct ErrorStackRecord;

class ErrorObject : public Object {
public:
    // Defines an own "message" (when the message is not empty) and the
    // "stack" accessor and, with `fillStackInfo`, records the frames of
    // `state`.
    ErrorObject(ExecutionState& state, Object* prototype, String* message, bool fillStackInfo);

    bool isErrorObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    // An error of the kind `code` (codes outside 1..7 make a plain Error)
    // with the realm's prototype for that kind.
    static ErrorObject* createError(ExecutionState& state, ErrorCode code, String* message, bool fillStackInfo);
    // The same with a given prototype (the error constructors' new.target).
    static ErrorObject* createError(
        ExecutionState& state, ErrorCode code, Object* prototype, String* message, bool fillStackInfo);

    // The message is `templateString` (bytes widened one by one) whose first
    // "%s" becomes: objectName, then ".prototype" when `prototype`, then "."
    // and functionName when functionName is not empty.
    static ErrorObject* createBuiltinError(ExecutionState& state, ErrorCode code, String* objectName, bool prototype,
        String* functionName, const char* templateString, bool fillStackInfo);
    static String* builtinErrorMessage(
        String* objectName, bool prototype, String* functionName, const char* templateString);

    [[noreturn]] static void throwBuiltinError(ExecutionState& state, ErrorCode code, String* objectName,
        bool prototype, String* functionName, const char* templateString);
    // The same with the names as UTF-8 text, for native code that has no
    // string objects at hand.
    [[noreturn]] static void throwBuiltinError(ExecutionState& state, ErrorCode code, const char* objectName,
        bool prototype, const char* functionName, const char* templateString);
    // The message as given, with no template.
    [[noreturn]] static void throwBuiltinError(ExecutionState& state, ErrorCode code, String* message);

    ErrorStackRecord* stackTraceData() const { return m_stackTraceData; }
    void setStackTraceData(ErrorStackRecord* record) { m_stackTraceData = record; }
    // Records the frames from `state` outwards as this error's stack.
    void updateStackTraceData(ExecutionState& state);

    // The text of the "stack" property: empty without a recorded stack.
    // A receiver that is not an error object raises the TypeError of the
    // getter.
    static Value stackGetter(ExecutionState& state, const Value& thisValue);
    // Writing "stack" of an error changes nothing.
    static Value stackSetter(ExecutionState& state, const Value& thisValue);

    // Appends the text of a recorded stack (see SandBox.h).
    static void stackTraceString(ErrorStackRecord* record, ExecutionState& state, StringBuilder& builder);

private:
    ErrorStackRecord* m_stackTraceData = nullptr;
};

// One class per non-zero error code; they differ only in their tables, so
// the kind of an error lies in its prototype.
#define KESTRONE_DECLARE_ERROR_SUBCLASS(Name)                                                         \
    class Name##Object : public ErrorObject {                                                         \
    public:                                                                                           \
        Name##Object(ExecutionState& state, Object* prototype, String* message, bool fillStackInfo)   \
            : ErrorObject(state, prototype, message, fillStackInfo)                                   \
        {                                                                                             \
        }                                                                                             \
    };
KESTRONE_DECLARE_ERROR_SUBCLASS(ReferenceError)
KESTRONE_DECLARE_ERROR_SUBCLASS(TypeError)
KESTRONE_DECLARE_ERROR_SUBCLASS(SyntaxError)
KESTRONE_DECLARE_ERROR_SUBCLASS(RangeError)
KESTRONE_DECLARE_ERROR_SUBCLASS(URIError)
KESTRONE_DECLARE_ERROR_SUBCLASS(EvalError)
KESTRONE_DECLARE_ERROR_SUBCLASS(AggregateError)
#undef KESTRONE_DECLARE_ERROR_SUBCLASS

} // namespace Kestrone
