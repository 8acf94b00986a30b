#include "runtime/SandBox.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <cstring>
#include <new>

namespace Kestrone {

StackTraceData StackTraceData::empty()
{
    String* empty = String::emptyString();
    return StackTraceData { empty, empty, -1, -1, -1, empty, nullptr, 0, 0, 0, 0, 0 };
}

void StackTraceVector::append(const StackTraceData& entry)
{
    if (count == capacity) {
        // Grow to 1.25 times the needed size.
        size_t needed = count + 1;
        size_t newCapacity = needed + needed / 4;
        auto* grown = static_cast<StackTraceData*>(GC_MALLOC(newCapacity * sizeof(StackTraceData)));
        KESTRONE_RELEASE_ASSERT(grown);
        if (count)
            memcpy(static_cast<void*>(grown), data, count * sizeof(StackTraceData));
        if (data)
            GC_FREE(data);
        data = grown;
        capacity = newCapacity;
    }
    data[count++] = entry;
}

void StackTraceVector::clear()
{
    if (data)
        GC_FREE(data);
    data = nullptr;
    count = 0;
    capacity = 0;
}

ErrorStackRecord* ErrorStackRecord::create(const StackTraceVector& trace, const Value& thrownValue)
{
    auto* record = static_cast<ErrorStackRecord*>(GC_MALLOC(sizeof(ErrorStackRecord)));
    KESTRONE_RELEASE_ASSERT(record);
    record->frames = nullptr;
    record->count = trace.count;
    record->thrownValue = thrownValue;
    if (trace.count) {
        record->frames = static_cast<StackTraceData*>(GC_MALLOC(trace.count * sizeof(StackTraceData)));
        KESTRONE_RELEASE_ASSERT(record->frames);
        memcpy(static_cast<void*>(record->frames), trace.data, trace.count * sizeof(StackTraceData));
    }
    return record;
}

// The name a native frame shows: a native function's own name, else the
// callee's own "name" data property when it is a string.
static String* nativeFunctionName(ExecutionState& state, Object* callee)
{
    if (!callee)
        return String::emptyString();
    if (callee->isNativeFunctionObject())
        return static_cast<NativeFunctionObject*>(callee)->info().name.string();
    ObjectGetResult result = callee->getOwnProperty(state, ObjectPropertyName(state.context()->staticStrings().name));
    if (result.hasValue() && result.isDataProperty()) {
        Value name = result.value(state, Value(callee));
        if (name.isString())
            return name.asString();
    }
    return String::emptyString();
}

void captureStackTrace(StackTraceVector& trace, ExecutionState& state)
{
    for (ExecutionState* current = &state; current; current = current->parent()) {
        // A state that shares its parent's environment belongs to the parent's frame.
        if (current->lexicalEnvironment() && current->parent()
            && current->lexicalEnvironment() == current->parent()->lexicalEnvironment())
            continue;
        if (!current->isNativeFrame())
            continue; // Script frames join with the interpreter's byte-code blocks.
        Object* callee = current->nativeCallee();
        String* name = nativeFunctionName(state, callee);
        StringBuilder builder;
        builder.appendBytes("function ");
        builder.appendString(name);
        builder.appendBytes("() { ");
        builder.appendBytes("[native function]");
        builder.appendBytes(" } ");
        StackTraceData entry = StackTraceData::empty();
        entry.sourceName = builder.finalize(&state);
        entry.functionName = name;
        entry.callee = callee;
        entry.isFunction = 1;
        entry.isConstructor = callee && callee->isNativeFunctionObject()
                && static_cast<NativeFunctionObject*>(callee)->info().isConstructor()
            ? 1
            : 0;
        trace.append(entry);
    }
}

void appendSourceExcerpt(StringBuilder& builder, String* sourceText, int64_t sourceIndex)
{
    const int64_t length = static_cast<int64_t>(sourceText->length());
    if (!length || sourceIndex < 0 || sourceIndex >= length)
        return;
    auto isLineBreak = [](char16_t c) { return c == '\r' || c == '\n'; };
    int64_t start = sourceIndex;
    while (true) {
        if (isLineBreak(sourceText->charAt(start))) {
            start++;
            break;
        }
        if (start == 0)
            break;
        if (sourceIndex - start >= 40) {
            start = sourceIndex - 40;
            break;
        }
        start--;
    }
    int64_t end = sourceIndex;
    while (end < length && end < sourceIndex + 40 && !isLineBreak(sourceText->charAt(end)))
        end++;
    // A position on a line break gives start past end: no excerpt.
    if (end < start)
        return;
    builder.appendChar('\n');
    builder.appendString(sourceText, start, end);
    builder.appendChar('\n');
    for (int64_t i = start; i < sourceIndex; i++)
        builder.appendChar(' ');
    builder.appendChar('^');
}

SandBox::SandBox(Context* context)
    : m_context(context)
    , m_previous(context->vmInstance()->currentSandBox())
    , m_exception(Value::Undefined)
{
    context->vmInstance()->setCurrentSandBox(this);
}

SandBox::~SandBox()
{
    m_context->vmInstance()->setCurrentSandBox(m_previous);
    m_trace.clear();
}

SandBoxResult SandBox::run(Callback callback, void* data, void* extra)
{
    ExecutionState state(m_context);
    return runWithState(state, callback, data, extra);
}

SandBoxResult SandBox::run(ExecutionState& parent, Callback callback, void* data, void* extra)
{
    ExecutionState state(m_context, &parent);
    return runWithState(state, callback, data, extra);
}

SandBoxResult SandBox::runWithState(ExecutionState& state, Callback callback, void* data, void* extra)
{
    SandBoxResult result;
    try {
        result.result = callback(state, data, extra);
    } catch (const Value& thrown) {
        processCatch(thrown, result);
    } catch (const ExecutionTerminated&) {
        static const char message[] = "Script terminated: execution budget exhausted";
        result.result = Value();
        result.error = Value(String::fromASCII(message, sizeof(message) - 1));
        result.terminated = true;
    } catch (const std::bad_alloc&) {
        result.result = Value();
        result.outOfMemory = true;
        result.error = outOfMemoryError(state);
    }
    return result;
}

Value SandBox::outOfMemoryError(ExecutionState& state)
{
    // What the script held is still held: making the error may fail too.
    try {
        static const char message[] = "out of memory";
        return Value(ErrorObject::createError(
            state, ErrorCode::RangeError, String::fromASCII(message, sizeof(message) - 1), false));
    } catch (const std::bad_alloc&) {
        return Value();
    }
}

void SandBox::throwException(ExecutionState& state, const Value& value)
{
    recordException(state, value);
    throw Value(value);
}

void SandBox::recordException(ExecutionState& state, const Value& value)
{
    ExecutionBudget::spend(ExecutionBudget::throwSteps);
    m_trace.clear();
    captureStackTrace(m_trace, state);
    m_exception = value;
}

void SandBox::rethrowWithStackTrace(ExecutionState& state, const Value& value, const StackTraceVector& trace)
{
    if (&trace != &m_trace) {
        m_trace.clear();
        for (size_t i = 0; i < trace.count; i++)
            m_trace.append(trace.data[i]);
    }
    captureStackTrace(m_trace, state);
    m_exception = value;
    throw Value(value);
}

void SandBox::processCatch(const Value& thrown, SandBoxResult& result)
{
    result.result = Value();
    result.error = thrown;
    attachStackToError(thrown);
    // Entries come resolved already: only native frames are recorded so far.
    for (size_t i = 0; i < m_trace.count; i++)
        result.stackTrace.append(m_trace.data[i]);
}

void SandBox::attachStackToError(const Value& thrown)
{
    if (!thrown.isObject() || !thrown.asPointerValue()->isErrorObject())
        return;
    static_cast<ErrorObject*>(thrown.asPointerValue())->setStackTraceData(ErrorStackRecord::create(m_trace, m_exception));
}

} // namespace Kestrone
