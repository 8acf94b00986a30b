/*
 * Computes the specificity of selectors, resolves pseudo names to ids and writes stored selectors
 * back as text. A simple selector packs its kind, pseudo id and case flag into one header word,
 * and that kind decides both its weight and which subclass it is cast to when its text is written.
 * Text is built compound by compound: the stored order runs from the rightmost compound to the
 * leftmost, so each new piece goes in front of what is already written. The argument of a
 * functional pseudo-class is itself a selector list, so its text comes from the same code, called
 * recursively.
 */
#include "core/css/selectors/CSSSelector.h"

#include "core/css/selectors/CSSPseudoNames.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

#include <cstdio>
#include <string>

namespace Quendril {

// The result is a plain CSSSimpleSelector, so the kind must not be a pseudo or attribute one: the
// text and specificity code picks the subclass to cast to from the kind alone, and would then read
// fields this object does not have.
CSSSimpleSelector* CSSSimpleSelector::create(Kind kind, AtomicString name)
{
    return new CSSSimpleSelector(headerFor(kind), name);
}

uint32_t CSSSimpleSelector::specificity() const
{
    switch (kind()) {
    case kId:
        return 0x10000;
    case kClass:
    case kAttributeExact:
    case kAttributeSet:
    case kAttributeHyphen:
    case kAttributeList:
    case kAttributeContain:
    case kAttributeBegin:
    case kAttributeEnd:
        return 0x100;
    case kPseudoClass:
        // Plain :host adds nothing. The functional form has its own id and counts as 0x100,
        // whatever its argument is.
        return pseudoType() == kPseudoHost ? 0 : 0x100;
    case kTag:
    case kPseudoElement:
        return 1;
    default:
        return 0;
    }
}

// Until setPseudoName runs, the name is empty and the pseudo id is 0, which stands for an unknown
// name.
CSSPseudoSelector::CSSPseudoSelector(Kind written)
    : CSSSimpleSelector(headerFor(written), AtomicString())
    , m_argumentText(String::emptyString)
{
}

namespace {

// The pseudo id of a lower-case name; 0 for the empty name, a name with a
// character beyond ASCII, or a name that is not in the table.
uint32_t resolvePseudoKind(String* name)
{
    size_t length = name->length();
    // The limit keeps the copy below inside its buffer; a longer name is treated as unknown.
    if (!length || length > 64)
        return 0;
    char bytes[65];
    for (size_t i = 0; i < length; ++i) {
        char32_t c = name->charAt(i);
        if (c > 0x7f)
            return 0;
        bytes[i] = static_cast<char>(c);
    }
    // The buffer has no terminating zero, so the length has to go along with it.
    return cssPseudoIdFromName(bytes, length);
}

} // namespace

// The written kind is read first because the header may change below. For ":before" the header
// goes from kPseudoClass to kPseudoElement while kPseudoClass is returned, so the caller can still
// tell that one colon was used.
CSSSimpleSelector::Kind CSSPseudoSelector::setPseudoName(AtomicString name)
{
    Kind written = kind();
    m_name = name;
    uint32_t id = resolvePseudoKind(name.string());
    // Stored even when it is 0, so that an id left from an earlier name does not survive.
    setPseudoType(id);
    if (!id)
        return written;
    bool elementWithOneColon = id == kPseudoAfter || id == kPseudoBefore || id == kPseudoFirstLetter
        || id == kPseudoFirstLine;
    // The four names are tested before the general comparison, which would otherwise reset their
    // id to 0 after one colon. That comparison casts the table's kind directly, so
    // CSSPseudoName::Element and Class must keep the same numbers as kPseudoElement and
    // kPseudoClass.
    if (elementWithOneColon && written == kPseudoClass)
        setKind(kPseudoElement);
    else if (static_cast<Kind>(cssPseudoName(id).kind) != written)
        setPseudoType(0);
    return written;
}

CSSAttributeSelector::CSSAttributeSelector(Kind kind, String* attributeName, String* value, bool caseSensitive)
    : CSSSimpleSelector(headerFor(kind), AtomicString())
    , m_value(value)
    , m_attribute(nullptr, String::emptyString, attributeName)
{
    // headerFor sets the kind bits only, so the case flag has to be written separately.
    setCaseSensitive(caseSensitive);
}

// Items must arrive in stored order, the rightmost compound first. The cached specificity is not
// reset here, so a list should be complete before its specificity is first asked for.
void CSSSelectorList::append(CSSSimpleSelector* selector, CSSSelectorListItem::RelationType relation)
{
    CSSSelectorListItem item;
    item.setRelation(relation);
    item.selector = selector;
    m_items.push_back(item);
}

uint32_t CSSSelectorList::specificity()
{
    if (m_specificity)
        return m_specificity;
    uint32_t total = 0;
    for (const CSSSelectorListItem& item : m_items) {
        const CSSSimpleSelector* selector = item.selector;
        // :not( has no weight of its own: the first item of its argument is weighed in its place,
        // so :not(#x) adds 0x10000. With an empty argument it counts as an ordinary pseudo-class,
        // 0x100.
        if (selector->kind() == CSSSimpleSelector::kPseudoClass
            && selector->pseudoType() == CSSSimpleSelector::kPseudoNot && !asPseudo(*selector).argument().isEmpty())
            selector = asPseudo(*selector).argument().at(0).selector;
        // A byte that overflows wraps to a smaller value, which is how the tests below notice it.
        // With total 0x00ff02 and one more class, sum is 0x010002: the class byte fell from 0xff
        // to 0, so total stays 0x00ff02 and no id is gained.
        uint32_t sum = total + selector->specificity();
        // Each byte saturates at 255 instead of carrying into the next.
        if ((sum & 0xff0000) < (total & 0xff0000))
            total |= 0xff0000;
        else if ((sum & 0xff00) < (total & 0xff00))
            total |= 0xff00;
        else if ((sum & 0xff) < (total & 0xff))
            total |= 0xff;
        else
            total = sum;
    }
    m_specificity = total;
    return total;
}

namespace {

// A name written so that it reads back as the same identifier.
String* identifierText(String* name)
{
    std::string text;
    appendCSSIdentifier(text, name->toUTF8String());
    return String::fromUTF8(text);
}

// An attribute value in double quotes, escaped so that it reads back as the
// same value.
String* quotedText(String* value)
{
    std::string text;
    appendQuotedCSSString(text, value->toUTF8String());
    return String::fromUTF8(text);
}

// Zero parts are left out: (2, 0) gives "2n", (0, 3) gives "3" and (0, 0) gives "0". A negative b
// brings its own minus sign, so (2, -1) gives "2n-1" and only a positive b needs the "+" written.
String* anPlusBText(int32_t a, int32_t b)
{
    char buffer[40];
    if (!a && !b)
        std::snprintf(buffer, sizeof(buffer), "0");
    else if (!a)
        std::snprintf(buffer, sizeof(buffer), "%d", b);
    else if (!b)
        std::snprintf(buffer, sizeof(buffer), "%dn", a);
    else if (b > 0)
        std::snprintf(buffer, sizeof(buffer), "%dn+%d", a, b);
    else
        std::snprintf(buffer, sizeof(buffer), "%dn%d", a, b);
    return String::fromASCII(buffer);
}

const char* operatorText(CSSSimpleSelector::Kind kind)
{
    switch (kind) {
    case CSSSimpleSelector::kAttributeExact:
        return "=";
    case CSSSimpleSelector::kAttributeHyphen:
        return "|=";
    case CSSSimpleSelector::kAttributeList:
        return "~=";
    case CSSSimpleSelector::kAttributeContain:
        return "*=";
    case CSSSimpleSelector::kAttributeBegin:
        return "^=";
    case CSSSimpleSelector::kAttributeEnd:
        return "$=";
    default:
        return "";
    }
}

// The text of the compound that starts at item start; end receives the
// index of its last item.
String* compoundText(const CSSSelectorList& list, size_t start, size_t& end)
{
    StringBuilder builder;
    // The builder references its pieces: the texts made here must live
    // until it is finished.
    StringVector argumentTexts;
    // A type or universal selector must lead the compound's text, so it is written before the
    // loop, which then skips those kinds. The universal name is appended as stored, without
    // identifier escaping.
    const CSSSimpleSelector* first = list.at(start).selector;
    if (first->kind() == CSSSimpleSelector::kUniversal) {
        builder.appendString(first->name().string());
    } else if (first->kind() == CSSSimpleSelector::kTag) {
        argumentTexts.push_back(identifierText(first->name().string()));
        builder.appendString(argumentTexts.back());
    }
    size_t index = start;
    while (true) {
        const CSSSimpleSelector& selector = *list.at(index).selector;
        switch (selector.kind()) {
        case CSSSimpleSelector::kId:
            builder.appendChar('#');
            argumentTexts.push_back(identifierText(selector.name().string()));
            builder.appendString(argumentTexts.back());
            break;
        case CSSSimpleSelector::kClass:
            builder.appendChar('.');
            argumentTexts.push_back(identifierText(selector.name().string()));
            builder.appendString(argumentTexts.back());
            break;
        case CSSSimpleSelector::kPseudoElement:
            builder.appendString("::", 2);
            builder.appendString(selector.name().string());
            break;
        case CSSSimpleSelector::kPseudoClass: {
            const CSSPseudoSelector& pseudo = asPseudo(selector);
            builder.appendChar(':');
            builder.appendString(selector.name().string());
            // Functional names are stored with their "(", so the branches below add only the
            // argument and the ")".
            uint32_t id = selector.pseudoType();
            if (id == CSSSimpleSelector::kPseudoDir || id == CSSSimpleSelector::kPseudoLang) {
                argumentTexts.push_back(identifierText(pseudo.argumentText()));
                builder.appendString(argumentTexts.back());
                builder.appendChar(')');
            } else if (id == CSSSimpleSelector::kPseudoNot || id == CSSSimpleSelector::kPseudoHostFunction) {
                argumentTexts.push_back(pseudo.argument().isEmpty() ? String::emptyString : pseudo.argument().selectorText());
                builder.appendString(argumentTexts.back());
                builder.appendChar(')');
            } else if (id >= CSSSimpleSelector::kPseudoNthChild && id <= CSSSimpleSelector::kPseudoNthOfType) {
                argumentTexts.push_back(anPlusBText(pseudo.a(), pseudo.b()));
                builder.appendString(argumentTexts.back());
                builder.appendChar(')');
            }
            break;
        }
        case CSSSimpleSelector::kUniversal:
        case CSSSimpleSelector::kTag:
        case CSSSimpleSelector::kNone:
            break;
        // Only the attribute kinds are left here, which is what makes the cast valid; a new kind
        // needs its own case above.
        default: {
            const CSSAttributeSelector& attribute = asAttribute(selector);
            builder.appendChar('[');
            argumentTexts.push_back(identifierText(attribute.attribute().localName()));
            builder.appendString(argumentTexts.back());
            if (selector.kind() != CSSSimpleSelector::kAttributeSet) {
                builder.appendString(operatorText(selector.kind()));
                argumentTexts.push_back(quotedText(attribute.value()));
                builder.appendString(argumentTexts.back());
                if (!selector.caseSensitive())
                    builder.appendString(" i", 2);
            }
            builder.appendChar(']');
            break;
        }
        }
        // kSubSelector ties an item to the next one in the same compound. Any other relation, or
        // the end of the list, makes this the last item, and its relation is the combinator the
        // caller reads.
        if (list.at(index).relation() != CSSSelectorListItem::kSubSelector || index + 1 >= list.size())
            break;
        ++index;
    }
    end = index;
    return builder.finalize();
}

const char* combinatorText(CSSSelectorListItem::RelationType relation)
{
    switch (relation) {
    case CSSSelectorListItem::kDescendant:
        return " ";
    case CSSSelectorListItem::kChild:
        return " > ";
    case CSSSelectorListItem::kDirectAdjacent:
        return " + ";
    case CSSSelectorListItem::kIndirectAdjacent:
        return " ~ ";
    // Null for kEnd and kSubSelector, which join no further compound; toString takes it as the
    // signal to finish.
    default:
        return nullptr;
    }
}

} // namespace

// Each pass puts a combinator and a compound in front of suffix. For "a > b.c" the first pass
// turns an empty suffix into " > b.c", and the second finds no combinator after "a" and returns "a
// > b.c". A start at or past the end returns suffix unchanged, so an empty list gives the empty
// string.
String* CSSSelectorList::toString(size_t start, String* suffix) const
{
    size_t index = start;
    while (index < size()) {
        size_t end;
        String* compound = compoundText(*this, index, end);
        const char* combinator = combinatorText(at(end).relation());
        StringBuilder builder;
        if (end + 1 >= size() || !combinator) {
            builder.appendString(compound);
            builder.appendString(suffix);
            return builder.finalize();
        }
        builder.appendString(combinator);
        builder.appendString(compound);
        builder.appendString(suffix);
        suffix = builder.finalize();
        // Moves to the first item of the compound to the left in the source text.
        index = end + 1;
    }
    return suffix;
}

String* CSSSelectorList::selectorText() const
{
    return toString(0, String::emptyString);
}

} // namespace Quendril
