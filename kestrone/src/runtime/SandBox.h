// Sandboxes: catch frames for every run of engine code on behalf of someone
// outside the engine. A sandbox records the frames at the throw point, catches
// the thrown `Kestrone::Value` and turns it into a result record. Sandboxes
// live on the machine stack of their opener and form a stack per VM.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kestrone {

class ByteCodeBlock;
class Context;
class ExecutionState;
class Object;
class String;
class StringBuilder;

// One frame of a stack trace. A frame is recorded raw (cheaply) at the throw
// point and resolved when someone reads it: a raw script frame holds the
// byte-code position in `line` (-1: none) and the byte-code block in
// `column`, with sourceIndex -1; a raw native frame has no sourceName yet.
struct StackTraceData {
    // A script's source name, or for native frames the text
    // "function <name>() { [native function] } ".
    String* sourceName;
    // The script's whole source text; empty for native frames.
    String* sourceText;
    // Line and column (from 1); -1 when none.
    int64_t line;
    int64_t column;
    // Offset of the position in sourceText; -1 when none.
    int64_t sourceIndex;
    String* functionName;
    Object* callee;
    uint8_t isFunction;
    uint8_t isConstructor;
    uint8_t hasScriptCode;
    uint8_t isEval;
    // The embedder marked the script as opaque (cross-origin): its frames
    // never show source text.
    uint8_t isOpaqueSource;

    // {empty, empty, -1, -1, -1, empty, null, all flags 0}.
    static StackTraceData empty();
    bool isRaw() const;
};

// Resolves raw frames in place: line, column and source index of script
// frames (from the location table each block keeps once it is made), the
// text of native frames. Resolved frames are left as they are.
class StackTraceResolver {
public:
    void resolve(StackTraceData& entry);
};

// A growable vector of frames in collected memory.
struct StackTraceVector {
    StackTraceData* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    void append(const StackTraceData& entry);
    void clear();
};

struct SandBoxResult {
    Value result;
    // Empty when nothing was thrown.
    Value error = Value(Value::EmptyValue);
    StackTraceVector stackTrace;
    // The execution budget ran out (ExecutionBudget.h): the run ended
    // without a script exception, and `error` is the text "Script
    // terminated: execution budget exhausted".
    bool terminated = false;
    // The heap could not grow: `error` is a RangeError "out of memory", or
    // undefined when not even that could be made.
    bool outOfMemory = false;
};

// The frames kept by an error object (its "stack" text is built from them)
// and the value that was thrown with them. The frames follow the record in
// its block: one allocation per error instead of two.
struct ErrorStackRecord {
    size_t count;
    Value thrownValue;

    StackTraceData* frames() { return reinterpret_cast<StackTraceData*>(this + 1); }
    static ErrorStackRecord* create(const StackTraceVector& trace, const Value& thrownValue);
};

// Appends the frames of `state` and its parents, innermost first.
void captureStackTrace(StackTraceVector& trace, ExecutionState& state);

// The source excerpt of a frame: a line feed, the line around sourceIndex (at
// most 40 characters on either side, cut at line breaks), a line feed, and a
// caret under the position. Nothing when the text is empty or the index is
// outside it.
void appendSourceExcerpt(StringBuilder& builder, String* sourceText, int64_t sourceIndex);

class SandBox {
public:
    explicit SandBox(Context* context);
    ~SandBox();
    SandBox(const SandBox&) = delete;
    SandBox& operator=(const SandBox&) = delete;

    typedef Value (*Callback)(ExecutionState& state, void* data, void* extra);
    SandBoxResult run(Callback callback, void* data, void* extra = nullptr);
    // The same with a running state as the new state's parent.
    SandBoxResult run(ExecutionState& parent, Callback callback, void* data, void* extra = nullptr);

    // Records the frames of `state`, keeps the value and throws it.
    [[noreturn]] void throwException(ExecutionState& state, const Value& value);
    // The same without the throw: the caller hands the value on itself.
    void recordException(ExecutionState& state, const Value& value);
    // Starts from an earlier trace, appends the frames of `state`, throws.
    [[noreturn]] void rethrowWithStackTrace(ExecutionState& state, const Value& value, const StackTraceVector& trace);

    Context* context() const { return m_context; }
    SandBox* previous() const { return m_previous; }
    const StackTraceVector& trace() const { return m_trace; }
    const Value& exception() const { return m_exception; }

    // The RangeError "out of memory" that a failed allocation (std::bad_alloc)
    // becomes, or undefined when even it cannot be allocated.
    static Value outOfMemoryError(ExecutionState& state);

private:
    SandBoxResult runWithState(ExecutionState& state, Callback callback, void* data, void* extra);
    void processCatch(const Value& thrown, SandBoxResult& result);
    void attachStackToError(const Value& thrown);

    Context* m_context;
    SandBox* m_previous;
    StackTraceVector m_trace;
    Value m_exception;
};

} // namespace Kestrone
