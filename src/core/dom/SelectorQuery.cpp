#include "core/dom/SelectorQuery.h"

#include "core/css/parser/CSSParser.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/NodeList.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

#include <vector>

namespace Quendril {

namespace {

bool fastCasesOn = true;

// Tests elements against a group (or one complex selector of it) with one
// resolver and one scope: every element below a query root shares the
// root's tree scope, so both are found once per query.
struct GroupMatcher {
    StyleResolver* resolver;
    Element* scope;
    const CSSSelectorVector& group;

    bool matches(Element* element) const
    {
        if (!resolver)
            return false;
        for (const CSSSelectorList* selector : group) {
            StyleResolver::MatchResult result;
            result.scope = scope;
            if (resolver->matchSelector(element, *selector, 0, result, true) == StyleResolver::Matches)
                return true;
        }
        return false;
    }
};

// A test every match must pass, taken from the rightmost compound of the
// one complex selector: its id, else a class, else its tag name.
struct CandidateKey {
    CSSSimpleSelector::Kind kind { CSSSimpleSelector::kNone };
    String* value { nullptr };
    // The key is the whole selector: passing it is matching.
    bool decides { false };

    bool passes(Element* element) const
    {
        switch (kind) {
        case CSSSimpleSelector::kId:
            return element->idAtom() == value;
        case CSSSimpleSelector::kClass:
            return element->hasAnyClass() && element->hasClass(value);
        case CSSSimpleSelector::kTag:
            return element->localName() == value;
        default:
            return true;
        }
    }
};

CandidateKey candidateKeyOf(const CSSSelectorList& selector)
{
    CandidateKey key;
    int rank = 0;
    for (size_t i = 0; i < selector.size(); ++i) {
        const CSSSelectorListItem& item = selector.at(i);
        CSSSimpleSelector::Kind kind = item.selector->kind();
        int itemRank = kind == CSSSimpleSelector::kId ? 3
            : kind == CSSSimpleSelector::kClass       ? 2
            : kind == CSSSimpleSelector::kTag         ? 1
                                                      : 0;
        if (itemRank > rank) {
            rank = itemRank;
            key.kind = kind;
            key.value = item.selector->name().string();
        }
        if (item.relation() != CSSSelectorListItem::kSubSelector)
            break;
    }
    key.decides = selector.size() == 1 && (key.kind == CSSSimpleSelector::kTag || key.kind == CSSSimpleSelector::kClass);
    return key;
}

// The scope of a query: the root, or the document element for a document.
Element* scopeOf(Node* root)
{
    if (root->isDocument())
        return static_cast<Document*>(root)->documentElement();
    return root->isElement() ? static_cast<Element*>(root) : nullptr;
}

// Appends the matches below root in tree order; with firstOnly, stops at the
// first. The walk is iterative, so deep trees need no deep stack.
void runQuery(const CSSSelectorVector& group, Node* root, bool firstOnly, std::vector<Element*>& out)
{
    if (group.empty())
        return;
    GroupMatcher matcher { root->styleResolver(), scopeOf(root), group };
    CandidateKey key;
    if (fastCasesOn && root->isDocument() && group.size() == 1)
        key = candidateKeyOf(*group.front());
    for (Node* node = root->firstChild(); node; node = node->traverseNext(root)) {
        if (!node->isElement())
            continue;
        Element* element = static_cast<Element*>(node);
        if (!key.passes(element))
            continue;
        if (!key.decides && !matcher.matches(element))
            continue;
        out.push_back(element);
        if (firstOnly)
            return;
    }
}

} // namespace

void SelectorQuery::parse(const Node* context, String* selectors, CSSSelectorVector& out)
{
    ExecutionContext* executionContext = context->executionContext();
    if (!selectors || !selectors->length())
        throw new DOMException(executionContext, DOMException::SyntaxError,
            "Failed to execute 'querySelector' on 'Document': The provided selector is empty.");
    CSSParser parser(context->ownerDocument());
    if (!parser.parseSelectorQuery(selectors, out) || out.empty())
        throw new DOMException(executionContext, DOMException::SyntaxError,
            "Failed to execute 'querySelector' on 'Document': The provided selector is invalid.");
}

Element* SelectorQuery::querySelectorFirst(const CSSSelectorVector& group, Node* root)
{
    std::vector<Element*> found;
    runQuery(group, root, true, found);
    return found.empty() ? nullptr : found.front();
}

NodeList* SelectorQuery::querySelectorAllStatic(const CSSSelectorVector& group, Node* root)
{
    std::vector<Element*> found;
    runQuery(group, root, false, found);
    // Kept items and no filter: a list nothing invalidates.
    auto* list = new NodeList(root, true);
    for (Element* element : found)
        list->core().appendItem(element);
    return list;
}

bool SelectorQuery::selectorGroupMatches(const CSSSelectorVector& group, Element* element)
{
    GroupMatcher matcher { element->styleResolver(), element, group };
    return matcher.matches(element);
}

Element* SelectorQuery::closest(const CSSSelectorVector& group, Element* element)
{
    // Ancestors share the element's tree scope: one resolver for the walk.
    GroupMatcher matcher { element->styleResolver(), nullptr, group };
    for (Node* node = element; node; node = node->parentNode()) {
        if (!node->isElement())
            continue;
        matcher.scope = static_cast<Element*>(node);
        if (matcher.matches(matcher.scope))
            return matcher.scope;
    }
    return nullptr;
}

void SelectorQuery::setFastCasesEnabled(bool enabled) { fastCasesOn = enabled; }

bool SelectorQuery::fastCasesEnabled() { return fastCasesOn; }

} // namespace Quendril
