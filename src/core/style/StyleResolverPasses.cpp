// The style pass: the walk over the flat tree that gives every element that
// needs one a new style, shares one style among the text children of a
// parent, drops the styles below elements that are not displayed, and the
// initial style of the document node.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ShadowRoot.h"
#include "core/layout/Frame.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolveContext.h"
#include "core/style/StyleResolver.h"
#include "core/style/StyleSharing.h"
#include "core/svg/SVGSVGElement.h"
#include "kestrone/Heap.h"
#include "platform/time/PassTimes.h"

#include <memory>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace ResolverPassSteps {

// Copies what the cascade learnt about the element's selectors into its
// style: the dirty marking of the DOM reads them.
void storeCascadeFacts(ComputedStyle* style, const CascadeRecord& record)
{
    style->setSelectorDependencies(record.selectorDependencies);
    style->setStateDependencies(record.ownStateDependencies, record.otherStateDependencies);
    style->setStructureFacts(record.structureFacts);
    style->setHasPseudoStyleRules(ComputedStyle::FirstLine, record.pseudoStyleRules & CascadeRecord::FirstLineRules);
    style->setHasPseudoStyleRules(
        ComputedStyle::FirstLetter, record.pseudoStyleRules & CascadeRecord::FirstLetterRules);
    style->setHasPseudoStyleRules(ComputedStyle::Before, record.pseudoStyleRules & CascadeRecord::BeforeRules);
    style->setHasPseudoStyleRules(ComputedStyle::After, record.pseudoStyleRules & CascadeRecord::AfterRules);
}

// Fills a pseudo-element style with the element's rules for the kind.
void resolvePseudoElementStyle(
    Element* element, ComputedStyle* style, ComputedStyle* parentStyle, uint32_t kind, StyleResolveContext* context)
{
    StyleResolver* resolver = element->styleResolver();
    if (!resolver)
        return;
    resolver->collectSheetsAndFonts();
    CascadeRecord record;
    record.style = style;
    record.parentStyle = parentStyle;
    uint32_t matchKind = kind == ComputedStyle::FirstLineInherited ? ComputedStyle::FirstLine : kind;
    if (context && context->resolver() == resolver) {
        resolver->resolveElementStyle(*context, element, record, matchKind);
    } else {
        StyleResolveContext own(element);
        resolver->resolveElementStyle(own, element, record, matchKind);
    }
    style->setSelectorDependencies(record.selectorDependencies);
}

// The first element up from node (itself included) whose display holds
// its children's frames.
Element* nearestContainer(Node* node)
{
    for (; node && node->isElement(); node = node->parentElement()) {
        ComputedStyle* style = node->computedStyle();
        if (style && StyleResolveContext::isContainerDisplay(style->display()))
            return static_cast<Element*>(node);
    }
    return nullptr;
}

} // namespace ResolverPassSteps

void StyleResolver::resolveDOMStyle(Node* node, bool force)
{
    using namespace ResolverPassSteps;
    if (!node)
        return;
    PassTimes::Scope passTime(PassTimes::Style);
    // The computed styles are built to last (see BrowsingContext::layoutIfNeeded).
    Kestrone::Heap::GrowthPhase growth;
    setPseudoElementStyleResolver(resolvePseudoElementStyle);
    collectSheetsAndFonts();
    ComputedStyle* style = node->computedStyle();
    if (!style && node->isDocument()) {
        style = resolveDocumentStyle(static_cast<Document*>(node));
        node->setComputedStyle(style);
    }
    if (!style)
        return;
    StyleSharing::Counts before = m_sharingCounts;
    if (node->isElement()) {
        StyleResolveContext context(static_cast<Element*>(node));
        resolveChildStyles(context, node, style, force);
        m_newStyleRecords += context.pool()->newStyleCount();
    } else {
        StyleResolveContext context(this);
        resolveChildStyles(context, node, style, force);
        m_newStyleRecords += context.pool()->newStyleCount();
    }
    StyleSharing::Counts delta;
    delta.shared = m_sharingCounts.shared - before.shared;
    delta.sharedText = m_sharingCounts.sharedText - before.sharedText;
    for (uint32_t i = 0; i < StyleSharing::RefusalCount; ++i)
        delta.refusals[i] = m_sharingCounts.refusals[i] - before.refusals[i];
    StyleSharing::addToProcessTotals(delta);
}

void StyleResolver::resolveUseElementInstances(SVGSVGElement* svg)
{
    // Every out-of-date copy is made again from its target and marked, so
    // the pass that follows styles it below its use element (whose style
    // it inherits, as a use element's content does).
    svg->rebuildUseReferences();
}

void StyleResolver::resolveChildStyles(StyleResolveContext& context, Node* parent, ComputedStyle* parentStyle, bool force)
{
    using namespace ResolverPassSteps;
    // A shadow host's flat-tree children are its shadow tree's: they are
    // matched against that scope's rules, with an ancestor stack of their
    // own.
    // Contexts of their own live on the heap: their ancestor filter is too
    // large for every level of a deep tree's recursion.
    StyleResolveContext* scope = &context;
    std::unique_ptr<StyleResolveContext> shadowScope;
    // An svg element outside SVG content first refreshes the copies of the
    // use elements below it, so that they are styled in this pass.
    if (parent->isSVGElement() && static_cast<Element*>(parent)->isSVGSVGElement()) {
        auto* svg = static_cast<SVGSVGElement*>(parent);
        if (!svg->ownerSVGElement())
            resolveUseElementInstances(svg);
    }
    ShadowRoot* shadowRoot = parent->isElement() ? static_cast<Element*>(parent)->shadowRoot() : nullptr;
    if (shadowRoot && parent->isSVGElement() && static_cast<Element*>(parent)->isSVGUseElement()) {
        // A use element's copy is styled as the use element's children are:
        // by the rules of the use element's scope, inheriting from it.
        ComputedStyle* old = shadowRoot->computedStyle();
        shadowRoot->setComputedStyle(parentStyle);
        shadowRoot->computeStyle(old, parentStyle, nullptr);
        shadowRoot = nullptr;
        context.ancestors().push(parent);
    } else if (shadowRoot) {
        ComputedStyle* old = shadowRoot->computedStyle();
        shadowRoot->setComputedStyle(parentStyle);
        shadowRoot->computeStyle(old, parentStyle, nullptr);
        StyleResolver* inner = shadowRoot->styleResolver() ? shadowRoot->styleResolver() : this;
        inner->collectSheetsAndFonts();
        shadowScope = std::make_unique<StyleResolveContext>(inner, context.pool());
        scope = shadowScope.get();
    } else {
        context.ancestors().push(parent);
    }
    StyleResolver* resolver = scope->resolver() ? scope->resolver() : this;

    // First loop: the children's own styles.
    constexpr size_t kSharingCandidates = 4;
    Element* candidates[kSharingCandidates] = {};
    size_t candidateCount = 0;
    ComputedStyle* textStyle = nullptr;
    uint32_t textMask = 0;
    for (Node* child = parent->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree()) {
        if (!child->isElement()) {
            if (!force && !child->hasFlag(Node::NeedsStyleRecalc))
                continue;
            if (!textStyle) {
                // One style for every text child of this parent in this
                // pass, and for those of the other parents that share its
                // style.
                textStyle = parentStyle->isShared() ? scope->pool()->textStyleFor(parentStyle) : nullptr;
                if (textStyle) {
                    textStyle->setShared();
                    ++m_sharingCounts.sharedText;
                } else {
                    textStyle = new ComputedStyle;
                    ++m_newStyleRecords;
                    textStyle->initializeInheriting(*parentStyle);
                    textStyle->loadResources(parent->isElement() ? static_cast<Element*>(parent) : nullptr, nullptr);
                    textStyle->arrangeStyleValues(parentStyle, nullptr);
                    if (parentStyle->isShared())
                        scope->pool()->setTextStyleFor(parentStyle, textStyle);
                }
                if (ComputedStyle* old = child->computedStyle()) {
                    uint8_t changed[kChangedPropertyCount] = {};
                    textMask = old->compare(textStyle, changed);
                }
            }
            ComputedStyle* old = child->computedStyle();
            child->setComputedStyle(textStyle);
            child->computeStyle(old, textStyle, nullptr);
            child->clearFlag(Node::NeedsStyleRecalc | Node::ChildNeedsStyleRecalc);
            if (textMask & StyleResolveContext::NeedsRepaint)
                child->setNeedsFrameUpdate();
            if (!child->frame() && parent->isElement() && parent->frame()) {
                // New text under a shown element: the container's children
                // are made again to take it in.
                Element* container = nearestContainer(parent);
                if (StyleResolveContext::hasShownFrame(container)) {
                    StyleResolveContext::raiseFrameFlags(container);
                    child->markForFrameRebuild();
                }
            }
            continue;
        }

        auto* element = static_cast<Element*>(child);
        ComputedStyle* old = element->computedStyle();
        // A slotted element is matched in its own tree scope, against its
        // DOM ancestors.
        std::unique_ptr<StyleResolveContext> own;
        if (element->hasFlag(Node::AssignedToSlot))
            own = std::make_unique<StyleResolveContext>(element, context.pool());
        StyleResolveContext& used = own ? *own : *scope;
        uint32_t mask;
        ComputedStyle* shared = nullptr;
        bool sharing = m_styleSharingEnabled && !own && resolver == this;
        if (sharing && (force || element->hasFlag(Node::NeedsStyleRecalc)))
            shared = findSharedStyle(candidates, candidateCount, scope->pool(), element, parentStyle);
        if (shared) {
            shared->setShared();
            mask = used.commitElementStyle(element, shared);
        } else {
            mask = used.resolveElementIfNeeded(element, parentStyle, force);
            // A fresh style that a later like sibling may take (the checks
            // of refusalFor decide).
            ComputedStyle* made = element->computedStyle();
            if (sharing && made && made != old) {
                if (candidateCount == kSharingCandidates) {
                    for (size_t i = 1; i < kSharingCandidates; ++i)
                        candidates[i - 1] = candidates[i];
                    --candidateCount;
                }
                candidates[candidateCount++] = element;
                if (parentStyle->isShared())
                    scope->pool()->addCousin(element);
            }
        }
        if (mask && old && old->childHasExplicitInheritance()) {
            for (Node* grandchild = element->firstChildForFrameTree(); grandchild; grandchild = grandchild->nextSiblingForFrameTree()) {
                if (grandchild->isElement())
                    grandchild->setFlag(Node::NeedsStyleRecalc);
            }
            element->setFlag(Node::ChildNeedsStyleRecalc);
        }
        if (mask & StyleResolveContext::InheritedChanged)
            element->setFlag(Node::StylePassBit);
        else
            element->clearFlag(Node::StylePassBit);

        ComputedStyle* current = element->computedStyle();
        if (current && current->display() == ComputedStyle::DisplayNone) {
            element->clearFlag(Node::NeedsStyleRecalc | Node::StylePassBit | Node::ChildNeedsStyleRecalc);
            used.clearSubtreeStyles(element);
        } else if (old && !force && !(mask & StyleResolveContext::InheritedChanged)
            && old->display() != ComputedStyle::DisplayNone) {
            // Unchanged for its children: entered only when one is dirty.
        } else if (current) {
            for (Node* node = element; node && !node->hasFlag(Node::ChildNeedsStyleRecalc);
                 node = node->parentForFrameTree()) {
                node->setFlag(Node::ChildNeedsStyleRecalc);
                if (node == parent)
                    break;
            }
            element->setFlag(Node::ChildNeedsStyleRecalc | Node::StylePassBit);
        }
        used.recycleReplacedStyle(element, old);
    }

    // Second loop: into the children that have style work below them.
    for (Node* child = parent->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree()) {
        if (!child->isElement() || !child->hasFlag(Node::ChildNeedsStyleRecalc))
            continue;
        ComputedStyle* childStyle = child->computedStyle();
        if (!childStyle) {
            child->clearFlag(Node::ChildNeedsStyleRecalc);
            continue;
        }
        bool childForce = force || child->hasFlag(Node::StylePassBit);
        resolver->resolveChildStyles(*scope, child, childStyle, childForce);
    }

    parent->clearFlag(Node::ChildNeedsStyleRecalc);
    if (!shadowScope)
        context.ancestors().pop();
}

ComputedStyle* StyleResolver::findSharedStyle(Element* const* candidates, size_t count, ComputedStylePool* pool,
    Element* element, ComputedStyle* parentStyle)
{
    uint32_t refusal = StyleSharing::refusalForElement(this, element);
    if (refusal == StyleSharing::RefusalCount) {
        refusal = StyleSharing::NoLikeSibling;
        for (size_t i = count; i--;) {
            uint32_t reason = StyleSharing::refusalFor(this, candidates[i], element, false);
            if (reason == StyleSharing::RefusalCount) {
                ++m_sharingCounts.shared;
                return candidates[i]->computedStyle();
            }
            if (refusal == StyleSharing::NoLikeSibling)
                refusal = reason;
        }
        // Cousins: children of other parents that share the parent's style
        // record (so the parents passed these checks themselves).
        Node* parent = element->parentForFrameTree();
        for (size_t i = 0; parentStyle->isShared() && i < pool->cousinCount(); ++i) {
            Element* cousin = pool->cousinAt(i);
            Node* cousinParent = cousin->parentForFrameTree();
            if (cousinParent == parent || !cousinParent || cousinParent->computedStyle() != parentStyle)
                continue;
            uint32_t reason = StyleSharing::refusalFor(this, cousin, element, true);
            if (reason == StyleSharing::RefusalCount) {
                ++m_sharingCounts.shared;
                return cousin->computedStyle();
            }
            if (refusal == StyleSharing::NoLikeSibling)
                refusal = reason;
        }
    }
    ++m_sharingCounts.refusals[refusal];
    return nullptr;
}

ComputedStyle* StyleResolver::resolveStyleForElement(
    StyleResolveContext& context, Element* element, ComputedStyle* parentStyle)
{
    using namespace ResolverPassSteps;
    ComputedStyle* style = context.takeStyle();
    style->initializeInheriting(*parentStyle);
    CascadeRecord record;
    record.style = style;
    record.parentStyle = parentStyle;
    resolveElementStyle(context, element, record, 0);
    storeCascadeFacts(style, record);
    m_lastCustomPropertyMap = nullptr;
    style->loadResources(element, element->computedStyle());
    style->arrangeStyleValues(parentStyle, element);
    return style;
}

ComputedStyle* StyleResolver::resolveDocumentStyle(Document* document)
{
    auto* style = new ComputedStyle;
    style->setWhiteSpace(5);
    style->setDisplay(ComputedStyle::Block);
    StyleResolver* resolver = document ? document->styleResolver() : nullptr;
    uint32_t size = resolver ? resolver->defaultFontSize() : 16;
    style->setFontSize(Length(static_cast<float>(size), Length::Fixed));
    style->setLineHeight(Length(-100, Length::Percent));
    if (resolver)
        style->setFontFamily(resolver->defaultFontFamilies());
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (WebView* view = context ? context->webView() : nullptr)
        style->setColor(view->foregroundColor());
    style->loadResources(document && document->documentElement() ? document->documentElement() : nullptr, nullptr);
    return style;
}

} // namespace Quendril
