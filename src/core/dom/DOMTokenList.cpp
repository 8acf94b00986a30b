/*
 * Reads an attribute's text as a set of tokens and rewrites that text when the set changes.
 * parseOrderedSet cuts the text into Token views and drops repeats; queries answer from those
 * views, and the changing methods check their arguments, build a new string and set it on the
 * element. Tokens point into the string they were cut from, so they describe the attribute as it
 * was at the parse, not after a write. Adding keeps the existing text and appends to it, while
 * removing and replacing rebuild it from the tokens.
 */
#include "core/dom/DOMTokenList.h"

#include "core/dom/DOMException.h"
#include "core/dom/Element.h"
#include "platform/text/StringBuilder.h"
#include "platform/text/StringUnicodeHooks.h"

namespace Quendril {

namespace {

bool isASCIISeparator(char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

bool tokenAt(const DOMTokenList::TokenVector& tokens, const String* token)
{
    for (const DOMTokenList::Token& candidate : tokens) {
        if (candidate.equals(token))
            return true;
    }
    return false;
}

// Compares two views character by character, so no substring is made while parsing. Each new token
// is checked against the earlier ones, which makes the cost grow with the square of the token
// count.
bool containsToken(const DOMTokenList::TokenVector& tokens, const DOMTokenList::Token& token)
{
    for (const DOMTokenList::Token& candidate : tokens) {
        if (candidate.length() != token.length())
            continue;
        size_t i = 0;
        while (i < token.length()
            && candidate.source->charAt(candidate.start + i)
                == token.source->charAt(token.start + i))
            ++i;
        if (i == token.length())
            return true;
    }
    return false;
}

// The tokens left unmarked, joined by single spaces.
String* joinUnmarked(const DOMTokenList::TokenVector& tokens,
    const CollectedArray<bool>& marked, String* replacement)
{
    StringBuilder builder;
    // Only the first marked token gives way to the replacement and the other marked ones vanish;
    // with a null replacement every marked token is dropped.
    bool replaced = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        String* piece = nullptr;
        if (!marked[i])
            piece = tokens[i].toString();
        else if (replacement && !replaced) {
            piece = replacement;
            replaced = true;
        }
        if (!piece)
            continue;
        // The space is written before a piece, and only once something is there, so dropped tokens
        // leave no space at either end.
        if (builder.length())
            builder.appendChar(' ');
        builder.appendString(piece);
    }
    return builder.finalize();
}

} // namespace

bool DOMTokenList::Token::equals(const String* other) const
{
    if (other->length() != length())
        return false;
    for (size_t i = 0; i < length(); ++i) {
        if (source->charAt(start + i) != other->charAt(i))
            return false;
    }
    return true;
}

String* DOMTokenList::Token::toString() const
{
    if (start == 0 && end == source->length())
        return source;
    return source->substring(start, length());
}

DOMTokenList::DOMTokenList(Element* element, const QualifiedName& attributeName)
    : ScriptWrappable()
    , m_element(element)
    , m_attributeName(attributeName)
{
}

ScriptBindingInstance* DOMTokenList::scriptBindingInstance()
{
    return m_element->scriptBindingInstance();
}

bool DOMTokenList::isSeparator(char32_t c)
{
    // ASCII is decided here, so the Unicode hook is asked only about characters above 0x7f.
    if (c <= 0x7f)
        return isASCIISeparator(c);
    return stringUnicodeHooks().charDirection(c) == bidiClassWhiteSpaceNeutral;
}

void DOMTokenList::parseOrderedSet(String* source, TokenVector& out)
{
    if (!source)
        return;
    bool open = false;
    bool quoted = false;
    bool parenthesised = false;
    size_t start = 0;
    size_t length = source->length();
    for (size_t i = 0; i < length; ++i) {
        char32_t c = source->charAt(i);
        // The flags are brought up to date before the separator test, so a space between quotes is
        // already seen as quoted and does not end the token.
        if (c == '"' || c == '\'')
            quoted = !quoted;
        else if (c == '(')
            parenthesised = true;
        else if (c == ')')
            parenthesised = false;
        bool separator = isSeparator(c);
        if (!open) {
            if (!separator) {
                open = true;
                start = i;
            }
            continue;
        }
        if (!separator || quoted || parenthesised)
            continue;
        Token token { source, start, i };
        if (!containsToken(out, token))
            out.append(token);
        open = false;
    }
    // A token still open at the end has no separator to close it: for the text a b a the last
    // token is cut here as [4, 5) and then dropped as equal to [0, 1).
    if (open) {
        Token token { source, start, length };
        if (!containsToken(out, token))
            out.append(token);
    }
}

String* DOMTokenList::attributeOrNull() const { return m_element->getAttribute(m_attributeName); }

void DOMTokenList::validateToken(String* token) const
{
    if (!token->length())
        throw new DOMException(m_element->executionContext(), DOMException::SyntaxError);
    for (size_t i = 0; i < token->length(); ++i) {
        if (isASCIISeparator(token->charAt(i)))
            throw new DOMException(
                m_element->executionContext(), DOMException::InvalidCharacterError);
    }
}

String* DOMTokenList::appendToken(String* value, const TokenVector& tokens, String* token)
{
    if (tokenAt(tokens, token))
        return value;
    StringBuilder builder;
    builder.appendString(value);
    // No second space when the text already ends in one: for the token b, both a and a with a
    // trailing space give a b.
    if (value->length() && value->charAt(value->length() - 1) != ' ')
        builder.appendChar(' ');
    builder.appendString(token);
    return builder.finalize();
}

unsigned DOMTokenList::length() const
{
    // Parsed anew on each call, as in item, so a loop over length and item parses the attribute at
    // each step.
    TokenVector tokens;
    parseOrderedSet(attributeOrNull(), tokens);
    return static_cast<unsigned>(tokens.size());
}

String* DOMTokenList::item(unsigned index) const
{
    TokenVector tokens;
    parseOrderedSet(attributeOrNull(), tokens);
    return index < tokens.size() ? tokens[index].toString() : nullptr;
}

bool DOMTokenList::contains(String* token) const
{
    validateToken(token);
    TokenVector tokens;
    parseOrderedSet(attributeOrNull(), tokens);
    return tokenAt(tokens, token);
}

void DOMTokenList::add(String* const* tokens, size_t count)
{
    if (!count)
        return;
    // The tokens are all checked before the attribute is touched, so one bad token leaves it as it
    // was.
    for (size_t i = 0; i < count; ++i)
        validateToken(tokens[i]);
    String* value = m_element->getAttributeOrEmptyString(m_attributeName);
    TokenVector before;
    parseOrderedSet(value, before);
    // value is replaced in the loop, but the views in before keep pointing at the string that was
    // parsed.
    for (size_t i = 0; i < count; ++i)
        value = appendToken(value, before, tokens[i]);
    m_element->setAttribute(m_attributeName, value);
}

void DOMTokenList::remove(String* const* tokens, size_t count)
{
    String* value = attributeOrNull();
    if (!count || !value)
        return;
    for (size_t i = 0; i < count; ++i)
        validateToken(tokens[i]);
    TokenVector present;
    parseOrderedSet(value, present);
    CollectedArray<bool> marked;
    for (const Token& token : present) {
        bool hit = false;
        for (size_t i = 0; i < count && !hit; ++i)
            hit = token.equals(tokens[i]);
        marked.append(hit);
    }
    // Written back even when nothing matched, which still tidies the text: repeats are gone and
    // single spaces stand between the tokens.
    m_element->setAttribute(m_attributeName, joinUnmarked(present, marked, nullptr));
}

bool DOMTokenList::toggle(String* token, int force)
{
    validateToken(token);
    String* value = m_element->getAttributeOrEmptyString(m_attributeName);
    TokenVector tokens;
    parseOrderedSet(value, tokens);
    // With force 2 the call can only add and with force 1 only remove; the result tells whether
    // the token is in the set afterwards.
    if (tokenAt(tokens, token)) {
        if (force == 2)
            return true;
        remove(&token, 1);
        return false;
    }
    if (force == 1)
        return false;
    m_element->setAttribute(m_attributeName, appendToken(value, tokens, token));
    return true;
}

bool DOMTokenList::replace(String* token, String* newToken)
{
    validateToken(token);
    validateToken(newToken);
    String* value = attributeOrNull();
    if (!value)
        return false;
    TokenVector tokens;
    parseOrderedSet(value, tokens);
    CollectedArray<bool> marked;
    bool any = false;
    for (const Token& candidate : tokens) {
        // Tokens equal to newToken are marked too, or the result could hold it twice: a b c with a
        // replaced by c becomes c b.
        bool hit = candidate.equals(token) || candidate.equals(newToken);
        any = any || hit;
        marked.append(hit);
    }
    if (!any)
        return false;
    m_element->setAttribute(m_attributeName, joinUnmarked(tokens, marked, newToken));
    return true;
}

bool DOMTokenList::supports(String* token) const
{
    static const char* const hyperlinkTokens[] = { "noreferrer", "noopener" };
    static const char* const linkTokens[] = { "preload", "preconnect", "dns-prefetch", "stylesheet",
        "import", "icon", "alternate", "prefetch", "prerender", "next", "manifest",
        "apple-touch-icon", "apple-touch-icon-precomposed", "canonical" };
    // The lists are in lower case and the token is lowered to match them. Anchor and area elements
    // share one list, link elements have their own, and for other elements the call throws instead
    // of answering.
    String* lower = token->toLowerCaseASCII();
    auto listed = [lower](const char* const* names, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (lower->equals(names[i]))
                return true;
        }
        return false;
    };
    if (m_element->isHTMLAnchorElement() || m_element->isHTMLAreaElement())
        return listed(hyperlinkTokens, sizeof(hyperlinkTokens) / sizeof(*hyperlinkTokens));
    if (m_element->isHTMLLinkElement())
        return listed(linkTokens, sizeof(linkTokens) / sizeof(*linkTokens));
    throw new DOMException(m_element->executionContext(), DOMException::ScriptTypeErrorAlternate,
        "DOMTokenList has no supported tokens.");
}

String* DOMTokenList::value() const
{
    return m_element->getAttributeOrEmptyString(m_attributeName);
}

void DOMTokenList::setValue(String* value) { m_element->setAttribute(m_attributeName, value); }

} // namespace Quendril
