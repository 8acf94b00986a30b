/*
 * Drives the parser's token handling: the pool that recycles token blocks, the put-back and peek
 * operations, the marks for rereading, and the skipping of statements and blocks. Tokens are
 * counted by hand, so each one handed out is either kept in a CSSTokenRef or released explicitly.
 * An unnamed CSSTokenRef drops its token at the end of the statement, which advances the parser
 * without keeping anything. Released blocks go back to the pool while the parser lives and must
 * stay away from it afterwards.
 */
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

String* text(const char* ascii)
{
    return String::fromASCII(ascii);
}

// The text is copied out, so the result stays valid after the token is released and its block
// reused.
std::string textOf(CSSToken* token)
{
    return token->text().toString()->toUTF8String();
}

class CSSParserTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

} // namespace

TEST_F(CSSParserTest, ReleasedTokensAreReusedWithoutNewCollectorMemory)
{
    std::string source;
    // Seventy identifiers are more than the test reads: one at the start and two rounds of thirty.
    for (int i = 0; i < 70; ++i)
        source += "a ";
    CSSParser parser(nullptr);
    CSSTokenRef(parser.startTokenizer(String::fromASCII(source.c_str())));

    std::vector<CSSToken*> held;
    for (int i = 0; i < 30; ++i)
        held.push_back(parser.nextToken(true));
    for (CSSToken* token : held)
        token->release();
    held.clear();
    // 31 blocks went round (the skipped whitespace reuses one); the current
    // token still holds one.
    EXPECT_EQ(parser.pool().freeCount, 24u);
    EXPECT_EQ(parser.pool().spareCount, 6u);

    // This total only ever grows, so an equal reading afterwards means that nothing at all was
    // allocated in between, not merely that memory was given back.
    size_t before = GC_get_total_bytes();
    for (int i = 0; i < 30; ++i)
        held.push_back(parser.nextToken(true));
    EXPECT_EQ(GC_get_total_bytes(), before);
    for (CSSToken* token : held) {
        EXPECT_EQ(token->type(), CSSToken::IdentToken);
        token->release();
    }
}

TEST_F(CSSParserTest, PoolFillsFreeSlotsThenSpareList)
{
    CSSParser parser(nullptr);
    std::vector<CSSToken*> held;
    for (int i = 0; i < 30; ++i)
        held.push_back(CSSParser::allocToken(&parser));
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(held[i]->isInlineBlock());
    // With the 24 inline blocks in use, further tokens still succeed but get blocks of another
    // kind.
    for (int i = 24; i < 30; ++i)
        EXPECT_FALSE(held[i]->isInlineBlock());
    for (CSSToken* token : held)
        CSSParser::recycleToken(token);
    EXPECT_EQ(parser.pool().freeCount, 24u);
    EXPECT_EQ(parser.pool().spareCount, 6u);
    EXPECT_EQ(parser.pool().spareCapacity, 8u);
    EXPECT_EQ(parser.pool().inlineBlocksOut, 0u);
    // Last in, first out: the free stack gives back the block released last
    // among the first 24.
    CSSToken* reused = CSSParser::allocToken(&parser);
    EXPECT_EQ(reused, held[23]);
    CSSParser::recycleToken(reused);
}

TEST_F(CSSParserTest, TokensOutlivingTheParserNeverTouchIt)
{
    // The parser lives in a scanned buffer that is scribbled over once it is gone.
    void* storage = GC_MALLOC_UNCOLLECTABLE(sizeof(CSSParser));
    // The object is built in place, so its destructor has to be called by hand before the storage
    // is overwritten and freed.
    CSSParser* parser = new (storage) CSSParser(nullptr);
    CSSToken* first = parser->startTokenizer(text("keep me"));
    // Detaching yields a token outside the inline blocks, which may outlive the parser. The caller
    // still owns the first token and releases it separately.
    CSSToken* kept = parser->detachToken(first);
    first->release();
    std::vector<CSSToken*> spare;
    // Taking 24 blocks uses up the inline ones, so the next token is sure to come from elsewhere.
    for (int i = 0; i < 24; ++i)
        spare.push_back(CSSParser::allocToken(parser));
    CSSToken* fromCollector = CSSParser::allocToken(parser);
    for (CSSToken* token : spare)
        CSSParser::recycleToken(token);
    // This pointer is read after the parser's storage is gone, so the pool must not live inside
    // the parser object.
    const CSSTokenPool* pool = &parser->pool();

    EXPECT_FALSE(kept->isInlineBlock());
    EXPECT_EQ(textOf(kept), "keep");
    parser->~CSSParser();
    std::memset(storage, 0xab, sizeof(CSSParser));
    GC_FREE(storage);

    // The destructor switches the pool off. Both late releases then leave its counts at 0 instead
    // of storing blocks that no parser would hand out again.
    EXPECT_FALSE(pool->enabled);
    kept->release();
    fromCollector->release();
    EXPECT_EQ(pool->freeCount, 0u);
    EXPECT_EQ(pool->spareCount, 0u);
}

#ifndef NDEBUG
TEST_F(CSSParserTest, DestroyingTheParserWithAnInlineTokenOutIsCaught)
{
    // The statement runs in a child process, so the abort does not end the test run. The inner
    // scope destroys the parser while its token is still held.
    EXPECT_DEATH(
        {
            CSSToken* token;
            {
                CSSParser parser(nullptr);
                token = parser.startTokenizer(text("x"));
            }
            token->release();
        },
        "RELEASE_ASSERT");
}
#endif

TEST_F(CSSParserTest, PutBackAndPeek)
{
    CSSParser parser(nullptr);
    CSSTokenRef first(parser.startTokenizer(text(" a b")));
    EXPECT_EQ(first->type(), CSSToken::WhitespaceToken);
    parser.putBackToken();
    // The put-back whitespace comes back although whitespace is skipped.
    CSSTokenRef again(parser.nextToken(true));
    EXPECT_EQ(again.get(), first.get());

    CSSTokenRef a(parser.nextToken(true));
    EXPECT_EQ(textOf(a.get()), "a");
    parser.putBackToken();
    CSSTokenRef peeked(parser.peekToken(true));
    EXPECT_EQ(peeked.get(), a.get());
    CSSTokenRef stillWaiting(parser.nextToken(true));
    EXPECT_EQ(stillWaiting.get(), a.get());

    // Peeking passes over the whitespace to reach "b" but moves nothing: the current token is
    // still "a", and the next unskipped read returns that whitespace.
    CSSTokenRef b(parser.peekToken(true));
    EXPECT_EQ(textOf(b.get()), "b");
    EXPECT_EQ(parser.currentToken(), a.get());
    CSSTokenRef ws(parser.nextToken(false));
    EXPECT_EQ(ws->type(), CSSToken::WhitespaceToken);
}

TEST_F(CSSParserTest, MarksRewindAndDrop)
{
    CSSParser parser(nullptr);
    CSSTokenRef start(parser.startTokenizer(text("x a b c d")));
    parser.markPosition();
    CSSTokenRef a(parser.nextToken(true));
    CSSTokenRef(parser.nextToken(true));
    CSSTokenRef(parser.nextToken(true));
    EXPECT_TRUE(parser.hasMark());
    parser.rewindToMark();
    EXPECT_FALSE(parser.hasMark());
    // Rewinding restores the current token as well as the reading position, and uses up the mark.
    EXPECT_EQ(parser.currentToken(), start.get());
    CSSTokenRef again(parser.nextToken(true));
    EXPECT_EQ(textOf(again.get()), "a");

    parser.markPosition();
    CSSTokenRef(parser.nextToken(true));
    // Dropping gives up the mark but keeps the progress made, so "b" stays current.
    parser.dropMark();
    EXPECT_FALSE(parser.hasMark());
    EXPECT_EQ(textOf(parser.currentToken()), "b");
    // With no mark, rewinding and dropping do nothing.
    parser.rewindToMark();
    parser.dropMark();
    EXPECT_EQ(textOf(parser.currentToken()), "b");
    EXPECT_EQ(parser.tokenizer()->savedPositionCount(), 0u);

    // A token put back after the mark belongs to the abandoned reading.
    parser.markPosition();
    CSSTokenRef(parser.nextToken(true));
    CSSTokenRef(parser.nextToken(true));
    // The current token was "b" at the mark; "c" and "d" are read and "d" is put back. If the
    // rewind kept that token, the next read would give "d" instead of "c".
    parser.putBackToken();
    parser.rewindToMark();
    CSSTokenRef afterRewind(parser.nextToken(true));
    EXPECT_EQ(textOf(afterRewind.get()), "c");
}

TEST_F(CSSParserTest, SkipStatementAndSkipBlock)
{
    CSSParser parser(nullptr);
    CSSTokenRef(parser.startTokenizer(text("a { b ( } c ) } d")));
    // The first closing brace stands inside the open parenthesis and does not count. The statement
    // ends at the last one, which stays current.
    parser.skipStatement();
    EXPECT_TRUE(parser.currentToken()->isDelimiter('}'));
    CSSTokenRef d(parser.nextToken(true));
    EXPECT_EQ(textOf(d.get()), "d");

    CSSTokenRef(parser.startTokenizer(text("a ; b")));
    parser.skipStatement();
    EXPECT_TRUE(parser.currentToken()->isDelimiter(';'));

    CSSTokenRef(parser.startTokenizer(text("a } ; b")));
    // A closing brace with no opening one does not end the statement; the semicolon after it does.
    parser.skipStatement();
    EXPECT_TRUE(parser.currentToken()->isDelimiter(';'));

    CSSTokenRef(parser.startTokenizer(text("a f( ; ) ; b")));
    parser.skipStatement();
    CSSTokenRef rest(parser.nextToken(true));
    EXPECT_EQ(textOf(rest.get()), "b");

    CSSToken* token = parser.startTokenizer(text("( [ ) ] x"));
    // The variable itself moves on to the token after the block, and the caller releases that one.
    // The crossed brackets still end the block at the second closer, so "x" comes next.
    parser.skipBlock(token);
    EXPECT_EQ(token->type(), CSSToken::WhitespaceToken);
    token->release();
    CSSTokenRef x(parser.nextToken(true));
    EXPECT_EQ(textOf(x.get()), "x");

    token = parser.startTokenizer(text("y z"));
    // A token that opens no block is simply stepped over, so the call still moves forward by one.
    parser.skipBlock(token);
    EXPECT_EQ(token->type(), CSSToken::WhitespaceToken);
    token->release();
}

TEST_F(CSSParserTest, LastErrorAndNewTexts)
{
    CSSParser parser(nullptr);
    // Before any error the result is the empty string and not null, so callers can use it without
    // a check.
    EXPECT_EQ(parser.lastError(), String::emptyString);
    parser.setLastError("bad charset");
    EXPECT_TRUE(parser.lastError()->equals("bad charset"));
    CSSTokenRef first(parser.startTokenizer(text("one")));
    CSSTokenRef second(parser.startTokenizer(text("two")));
    EXPECT_EQ(textOf(second.get()), "two");
    EXPECT_EQ(parser.currentToken(), second.get());
}
