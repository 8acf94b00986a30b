/*
 * Hands out the tokens of a CSS text one at a time, with one token of put-back, peeking and a
 * stack of marks to go back to. startTokenizer comes first, since reading, peeking and marking go
 * through the tokenizer it creates. Tokens are reference counted: the parser holds one reference
 * to the current token, and the caller gets another that it has to release. A token whose last
 * reference goes returns to the pool, from where allocToken hands it out again before asking the
 * collector for memory.
 */
#include "core/style/CSSParser.h"

#include "core/util/Assertions.h"
#include "core/util/String.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <string>

namespace Quendril {

CSSParser::CSSParser(Document* owner)
    : m_owner(owner)
    , m_lastError(String::emptyString)
{
    // The pool is a collected object of its own, not a member, because a token can outlive the
    // parser and its last release still reads the pool's enabled flag.
    m_pool = new (GC_MALLOC(sizeof(CSSTokenPool))) CSSTokenPool();
    RELEASE_ASSERT(m_pool);
    for (size_t i = 0; i < CSSTokenPool::inlineCount; ++i) {
        CSSToken& block = m_inlineTokens[i];
        block.m_isInlineBlock = true;
        block.m_pool = m_pool;
        m_pool->freeTokens[i] = &block;
    }
    m_pool->freeCount = CSSTokenPool::inlineCount;
}

CSSParser::~CSSParser()
{
    // The parser's own references go while the pool is still enabled, so that recycleToken counts
    // their inline blocks back in before the assertion below.
    if (m_current)
        m_current->release();
    if (m_lookAhead)
        m_lookAhead->release();
    m_current = m_lookAhead = nullptr;
    for (CSSToken* token : m_markedTokens) {
        if (token)
            token->release();
    }
    m_markedTokens.clear();
    // Tokens from the inline blocks must not outlive the parser; holders
    // that keep a token use detachToken.
    ASSERT(!m_pool->inlineBlocksOut);
    // From here on recycleToken ignores tokens of this pool, so a detached token released later is
    // left to the collector.
    m_pool->enabled = false;
    m_pool->freeCount = 0;
    if (m_tokenizer)
        m_tokenizer->detachFromParser();
    if (m_pool->spareTokens)
        GC_FREE(m_pool->spareTokens);
    m_pool->spareTokens = nullptr;
    m_pool->spareCount = m_pool->spareCapacity = 0;
}

CSSToken* CSSParser::newCollectorToken(CSSTokenPool* pool)
{
    void* memory = GC_MALLOC(sizeof(CSSToken));
    RELEASE_ASSERT(memory);
    CSSToken* token = new (memory) CSSToken();
    token->m_pool = pool;
    return token;
}

// Prefers the most recently recycled token. A reused token still has its old type, value and text,
// so the caller has to set them. Without a parser the token has no pool and is not recycled.
CSSToken* CSSParser::allocToken(CSSParser* parser)
{
    if (!parser)
        return newCollectorToken(nullptr);
    CSSTokenPool* pool = parser->m_pool;
    CSSToken* token;
    if (pool->freeCount)
        token = pool->freeTokens[--pool->freeCount];
    else if (pool->spareCount)
        token = pool->spareTokens[--pool->spareCount];
    else
        return newCollectorToken(pool);
    if (token->m_isInlineBlock)
        ++pool->inlineBlocksOut;
    return token;
}

void CSSParser::recycleToken(CSSToken* token)
{
    CSSTokenPool* pool = token->m_pool;
    if (!pool || !pool->enabled)
        return;
    if (token->m_isInlineBlock)
        --pool->inlineBlocksOut;
    // Both lists mix inline and collected tokens: the free list fills up first, the spare list
    // takes the overflow.
    if (pool->freeCount < CSSTokenPool::inlineCount) {
        pool->freeTokens[pool->freeCount++] = token;
        return;
    }
    if (pool->spareCount == pool->spareCapacity) {
        // The smallest power of two strictly greater than the new count.
        size_t capacity = 1;
        // With 0 spare tokens this gives room for 2, with 2 for 4, with 4 for 8.
        while (capacity <= pool->spareCount + 1)
            capacity <<= 1;
        CSSToken** blocks = static_cast<CSSToken**>(GC_MALLOC(capacity * sizeof(CSSToken*)));
        RELEASE_ASSERT(blocks);
        if (pool->spareTokens) {
            std::memcpy(blocks, pool->spareTokens, pool->spareCount * sizeof(CSSToken*));
            GC_FREE(pool->spareTokens);
        }
        pool->spareTokens = blocks;
        pool->spareCapacity = capacity;
    }
    pool->spareTokens[pool->spareCount++] = token;
}

// The last release leaves the count at 1, so that a token taken from the pool already carries the
// one reference of its new holder.
void CSSToken::release()
{
    if (m_refCount == 1) {
        CSSParser::recycleToken(this);
        return;
    }
    --m_refCount;
}

// Gives the caller a reference of its own that may outlive the parser. An inline block is part of
// the parser's memory, so it is copied; other tokens are just retained. The caller's reference to
// the original stays its own to release.
CSSToken* CSSParser::detachToken(CSSToken* token)
{
    if (!token->m_isInlineBlock) {
        token->retain();
        return token;
    }
    CSSToken* copy = newCollectorToken(m_pool);
    copy->m_type = token->m_type;
    copy->m_unit = token->m_unit;
    copy->m_flags = token->m_flags;
    copy->m_value = token->m_value;
    copy->m_text.copyFrom(token->m_text);
    return copy;
}

// Takes over the caller's reference without retaining it; null just clears the current token.
void CSSParser::setCurrent(CSSToken* adopted)
{
    if (m_current)
        m_current->release();
    m_current = adopted;
}

CSSToken* CSSParser::startTokenizer(String* text)
{
    if (m_lookAhead)
        m_lookAhead->release();
    m_lookAhead = nullptr;
    setCurrent(nullptr);
    m_tokenizer = CSSTokenizer::create(this, text);
    return nextToken(false, false, false);
}

// A put-back token is returned as it is: the skip flags and urlMode apply only to tokens read from
// the tokenizer. The end of input is neither white space nor a comment, so the loop stops there.
CSSToken* CSSParser::nextToken(bool skipWhitespace, bool skipComments, bool urlMode)
{
    if (m_lookAhead) {
        setCurrent(m_lookAhead);
        m_lookAhead = nullptr;
        m_current->retain();
        return m_current;
    }
    while (true) {
        setCurrent(m_tokenizer->nextToken(urlMode));
        CSSToken::Type type = m_current->type();
        if ((skipWhitespace && type == CSSToken::WhitespaceToken) || (skipComments && type == CSSToken::CommentToken))
            continue;
        m_current->retain();
        return m_current;
    }
}

CSSToken* CSSParser::peekToken(bool skipWhitespace, bool skipComments)
{
    if (m_lookAhead) {
        m_lookAhead->retain();
        return m_lookAhead;
    }
    CSSToken* savedCurrent = m_current;
    // Cleared without a release, so that nextToken's setCurrent does not drop the saved token. The
    // setCurrent below puts it back and gives up the parser's reference to the peeked one, leaving
    // only the caller's.
    m_current = nullptr;
    m_tokenizer->pushPosition();
    CSSToken* token = nextToken(skipWhitespace, skipComments, false);
    m_tokenizer->popPosition();
    setCurrent(savedCurrent);
    return token;
}

// The token stays current and becomes the look-ahead as well, each holding a reference. There is
// room for one token only.
void CSSParser::putBackToken()
{
    if (!m_current)
        return;
    if (m_lookAhead)
        m_lookAhead->release();
    m_current->retain();
    m_lookAhead = m_current;
}

void CSSParser::markPosition()
{
    if (m_current)
        m_current->retain();
    // A null current token is pushed too, so that this stack and the tokenizer's positions keep
    // the same depth.
    m_markedTokens.push_back(m_current);
    m_tokenizer->pushPosition();
}

void CSSParser::rewindToMark()
{
    if (!hasMark())
        return;
    m_tokenizer->popPosition();
    // The mark's reference passes to the current token, hence no release before the pop.
    setCurrent(m_markedTokens.back());
    m_markedTokens.pop_back();
}

void CSSParser::dropMark()
{
    if (!hasMark())
        return;
    m_tokenizer->dropPosition();
    if (CSSToken* token = m_markedTokens.back())
        token->release();
    m_markedTokens.pop_back();
}

// Expects token at the opening bracket and leaves it at the token after the closing one: in "(a)b"
// the depth goes 1, 1, 0 and token ends as b. A function token counts as an opening bracket. One
// depth serves the three bracket types, and a token that is no bracket is skipped alone.
void CSSParser::skipBlock(CSSToken*& token)
{
    int depth = 0;
    while (true) {
        if (token->type() == CSSToken::FunctionToken || token->isDelimiter('(') || token->isDelimiter('[')
            || token->isDelimiter('{'))
            ++depth;
        else if (token->isDelimiter(')') || token->isDelimiter(']') || token->isDelimiter('}'))
            --depth;
        token->release();
        token = nextToken(false, true, false);
        if (!depth || token->type() == CSSToken::EndOfInputToken)
            return;
    }
}

// Reads up to and including a semicolon outside brackets or the brace that closes the outermost
// block. In "a { b; } c" the inner semicolon is passed over, the brace ends the statement and c is
// still unread.
void CSSParser::skipStatement()
{
    std::string open;
    while (true) {
        CSSTokenRef token(nextToken(false, true, false));
        if (token->type() == CSSToken::EndOfInputToken)
            return;
        if (token->type() == CSSToken::FunctionToken) {
            open.push_back('(');
            continue;
        }
        if (token->type() != CSSToken::DelimiterToken)
            continue;
        char32_t c = token->codePoint();
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(static_cast<char>(c));
        } else if (c == ')' || c == ']' || c == '}') {
            char partner = c == ')' ? '(' : c == ']' ? '[' : '{';
            // A closing bracket that does not pair with the innermost open one is passed over.
            if (!open.empty() && open.back() == partner) {
                open.pop_back();
                if (c == '}' && open.empty())
                    return;
            }
        } else if (c == ';' && open.empty()) {
            return;
        }
    }
}

void CSSParser::setLastError(const char* text)
{
    m_lastError = String::fromASCII(text, std::strlen(text));
}

// Looks at the first token only, with a tokenizer of its own, so the state of a running parse is
// untouched.
bool CSSParser::beginsWithIdentifier(String* text)
{
    CSSTokenizer tokenizer(nullptr, text);
    CSSTokenRef token(tokenizer.nextToken(false));
    return token->type() == CSSToken::IdentToken;
}

} // namespace Quendril
