// A CSS token handed out by reference. Blocks come from a parser's pool (or
// from the collector when there is no parser) and go back to it when the
// last reference is released.
#pragma once

#include "core/css/tokenizer/CSSTokenString.h"
#include "core/css/tokenizer/CSSUnits.h"

#include <cstdint>
#include <cstring>

namespace Quendril {

struct CSSTokenPool;

class CSSToken {
public:
    // The numbers are compared directly by the grammars.
    enum Type : uint8_t {
        EndOfInputToken = 0,
        WhitespaceToken = 1,
        StringToken = 2,
        CommentToken = 3,
        NumberToken = 4,
        IdentToken = 5,
        FunctionToken = 6,
        AtKeywordToken = 7,
        IncludeMatchToken = 8,
        DashMatchToken = 9,
        PrefixMatchToken = 10,
        SuffixMatchToken = 11,
        SubstringMatchToken = 12,
        DelimiterToken = 13,
        DimensionToken = 14,
        PercentageToken = 15,
        CommentDelimiterToken = 17,
    };
    enum Flags : uint8_t {
        HasText = 1,
        IsNonInteger = 2,
        // A quoted string that ran to the end of its line or input.
        IsUnterminatedString = 4,
        // An unterminated string that ran to the end of the input (not of
        // a line): the end of the input closes it.
        EndsAtInputEnd = 8,
    };

    CSSToken() = default;
    CSSToken(const CSSToken&) = delete;
    CSSToken& operator=(const CSSToken&) = delete;

    Type type() const { return static_cast<Type>(m_type); }
    uint8_t unit() const { return m_unit; }
    CSSUnit cssUnit() const { return static_cast<CSSUnit>(m_unit); }
    bool hasText() const { return m_flags & HasText; }
    bool isNonInteger() const { return m_flags & IsNonInteger; }
    bool endsAtInputEnd() const { return m_flags & EndsAtInputEnd; }
    // A quoted string token keeps its quotes around its resolved text, which
    // may itself hold the quote character: the value lies between the first
    // code point and the closing quote, when there is one.
    void stringValueRange(size_t& start, size_t& end) const
    {
        size_t length = m_text.length();
        bool quoted = length && (m_text[0] == '"' || m_text[0] == '\'');
        start = quoted ? 1 : 0;
        end = quoted && !(m_flags & IsUnterminatedString) && length >= 2 ? length - 1 : length;
    }
    const CSSTokenString& text() const { return m_text; }
    CSSTokenString& text() { return m_text; }
    // Number, percentage and dimension tokens.
    float number() const
    {
        float value;
        std::memcpy(&value, &m_value, sizeof(value));
        return value;
    }
    // Delimiter and whitespace tokens.
    char32_t codePoint() const { return m_value; }
    bool isDelimiter(char32_t c) const { return m_type == DelimiterToken && m_value == c; }
    uint32_t refCount() const { return m_refCount; }
    // The block is one of a parser's own inline blocks.
    bool isInlineBlock() const { return m_isInlineBlock; }

    void retain() { ++m_refCount; }
    // The last release hands the block back to its pool (the count stays 1;
    // the next user sets it anew).
    void release();

private:
    friend class CSSTokenizer;
    friend class CSSParser;

    void setNumber(float value) { std::memcpy(&m_value, &value, sizeof(value)); }

    uint32_t m_refCount { 1 };
    uint8_t m_type { EndOfInputToken };
    uint8_t m_unit { 0 };
    uint8_t m_flags { 0 };
    bool m_isInlineBlock { false };
    // The pool the block returns to; null for blocks made without a parser.
    CSSTokenPool* m_pool { nullptr };
    CSSTokenString m_text;
    uint32_t m_value { 0 };
};

// Tests on a token pointer as the parsers walk a token list, where null stands
// for the end of the input.
inline bool isTokenOfType(const CSSToken* token, CSSToken::Type type)
{
    return token && token->type() == type;
}

inline bool isEndOfTokens(const CSSToken* token)
{
    return !token || token->type() == CSSToken::EndOfInputToken;
}

// Holds one reference to a token and releases it when it goes.
class CSSTokenRef {
public:
    CSSTokenRef() = default;
    // Takes over a reference the caller owns.
    explicit CSSTokenRef(CSSToken* adopted)
        : m_token(adopted)
    {
    }
    CSSTokenRef(const CSSTokenRef& other)
        : m_token(other.m_token)
    {
        if (m_token)
            m_token->retain();
    }
    CSSTokenRef(CSSTokenRef&& other) noexcept
        : m_token(other.m_token)
    {
        other.m_token = nullptr;
    }
    CSSTokenRef& operator=(CSSTokenRef other) noexcept
    {
        CSSToken* old = m_token;
        m_token = other.m_token;
        other.m_token = old;
        return *this;
    }
    ~CSSTokenRef()
    {
        if (m_token)
            m_token->release();
    }

    CSSToken* get() const { return m_token; }
    CSSToken* operator->() const { return m_token; }
    CSSToken& operator*() const { return *m_token; }
    explicit operator bool() const { return m_token; }
    // Gives up the reference to the caller.
    CSSToken* leak()
    {
        CSSToken* token = m_token;
        m_token = nullptr;
        return token;
    }

private:
    CSSToken* m_token { nullptr };
};

} // namespace Quendril
