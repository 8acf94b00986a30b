#include "core/style/StructureReadSelectors.h"

#include "core/css/selectors/CSSSelector.h"
#include "core/dom/StructureReadKeys.h"

namespace Quendril {

namespace {

    bool readsStructure(const CSSSimpleSelector& simple);

    // Whether an argument list (of :not or :host()) reads structure: a
    // structural pseudo-class or any combinator inside it.
    bool argumentReadsStructure(const CSSSelectorList& argument)
    {
        for (size_t i = 0; i < argument.size(); ++i) {
            CSSSelectorListItem::RelationType relation = argument.at(i).relation();
            if (relation != CSSSelectorListItem::kSubSelector && relation != CSSSelectorListItem::kEnd)
                return true;
            if (readsStructure(*argument.at(i).selector))
                return true;
        }
        return false;
    }

    bool readsStructure(const CSSSimpleSelector& simple)
    {
        if (simple.kind() != CSSSimpleSelector::kPseudoClass)
            return false;
        switch (simple.pseudoType()) {
        case 13: // :empty
        case 15: // :first-child
        case 18: // :first-of-type
        case 30: // :last-child
        case 31: // :last-of-type
        case CSSSimpleSelector::kPseudoNthChild:
        case 36: // :nth-last-child()
        case 37: // :nth-last-of-type()
        case CSSSimpleSelector::kPseudoNthOfType:
        case 39: // :only-child
        case 40: // :only-of-type
        case CSSSimpleSelector::kPseudoHost:
        case CSSSimpleSelector::kPseudoHostFunction:
            return true;
        default:
            break;
        }
        return simple.hasSelectorArgument() && argumentReadsStructure(asPseudo(simple).argument());
    }

    void addKeyOf(const CSSSelectorList& selector, size_t start, StructureReadKeys& keys)
    {
        CompoundKey key = compoundKeyOf(selector, start);
        if (!key.name)
            keys.addAny();
        else if (key.kind == CSSSimpleSelector::kId)
            keys.addId(key.name);
        else if (key.kind == CSSSimpleSelector::kClass)
            keys.addClass(key.name);
        else
            keys.addTag(key.name);
    }

} // namespace

CompoundKey compoundKeyOf(const CSSSelectorList& selector, size_t start)
{
    String* id = nullptr;
    String* className = nullptr;
    String* tag = nullptr;
    for (size_t i = start; i < selector.size(); ++i) {
        const CSSSimpleSelector* simple = selector.at(i).selector;
        if (simple->kind() == CSSSimpleSelector::kId)
            id = simple->name().string();
        else if (simple->kind() == CSSSimpleSelector::kClass)
            className = simple->name().string();
        else if (simple->kind() == CSSSimpleSelector::kTag)
            tag = simple->name().string();
        if (selector.at(i).relation() != CSSSelectorListItem::kSubSelector)
            break;
    }
    if (id)
        return { CSSSimpleSelector::kId, id };
    if (className)
        return { CSSSimpleSelector::kClass, className };
    return { CSSSimpleSelector::kTag, tag };
}

void noteStructureReads(const CSSSelectorList& selector, StructureReadKeys& keys)
{
    // The items run from the subject leftwards; an item's relation is the
    // combinator to its left (a sub-selector within a compound). A group is
    // a compound on the chain of ancestors with the compounds that sibling
    // combinators reach from it; the subject's group reads the subject's own
    // place, which its own style records.
    bool belowAncestor = false;
    size_t i = 0;
    while (i < selector.size()) {
        size_t groupStart = i;
        bool reads = false;
        CSSSelectorListItem::RelationType relation = CSSSelectorListItem::kEnd;
        while (i < selector.size()) {
            reads = reads || readsStructure(*selector.at(i).selector);
            relation = selector.at(i).relation();
            ++i;
            if (relation == CSSSelectorListItem::kDirectAdjacent || relation == CSSSelectorListItem::kIndirectAdjacent)
                reads = true;
            else if (relation != CSSSelectorListItem::kSubSelector)
                break;
        }
        if (belowAncestor && reads)
            addKeyOf(selector, groupStart, keys);
        if (relation == CSSSelectorListItem::kDescendant || relation == CSSSelectorListItem::kChild)
            belowAncestor = true;
        else
            break;
    }
}

} // namespace Quendril
