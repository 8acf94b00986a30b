/*
 * Exercises the parser core's building blocks one at a time: token stepping, error positions,
 * scope and block records, declared and used names, parameter lists, private names, templates and
 * module entries. Tests that need tokens build a Parser over a short text, call readFirstToken to
 * fill lookahead, then step with nextToken; tests of scopes use an empty text and call openScope
 * before openBlock. Errors leave the parser as thrown esprima::Error pointers, which errorOf turns
 * into a CaughtError value to compare. The tests share the fixture's VM and context and the
 * thread's AST arena, which is reset after each test.
 */
#include "ParserTestSupport.h"

#include "parser/ASTAllocator.h"
#include "parser/syntax/ModuleData.h"
#include "parser/syntax/esprima.h"
#include "runtime/StaticStrings.h"
#include "kestrone/ThreadLocal.h"

#include <functional>
#include <memory>

namespace {

using namespace Kestrone;
using esprima::Parser;
using KestroneTest::CaughtError;

// The collector stays paused while a parse runs (the arena is not scanned),
// and the arena is reset after it, as the compiler does.
class ParserCoreTest : public KestroneTest::ParserTest {
protected:
    // The base constructor has already created the VM and registered its root when this body runs,
    // so the collector is paused only for the test itself.
    ParserCoreTest() { GC_disable(); }
    ~ParserCoreTest() override
    {
        // The reset comes first, while collection is still off. The other way round, a collection
        // could start while arena records still hold the only pointers to heap strings, which the
        // collector would not see.
        ThreadLocal::astAllocator().reset();
        GC_enable();
    }

    // Interns through the VM's atom set, so two calls with the same text give equal atoms. The
    // tests rely on this to compare names from the parser with names they build here. The text
    // must end in a NUL because strlen measures it.
    AtomicString atom(const char* text) { return AtomicString(vm->atomicStringSet(), text, strlen(text)); }

    // A parser over an empty source with the program's scope and first block open.
    Parser& parserWithFirstBlock()
    {
        // The new parser is built before the assignment destroys the old one. A reference returned
        // by an earlier call is dead from here on, so a test that loops must take a new reference
        // in each round.
        m_parser = std::make_unique<Parser>(&context, source(""), false);
        m_parser->openScope(AtomicString());
        // The block is still open when this returns, so its save lives in the fixture and not in
        // this frame. The first block of a scope has index 0, the number callers pass when they
        // declare names.
        m_parser->openBlock(m_firstBlock);
        return *m_parser;
    }

    // Runs the function and gives back the error it threw, or a CaughtError with thrown false and
    // an empty message. Only esprima::Error pointers are caught; anything else reaches gtest. A
    // Parser local to the function is already destroyed when take reads the error, so the error
    // must not depend on it.
    template<typename Function>
    CaughtError errorOf(Function function)
    {
        try {
            function();
        } catch (esprima::Error* error) {
            return take(error);
        }
        return CaughtError();
    }

private:
    std::unique_ptr<Parser> m_parser;
    esprima::BlockSave m_firstBlock;
};

// Checks both the wording and the position of an unexpected token. The token's source text is
// appended to the message, so at the end of input, where that text is empty, the message ends in a
// space.
TEST_F(ParserCoreTest, UnexpectedTokenMessages)
{
    struct Case {
        const char* source;
        // Number of nextToken calls after readFirstToken. With 1 the reported token is the second
        // one, or the end of the source when there is just one token, as in "{".
        unsigned tokensToSkip;
        // Null lets the parser choose the wording from the token's type. Any other message is used
        // as given, and the token's text still follows it.
        const char* message;
        const char* expected;
        // The index counts code units from 0, while line and column count from 1.
        int64_t index;
        int64_t line;
        int64_t column;
    };
    // In "abc\n  d" the second line starts at index 4 and d stands at 6, so its column is 6 - 4 +
    // 1 = 3. In the last case U+2028 takes three bytes of UTF-8 but one code unit, so the second
    // string starts at index 4; inside a string it does not begin a new line, so the line stays 1
    // and the column is 5.
    const Case cases[] = {
        { "a b", 1, nullptr, "Unexpected token b", 2, 1, 3 },
        { "{", 1, nullptr, "Unexpected end of input ", 1, 1, 2 },
        { "a b", 1, "Unexpected token", "Unexpected token b", 2, 1, 3 },
        { "x 08", 1, "Octal literals are not allowed in strict mode.", "Octal literals are not allowed in strict mode. 08",
            2, 1, 3 },
        // A token on a later line than the previous one reports its own column.
        { "abc\n  d", 1, nullptr, "Unexpected token d", 6, 2, 3 },
        { "abcdef /*\n*/ g", 1, nullptr, "Unexpected token g", 13, 2, 4 },
        // A token spanning lines reports where it starts.
        { "a\n  'x\\\ny'", 1, nullptr, "Unexpected token 'x\\\ny'", 4, 2, 3 },
        { "a 'x\\\n\ry'", 1, nullptr, "Unexpected token 'x\\\n\ry'", 2, 1, 3 },
        { "'\xE2\x80\xA8' 'x\\\ny'", 1, nullptr, "Unexpected token 'x\\\ny'", 4, 1, 5 },
    };
    for (const Case& test : cases) {
        String* text = source(test.source);
        CaughtError error = errorOf([&] {
            Parser parser(&context, text, false);
            parser.readFirstToken();
            for (unsigned i = 0; i < test.tokensToSkip; i++)
                parser.nextToken();
            parser.throwUnexpectedToken(parser.lookahead, test.message);
        });
        ASSERT_TRUE(error.thrown) << test.source;
        EXPECT_EQ(error.message, test.expected) << test.source;
        EXPECT_EQ(error.index, test.index) << test.source;
        EXPECT_EQ(error.line, test.line) << test.source;
        EXPECT_EQ(error.column, test.column) << test.source;
        EXPECT_EQ(error.errorCode, ErrorCode::SyntaxError);
        EXPECT_EQ(error.description, "") << "parser errors carry no lexer description";
    }
}

// With no usable token position, the error falls back to the end of the last consumed token. Here
// "ab" ends at index 2, so the error is at index 2 and column 3, not at index 4 where the
// lookahead "cd" starts.
TEST_F(ParserCoreTest, InvalidTokenIsReportedAsIllegalAtTheLastPosition)
{
    String* text = source("ab  cd");
    CaughtError error = errorOf([&] {
        Parser parser(&context, text, false);
        parser.readFirstToken();
        parser.nextToken();
        // A default-constructed token was not filled by the scanner, so it has neither source text
        // nor a position to report.
        KestroneLexer::Token invalid;
        parser.throwUnexpectedToken(invalid);
    });
    EXPECT_EQ(error.message, "Unexpected token ILLEGAL");
    EXPECT_EQ(error.index, 2);
    EXPECT_EQ(error.column, 3);
}

// Each %s takes the next string argument in order. The position is again the end of the last
// consumed token: after two steps over "let a" that is index 5, column 6.
TEST_F(ParserCoreTest, ThrowErrorFillsItsArguments)
{
    String* text = source("let a");
    CaughtError error = errorOf([&] {
        Parser parser(&context, text, false);
        parser.readFirstToken();
        parser.nextToken();
        parser.nextToken();
        parser.throwError("%s '%s' has already been declared", String::fromASCII("Identifier", 10), atom("a").string());
    });
    EXPECT_EQ(error.message, "Identifier 'a' has already been declared");
    EXPECT_EQ(error.index, 5);
    EXPECT_EQ(error.column, 6);

    // throwError also works before any token has been read. This and the next call check the
    // message, and the last one the error code, but not a position.
    error = errorOf([&] {
        Parser parser(&context, text, false);
        parser.throwError("duplicate export name '%s'", atom("x").string());
    });
    EXPECT_EQ(error.message, "duplicate export name 'x'");
    // The error code defaults to a syntax error, so a limit has to pass RangeError itself. The two
    // null arguments only fill the places before it, as the message has no %s.
    error = errorOf([&] {
        Parser parser(&context, text, false);
        parser.throwError("too many lexical blocks in script", nullptr, nullptr, ErrorCode::RangeError);
    });
    EXPECT_EQ(error.message, "too many lexical blocks in script");
    EXPECT_EQ(error.errorCode, ErrorCode::RangeError);
}

TEST_F(ParserCoreTest, StrictCodeTurnsFutureReservedWordsIntoKeywords)
{
    for (bool strict : { false, true }) {
        String* text = source("implements static let x");
        Parser parser(&context, text, false, strict);
        parser.readFirstToken();
        std::vector<uint8_t> types;
        // The type is pushed after the step, so "implements" is left out of the list and the end
        // of the source is in it. That leaves static, let, x and the end: "static" changes with
        // strictness, while "let" is a keyword in both modes.
        while (parser.lookahead.type != KestroneLexer::EndOfSource) {
            parser.nextToken();
            types.push_back(parser.lookahead.type);
        }
        // The first token is read before strictness applies to it.
        uint8_t word = strict ? KestroneLexer::Keyword : KestroneLexer::Identifier;
        EXPECT_EQ(types, (std::vector<uint8_t> { word, KestroneLexer::Keyword, KestroneLexer::Identifier, KestroneLexer::EndOfSource }))
            << strict;
    }
}

// hasLineTerminator describes the gap between the last consumed token and the lookahead, so it is
// false at the first token and turns true once "a" is consumed and "b" is next.
TEST_F(ParserCoreTest, SemicolonInsertionAndLineTerminators)
{
    String* newline = source("a\nb");
    Parser parser(&context, newline, false);
    parser.readFirstToken();
    EXPECT_FALSE(parser.hasLineTerminator);
    parser.nextToken();
    EXPECT_TRUE(parser.hasLineTerminator);
    // The line break stands in for the semicolon, so nothing is consumed and the lookahead is
    // still "b" at index 2.
    parser.consumeSemicolon();
    EXPECT_EQ(parser.lookahead.start, 2u);

    // One step leaves the second token as the lookahead. A real semicolon, a closing brace, the
    // end of the source or a line break before the token is accepted; "a b" on one line is not. A
    // block comment that contains a line break counts as one.
    const std::pair<const char*, bool> cases[] = { { "a b", false }, { "a }", true }, { "a", true }, { "a ; b", true },
        { "a /*\n*/ b", true } };
    for (const auto& test : cases) {
        String* text = source(test.first);
        CaughtError error = errorOf([&] {
            Parser parser(&context, text, false);
            parser.readFirstToken();
            parser.nextToken();
            parser.consumeSemicolon();
        });
        EXPECT_EQ(!error.thrown, test.second) << test.first;
    }
}

TEST_F(ParserCoreTest, LookAheadPredicatesLeaveTheScannerAlone)
{
    struct Case {
        const char* source;
        bool asyncFunction;
        bool letBracket;
        bool lexicalDeclaration;
    };
    // A line break between "async" and "function" rules out an async function, and so does an
    // escape in "async". "let [" is both a bracket and a declaration, "let {" and "let yield" are
    // declarations only, and in "let + 1" the word is a plain identifier.
    const Case cases[] = {
        { "async function f", true, false, false },
        { "async\nfunction f", false, false, false },
        { "\\u0061sync function f", false, false, false },
        { "let [a] = b", false, true, true },
        { "let {a} = b", false, false, true },
        { "let yield", false, false, true },
        { "let x", false, false, true },
        { "let + 1", false, false, false },
    };
    for (const Case& test : cases) {
        String* text = source(test.source);
        Parser parser(&context, text, false);
        parser.readFirstToken();
        // The three predicates run one after the other on the same parser with no reset between
        // them, so each must put the scanner back for the next to see the same text.
        size_t index = parser.scanner.index;
        EXPECT_EQ(parser.isAsyncFunctionAhead(), test.asyncFunction) << test.source;
        EXPECT_EQ(parser.isLetBracketAhead(), test.letBracket) << test.source;
        EXPECT_EQ(parser.isLexicalDeclarationAhead(), test.lexicalDeclaration) << test.source;
        EXPECT_EQ(parser.scanner.index, index);
        // Looking past "async\nfunction" crosses a line break, so a predicate that restored the
        // index but not the line number would show up here.
        EXPECT_EQ(parser.scanner.lineNumber, 1u);
    }
}

TEST_F(ParserCoreTest, HashBangLineIsSkipped)
{
    String* text = source("#!/usr/bin/env kestrone\nx");
    Parser parser(&context, text, false);
    parser.readFirstToken();
    EXPECT_EQ(parser.lookahead.type, KestroneLexer::Identifier);
    EXPECT_EQ(parser.lookahead.lineNumber, 2u);
}

// Nests cover grammars until beginCoverGrammar throws. Depth is passed by reference, so the number
// of levels reached is still there for the caller after the exception has unwound the stack.
void recurseUntilTheLimit(Parser& parser, unsigned& depth)
{
    esprima::CoverGrammarSave save;
    parser.beginCoverGrammar(save);
    // The check, not the counter, ends the recursion.
    if (++depth)
        recurseUntilTheLimit(parser, depth);
    // Using save after the nested call keeps every level's frame alive. Without it the compiler
    // could turn the recursion into a loop, and the stack would not grow.
    parser.endIsolateCoverGrammar(save);
}

TEST_F(ParserCoreTest, DeepRecursionIsARangeError)
{
    String* text = source("x");
    unsigned depth = 0;
    CaughtError error = errorOf([&] {
        Parser parser(&context, text, false);
        parser.readFirstToken();
        recurseUntilTheLimit(parser, depth);
    });
    EXPECT_EQ(error.message, "too many recursion in script");
    EXPECT_EQ(error.errorCode, ErrorCode::RangeError);
    // A lower bound, not the exact limit: the depth reached depends on frame size and stack size,
    // but ordinary nested code must not run into the limit.
    EXPECT_GT(depth, 1000u);
}

// Beginning a cover grammar saves the enclosing flags and sets them to true. Ending it with
// inherit combines both sides, so a flag stays true only if it is true inside and outside; ending
// it with isolate raises a pending error instead of passing it on.
TEST_F(ParserCoreTest, CoverGrammarIsolatesAndInherits)
{
    String* text = source("a b");
    Parser parser(&context, text, false);
    parser.readFirstToken();
    // A reference into the parser's context, so later reads see what begin and end change.
    esprima::ParserContext& flags = *parser.parserContext;
    esprima::CoverGrammarSave outer;
    parser.beginCoverGrammar(outer);
    flags.isAssignmentTarget = false;
    esprima::CoverGrammarSave inner;
    parser.beginCoverGrammar(inner);
    EXPECT_TRUE(flags.isAssignmentTarget);
    // After this the inner flags are target true and binding false, while the saved outer ones are
    // target false and binding true. Inheriting therefore has to leave both false, one from each
    // side.
    flags.isBindingElement = false;
    parser.endInheritCoverGrammar(inner);
    EXPECT_FALSE(flags.isAssignmentTarget);
    EXPECT_FALSE(flags.isBindingElement);

    parser.beginCoverGrammar(inner);
    // Stands for a shorthand initializer such as {a = 1}, which is valid only if the text turns
    // out to be a pattern. Isolating settles that it is not, so the error is raised at the
    // remembered token, "a".
    flags.firstCoverInitializedNameError = parser.lookahead;
    CaughtError error = errorOf([&] { parser.endIsolateCoverGrammar(inner); });
    EXPECT_EQ(error.message, "Unexpected token a");
}

// Block indexes are 16-bit and one value is set aside for "no block", so the 65536th open block is
// refused with a RangeError and does not wrap around to an index in use.
TEST_F(ParserCoreTest, BlockLimit)
{
    String* text = source("");
    Parser parser(&context, text, false);
    parser.openScope(AtomicString());
    // One save for each block that opens, plus the last one, 0xffff, for the block that is
    // refused.
    std::vector<esprima::BlockSave> saves(0x10000);
    // Indexes 0 to 0xfffe: 65535 nested blocks.
    for (unsigned i = 0; i <= maximumLexicalBlockIndex; i++)
        ASSERT_EQ(parser.openBlock(saves[i]), i);
    CaughtError error = errorOf([&] { parser.openBlock(saves[0xffff]); });
    EXPECT_EQ(error.message, "too many lexical blocks in script");
    EXPECT_EQ(error.errorCode, ErrorCode::RangeError);

    // A nested function numbers its blocks from 0 again.
    uint16_t savedCount = parser.lexicalBlockCount;
    uint16_t savedIndex = parser.currentBlockIndex;
    parser.lexicalBlockCount = noLexicalBlockIndex;
    parser.currentBlockIndex = noLexicalBlockIndex;
    // openScope returns the scope that was current before, and closeScope takes it back to make it
    // current again.
    ScopeRecord* outer = parser.openScope(AtomicString());
    esprima::BlockSave save;
    EXPECT_EQ(parser.openBlock(save), 0u);
    parser.closeBlock(save);
    parser.closeScope(outer);
    parser.lexicalBlockCount = savedCount;
    parser.currentBlockIndex = savedIndex;
}

// While a function is parsed again, the scopes of its nested functions are not needed, so
// openScope hands out the same record each time and does not link it to its parent.
TEST_F(ParserCoreTest, ReparsingReusesOneScopeRecordAndLinksNothing)
{
    String* text = source("");
    Parser parser(&context, text, false);
    ScopeRecord* program = parser.openScope(AtomicString());
    EXPECT_EQ(program, nullptr);
    // openScope returned null because no scope was open before this one, so the new scope has to
    // be read from currentScope.
    ScopeRecord* top = parser.currentScope;
    parser.isReparsing = true;

    parser.openScope(atom("f"));
    ScopeRecord* first = parser.currentScope;
    // Leaves a mark on the record, so the test can see that reuse clears old flags and does not
    // just set the new name.
    first->isAsync = true;
    parser.closeScope(top);
    parser.openScope(atom("g"));
    ScopeRecord* second = parser.currentScope;

    EXPECT_EQ(first, second);
    EXPECT_FALSE(second->isAsync);
    EXPECT_EQ(second->functionName, atom("g"));
    // In a normal parse the child would be linked here. A linked record that is reused would make
    // two functions share one entry in the scope tree.
    EXPECT_EQ(top->firstChild, nullptr);
}

// A small script of block and declaration steps.
struct Step {
    // CatchParameter declares its name like Let and then marks the current block as a catch
    // clause, so it must come right after the Open of that block.
    enum Kind { Open, Close, Var, Let, Const, CatchParameter } kind;
    // Stays null for Open and Close; the search for the expected name in the error message relies
    // on this.
    const char* name = nullptr;
};

TEST_F(ParserCoreTest, Redeclarations)
{
    using S = Step;
    struct Case {
        const char* description;
        std::vector<Step> steps;
        bool accepted;
    };
    // The description is only a label; the steps are what runs. "{ var a; } let a;" fails because
    // the var passed through the outer block on its way to the function, while "{ var a; } { let
    // a; }" is accepted because the var never passed through the second block.
    const Case cases[] = {
        { "let a; var a;", { { S::Let, "a" }, { S::Var, "a" } }, false },
        { "var a; let a;", { { S::Var, "a" }, { S::Let, "a" } }, false },
        { "const a; let a;", { { S::Const, "a" }, { S::Let, "a" } }, false },
        { "var a; var a;", { { S::Var, "a" }, { S::Var, "a" } }, true },
        { "{ var a; } let a;", { { S::Open }, { S::Var, "a" }, { S::Close }, { S::Let, "a" } }, false },
        { "let a; { var b; }", { { S::Let, "a" }, { S::Open }, { S::Var, "b" }, { S::Close } }, true },
        { "{ let a; { var a; } }", { { S::Open }, { S::Let, "a" }, { S::Open }, { S::Var, "a" }, { S::Close }, { S::Close } },
            false },
        { "{ { var a; } let a; }", { { S::Open }, { S::Open }, { S::Var, "a" }, { S::Close }, { S::Let, "a" }, { S::Close } },
            false },
        { "{ let a; } var a;", { { S::Open }, { S::Let, "a" }, { S::Close }, { S::Var, "a" } }, true },
        { "var a; { let a; }", { { S::Var, "a" }, { S::Open }, { S::Let, "a" }, { S::Close } }, true },
        { "{ var a; } { let a; }", { { S::Open }, { S::Var, "a" }, { S::Close }, { S::Open }, { S::Let, "a" }, { S::Close } },
            true },
        { "let a; { let a; }", { { S::Let, "a" }, { S::Open }, { S::Let, "a" }, { S::Close } }, true },
        { "try {} catch (e) { var e; }",
            { { S::Open }, { S::CatchParameter, "e" }, { S::Open }, { S::Var, "e" }, { S::Close }, { S::Close } }, true },
        { "try {} catch (e) { let e; }",
            { { S::Open }, { S::CatchParameter, "e" }, { S::Let, "e" }, { S::Close } }, false },
        // A var crosses every block up to the function: a let in one of them
        // conflicts, also with a var of the name declared earlier elsewhere.
        { "try {} catch (e) { { let e; var e; } }",
            { { S::Open }, { S::CatchParameter, "e" }, { S::Open }, { S::Let, "e" }, { S::Var, "e" }, { S::Close },
                { S::Close } },
            false },
        { "var a; { { var a; } let a; }",
            { { S::Var, "a" }, { S::Open }, { S::Open }, { S::Var, "a" }, { S::Close }, { S::Let, "a" }, { S::Close } },
            false },
    };
    for (const Case& test : cases) {
        String* text = source("");
        CaughtError error = errorOf([&] {
            Parser parser(&context, text, false);
            parser.openScope(AtomicString());
            // Works as a stack that mirrors the nesting: the last save belongs to the innermost
            // open block. The first save is the function's own block, which stays open to the end.
            std::vector<esprima::BlockSave> saves;
            saves.emplace_back();
            parser.openBlock(saves.back());
            for (const Step& step : test.steps) {
                switch (step.kind) {
                case Step::Open:
                    saves.emplace_back();
                    parser.openBlock(saves.back());
                    break;
                case Step::Close:
                    // closeBlock still reads the save, so the save is popped afterwards.
                    parser.closeBlock(saves.back());
                    saves.pop_back();
                    break;
                case Step::Var:
                    // The final true marks the var as written out in the source; left out, the
                    // declaration counts as implicit.
                    parser.addDeclaredNameIntoContext(atom(step.name), parser.currentBlockIndex, KestroneLexer::VarKeyword, true);
                    break;
                case Step::Let:
                case Step::CatchParameter:
                    parser.addDeclaredNameIntoContext(atom(step.name), parser.currentBlockIndex, KestroneLexer::LetKeyword);
                    if (step.kind == Step::CatchParameter) {
                        // The parameter was declared as a let, which alone would refuse a var of
                        // the same name inside the clause. The block's kind and the list of simple
                        // catch names let such a var pass through: "catch (e) { var e; }" is
                        // accepted, while a let e in the parameter's own block still conflicts.
                        parser.currentBlock->kind = LexicalBlockKind::CatchClause;
                        parser.parserContext->catchClauseSimplyDeclaredVariableNames.push_back(atom(step.name));
                    }
                    break;
                case Step::Const:
                    parser.addDeclaredNameIntoContext(atom(step.name), parser.currentBlockIndex, KestroneLexer::ConstKeyword);
                    break;
                }
            }
        });
        EXPECT_EQ(!error.thrown, test.accepted) << test.description;
        if (error.thrown) {
            const char* name = nullptr;
            // Finds the last name used in the steps. Every refused case uses a single name, so
            // this is the one the error must mention.
            for (const Step& step : test.steps)
                name = step.name ? step.name : name;
            EXPECT_EQ(error.message, "Identifier '" + std::string(name) + "' has already been declared")
                << test.description;
            EXPECT_EQ(error.errorCode, ErrorCode::SyntaxError);
        }
    }
}

// Crosses the size at which a scope moves from a plain search to a map, and checks that positions
// and conflicts come out the same on both sides of it.
TEST_F(ParserCoreTest, ManyNamesUseTheHashMap)
{
    Parser& parser = parserWithFirstBlock();
    std::vector<std::pair<AtomicString, KestroneLexer::KeywordKind>> declared;
    for (unsigned i = 0; i < 37; i++) {
        std::string name = "name" + std::to_string(i);
        parser.addDeclaredNameIntoContext(atom(name.c_str()), 0, KestroneLexer::VarKeyword, true);
        // Checked after the name is added: at i = 35 the scope holds 36 names and has no rare data
        // yet, and the 37th name, at i = 36, creates it.
        EXPECT_EQ(parser.currentScope->needsRareData, i >= 36) << i;
    }
    EXPECT_EQ(parser.currentScope->declaredNameCount(), 37u);
    for (unsigned i = 0; i < 37; i++) {
        std::string name = "name" + std::to_string(i);
        EXPECT_EQ(parser.currentScope->findDeclaredName(atom(name.c_str())), i);
    }
    // SIZE_MAX means the name is not declared; any other result is the name's position in order of
    // declaration.
    EXPECT_EQ(parser.currentScope->findDeclaredName(atom("other")), SIZE_MAX);
    CaughtError error = errorOf([&] { parser.addDeclaredNameIntoContext(atom("name30"), 0, KestroneLexer::LetKeyword); });
    EXPECT_EQ(error.message, "Identifier 'name30' has already been declared");
}

// Names of an 8-bit source go through a small cache of recent atoms. With
// more distinct names than it has slots, and names that differ only late or
// in length, every name still gives its own atom, on first sight and again.
TEST_F(ParserCoreTest, NameAtomsSurviveTheCacheOfRecentNames)
{
    std::vector<std::string> names;
    // 7919 shares no factor with 3000, so the products modulo 3000 give each number from 0 to 2999
    // exactly once, in scattered order: 0, 1919, 838 and so on. The largest product is below 24
    // million and fits an int.
    for (int i = 0; i < 3000; i++)
        names.push_back("n" + std::to_string(i * 7919 % 3000));
    // Names longer than eight units with the same first and last four units
    // and the same length share a slot: only their middles tell them apart.
    for (const char* name : { "ab", "abc", "ba", "acb", "abcdefghijklmnopqrstuvwxyz0", "abcdefghijklmnopqrstuvwxyz1",
             "abcdXYZefgh", "abcdZYXefgh", "abcdXYZefgh" })
        names.push_back(name);
    // The whole list is written twice, so in the second round each name comes back after thousands
    // of others have gone through the cache.
    std::string text;
    for (int round = 0; round < 2; round++) {
        for (const std::string& name : names)
            text += name + " ";
    }
    Parser parser(&context, source(text), false);
    parser.readFirstToken();
    for (int round = 0; round < 2; round++) {
        for (const std::string& name : names) {
            ASSERT_EQ(parser.lookahead.type, KestroneLexer::Identifier) << name;
            // The expected atom comes straight from the VM's atom set, so a wrong cache hit shows
            // up as a difference. The name has to be read before nextToken replaces the lookahead.
            EXPECT_EQ(parser.nameOf(parser.lookahead), atom(name.c_str())) << name << " in round " << round;
            parser.nextToken();
        }
    }
}

TEST_F(ParserCoreTest, DeclaredNameCallbackSeesEveryDeclaration)
{
    Parser& parser = parserWithFirstBlock();
    std::vector<std::string> seen;
    parser.declaredNameCallback = [&seen](AtomicString name, uint16_t block, KestroneLexer::KeywordKind kind, bool isExplicit) {
        seen.push_back(name.string()->toUTF8StdString() + "/" + std::to_string(block) + "/" + std::to_string(kind) + "/"
            + (isExplicit ? "explicit" : "implicit"));
    };
    parser.addDeclaredNameIntoContext(atom("a"), 0, KestroneLexer::VarKeyword, true);
    parser.addDeclaredNameIntoContext(atom("b"), 0, KestroneLexer::ConstKeyword);
    // The third part is the numeric value of the keyword kind, 4 for var and 18 for const, so
    // reordering that enum changes these strings.
    EXPECT_EQ(seen, (std::vector<std::string> { "a/0/4/explicit", "b/0/18/implicit" }));
}

TEST_F(ParserCoreTest, UsedNamesAreKeptOnceInOrder)
{
    Parser& parser = parserWithFirstBlock();
    // Past the first few names a set takes over the repeat check.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 100; i++)
            parser.addUsedName(atom(("n" + std::to_string(i)).c_str()));
    }
    // Used names are recorded on the innermost open block. Of the 200 calls the second hundred add
    // nothing, so position i still holds the name first seen at i.
    const ArenaVector<AtomicString>& used = parser.currentBlock->usedNames;
    ASSERT_EQ(used.size(), 100u);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(used[i], atom(("n" + std::to_string(i)).c_str()));
}

TEST_F(ParserCoreTest, UsedNamesRepeatedBeforeTheSetTakesOverAreKeptOnce)
{
    // Repeats among the first names, which a list holds: in order, in
    // reverse, and each right after itself, for list sizes up to the set's.
    for (int count = 1; count <= 17; count++) {
        // A new parser for each count starts with an empty list, so every size is tested from the
        // beginning.
        Parser& parser = parserWithFirstBlock();
        std::vector<AtomicString> names;
        for (int i = 0; i < count; i++)
            names.push_back(atom(("r" + std::to_string(count) + "_" + std::to_string(i)).c_str()));
        // With count 3 the loops make 6, 3 and 3 calls, and the list must still hold just 3 names
        // in their first order.
        for (AtomicString name : names) {
            parser.addUsedName(name);
            parser.addUsedName(name);
        }
        for (AtomicString name : names)
            parser.addUsedName(name);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            parser.addUsedName(*name);
        const ArenaVector<AtomicString>& used = parser.currentBlock->usedNames;
        ASSERT_EQ(used.size(), names.size()) << count;
        for (size_t i = 0; i < names.size(); i++)
            EXPECT_EQ(used[i], names[i]) << count;
    }
}

// Blocks 0, 1 and 2 are nested, and block 1 declares nothing. Closing block 1 removes it: its used
// name goes to block 0 and block 2 becomes a child of block 0. Its number is not given out again,
// so the next block is 3.
TEST_F(ParserCoreTest, EmptyBlocksDissolveIntoTheirParent)
{
    String* text = source("");
    Parser parser(&context, text, false);
    parser.openScope(AtomicString());
    esprima::BlockSave top, empty, declaring, inner;
    parser.openBlock(top);
    parser.openBlock(empty);
    // A used name does not keep a block alive; only the lack of declarations decides. The name
    // must survive the block, or a later lookup of "used" would miss it.
    parser.addUsedName(atom("used"));
    parser.openBlock(inner);
    parser.addDeclaredNameIntoContext(atom("x"), parser.currentBlockIndex, KestroneLexer::LetKeyword);
    ScopeRecord* outerScope = parser.openScope(atom("f"));
    // Records that f was created inside block 2. This must still hold at the end, because block 2
    // keeps its number when its parent goes away.
    parser.currentScope->parentBlockIndex = parser.currentBlockIndex;
    parser.closeScope(outerScope);
    parser.closeBlock(inner);
    parser.closeBlock(empty);
    parser.openBlock(declaring);
    parser.addDeclaredNameIntoContext(atom("y"), parser.currentBlockIndex, KestroneLexer::ConstKeyword);
    parser.closeBlock(declaring);

    ScopeRecord* scope = parser.currentScope;
    // blockAt takes a position in the list, not a block index. After a removal the two differ:
    // position 1 holds block 2.
    ASSERT_EQ(scope->blockCount(), 3u) << "blocks 0, 2 and 3 remain";
    EXPECT_EQ(scope->blockAt(0)->blockIndex, 0u);
    EXPECT_EQ(scope->blockAt(1)->blockIndex, 2u);
    EXPECT_EQ(scope->blockAt(1)->parentBlockIndex, 0u) << "the child of the dissolved block moves up";
    EXPECT_EQ(scope->blockAt(2)->blockIndex, 3u);
    ASSERT_EQ(scope->blockAt(0)->usedNames.size(), 1u);
    EXPECT_EQ(scope->blockAt(0)->usedNames[0], atom("used"));
    ASSERT_NE(scope->firstChild, nullptr);
    EXPECT_EQ(scope->firstChild->parentBlockIndex, 2u);
    EXPECT_EQ(scope->firstChild->functionName, atom("f"));
}

// Parameters are handled in two steps: validateParameter gathers names and problems into the
// options, and recordParameters writes the result to the scope or refuses the list.
TEST_F(ParserCoreTest, ParameterLists)
{
    using P = esprima::ParameterShape;
    struct Case {
        const char* description;
        std::vector<const char*> names;
        std::vector<P> shapes;
        bool isArrow;
        // Counts the parameters before the first default value or rest parameter, so (a = 1, b)
        // gives 0 and (a, b, ...c) gives 2; a pattern without a default counts. A value of -1
        // marks a list that must be refused.
        int length;
        // True as soon as one parameter is something other than a plain name. Repeated names are
        // accepted only in a simple list of a function that is not an arrow and not strict.
        bool nonSimple;
    };
    const Case cases[] = {
        { "function f(a, [b]) {}", { "a", "b" }, { P::Identifier, P::Pattern }, false, 2, true },
        { "function g(a = 1, b) {}", { "a", "b" }, { P::DefaultValue, P::Identifier }, false, 0, true },
        { "function k(a, b, ...c) {}", { "a", "b", "c" }, { P::Identifier, P::Identifier, P::Rest }, false, 2, true },
        { "function f(a, a) {}", { "a", "a" }, { P::Identifier, P::Identifier }, false, 2, false },
        { "function h(a, a = 1) {}", { "a", "a" }, { P::Identifier, P::DefaultValue }, false, -1, true },
        { "(a, a) => 0", { "a", "a" }, { P::Identifier, P::Identifier }, true, -1, false },
    };
    for (const Case& test : cases) {
        String* text = source("");
        Parser parser(&context, text, false);
        parser.openScope(AtomicString());
        esprima::ParameterOptions options;
        KestroneLexer::Token token;
        for (const char* name : test.names)
            parser.validateParameter(options, token, atom(name));
        CaughtError error
            = errorOf([&] { parser.recordParameters(test.shapes.data(), test.shapes.size(), options, test.isArrow); });
        if (test.length < 0) {
            EXPECT_EQ(error.message, "duplicate argument names are not allowed in this context") << test.description;
            continue;
        }
        ASSERT_FALSE(error.thrown) << test.description << ": " << error.message;
        ScopeRecord* scope = parser.currentScope;
        EXPECT_EQ(scope->functionLength, test.length) << test.description;
        EXPECT_EQ(scope->parameterCount, test.shapes.size()) << test.description;
        EXPECT_EQ(scope->hasNonSimpleParameterList, test.nonSimple) << test.description;
        // Repeated names are kept here: (a, a) gives two parameter names, although the scope finds
        // both under one declared name.
        EXPECT_EQ(scope->parameterNames.size(), test.names.size());
        size_t index = scope->findDeclaredName(atom(test.names[0]));
        ASSERT_NE(index, SIZE_MAX);
        // A parameter also counts as an explicit var, so "var a" in the body is accepted while
        // "let a" conflicts.
        EXPECT_EQ(scope->declaredName(index).flags,
            DeclaredName::IsParameter | DeclaredName::IsExplicitVar | DeclaredName::IsVarDeclaration);
    }
}

// A name declared before its parameters (the function's own name) becomes a
// parameter too, so a let of it in the body's block is refused.
TEST_F(ParserCoreTest, ParameterFlagsJoinAnEarlierDeclaration)
{
    String* text = source("");
    Parser parser(&context, text, false);
    parser.openScope(atom("f"));
    esprima::BlockSave save;
    parser.openBlock(save);
    // Declared directly on the scope with the var flag alone, so the parameter and explicit flags
    // seen later can only come from recordParameters.
    parser.currentScope->addDeclaredName(atom("g"), DeclaredName::IsVarDeclaration, 0);
    esprima::ParameterOptions options;
    KestroneLexer::Token token;
    parser.validateParameter(options, token, atom("g"));
    esprima::ParameterShape shape = esprima::ParameterShape::Identifier;
    parser.recordParameters(&shape, 1, options);
    const DeclaredName& declared = parser.currentScope->declaredName(parser.currentScope->findDeclaredName(atom("g")));
    EXPECT_EQ(declared.flags, DeclaredName::IsParameter | DeclaredName::IsExplicitVar | DeclaredName::IsVarDeclaration);
    CaughtError error = errorOf([&] { parser.addDeclaredNameIntoContext(atom("g"), 0, KestroneLexer::LetKeyword); });
    EXPECT_EQ(error.message, "Identifier 'g' has already been declared");
}

// Long parameter lists are checked for repeats through a set; the repeat is
// found wherever it stands.
TEST_F(ParserCoreTest, LongParameterListsFindRepeatedNames)
{
    for (bool repeat : { false, true }) {
        String* text = source("");
        Parser parser(&context, text, false);
        parser.openScope(AtomicString());
        esprima::ParameterOptions options;
        KestroneLexer::Token token;
        std::vector<esprima::ParameterShape> shapes(200, esprima::ParameterShape::Identifier);
        for (unsigned i = 0; i < shapes.size(); i++) {
            // The last of the 200 parameters, at i = 199, takes the name p3 again, so the repeat
            // is far from the name it repeats.
            unsigned number = repeat && i == shapes.size() - 1 ? 3 : i;
            parser.validateParameter(options, token, atom(("p" + std::to_string(number)).c_str()));
        }
        EXPECT_EQ(options.hasDuplicateName, repeat);
        // Passed as an arrow function, for which any repeated name is an error. An ordinary sloppy
        // function with this simple list would be accepted.
        CaughtError error = errorOf([&] { parser.recordParameters(shapes.data(), shapes.size(), options, true); });
        EXPECT_EQ(error.thrown, repeat);
    }
}

// Strict code puts a violation into strictedMessage, and sloppy code into firstRestrictedMessage.
// In both modes the first violation is kept, so the later eval does not replace the message about
// the repeated name.
TEST_F(ParserCoreTest, ParameterValidationRecordsStrictViolations)
{
    String* text = source("eval a a implements yield");
    for (bool strict : { false, true }) {
        Parser parser(&context, text, false, strict);
        parser.readFirstToken();
        esprima::ParameterOptions options;
        // The name is passed separately from the token, and nothing here advances the parser, so
        // the token is "eval" in every call, whatever name is checked.
        parser.validateParameter(options, parser.lookahead, atom("a"));
        parser.validateParameter(options, parser.lookahead, atom("a"));
        // Sloppy code keeps the first restricted name, which a later
        // "use strict" in the body raises.
        EXPECT_STREQ(strict ? options.strictedMessage : options.firstRestrictedMessage,
            "Strict mode function may not have duplicate parameter names");
        parser.validateParameter(options, parser.lookahead, vm->staticStrings().eval);
        EXPECT_STREQ(strict ? options.strictedMessage : options.firstRestrictedMessage,
            "Strict mode function may not have duplicate parameter names");
        esprima::ParameterOptions restricted;
        parser.validateParameter(restricted, parser.lookahead, vm->staticStrings().eval);
        if (strict)
            EXPECT_STREQ(restricted.strictedMessage, "Parameter name eval or arguments is not allowed in strict mode");
        else
            EXPECT_STREQ(restricted.firstRestrictedMessage, "Parameter name eval or arguments is not allowed in strict mode");
        esprima::ParameterOptions reserved;
        parser.validateParameter(reserved, parser.lookahead, vm->staticStrings().implements);
        // EXPECT_STREQ treats null as equal only to null, so in strict code this checks that
        // nothing was recorded in this field.
        EXPECT_STREQ(reserved.firstRestrictedMessage, strict ? nullptr : "Use of future reserved word in strict mode");
    }
    Parser parser(&context, text, false);
    parser.readFirstToken();
    parser.parserContext->allowYield = true;
    esprima::ParameterOptions options;
    // Where yield is an operator, a parameter of that name is an error at once and is not just
    // recorded. The message names "eval" because that is the token passed along.
    CaughtError error = errorOf([&] { parser.validateParameter(options, parser.lookahead, vm->staticStrings().yield); });
    EXPECT_EQ(error.message, "Unexpected token eval");
}

TEST_F(ParserCoreTest, PrivateNamesMustBeDeclaredByAnEnclosingClass)
{
    // The text is not scanned. The use of #x is entered by hand below, with index 21, where the
    // "#" stands.
    String* text = source("class A { m() { this.#x; } }");
    auto run = [&](bool declareInOuter, bool declareInInner) {
        Parser parser(&context, text, false);
        // The contexts form a tree that follows the nesting of classes. validatePrivateNames
        // starts at the outermost one and looks for each used name in its own class and then in
        // the enclosing ones.
        PrivateNameContext outer;
        PrivateNameContext inner;
        outer.appendChild(&inner);
        parser.openScope(AtomicString());
        // The class covers the scopes from first to last, here a single one. After validation that
        // scope carries the class's private names.
        inner.firstScope = inner.lastScope = parser.currentScope;
        if (declareInOuter)
            outer.declaredNames.append(atom("#x"));
        if (declareInInner)
            inner.declaredNames.append(atom("#x"));
        inner.usedNames.append(UsedPrivateName { atom("#x"), 21, 1, 0 });
        parser.validatePrivateNames(&outer);
        EXPECT_TRUE(inner.firstScope->needsRareData);
        ASSERT_NE(inner.firstScope->classPrivateNames, nullptr);
        // True only when both classes declare #x, so that the inner one hides the outer one. When
        // neither does, validatePrivateNames has already thrown and this check is not reached.
        EXPECT_EQ(inner.shadowsOuterName, declareInOuter && declareInInner);
    };
    // The use at index 21 ("this.#x") is checked once the class body is done.
    CaughtError error = errorOf([&] { run(false, false); });
    EXPECT_EQ(error.message, "Private field '#x' must be declared in an enclosing class");
    EXPECT_EQ(error.index, 21);
    EXPECT_EQ(error.column, 22);
    EXPECT_FALSE(errorOf([&] { run(true, false); }).thrown);
    EXPECT_FALSE(errorOf([&] { run(false, true); }).thrown);
    EXPECT_FALSE(errorOf([&] { run(true, true); }).thrown);
}

TEST_F(ParserCoreTest, TemplateChunksThroughTheParser)
{
    String* text = source("`a${x}b\\u{41}`");
    Parser parser(&context, text, false);
    parser.readFirstToken();
    // Reads the chunk up to "${" and moves on, so the lookahead is already x, the start of the
    // expression.
    esprima::TemplateElement* head = parser.parseTemplateHead(false);
    EXPECT_EQ(std::u16string(head->cooked, head->cookedLength), u"a");
    EXPECT_FALSE(head->tail);
    EXPECT_EQ(parser.lookahead.type, KestroneLexer::Identifier);
    parser.nextToken();
    // After x is consumed the lookahead is the closing brace, and the rest of the template is read
    // from there. The cooked text has the escape resolved, "bA", and the raw text keeps it as
    // written.
    esprima::TemplateElement* tail = parser.parseTemplateContinuation(false);
    EXPECT_TRUE(tail->tail);
    EXPECT_EQ(std::u16string(tail->cooked, tail->cookedLength), u"bA");
    EXPECT_EQ(std::u16string(tail->raw, tail->rawLength), u"b\\u{41}");
    EXPECT_EQ(parser.lookahead.type, KestroneLexer::EndOfSource);

    // An invalid escape fails an untagged template only.
    String* octal = source("`a\\1b`");
    CaughtError error = errorOf([&] {
        Parser parser(&context, octal, false);
        parser.readFirstToken();
        parser.parseTemplateHead(false);
    });
    EXPECT_EQ(error.message, "Line 1: Octal literals are not allowed in template strings.");
    Parser tagged(&context, octal, false);
    tagged.readFirstToken();
    // The argument true means a tagged template. The tag function can still read the raw text, so
    // the bad escape only marks the cooked value as invalid.
    esprima::TemplateElement* element = tagged.parseTemplateHead(true);
    EXPECT_FALSE(element->cookedValid);
    EXPECT_EQ(std::u16string(element->raw, element->rawLength), u"a\\1b");
}

TEST_F(ParserCoreTest, RegularExpressionRescan)
{
    String* text = source("/=a/g;");
    Parser parser(&context, text, false);
    parser.readFirstToken();
    ASSERT_TRUE(parser.lookahead.isPunctuator(KestroneLexer::DivideAssign));
    KestroneLexer::Token literal;
    // The first scan took "/=" for an operator, as the lexer cannot tell a division from a regular
    // expression. This call goes back to the start of that token and reads it again, so the "="
    // ends up in the pattern "=a", and the lookahead moves on to the semicolon.
    parser.nextRegexToken(literal);
    EXPECT_EQ(literal.type, KestroneLexer::RegularExpressionLiteral);
    EXPECT_EQ(literal.string->toUTF8StdString(), "=a");
    EXPECT_TRUE(parser.lookahead.isPunctuator(KestroneLexer::Semicolon));
}

TEST_F(ParserCoreTest, EscapedReservedWordsAreNoIdentifiers)
{
    struct Case {
        const char* word;
        bool strict;
        bool accepted;
    };
    // The check is about escapes, not about reserved words as such: a plain "if" passes, while
    // "if" with an escaped letter fails. "get" is not reserved in either mode, so its escaped form
    // is accepted in strict code too.
    const Case cases[] = { { "\\u0069f", false, false }, { "n\\u0075ll", false, false }, { "\\u0061b", false, true },
        { "g\\u0065t", false, true }, { "l\\u0065t", false, true }, { "if", false, true },
        // Strict code reserves these words too, escaped or not.
        { "l\\u0065t", true, false }, { "st\\u0061tic", true, false }, { "yi\\u0065ld", true, false },
        { "g\\u0065t", true, true } };
    for (const Case& test : cases) {
        // The word is read by nextToken, where strict code turns unescaped
        // reserved words into keywords; an escaped one stays an identifier.
        String* text = source((std::string("x ") + test.word).c_str());
        CaughtError error = errorOf([&] {
            Parser parser(&context, text, false, test.strict);
            parser.readFirstToken();
            parser.nextToken();
            if (parser.lookahead.hasFlag(KestroneLexer::HasAllocatedValue)) {
                EXPECT_EQ(parser.lookahead.type, KestroneLexer::Identifier) << test.word;
            }
            parser.checkNotEscapedReservedWord(parser.lookahead);
        });
        EXPECT_EQ(!error.thrown, test.accepted) << test.word << " strict " << test.strict;
        if (error.thrown) {
            // The message shows the word as written, with its escape, and not the decoded name.
            EXPECT_EQ(error.message, "Keyword must not contain escaped characters " + std::string(test.word));
        }
    }
}

TEST_F(ParserCoreTest, StrictCodeRefusesLegacyNumbersAndEscapes)
{
    struct Case {
        const char* source;
        // Null marks a literal that strict code accepts as well. Sloppy code must accept every
        // case.
        const char* strictMessage;
    };
    // "017" is octal, but "08" is a decimal with a leading zero because 8 is no octal digit. In a
    // string, "\0" alone is the null character, while a digit after it, even 8, makes it a legacy
    // escape.
    const Case cases[] = {
        { "017", "Octal literals are not allowed in strict mode. 017" },
        { "'\\07'", "Octal literals are not allowed in strict mode. '\\07'" },
        { "'\\08'", "Octal literals are not allowed in strict mode. '\\08'" },
        { "08", "Decimals with leading zeros are not allowed in strict mode. 08" },
        { "09.5", "Decimals with leading zeros are not allowed in strict mode. 09.5" },
        { "08e1", "Decimals with leading zeros are not allowed in strict mode. 08e1" },
        { "0", nullptr },
        { "0.5", nullptr },
        { "0e1", nullptr },
        { "0x1F", nullptr },
        { "0o17", nullptr },
        { "'\\0'", nullptr },
    };
    for (const Case& test : cases) {
        for (bool strict : { false, true }) {
            String* text = source(test.source);
            CaughtError error = errorOf([&] {
                Parser parser(&context, text, false, strict);
                parser.readFirstToken();
                parser.checkStrictLiteral(parser.lookahead);
            });
            if (!strict || !test.strictMessage) {
                EXPECT_FALSE(error.thrown) << test.source << " " << strict;
                continue;
            }
            EXPECT_EQ(error.message, test.strictMessage);
            // The literal is the first thing in the text, so the error must point at its start.
            EXPECT_EQ(error.column, 1);
        }
    }
}

TEST_F(ParserCoreTest, ModuleEntries)
{
    String* text = source("");
    Parser parser(&context, text, true);
    ASSERT_NE(parser.moduleData, nullptr);
    EXPECT_TRUE(parser.parserContext->strict) << "modules are strict";
    EXPECT_TRUE(parser.parserContext->await) << "await is a keyword at a module's top level";
    ModuleData& data = *parser.moduleData;

    parser.addModuleRequest(source("./a.js"), ImportAssertionType::None);
    parser.addModuleRequest(source("./a.js"), ImportAssertionType::None);
    parser.addModuleRequest(source("./a.js"), ImportAssertionType::JSON);
    // Requests are told apart by specifier and assertion type together: the second "./a.js" is
    // dropped, but the one with the JSON type is kept.
    EXPECT_EQ(data.requestedModules.size(), 2u);

    AtomicString star = vm->staticStrings().singleCharString(static_cast<unsigned char>('*'));
    String* module = source("./b.js");
    // import { x as y } from "./b.js"; import * as ns from "./b.js";
    data.importEntries.append(ImportEntry { module, ImportAssertionType::None, atom("x"), atom("y") });
    // The imports have to be in place before the exports are added, because addExportEntry looks
    // up a local name among them. The final true marks a namespace import, which the "*" name
    // alone would not prove.
    data.importEntries.append(ImportEntry { module, ImportAssertionType::None, star, atom("ns"), true });
    // export { y as z }: the imported binding is exported as an indirect export.
    parser.addExportEntry(ExportEntry { atom("z"), false, nullptr, ImportAssertionType::None, AtomicString(), atom("y") });
    // export { ns }: a namespace import stays a local export.
    parser.addExportEntry(ExportEntry { atom("ns"), false, nullptr, ImportAssertionType::None, AtomicString(), atom("ns") });
    // export * from "./b.js"; export { q } from "./b.js";
    parser.addExportEntry(ExportEntry { vm->staticStrings().stringDefault, true, module, ImportAssertionType::None, star, AtomicString(), true });
    parser.addExportEntry(ExportEntry { atom("q"), true, module, ImportAssertionType::None, atom("q"), AtomicString() });
    // export { "*" as s } from "./b.js": an export named "*" is a name like any other.
    parser.addExportEntry(ExportEntry { atom("s"), true, module, ImportAssertionType::None, star, AtomicString() });

    // z, q and s land here in the order they were added; ns stays local and the star export has
    // its own list.
    ASSERT_EQ(data.indirectExportEntries.size(), 3u);
    EXPECT_EQ(data.indirectExportEntries[2].importName, star);
    EXPECT_FALSE(data.indirectExportEntries[2].isNamespace);
    EXPECT_EQ(data.indirectExportEntries[0].exportName, atom("z"));
    EXPECT_EQ(data.indirectExportEntries[0].importName, atom("x"));
    EXPECT_EQ(data.indirectExportEntries[0].moduleRequest, module);
    // Once y is traced to its import, the entry points at x in "./b.js" and no longer has a local
    // name.
    EXPECT_TRUE(data.indirectExportEntries[0].localName.string()->isEmpty());
    EXPECT_EQ(data.indirectExportEntries[1].importName, atom("q"));
    ASSERT_EQ(data.localExportEntries.size(), 1u);
    EXPECT_EQ(data.localExportEntries[0].localName, atom("ns"));
    EXPECT_EQ(data.starExportEntries.size(), 1u);

    GCVector<AtomicString> exported;
    // Adds the name to the caller's list when it is new and throws when it is already there, so
    // the same list has to be passed for the whole module.
    parser.checkDuplicateExportName(exported, atom("z"));
    parser.checkDuplicateExportName(exported, atom("default"));
    CaughtError error = errorOf([&] { parser.checkDuplicateExportName(exported, atom("z")); });
    EXPECT_EQ(error.message, "duplicate export name 'z'");
    exported.clear();
}

} // namespace
