// Selector matching: from the key compound leftwards, each simple selector
// tested on the element and each combinator walking to the ancestors or
// preceding siblings it allows.
#include "core/style/StyleResolver.h"

#include "Quendril.h"
#include "core/css/selectors/CSSPseudoNames.h"
#include "core/css/selectors/CSSSelector.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLElement.h"
#include "core/style/StructureFacts.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

bool isSelectorSpace(char16_t c)
{
    return c == ' ' || (c >= 0x9 && c <= 0xd);
}

char16_t asciiLower(char16_t c)
{
    // Only A to Z are folded; any other letter, accented ones included, compares by its exact code
    // unit.
    return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool unitsEqual(const std::u16string& a, size_t at, const std::u16string& b, bool caseSensitive)
{
    // This also keeps a[at + i] below in range, so callers may pass a b longer than what is left
    // of a.
    if (at + b.size() > a.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i) {
        char16_t x = a[at + i];
        char16_t y = b[i];
        if (caseSensitive ? x != y : asciiLower(x) != asciiLower(y))
            return false;
    }
    return true;
}

// The step of the descendant and child relations: the parent element, or,
// towards a :host compound, the host reached from the top of a shadow tree.
Element* ancestorStep(Element* element, bool towardsHost)
{
    if (!towardsHost)
        return element->parentElement();
    if (element->shadowRoot())
        return nullptr;
    Node* parent = element->parentForFrameTree();
    return parent && parent->isElement() ? static_cast<Element*>(parent) : nullptr;
}

} // namespace

bool StyleResolver::matchesNth(int32_t a, int32_t b, uint64_t position)
{
    // In 64 bits: b near the 32-bit limits must not wrap.
    int64_t p = static_cast<int64_t>(position);
    int64_t step = a;
    int64_t offset = b;
    // Without a step only one position fits, and returning here keeps the modulo below from
    // dividing by zero.
    if (!step)
        return p == offset;
    // Comparing with offset first rules out a negative n. For 2n+1 and position 5, 5 >= 1 and 4 %
    // 2 is 0, so it passes; position 4 leaves 1 and fails.
    if (step > 0)
        return p >= offset && (p - offset) % step == 0;
    // Counts down from offset: for -n+3 the positions 1 to 3 pass, since 3 - p is not negative and
    // divides by 1, while position 4 is past the offset.
    return p <= offset && (offset - p) % -step == 0;
}

bool StyleResolver::attributeValueMatches(String* value, uint32_t kind, String* selectorValue, bool caseSensitive)
{
    if (kind == CSSSimpleSelector::kAttributeSet)
        return true;
    std::u16string text = value ? value->toUTF16NonGCString() : std::u16string();
    std::u16string wanted = selectorValue ? selectorValue->toUTF16NonGCString() : std::u16string();
    // Comes before the test for empty text, so that [name=""] can match an attribute whose value
    // is empty.
    if (kind == CSSSimpleSelector::kAttributeExact)
        return text.size() == wanted.size() && unitsEqual(text, 0, wanted, caseSensitive);
    if (text.empty())
        return false;
    switch (kind) {
    case CSSSimpleSelector::kAttributeHyphen:
        if (!unitsEqual(text, 0, wanted, caseSensitive))
            return false;
        // For "en", the values "en" and "en-US" pass and "english" does not. The prefix test above
        // guarantees that text is at least as long as wanted, and the size test then keeps the
        // index in range.
        return text.size() == wanted.size() || text[wanted.size()] == '-';
    case CSSSimpleSelector::kAttributeList: {
        if (wanted.empty())
            return false;
        // A wanted value that contains a space can never equal one word of the list.
        for (char16_t c : wanted) {
            if (isSelectorSpace(c))
                return false;
        }
        for (size_t at = 0; at + wanted.size() <= text.size(); ++at) {
            if (!unitsEqual(text, at, wanted, caseSensitive))
                continue;
            // Both ends must fall on a word boundary. Looking for "bar" in "foobar bar", the hit
            // at 3 is refused because an "o" stands before it; the hit at 7 follows a space and
            // ends the text, so it passes.
            bool startsWord = !at || isSelectorSpace(text[at - 1]);
            size_t end = at + wanted.size();
            bool endsWord = end == text.size() || isSelectorSpace(text[end]);
            if (startsWord && endsWord)
                return true;
        }
        return false;
    }
    case CSSSimpleSelector::kAttributeContain:
        // An empty string occurs in every text, so without this test [name*=""] would match any
        // non-empty value; the two cases below refuse it likewise.
        if (wanted.empty())
            return false;
        for (size_t at = 0; at + wanted.size() <= text.size(); ++at) {
            if (unitsEqual(text, at, wanted, caseSensitive))
                return true;
        }
        return false;
    case CSSSimpleSelector::kAttributeBegin:
        return !wanted.empty() && unitsEqual(text, 0, wanted, caseSensitive);
    case CSSSimpleSelector::kAttributeEnd:
        // The length test has to come first: the sizes are unsigned, and the subtraction would
        // wrap for a wanted value longer than the text.
        return !wanted.empty() && wanted.size() <= text.size()
            && unitsEqual(text, text.size() - wanted.size(), wanted, caseSensitive);
    default:
        return false;
    }
}

bool StyleResolver::checkAttributeSelector(Element* element, const CSSSimpleSelector& selector, MatchResult&)
{
    const CSSAttributeSelector& attribute = asAttribute(selector);
    String* value = element->getAttribute(attribute.attribute());
    if (!value)
        return false;
    bool caseSensitive = attribute.caseSensitive();
    if (attributeValueMatches(value, attribute.kind(), attribute.value(), caseSensitive))
        return true;
    // A selector that already ignores case has had its full comparison, so only a case-sensitive
    // failure gets the second try below.
    if (!caseSensitive)
        return false;
    // Attributes whose values HTML compares without case (type, lang, ...).
    Quendril* engine = element->quendril();
    if (!engine)
        return false;
    auto& names = engine->caseInsensitiveAttributeNames();
    if (names.find(attribute.attribute().localName()) == names.end())
        return false;
    return attributeValueMatches(value, attribute.kind(), attribute.value(), false);
}

// The four known kinds pass on any element; what matters is the number left in
// result.pseudoElement, by which a caller can tell the element's own rules from those of its
// pseudo-elements.
bool StyleResolver::checkPseudoElement(const CSSPseudoSelector& selector, MatchResult& result)
{
    switch (selector.pseudoType()) {
    case CSSSimpleSelector::kPseudoAfter:
        result.pseudoElement = 4;
        return true;
    case CSSSimpleSelector::kPseudoBefore:
        result.pseudoElement = 3;
        return true;
    case CSSSimpleSelector::kPseudoFirstLetter:
        result.pseudoElement = 2;
        return true;
    case CSSSimpleSelector::kPseudoFirstLine:
        result.pseudoElement = 1;
        // Set as soon as the pseudo-element is tested, even if a compound further left then fails.
        m_usesFirstLineRules = true;
        return true;
    default:
        logUnsupported(selector);
        return false;
    }
}

void StyleResolver::logUnsupported(const CSSSimpleSelector& selector)
{
    // Once per selector: a rule is matched against every element.
    for (const CSSSimpleSelector* logged : m_loggedUnsupportedSelectors) {
        // Compared by address, so the same unsupported name in two selectors is logged once for
        // each of them.
        if (logged == &selector)
            return;
    }
    m_loggedUnsupportedSelectors.push_back(&selector);
    // The name as a sheet writes it: functional names drop their "(".
    const CSSPseudoName& pseudo = cssPseudoName(selector.pseudoType());
    bool element = pseudo.kind == CSSPseudoName::Element;
    // An int because "%.*s" takes its length as one; a name without a "(" is printed whole.
    int nameLength = static_cast<int>(strcspn(pseudo.name, "("));
    QUENDRIL_LOG_WARN("Unsupported css %s: %s%.*s", element ? "pseudo-element" : "pseudo-class",
        element ? "::" : ":", nameLength, pseudo.name);
}

bool StyleResolver::checkPseudoClass(Element* element, const CSSPseudoSelector& selector, MatchResult& result)
{
    // The state is recorded whether or not the element has it now, so result also names the states
    // whose change could turn a failed match into a successful one.
    auto stateTest = [&](uint32_t bit) {
        if (result.crossedCombinator) {
            result.dependencies |= 0x20;
            result.otherStates |= bit;
        } else {
            result.dependencies |= 0x8;
            result.ownStates |= bit;
        }
        return (static_cast<uint32_t>(element->pseudoClassState()) & bit) != 0;
    };
    // Structure is read: on the subject, a test with a yes-or-no answer is
    // recorded with the answer (style sharing compares those), any other
    // read is flagged.
    auto structural = [&] {
        // Set even when the test is on the subject itself, so a state tested later in the same
        // match goes to otherStates instead of ownStates. beyondSubject is left alone and still
        // tells whether the match has moved to another element.
        result.crossedCombinator = true;
        result.dependencies |= 0x10;
        result.structureFacts |= result.beyondSubject ? StructureFacts::kReadOtherElements : StructureFacts::kReadOwnPosition;
    };
    auto structureTest = [&](StructureFacts::Test test) {
        result.crossedCombinator = true;
        result.dependencies |= 0x10;
        // On the subject, each test has its own bit, numbered by StructureFacts::Test; on any
        // other element only the general flag is set, since the answer would say nothing about the
        // subject.
        result.structureFacts |= result.beyondSubject ? StructureFacts::kReadOtherElements : 1u << test;
        return StructureFacts::evaluate(element, test);
    };
    auto sameTagName = [&](Element* other) {
        String* a = other->tagName();
        String* b = element->tagName();
        // The pointer test is a shortcut before the text comparison, and it makes two missing
        // names count as equal.
        return a == b || (a && b && a->equals(b));
    };
    bool hasParent = element->parentElement() != nullptr;

    switch (selector.pseudoType()) {
    case 1: // :active
        return stateTest(0x1);
    case 6: // :checked
        result.dependencies |= 0x4;
        return element->isHTMLElement() && static_cast<HTMLElement*>(element)->matchesCheckedState();
    case 9: // :defined
        return element->isHTMLElement() && !element->isHTMLUnknownElement();
    case 10: { // :dir()
        result.dependencies |= 0x4;
        String* wanted = selector.argumentText();
        String* dir = element->inheritedDir();
        // No inherited direction counts as left to right, so :dir(ltr) passes and :dir(rtl) fails.
        if (!dir->length())
            return wanted && wanted->equals(String::fromASCII("ltr"));
        return wanted && dir->equals(wanted);
    }
    case 11: // :disabled
        result.dependencies |= 0x4;
        return element->isHTMLElement() && static_cast<HTMLElement*>(element)->disabled();
    case 13: // :empty
        return structureTest(StructureFacts::Empty);
    case 14: // :enabled
        result.dependencies |= 0x4;
        // Anchors go by their href attribute alone and never reach the disabled() test.
        if (element->isHTMLAnchorElement())
            return element->getAttribute("href") != nullptr;
        return element->isHTMLElement() && !static_cast<HTMLElement*>(element)->disabled();
    case 15: // :first-child
        return structureTest(StructureFacts::FirstChild);
    case 18: // :first-of-type
        return structureTest(StructureFacts::FirstOfType);
    case 19: // :focus
        return stateTest(0x2);
    case CSSSimpleSelector::kPseudoHost:
        return element->shadowRoot() != nullptr;
    case CSSSimpleSelector::kPseudoHostFunction: {
        if (!element->shadowRoot())
            return false;
        // 0x3f covers 0x1 to 0x20, which are all the dependency bits set in this file, so plain
        // assignment loses none recorded earlier. The argument may read anything about the host.
        result.dependencies = 0x3f;
        const CSSSelectorList& argument = selector.argument();
        if (argument.isEmpty())
            return false;
        return matchSimpleSelector(element, *argument.at(0).selector, result, false);
    }
    case 25: // :hover
        return stateTest(0x4);
    case CSSSimpleSelector::kPseudoLang: {
        result.dependencies |= 0x4;
        String* lang = element->inheritedLang();
        String* wanted = selector.argumentText();
        if (!lang->length() || !wanted)
            return false;
        std::u16string value = lang->toUTF16NonGCString();
        std::u16string prefix = wanted->toUTF16NonGCString();
        if (!unitsEqual(value, 0, prefix, false))
            return false;
        // Same rule as the hyphen attribute test, but always without case: :lang(en) passes for
        // "EN" and "en-US" and fails for "eng".
        return value.size() == prefix.size() || value[prefix.size()] == '-';
    }
    case 30: // :last-child
        return structureTest(StructureFacts::LastChild);
    case 31: // :last-of-type
        return structureTest(StructureFacts::LastOfType);
    case 32: // :link
        return stateTest(0x10);
    case CSSSimpleSelector::kPseudoNot: {
        // Assumes every kind of dependency, as :host() does. The inner test still runs on the same
        // result, so :not(:hover) also records the hover state.
        result.dependencies = 0x3f;
        const CSSSelectorList& argument = selector.argument();
        // With nothing to exclude, every element passes.
        if (argument.isEmpty())
            return true;
        const CSSSimpleSelector& inner = *argument.at(0).selector;
        switch (inner.kind()) {
        case CSSSimpleSelector::kUniversal:
            // The universal selector matches every element, so its negation matches none.
            return false;
        case CSSSimpleSelector::kTag:
            return inner.name().string() != element->localName();
        case CSSSimpleSelector::kId:
            result.dependencies |= 0x1;
            return inner.name().string() != element->idAtom();
        case CSSSimpleSelector::kClass:
            return !element->hasClass(inner.name().string());
        case CSSSimpleSelector::kPseudoElement:
            return !checkPseudoElement(asPseudo(inner), result);
        case CSSSimpleSelector::kPseudoClass:
            return !checkPseudoClass(element, asPseudo(inner), result);
        default:
            if (inner.isAttribute()) {
                result.dependencies |= 0x4;
                return !checkAttributeSelector(element, inner, result);
            }
            return true;
        }
    }
    case CSSSimpleSelector::kPseudoNthChild:
    case 36: { // :nth-child(), :nth-last-child()
        // Recorded before the parent test, so the read is noted even when the answer is an early
        // false. The position is a number, not a yes or no, so only the general flag fits here.
        structural();
        if (!hasParent)
            return false;
        // Counts the siblings on one side, plus the element itself. Of five children the fourth
        // has position 4 from the start and 2 from the end. Each test walks the siblings anew, so
        // its cost grows with their number.
        uint64_t position = 1;
        bool fromEnd = selector.pseudoType() == 36;
        for (Element* sibling = fromEnd ? element->nextElementSibling() : element->previousElementSibling(); sibling;
             sibling = fromEnd ? sibling->nextElementSibling() : sibling->previousElementSibling())
            ++position;
        return matchesNth(selector.a(), selector.b(), position);
    }
    case 37:
    case CSSSimpleSelector::kPseudoNthOfType: { // :nth-last-of-type(), :nth-of-type()
        structural();
        if (!hasParent)
            return false;
        uint64_t position = 1;
        bool fromEnd = selector.pseudoType() == 37;
        for (Element* sibling = fromEnd ? element->nextElementSibling() : element->previousElementSibling(); sibling;
             sibling = fromEnd ? sibling->nextElementSibling() : sibling->previousElementSibling()) {
            // Only siblings with the element's own tag name count: in p, div, p the last one has
            // position 2, so :nth-of-type(2) passes on the third child.
            if (sameTagName(sibling))
                ++position;
        }
        return matchesNth(selector.a(), selector.b(), position);
    }
    case 39: // :only-child
        return structureTest(StructureFacts::OnlyChild);
    case 40: // :only-of-type
        return structureTest(StructureFacts::OnlyOfType);
    case 50: { // :root
        // Unlike the structural tests, this leaves crossedCombinator alone, and on the subject it
        // adds nothing to structureFacts.
        result.dependencies |= 0x10;
        if (result.beyondSubject)
            result.structureFacts |= StructureFacts::kReadOtherElements;
        Document* document = element->ownerDocument();
        return document && document->documentElement() == element;
    }
    case 51: { // :scope
        // A selector query sets the scope element; in style sheet matching it is null and :scope
        // means the same as :root.
        if (result.scope)
            return element == result.scope;
        Document* document = element->ownerDocument();
        return document && document->documentElement() == element;
    }
    case 53: // :target
        return stateTest(0x8);
    default:
        logUnsupported(selector);
        return false;
    }
}

bool StyleResolver::matchSimpleSelector(
    Element* element, const CSSSimpleSelector& selector, MatchResult& result, bool noPseudoElements)
{
    switch (selector.kind()) {
    case CSSSimpleSelector::kUniversal:
        return true;
    case CSSSimpleSelector::kTag:
        return selector.name().string() == element->localName();
    case CSSSimpleSelector::kId:
        result.dependencies |= 0x1;
        return selector.name().string() == element->idAtom();
    case CSSSimpleSelector::kClass:
        result.dependencies |= 0x2;
        return element->hasAnyClass() && element->hasClass(selector.name().string());
    case CSSSimpleSelector::kPseudoElement:
        // Fails before checkPseudoElement can write to result, so neither the pseudo-element
        // number nor the first-line flag changes for such callers.
        if (noPseudoElements)
            return false;
        return checkPseudoElement(asPseudo(selector), result);
    case CSSSimpleSelector::kPseudoClass:
        return checkPseudoClass(element, asPseudo(selector), result);
    default:
        // Attribute selectors come in several kinds (set, exact, list and so on), hence the
        // predicate here instead of a case for each.
        if (selector.isAttribute()) {
            result.dependencies |= 0x4;
            return checkAttributeSelector(element, selector, result);
        }
        return false;
    }
}

// The list runs from right to left: "ul > li" holds li with the relation kChild, then ul. The loop
// tests one compound on one element; at a combinator matchForRelation picks the next element and
// calls back here with the following index. What result records on the way is not undone when a
// branch fails, so it covers everything that was read, not just the successful path.
StyleResolver::MatchCode StyleResolver::matchSelector(
    Element* element, const CSSSelectorList& list, size_t index, MatchResult& result, bool noPseudoElements)
{
    ++m_matchSelectorCalls;
    for (size_t i = index; i < list.size(); ++i) {
        const CSSSelectorListItem& item = list.at(i);
        if (!matchSimpleSelector(element, *item.selector, result, noPseudoElements))
            return FailsHere;
        uint32_t relation = item.relation();
        if (relation == CSSSelectorListItem::kSubSelector)
            continue;
        // Also guards matchForRelation, which reads list.at(index) straight away: a combinator
        // with nothing to its left ends the match here.
        if (relation == CSSSelectorListItem::kEnd || relation > CSSSelectorListItem::kIndirectAdjacent
            || i + 1 >= list.size())
            return Matches;
        // Has to run before beyondSubject is set below. In "h1 + p" the relation belongs to the
        // subject and so concerns its own position; in "h1 + div p" it belongs to div, another
        // element.
        if (relation == CSSSelectorListItem::kDirectAdjacent || relation == CSSSelectorListItem::kIndirectAdjacent)
            result.structureFacts |= result.beyondSubject ? StructureFacts::kReadOtherElements : StructureFacts::kReadOwnPosition;
        result.crossedCombinator = true;
        result.beyondSubject = true;
        // The code is passed up unchanged, so that the walks above can tell a plain failure from
        // one that makes further tries pointless.
        return matchForRelation(element, list, relation, i + 1, result, noPseudoElements);
    }
    return Matches;
}

StyleResolver::MatchCode StyleResolver::matchForRelation(Element* element, const CSSSelectorList& list,
    uint32_t relation, size_t index, MatchResult& result, bool noPseudoElements)
{
    // Looks at the compound the walk is heading for. Only a :host compound may be reached across
    // the top of a shadow tree; for any other the walk stays with parent elements.
    bool towardsHost = list.at(index).selector->isHostPseudoClass();
    switch (relation) {
    case CSSSelectorListItem::kDescendant:
        for (Element* ancestor = ancestorStep(element, towardsHost); ancestor;
             ancestor = ancestorStep(ancestor, towardsHost)) {
            // FailsHere and FailsAllSiblings both let the walk go on, since a higher ancestor has
            // another parent and other siblings. In "a > b c", a b whose parent is not an a gives
            // FailsHere, and the next b further up is tried.
            MatchCode code = matchSelector(ancestor, list, index, result, noPseudoElements);
            // Out of ancestors further left: no higher ancestor can do
            // better, so the whole walk ends (this keeps a selector with
            // many descendant compounds linear in the depth).
            if (code == Matches || code == FailsCompletely)
                return code;
        }
        return FailsCompletely;
    case CSSSelectorListItem::kChild: {
        Element* parent = ancestorStep(element, towardsHost);
        // Without a parent nothing higher exists either, which is why this is the strongest
        // failure and not FailsHere.
        if (!parent)
            return FailsCompletely;
        return matchSelector(parent, list, index, result, noPseudoElements);
    }
    case CSSSelectorListItem::kDirectAdjacent: {
        result.dependencies |= 0x10;
        Element* sibling = element->previousElementSibling();
        // Tells an enclosing sibling walk to stop, as earlier siblings have even fewer before
        // them; an enclosing ancestor walk still continues.
        if (!sibling)
            return FailsAllSiblings;
        return matchSelector(sibling, list, index, result, noPseudoElements);
    }
    case CSSSelectorListItem::kIndirectAdjacent:
        result.dependencies |= 0x10;
        for (Element* sibling = element->previousElementSibling(); sibling;
             sibling = sibling->previousElementSibling()) {
            MatchCode code = matchSelector(sibling, list, index, result, noPseudoElements);
            // Only FailsHere is worth another sibling. After FailsAllSiblings the earlier ones run
            // out too, and after FailsCompletely they would fail the same way, because siblings
            // share their ancestors.
            if (code != FailsHere)
                return code;
        }
        return FailsAllSiblings;
    default:
        // matchSelector does not get here: it handles kSubSelector and kEnd itself and treats
        // larger values as the end of the selector.
        return FailsCompletely;
    }
}

} // namespace Quendril
