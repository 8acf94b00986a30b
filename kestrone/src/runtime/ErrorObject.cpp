#include "runtime/ErrorObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/SandBox.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"

#include <cstring>
#include <gc.h>
#include <string>

namespace Kestrone {

ErrorObject::ErrorObject(ExecutionState& state, Object* prototype, String* message, bool fillStackInfo)
    : Object(state, prototype, message && message->length() ? 2 : 1)
{
    bool withMessage = message && message->length();
    // "stack": an accessor whose getter and setter are made for each error.
    AtomicString stackName = state.context()->staticStrings().stack;
    NativeFunctionInfo getterInfo { NativeFunctionInfo::Strict, stackName,
        [](ExecutionState& state, const Value& thisValue, size_t, Value*, Object*) { return stackGetter(state, thisValue); },
        0 };
    NativeFunctionInfo setterInfo { NativeFunctionInfo::Strict, stackName,
        [](ExecutionState& state, const Value& thisValue, size_t, Value*, Object*) { return stackSetter(state, thisValue); },
        0 };
    ObjectPropertyDescriptor stack = ObjectPropertyDescriptor::accessor(Value(new NativeFunctionObject(state, getterInfo)),
        Value(new NativeFunctionObject(state, setterInfo)),
        ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent);
    // A new object, extensible, with no own property and no one's
    // prototype, with room for its values. The first error of each kind
    // defines the properties, each definition adding one (the unchecked
    // one does so without looking the name up first), and leaves the
    // structure they lead to for the next errors, which take it at once.
    VMInstance* vm = state.context()->vmInstance();
    ObjectStructure*& made = vm->errorStructure(withMessage);
    bool fresh = m_structure == vm->rootStructure();
    if (made && fresh) {
        m_structure = made;
        size_t index = 0;
        if (withMessage)
            m_values[index++] = StoredValue(Value(message));
        m_values[index] = StoredValue(Value(ObjectAccessorPair::create(stack.getterWord(), stack.setterWord())));
    } else {
        if (withMessage) {
            directDefineOwnProperty(state, ObjectPropertyName(state.context()->staticStrings().message),
                ObjectPropertyDescriptor(Value(message),
                    ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                        | ObjectPropertyDescriptor::ConfigurablePresent));
        }
        directDefineOwnProperty(state, ObjectPropertyName(stackName), stack);
        if (fresh)
            made = m_structure;
    }
    if (fillStackInfo)
        updateStackTraceData(state);
}

static Object* errorPrototypeFor(ExecutionState& state, ErrorCode code)
{
    GlobalObject* global = state.context()->globalObject();
    Object* prototype = global->errorPrototype(code);
    if (!prototype) {
        ExecutionState installState(state.context());
        prototype = global->errorPrototype(installState, code);
    }
    return prototype;
}

ErrorObject* ErrorObject::createError(ExecutionState& state, ErrorCode code, String* message, bool fillStackInfo)
{
    return createError(state, code, errorPrototypeFor(state, code), message, fillStackInfo);
}

ErrorObject* ErrorObject::createError(
    ExecutionState& state, ErrorCode code, Object* prototype, String* message, bool fillStackInfo)
{
    switch (code) {
    case ErrorCode::ReferenceError:
        return new ReferenceErrorObject(state, prototype, message, fillStackInfo);
    case ErrorCode::TypeError:
        return new TypeErrorObject(state, prototype, message, fillStackInfo);
    case ErrorCode::SyntaxError:
        return new SyntaxErrorObject(state, prototype, message, fillStackInfo);
    case ErrorCode::RangeError:
        return new RangeErrorObject(state, prototype, message, fillStackInfo);
    case ErrorCode::URIError:
        return new URIErrorObject(state, prototype, message, fillStackInfo);
    case ErrorCode::EvalError:
        return new EvalErrorObject(state, prototype, message, fillStackInfo);
    case ErrorCode::AggregateError:
        return new AggregateErrorObject(state, prototype, message, fillStackInfo);
    default:
        return new ErrorObject(state, prototype, message, fillStackInfo);
    }
}

String* ErrorObject::builtinErrorMessage(
    String* objectName, bool prototype, String* functionName, const char* templateString)
{
    std::u16string replacer;
    auto appendString = [&](String* string) {
        for (size_t i = 0; i < string->length(); i++)
            replacer.push_back(string->charAt(i));
    };
    if (objectName && objectName->length())
        appendString(objectName);
    if (prototype)
        replacer += u".prototype";
    if (functionName && functionName->length()) {
        replacer.push_back('.');
        appendString(functionName);
    }
    // Only the text before the first NUL unit replaces.
    size_t nul = replacer.find(char16_t(0));
    if (nul != std::u16string::npos)
        replacer.resize(nul);

    std::u16string message;
    size_t templateLength = strlen(templateString);
    message.reserve(templateLength + replacer.size());
    bool replaced = false;
    for (size_t i = 0; i < templateLength; i++) {
        if (!replaced && templateString[i] == '%' && templateString[i + 1] == 's') {
            message += replacer;
            replaced = true;
            i++;
            continue;
        }
        // Each byte is one code unit: no decoding.
        message.push_back(static_cast<unsigned char>(templateString[i]));
    }
    return String::createUTF16(message.data(), message.size());
}

ErrorObject* ErrorObject::createBuiltinError(ExecutionState& state, ErrorCode code, String* objectName,
    bool prototype, String* functionName, const char* templateString, bool fillStackInfo)
{
    return createError(
        state, code, builtinErrorMessage(objectName, prototype, functionName, templateString), fillStackInfo);
}

void ErrorObject::throwBuiltinError(ExecutionState& state, ErrorCode code, String* objectName, bool prototype,
    String* functionName, const char* templateString)
{
    ErrorObject* error = createBuiltinError(state, code, objectName, prototype, functionName, templateString, false);
    state.throwException(Value(error));
}

void ErrorObject::throwBuiltinError(ExecutionState& state, ErrorCode code, const char* objectName, bool prototype,
    const char* functionName, const char* templateString)
{
    // Names arrive as UTF-8 (property names in messages may be any text).
    String* object = objectName && *objectName ? String::fromUTF8(objectName, strlen(objectName)) : String::emptyString();
    String* function
        = functionName && *functionName ? String::fromUTF8(functionName, strlen(functionName)) : String::emptyString();
    throwBuiltinError(state, code, object, prototype, function, templateString);
}

void ErrorObject::throwBuiltinError(ExecutionState& state, ErrorCode code, String* message)
{
    ErrorObject* error = createError(state, code, message, false);
    state.throwException(Value(error));
}

namespace {

// The frames of the error being made are gathered here and copied into its
// record: the buffer stays for the next error, where a vector of its own
// for each took one allocation per frame count it grew through and a free
// for each. Only the engine thread makes errors. A capture inside a capture
// (a proxy's trap reading a callee's name may make an error) takes a vector
// of its own.
StackTraceVector captureBuffer;
bool captureBufferInUse = false;

} // namespace

void ErrorObject::updateStackTraceData(ExecutionState& state)
{
    if (captureBufferInUse) {
        StackTraceVector trace;
        captureStackTrace(trace, state);
        m_stackTraceData = ErrorStackRecord::create(trace, Value());
        trace.clear();
        return;
    }
    static bool registered = false;
    if (!registered) {
        // The collector scans no static data but its registered roots.
        GC_add_roots(&captureBuffer.data, &captureBuffer.data + 1);
        registered = true;
    }
    struct Use {
        Use() { captureBufferInUse = true; }
        ~Use()
        {
            // The frames name callees and scripts: the buffer must not
            // keep them alive until the next error.
            if (captureBuffer.count)
                memset(static_cast<void*>(captureBuffer.data), 0, captureBuffer.count * sizeof(StackTraceData));
            captureBufferInUse = false;
            captureBuffer.count = 0;
        }
    } use;
    captureBuffer.count = 0;
    captureStackTrace(captureBuffer, state);
    m_stackTraceData = ErrorStackRecord::create(captureBuffer, Value());
}

Value ErrorObject::stackGetter(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isErrorObject())
        throwBuiltinError(
            state, ErrorCode::TypeError, "", false, "", "get Error.prototype.stack called on incompatible receiver");
    auto* error = static_cast<ErrorObject*>(thisValue.asPointerValue());
    if (!error->m_stackTraceData)
        return Value(String::emptyString());
    StringBuilder builder;
    stackTraceString(error->m_stackTraceData, state, builder);
    return Value(builder.finalize(&state));
}

Value ErrorObject::stackSetter(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isErrorObject())
        throwBuiltinError(
            state, ErrorCode::TypeError, "", false, "", "set Error.prototype.stack called on incompatible receiver");
    return Value();
}

// Appends the value of `name` as a string; false when the object has no such
// property. A string conversion appends nothing for the empty string.
static bool appendPropertyText(ExecutionState& state, Object* object, const AtomicString& name, StringBuilder& builder)
{
    ObjectGetResult result = object->get(state, ObjectPropertyName(name));
    if (!result.hasValue())
        return false;
    String* text = result.value(state, Value(object)).toString(state);
    if (text->length())
        builder.appendString(text);
    return true;
}

void ErrorObject::stackTraceString(ErrorStackRecord* record, ExecutionState& state, StringBuilder& builder)
{
    if (record->thrownValue.isObject()) {
        auto* object = static_cast<Object*>(record->thrownValue.asPointerValue());
        StaticStrings& strings = state.context()->staticStrings();
        // A throw while reading the name or the message ends the first line
        // where it stands.
        SandBox sandBox(state.context());
        struct Data {
            Object* object;
            StaticStrings* strings;
            StringBuilder* builder;
        } data { object, &strings, &builder };
        sandBox.run(state,
            [](ExecutionState& state, void* raw, void*) -> Value {
                auto* data = static_cast<Data*>(raw);
                if (appendPropertyText(state, data->object, data->strings->name, *data->builder))
                    data->builder->appendBytes(": ");
                if (appendPropertyText(state, data->object, data->strings->message, *data->builder))
                    data->builder->appendChar('\n');
                return Value();
            },
            &data);
    }
    // Frames are resolved in place on the first read.
    StackTraceResolver resolver;
    for (size_t i = 0; i < record->count; i++) {
        StackTraceData& frame = record->frames()[i];
        resolver.resolve(frame);
        if (i)
            builder.appendChar('\n');
        builder.appendBytes("at ");
        if (!frame.hasScriptCode) {
            builder.appendString(frame.sourceName);
            continue;
        }
        builder.appendString(frame.sourceName);
        std::string position = ":" + std::to_string(frame.line) + ":" + std::to_string(frame.column);
        builder.appendString(String::fromASCII(position.data(), position.size()));
        // Scripts the embedder marked as opaque (cross-origin) never show
        // their source text.
        if (!frame.isOpaqueSource)
            appendSourceExcerpt(builder, frame.sourceText, frame.sourceIndex);
    }
}

} // namespace Kestrone
