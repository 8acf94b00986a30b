// Functions, classes and module declarations: their trees (with nested
// bodies left as stubs), their errors, the module entries, a function parsed
// again on its own, and the code blocks with their storage decisions.
#include "ParserTestSupport.h"

#include "kestrone/ThreadLocal.h"
#include "parser/ASTAllocator.h"
#include "parser/CodeBlockTree.h"
#include "parser/ast/Node.h"
#include "parser/ast/NodePrinter.h"
#include "parser/syntax/ParseDump.h"
#include "parser/syntax/esprima.h"

#include <gc.h>

namespace {

using namespace Kestrone;

class ParserFunctionsTest : public KestroneTest::ParserTest {
protected:
    // Parses with both builders, which must decide alike; the message or "parsed".
    std::string errorOf(const std::string& text, bool isModule = false)
    {
        ParseOutcome tree = parseForDump(&context, source(text), isModule, ParseBuilder::Tree);
        ParseOutcome syntaxOnly = parseForDump(&context, source(text), isModule, ParseBuilder::SyntaxOnly);
        EXPECT_EQ(tree.message, syntaxOnly.message) << text;
        EXPECT_EQ(tree.index, syntaxOnly.index) << text;
        return tree.succeeded ? "parsed" : tree.message;
    }

    std::string treeOf(const std::string& text, bool isModule = false)
    {
        ParseOutcome outcome = parseForDump(&context, source(text), isModule, ParseBuilder::Tree);
        return outcome.succeeded ? outcome.tree : "error: " + outcome.message;
    }

    std::string codeBlocksOf(const std::string& text)
    {
        CodeBlockParseResult result = parseScriptCodeBlocks(&context, source(text), false);
        return result.codeBlock ? dumpCodeBlockTree(result.codeBlock) : "error: " + result.errorMessage->toUTF8StdString();
    }

    // The module entries of a module source, as "kind name:local" words.
    std::string moduleEntriesOf(const std::string& text)
    {
        std::string entries;
        GC_disable();
        try {
            esprima::Parser parser(&context, source(text), true);
            NodeGenerator builder(parser.allocator);
            parser.parseProgram(builder);
            auto word = [](AtomicString name) { return name.string()->toUTF8StdString(); };
            for (const ImportEntry& entry : parser.moduleData->importEntries)
                entries += "import " + word(entry.importName) + ":" + word(entry.localName) + " ";
            for (const ExportEntry& entry : parser.moduleData->localExportEntries)
                entries += "local " + word(entry.exportName) + ":" + word(entry.localName) + " ";
            for (const ExportEntry& entry : parser.moduleData->indirectExportEntries)
                entries += "indirect " + word(entry.exportName) + ":" + word(entry.importName) + " ";
            entries += std::to_string(parser.moduleData->starExportEntries.size()) + " star";
        } catch (esprima::Error* error) {
            entries = "error: " + take(error).message;
        }
        ThreadLocal::astAllocator().reset();
        GC_enable();
        return entries;
    }

    // Parses the script's code blocks, then the function at `path` (child
    // indexes from the program down) alone; its tree, or the error.
    std::string reparse(const std::string& text, std::initializer_list<size_t> path)
    {
        String* script = source(text);
        CodeBlockParseResult result = parseScriptCodeBlocks(&context, script, false);
        if (!result.codeBlock)
            return "error: " + result.errorMessage->toUTF8StdString();
        CodeBlockInfo* codeBlock = result.codeBlock;
        for (size_t index : path)
            codeBlock = codeBlock->children[index];
        std::string tree;
        GC_disable();
        try {
            tree = printSExpression(parseSingleFunction(&context, script, codeBlock));
        } catch (esprima::Error* error) {
            tree = "error: " + take(error).message;
        }
        ThreadLocal::astAllocator().reset();
        GC_enable();
        return tree;
    }
};

TEST_F(ParserFunctionsTest, TreesKeepNestedFunctionsAsStubs)
{
    struct Case {
        const char* source;
        const char* tree;
    };
    const Case cases[] = {
        { "function f(a, b = 1) { return a } var g = function* h() {}; (async () => 1)",
            "(Program (FunctionDeclaration f) (VariableDeclaration var (VariableDeclarator (Identifier g) (FunctionExpression 1 h))) "
            "(ExpressionStatement (ArrowFunctionExpression 2)))" },
        // The constructor is kept apart; the field initializer, the getter
        // and the static block are children in source order.
        { "class A extends B { static #x = 1; constructor() { super() } get y() { return this.#x } static { } }",
            "(Program (ClassDeclaration (Identifier A) (Identifier B) (ClassBody (FunctionExpression 1) "
            "(ClassElement field static private (Identifier #x) (ArrowFunctionExpression 0)) "
            "(ClassElement get (Identifier y) (FunctionExpression 2)) "
            "(ClassElement static-block static (Identifier static) (ArrowFunctionExpression 3)))))" },
        { "({ m() {}, get x() { return 1 }, set x(v) {}, async *n() {}, k: function () {} })",
            "(Program (ExpressionStatement (ObjectExpression (Property (Identifier m) (FunctionExpression 0)) "
            "(Property get (Identifier x) (FunctionExpression 1)) (Property set (Identifier x) (FunctionExpression 2)) "
            "(Property (Identifier n) (FunctionExpression 3)) (Property (Identifier k) (FunctionExpression 4)))))" },
        // A function in an arrow's parameters is the arrow's child, not the program's.
        { "((a = function () {}) => a); function f() {}",
            "(Program (ExpressionStatement (ArrowFunctionExpression 0)) (FunctionDeclaration f))" },
        // Words that are modifiers only before a key.
        { "class A { x } class B { async } class C { async = 1 } class D { get; set = 1; static }",
            "(Program (ClassDeclaration (Identifier A) null (ClassBody null (ClassElement field (Identifier x) (Literal undefined)))) "
            "(ClassDeclaration (Identifier B) null (ClassBody null (ClassElement field (Identifier async) (Literal undefined)))) "
            "(ClassDeclaration (Identifier C) null (ClassBody null (ClassElement field (Identifier async) (ArrowFunctionExpression 0)))) "
            "(ClassDeclaration (Identifier D) null (ClassBody null (ClassElement field (Identifier get) (Literal undefined)) "
            "(ClassElement field (Identifier set) (ArrowFunctionExpression 1)) (ClassElement field (Identifier static) (Literal undefined)))))" },
        // An anonymous class takes the name it is bound to.
        { "var K = class {}, L = class M {}",
            "(Program (VariableDeclaration var (VariableDeclarator (Identifier K) (ClassExpression K null null (ClassBody null))) "
            "(VariableDeclarator (Identifier L) (ClassExpression (Identifier M) null (ClassBody null)))))" },
        { "({async}); ({async = 1} = o)",
            "(Program (ExpressionStatement (ObjectExpression (Property shorthand (Identifier async) (Identifier async)))) "
            "(ExpressionStatement (AssignmentExpressionPlain (ObjectPattern (Property shorthand (Identifier async) "
            "(AssignmentPattern (Identifier async) (Literal 1)))) (Identifier o))))" },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(treeOf(test.source), test.tree) << test.source;
        EXPECT_EQ(errorOf(test.source), "parsed") << test.source;
    }
    EXPECT_EQ(treeOf("import a, {b as c} from 'm'; export default function () {} export {c as d}; export * as ns from 'n';", true),
        "(Program (ImportDeclaration (ImportDefaultSpecifier (Identifier a)) (ImportSpecifier (Identifier b) (Identifier c)) "
        "(Literal \"m\")) (ExportDefaultDeclaration *default* (FunctionDeclaration default)) "
        "(ExportNamedDeclaration null (ExportSpecifier (Identifier c) (Identifier d)) null) "
        "(ExportNamespaceDeclaration (Identifier ns) (Literal \"n\")))");
}

TEST_F(ParserFunctionsTest, FunctionAndClassErrors)
{
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        { "class A { constructor() {} constructor() {} }", "A class may only have one constructor constructor" },
        { "class A { get constructor() {} }", "Class constructor may not be an accessor constructor" },
        { "class A { *constructor() {} }", "Class constructor may not be a generator constructor" },
        { "class A { #x; #x }", "duplicate class field name '#x'" },
        { "class A { #x; get #x() {} }", "duplicate class field name '#x'" },
        { "class A { static prototype() {} }", "Classes may not have static property named prototype prototype" },
        { "class A { #constructor() {} }", "Invalid class element name #" },
        { "class A { m() { this.#z } }", "Private field '#z' must be declared in an enclosing class" },
        { "class A { constructor() { super() } }", "Unexpected token (" },
        { "class let {}", "Use of future reserved word in strict mode let" },
        { "var A; class A {}", "Identifier 'A' has already been declared" },
        { "({ set a() {} })", "Setter must have exactly one formal parameter" },
        { "({ set a(x, y) {} })", "Setter must have exactly one formal parameter" },
        { "({ set a(...x) {} })", "Setter function argument must not be a rest parameter" },
        { "({ set a(x,) {} })", "Unexpected token )" },
        { "({ get a(x) {} })", "Unexpected token x" },
        { "if (x) function* g() {}", "Async or generator function can only be declared at the top level or inside a block" },
        { "if (x) async function g() {}", "Async or generator function can only be declared at the top level or inside a block" },
        { "function eval() { 'use strict' }", "Function name may not be eval or arguments in strict mode eval" },
        { "function f(a, a) { 'use strict' }", "Strict mode function may not have duplicate parameter names a" },
        { "function f(a, [a]) {}", "duplicate argument names are not allowed in this context" },
        { "({ m(a, a) {} })", "duplicate argument names are not allowed in this context" },
        { "function f(a = 1) { 'use strict' }", "Illegal 'use strict' directive in function with non-simple parameter list" },
        { "function* g() { function yield() {} }", "Unexpected token yield" },
        { "async function f() { async function await() {} }", "Unexpected token await" },
        { "(async function await() {})", "Unexpected token await" },
        { "async function f(a = await 1) {}", "Unexpected token await" },
        // A plain function inside a method gets no super of its own.
        { "({ m() { function f() { super.x } } })", "Unexpected token ." },
        { "({ m() { super.x; (function () { super.y }) } })", "Unexpected token ." },
        { "function f() { 'use strict'; 010 }", "Octal literals are not allowed in strict mode. 010" },
        { "{ function f() {} let f; }", "Identifier 'f' has already been declared" },
        { "'use strict'; { function f() {} function f() {} }", "Identifier 'f' has already been declared" },
        { "function f() {} let f;", "Identifier 'f' has already been declared" },
        { "class A { static { return } }", "Illegal return statement" },
        { "class A { x = arguments }", "arguments is not valid in here" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(errorOf(test.source), test.message) << test.source;

    EXPECT_EQ(errorOf("async function await() {}", true), "Unexpected token await");
    const char* accepted[] = { "async function await() {}", "function g() { async function await() {} }",
        "({ m() { async function await() {} } })", "function await() {}", "function yield() {}",
        "function f(a, a) {}", "{ function f() {} function f() {} }", "function f() {} function f() {} var f;",
        "(function f() { let f; })", "({ m() { super.x; () => super.y } })", "class A extends B { constructor() { super() } }",
        "class A { get #x() {} set #x(v) {} static m() {} 'constructor'() {} ['constructor']() {} }",
        "class A { m() { return this.#x } #x = 1 }", "class A { m() { class B { n() { return this.#y } } } #y }",
        "class A { static async *m() {} static() {} get() {} }", "class A { async\n x() {} }",
        "function f(a, b,) {}", "class A extends (B, C) {}", "class A {}\nstatic = 1", "class A {} let\nx" };
    for (const char* source : accepted)
        EXPECT_EQ(errorOf(source), "parsed") << source;
}

TEST_F(ParserFunctionsTest, ModuleDeclarations)
{
    struct Case {
        const char* source;
        const char* entries;
    };
    const Case cases[] = {
        { "import a, * as ns from 'm';", "import default:a import *:ns 0 star" },
        { "import { default as d, x } from 'm';", "import default:d import x:x 0 star" },
        { "export async function f() {}", "local f:f 0 star" },
        { "export default async function () {}", "local default:*default* 0 star" },
        { "export var a, { b, c: [d] } = o; export function f(x) { var y; }",
            "local a:a local b:b local d:d local f:f 0 star" },
        { "export * from 'm'; export * as ns from 'n'; export { a as b } from 'm';", "indirect ns:* indirect b:a 1 star" },
        { "import { x } from 'm'; export { x as y };", "import x:x indirect y:x 0 star" },
        { "import { if } from 'm';", "error: Unexpected token if" },
        { "import { 'a b' } from 'm';", "error: Unexpected token 'a b'" },
        { "import { 'a b' as c } from 'm';", "import a b:c 0 star" },
        { "import a from 'm'; import a from 'n';", "error: Identifier 'a' has already been declared" },
        // Every exported name counts, wherever it comes from.
        { "export default 1; let x; export { x as default };", "error: duplicate export name 'default'" },
        { "export * as a from 'm'; export { b as a } from 'n';", "error: duplicate export name 'a'" },
        { "export { a } from 'm'; export { a } from 'n';", "error: duplicate export name 'a'" },
        { "export { x };", "error: Export 'x' is not defined in module" },
        { "export { default };", "error: Unexpected token default" },
        { "{ import x from 'm'; }", "error: Unexpected token import" },
        { "function f() { export var x; }", "error: Unexpected token export" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(moduleEntriesOf(test.source), test.entries) << test.source;
    EXPECT_EQ(errorOf("import x from 'm';"), "Unexpected token import");
}

TEST_F(ParserFunctionsTest, OneFunctionParsedAgain)
{
    // g stays a stub: its whole body is jumped over.
    EXPECT_EQ(reparse("function f() { function g() { return 1 } return g() }", { 0 }),
        "(FunctionBody (BlockStatement (FunctionDeclaration g) (ReturnStatement (CallExpression (Identifier g)))))");
    // Child indexes as the first scan counted them: a function inside the
    // second expression does not shift the third.
    const char* nested = "function f(a) { var x = function () {}, y = function () { return function () {} }, z = () => a; }";
    EXPECT_EQ(reparse(nested, { 0 }),
        "(FunctionBody (ExpressionStatement (ParameterBinding 0 (Identifier a))) (BlockStatement (VariableDeclaration var "
        "(VariableDeclarator (Identifier x) (FunctionExpression 0)) (VariableDeclarator (Identifier y) (FunctionExpression 1)) "
        "(VariableDeclarator (Identifier z) (ArrowFunctionExpression 2)))))");
    EXPECT_EQ(reparse(nested, { 0, 1 }), "(FunctionBody (BlockStatement (ReturnStatement (FunctionExpression 0))))");
    EXPECT_EQ(reparse(nested, { 0, 2 }), "(FunctionBody (Identifier a))");
    // Methods, accessors, initializers and static blocks, and a function in an arrow's head.
    const char* members = "class A { x = 1 + 2; static { this.y = 3 } get p() { return ((b = function () {}) => b) } }";
    EXPECT_EQ(reparse(members, { 0 }), "(FunctionBody (BinaryExpressionAddition (Literal 1) (Literal 2)))");
    EXPECT_EQ(reparse(members, { 1 }),
        "(FunctionBody (BlockStatement (ExpressionStatement (AssignmentExpressionPlain (MemberExpression (ThisExpression) "
        "(Identifier y)) (Literal 3)))))");
    EXPECT_EQ(reparse(members, { 2 }), "(FunctionBody (BlockStatement (ReturnStatement (ArrowFunctionExpression 0))))");
    EXPECT_EQ(reparse(members, { 2, 0 }),
        "(FunctionBody (ExpressionStatement (ParameterBinding 0 (AssignmentPattern (Identifier b) (FunctionExpression 0)))) "
        "(Identifier b))");
    // Arrows in an arrow's head, the inner one met before the outer is known.
    EXPECT_EQ(reparse("c => (p = o => m) => o", { 0 }), "(FunctionBody (ExpressionStatement (ParameterBinding 0 (Identifier c))) (ArrowFunctionExpression 0))");
    EXPECT_EQ(reparse("c => (p = (q = o => m) => 1, r = async x => x) => o", { 0, 0 }),
        "(FunctionBody (ExpressionStatement (ParameterBinding 0 (AssignmentPattern (Identifier p) (ArrowFunctionExpression 0)))) "
        "(ExpressionStatement (ParameterBinding 1 (AssignmentPattern (Identifier r) (ArrowFunctionExpression 1)))) (Identifier o))");
}

// The record keeps where a function's parameters begin as a distance from
// its start (in the rare data when far), and counts their line and column
// from the function's start when the function is parsed again: as the lexer
// does, every line terminator (CR LF as one, and U+2028 and U+2029 in 16-bit
// text) starts a line.
TEST_F(ParserFunctionsTest, ParametersStartCountedFromTheFunctionStart)
{
    struct Case {
        String* script;
        size_t index;
        size_t line;
        size_t column;
    };
    std::string farKey = "class A { [\"" + std::string(70000, 'x') + "\"](a) { return a } }";
    const Case cases[] = {
        { source("function f(a) {}"), 10, 1, 10 },
        { source("var x;\nfunction f /* c\r\n d */ (a) {}"), 30, 3, 6 },
        { source16(u"function f /*\r*/ /*\u2028*/ /*\u2029*/ (a) {}"), 29, 4, 3 },
        { source("x = (\n a) => a"), 4, 1, 4 },
        // A field's initializer starts at the field, its text after `=`.
        { source("class A {\n  x =\n 1 }"), 17, 3, 1 },
        // More than 16 bits from the method's start (its computed key).
        { source(farKey), 70014, 1, 70014 },
    };
    for (const Case& test : cases) {
        CodeBlockParseResult result = parseScriptCodeBlocks(&context, test.script, false);
        ASSERT_TRUE(result.codeBlock);
        ASSERT_EQ(result.codeBlock->children.size(), 1u);
        SourcePosition position = result.codeBlock->children[0]->parametersStart(test.script);
        EXPECT_EQ(position.index, test.index);
        EXPECT_EQ(position.line, test.line) << test.index;
        EXPECT_EQ(position.column, test.column) << test.index;
    }
    // The far method parsed again on its own.
    EXPECT_EQ(reparse(farKey, { 0 }),
        "(FunctionBody (ExpressionStatement (ParameterBinding 0 (Identifier a))) (BlockStatement (ReturnStatement (Identifier a))))");
}

// A sloppy function whose every `arguments` is a plain read of the length or
// an element keeps its parameters in registers (the reads see them there);
// any use that could reach the object itself, or write through it, moves them
// to the heap for the object to alias.
TEST_F(ParserFunctionsTest, ParametersOfFunctionsThatOnlyReadArguments)
{
    struct Case {
        const char* body;
        bool inRegister;
    };
    static const Case cases[] = {
        { "return arguments.length + arguments[0]", true },
        { "a = 2; for (var i = 0; i < arguments.length; i++) s(arguments[i]); return a", true },
        { "return arguments[arguments.length - 1]", true },
        { "return (arguments)[0] + arguments['callee'] + typeof arguments[0] + arguments[0].x", true },
        { "s(arguments[0]); x[arguments[1]]; return arguments.length ? 1 : 2", true },
        // Writes, deletes and updates through the object.
        { "arguments[0] = 2", false },
        { "arguments.length = 0", false },
        { "arguments[0] += 1", false },
        { "++arguments[0]", false },
        { "arguments[0]--", false },
        { "delete arguments[0]", false },
        { "[arguments[0]] = [1]", false },
        { "({ v: arguments[0] } = { v: 1 })", false },
        { "for (arguments[0] in {});", false },
        { "for (arguments[0] of []);", false },
        { "x[arguments[0]] = 1", false },
        // Calls with the object as the receiver.
        { "arguments[0]()", false },
        { "(arguments[0])()", false },
        { "arguments[0]`t`", false },
        { "arguments[0]?.()", false },
        // Other reads and references.
        { "return arguments?.[0]", false },
        { "return arguments.callee", false },
        { "return arguments", false },
        { "s(arguments)", false },
        { "return s(...arguments)", false },
        { "return typeof arguments", false },
        { "return 0 in arguments", false },
        // Code that could reach it otherwise.
        { "return arguments[0] + (() => 1)()", false },
        { "return arguments[0] + eval('1')", false },
        { "with ({}) return arguments[0]", false },
        { "var arguments; return arguments[0]", false },
        { "{ let arguments = [1]; return arguments[0] }", false },
        { "try {} catch (arguments) {} return arguments[0]", false },
    };
    for (const Case& test : cases) {
        std::string text = std::string("function f(a) { ") + test.body + " }";
        std::string tree = codeBlocksOf(text);
        EXPECT_NE(tree.find(test.inRegister ? " a:r" : " a:h"), std::string::npos) << text << "\n" << tree;
    }
    // Of a repeated name only the last parameter is tied: both stay named.
    EXPECT_NE(codeBlocksOf("function f(a, a) { return arguments[0] }").find(" a:h"), std::string::npos);
}

TEST_F(ParserFunctionsTest, CodeBlockStorage)
{
    // A sloppy function that writes arguments[0] keeps its parameter on the
    // heap (the arguments object aliases it); in strict code it stays in a register.
    EXPECT_EQ(codeBlocksOf("function f(a) { arguments[0] = 2; return a }"),
        "program stack-env registers=1 heap=1 [0,44) f:h0\n"
        "  function f arguments heap-env registers=3 heap=1 [0,44) a:h0 arguments:r2\n");
    EXPECT_EQ(codeBlocksOf("function f(a) { 'use strict'; arguments[0] = 2; return a }"),
        "program stack-env registers=1 heap=1 [0,58) f:h0\n"
        "  function f strict arguments stack-env registers=4 heap=0 [0,58) a:r2 arguments:r3\n");
    // Generators and async functions never keep their environment on the stack.
    EXPECT_EQ(codeBlocksOf("function* g(x) { yield x } async function h() {}"),
        "program stack-env registers=1 heap=2 [0,48) g:h0 h:h1\n"
        "  function g generator heap-env registers=3 heap=0 [0,26) x:r2\n"
        "  function h async heap-env registers=2 heap=0 [27,48)\n");
    // A captured name leaves the registers, and only its own block's
    // environment leaves the stack.
    EXPECT_EQ(codeBlocksOf("function f() { let a = 1; { let b = 2; return () => a } }"),
        "program stack-env registers=1 heap=1 [0,57) f:h0\n"
        "  function f heap-env registers=2 heap=0 [0,57)\n"
        "    block 0 heap-env a:h0\n"
        "    block 1 stack-env b:r0\n"
        "    function arrow stack-env registers=2 heap=0 [46,53)\n");
    // An arrow reading `this` in a derived constructor, or `new.target`,
    // keeps the function's environment on the heap; class field
    // initializers have their own `this` and `super`.
    EXPECT_EQ(codeBlocksOf("class A extends B { constructor() { super(); var f = () => this } }\n"
                           "function g() { class C { x = () => this; y = super.z } }\n"
                           "function h() { return () => new.target }"),
        "program stack-env registers=1 heap=2 [0,165) g:h0 h:h1\n"
        "  block 0 stack-env A:byname\n"
        "  block 1 stack-env A:r1\n"
        "  function constructor strict heap-env registers=3 heap=0 [20,65) f:r2\n"
        "    function f arrow strict stack-env registers=2 heap=0 [53,63)\n"
        "  function g stack-env registers=2 heap=0 [68,124)\n"
        "    block 0 stack-env C:r0\n"
        "    block 1 stack-env C:r1\n"
        "    function x arrow strict stack-env registers=2 heap=0 [93,107)\n"
        "      function x arrow strict stack-env registers=2 heap=0 [97,107)\n"
        "    function y arrow strict heap-env registers=2 heap=0 [109,120)\n"
        "  function h heap-env registers=2 heap=0 [125,165)\n"
        "    function arrow stack-env registers=2 heap=0 [147,163)\n");
    // A function declared in a block of sloppy code is also a var of its
    // function, unless a let of the name stands in between.
    EXPECT_EQ(codeBlocksOf("function g() { { function f() {} } return f } function h() { let f; { function f() {} } }"),
        "program stack-env registers=1 heap=2 [0,89) g:h0 h:h1\n"
        "  function g stack-env registers=3 heap=0 [0,45) f:r2\n"
        "    block 1 stack-env f:r0\n"
        "    function f stack-env registers=2 heap=0 [17,32)\n"
        "  function h stack-env registers=2 heap=0 [46,89)\n"
        "    block 0 stack-env f:r0\n"
        "    block 1 stack-env f:r1\n"
        "    function f stack-env registers=2 heap=0 [70,85)\n");
    // A catch clause's simple parameter does not stop it; a pattern does.
    EXPECT_EQ(codeBlocksOf("function g() { try {} catch (f) { { function f() {} } } try {} catch ([h]) { { function h() {} } } }"),
        "program stack-env registers=1 heap=1 [0,100) g:h0\n"
        "  function g stack-env registers=3 heap=0 [0,100) f:r2\n"
        "    block 2 stack-env f:r0\n"
        "    block 4 stack-env f:r1\n"
        "    block 6 stack-env h:r0\n"
        "    block 8 stack-env h:r1\n"
        "    function f stack-env registers=2 heap=0 [36,51)\n"
        "    function h stack-env registers=2 heap=0 [79,94)\n");
    // eval keeps every name of its function (and the enclosing code's) off the stack.
    EXPECT_EQ(codeBlocksOf("function f(a) { eval(''); }"),
        "program heap-env registers=1 heap=1 [0,27) f:h0\n"
        "  function f heap-env registers=2 heap=1 [0,27) a:h0\n");
}

TEST_F(ParserFunctionsTest, DirectEvalInheritsItsCaller)
{
    // The method's code block stands for the caller of a direct eval.
    CodeBlockParseResult script = parseScriptCodeBlocks(&context,
        source("({ m(a) { eval('') } }); with (o) { (function f() { eval('') }) }"), false);
    ASSERT_NE(script.codeBlock, nullptr);
    CodeBlockInfo* method = script.codeBlock->children[0];
    CodeBlockInfo* inWith = script.codeBlock->children[1];
    auto evaluate = [&](const char* text, CodeBlockInfo* caller) {
        ScriptParseOptions options;
        options.isEvalMode = true;
        options.isEvalCodeInFunction = true;
        options.parent = caller;
        CodeBlockParseResult result = parseScriptCodeBlocks(&context, source(text), options);
        return result.codeBlock ? dumpCodeBlockTree(result.codeBlock) : "error: " + result.errorMessage->toUTF8StdString();
    };
    // super.x is allowed because the calling method allows it; the eval's
    // names and `arguments` are found by name, the caller is left as it was.
    EXPECT_EQ(evaluate("var v = super.x + arguments.length; let w;", method),
        "function heap-env registers=2 heap=1 [0,42) v:h0\n"
        "  block 0 heap-env w:byname\n");
    EXPECT_EQ(evaluate("super.x", inWith), "error: Unexpected token .");
    // Code inside a with statement keeps every name off the stack, functions included.
    EXPECT_EQ(evaluate("(function g(b) { return b })", inWith),
        "function heap-env registers=2 heap=0 [0,28)\n"
        "  function g heap-env registers=2 heap=2 [1,27) g:h0 b:h1\n");
    EXPECT_FALSE(method->usesArgumentsObject);

    // Private names of the classes around the caller.
    CodeBlockParseResult classes = parseScriptCodeBlocks(&context,
        source("class A { #x; m() { class B { #y; n() { eval('') } } } }"), false);
    ASSERT_NE(classes.codeBlock, nullptr);
    CodeBlockInfo* n = classes.codeBlock->children[0]->children[0];
    EXPECT_EQ(evaluate("this.#x + this.#y; (class { #z; k() { return this.#x } })", n).substr(0, 8), "function");
    EXPECT_EQ(evaluate("this.#z", n), "error: Private field '#z' must be declared in an enclosing class");
}

TEST_F(ParserFunctionsTest, NamesAreFoundThroughTheEnclosingCode)
{
    CodeBlockParseResult result = parseScriptCodeBlocks(&context,
        source("let t; function f(a) { let b = 1; { let c = 2, d = 3; d; return () => a + b + c } }"
               "class A extends B { constructor() { super(); () => () => this } }"),
        false);
    ASSERT_NE(result.codeBlock, nullptr);
    CodeBlockInfo* f = result.codeBlock->children[0];
    CodeBlockInfo* arrow = f->children[0];
    auto lookup = [&](CodeBlockInfo* codeBlock, const char* name, uint16_t blockIndex) {
        CodeBlockNameLookup found = codeBlock->lookupName(AtomicString(&context, source(name)), blockIndex);
        if (!found.found)
            return std::string("by name");
        return std::string(found.isStack ? "r" : "h") + std::to_string(found.index) + " up "
            + std::to_string(found.upperEnvironmentCount) + (found.isMutable ? "" : " const")
            + (found.isGlobalLexical ? " global" : "");
    };
    // Captured names live in environments: c in f's inner block, b in its
    // top block, a among f's own; every environment passed counts.
    EXPECT_EQ(lookup(arrow, "c", 0), "h0 up 1");
    EXPECT_EQ(lookup(arrow, "b", 0), "h0 up 2");
    EXPECT_EQ(lookup(arrow, "a", 0), "h0 up 3");
    // A top-level let of a script is global, found by name.
    EXPECT_EQ(lookup(arrow, "t", 0), "h-1 up 4 global");
    EXPECT_EQ(lookup(arrow, "u", 0), "by name");
    // d is not captured: block register 0, past f's two reserved registers.
    EXPECT_EQ(lookup(f, "d", 1), "r2 up 0");
    // An arrow inside an arrow inside a derived constructor runs in that constructor.
    CodeBlockInfo* constructor = result.codeBlock->children[1];
    EXPECT_EQ(constructor->children[0]->children[0]->derivedClassConstructor(), constructor);
    EXPECT_EQ(f->derivedClassConstructor(), nullptr);
}

TEST_F(ParserFunctionsTest, VariableLimit)
{
    // Registers 0 and 1 are reserved: 16382 variables fill the 16384 registers.
    auto function = [](size_t count) {
        std::string text = "function f() { var v0";
        for (size_t i = 1; i < count; i++)
            text += ", v" + std::to_string(i);
        return text + "; }";
    };
    EXPECT_EQ(codeBlocksOf(function(16381)).substr(0, 7), "program");
    EXPECT_EQ(codeBlocksOf(function(16382)), "error: variable limit exceeded");
    // A classic script's top-level names are global properties: no limit.
    std::string names = "var g0";
    for (size_t i = 1; i < 20000; i++)
        names += ", g" + std::to_string(i);
    EXPECT_EQ(codeBlocksOf(names).substr(0, 40), "program stack-env registers=1 heap=20000");
}

// Parameter lists longer than the few names and shapes kept inline while a
// function's head is read: every name and shape survives the move to the heap.
TEST_F(ParserFunctionsTest, LongParameterLists)
{
    auto names = [](size_t count) {
        std::string list = "p0";
        for (size_t i = 1; i < count; i++)
            list += ", p" + std::to_string(i);
        return list;
    };
    std::string forty = names(40);
    EXPECT_EQ(errorOf("function f(" + forty + ", p0) { 'use strict' }"),
        "Strict mode function may not have duplicate parameter names p0");
    EXPECT_EQ(errorOf("function f(" + forty + ", p39) { 'use strict' }"),
        "Strict mode function may not have duplicate parameter names p39");
    EXPECT_EQ(errorOf("(" + forty + ", p17) => 0"), "duplicate argument names are not allowed in this context");
    EXPECT_EQ(errorOf("function f(" + forty + ", ...rest) {}"), "parsed");
    EXPECT_EQ(errorOf("function f(" + forty + ", ...p3) {}"), "duplicate argument names are not allowed in this context");
    EXPECT_EQ(errorOf("function f(" + forty + ", last = 1) { 'use strict' }"),
        "Illegal 'use strict' directive in function with non-simple parameter list");
    std::string blocks = codeBlocksOf("function f(" + forty + ", [q]) {}");
    EXPECT_NE(blocks.find(" p0:r2 "), std::string::npos) << blocks;
    EXPECT_NE(blocks.find(" p39:r41 q:r42"), std::string::npos) << blocks;
}

// Names past the lengths at which the parse's records switch from a list
// to a hash set or map (used names of a block, lexical declarations of a
// block, declared names of a function): lookups, redeclaration checks and
// the storage decisions read them alike on both sides of the switch.
TEST_F(ParserFunctionsTest, ScopeRecordsPastTheirListLimits)
{
    auto list = [](const char* prefix, size_t count, const char* separator) {
        std::string text;
        for (size_t i = 0; i < count; i++)
            text += (i ? separator : "") + std::string(prefix) + std::to_string(i);
        return text;
    };
    for (size_t count : { 10, 40, 300 }) {
        SCOPED_TRACE(count);
        std::string lets = "{ let " + list("b", count, ", ") + "; ";
        EXPECT_EQ(errorOf(lets + "let b" + std::to_string(count - 1) + "; }"),
            "Identifier 'b" + std::to_string(count - 1) + "' has already been declared");
        EXPECT_EQ(errorOf(lets + "var b0; }"), "Identifier 'b0' has already been declared");
        EXPECT_EQ(errorOf(lets + "let c; }"), "parsed");
        // Every var is declared once, whatever its repetitions; the captured
        // ones (used from the arrow) leave the registers.
        std::string blocks = codeBlocksOf("function f() { var " + list("v", count, ", ") + "; var v0, v"
            + std::to_string(count - 1) + "; return () => " + list("v", count, " + ") + " + u; }");
        EXPECT_NE(blocks.find(" v0:h0 "), std::string::npos) << blocks.substr(0, 200);
        std::string last = "v" + std::to_string(count - 1) + ":h" + std::to_string(count - 1) + "\n";
        EXPECT_NE(blocks.find(last), std::string::npos) << blocks.substr(0, 200);
        EXPECT_EQ(blocks.find(":h" + std::to_string(count) + "\n"), std::string::npos);
    }
}

// The parse's scope and block records take their growing buffers from the
// syntax-tree arena, not from the collected heap: a function that uses ten
// times the names allocates no more collected memory (its code block keeps
// declared names only).
TEST_F(ParserFunctionsTest, ScopeRecordsAllocateInTheArena)
{
    auto function = [](size_t count) {
        std::string text = "function f(p) { var q; { let r; r = 0";
        for (size_t i = 0; i < count; i++)
            text += " + u" + std::to_string(i);
        return source(text + "; } return p + q; }");
    };
    auto collectedBytes = [&](String* text) {
        parseScriptCodeBlocks(&context, text, false);
        size_t before = GC_get_total_bytes();
        CodeBlockParseResult result = parseScriptCodeBlocks(&context, text, false);
        EXPECT_NE(result.codeBlock, nullptr);
        return GC_get_total_bytes() - before;
    };
    String* small = function(200);
    String* large = function(2000);
    size_t smallBytes = collectedBytes(small);
    EXPECT_LE(collectedBytes(large), smallBytes + 4096);
}

TEST_F(ParserFunctionsTest, FailingParsesLeaveTheHeapFlat)
{
    String* failing = source("function f(a) { class A { #x; #x } } var o = { m() { return [1, 2, 3] } }; let x = ;");
    ASTAllocator& arena = ThreadLocal::astAllocator();
    auto parseMany = [&](size_t count) {
        for (size_t i = 0; i < count; i++) {
            CodeBlockParseResult result = parseScriptCodeBlocks(&context, failing, false);
            ASSERT_EQ(result.codeBlock, nullptr);
        }
    };
    // What stays in use after a full collection: the heap itself may grow
    // while the collector is paused during a parse, and keeps its free space.
    auto liveBytes = [] {
        GC_gcollect();
        return GC_get_heap_size() - GC_get_free_bytes();
    };
    parseMany(1000);
    size_t live = liveBytes();
    size_t chunks = arena.retiredChunkCount();
    parseMany(10000);
    EXPECT_EQ(arena.retiredChunkCount(), chunks);
    EXPECT_EQ(arena.retiredChunkCount(), 0u);
    EXPECT_LE(liveBytes(), live + 256 * 1024);
    EXPECT_EQ(esprima::Error::unreleasedCount(), 0u);
}

} // namespace
