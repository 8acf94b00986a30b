/*
 * Runs small JavaScript texts through the parser and checks what comes back: a dumped tree, an
 * error message, a scope record or a source index. The grammar tests are tables whose rows go
 * through parseBoth, which parses a text with the tree builder and again with the syntax-only
 * builder and demands the same decisions from both. The nesting test runs the parser on a thread
 * of its own with a small stack, since the result depends on how much stack is left. The last two
 * fixtures drive esprima::Parser directly and hand raw pointers to scope records and nodes to the
 * tests, so garbage collection stays off while such a fixture lives.
 */
#include "ParserTestSupport.h"

#include "parser/ASTAllocator.h"
#include "parser/syntax/ParseDump.h"
#include "parser/syntax/esprima.h"
#include "kestrone/ThreadLocal.h"

#include <memory>
#include <pthread.h>

namespace {

using namespace Kestrone;

// The helpers stack up: errorOf calls parseBoth, which calls parse twice. A table that needs just
// accept or refuse uses errorOf; a test that needs the tree or the error code takes the whole
// outcome from parseBoth.
class ParserGrammarTest : public KestroneTest::ParserTest {
protected:
    // Parses as a sloppy script with the tree builder unless told otherwise. The last two
    // parameters change places on the way to parseForDump, which takes the module flag before the
    // builder.
    ParseOutcome parse(const std::string& text, ParseBuilder builder = ParseBuilder::Tree, bool isModule = false)
    {
        return parseForDump(&context, source(text), isModule, builder);
    }

    // Parses with both builders and checks that they took the same decisions:
    // the same outcome, error and position, and the same scope records.
    ParseOutcome parseBoth(const std::string& text, bool isModule = false)
    {
        // The two runs share nothing but the context: parse makes a new source string for each, so
        // the second run starts from the beginning of the text.
        ParseOutcome tree = parse(text, ParseBuilder::Tree, isModule);
        ParseOutcome syntaxOnly = parse(text, ParseBuilder::SyntaxOnly, isModule);
        // These are EXPECT checks for two reasons: a row that differs in several fields reports
        // them all, and ASSERT macros cannot be used in a function that returns a value. The text
        // is streamed into each message because the line number alone does not tell which table
        // row failed.
        EXPECT_EQ(tree.succeeded, syntaxOnly.succeeded) << text;
        EXPECT_EQ(tree.message, syntaxOnly.message) << text;
        EXPECT_EQ(tree.index, syntaxOnly.index) << text;
        EXPECT_EQ(tree.errorCode, syntaxOnly.errorCode) << text;
        EXPECT_EQ(tree.isStrict, syntaxOnly.isStrict) << text;
        EXPECT_EQ(tree.declaredNameCount, syntaxOnly.declaredNameCount) << text;
        // The dumped tree is not compared between the builders. The outcome returned is that of
        // the tree builder, so callers may still check its tree.
        EXPECT_EQ(tree.blockCount, syntaxOnly.blockCount) << text;
        return tree;
    }

    // Folds an outcome into one string, so a single comparison covers both success and the exact
    // error. The word "parsed" stands for success; a text that is wrongly accepted or refused then
    // shows up in the failure output as "parsed" or as the message it got.
    std::string errorOf(const std::string& text, bool isModule = false)
    {
        ParseOutcome outcome = parseBoth(text, isModule);
        return outcome.succeeded ? "parsed" : outcome.message;
    }
};

// Pins the exact shape of the tree for texts that must parse. The dump is compared as a string, so
// a change in node names, spacing or flags such as "computed" and "chain-end" breaks these rows
// just as a change in grammar does.
TEST_F(ParserGrammarTest, GoldenTrees)
{
    struct Case {
        const char* source;
        // The whole dump, written as a raw string. The outermost pair of parentheses in the
        // literal belongs to the R"( )" delimiters, so the expected text starts with a single
        // parenthesis before Program, and a row ends in one more closing parenthesis than the tree
        // has.
        const char* tree;
    };
    // The nesting shows how operators bind. "a - b - c" groups to the left, with the first
    // subtraction inside the second, while "a ** b ** c" groups to the right. In the long row from
    // || to *, each operator binds tighter than the one before it, so the tree goes one level
    // deeper to the right at each step. In "x?.5:1" the digit after "?." makes it a conditional
    // with the value 0.5, not an optional chain.
    const Case cases[] = {
        { "a - b - c",
            R"((Program (ExpressionStatement (BinaryExpressionSubtraction (BinaryExpressionSubtraction (Identifier a) (Identifier b)) (Identifier c)))))" },
        { "a ** b ** c",
            R"((Program (ExpressionStatement (BinaryExpressionExponentiation (Identifier a) (BinaryExpressionExponentiation (Identifier b) (Identifier c))))))" },
        { "a + b * c - d",
            R"((Program (ExpressionStatement (BinaryExpressionSubtraction (BinaryExpressionAddition (Identifier a) (BinaryExpressionMultiplication (Identifier b) (Identifier c))) (Identifier d)))))" },
        { "a || b && c | d ^ e & f == g < h << i + j * k",
            R"((Program (ExpressionStatement (LogicalExpressionOr (Identifier a) (LogicalExpressionAnd (Identifier b) (BinaryExpressionBitwiseOr (Identifier c) (BinaryExpressionBitwiseXor (Identifier d) (BinaryExpressionBitwiseAnd (Identifier e) (BinaryExpressionEqual (Identifier f) (BinaryExpressionLessThan (Identifier g) (BinaryExpressionLeftShift (Identifier h) (BinaryExpressionAddition (Identifier i) (BinaryExpressionMultiplication (Identifier j) (Identifier k))))))))))))))" },
        { "(-x) ** 2; 2 ** -x",
            R"((Program (ExpressionStatement (BinaryExpressionExponentiation (UnaryExpressionMinus (Identifier x)) (Literal 2))) (ExpressionStatement (BinaryExpressionExponentiation (Literal 2) (UnaryExpressionMinus (Identifier x))))))" },
        { "a ? b : c ? d : e; x = y += z",
            R"((Program (ExpressionStatement (ConditionalExpression (Identifier a) (Identifier b) (ConditionalExpression (Identifier c) (Identifier d) (Identifier e)))) (ExpressionStatement (AssignmentExpressionPlain (Identifier x) (AssignmentExpressionAddition (Identifier y) (Identifier z))))))" },
        { "a ?? (b || c); !typeof void delete a.b",
            R"((Program (ExpressionStatement (LogicalExpressionCoalesce (Identifier a) (LogicalExpressionOr (Identifier b) (Identifier c)))) (ExpressionStatement (UnaryExpressionLogicalNot (UnaryExpressionTypeof (UnaryExpressionVoid (UnaryExpressionDelete (MemberExpression (Identifier a) (Identifier b)))))))))" },
        // A line break before ++ ends the statement.
        { "++a; a--\n++b",
            R"((Program (ExpressionStatement (UpdateExpressionPrefixIncrement (Identifier a))) (ExpressionStatement (UpdateExpressionPostfixDecrement (Identifier a))) (ExpressionStatement (UpdateExpressionPrefixIncrement (Identifier b)))))" },
        { "a.b.c(d)[e]",
            R"((Program (ExpressionStatement (MemberExpression computed (CallExpression (MemberExpression (MemberExpression (Identifier a) (Identifier b)) (Identifier c)) (Identifier d)) (Identifier e)))))" },
        // Only the outermost link of an optional chain ends it.
        { "a?.b.c; a?.[0]?.(1); x?.5:1",
            R"((Program (ExpressionStatement (MemberExpression chain-end (MemberExpression optional (Identifier a) (Identifier b)) (Identifier c))) (ExpressionStatement (CallExpression optional chain-end (MemberExpression computed optional (Identifier a) (Literal 0)) (Literal 1))) (ExpressionStatement (ConditionalExpression (Identifier x) (Literal 0.5) (Literal 1)))))" },
        { "new a.b(c); new a; new new a()(); f(...a, b,)",
            R"((Program (ExpressionStatement (NewExpression (MemberExpression (Identifier a) (Identifier b)) (Identifier c))) (ExpressionStatement (NewExpression (Identifier a))) (ExpressionStatement (NewExpression (NewExpression (Identifier a)))) (ExpressionStatement (CallExpression (Identifier f) (SpreadElement (Identifier a)) (Identifier b)))))" },
        { "[a, , ...b] = c; ({a, b: c = 1, ...d} = e); (a, b)",
            R"((Program (ExpressionStatement (AssignmentExpressionPlain (ArrayPattern (Identifier a) null (RestElement (Identifier b))) (Identifier c))) (ExpressionStatement (AssignmentExpressionPlain (ObjectPattern (Property shorthand (Identifier a) (Identifier a)) (Property (Identifier b) (AssignmentPattern (Identifier c) (Literal 1))) (RestElement (Identifier d))) (Identifier e))) (ExpressionStatement (SequenceExpression (Identifier a) (Identifier b)))))" },
        { "`x${y}z`; t`a${b}`; /re/g; this.x; 0x10; 'str'; null; true",
            R"((Program (ExpressionStatement (TemplateLiteral "x" (Identifier y) "z")) (ExpressionStatement (TaggedTemplateExpression (Identifier t) (TemplateLiteral "a" (Identifier b) ""))) (ExpressionStatement (RegExpLiteral "re" "g")) (ExpressionStatement (MemberExpression (ThisExpression) (Identifier x))) (ExpressionStatement (Literal 16)) (ExpressionStatement (Literal "str")) (ExpressionStatement (Literal null)) (ExpressionStatement (Literal true))))" },
        // Arrow functions are numbered among their function's children.
        { "(a, b) => a; async x => x; async (a, {b}) => b",
            R"((Program (ExpressionStatement (ArrowFunctionExpression 0)) (ExpressionStatement (ArrowFunctionExpression 1)) (ExpressionStatement (ArrowFunctionExpression 2))))" },
        { "var a = 1, b; let [c] = d; const e = 2;",
            R"((Program (VariableDeclaration var (VariableDeclarator (Identifier a) (Literal 1)) (VariableDeclarator (Identifier b) null)) (VariableDeclaration let (VariableDeclarator (ArrayPattern (Identifier c)) (Identifier d))) (VariableDeclaration const (VariableDeclarator (Identifier e) (Literal 2)))))" },
        { "if (a) b; else { c; } while (a) do b; while (c)",
            R"((Program (IfStatement (Identifier a) (ExpressionStatement (Identifier b)) (BlockStatement (ExpressionStatement (Identifier c)))) (WhileStatement (Identifier a) (DoWhileStatement (ExpressionStatement (Identifier b)) (Identifier c)))))" },
        { "for (;;) {} for (x in o); for (let y of z); for (let in o);",
            R"((Program (ForStatement null null null (BlockStatement)) (ForInStatement (Identifier x) (Identifier o) (EmptyStatement)) (ForOfStatement (VariableDeclaration let (VariableDeclarator (Identifier y) null)) (Identifier z) (EmptyStatement)) (ForInStatement (Identifier let) (Identifier o) (EmptyStatement))))" },
        { "switch (a) { case 1: b; default: c; case 2: }",
            R"((Program (SwitchStatement (Identifier a) (SwitchCase (Literal 1) (ExpressionStatement (Identifier b))) (SwitchCase null (ExpressionStatement (Identifier c))) (SwitchCase (Literal 2)))))" },
        { "try { a } catch ({b}) { c } finally { d }",
            R"((Program (TryStatement (BlockStatement (ExpressionStatement (Identifier a))) (CatchClause (ObjectPattern (Property shorthand (Identifier b) (Identifier b))) (BlockStatement (ExpressionStatement (Identifier c)))) (BlockStatement (ExpressionStatement (Identifier d))))))" },
        { "L: M: while (x) { break L; continue M; } with (o) x; debugger;",
            R"((Program (LabeledStatement L (LabeledStatement M (WhileStatement (Identifier x) (BlockStatement (BreakStatementLabeled L) (ContinueStatementLabeled M))))) (WithStatement (Identifier o) (ExpressionStatement (Identifier x))) (DebuggerStatement)))" },
        // A directive is a string standing alone as its statement.
        { "\"a\"; \"use strict\"; x; \"b\"",
            R"((Program (Directive (Literal "a")) (Directive (Literal "use strict")) (ExpressionStatement (Identifier x)) (ExpressionStatement (Literal "b"))))" },
        { "\"use strict\" + 1; \"b\"",
            R"((Program (ExpressionStatement (BinaryExpressionAddition (Literal "use strict") (Literal 1))) (ExpressionStatement (Literal "b"))))" },
        // Names, literals and `this` standing alone before `,` `)` `]` `}` `:` `;`,
        // and the same operands with more after them.
        { "f(a, 1, 'b', this, null, true); [x]; ({k: v}); c ? d : e; g(a.b, c++, d ** 2, e + f * g)",
            R"((Program (ExpressionStatement (CallExpression (Identifier f) (Identifier a) (Literal 1) (Literal "b") (ThisExpression) (Literal null) (Literal true))) (ExpressionStatement (ArrayExpression (Identifier x))) (ExpressionStatement (ObjectExpression (Property (Identifier k) (Identifier v)))) (ExpressionStatement (ConditionalExpression (Identifier c) (Identifier d) (Identifier e))) (ExpressionStatement (CallExpression (Identifier g) (MemberExpression (Identifier a) (Identifier b)) (UpdateExpressionPostfixIncrement (Identifier c)) (BinaryExpressionExponentiation (Identifier d) (Literal 2)) (BinaryExpressionAddition (Identifier e) (BinaryExpressionMultiplication (Identifier f) (Identifier g)))))))" },
        // Operands that open with `(`, `[`, `{`, `function`, `new` or `class`,
        // each with an operator after it or none; a parenthesized unary
        // operand may take `**`.
        { "f((-x) ** 2, [a][0] + 1, {a: 1}.a, (b) ? c : d, new X() * 2, function () {}(), class {}.name, (y) = 1)",
            R"((Program (ExpressionStatement (CallExpression (Identifier f) (BinaryExpressionExponentiation (UnaryExpressionMinus (Identifier x)) (Literal 2)) (BinaryExpressionAddition (MemberExpression computed (ArrayExpression (Identifier a)) (Literal 0)) (Literal 1)) (MemberExpression (ObjectExpression (Property (Identifier a) (Literal 1))) (Identifier a)) (ConditionalExpression (Identifier b) (Identifier c) (Identifier d)) (BinaryExpressionMultiplication (NewExpression (Identifier X)) (Literal 2)) (CallExpression (FunctionExpression 0)) (MemberExpression (ClassExpression null null (ClassBody null)) (Identifier name)) (AssignmentExpressionPlain (Identifier y) (Literal 1))))))" },
    };
    for (const Case& test : cases) {
        ParseOutcome outcome = parseBoth(test.source);
        // Checked before the tree so that a refused text reports the parser's message, not just a
        // tree that does not match.
        EXPECT_TRUE(outcome.succeeded) << test.source << ": " << outcome.message;
        EXPECT_EQ(outcome.tree, test.tree) << test.source;
    }
}

// Sets refused expressions against accepted ones that differ from them in a small way. "({a}) = c"
// is refused but "({a} = c)" parses, because a parenthesized pattern is no target while a
// parenthesized name, as in "(a) = 1", still is one. When a rule is changed, both tables need a
// look.
TEST_F(ParserGrammarTest, ExpressionErrors)
{
    struct Case {
        const char* source;
        // Compared in full, with whatever the parser appends to the message. The row for a lone
        // "if" expects a blank after "input", so trimming that text would break it.
        const char* message;
    };
    // Rows that begin with 'use strict' check rules that hold in strict code alone: "f() = 1" is
    // refused there but parses in sloppy code. Logical assignment is stricter than the older
    // operators, so "f() &&= 1" fails even in sloppy code where "f() += 1" passes. A strict "eval
    // = 1" names eval at the end of its message, whereas the destructuring "[eval] = x" does not.
    const Case cases[] = {
        { "-x ** 2",
            "Unary operator used immediately before exponentiation expression. Parenthesis must be used to "
            "disambiguate operator precedence" },
        { "typeof x ** 2",
            "Unary operator used immediately before exponentiation expression. Parenthesis must be used to "
            "disambiguate operator precedence" },
        { "a ?? b || c", "Cannot chain logical expression with nullish operator" },
        { "a || b ?? c", "Cannot chain logical expression with nullish operator" },
        { "a ?? b && c", "Cannot chain logical expression with nullish operator" },
        { "1 = 2", "Invalid left-hand side in assignment" },
        { "1 += 2", "Invalid left-hand side in assignment" },
        { "a + b = c", "Invalid left-hand side in assignment" },
        { "a?.b = 1", "Invalid left-hand side in assignment" },
        { "f() &&= 1", "Invalid left-hand side in assignment" },
        { "([a]) = c", "Invalid left-hand side in assignment" },
        { "({a}) = c", "Invalid left-hand side in assignment" },
        { "[...a, b] = c", "Invalid left-hand side in assignment" },
        { "({a = 1})", "Unexpected token =" },
        { "'use strict'; eval = 1", "Assignment to eval or arguments is not allowed in strict mode eval" },
        { "'use strict'; [eval] = x", "Assignment to eval or arguments is not allowed in strict mode" },
        { "'use strict'; f() = 1", "Invalid left-hand side in assignment" },
        { "'use strict'; eval++", "Postfix increment/decrement may not have eval or arguments operand in strict mode" },
        { "'use strict'; --arguments", "Prefix increment/decrement may not have eval or arguments operand in strict mode" },
        { "'use strict'; delete x", "Delete of an unqualified identifier in strict mode." },
        { "({})++", "Invalid left-hand side in assignment" },
        { "x\n=> 1", "Unexpected token =>" },
        { "(a, a) => 1", "duplicate argument names are not allowed in this context" },
        { "new.target", "Unexpected token target" },
        { "new import('m');", "Unexpected token ;" },
        { "import.meta", "Unexpected token ." },
        { "import(a, b, c)", "Unexpected token c" },
        { "f(,)", "Unexpected token ," },
        { "a?.b`x`", "Unexpected token `x`" },
        { "this.#x", "Private field '#x' must be declared in an enclosing class" },
        { "({__proto__: a, __proto__: b})", "Duplicate __proto__ fields are not allowed in object literals" },
        // A '.' right after '?.' is refused, not read as a second link.
        { "a?..b", "Unexpected token ." },
        { "import(x) = 1", "Invalid left-hand side in assignment" },
        { "async () => { await x = 1 }", "Invalid left-hand side in assignment" },
        // An await expression is a unary expression: no `**` right after it.
        { "async () => await x ** 2",
            "Unary operator used immediately before exponentiation expression. Parenthesis must be used to "
            "disambiguate operator precedence" },
        { "'use strict'; arguments += 1", "Assignment to eval or arguments is not allowed in strict mode arguments" },
        { "'use strict'; f()++", "Invalid left-hand side in assignment" },
        { "new.foo", "Unexpected token foo" },
        { "o.# x", "Unexpected token #" },
        { "'use strict'; 017", "Octal literals are not allowed in strict mode. 017" },
        { "'use strict'; 08", "Decimals with leading zeros are not allowed in strict mode. 08" },
        { "'use strict'; ({017: 1})", "Octal literals are not allowed in strict mode. 017" },
        { "if", "Unexpected end of input " },
        // Inside an operand of a chain: the inner expression keeps a record of its own.
        { "f(a ?? b || c)", "Cannot chain logical expression with nullish operator" },
        { "x = [a || b ?? c]", "Cannot chain logical expression with nullish operator" },
        { "'use strict'; ({a: eval} = x)", "Assignment to eval or arguments is not allowed in strict mode" },
        { "'use strict'; [a, arguments] = x", "Assignment to eval or arguments is not allowed in strict mode" },
        { "this = 1", "Invalid left-hand side in assignment" },
        { "f(1++)", "Invalid left-hand side in assignment" },
        // A left-hand-side expression that a closing punctuator ends: an
        // element still notes a strict eval, arrow parameters still need
        // their arrow, and a head of its own is no target.
        { "'use strict'; [eval\n] = x", "Assignment to eval or arguments is not allowed in strict mode" },
        { "f((a, b)\n=> a)", "Unexpected token =>" },
        { "(function () {}) = 1", "Invalid left-hand side in assignment" },
        { "new X = 1", "Invalid left-hand side in assignment" },
        { "[a]++", "Invalid left-hand side in assignment" },
        { "({a}) += 1", "Invalid left-hand side in assignment" },
        { "f(-x ** 2)",
            "Unary operator used immediately before exponentiation expression. Parenthesis must be used to "
            "disambiguate operator precedence" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(errorOf(test.source), test.message) << test.source;

    // Several of these are undecided until a later token. "({x = 1}) => x" holds a default that is
    // an error in a plain object literal, and the arrow turns it into a parameter pattern.
    // Duplicate __proto__ entries are likewise allowed once "= o" makes the literal a pattern.
    // "async\nx => x" is two statements, since a line break may not follow async there, and
    // "await" is an ordinary name in a script.
    const char* accepted[] = { "f() = 1", "f() += 1", "({a} = c)", "[a, b] = c", "(a) = 1", "(a.b) = 1",
        "({__proto__: a, __proto__: b} = o)", "new (import('m'))", "import(a, b,)", "a ? b in c : d",
        "for (a ? b in c : d;;);", "x ? .5 : 1", "(a, b) => a", "() => {}", "async (a, b) => a", "({x = 1}) => x",
        "eval(x)", "[...a] = x", "async\nx => x", "async () => (await x) ** 2", "f()++", "a.if; a.true; a.null; a.class",
        "/=/.test(s); a /= 2", "'use strict'; 0; 0.5; 0x1F; 0o17", "await; var await", "a ?? f(b || c)",
        "a || [b ?? c]", "x = a ?? (b && c)", "'use strict'; ({a: eval}); [eval, arguments]", "f(a\n, b)" };
    // A refused text puts its error message where "parsed" was expected, so the failure explains
    // itself.
    for (const char* source : accepted)
        EXPECT_EQ(errorOf(source), "parsed") << source;
}

// The same pairing of refused and accepted texts, for statements, declarations, labels, directives
// and the heads of for loops.
TEST_F(ParserGrammarTest, StatementErrors)
{
    struct Case {
        const char* source;
        const char* message;
    };
    // Many rows depend on context. A label may not be repeated inside its own statement, so "L: L:
    // ;" fails, while "L: ; L: ;" passes because the first label has ended. In "'\\07'; 'use
    // strict';" the octal escape comes before the directive and is still refused, so strictness
    // reaches back over the earlier directive strings. The doubled backslash is C++ escaping: the
    // parser sees one. The "#!" line is a comment at the very start of the source and nowhere
    // else.
    const Case cases[] = {
        { "return", "Illegal return statement" },
        { "try {}", "Missing catch or finally after try" },
        { "try {} foo", "Missing catch or finally after try" },
        { "L: L: ;", "Label 'L' has already been declared" },
        { "L: { L: ; }", "Label 'L' has already been declared" },
        { "a: { while (x) continue a; }", "Undefined label 'a'" },
        { "break", "Illegal break statement" },
        { "switch (x) { case 1: continue; }", "Illegal continue statement" },
        { "throw\nx", "Illegal newline after throw" },
        { "'use strict'; with (o) {}", "Strict mode code may not include a with statement" },
        { "\"a\"; \"use strict\"; with (o) {}", "Strict mode code may not include a with statement" },
        { "switch (x) { default: default: }", "More than one default clause in switch statement" },
        { "for (x = 1 in o);", "Invalid left-hand side in for-in" },
        { "for (this in o);", "Invalid left-hand side in for-in" },
        { "for (this of o);", "Invalid left-hand side in for-loop" },
        { "for (x = 1 of o);", "Invalid left-hand side in for-loop" },
        { "for (var [x] = 1 in o);", "for-in loop variable declaration may not have an initializer" },
        { "'use strict'; for (var x = 1 in o);", "for-in loop variable declaration may not have an initializer" },
        { "for (var x = 1 of o);", "Unexpected token of" },
        { "for (let.x of o);", "Unexpected token of" },
        { "for (let() in o);", "Invalid left-hand side in for-in" },
        { "'use strict'; for (let in o);", "Unexpected token in" },
        // Only let may name a variable in a for head; const is reserved.
        { "for (const in o);", "Unexpected token in" },
        { "for (const x;;);", "Missing initializer in const identifier 'x' declaration" },
        { "{ const x; }", "Missing initializer in const identifier 'x' declaration" },
        { "var [a];", "Unexpected token ;" },
        { "if (x) let [a] = b;", "Unexpected token let" },
        { "if (x) const y = 1;", "Unexpected token const" },
        { "let let = 1;", "Unexpected token let" },
        { "'use strict'; var eval;", "Variable name may not be eval or arguments in strict mode" },
        { "'use strict'; try {} catch (eval) {}", "Catch variable may not be eval or arguments in strict mode eval" },
        { "'use strict'; var static;", "Use of future reserved word in strict mode static" },
        { "let a; var a;", "Identifier 'a' has already been declared" },
        { "try {} catch (x) { let x; }", "Identifier 'x' has already been declared" },
        { "try {} catch ([x]) { var x; }", "Identifier 'x' has already been declared" },
        { "'use strict'; '\\07';", "Octal literals are not allowed in strict mode. '\\07'" },
        { "'\\07'; 'use strict';", "Octal literals are not allowed in strict mode. '\\07'" },
        { "export var x;", "Unexpected token export" },
        { "let {b};", "Unexpected token ;" },
        { "'use strict'; var let;", "Use of future reserved word in strict mode let" },
        { "'use strict'; var yield;", "Use of future reserved word in strict mode yield" },
        { "#!/usr/bin/env x\nx; #!/usr/bin/env y", "Unexpected token !" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(errorOf(test.source), test.message) << test.source;

    // "for (var x = 1 in o);" passes in sloppy code with a plain name, but not with a pattern and
    // not in strict code. "catch (e)" lets a var reuse its name, whereas a catch pattern does not.
    // 'use\x20strict' spells the directive with an escape and so does not turn strict mode on,
    // which the with statement after it proves. In "while (x) let\ny = 1;" the word let is a name
    // and ends the loop body at the line break.
    const char* accepted[] = { "L: ; L: ;", "a: b: while (x) { continue a; }", "switch (x) { case 1: break; }",
        "do x(); while (y) z()", "for (var x = 1 in o);", "for (let.x; ;);", "for (let.x in o);", "for (let [a] of b);",
        "try {} catch {}", "if (x) let = 1;", "var let = 1, yield = 2;", "'\\07';", "\"use strict\" + 1; with (o) {}",
        "f(); 'use strict'; with (o) {}", "'use\\x20strict'; with (o) {}", "#!/usr/bin/env x\nx",
        "try {} catch (e) { var e; }", "try {} catch (x) { { let x; } }", "for (var [a] of c);", "yield: 1", "while (x) let\ny = 1;" };
    for (const char* source : accepted)
        EXPECT_EQ(errorOf(source), "parsed") << source;
}

// The fixes of this parser over the grammar as first described.
TEST_F(ParserGrammarTest, StrictWordsAndSyntaxOnlyBodies)
{
    // A module is strict from its first token on: a strict-mode reserved word
    // there is refused as it is after any other token.
    const std::pair<const char*, const char*> moduleCases[] = {
        { "static = 1", "Unexpected token static" },
        { "package = 1", "Unexpected token package" },
        { "x; static = 1", "Unexpected token static" },
        { "let = 1", "Unexpected token let" },
    };
    // The second argument parses these as modules. No directive is needed, and the first three
    // rows put the reserved word first as well as after another statement, because the very first
    // token is read before anything else could switch strictness on.
    for (const auto& test : moduleCases)
        EXPECT_EQ(errorOf(test.first, true), test.second) << test.first;
    // The control for the rows above: in a sloppy script the same text is an ordinary assignment.
    EXPECT_EQ(errorOf("static = 1"), "parsed");
    // After a directive that turns the code strict, the next word is one too,
    // with or without a semicolon.
    EXPECT_EQ(errorOf("'use strict'\nstatic = 1"), "Unexpected token static");
    // Arrow bodies are checked by the syntax-only builder, which takes the
    // same rows as the tree builder: `yield:` is a label in sloppy code.
    EXPECT_EQ(errorOf("() => { yield: 1; }"), "parsed");
    // An arrow body is function code, so the return that is illegal at the top level is allowed
    // here.
    EXPECT_EQ(errorOf("() => { return 1; }"), "parsed");
    EXPECT_EQ(errorOf("() => { L: L: ; }"), "Label 'L' has already been declared");
    EXPECT_EQ(errorOf("x => { 'use strict'; with (o) {} }"), "Strict mode code may not include a with statement");
    // A directive in the body would change the rules for parameters already read, so the language
    // forbids it once the list has a default, a pattern or a rest element. The default "a = 1" is
    // enough.
    EXPECT_EQ(errorOf("(a = 1) => { 'use strict'; }"),
        "Illegal 'use strict' directive in function with non-simple parameter list");
    // The name eval is read while the code is still sloppy and becomes an error once the body's
    // directive is seen, so parameter names have to be checked again after the body has turned
    // strict.
    EXPECT_EQ(errorOf("eval => { 'use strict'; }"),
        "Parameter name eval or arguments is not allowed in strict mode eval");
    // Labels do not cross a function boundary. L encloses the arrow in the text but is unknown
    // inside its body.
    EXPECT_EQ(errorOf("L: while (1) { () => { break L; }; }"), "Undefined label 'L'");
}

// Covers syntax whose meaning depends on the module flag: await as an operator at the top level,
// import.meta, and await refused as a variable name.
TEST_F(ParserGrammarTest, ModuleCode)
{
    // The second member is an error message or the word "parsed", so accepted and refused texts
    // share one table. The last row spells meta with an escape in it: the decoded name would
    // match, but the language wants the word written plainly.
    const std::pair<const char*, const char*> cases[] = {
        { "await x; for await (a of b);", "parsed" },
        { "import.meta.url; import('m')", "parsed" },
        { "for await (x in y);", "Unexpected token in" },
        { "for await (;;);", "Unexpected token ;" },
        { "var await;", "Unexpected token await" },
        { "import.m\\u0065ta", "Unexpected token m\\u0065ta" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(errorOf(test.first, true), test.second) << test.first;
    // Acceptance alone would not show how await was read, so the tree is checked too: it must be
    // an AwaitExpression around x.
    EXPECT_EQ(parseBoth("await x;", true).tree, "(Program (ExpressionStatement (AwaitExpression (Identifier x))))");
}

// Pins both sides of the limit: 65535 arguments still parse and one more is refused.
TEST_F(ParserGrammarTest, ArgumentLimit)
{
    // Builds a call with the given number of arguments, with a comma before all but the first:
    // call(3) gives "f(a,a,a)" and call(0) gives "f()".
    auto call = [](size_t count) {
        std::string text = "f(";
        for (size_t i = 0; i < count; i++)
            text += i ? ",a" : "a";
        return text + ")";
    };
    EXPECT_EQ(errorOf(call(65535)), "parsed");
    // The whole outcome is kept here because the kind of error matters as well as the message.
    // This is a SyntaxError, unlike the RangeError that deep nesting gives.
    ParseOutcome outcome = parseBoth(call(65536));
    EXPECT_EQ(outcome.message, "too many arguments in call");
    EXPECT_EQ(outcome.errorCode, SyntaxError);
}

// Deep nesting ends in a RangeError on an engine thread of 4 MiB of stack,
// never in a crash.
struct DeepParse {
    // Belongs to the test fixture and is borrowed by the thread. The fixture outlives the thread
    // because the test joins it.
    Context* context;
    // Created by the test's own thread before the new one starts, so the new thread has just the
    // parse to do.
    String* source;
    ParseBuilder builder;
    // Written by the new thread and read by the test after pthread_join. The join orders the two
    // accesses, so no lock is needed.
    ParseOutcome outcome;
};

// Thread entry point. The argument is a DeepParse that the creating thread owns, and the result
// goes back through its outcome field, not through the return value.
void* parseOnSmallStack(void* argument)
{
    DeepParse* parse = static_cast<DeepParse*>(argument);
    // The collector has to know this thread's stack before the parse begins. It looks for live
    // objects on the stacks of registered threads, so an object held by nothing but a local
    // variable here could otherwise be reclaimed in mid-parse.
    GC_stack_base base;
    GC_get_stack_base(&base);
    GC_register_my_thread(&base);
    pthread_attr_t attributes;
    void* stackStart;
    size_t stackSize;
    // Asks for the attributes of the running thread, which include the real address of its stack.
    // The attributes object used at creation held the requested size but no address.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstack(&attributes, &stackStart, &stackSize);
    pthread_attr_destroy(&attributes);
    // pthread_attr_getstack gives the lowest address of the stack, and the stack grows down
    // towards it. Adding the margin puts the limit above the true end, which leaves room for the
    // calls that are still to be made when the limit is noticed.
    size_t limit = reinterpret_cast<size_t>(stackStart) + ThreadLocal::stackLimitMargin;
    // The limit is passed explicitly because it was measured on this thread; a limit taken from
    // another thread's stack would mean nothing here.
    parse->outcome = parseForDump(parse->context, parse->source, false, parse->builder, limit);
    // A registered thread has to unregister before it exits, or the collector would go on treating
    // a stack that is gone as one to scan.
    GC_unregister_my_thread();
    return nullptr;
}

// Cannot use parseBoth, which parses on the calling thread. Each text and builder pair gets a new
// thread, so all runs start with the same amount of stack.
TEST_F(ParserGrammarTest, RecursionLimitOnSmallStack)
{
    // Must come before any thread calls GC_register_my_thread, so it is done once here, ahead of
    // the loop that starts the threads.
    GC_allow_register_threads();
    // Deep enough to exceed the stack whatever the frame size: 4 MiB is 4194304 bytes, which
    // spread over 100000 levels leaves about 42 bytes for each, less than the nested parser calls
    // need.
    const size_t depth = 100000;
    // Each text reaches the recursion through a different part of the grammar: parentheses, array
    // literals, blocks, unary operators, await and assignment. With a depth of 3 the first three
    // would be "(((1)))", "[[[]]]" and "{{{}}}". The dashes are read in pairs as "--", so that
    // text nests 50000 prefix operators, not 100000.
    const std::string texts[] = {
        std::string(depth, '(') + "1" + std::string(depth, ')'),
        std::string(depth, '[') + std::string(depth, ']'),
        std::string(depth, '{') + std::string(depth, '}'),
        std::string(depth, '-') + "x",
        [&] {
            // The async arrow makes await an operator. In a plain script it would be a name, and a
            // second await after it would be a simple syntax error instead of deeper nesting.
            std::string chain = "async () => ";
            for (size_t i = 0; i < depth; i++)
                chain += "await ";
            return chain + "x";
        }(),
        [&] {
            // Assignment groups to the right, so in "x=a=a=a" each "=" puts the rest of the text
            // one level deeper, although no bracket is opened.
            std::string chain = "x";
            for (size_t i = 0; i < depth; i++)
                chain += "=a";
            return chain;
        }(),
    };
    for (const std::string& text : texts) {
        for (ParseBuilder builder : { ParseBuilder::Tree, ParseBuilder::SyntaxOnly }) {
            // Filled in the order of the struct's fields. It lives in this loop iteration, and the
            // thread writes into it, so the iteration must not end before the join.
            DeepParse parse { &context, source(text), builder, ParseOutcome() };
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, 4 * 1024 * 1024);
            pthread_t thread;
            // This has to stop the test on failure: without a created thread, the handle given to
            // pthread_join would be undefined.
            ASSERT_EQ(pthread_create(&thread, &attributes, parseOnSmallStack, &parse), 0);
            pthread_join(thread, nullptr);
            pthread_attr_destroy(&attributes);
            // The texts are 100000 characters and more, so a failure prints the first eight, which
            // are enough to tell the rows apart.
            EXPECT_FALSE(parse.outcome.succeeded) << text.substr(0, 8);
            EXPECT_EQ(parse.outcome.message, "too many recursion in script") << text.substr(0, 8);
            // The kind of error is checked as well as the message: running out of stack is a
            // RangeError, not a fault in the program's syntax.
            EXPECT_EQ(parse.outcome.errorCode, RangeError) << text.substr(0, 8);
        }
    }
}

} // namespace

// What an arrow function leaves in its scope record: its parameters, its
// length, the name it is given by the binding or assignment it initializes.
class ArrowScopeTest : public ParserGrammarTest {
protected:
    // The tests hold plain pointers to scope records and nodes, some of them inside a std::vector,
    // so no collection may run while they are in use. The collector counts GC_disable calls, and
    // the destructor's GC_enable undoes this one, which keeps later tests unaffected.
    ArrowScopeTest() { GC_disable(); }
    ~ArrowScopeTest() override
    {
        // The test body has finished by now, so its pointers into the parse are no longer used.
        // The allocator belongs to the thread and is shared with later tests, which therefore
        // start from an empty one.
        ThreadLocal::astAllocator().reset();
        GC_enable();
    }

    // The program's scope record.
    ScopeRecord* programScope(const std::string& text)
    {
        // Replaces the parser of the previous call. The tests accordingly finish with one
        // program's records before they ask for the next.
        m_parser = std::make_unique<esprima::Parser>(&context, source(text), false);
        NodeGenerator builder(m_parser->allocator);
        // The tree itself is dropped; parsing is done here for the scope records it leaves behind.
        m_parser->parseProgram(builder);
        // Relies on the parser having stepped back out of each function it entered, so that the
        // current scope is the program's again at the end.
        return m_parser->currentScope;
    }

    // The scope records of the top-level arrows of `text`, in source order.
    std::vector<ScopeRecord*> arrowScopes(const std::string& text)
    {
        std::vector<ScopeRecord*> scopes;
        // Follows the sibling links of the program's direct children. An arrow inside another
        // arrow hangs below its parent and does not appear. Nothing checks that a child is an
        // arrow, so texts passed here should hold no other kind of function, or the indexes shift.
        for (ScopeRecord* child = programScope(text)->firstChild; child; child = child->nextSibling)
            scopes.push_back(child);
        return scopes;
    }

private:
    // Keeps the latest parser alive after programScope returns, while the test still reads the
    // records.
    std::unique_ptr<esprima::Parser> m_parser;
};

TEST_F(ArrowScopeTest, ParametersAndNames)
{
    // The indexes used below follow the text: 0 is the arrow with four parameters, 1 goes to f, 2
    // to g, 3 to the parenthesized h, 4 sits in the sequence assigned to k, and 5 is the async
    // arrow.
    std::vector<ScopeRecord*> scopes = arrowScopes(
        "(a, [b], c = 1, ...d) => 0; var f = x => x; g = () => {}; (h) = () => 0; let k = (0, () => 0);"
        "async (y) => y;");
    // Stops the test if an arrow is missing, since the lines below index the vector without a
    // bounds check.
    ASSERT_EQ(scopes.size(), 6u);
    // The pattern and the rest element count as one parameter each: a, [b], c and d make four.
    EXPECT_EQ(scopes[0]->parameterCount, 4u);
    // The length counts parameters up to the first one with a default value. Here a and [b] count,
    // c = 1 ends the count, and the rest element would not count in any case, which gives 2.
    EXPECT_EQ(scopes[0]->functionLength, 2u);
    // A pattern, a default or a rest element is enough to make the list non-simple, and this one
    // has all three. The bare x of the second arrow is the simple case.
    EXPECT_TRUE(scopes[0]->hasNonSimpleParameterList);
    EXPECT_TRUE(scopes[0]->isArrowFunctionExpression);
    EXPECT_EQ(scopes[1]->parameterCount, 1u);
    EXPECT_FALSE(scopes[1]->hasNonSimpleParameterList);
    // The binding's name is the arrow's "name" only, never an own name.
    EXPECT_EQ(scopes[1]->inferredName.string()->toUTF8StdString(), "f");
    EXPECT_EQ(scopes[2]->inferredName.string()->toUTF8StdString(), "g");
    EXPECT_TRUE(scopes[1]->functionName.string()->isEmpty());
    EXPECT_TRUE(scopes[2]->functionName.string()->isEmpty());
    // A parenthesised target or a sequence gives no name.
    EXPECT_TRUE(scopes[3]->inferredName.string()->isEmpty());
    EXPECT_TRUE(scopes[4]->inferredName.string()->isEmpty());
    EXPECT_TRUE(scopes[5]->isAsync);
    EXPECT_FALSE(scopes[1]->isAsync);
}

// Only a call of the name eval itself is a direct eval.
TEST_F(ArrowScopeTest, DirectEvalMarksItsScope)
{
    // Each of these three lines parses a new program and reads the flag at once, so no record is
    // kept across calls.
    EXPECT_TRUE(programScope("eval(x)")->hasEval);
    // The callee is a sequence whose value is eval, not the name itself, so by the language's
    // rules the call is indirect and runs in the global scope.
    EXPECT_FALSE(programScope("(0, eval)(x)")->hasEval);
    EXPECT_FALSE(programScope("o.eval(x)")->hasEval);
    std::vector<ScopeRecord*> scopes = arrowScopes("() => eval(x); () => this");
    ASSERT_EQ(scopes.size(), 2u);
    // The mark goes on the arrow that contains the call. The second arrow has no such call and
    // shows that the mark does not spread to a sibling.
    EXPECT_TRUE(scopes[0]->hasEval);
    EXPECT_TRUE(scopes[1]->usesThis);
    EXPECT_FALSE(scopes[1]->hasEval);
}

// Source positions: the index of a node's first character in the whole source.
class SourcePositionTest : public ArrowScopeTest {
protected:
    // The expression of the first statement of `text`, parsed as if it stood
    // at `baseOffset` in a larger source.
    Node* firstExpression(const std::string& text, size_t baseOffset = 0)
    {
        // The last argument is added to the positions in the text, so a node at index 4 of a text
        // parsed with a base of 100 reports 104.
        m_parser = std::make_unique<esprima::Parser>(&context, source(text), false, false, 1, 0, baseOffset);
        NodeGenerator builder(m_parser->allocator);
        ProgramNode* program = static_cast<ProgramNode*>(m_parser->parseProgram(builder));
        // The casts are not checked at run time, so the text must begin with an expression
        // statement. A leading declaration would be read as the wrong node type.
        return static_cast<ExpressionStatementNode*>(program->body->first)->expression;
    }

private:
    // Separate from the member of the same name in the base class, which is private there. Parsers
    // made by firstExpression are held here, those of programScope in the base.
    std::unique_ptr<esprima::Parser> m_parser;
};

TEST_F(SourcePositionTest, NodesStartAtTheirFirstToken)
{
    // Every link of a chain carries the chain's start.
    CallExpressionNode* call = static_cast<CallExpressionNode*>(firstExpression("  a.b.c(d)"));
    // Two blanks come first, so a stands at index 2. The call, its callee a.b.c and the inner a.b
    // all begin with that same a, hence the same number three times.
    EXPECT_EQ(call->sourceIndex, 2u);
    EXPECT_EQ(call->callee->sourceIndex, 2u);
    EXPECT_EQ(static_cast<MemberExpressionNode*>(call->callee)->object->sourceIndex, 2u);
    // An argument has its own start: after the blanks, "a.b.c(" takes indexes 2 to 7, which puts d
    // at 8.
    EXPECT_EQ(call->arguments.begin()->node->sourceIndex, 8u);

    BinaryExpressionNode* sum = static_cast<BinaryExpressionNode*>(firstExpression("a + b * c", 100));
    // The sum begins at its left operand, index 0 of the text, plus the base of 100.
    EXPECT_EQ(sum->sourceIndex, 100u);
    // The right operand is the product b * c, which starts at b, index 4 of the text.
    EXPECT_EQ(sum->right->sourceIndex, 104u);

    AssignmentExpressionNode* assignment = static_cast<AssignmentExpressionNode*>(firstExpression("x = y ? 1 : 2"));
    EXPECT_EQ(assignment->sourceIndex, 0u);
    // The right side is the whole conditional. It starts at its test y, index 4, not at the
    // question mark.
    EXPECT_EQ(assignment->right->sourceIndex, 4u);

    // The call a tagged template stands for has no position of its own.
    TaggedTemplateExpressionNode* tagged = static_cast<TaggedTemplateExpressionNode*>(firstExpression("t`a${b}`"));
    // The tagged template starts at its tag t, the first character.
    EXPECT_EQ(tagged->sourceIndex, 0u);
    CallExpressionNode* siteCall = static_cast<CallExpressionNode*>(tagged->call);
    EXPECT_EQ(siteCall->sourceIndex, noSourceIndex);
    // The first argument is the template object for the fixed text parts, and the second is the
    // substituted value b.
    EXPECT_EQ(siteCall->arguments.size(), 2u);
    EXPECT_EQ(siteCall->arguments.begin()->node->nodeType(), NodeType::TaggedTemplateObject);
    EXPECT_EQ(siteCall->arguments.begin()->node->sourceIndex, noSourceIndex);
}
