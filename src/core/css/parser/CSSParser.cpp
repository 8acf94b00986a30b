#include "core/css/parser/CSSParser.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "platform/logging/Assertions.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <string>

namespace Quendril {

CSSParser::CSSParser(Document* owner)
    : m_owner(owner)
    , m_lastError(String::emptyString)
{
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
    if (m_current)
        m_current->release();
    if (m_lookAhead)
        m_lookAhead->release();
    m_current = m_lookAhead = nullptr;
    for (const Mark& mark : m_marks) {
        if (mark.current)
            mark.current->release();
        if (mark.lookAhead)
            mark.lookAhead->release();
    }
    m_marks.clear();
    // Tokens from the inline blocks must not outlive the parser; holders
    // that keep a token use detachToken.
    ASSERT(!m_pool->inlineBlocksOut);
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
    if (pool->freeCount < CSSTokenPool::inlineCount) {
        pool->freeTokens[pool->freeCount++] = token;
        return;
    }
    if (pool->spareCount == pool->spareCapacity) {
        // The smallest power of two strictly greater than the new count.
        size_t capacity = 1;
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

void CSSToken::release()
{
    if (m_refCount == 1) {
        CSSParser::recycleToken(this);
        return;
    }
    --m_refCount;
}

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
    m_current = nullptr;
    m_tokenizer->pushPosition();
    CSSToken* token = nextToken(skipWhitespace, skipComments, false);
    m_tokenizer->popPosition();
    setCurrent(savedCurrent);
    return token;
}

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
    if (m_lookAhead)
        m_lookAhead->retain();
    m_marks.push_back({ m_current, m_lookAhead });
    m_tokenizer->pushPosition();
}

void CSSParser::rewindToMark()
{
    if (!hasMark())
        return;
    m_tokenizer->popPosition();
    Mark mark = m_marks.back();
    m_marks.pop_back();
    setCurrent(mark.current);
    if (m_lookAhead)
        m_lookAhead->release();
    m_lookAhead = mark.lookAhead;
}

void CSSParser::dropMark()
{
    if (!hasMark())
        return;
    m_tokenizer->dropPosition();
    const Mark& mark = m_marks.back();
    if (mark.current)
        mark.current->release();
    if (mark.lookAhead)
        mark.lookAhead->release();
    m_marks.pop_back();
}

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

void CSSParser::skipStatement(bool insideBlock)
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
        } else if (c == '}' && open.empty() && insideBlock) {
            putBackToken();
            return;
        } else if (c == ')' || c == ']' || c == '}') {
            char partner = c == ')' ? '(' : c == ']' ? '[' : '{';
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

bool CSSParser::beginsWithIdentifier(String* text)
{
    CSSTokenizer tokenizer(nullptr, text);
    CSSTokenRef token(tokenizer.nextToken(false));
    return token->type() == CSSToken::IdentToken;
}

namespace {

bool isASCIIHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// A name's text holds its escapes resolved. A code point that cannot stand
// in a name as it is (white space, punctuation, a leading digit) is escaped
// again, so that the value text reads back as the same one name and not as
// other words ("\0020red" is no colour keyword).
void appendNameText(const CSSTokenString& text, size_t end, CSSTokenString& out)
{
    static const char hexDigits[] = "0123456789abcdef";
    for (size_t j = 0; j < end; ++j) {
        char32_t c = text[j];
        bool digit = c >= '0' && c <= '9';
        bool nameChar = c >= 0x80 || digit || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-' || c == '_';
        bool leadingDigit = digit && (j == 0 || (j == 1 && text[0] == '-'));
        if (nameChar && !leadingDigit) {
            out.append(c);
            continue;
        }
        out.append('\\');
        char hex[8];
        int length = 0;
        do {
            hex[length++] = hexDigits[c & 0xf];
            c >>= 4;
        } while (c);
        while (length)
            out.append(static_cast<char32_t>(hex[--length]));
        if (j + 1 < end && (isASCIIHexDigit(text[j + 1]) || text[j + 1] == ' '))
            out.append(' ');
    }
}

void appendTokenText(const CSSToken* token, CSSTokenString& out)
{
    if (!token->hasText())
        return;
    const CSSTokenString& text = token->text();
    if (token->type() == CSSToken::IdentToken) {
        appendNameText(text, text.length(), out);
        return;
    }
    if (token->type() == CSSToken::FunctionToken) {
        // The name, then its "(".
        appendNameText(text, text.length() - 1, out);
        out.append('(');
        return;
    }
    if (token->type() == CSSToken::StringToken && text.length() && (text[0] == '"' || text[0] == '\'')) {
        // The text holds the string's escapes resolved. A string that holds
        // its own quote but not the other kind is written between quotes of
        // the other kind, so that the value text keeps it one string. The
        // end of the input closes a string that ran to it.
        size_t start;
        size_t end;
        token->stringValueRange(start, end);
        char32_t quote = text[0];
        char32_t other = quote == '"' ? '\'' : '"';
        bool hasQuote = false;
        bool hasOther = false;
        for (size_t j = start; j < end; ++j) {
            hasQuote |= text[j] == quote;
            hasOther |= text[j] == other;
        }
        if (hasQuote && !hasOther)
            quote = other;
        out.append(quote);
        for (size_t j = start; j < end; ++j)
            out.append(text[j]);
        if (end < text.length() || token->endsAtInputEnd())
            out.append(quote);
        return;
    }
    for (size_t j = 0; j < text.length(); ++j)
        out.append(text[j]);
}

} // namespace

void cssTokensToText(CSSToken* const* tokens, size_t count, CSSTokenString& out)
{
    out.clear();
    auto isSpaceOrComment = [](const CSSToken* token) {
        return token->type() == CSSToken::WhitespaceToken || token->type() == CSSToken::CommentToken;
    };
    for (size_t i = 0; i < count; ++i) {
        // A comment between two tokens keeps them apart ("1/**/0px" is two
        // numbers, not "10px").
        if (tokens[i]->type() == CSSToken::CommentToken) {
            if (i && i + 1 < count && !isSpaceOrComment(tokens[i - 1]) && !isSpaceOrComment(tokens[i + 1]))
                out.append(' ');
            continue;
        }
        appendTokenText(tokens[i], out);
    }
}

namespace {

bool isOpener(const CSSToken* token)
{
    return token->isDelimiter('(') || token->isDelimiter('[') || token->isDelimiter('{');
}

bool isCloser(const CSSToken* token)
{
    return token->isDelimiter(')') || token->isDelimiter(']') || token->isDelimiter('}');
}

char32_t openerOf(char32_t closer)
{
    return closer == ')' ? '(' : closer == ']' ? '[' : '{';
}

// The bracket stack of the declaration grammar: "(", "[", "{", and "u" for
// an open url( function.
constexpr char kUrlOpener = 'u';

bool isUrlFunction(const CSSToken* token)
{
    return token->type() == CSSToken::FunctionToken && token->text().equalsIgnoringASCIICase("url(");
}

} // namespace

void CSSParser::skipBadDeclaration(CSSToken* first)
{
    std::string open;
    bool urlMode = false;
    CSSTokenRef token(first);
    first->retain();
    while (token->type() != CSSToken::EndOfInputToken) {
        if (open.empty() && token->isDelimiter(';'))
            return;
        if (open.empty() && token->isDelimiter('}')) {
            putBackToken();
            return;
        }
        if (isOpener(token.get())) {
            open.push_back(static_cast<char>(token->codePoint()));
        } else if (isCloser(token.get()) && !open.empty()) {
            char32_t closer = token->codePoint();
            if (open.back() == static_cast<char>(openerOf(closer))) {
                open.pop_back();
            } else if (closer == ')' && open.back() == kUrlOpener) {
                open.pop_back();
                urlMode = false;
            }
        } else if (token->type() == CSSToken::FunctionToken) {
            if (isUrlFunction(token.get())) {
                open.push_back(kUrlOpener);
                urlMode = true;
            } else {
                open.push_back('(');
            }
        }
        // A quoted url( address is an ordinary token here: only this
        // declaration is skipped, never the rest of the text.
        token = CSSTokenRef(urlMode ? nextToken(true, true, true) : nextToken(false, false, false));
    }
}

void CSSParser::readDeclarationValue(CSSToken* first, CSSTokenString& out, bool& markHeld, bool& badUrl)
{
    // In scanned memory: once the parser has moved past them, these tokens
    // are held by nothing else the collector can see.
    std::vector<CSSToken*, gc_allocator<CSSToken*>> collected;
    // The quoted addresses of url( functions: their tokens hold the address
    // with its escapes resolved, so the text escapes the quote and "\"
    // again, for the value reader to take the address back whole.
    std::vector<size_t> quotedAddresses;
    auto finish = [&] {
        cssTokensToText(collected.data(), collected.size(), out);
        if (!quotedAddresses.empty()) {
            out.clear();
            size_t next = 0;
            for (size_t i = 0; i < collected.size(); ++i) {
                const CSSToken* token = collected[i];
                if (!token->hasText())
                    continue;
                const CSSTokenString& text = token->text();
                if (next < quotedAddresses.size() && quotedAddresses[next] == i) {
                    ++next;
                    size_t start;
                    size_t end;
                    token->stringValueRange(start, end);
                    char32_t quote = text[0];
                    out.append(quote);
                    for (size_t j = start; j < end; ++j) {
                        if (text[j] == quote || text[j] == '\\')
                            out.append('\\');
                        out.append(text[j]);
                    }
                    for (size_t j = end; j < text.length(); ++j)
                        out.append(text[j]);
                    if (token->endsAtInputEnd())
                        out.append(quote);
                    continue;
                }
                appendTokenText(token, out);
            }
        }
        for (CSSToken* token : collected)
            token->release();
    };
    std::string open;
    bool urlMode = false;
    unsigned urlReads = 0;
    badUrl = false;
    CSSTokenRef token(first);
    first->retain();
    while (token->type() != CSSToken::EndOfInputToken) {
        bool stackEmpty = open.empty();
        if (stackEmpty && (token->isDelimiter('!') || token->isDelimiter(';')))
            break;
        if (stackEmpty && token->isDelimiter('}')) {
            if (collected.empty()) {
                finish();
                return;
            }
            putBackToken();
            break;
        }
        // A ")" that closes nothing ends the value (a condition of @supports
        // closes its declaration so). A "]" that closes nothing is part of
        // the value (which no property accepts then): it does not end the
        // declaration.
        if (isOpener(token.get())) {
            open.push_back(static_cast<char>(token->codePoint()));
        } else if (stackEmpty && token->isDelimiter(')')) {
            finish();
            return;
        } else if (isCloser(token.get()) && !stackEmpty) {
            char32_t closer = token->codePoint();
            if (open.back() == static_cast<char>(openerOf(closer))) {
                open.pop_back();
            } else if (closer == ')' && open.back() == kUrlOpener) {
                open.pop_back();
                // An unquoted address is one word; more words before the
                // ")" make the declaration bad. Either way the url( ends
                // here, so the rest of the text is read normally.
                if (urlReads > 2)
                    badUrl = true;
                urlMode = false;
                urlReads = 0;
            }
        } else if (token->type() == CSSToken::FunctionToken) {
            if (token->text().equals("url(")) {
                open.push_back(kUrlOpener);
                urlMode = true;
                urlReads = 0;
            } else {
                open.push_back('(');
            }
        }
        if (urlMode && token->type() == CSSToken::StringToken && token->text().length()
            && (token->text()[0] == '"' || token->text()[0] == '\''))
            quotedAddresses.push_back(collected.size());
        // A comment is kept (without text) only after the first token: it
        // still separates the tokens on its two sides.
        if (token->type() != CSSToken::CommentToken || !collected.empty()) {
            token->retain();
            collected.push_back(token.get());
        }
        if (urlMode) {
            token = CSSTokenRef(nextToken(true, true, true));
            ++urlReads;
        } else {
            token = CSSTokenRef(nextToken(false, false, false));
        }
    }
    // The end of the input closes every bracket and url( still open,
    // innermost first (a string that ran to it is closed with its text).
    bool atInputEnd = token->type() == CSSToken::EndOfInputToken;
    finish();
    if (atInputEnd && !out.isEmpty()) {
        for (auto opener = open.rbegin(); opener != open.rend(); ++opener)
            out.append(*opener == '[' ? ']' : *opener == '{' ? '}' : ')');
    }
    // A value with text is final: the declaration's mark goes here. An empty
    // one (no tokens, or only tokens without text such as "~=" or "-->")
    // keeps it, so that the bad declaration is skipped from its name.
    if (!out.isEmpty() && markHeld) {
        dropMark();
        markHeld = false;
    }
}

namespace {

struct DeclarationStore {
    CSSStyleDeclaration* declaration;
    CSSStyleValuePair::KeyKind key;
    bool important;
};

void storeValue(const char* bytes, size_t length, void* data)
{
    auto* store = static_cast<DeclarationStore*>(data);
    store->declaration->setPropertyInternal(store->key, bytes, length, store->important);
}

void lookUpName(const char* bytes, size_t length, void* data)
{
    *static_cast<CSSStyleValuePair::KeyKind*>(data) = CSSStyleDeclaration::lookupKeyKind(bytes, length);
}

} // namespace

int CSSParser::parseDeclaration(CSSToken* first, CSSStyleDeclaration* declaration, bool acceptDescriptors)
{
    markPosition();
    bool markHeld = true;
    auto releaseMark = [&] {
        if (markHeld)
            dropMark();
        markHeld = false;
    };
    auto skip = [&] {
        // Only this declaration's own mark may be rewound, never an
        // enclosing one.
        if (markHeld)
            rewindToMark();
        markHeld = false;
        skipBadDeclaration(first);
        return 0;
    };

    if (first->type() == CSSToken::CommentToken) {
        releaseMark();
        return 0;
    }
    if (first->type() != CSSToken::IdentToken)
        return skip();
    {
        CSSTokenRef colon(nextToken(true, true, false));
        if (!colon->isDelimiter(':'))
            return skip();
    }
    CSSTokenString valueText;
    bool badUrl;
    {
        CSSTokenRef valueStart(nextToken(true, true, false));
        readDeclarationValue(valueStart.get(), valueText, markHeld, badUrl);
    }
    // An empty value keeps the mark, so the skip can rewind to the name.
    if (valueText.isEmpty())
        return skip();
    if (badUrl) {
        releaseMark();
        if (m_current && m_current->isDelimiter('!'))
            skipBadDeclaration(m_current);
        return 0;
    }

    bool important = false;
    if (m_current && m_current->isDelimiter('!')) {
        CSSTokenRef word(nextToken(true, true, false));
        if (word->type() != CSSToken::IdentToken || !word->text().equalsIgnoringASCIICase("important")) {
            releaseMark();
            return 0;
        }
        important = true;
        CSSTokenRef after(nextToken(true, true, false));
        if (after->isDelimiter('}')) {
            putBackToken();
        } else if (!after->isDelimiter(';') && after->type() != CSSToken::EndOfInputToken) {
            releaseMark();
            return 0;
        }
    }

    releaseMark();
    const CSSTokenString& name = first->text();
    if (!name.isAllASCII()) {
        QUENDRIL_LOG_ERROR("CSSParser: Unsupported property: %s", name.toString()->toUTF8String().c_str());
        return 0;
    }
    CSSStyleValuePair::KeyKind key = CSSStyleValuePair::KeyKind::None;
    name.withASCIIBytes(lookUpName, &key);
    if (key == CSSStyleValuePair::KeyKind::None)
        return 0;
    if (key == CSSStyleValuePair::KeyKind::Src && !acceptDescriptors)
        return 0;
    if (key == CSSStyleValuePair::KeyKind::Custom) {
        String* atom = name.toAtomicString(AtomicStringTable::current());
        std::string value = valueText.toString()->toUTF8String();
        declaration->setCustomProperty(AtomicString(atom), String::fromUTF8(value));
        return 0;
    }
    DeclarationStore store { declaration, key, important };
    valueText.withUTF8Bytes(storeValue, &store);
    return 0;
}

int CSSParser::parseDeclarationBlock(CSSStyleDeclaration* declaration, bool& blockSeen, bool& stopAll,
    bool haveSelectors, bool selectorsValid, bool selectorOnly)
{
    auto readBlock = [&](bool reportStop) {
        CSSTokenRef token(nextToken(true, true, false));
        while (token->type() != CSSToken::EndOfInputToken && !token->isDelimiter('}')) {
            int result = parseDeclaration(token.get(), declaration, false);
            if (result == 1 && reportStop) {
                blockSeen = true;
                stopAll = true;
                return false;
            }
            token = CSSTokenRef(nextToken(true, true, false));
        }
        return true;
    };

    if (haveSelectors) {
        if (m_current && m_current->isDelimiter('{')) {
            if (readBlock(true))
                blockSeen = true;
        } else if (selectorOnly) {
            blockSeen = true;
        }
        return 0;
    }
    if (selectorsValid)
        return 0;
    if (selectorOnly) {
        dropMark();
        return 2;
    }
    while (true) {
        CSSTokenRef token(nextToken(true, true, false));
        if (token->type() == CSSToken::EndOfInputToken)
            break;
        if (token->isDelimiter('{')) {
            readBlock(false);
            break;
        }
    }
    dropMark();
    return 2;
}

void CSSParser::parseDeclarationList(String* text, CSSStyleDeclaration* declaration)
{
    CSSTokenRef token(startTokenizer(text));
    if (token->type() == CSSToken::WhitespaceToken)
        token = CSSTokenRef(nextToken(true, true, false));
    while (token->type() != CSSToken::EndOfInputToken) {
        // A "}" has no block to close in a list: it is consumed, so that the
        // grammar (which leaves it waiting) cannot meet it again.
        if (!token->isDelimiter('}'))
            parseDeclaration(token.get(), declaration, false);
        token = CSSTokenRef(nextToken(true, true, false));
    }
}

} // namespace Quendril
