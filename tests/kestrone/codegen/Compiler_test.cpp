// The compile entry: every kind of code reports its errors with kind,
// message and place, leaves the collector running and the syntax-tree arena
// empty, and a lazily compiled function body turns a generator limit into a
// SyntaxError.
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "codegen/Compiler.h"
#include "kestrone/ThreadLocal.h"
#include "parser/ASTAllocator.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"

#include <gc.h>
#include <string>

namespace {

using namespace Kestrone;
using KestroneTest::ScriptExecution;

class CompilerTest : public ScriptExecution {
protected:
    static String* text(const std::string& source)
    {
        return String::fromUTF8(source.data(), source.size());
    }

    void expectCleanState()
    {
        EXPECT_EQ(GC_is_disabled(), 0);
        EXPECT_EQ(ThreadLocal::astAllocator().retiredChunkCount(), 0u);
    }
};

TEST_F(CompilerTest, ErrorsCarryKindMessageAndPlaceForEveryKind)
{
    ScriptParseOptions evalOptions;
    evalOptions.isEvalMode = true;
    struct ErrorCase {
        CompileRequest request;
        const char* message;
        int64_t index;
        int64_t line;
        int64_t column;
    };
    // The message quotes source text with format directives: it stays as it is.
    const ErrorCase cases[] = {
        { CompileRequest::script(text("var '%s%n';"), text("a.js")), "Unexpected token '%s%n'", 4,
            1, 5 },
        { CompileRequest::indirectEval(text("\n  var 1;")), "Unexpected token 1", 7, 2, 7 },
        { CompileRequest::directEval(text("a; var 1;"), evalOptions), "Unexpected token 1", 7, 1,
            8 },
        { CompileRequest::dynamicFunction(text("function () { var 1 }"), nullptr), "Unexpected token 1",
            18, 1, 19 },
        { CompileRequest::dynamicFunction(text("function () {}; 1"), nullptr), "Unexpected token ; in function source",
            14, 1, 15 },
    };
    for (const ErrorCase& entry : cases) {
        CompileResult result = Compiler::compile(&context, entry.request);
        std::string source = entry.request.source->toUTF8StdString();
        EXPECT_EQ(result.script, nullptr) << source;
        EXPECT_EQ(result.error.kind, ErrorCode::SyntaxError) << source;
        ASSERT_NE(result.error.message, nullptr) << source;
        EXPECT_EQ(result.error.message->toUTF8StdString(), entry.message) << source;
        EXPECT_EQ(result.error.index, entry.index) << source;
        EXPECT_EQ(result.error.line, entry.line) << source;
        EXPECT_EQ(result.error.column, entry.column) << source;
        expectCleanState();
    }
    // Thrown into a run, the message is the error object's text as it is.
    EXPECT_EQ(run("var '%s%n';"), "SyntaxError: Unexpected token '%s%n'");
}

TEST_F(CompilerTest, AFunctionBodyCompilesFromItsRecordOrFailsAsASyntaxError)
{
    std::string arguments = "1";
    for (int count = 1; count < 40000; count++)
        arguments += ",1";
    String* source
        = text("function small(a) { return a }\nfunction large() { return g(" + arguments + ") }");
    CompileResult script
        = Compiler::compile(&context, CompileRequest::script(source, String::emptyString()));
    ASSERT_NE(script.script, nullptr);
    CodeBlockInfo* program = script.script->topCodeBlock()->info();
    ASSERT_EQ(program->children.size(), 2u);

    CompileResult small
        = Compiler::compile(&context, CompileRequest::functionBody(source, program->children[0]));
    EXPECT_FALSE(small.error.failed());
    ASSERT_NE(small.functionCode, nullptr);
    EXPECT_NE(small.functionCode->byteCodeBlock(), nullptr);
    expectCleanState();

    // Only the generator sees that the call's operands do not fit the
    // register file: its limit has no place in the source.
    CompileResult large
        = Compiler::compile(&context, CompileRequest::functionBody(source, program->children[1]));
    EXPECT_EQ(large.functionCode, nullptr);
    EXPECT_EQ(large.error.kind, ErrorCode::SyntaxError);
    ASSERT_NE(large.error.message, nullptr);
    EXPECT_EQ(
        large.error.message->toUTF8StdString(), "register limit exceed while generate byte code");
    EXPECT_EQ(large.error.index, -1);
    expectCleanState();
}

} // namespace
