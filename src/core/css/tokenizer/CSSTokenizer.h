// Turns CSS text into tokens, one per request. Reads a String in place,
// whatever its unit width, and never copies it.
#pragma once

#include "core/css/tokenizer/CSSToken.h"

#include <gc/gc_allocator.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class CSSParser;
class String;

// Class bits of the code points below 256; anything above U+00FF counts as
// a name start and a name character.
enum CSSCharacterClass : uint8_t {
    kHexDigit = 0x01,
    kNameStart = 0x02,
    kNameChar = 0x04,
    kWhitespace = 0x08,
};
// Filled once when the library is loaded.
extern uint8_t cssCharacterClasses[256];

// Parsers keep theirs in collected memory (create); a tokenizer may also live
// on the stack.
class CSSTokenizer {
public:
    // parser: owner of the token pool, or null for collector blocks.
    CSSTokenizer(CSSParser* parser, String* source);
    static CSSTokenizer* create(CSSParser* parser, String* source);

    // A new token (reference count 1, owned by the caller); at the end of the
    // input a fresh EndOfInputToken on every call. In url mode an unquoted
    // url body is read as one StringToken.
    CSSToken* nextToken(bool urlMode = false);

    // The next code unit, advancing; -1 at the end (not advancing).
    int32_t readChar();

    // From now on tokens come from the collector, not from a parser's pool
    // (the parser is going away).
    void detachFromParser() { m_parser = nullptr; }

    size_t position() const { return m_position; }
    void setPosition(size_t position) { m_position = position; }
    size_t length() const { return m_length; }
    String* source() const { return m_source; }

    // The positions that the parser's marks and peeks push.
    void pushPosition() { m_savedPositions.push_back(m_position); }
    void popPosition()
    {
        m_position = m_savedPositions.back();
        m_savedPositions.pop_back();
    }
    void dropPosition() { m_savedPositions.pop_back(); }
    size_t savedPositionCount() const { return m_savedPositions.size(); }

private:
    template<typename Unit> CSSToken* readToken(bool urlMode);
    template<typename Unit> int32_t peekAt(size_t offset) const;
    // Code point of an escape after a backslash, or -1 for no character.
    template<typename Unit> int32_t consumeEscape();
    template<typename Unit> char32_t consumeHexEscape();
    // Appends a name to text; on an escape that empties the name, the text
    // is cut back to where the name began.
    template<typename Unit> void consumeName(char32_t first, CSSTokenString& text);
    template<typename Unit> CSSToken* consumeNumber(char32_t first);
    template<typename Unit> CSSToken* consumeString(char32_t quote);
    template<typename Unit> CSSToken* consumeUrlBody(char32_t first);
    template<typename Unit> void consumeComment();
    CSSToken* makeToken(CSSToken::Type);

    CSSParser* m_parser;
    String* m_source;
    int m_characterWidth;
    size_t m_length;
    const void* m_buffer;
    size_t m_position { 0 };
    std::vector<size_t, gc_allocator<size_t>> m_savedPositions;
};

} // namespace Quendril
