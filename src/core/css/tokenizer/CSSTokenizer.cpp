/*
 * Cuts CSS source into tokens with a few units of lookahead. nextToken() picks the readToken()
 * instance for the source's unit width; that function chooses the token kind from the first units,
 * in an order of tests that matters, and a consume function reads the rest. They all share
 * m_position, which is already past the first unit when a consumer starts, so the name, number,
 * string and url readers get that unit as an argument. peekAt() answers -1 past the end, and the
 * name tests accept that value, so loops over names check the position themselves.
 */
#include "core/css/tokenizer/CSSTokenizer.h"

#include "core/css/parser/CSSParser.h"
#include "platform/logging/Assertions.h"
#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace Quendril {

uint8_t cssCharacterClasses[256];

namespace {

// Fills the class table when the library is loaded.
struct CSSCharacterClassesInitializer {
    CSSCharacterClassesInitializer()
    {
        std::memset(cssCharacterClasses, 0, sizeof(cssCharacterClasses));
        for (int c = '0'; c <= '9'; ++c)
            cssCharacterClasses[c] = kHexDigit | kNameChar;
        for (int c = 'A'; c <= 'Z'; ++c) {
            bool hex = c <= 'F';
            cssCharacterClasses[c] = (hex ? kHexDigit : 0) | kNameStart | kNameChar;
            cssCharacterClasses[c + 32] = cssCharacterClasses[c];
        }
        cssCharacterClasses[static_cast<int>('_')] = kNameStart | kNameChar;
        // A "-" does not start a name by itself: the callers look at the unit after it, so that
        // "-5" stays a number and "-a" becomes a name.
        cssCharacterClasses[static_cast<int>('-')] = kNameChar;
        // consumeName() deals with a backslash before it asks for name characters, so the start
        // bit is enough.
        cssCharacterClasses[static_cast<int>('\\')] = kNameStart;
        // U+0080 to U+00A0 get no class at all, so readToken() turns each of them into a
        // delimiter.
        for (int c = 0xa1; c <= 0xff; ++c)
            cssCharacterClasses[c] = kNameStart | kNameChar;
        for (int c : { 0x09, 0x0a, 0x0c, 0x0d, 0x20 })
            cssCharacterClasses[c] = kWhitespace;
    }
};
CSSCharacterClassesInitializer characterClassesInitializer;

// A code unit (or -1 for the end of the input) against a class: everything
// above U+00FF, and the end, is a name start and a name character.
inline bool isAboveLatin1(int32_t c)
{
    return c < 0 || c > 0xff;
}
inline bool hasClass(int32_t c, uint8_t bits)
{
    return c >= 0 && c <= 0xff && (cssCharacterClasses[c] & bits);
}
inline bool isNameStart(int32_t c)
{
    return isAboveLatin1(c) || hasClass(c, kNameStart);
}
inline bool isNameChar(int32_t c)
{
    return isAboveLatin1(c) || hasClass(c, kNameChar);
}
inline bool isDigit(int32_t c)
{
    return c >= '0' && c <= '9';
}
inline bool isHexDigit(int32_t c)
{
    return hasClass(c, kHexDigit);
}
inline bool isWhitespace(int32_t c)
{
    return hasClass(c, kWhitespace);
}
inline int hexDigitValue(int32_t c)
{
    if (c <= '9')
        return c - '0';
    // Valid only after isHexDigit(). Setting bit 0x20 lowers the letter: 'B' becomes 'b', and 'b'
    // - 'a' + 10 is 11.
    return (c | 0x20) - 'a' + 10;
}

// The number text as strtod reads it (an optional sign, digits, at most one
// "."). Up to 15 significant digits the quotient of two exact doubles is
// already the correctly rounded value; longer texts go to strtod.
double numberTextToDouble(const CSSTokenString& text, size_t length)
{
    // Powers of ten up to 1e22 are exact as doubles, which the quotient below depends on.
    static const double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
        1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    for (; i < length; ++i) {
        char32_t c = text[i];
        if (c == '.') {
            inFraction = true;
            continue;
        }
        fractionDigits += inFraction;
        // Leading zeros do not count as significant digits, but zeros after the point still count
        // as fraction digits: "0.05" gives mantissa 5, one digit and two fraction digits.
        if (mantissa || c != '0') {
            mantissa = mantissa * 10 + (c - '0');
            ++digits;
        }
        // Leaving the loop here keeps i below length even at the last character, which is how the
        // test below knows that the short way failed. It also keeps fractionDigits inside the
        // table.
        if (digits > 15 || fractionDigits > 22)
            break;
    }
    if (i == length) {
        // For "-1.50" the mantissa is 150 and there are two fraction digits: 150 / 100 = 1.5, then
        // negated. Negating last also keeps the sign of "-0".
        double value = static_cast<double>(mantissa) / powersOfTen[fractionDigits];
        return negative ? -value : value;
    }
    char stackBuffer[64];
    char* numberText = length < sizeof(stackBuffer) ? stackBuffer : static_cast<char*>(GC_MALLOC_ATOMIC(length + 1));
    for (size_t j = 0; j < length; ++j)
        numberText[j] = static_cast<char>(text[j]);
    numberText[length] = 0;
    // The C locale fixes "." as the decimal point, whatever locale the process runs in.
    return strtod_l(numberText, nullptr, cLocale());
}

} // namespace

CSSTokenizer::CSSTokenizer(CSSParser* parser, String* source)
    : m_parser(parser)
    , m_source(source)
{
    // From here on the text is read through these cached values, without asking the source again,
    // so width, length and buffer must stay a matching set.
    StringBufferAccessData data = source->bufferAccessData();
    m_characterWidth = data.charKind;
    m_length = data.length;
    m_buffer = data.buffer;
}

CSSTokenizer* CSSTokenizer::create(CSSParser* parser, String* source)
{
    // Collector memory that is scanned for pointers, so the parser and source held in the object
    // stay reachable through it.
    void* memory = GC_MALLOC(sizeof(CSSTokenizer));
    RELEASE_ASSERT(memory);
    return new (memory) CSSTokenizer(parser, source);
}

template<typename Unit>
inline int32_t CSSTokenizer::peekAt(size_t offset) const
{
    size_t index = m_position + offset;
    // Lookahead may run past the end: callers compare the -1 with characters instead of checking
    // the length first.
    if (index >= m_length)
        return -1;
    return static_cast<int32_t>(static_cast<const Unit*>(m_buffer)[index]);
}

int32_t CSSTokenizer::readChar()
{
    if (m_position >= m_length)
        return -1;
    StringBufferAccessData data { m_characterWidth, false, m_length, m_buffer };
    return static_cast<int32_t>(data.charAt(m_position++));
}

CSSToken* CSSTokenizer::makeToken(CSSToken::Type type)
{
    // The block may have served as a token before, so the fields that readers test are reset here.
    // The text is cleared, not rebuilt, which keeps its overflow buffer.
    CSSToken* token = CSSParser::allocToken(m_parser);
    token->m_refCount = 1;
    token->m_type = type;
    token->m_unit = 0;
    token->m_flags = 0;
    token->m_text.clear();
    return token;
}

CSSToken* CSSTokenizer::nextToken(bool urlMode)
{
    switch (m_characterWidth) {
    case CharKind8:
        return readToken<LChar>(urlMode);
    case CharKind16:
        return readToken<char16_t>(urlMode);
    default:
        return readToken<char32_t>(urlMode);
    }
}

template<typename Unit>
CSSToken* CSSTokenizer::readToken(bool urlMode)
{
    if (m_position >= m_length)
        return makeToken(CSSToken::EndOfInputToken);
    int32_t c = peekAt<Unit>(0);
    ++m_position;

    // Quotes, ")" and a space fall through to the ordinary rules, so a quoted url comes out as a
    // normal string token and the closing ")" as a delimiter.
    if (urlMode && c != '\'' && c != '"' && c != ')' && c != ' ')
        return consumeUrlBody<Unit>(c);

    // The position check is needed because the end of the input passes isNameStart(): a final "@"
    // has to become a delimiter, not an empty at-keyword.
    if (c == '@' && m_position < m_length) {
        int32_t a = peekAt<Unit>(0);
        int32_t b = peekAt<Unit>(1);
        if (isNameStart(a) || (a == '-' && (isNameStart(b) || b == '-'))) {
            CSSToken* token = makeToken(CSSToken::AtKeywordToken);
            token->m_flags = CSSToken::HasText;
            consumeName<Unit>('@', token->m_text);
            return token;
        }
    }

    if (c == '<' && peekAt<Unit>(0) == '!' && peekAt<Unit>(1) == '-' && peekAt<Unit>(2) == '-') {
        m_position += 3;
        return makeToken(CSSToken::CommentDelimiterToken);
    }
    // Must come before the name test, which accepts anything that begins with "--" and would take
    // "-->" for a name.
    if (c == '-' && peekAt<Unit>(0) == '-' && peekAt<Unit>(1) == '>') {
        m_position += 2;
        return makeToken(CSSToken::CommentDelimiterToken);
    }

    int32_t n = peekAt<Unit>(0);
    // The end of the input counts as a name start, so a lone "-" in last place becomes an
    // identifier.
    bool startsName = isNameStart(c) || (c == '-' && (isNameStart(n) || n == '-'));
    if (startsName) {
        CSSToken* token = makeToken(CSSToken::IdentToken);
        token->m_flags = CSSToken::HasText;
        consumeName<Unit>(c, token->m_text);
        if (peekAt<Unit>(0) == '(') {
            ++m_position;
            // The parenthesis is part of a function's text, and names are lowered only here:
            // "URL(" becomes "url(", while the identifier "Foo" keeps its capital.
            token->m_text.append('(');
            token->m_text.lowerASCII();
            token->m_type = CSSToken::FunctionToken;
        }
        return token;
    }
    // Signs reach this point only if they start no name. A sign or point without a digit behind it
    // falls through to the delimiter.
    if ((c == '+' || c == '-' || c == '.') && isDigit(n))
        return consumeNumber<Unit>(c);
    if ((c == '+' || c == '-') && n == '.' && isDigit(peekAt<Unit>(1)))
        return consumeNumber<Unit>(c);
    if (isDigit(c))
        return consumeNumber<Unit>(c);
    if (c == '\'' || c == '"')
        return consumeString<Unit>(c);
    if (isWhitespace(c)) {
        while (isWhitespace(peekAt<Unit>(0)))
            ++m_position;
        CSSToken* token = makeToken(CSSToken::WhitespaceToken);
        token->m_flags = CSSToken::HasText;
        token->m_text.append(' ');
        token->m_value = ' ';
        return token;
    }
    if (n == '=') {
        // EndOfInputToken stands for "no match operator" here; with any other first unit, as in
        // ">=", only that unit becomes a delimiter and "=" is left for the next call.
        CSSToken::Type matchType = CSSToken::EndOfInputToken;
        switch (c) {
        case '~':
            matchType = CSSToken::IncludeMatchToken;
            break;
        case '|':
            matchType = CSSToken::DashMatchToken;
            break;
        case '^':
            matchType = CSSToken::PrefixMatchToken;
            break;
        case '$':
            matchType = CSSToken::SuffixMatchToken;
            break;
        case '*':
            matchType = CSSToken::SubstringMatchToken;
            break;
        default:
            break;
        }
        if (matchType != CSSToken::EndOfInputToken) {
            ++m_position;
            return makeToken(matchType);
        }
    }
    if (c == '/' && n == '*') {
        consumeComment<Unit>();
        return makeToken(CSSToken::CommentToken);
    }
    CSSToken* token = makeToken(CSSToken::DelimiterToken);
    token->m_flags = CSSToken::HasText;
    token->m_text.append(static_cast<char32_t>(c));
    token->m_value = static_cast<uint32_t>(c);
    return token;
}

// Up to six hex digits, the first not yet consumed. A white-space unit right
// after them is consumed. Values that are no scalar value (0, surrogates,
// above U+10FFFF) become U+FFFD.
template<typename Unit>
char32_t CSSTokenizer::consumeHexEscape()
{
    uint32_t value = 0;
    int digits = 0;
    // Six digits give at most 0xffffff, so value cannot overflow. In "\26 B" the digits make 2 *
    // 16 + 6 = 38, which is "&"; the space ends the escape and is dropped, and "B" is read as
    // ordinary text.
    while (digits < 6) {
        int32_t c = peekAt<Unit>(0);
        if (!isHexDigit(c))
            break;
        value = value * 16 + hexDigitValue(c);
        ++m_position;
        ++digits;
    }
    if (isWhitespace(peekAt<Unit>(0)))
        ++m_position;
    if (!value || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
        return 0xfffd;
    return value;
}

template<typename Unit>
int32_t CSSTokenizer::consumeEscape()
{
    int32_t c = peekAt<Unit>(0);
    if (c < 0)
        return -1;
    if (!isHexDigit(c)) {
        ++m_position;
        // The newline is already consumed when -1 is returned, so a caller that goes on resumes on
        // the next line.
        if (c == '\n')
            return -1;
        // An escaped U+0000 reads as U+FFFD, as "\0" does.
        return c ? c : 0xfffd;
    }
    return static_cast<int32_t>(consumeHexEscape<Unit>());
}

template<typename Unit>
void CSSTokenizer::consumeName(char32_t first, CSSTokenString& text)
{
    // text may already hold something, such as the digits of a dimension, so a failed escape must
    // cut back to this point and not to zero.
    size_t start = text.length();
    if (first == '\\') {
        int32_t escaped = consumeEscape<Unit>();
        if (escaped >= 0)
            text.append(static_cast<char32_t>(escaped));
    } else {
        text.append(first);
    }
    while (m_position < m_length) {
        int32_t ch = peekAt<Unit>(0);
        ++m_position;
        if (ch == '\\') {
            int32_t next = peekAt<Unit>(0);
            // A backslash as the last unit drops the whole name, not just the escape.
            if (next < 0) {
                text.truncate(start);
                return;
            }
            if (isHexDigit(next)) {
                text.append(consumeHexEscape<Unit>());
                continue;
            }
            ++m_position;
            if (next == '\n') {
                text.truncate(start);
                return;
            }
            text.append(next ? static_cast<char32_t>(next) : 0xfffd);
        } else if (isNameChar(ch)) {
            text.append(static_cast<char32_t>(ch));
        } else {
            // The unit that ended the name is handed back, as it begins the next token or is the
            // "(" that readToken() looks for.
            --m_position;
            return;
        }
    }
}

template<typename Unit>
CSSToken* CSSTokenizer::consumeNumber(char32_t first)
{
    CSSToken* token = makeToken(CSSToken::NumberToken);
    CSSTokenString& text = token->m_text;
    text.append(first);
    bool hasDot = first == '.';
    int32_t unitFirst = 0;
    while (m_position < m_length) {
        int32_t ch = peekAt<Unit>(0);
        ++m_position;
        if (ch == '.') {
            // A second point ends the number and is handed back: "1.2.3" reads as "1.2" and then
            // ".3".
            if (hasDot) {
                --m_position;
                break;
            }
            hasDot = true;
            text.append('.');
        } else if (isDigit(ch)) {
            text.append(static_cast<char32_t>(ch));
        } else {
            // ch is already consumed, so offset 0 is the unit after it. A "-" opens a unit only if
            // a name can follow: "5-a" is one dimension, but "5-3" is 5 and then -3.
            int32_t n = peekAt<Unit>(0);
            if (isNameStart(ch) || (ch == '-' && (isNameStart(n) || n == '-'))) {
                token->m_type = CSSToken::DimensionToken;
                unitFirst = ch;
            }
            else if (ch == '%')
                token->m_type = CSSToken::PercentageToken;
            else
                --m_position;
            break;
        }
    }

    // The number text holds only a sign, digits and at most one ".".
    size_t numberLength = text.length();
    token->setNumber(static_cast<float>(numberTextToDouble(text, numberLength)));
    token->m_flags = CSSToken::HasText | (hasDot ? CSSToken::IsNonInteger : 0);

    if (token->m_type == CSSToken::PercentageToken) {
        text.append('%');
        token->m_unit = static_cast<uint8_t>(CSSUnit::Percentage);
    } else if (token->m_type == CSSToken::DimensionToken) {
        consumeName<Unit>(static_cast<char32_t>(unitFirst), text);
        size_t unitLength = text.length() - numberLength;
        char unitText[4];
        // The length is zero when a bad escape cut the unit away; the token is then still a
        // dimension, with unit 0. Units over four characters or with non-ASCII text also get 0,
        // and the bound protects unitText.
        bool ascii = unitLength && unitLength <= 4;
        for (size_t i = 0; ascii && i < unitLength; ++i) {
            char32_t c = text[numberLength + i];
            if (c > 0x7f)
                ascii = false;
            else
                unitText[i] = static_cast<char>(c);
        }
        token->m_unit = ascii ? static_cast<uint8_t>(cssUnitFromName(unitText, static_cast<uint32_t>(unitLength))) : 0;
    }
    return token;
}

template<typename Unit>
CSSToken* CSSTokenizer::consumeString(char32_t quote)
{
    CSSToken* token = makeToken(CSSToken::StringToken);
    token->m_flags = CSSToken::HasText;
    CSSTokenString& text = token->m_text;
    text.append(quote);
    // Assumed unterminated until the closing quote turns up, so that every other way out leaves
    // the flag set.
    token->m_flags |= CSSToken::IsUnterminatedString;
    while (m_position < m_length) {
        int32_t ch = peekAt<Unit>(0);
        ++m_position;
        if (static_cast<char32_t>(ch) == quote) {
            text.append(quote);
            token->m_flags &= ~CSSToken::IsUnterminatedString;
            break;
        }
        if (ch == '\\') {
            int32_t next = peekAt<Unit>(0);
            if (next < 0)
                break;
            // An escaped line break joins two lines and adds nothing to the text. It is handled
            // before consumeEscape(), which knows only "\n", and "\r\n" counts as one break.
            if (next == '\n' || next == '\f' || next == '\r') {
                ++m_position;
                if (next == '\r' && peekAt<Unit>(0) == '\n')
                    ++m_position;
                continue;
            }
            int32_t escaped = consumeEscape<Unit>();
            if (escaped >= 0)
                text.append(static_cast<char32_t>(escaped));
            continue;
        }
        // A bare line break ends the string and is consumed. Returning here skips EndsAtInputEnd,
        // so the parser can tell this case from input that ran out.
        if (ch == '\n' || ch == '\f' || ch == '\r')
            return token;
        text.append(static_cast<char32_t>(ch));
    }
    if (token->m_flags & CSSToken::IsUnterminatedString)
        token->m_flags |= CSSToken::EndsAtInputEnd;
    return token;
}

template<typename Unit>
CSSToken* CSSTokenizer::consumeUrlBody(char32_t first)
{
    CSSToken* token = makeToken(CSSToken::StringToken);
    token->m_flags = CSSToken::HasText;
    CSSTokenString& text = token->m_text;
    if (first == '\\') {
        int32_t escaped = consumeEscape<Unit>();
        if (escaped < 0)
            return token;
        text.append(static_cast<char32_t>(escaped));
    } else {
        text.append(first);
    }
    while (m_position < m_length) {
        int32_t ch = peekAt<Unit>(0);
        // Only peeked at, so the space or ")" remains for the next token.
        if (ch == ' ' || ch == ')')
            break;
        ++m_position;
        if (ch == '\\') {
            int32_t escaped = consumeEscape<Unit>();
            if (escaped < 0) {
                // A bad escape yields an empty string token; what follows it is left unread.
                text.clear();
                return token;
            }
            text.append(static_cast<char32_t>(escaped));
        } else {
            text.append(static_cast<char32_t>(ch));
        }
    }
    return token;
}

template<typename Unit>
void CSSTokenizer::consumeComment()
{
    ++m_position; // the "*"
    while (m_position < m_length) {
        if (peekAt<Unit>(0) == '*' && peekAt<Unit>(1) == '/') {
            m_position += 2;
            return;
        }
        ++m_position;
    }
}

} // namespace Quendril
