// The frames a throw records in script code: which frames, their functions,
// lines and columns, and the "stack" text of errors built from them.
#include "ScriptExecutionTestSupport.h"

#include "runtime/ErrorObject.h"
#include "runtime/StringBuilder.h"

#include <gtest/gtest.h>
#include <string>

using namespace Kestrone;
using KestroneTest::Case;
using KestroneTest::ScriptExecution;

namespace {

class StackTraces : public ScriptExecution {
protected:
    // Runs the script as "app.js" in a sandbox of its own.
    SandBoxResult runInSandBox(const std::string& source)
    {
        struct Job {
            String* source;
        } job { String::fromUTF8(source.data(), source.size()) };
        SandBox inner(&context);
        return inner.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                CompileRequest request = CompileRequest::script(static_cast<Job*>(data)->source, String::fromASCII("app.js", 6));
                return Compiler::compileOrThrow(state, request).script->execute(state);
            },
            &job);
    }
    // The frames of the script's uncaught throw, innermost first, a line
    // each: "source:line:column function" for script frames (" eval" for
    // eval code), "[native name]" for native frames.
    std::string frames(const std::string& source)
    {
        SandBoxResult result = runInSandBox(source);
        EXPECT_FALSE(result.error.isEmpty()) << source;
        std::string text;
        for (size_t i = 0; i < result.stackTrace.count; i++) {
            const StackTraceData& frame = result.stackTrace.data[i];
            if (i)
                text += "\n";
            if (!frame.hasScriptCode) {
                text += "[native " + frame.functionName->toUTF8StdString() + "]";
                continue;
            }
            text += frame.sourceName->toUTF8StdString() + ":" + std::to_string(frame.line) + ":"
                + std::to_string(frame.column);
            if (frame.functionName->length())
                text += " " + frame.functionName->toUTF8StdString();
            if (frame.isEval)
                text += " eval";
            // The source index names the same place as the line and column.
            if (frame.sourceIndex >= 0) {
                EXPECT_EQ(ByteCodeBlock::lineColumnOf(frame.sourceText, 1, 1, frame.sourceIndex, 0).column,
                    static_cast<size_t>(frame.column));
            }
        }
        result.stackTrace.clear();
        return text;
    }
    std::string uncaughtStack(const std::string& source)
    {
        SandBoxResult result = runInSandBox(source);
        result.stackTrace.clear();
        EXPECT_TRUE(result.error.isObject()) << source;
        if (!result.error.isObject())
            return std::string();
        GC_gcollect();
        return ErrorObject::stackGetter(state, result.error).asString()->toUTF8StdString();
    }
};

TEST_F(StackTraces, ThrowsRecordTheFramesOfScriptCode)
{
    const Case cases[] = {
        { "var a = 1;\nvar b = 2;\n  throw a;", "app.js:3:9" },
        { "function f() {\n  throw new TypeError('bad');\n}\nf();", "app.js:2:9 f\napp.js:4:1" },
        // A builtin between two script frames, and an error a builtin raises.
        { "[1].forEach(function g() { null.x; });", "app.js:1:28 g\n[native forEach]\napp.js:1:1" },
        { "var o = { m() { throw 1; } };\no.m();", "app.js:1:23 m\napp.js:2:1" },
        { "[0].map(x => {\n throw x; });", "app.js:2:8\n[native map]\napp.js:1:1" },
        // A native called through Function.prototype.call: both frames.
        { "[].forEach.call([1], function g() { null.x; });", "app.js:1:37 g\n[native forEach]\n[native call]\napp.js:1:1" },
        // A throw inside a try part with a finally part.
        { "function h() { try { throw 1; } finally { } }\nh();", "app.js:1:28 h\napp.js:2:1" },
        // A throw that a catch clause inside the finally block takes leaves
        // the frames of the throw the finally block lets through.
        { "function h() {\n  try { throw 1; } finally {\n    try { throw 2; } catch (e) { }\n  }\n}\nh();",
            "app.js:2:15 h\napp.js:6:1" },
        // A rethrow records the place of the last throw.
        { "function k() { try { throw 1; } catch (e) {\n  throw e; } }\nk();", "app.js:2:9 k\napp.js:3:1" },
        { "function* gen() { yield 1; throw 2; }\nvar it = gen(); it.next();\nit.next();",
            "app.js:1:34 gen\n[native next]\napp.js:3:1" },
        { "eval('1;\\n  throw 2');", "eval code:2:9 eval\napp.js:1:1" },
        { "new (function C() {\n  this.x = 1; throw this; });", "app.js:2:21 C\napp.js:1:5" },
        // Nested functions: the inner text is parsed again on its own.
        { "function outer() {\n  function inner() {\n    return missing;\n  }\n  return inner();\n}\nouter();",
            "app.js:3:12 inner\napp.js:5:10 outer\napp.js:7:1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.source), c.expected) << c.source;
}

// An error raised where an operation leaves its common case (a slow path, a
// cache miss, a getter found through a cached chain, a global read before its
// declaration) names the line of that operation, not the line of an earlier
// call (each script calls out of the loop on a line before the failing one).
TEST_F(StackTraces, OperationsOffTheirFastPathsRecordTheirLine)
{
    const Case cases[] = {
        { "var a = [];\nnull.x;", "app.js:2:1" },
        { "var a = [1];\nvar b = a[0] + 1n;", "app.js:2:9" },
        { "var a = [1];\nvar b = a[0] < Symbol();", "app.js:2:9" },
        { "var k = [];\nnull[k.length];", "app.js:2:1" },
        { "var k = [];\nnull[k.length] = 1;", "app.js:2:1" },
        { "function f() {\n  [].push(1);\n  return x;\n}\nf();\nlet x = 1;", "app.js:3:10 f\napp.js:5:1" },
        { "var o = { valueOf() { throw 1; } };\n[].push(1);\no < 2;", "app.js:1:29 valueOf\napp.js:3:1" },
        { "function P() {}\nObject.defineProperty(P.prototype, 'g', { get() { if (this.n++ > 5) throw 0; return 1; } });\n"
          "function f(o) {\n  var s = 0;\n  for (var i = 0; i < 10; i++) {\n    [].push(i);\n    s += o.g;\n  }\n}\n"
          "var p = new P();\np.n = 0;\nf(p);",
            "app.js:2:75 get\napp.js:7:10 f\napp.js:12:1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.source), c.expected) << c.source;
}

// The positions of eval code come from parsing its text again, as its first
// parse did: with its caller's permissions (new.target, super, private
// names), which a plain program does not have.
TEST_F(StackTraces, EvalCodeKeepsItsPositionsWithItsCallersPermissions)
{
    const Case cases[] = {
        { "function f() {\n  return eval('1;\\n  new.target; throw 2');\n}\nf();",
            "eval code:2:21 eval\napp.js:2:10 f\napp.js:4:1" },
        { "class A { m() { return eval('1;\\n super.x; throw 3'); } }\nnew A().m();",
            "eval code:2:17 eval\napp.js:1:24 m\napp.js:2:1" },
        { "class B { #p = 1; m() { return eval('this.#p;\\n throw 4'); } }\nnew B().m();",
            "eval code:2:8 eval\napp.js:1:32 m\napp.js:2:1" },
        { "class C { x = eval('1;\\n throw 5'); }\nnew C();", "eval code:2:8 eval\napp.js:1:15 x\napp.js:2:5" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.source), c.expected) << c.source;
}

// A declaration the realm refuses throws before the script's first statement
// runs; the error still names the script.
TEST_F(StackTraces, DeclarationErrorsNameTheScript)
{
    const Case cases[] = {
        { "function NaN() {}", "app.js:1:1" },
        { "var a = 1;\nlet undefined;", "app.js:1:1" },
        { "(0, eval)('function Infinity() {}');", "eval code:1:1 eval\n[native eval]\napp.js:1:1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.source), c.expected) << c.source;
    EXPECT_EQ(uncaughtStack("var a = 1;\nlet undefined;"),
        "SyntaxError: redeclaration of non-configurable global property undefined\nat app.js:1:1\nvar a = 1;\n^");
}

TEST_F(StackTraces, StackTextOfErrors)
{
    // An uncaught error gets the frames of its throw point.
    EXPECT_EQ(uncaughtStack("function f() {\n  throw new RangeError('far');\n}\nf();"),
        "RangeError: far\nat app.js:2:9\n  throw new RangeError('far');\n        ^\nat app.js:4:1\nf();\n^");
    // One read resolves the frames; the next gives the same text.
    SandBoxResult result = runInSandBox("(function () { throw new Error('twice'); })()");
    result.stackTrace.clear();
    std::string first = ErrorObject::stackGetter(state, result.error).asString()->toUTF8StdString();
    GC_gcollect();
    EXPECT_EQ(ErrorObject::stackGetter(state, result.error).asString()->toUTF8StdString(), first);
    // At most 40 characters on either side of the position.
    EXPECT_EQ(first, "Error: twice\nat app.js:1:22\n(function () { throw new Error('twice'); })()\n                     ^\n"
                     "at app.js:1:1\n(function () { throw new Error('twice');\n^");

    // An error that a finally block lets through keeps its own first line
    // and frames when a catch clause in the finally block took another throw.
    EXPECT_EQ(uncaughtStack("try {\n  throw new Error('first');\n} finally {\n  try { throw new Error('second'); } catch (e) { }\n}"),
        "Error: first\nat app.js:2:9\n  throw new Error('first');\n        ^");

    const Case cases[] = {
        // An error made by a constructor records where it was made (the
        // builtin's frame first); not thrown, it shows no first line.
        { "function f() {\n  return new Error('boom');\n}\nf().stack",
            "at function Error() { [native function] } \nat app.js:2:14\n  return new Error('boom');\n"
            "             ^\nat app.js:4:1\nf().stack\n^" },
        // A builtin's error caught by the script itself passed no sandbox.
        { "try { null.x } catch (e) { e.stack }", "" },
        // Errors made in turn at different depths (their frames gathered in
        // one buffer) each keep only their own: the constructor's frame, the
        // calls and the script's.
        { "function d(n) { return n ? d(n - 1) : new Error('deep') }\n"
          "var a = d(3), b = new Error('top'), c = d(1);\n"
          "[a, b, c].map(function (e) { return e.stack.split('\\nat ').length }).join()",
            "6,2,4" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source, "app.js"), c.expected) << c.source;
}

// Frames deep in a long script with every kind of line break: each stack
// resolves its frames from the blocks' kept location tables and the
// script's line index, before and after a collection drops the index, and
// gives the lines a count from the start gives.
TEST_F(StackTraces, FramesDeepInALongScriptKeepTheirPositions)
{
    static const char* const breaks[] = { "\n", "\r\n", "\r" };
    std::string source;
    size_t line = 1;
    auto addLine = [&](const std::string& text) {
        source += text;
        source += breaks[line % 3];
        return line++;
    };
    for (int i = 0; i < 1500; i++)
        addLine("var filler" + std::to_string(i) + " = " + std::to_string(i) + ";");
    // A line separator ends a line too (and makes the text 16-bit).
    addLine("// one\xE2\x80\xA8// two");
    line++;
    size_t innerLine = addLine("function inner(n) { return new Error('e' + n).stack; }");
    size_t outerLine = addLine("function outer(n) { return inner(n); }");
    for (int i = 0; i < 1500; i++)
        addLine("var more" + std::to_string(i) + " = " + std::to_string(i) + ";");
    size_t callLine = addLine("var first = outer(1);");
    source += "first";

    auto at = [](const std::string& name, size_t line, size_t column) {
        return "\nat " + name + ":" + std::to_string(line) + ":" + std::to_string(column) + "\n";
    };
    std::string first = run(source, "app.js");
    EXPECT_NE(first.find(at("app.js", innerLine, 32)), std::string::npos) << first.substr(0, 200);
    EXPECT_NE(first.find(at("app.js", outerLine, 28)), std::string::npos);
    EXPECT_NE(first.find(at("app.js", callLine, 13)), std::string::npos);
    std::string again = run("outer(2)", "again.js");
    GC_gcollect();
    std::string afterCollection = run("outer(2)", "again.js");
    for (const std::string* stack : { &again, &afterCollection }) {
        EXPECT_NE(stack->find(at("app.js", innerLine, 32)), std::string::npos) << *stack;
        EXPECT_NE(stack->find(at("app.js", outerLine, 28)), std::string::npos) << *stack;
        EXPECT_NE(stack->find(at("again.js", 1, 1)), std::string::npos) << *stack;
    }
    EXPECT_EQ(afterCollection, again);
}

} // namespace
