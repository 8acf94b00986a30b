/*
 * Runs host callbacks so that whatever they throw ends up in a SandBoxResult, and records the
 * stack at each throw. Capturing is kept cheap: it walks the execution states and stores raw
 * entries, whose line, column or native text are worked out only when processCatch resolves them
 * for the result. m_trace and m_exception carry the latest throw from recordException to the
 * catch. Sandboxes nest through the VM's current-sandbox pointer, which the constructor sets and
 * the destructor restores.
 */
#include "runtime/SandBox.h"

#include "bytecode/ByteCodeBlock.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <cstring>
#include <new>

namespace Kestrone {

// -1 stands for an unknown line, column or source index. isRaw() relies on these defaults, so a
// capture that fills in other fields must leave sourceIndex at -1.
StackTraceData StackTraceData::empty()
{
    String* empty = String::emptyString();
    return StackTraceData { empty, empty, -1, -1, -1, empty, nullptr, 0, 0, 0, 0, 0 };
}

// `entry` must not lie in this vector's own buffer: growth frees that buffer before the entry is
// copied.
void StackTraceVector::append(const StackTraceData& entry)
{
    if (count == capacity) {
        // Grow to 1.25 times the needed size.
        size_t needed = count + 1;
        // Full vectors grow through capacities 1, 2, 3, 5, 7 and 10: for a fourth entry, needed is
        // 4 and 4 + 4 / 4 gives 5.
        size_t newCapacity = needed + needed / 4;
        // GC_MALLOC memory is scanned, so the strings and callees named in the entries stay
        // reachable.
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

// Record and frames share one block, with the frames copied in behind the header. The copy is
// independent of `trace`, which the sandbox overwrites at the next throw; entries that are raw
// stay raw in it.
ErrorStackRecord* ErrorStackRecord::create(const StackTraceVector& trace, const Value& thrownValue)
{
    static_assert(sizeof(ErrorStackRecord) % alignof(StackTraceData) == 0, "the frames follow the record");
    size_t size = sizeof(ErrorStackRecord) + trace.count * sizeof(StackTraceData);
    auto* record = static_cast<ErrorStackRecord*>(GC_MALLOC(size));
    KESTRONE_RELEASE_ASSERT(record);
    record->count = trace.count;
    record->thrownValue = thrownValue;
    if (trace.count)
        memcpy(static_cast<void*>(record->frames()), trace.data, trace.count * sizeof(StackTraceData));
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
    // The data property test comes before value(), so an accessor called "name" is not run in the
    // middle of recording a throw.
    if (result.hasValue() && result.isDataProperty()) {
        Value name = result.value(state, Value(callee));
        if (name.isString())
            return name.asString();
    }
    return String::emptyString();
}

// The script whose text holds the code: the nearest code block of the tree
// that is a script's own (eval code is a script of its own inside the tree
// of its caller).
static Script* scriptOf(InterpretedCodeBlock* code)
{
    for (CodeBlockInfo* info = code->info(); info; info = info->parent) {
        if (info->script())
            return info->script();
    }
    return nullptr;
}

// The function whose call runs `code` in `state`: the function record the
// state's environments lead to (looking through blocks and with statements).
static Object* calleeOf(ExecutionState& state, InterpretedCodeBlock* code)
{
    for (LexicalEnvironment* environment = state.lexicalEnvironment(); environment;
         environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (!record->isFunctionEnvironmentRecord())
            continue;
        ScriptFunctionObject* function = static_cast<FunctionEnvironmentRecord*>(record)->function();
        // The search ends at the nearest function record even when it belongs to other code; going
        // on would report an enclosing function as the callee.
        return function && function->codeBlock() == code->info() ? function : nullptr;
    }
    return nullptr;
}

// A raw entry of a script frame: the record the loop runs (its position in
// `line`, -1 when it lies outside the block) and the block (in `column`).
// No string work: line and column are found when the trace is resolved.
static void appendScriptFrame(StackTraceVector& trace, ExecutionState& state, const ByteCodeInterpreter::RunningCode& running)
{
    ByteCodeBlock* block = running.block;
    InterpretedCodeBlock* code = block->codeBlock();
    StackTraceData entry = StackTraceData::empty();
    if (Script* script = scriptOf(code))
        entry.sourceName = script->sourceName();
    if (code->source())
        entry.sourceText = code->source();
    uintptr_t offset = reinterpret_cast<uintptr_t>(running.record) - reinterpret_cast<uintptr_t>(block->code());
    // In a block of 64 bytes, a record 16 bytes in gives 16 and one at 64 gives -1. A record below
    // the block would wrap the unsigned offset, hence the separate pointer comparison.
    entry.line = running.record >= block->code() && offset < block->codeSize() ? static_cast<int64_t>(offset) : -1;
    // The address is held as an integer, but the vector's GC_MALLOC storage is scanned
    // conservatively, so it still counts as a reference to the block.
    entry.column = static_cast<int64_t>(reinterpret_cast<intptr_t>(block));
    entry.hasScriptCode = 1;
    if (code->isFunctionCode()) {
        entry.functionName = code->info()->nameValue().string();
        entry.callee = calleeOf(state, code);
        entry.isFunction = 1;
        entry.isConstructor = entry.callee && entry.callee->isConstructor() ? 1 : 0;
    } else {
        // Eval code keeps its names in a record of its own, as modules do.
        entry.isEval = code->namesByName() && !(code->info() && code->info()->isModule) ? 1 : 0;
    }
    trace.append(entry);
}

// Appends from the innermost state outward and never empties `trace`; callers that want only the
// current stack reset the count first.
void captureStackTrace(StackTraceVector& trace, ExecutionState& state)
{
    for (ExecutionState* current = &state; current; current = current->parent()) {
        // A state that shares its parent's environment belongs to the parent's frame.
        if (current->lexicalEnvironment() && current->parent()
            && current->lexicalEnvironment() == current->parent()->lexicalEnvironment())
            continue;
        if (!current->isNativeFrame()) {
            // Script frames are the states an interpreter loop runs on.
            const ByteCodeInterpreter::RunningCode* running = ByteCodeInterpreter::runningCode(*current);
            if (running && running->block && running->block->codeBlock())
                appendScriptFrame(trace, *current, *running);
            continue;
        }
        // The frame's text ("function <name>() { [native function] } ") is
        // made when the trace is resolved.
        Object* callee = current->nativeCallee();
        StackTraceData entry = StackTraceData::empty();
        // A null sourceName is what marks a native entry as raw; empty() would otherwise leave the
        // empty string there.
        entry.sourceName = nullptr;
        entry.functionName = nativeFunctionName(state, callee);
        entry.callee = callee;
        entry.isFunction = 1;
        entry.isConstructor = callee && callee->isNativeFunctionObject()
                && static_cast<NativeFunctionObject*>(callee)->info().isConstructor()
            ? 1
            : 0;
        trace.append(entry);
    }
}

bool StackTraceData::isRaw() const
{
    if (!hasScriptCode)
        return !sourceName;
    // Capture leaves the block's address in column and -1 in sourceIndex. Resolving either fills
    // in a position or sets both to -1, so an entry is not resolved twice.
    return sourceIndex == -1 && column != -1;
}

void StackTraceResolver::resolve(StackTraceData& entry)
{
    if (!entry.isRaw())
        return;
    if (!entry.hasScriptCode) {
        StringBuilder builder;
        builder.appendBytes("function ");
        builder.appendString(entry.functionName);
        builder.appendBytes("() { ");
        builder.appendBytes("[native function]");
        builder.appendBytes(" } ");
        entry.sourceName = builder.finalize(nullptr);
        return;
    }
    // Block and position have to be read before the next assignment resets the fields that hold
    // them. From then on, each early return leaves a frame with an unknown position, not one with
    // a stray address or offset.
    auto* block = reinterpret_cast<ByteCodeBlock*>(static_cast<intptr_t>(entry.column));
    int64_t position = entry.line;
    entry.line = entry.column = entry.sourceIndex = -1;
    if (position < 0 || !block->codeBlock() || !block->codeBlock()->source())
        return;
    // Positions are offsets in the whole source text of the script.
    ByteCodeSourceRange range;
    range.text = block->codeBlock()->source();
    ByteCodeLocation location = block->computeLocation(static_cast<size_t>(position), range);
    if (location.line == ByteCodeBlock::notFound)
        return;
    entry.line = static_cast<int64_t>(location.line);
    entry.column = static_cast<int64_t>(location.column);
    entry.sourceIndex = static_cast<int64_t>(location.sourceIndex);
}

// Writes the source line around sourceIndex and a caret under that position. For "ab\ncd" and
// index 4, start walks back to the break at 2 and becomes 3, end stops at 5, so "cd" is written
// with one space before the caret. An empty text or an index outside it writes nothing.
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
        // Long lines are cut to at most 40 units before the position and 40 from it onward: index
        // 100 shows 60 up to, but not including, 140.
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
    // The sandbox becomes the current one until its destructor puts m_previous back, so nested
    // sandboxes must be destroyed in reverse order of construction.
    context->vmInstance()->setCurrentSandBox(this);
}

SandBox::~SandBox()
{
    m_context->vmInstance()->setCurrentSandBox(m_previous);
    // Results and error records hold their own copies of the frames, so the buffer can be freed
    // here.
    m_trace.clear();
}

// The state has no parent, so a trace taken inside ends at this call; the overload with `parent`
// lets the trace continue into the caller's frames.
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

// Turns each of three exception types into a result: a thrown script value, an exhausted budget or
// a failed allocation. Other C++ exceptions pass through to the caller.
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
        // The error is a plain string with no stack trace; `terminated` tells it apart from a
        // script that throws the same text.
        result.error = Value(String::fromASCII(message, sizeof(message) - 1));
        result.terminated = true;
    } catch (const std::bad_alloc&) {
        result.result = Value();
        // Set before the error object is made, since outOfMemoryError() may itself run out of
        // memory and return an empty Value. The flag, not the error, is the reliable sign.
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

// The stack has to be captured before the C++ throw, while the states between here and the catch
// still exist.
void SandBox::throwException(ExecutionState& state, const Value& value)
{
    recordException(state, value);
    throw Value(value);
}

void SandBox::recordException(ExecutionState& state, const Value& value)
{
    // Each recorded throw is charged to the budget, so a loop that throws and catches uses it up
    // as well.
    ExecutionBudget::spend(ExecutionBudget::throwSteps);
    // The buffer stays for the next throw: caught throws cost no allocation.
    m_trace.count = 0;
    captureStackTrace(m_trace, state);
    m_exception = value;
}

// Keeps the frames of an earlier throw and appends the current stack behind them: three old frames
// and two current ones give five. When `trace` is m_trace itself the frames are already in place,
// and resetting the count would lose them.
void SandBox::rethrowWithStackTrace(ExecutionState& state, const Value& value, const StackTraceVector& trace)
{
    if (&trace != &m_trace) {
        m_trace.count = 0;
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
    // The error object receives the raw frames; the loop below resolves copies for the result,
    // leaving m_trace unchanged.
    attachStackToError(thrown);
    StackTraceResolver resolver;
    for (size_t i = 0; i < m_trace.count; i++) {
        StackTraceData entry = m_trace.data[i];
        resolver.resolve(entry);
        result.stackTrace.append(entry);
    }
}

void SandBox::attachStackToError(const Value& thrown)
{
    // Only error objects can carry a record. For a thrown number or string, the trace reaches the
    // host through the result alone.
    if (!thrown.isObject() || !thrown.asPointerValue()->isErrorObject())
        return;
    static_cast<ErrorObject*>(thrown.asPointerValue())->setStackTraceData(ErrorStackRecord::create(m_trace, m_exception));
}

} // namespace Kestrone
