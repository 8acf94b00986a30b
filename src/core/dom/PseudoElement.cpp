/*
 * Creates the elements that stand for pseudo-elements of a host, and measures how much of a text
 * its first letter takes up. The measuring skips spaces, then takes punctuation, one character and
 * the punctuation after it, using ICU's character data.
 */
#include "core/dom/PseudoElement.h"

#include "core/util/AtomicString.h"
#include "platform/text/String.h"
#include "runtime_icu_binder/ICUSignatures.h"

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

PseudoElement::PseudoElement(Element* host, uint32_t kind)
    : Element(host->document(), pseudoName(host->document(), kind))
    , m_host(host)
    , m_kind(kind)
{
    setParentForPseudoElement(host);
}

// The kind is passed in because the name is needed for the Element base, before m_kind is set.
QualifiedName PseudoElement::pseudoName(Document*, uint32_t kind)
{
    const char* name = "pseudo";
    if (kind == 2)
        name = "pseudo:first-letter";
    else if (kind == 3)
        name = "pseudo:before";
    else if (kind == 4)
        name = "pseudo:after";
    return QualifiedName(nullptr, String::emptyString, AtomicString::createAtomicString(name));
}

namespace {

bool isFirstLetterSpace(char32_t c)
{
    if (c == 0x20 || (c >= 0x09 && c <= 0x0d) || c == 0xa0)
        return true;
    return call<ICU::u_charDirection>(static_cast<int32_t>(c)) == 9;
}

// Dashes are not in the list, so in "-A" the dash itself is taken as the letter and the length is
// 1.
bool isFirstLetterPunctuation(char32_t c)
{
    switch (call<ICU::u_charType>(static_cast<int32_t>(c))) {
    case RuntimeICUBinder::U_START_PUNCTUATION:
    case RuntimeICUBinder::U_END_PUNCTUATION:
    case RuntimeICUBinder::U_INITIAL_PUNCTUATION:
    case RuntimeICUBinder::U_FINAL_PUNCTUATION:
    case RuntimeICUBinder::U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

} // namespace

// Leading spaces count in the result: two spaces and then "A" in quotes give 5. Spaces or
// punctuation alone give 0, as does "! a".
size_t firstLetterLength(const String* text)
{
    if (!text)
        return 0;
    size_t length = text->length();
    size_t index = 0;
    while (index < length && isFirstLetterSpace(text->charAt(index)))
        ++index;
    while (index < length && isFirstLetterPunctuation(text->charAt(index)))
        ++index;
    if (index >= length || isFirstLetterSpace(text->charAt(index)))
        return 0;
    ++index;
    while (index < length && isFirstLetterPunctuation(text->charAt(index)))
        ++index;
    return index;
}

} // namespace Quendril
