#include "runtime/DynamicFunctionSource.h"

#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"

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

constexpr size_t strictPrefixLength = 14;

// Parses assembled source as one parenthesised function expression, whose
// value the script answers. The function must span the whole text:
// parameters or a body that close the function early and add code of their
// own fail. Strict source keeps its directive in front of the parenthesis.
Script* parseAsOneFunction(ExecutionState& state, String* source, bool strict)
{
    StringBuilder wrapped;
    if (strict) {
        wrapped.appendString(source, 0, strictPrefixLength);
        wrapped.appendChar('(');
        wrapped.appendString(source, strictPrefixLength, source->length());
    } else {
        wrapped.appendChar('(');
        wrapped.appendString(source);
    }
    wrapped.appendChar(')');
    String* text = wrapped.finalize(&state);
    CompileRequest request = CompileRequest::dynamicFunction(text);
    Script* script = Compiler::compileOrThrow(state, request).script;
    CodeBlockInfo* program = script->topCodeBlock()->info();
    size_t sourceStart = strict ? strictPrefixLength + 1 : 1;
    bool single = program->children.size() == 1 && program->children[0]->startIndex == sourceStart
        && program->children[0]->endIndex == text->length() - 1;
    if (!single)
        ErrorObject::throwBuiltinError(state, ErrorCode::SyntaxError, "", false, "", "Unexpected token in function source");
    return script;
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
    if (parameterCount)
        parseAsOneFunction(state, assemble(state, name, strings, String::emptyString(), kind), kind.strict);
    Script* script = parseAsOneFunction(state, assemble(state, name, strings, bodyString, kind), kind.strict);
    Value function = script->execute(state);
    return static_cast<ScriptFunctionObject*>(function.asPointerValue());
}

} // namespace Kestrone
