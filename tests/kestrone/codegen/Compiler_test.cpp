// The compile entry: every kind of code reports its errors with kind,
// message and place, leaves the collector running and the syntax-tree arena
// empty, and a lazily compiled function body turns a generator limit into a
// SyntaxError.
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "bytecode/ByteCodeDisassembler.h"
#include "codegen/Compiler.h"
#include "kestrone/ThreadLocal.h"
#include "parser/ASTAllocator.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"

#include <gc.h>
#include <string>
#include <vector>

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

// A function expression right after `(` or `!` in a script is read in full
// by the first parse and compiled with the script, nested ones of the same
// kind inside it too, and so is one that starts an item of a comma
// expression and is called where it is made; the first call takes that code. It is the byte code a compile of
// the function alone makes.
TEST_F(CompilerTest, AFunctionReadInFullCompilesAsItsOwnCompileWould)
{
    const char* const sources[] = {
        "(function (a, b) { 'use strict'; var c = a + b; return c; })(1, 2)",
        "!function (a = 1, {b} = {}, ...c) { return [a, b, c, arguments.length]; }()",
        "(function (a) { 'a'; 'use strict'; return a; })()",
        "(function () { var t = x => `${x}`; function tag(s) { return s; } return tag`a${t(1)}` === tag`a`; })()",
        "(function outer() { (function inner() { return [outer, `${1}`]; })(); class K { #p = 1; get p() { return this.#p; } }"
        " return (function () { return `t${new K().p}`; })(); })()",
        "(function () { with ({ w: 1 }) { return w; } })()",
        "(function () { eval('var e = 1'); return e; })()",
        "(function () { label: for (var i = 0; i < 3; i++) { switch (i) { case 1: continue label; default:"
        " try { throw i } catch ({ message }) {} finally {} } } let l = 1; { const m = l; } return i; }).call(null)",
        "(function () {\n return 1\n + function () { return 2 }() })()",
        "0, function (a) { var b = [a, , 0, function () { return a; }()]; return 1, function () { return b; }(); }(1)",
        "v = 0, w = 1,\nfunction (a) { 'use strict'; return `${a}`; }\n(2)",
        "(function () { var f = (a, b) => { return b, function (c) { return c; }(a); }; return f(1); })()",
    };
    for (const char* source : sources) {
        String* code = text(source);
        CompileResult script = Compiler::compile(&context, CompileRequest::script(code, String::emptyString()));
        ASSERT_NE(script.script, nullptr) << source;
        std::vector<CodeBlockInfo*> pending { script.script->topCodeBlock()->info()->children[0] };
        size_t compared = 0;
        while (!pending.empty()) {
            CodeBlockInfo* function = pending.back();
            pending.pop_back();
            for (CodeBlockInfo* child : function->children)
                pending.push_back(child);
            InterpretedCodeBlock* readInFull = function->takeCodeReadInFull();
            if (!readInFull)
                continue;
            CompileResult alone = Compiler::compile(&context, CompileRequest::functionBody(code, function));
            ASSERT_NE(alone.functionCode, nullptr) << source;
            EXPECT_EQ(disassembleByteCode(readInFull->byteCodeBlock()),
                disassembleByteCode(alone.functionCode->byteCodeBlock()))
                << source;
            compared++;
        }
        EXPECT_GE(compared, 1u) << source;
        expectCleanState();
    }
    EXPECT_EQ(run("(function outer() { return (function inner() { return inner.name + outer.name; })(); })()"),
        "innerouter");
}

// A function read in full reports its errors as when it was only scanned:
// a syntax error where the scan finds it, with the same message and place;
// a limit only the byte-code generator meets when the function is called,
// after the code before the call ran. Its source text stays its own.
TEST_F(CompilerTest, AFunctionReadInFullKeepsItsErrorsAndText)
{
    const char* const pairs[][2] = {
        { "(function () {\n  var 1; })()", "[function () {\n  var 1; }]" },
        { "!function (a, a) { 'use strict'; }()", "-function (a, a) { 'use strict'; }()" },
        { "(function () { return /(/; })()", "[function () { return /(/; }]" },
        { "0,function () {\n  var 1; }()", "0+function () {\n  var 1; }()" },
        { "0,function (a, a) { 'use strict'; }", "0+function (a, a) { 'use strict'; }" },
    };
    for (const auto& pair : pairs) {
        CompileResult inFull = Compiler::compile(&context, CompileRequest::script(text(pair[0]), String::emptyString()));
        CompileResult scanned = Compiler::compile(&context, CompileRequest::script(text(pair[1]), String::emptyString()));
        ASSERT_TRUE(inFull.error.failed()) << pair[0];
        ASSERT_TRUE(scanned.error.failed()) << pair[1];
        EXPECT_EQ(inFull.error.kind, scanned.error.kind) << pair[0];
        EXPECT_EQ(inFull.error.message->toUTF8StdString(), scanned.error.message->toUTF8StdString()) << pair[0];
        EXPECT_EQ(inFull.error.index, scanned.error.index) << pair[0];
        EXPECT_EQ(inFull.error.line, scanned.error.line) << pair[0];
        EXPECT_EQ(inFull.error.column, scanned.error.column) << pair[0];
        expectCleanState();
    }

    std::string arguments = "1";
    for (int count = 1; count < 40000; count++)
        arguments += ",1";
    EXPECT_EQ(run("var before = 'ran'; var caught; try { (function () { return g(" + arguments
                  + "); })(); } catch (e) { caught = e.name + ': ' + e.message; } before + ', ' + caught"),
        "ran, SyntaxError: register limit exceed while generate byte code");
    EXPECT_EQ(run("var s = (function (a) { return a /* c */ ; }); s.toString() + (function () { return 1 })()"),
        "function (a) { return a /* c */ ; }1");
}

// A function that starts an item of a comma expression but that no call
// follows keeps no code from the first parse, nor do the functions read in
// full inside it; nor does one after a comma of a list (arguments, elements,
// a parenthesized expression), called there or not. Each one's first call
// compiles it, and it runs as any other.
TEST_F(CompilerTest, AFunctionAfterACommaNotCalledAtOnceIsLeftToItsFirstCall)
{
    const char* const sources[] = {
        "0, function (a) { return (function () { return a + 1; })(); }",
        "0, function (a) { return !function () { return a; }(); }.call(null, 1)",
        "0, function (a) { return a; }\n`t`",
        "var f = [0, function (a) { return a; }(1)]; g(0, function () {}());",
        "var f = (0, function (a) { return a; }(1));",
    };
    for (const char* source : sources) {
        CompileResult script = Compiler::compile(&context, CompileRequest::script(text(source), String::emptyString()));
        ASSERT_NE(script.script, nullptr) << source;
        std::vector<CodeBlockInfo*> pending { script.script->topCodeBlock()->info() };
        while (!pending.empty()) {
            CodeBlockInfo* function = pending.back();
            pending.pop_back();
            for (CodeBlockInfo* child : function->children)
                pending.push_back(child);
            EXPECT_EQ(function->takeCodeReadInFull(), nullptr) << source;
        }
        expectCleanState();
    }
    EXPECT_EQ(run("var f = eval('0, function (a) { return (function () { return a + 1; })(); }'); f(1)"), "2");
    EXPECT_EQ(run("var g; g = 1, function (a) { return g + a; }.call(null, 3);"), "4");
    EXPECT_EQ(run("[0, function (a) { return a; }(5), (0, function () { return 'late'; }())].join()"), "0,5,late");
}

// Building a tree takes more native stack than scanning: a function called
// where it is made whose body is nested too deeply for its tree, though not
// for the scan, is scanned as any other. The script runs, and its call fails
// as a SyntaxError; deeper still, the scan fails and the script does not run.
TEST_F(CompilerTest, AFunctionTooDeepForItsTreeIsScannedAndFailsAtItsCall)
{
    std::vector<std::string> outcomes;
    for (size_t depth = 1000; depth < 100000; depth += depth / 100) {
        std::string outcome = run("var r = 'ran'; try { (function () { return " + std::string(depth, '[')
            + std::string(depth, ']') + "; })(); } catch (e) { r = e.name; } r");
        if (outcomes.empty() || outcomes.back() != outcome)
            outcomes.push_back(outcome);
        if (outcome.find("RangeError") != std::string::npos)
            break;
        expectCleanState();
    }
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], "ran");
    EXPECT_EQ(outcomes[1], "SyntaxError");
    EXPECT_EQ(outcomes[2], "RangeError: too many recursion in script");
}

} // namespace
