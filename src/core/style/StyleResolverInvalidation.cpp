// A sheet that joins or leaves a document whose elements already have
// styles: the elements its rules match are marked for the next style pass,
// so a style or link element added, removed or changed after the page was
// shown restyles what it touches.
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/style/AncestorHashStack.h"
#include "core/style/StyleResolver.h"

#include <memory>

namespace Quendril {

void StyleResolver::invalidateForSheet(CSSStyleSheet* sheet, SheetChange change)
{
    Document* document = m_document;
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (!sheet || !context)
        return;
    // Before the first style pass every element is styled anyway, and a
    // full restyle already pending covers every element too.
    Element* root = document->documentElement();
    if (!root || !root->computedStyle() || (context->flags() & BrowsingContext::FullStyleRecalc))
        return;
    // A shadow tree's rules reach its host and the nodes slotted into it:
    // such a sheet restyles the document.
    if (!isDocumentResolver()) {
        context->setNeedsForcedStyleRecalc();
        return;
    }
    if (change == SheetChange::Added) {
        sheet->parseIfNeeded();
        if (sheet->isDisabled())
            return;
        MediaQueryEvaluator* evaluator = mediaQueryEvaluator();
        if (sheet->mediaQueries() && !evaluator->evalQueryList(sheet->mediaQueries()))
            return;
        sheet->collectRules(evaluator, nullptr, nullptr);
    }
    // Fonts and keyframes reach elements through property values no
    // selector of the sheet names.
    if (!sheet->collectedFontFaces().empty() || !sheet->collectedKeyframesRules().empty()) {
        context->setNeedsForcedStyleRecalc();
        return;
    }
    const CSSStyleSheet::CollectedStyleRuleVector& rules = sheet->collectedStyleRules();
    if (rules.empty())
        return;

    // Tree order without recursion (a page can build trees deeper than the
    // stack), the ancestor filter moving with the walk. Shadow trees keep
    // to their own rules; an element without a style (below display: none)
    // is styled with its subtree once an ancestor shows it.
    auto ancestors = std::make_unique<AncestorHashStack>();
    ancestors->push(document);
    Node* node = document->firstChild();
    while (node) {
        Element* element = node->isElement() ? static_cast<Element*>(node) : nullptr;
        bool descend = element && element->computedStyle() && element->firstChild();
        if (element && element->computedStyle() && !element->hasFlag(Node::NeedsStyleRecalc)) {
            bool filterUsable = ancestors->top() == element->parentNode();
            for (const CSSStyleSheet::CollectedStyleRule& collected : rules) {
                StyleRule* rule = collected.rule;
                if (filterUsable && !ancestors->mayMatch(*rule))
                    continue;
                MatchResult result;
                if (matchSelector(element, rule->selector(), 0, result, false) == Matches) {
                    element->setNeedsStyleRecalc(0);
                    break;
                }
            }
        }
        if (descend) {
            ancestors->push(element);
            node = element->firstChild();
            continue;
        }
        while (node && !node->nextSibling()) {
            node = node->parentNode();
            if (node == document)
                node = nullptr;
            else if (node)
                ancestors->pop();
        }
        if (node)
            node = node->nextSibling();
    }
}

} // namespace Quendril
