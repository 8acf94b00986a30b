#include "codegen/Compiler.h"

#include "codegen/ByteCodeGenerator.h"
#include "codegen/NodeCodeGenerationLiterals.h"
#include "interpreter/Script.h"
#include "kestrone/ThreadLocal.h"
#include "parser/ASTAllocator.h"
#include "parser/ASTBuilder.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/ScopeRecord.h"
#include "parser/syntax/esprima.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <gc.h>

namespace Kestrone {

namespace {

// Runs `step` with the collector paused (the syntax tree lives in the arena,
// which the collector does not scan) and answers the compile error it threw,
// if any. The arena is reset and the collector runs again on every way out,
// whatever `step` throws.
template<typename Step>
CompileError runPaused(Step&& step)
{
    CompileError failure;
    GC_disable();
    try {
        step();
    } catch (esprima::Error* error) {
        failure.kind = error->errorCode;
        failure.message = error->message;
        failure.index = error->index;
        failure.line = error->lineNumber;
        failure.column = error->column;
        esprima::Error::release(error);
    } catch (const CompileError& error) {
        failure = error;
    } catch (...) {
        ThreadLocal::astAllocator().reset();
        GC_enable();
        throw;
    }
    ThreadLocal::astAllocator().reset();
    GC_enable();
    return failure;
}

InterpretedCodeBlock* compileFunctionBody(Context* context, const CompileRequest& request)
{
    FunctionBodyNode* body = parseSingleFunction(context, request.source, request.function);
    // A field with a computed key (the only field without a name here) gives
    // an anonymous function or class its key as name after the initializer ran.
    CodeBlockInfo* info = request.function;
    if (info->isClassFieldInitializer && info->inferredName.string()->isEmpty())
        info->namesValueByKey = LiteralCodeGeneration::takesNameFromKey(body->body);
    auto* code = new InterpretedCodeBlock(body->scope, request.function, true);
    code->setSource(context, request.source);
    ByteCodeGenerator::generate(context, code, body, false, request.headerTable);
    return code;
}

// Makes the byte code of the functions whose bodies the parse read in full,
// children of `scope` (whose code block is `info`) and, through them, their
// own, while the tree is there; each one's first call takes it. A body that
// fails here is left to its first call, which compiles it as any other and
// reports what fails then.
void compileBodiesReadInFull(Context* context, ScopeRecord* scope, CodeBlockInfo* info, String* source)
{
    size_t index = 0;
    for (ScopeRecord* child = scope->firstChild; child; child = child->nextSibling, index++) {
        if (!child->fullBody)
            continue;
        CodeBlockInfo* function = info->children[index];
        try {
            auto* code = new InterpretedCodeBlock(child, function, true);
            code->setSource(context, source);
            ByteCodeGenerator::generate(context, code, child->fullBody, false, nullptr);
            function->setCodeReadInFull(code);
        } catch (esprima::Error* error) {
            esprima::Error::release(error);
            continue;
        } catch (const CompileError&) {
            continue;
        }
        compileBodiesReadInFull(context, child, function, source);
    }
}

Script* compileProgram(Context* context, const CompileRequest& request)
{
    using Kind = CompileRequest::Kind;
    ScriptParseOptions plain;
    bool isModule = request.kind == Kind::Module;
    plain.isModule = isModule;
    plain.isDynamicFunction = request.kind == Kind::DynamicFunction;
    ParsedProgram parsed = parseProgramCodeBlocks(
        context, request.source, request.evalOptions ? *request.evalOptions : plain);
    if (plain.isDynamicFunction) {
        parsed.codeBlock->isDynamicFunctionSource = true;
        parsed.codeBlock->children[0]->isDynamicFunctionSource = true;
    }
    auto* codeBlock = new InterpretedCodeBlock(
        static_cast<ProgramNode*>(parsed.program)->scope, parsed.codeBlock);
    codeBlock->setSource(context, request.source);
    // Eval code and modules keep their declarations in a record of their
    // own, so their names are found by name.
    bool isEval = request.kind == Kind::IndirectEval || request.kind == Kind::DirectEval;
    codeBlock->setNamesByName(isEval || isModule);
    parsed.codeBlock->declaresInOwnRecord = isEval || isModule;
    parsed.codeBlock->varsOnGlobalObject = request.kind == Kind::IndirectEval && !parsed.codeBlock->isStrict
        && !parsed.codeBlock->hasEval && !parsed.codeBlock->hasWith;
    ByteCodeGenerator::generate(context, codeBlock, parsed.program, false, request.headerTable);
    compileBodiesReadInFull(context, static_cast<ProgramNode*>(parsed.program)->scope, parsed.codeBlock, request.source);
    String* sourceName = request.sourceName;
    if (isEval)
        sourceName = context->staticStrings().lazyEvalCode().string();
    else if (request.kind == Kind::DynamicFunction && !sourceName)
        sourceName = String::emptyString();
    if (isModule)
        return new Script(sourceName, request.source, codeBlock, parsed.moduleData);
    return new Script(sourceName, request.source, codeBlock);
}

} // namespace

CompileResult Compiler::compile(Context* context, const CompileRequest& request)
{
    CompileResult result;
    if (request.kind == CompileRequest::Kind::FunctionBody) {
        if ((result.functionCode = request.function->takeCodeReadInFull()))
            return result;
        result.error
            = runPaused([&] { result.functionCode = compileFunctionBody(context, request); });
        // The body scanned cleanly once: what fails now is reported as a
        // SyntaxError, whatever the parser calls it.
        if (result.error.failed()) {
            result.error.kind = ErrorCode::SyntaxError;
            result.functionCode = nullptr;
        }
        return result;
    }
    result.error = runPaused([&] { result.script = compileProgram(context, request); });
    if (result.error.failed())
        result.script = nullptr;
    return result;
}

CompileResult Compiler::compileOrThrow(ExecutionState& state, const CompileRequest& request)
{
    CompileResult result = compile(state.context(), request);
    if (result.error.failed())
        result.error.throwInto(state);
    return result;
}

void Compiler::collectLocations(
    InterpretedCodeBlock* codeBlock, std::vector<std::pair<size_t, size_t>>& table)
{
    if (!codeBlock->realm() || !codeBlock->source())
        return;
    if (codeBlock->isFunctionCode()) {
        // The function's own text, parsed again as its first call did.
        if (!codeBlock->info() || !codeBlock->info()->parent)
            return;
        runPaused([&] {
            FunctionBodyNode* body = parseSingleFunction(codeBlock->realm(), codeBlock->source(), codeBlock->info());
            ByteCodeGenerator::recordLocations(codeBlock, body, table);
        });
        return;
    }
    runPaused([&] {
        Node* root;
        if (CodeBlockInfo* info = codeBlock->info()) {
            // Parsed as the first time (eval code with its caller's strictness
            // and permissions), so that the same tree gives the same records.
            root = parseProgramAgain(codeBlock->realm(), codeBlock->source(), info);
        } else {
            esprima::Parser parser(codeBlock->realm(), codeBlock->source(), false);
            NodeGenerator builder(parser.allocator);
            root = parser.parseProgram(builder);
        }
        ByteCodeGenerator::recordLocations(codeBlock, root, table);
    });
}

} // namespace Kestrone
