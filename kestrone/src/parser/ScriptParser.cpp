#include "parser/ScriptParser.h"

#include "codegen/ByteCodeGenerator.h"
#include "parser/ASTAllocator.h"
#include "parser/ASTBuilder.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "interpreter/Script.h"
#include "parser/ast/Node.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/ScopeRecord.h"
#include "parser/syntax/esprima.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "kestrone/ThreadLocal.h"

#include <gc.h>

namespace Kestrone {

ScriptParser::InitializeScriptResult ScriptParser::initializeScript(String* source, String* sourceName, bool isEval)
{
    InitializeScriptResult result;
    GC_disable();
    try {
        esprima::Parser parser(m_context, source, false);
        NodeGenerator builder(parser.allocator);
        Node* program = parser.parseProgram(builder);
        ScopeRecord* scope = static_cast<ProgramNode*>(program)->scope;
        CodeBlockInfo* tree = buildCodeBlockTree(m_context, scope, false, false);
        InterpretedCodeBlock* codeBlock = new InterpretedCodeBlock(scope, tree);
        codeBlock->setSource(m_context, source);
        codeBlock->setNamesByName(isEval);
        tree->declaresInOwnRecord = codeBlock->namesByName();
        ByteCodeGenerator::generate(m_context, codeBlock, program, false);
        result.script = new Script(sourceName, source, codeBlock);
    } catch (esprima::Error* error) {
        result.errorCode = error->errorCode;
        result.errorMessage = error->message;
        esprima::Error::release(error);
    } catch (const char* message) {
        result.errorCode = ErrorCode::SyntaxError;
        result.errorMessage = String::fromASCII(message, strlen(message));
    }
    ThreadLocal::astAllocator().reset();
    GC_enable();
    return result;
}

ScriptParser::InitializeScriptResult ScriptParser::initializeDirectEval(String* source, const ScriptParseOptions& options)
{
    InitializeScriptResult result;
    Context* context = m_context;
    Script* script = nullptr;
    CodeBlockParseResult parsed
        = parseScriptCodeBlocks(context, source, options, [&](Node* program, CodeBlockInfo* tree) {
              auto* codeBlock = new InterpretedCodeBlock(static_cast<ProgramNode*>(program)->scope, tree);
              codeBlock->setSource(context, source);
              codeBlock->setNamesByName(true);
              tree->declaresInOwnRecord = true;
              ByteCodeGenerator::generate(context, codeBlock, program, false);
              script = new Script(context->staticStrings().lazyEvalCode().string(), source, codeBlock);
          });
    if (!parsed.codeBlock) {
        result.errorCode = parsed.errorCode;
        result.errorMessage = parsed.errorMessage;
        return result;
    }
    result.script = script;
    return result;
}

Script* ScriptParser::scriptOrThrow(const InitializeScriptResult& result, ExecutionState& state)
{
    if (!result.script)
        ErrorObject::throwBuiltinError(state, result.errorCode, result.errorMessage);
    return result.script;
}

} // namespace Kestrone
