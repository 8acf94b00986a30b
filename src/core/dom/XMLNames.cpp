/*
 * Decides whether a string may serve as an XML name by testing it one unit at a time, and compares
 * qualified names for a query. withUnits picks the storage width once, then one template runs over
 * 8-bit, 16-bit or 32-bit units alike. Both name checks rest on the same two character tests,
 * which answer ASCII directly and turn to ICU beyond it.
 */
#include "core/dom/XMLNames.h"

#include "runtime_icu_binder/ICUSignatures.h"

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace {

inline bool isASCIILetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters with a compatibility or font decomposition are not name
// characters (U+FB01 "fi", mathematical alphanumerics).
bool hasAllowedDecomposition(char32_t c)
{
    // A character with no decomposition, or a canonical one such as U+00E9, passes; only the two
    // types named below fail.
    int32_t type = call<ICU::u_getIntPropertyValue>(static_cast<int32_t>(c), RuntimeICUBinder::UCHAR_DECOMPOSITION_TYPE);
    return type != RuntimeICUBinder::U_DT_COMPAT && type != RuntimeICUBinder::U_DT_FONT;
}

inline bool isCompatibilityArea(char32_t c)
{
    return c >= 0xF900 && c <= 0xFFFD;
}

template<typename Unit>
bool isValidName(const Unit* units, size_t length)
{
    if (!length || !isXMLNameStartChar(units[0]))
        return false;
    for (size_t i = 1; i < length; ++i) {
        if (!isXMLNameChar(units[i]))
            return false;
    }
    return true;
}

// "a:b" passes; "a:1" fails because the colon sets atStart again and '1' cannot start a name;
// "a::b" fails on the second colon. The colon is handled before the character tests since both of
// them accept ':'.
template<typename Unit>
bool isValidQualifiedName(const Unit* units, size_t length)
{
    if (!length)
        return false;
    bool seenColon = false;
    bool atStart = true;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = units[i];
        if (c == ':') {
            if (seenColon || i == 0 || i + 1 == length)
                return false;
            seenColon = true;
            atStart = true;
            continue;
        }
        if (atStart ? !isXMLNameStartChar(c) : !isXMLNameChar(c))
            return false;
        atStart = false;
    }
    return true;
}

template<typename Check>
bool withUnits(const String* text, Check check)
{
    StringBufferAccessData data = text->bufferAccessData();
    switch (data.charKind) {
    case CharKind8:
        return check(data.bytes(), data.length);
    case CharKind16:
        return check(data.units16(), data.length);
    default:
        return check(data.units32(), data.length);
    }
}

} // namespace

bool isXMLNameStartChar(char32_t c)
{
    if (c < 0x80)
        return isASCIILetter(c) || c == ':' || c == '_';
    // These are modifier letters (Lm), a category the switch below leaves out, so they have to be
    // let in by hand.
    if ((c >= 0x02BB && c <= 0x02C1) || c == 0x0559 || c == 0x06E5 || c == 0x06E6)
        return true;
    switch (call<ICU::u_charType>(static_cast<int32_t>(c))) {
    case RuntimeICUBinder::U_UPPERCASE_LETTER:
    case RuntimeICUBinder::U_LOWERCASE_LETTER:
    case RuntimeICUBinder::U_TITLECASE_LETTER:
    case RuntimeICUBinder::U_OTHER_LETTER:
    case RuntimeICUBinder::U_LETTER_NUMBER:
        return !isCompatibilityArea(c) && hasAllowedDecomposition(c);
    default:
        return false;
    }
}

bool isXMLNameChar(char32_t c)
{
    if (c < 0x80)
        return isASCIILetter(c) || (c >= '0' && c <= '9') || c == ':' || c == '_' || c == '-' || c == '.';
    // U+00B7 and U+0387 are punctuation to ICU and would otherwise fall to the default.
    if (isXMLNameStartChar(c) || c == 0x00B7 || c == 0x0387)
        return true;
    switch (call<ICU::u_charType>(static_cast<int32_t>(c))) {
    case RuntimeICUBinder::U_MODIFIER_LETTER:
    case RuntimeICUBinder::U_NON_SPACING_MARK:
    case RuntimeICUBinder::U_ENCLOSING_MARK:
    case RuntimeICUBinder::U_COMBINING_SPACING_MARK:
    case RuntimeICUBinder::U_DECIMAL_DIGIT_NUMBER:
        return !isCompatibilityArea(c) && hasAllowedDecomposition(c);
    default:
        return false;
    }
}

bool isValidXMLName(const String* name)
{
    return withUnits(name, [](const auto* units, size_t length) { return isValidName(units, length); });
}

bool isValidQualifiedXMLName(const String* name)
{
    return withUnits(name, [](const auto* units, size_t length) { return isValidQualifiedName(units, length); });
}

// matches() comes here for everything but an unprefixed candidate in a text query, so from there
// the text case sees prefixed candidates and compares the full text.
bool QualifiedNameQuery::matchesOtherCase(const QualifiedName& candidate) const
{
    switch (m_kind) {
    case MatchQualifiedNameText:
        return candidate.toString()->equals(m_name.toString());
    case MatchNamespaceAndLocalName:
        return candidate.namespaceURI() == m_name.namespaceURI() && candidate.localName() == m_name.localName();
    case MatchAllParts:
        return candidate.prefix() == m_name.prefix() && candidate.namespaceURI() == m_name.namespaceURI()
            && candidate.localName() == m_name.localName();
    // m_kind is a plain int32_t, so a value outside the enum can reach this.
    default:
        return false;
    }
}

// The leading :: names the free function; without it the call would find this member, which takes
// no argument.
bool String::isValidXMLName() const
{
    return ::Quendril::isValidXMLName(this);
}

} // namespace Quendril
