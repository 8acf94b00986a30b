#include "runtime/DynamicFunctionSource.h"

#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ReloadableString.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"

#include <cstdlib>
#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

void DynamicFunctionSource::checkDynamicCodeAllowed(ExecutionState& state, bool isEval)
{
    Context* context = state.context();
    Context::DynamicCodeCheck check = context->dynamicCodeCheck();
    if (!check)
        return;
    if (String* message = check(state, context, isEval, context->dynamicCodeCheckData()))
        ErrorObject::throwBuiltinError(state, ErrorCode::EvalError, message);
}

namespace {

// The source of a function whose body is a reloadable string: the text up to
// and including " {\n", the body, and the reloadable string that joins them
// (with "\n}") when its characters are asked for, so that a large body is
// never held twice.
struct ReloadableFunctionSource {
    String* header;
    String* body;
    ReloadableString* source;
};

// Copies `access` into `buffer` (of the result's width) from `offset` on.
void copyInto(void* buffer, bool is8Bit, size_t offset, const StringBufferAccess& access)
{
    if (is8Bit) {
        memcpy(static_cast<LChar*>(buffer) + offset, access.latin1(), access.length);
        return;
    }
    char16_t* wide = static_cast<char16_t*>(buffer) + offset;
    if (!access.has8BitContent) {
        memcpy(wide, access.utf16(), access.length * sizeof(char16_t));
        return;
    }
    for (size_t index = 0; index < access.length; index++)
        wide[index] = access.latin1()[index];
}

void* loadReloadableSource(void* data)
{
    auto* record = static_cast<ReloadableFunctionSource*>(data);
    bool is8Bit = record->source->has8BitContent();
    size_t length = record->source->length();
    void* buffer = malloc(length * (is8Bit ? sizeof(LChar) : sizeof(char16_t)));
    if (!buffer)
        return nullptr;
    StringBufferAccess header = record->header->bufferAccess();
    copyInto(buffer, is8Bit, 0, header);
    header.release();
    // The body's access reloads it when it was unloaded and holds it until
    // the copy is done.
    StringBufferAccess body = record->body->bufferAccess();
    copyInto(buffer, is8Bit, record->header->length(), body);
    body.release();
    size_t tail = length - 2;
    if (is8Bit) {
        static_cast<LChar*>(buffer)[tail] = '\n';
        static_cast<LChar*>(buffer)[tail + 1] = '}';
    } else {
        static_cast<char16_t*>(buffer)[tail] = u'\n';
        static_cast<char16_t*>(buffer)[tail + 1] = u'}';
    }
    return buffer;
}

void unloadReloadableSource(void* buffer, void*)
{
    free(buffer);
}

// The source text from converted pieces.
String* assemble(ExecutionState& state, String* name, const ValueVector& parameters, String* body,
    const DynamicFunctionSource::Kind& kind)
{
    StringBuilder builder;
    if (kind.strict)
        builder.appendBytes("'use strict'; ");
    if (kind.async)
        builder.appendBytes(kind.generator ? "async function* " : "async function ");
    else
        builder.appendBytes(kind.generator ? "function* " : "function ");
    if (name->length())
        builder.appendString(name);
    builder.appendChar('(');
    for (size_t index = 0; index < parameters.size(); index++) {
        String* parameter = parameters[index].asString();
        if (parameter->length())
            builder.appendString(parameter);
        if (index + 1 < parameters.size())
            builder.appendChar(',');
    }
    builder.appendBytes("\n) {\n");
    if (body->isReloadableString()) {
        String* header = builder.finalize(&state);
        size_t length = header->length() + body->length() + 2;
        if (length > String::maximumLength)
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
        auto* record = static_cast<ReloadableFunctionSource*>(GC_MALLOC(sizeof(ReloadableFunctionSource)));
        if (!record)
            throw std::bad_alloc();
        record->header = header;
        record->body = body;
        record->source = ReloadableString::create(state.context()->vmInstance(),
            header->has8BitContent() && body->has8BitContent(), length, record, loadReloadableSource,
            unloadReloadableSource);
        return record->source;
    }
    builder.appendString(body);
    builder.appendBytes("\n}");
    return builder.finalize(&state);
}

// ToString of the parameters, first to last, into `strings`, then of the
// body.
String* convertPieces(
    ExecutionState& state, size_t parameterCount, const Value* parameters, const Value& body, ValueVector& strings)
{
    strings.resize(parameterCount);
    for (size_t index = 0; index < parameterCount; index++)
        strings[index] = Value(parameters[index].toString(state));
    return body.toString(state);
}

// Parses assembled source as exactly one function expression, which the
// script answers; text after the function fails.
Script* parseAsOneFunction(ExecutionState& state, String* source, String* sourceName)
{
    CompileRequest request = CompileRequest::dynamicFunction(source, sourceName);
    return Compiler::compileOrThrow(state, request).script;
}

} // namespace

String* DynamicFunctionSource::generate(
    ExecutionState& state, String* name, size_t parameterCount, const Value* parameters, const Value& body, Kind kind)
{
    ValueVector strings;
    String* bodyString = convertPieces(state, parameterCount, parameters, body, strings);
    return assemble(state, name, strings, bodyString, kind);
}

ScriptFunctionObject* DynamicFunctionSource::createFunction(ExecutionState& state, String* name, size_t parameterCount,
    const Value* parameters, const Value& body, Kind kind, bool isInternalSource)
{
    // Every source that does not come from the engine itself is subject to
    // the embedder's policy, whatever kind of function it makes.
    if (!isInternalSource)
        checkDynamicCodeAllowed(state, false);
    ValueVector strings;
    String* bodyString = convertPieces(state, parameterCount, parameters, body, strings);
    // The parameters must form a list on their own: a comment or string
    // opened among them cannot close in the body.
    // The source name of the code that asks, unless the source is the engine's own.
    String* sourceName = String::emptyString();
    if (!isInternalSource) {
        if (Script* caller = state.mostNearestScript())
            sourceName = caller->sourceName();
    }
    if (parameterCount)
        parseAsOneFunction(state, assemble(state, name, strings, String::emptyString(), kind), sourceName);
    Script* script = parseAsOneFunction(state, assemble(state, name, strings, bodyString, kind), sourceName);
    Value function = script->execute(state);
    return static_cast<ScriptFunctionObject*>(function.asPointerValue());
}

} // namespace Kestrone
