// Dirty marking: every change that can alter what the page shows sets node
// bits (consumed by the style pass and the frame-tree builder) and bits of
// the browsing context, which asks for a rendering when one was clear.
// Marking never renders by itself.
#include "core/dom/CollectedArray.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Node.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/ShadowRoot.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/layout/Frame.h"
#include "core/layout/LayoutStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

namespace {

// Computed styles record which changes their selectors read (six bits: 1 id,
// 2 class, 4 attributes, 8 own dynamic state, 16 structure, 32 another
// element's state) and which dynamic states (1 active, 2 focus, 4 hover,
// 8 target, 16 link) they tested on the element and on others. A node
// without a style depends on nothing.
unsigned styleDependenceBits(const Node* node)
{
    const ComputedStyle* style = node->computedStyle();
    return style ? style->selectorDependencies() : 0;
}

uint32_t stylePseudoStateMask(const Node* node)
{
    const ComputedStyle* style = node->computedStyle();
    return style ? style->ownStateDependencies() | style->otherStateDependencies() : 0;
}

// Visits the descendants of root in the flat tree in tree order, going into
// the children of a node when visit returns true. Without recursion (a page
// can build trees deeper than the stack); the siblings still to visit are
// kept, since the flat-tree children of a shadow host have another parent.
template <typename Visit> void forEachFlatTreeDescendant(Node* root, Visit visit)
{
    CollectedArray<Node*> pending;
    Node* next = root->firstChildForFrameTree();
    while (next || !pending.isEmpty()) {
        if (!next) {
            next = pending.last();
            pending.removeAt(pending.size() - 1);
        }
        Node* child = visit(next) ? next->firstChildForFrameTree() : nullptr;
        if (!child) {
            next = next->nextSiblingForFrameTree();
            continue;
        }
        if (Node* sibling = next->nextSiblingForFrameTree())
            pending.append(sibling);
        next = child;
    }
}

// The dependence bits that StructureDependentBelow stands for: structure
// (16) and another element's state (32).
constexpr unsigned structureDependenceBits = 16 | 32;

// Whether the node's flat-tree children may be other nodes than its own
// children: a shadow host shows its shadow tree, a slot its assigned
// nodes. Such a node keeps StructureDependentBelow (its own children may
// lie outside the walks through the flat tree) and is always walked into
// (nodes assigned to a slot after they raised the bit did not raise it
// through the slot).
bool showsOtherChildren(const Node* node)
{
    if (!node->isElement())
        return false;
    auto* element = static_cast<const Element*>(node);
    if (element->hasFlag(Node::HasRareMembers) && element->shadowRoot())
        return true;
    return element->hasFlag(Node::InShadowTree) && element->isHTMLSlotElement();
}

// The walk below root for structure: into the nodes whose
// StructureDependentBelow is set (and hosts and slots), marking the elements
// whose styles read any of marked; with clears, the bits it passed go, root's
// too.
template <typename Mark> void walkStructureDependents(Node* root, unsigned marked, bool clears, Mark& mark)
{
    forEachFlatTreeDescendant(root, [marked, clears, &mark](Node* node) {
        if (!node->isElement() || (!node->hasFlag(Node::StructureDependentBelow) && !showsOtherChildren(node)))
            return false;
        if (styleDependenceBits(node) & marked)
            mark(node);
        if (clears && !showsOtherChildren(node))
            node->clearFlag(Node::StructureDependentBelow);
        return true;
    });
    if (clears && !showsOtherChildren(root))
        root->clearFlag(Node::StructureDependentBelow);
}

} // namespace

bool Node::ownerDocumentIsRendered() const { return document() && document()->isRenderedInView(); }

bool Node::isInRenderedDocument() const
{
    // A connected node's root is its own document.
    return isConnected() && document() && document()->isRenderedInView();
}

Node* Node::parentForFrameTree() const
{
    // A slotted child hangs below its slot; otherwise the parent, with a
    // shadow root replaced by its host.
    Node* parent = m_parentNode;
    if (hasFlag(AssignedToSlot) && parent && parent->isElement()) {
        if (ShadowRoot* root = static_cast<Element*>(parent)->shadowRoot()) {
            if (Element* slot = root->assignedSlotOf(this))
                return slot;
        }
    }
    if (!parent && isShadowRoot())
        return static_cast<const ShadowRoot*>(this)->host();
    if (parent && parent->isShadowRoot())
        return static_cast<ShadowRoot*>(parent)->host();
    return parent;
}

Node* Node::nextSiblingForFrameTree() const
{
    if (!hasFlag(AssignedToSlot))
        return m_nextSibling;
    Node* parent = m_parentNode;
    ShadowRoot* root = parent && parent->isElement() ? static_cast<Element*>(parent)->shadowRoot() : nullptr;
    Element* slot = root ? root->assignedSlotOf(this) : nullptr;
    const GCVector<Node*>* assigned = slot ? root->assignedNodesOf(slot) : nullptr;
    if (!assigned)
        return m_nextSibling;
    int64_t index = assigned->find(const_cast<Node*>(this));
    return index >= 0 && static_cast<uint64_t>(index) + 1 < assigned->size() ? (*assigned)[static_cast<uint64_t>(index) + 1]
                                                                               : nullptr;
}

void Node::markContext(uint8_t bits) const
{
    BrowsingContext* context = document() ? document()->browsingContext() : nullptr;
    if (context)
        context->markDirty(bits);
}

void Node::propagateChildNeedsStyleRecalc()
{
    for (Node* node = parentForFrameTree(); node && !node->hasFlag(ChildNeedsStyleRecalc);
         node = node->parentForFrameTree())
        node->setFlag(ChildNeedsStyleRecalc);
}

void Node::setComputedStyle(ComputedStyle* style)
{
    m_computedStyle = style;
    if (style && (style->selectorDependencies() & structureDependenceBits))
        raiseStructureDependentBelow();
}

void Node::raiseStructureDependentBelow()
{
    // Both parent chains: a slotted node's flat-tree parent is its slot,
    // a shadow tree's top nodes have the host above them.
    setFlag(StructureDependentBelow);
    for (Node* node = m_parentNode; node && !node->hasFlag(StructureDependentBelow); node = node->m_parentNode)
        node->setFlag(StructureDependentBelow);
    for (Node* node = parentForFrameTree(); node && !node->hasFlag(StructureDependentBelow);
         node = node->parentForFrameTree())
        node->setFlag(StructureDependentBelow);
}

void Node::invalidateStyleOfFollowingSiblingsAndDescendants(unsigned level)
{
    auto mark = [](Node* node) {
        node->setFlag(NeedsStyleRecalc);
        node->propagateChildNeedsStyleRecalc();
    };
    // The elements whose styles depend on structure or on other elements'
    // states are found through StructureDependentBelow: the walk goes only
    // where the bit is set, so a change costs what it marks, not the size
    // of the tree around it. A walk for structure marks every such element
    // it meets (those that read others' states as well: they are restyled
    // once more, to the same style) and clears the bits it passed, so the
    // next change below the same node walks nothing until a style pass
    // stores such styles again.
    bool summarised = !(level & ~structureDependenceBits);
    bool clears = level & 16;
    unsigned marked = clears ? structureDependenceBits : level;
    Node* parent = m_parentNode;
    if (!summarised || !parent || parent->hasFlag(StructureDependentBelow)) {
        for (Node* sibling = m_nextSibling; sibling; sibling = sibling->m_nextSibling) {
            if (sibling->isElement() && (styleDependenceBits(sibling) & level))
                mark(sibling);
        }
    }
    if (!summarised) {
        forEachFlatTreeDescendant(this, [level, &mark](Node* node) {
            if (!node->isElement())
                return false;
            if (styleDependenceBits(node) & level)
                mark(node);
            return true;
        });
        return;
    }
    if (!hasFlag(StructureDependentBelow) && !showsOtherChildren(this))
        return;
    walkStructureDependents(this, marked, clears, mark);
}

void Node::setNeedsStyleRecalcForChildList()
{
    // A changed child list moves the children among their siblings. Below
    // a child only rules that read that child's own place can see it (the
    // places further down did not change), so the walk goes below the
    // children that the document's rules read places of, and below the
    // others only to mark the child itself. Shadow trees, slots and hosts,
    // and a document whose rules are not collected yet, take the walk
    // below every child.
    Document* owner = document();
    if (!isInRenderedDocument() || !owner || isShadowRoot() || hasFlag(InShadowTree) || showsOtherChildren(this)
        || !owner->structureReadKeys().isValid()) {
        setNeedsStyleRecalc(16);
        return;
    }
    clearFlag(StyleRecalcForced);
    auto mark = [](Node* node) {
        node->setFlag(NeedsStyleRecalc);
        node->propagateChildNeedsStyleRecalc();
    };
    if (styleDependenceBits(this) & 16)
        mark(this);
    Node* parent = m_parentNode;
    if (!parent || parent->hasFlag(StructureDependentBelow)) {
        for (Node* sibling = m_nextSibling; sibling; sibling = sibling->m_nextSibling) {
            if (sibling->isElement() && (styleDependenceBits(sibling) & 16))
                mark(sibling);
        }
    }
    if (hasFlag(StructureDependentBelow)) {
        const StructureReadKeys& keys = owner->structureReadKeys();
        // As the walk below a changed node: every style that reads
        // structure or others' states is marked where the walk clears the
        // bits that lead to it; where it does not go, the bits stay.
        bool walkedAll = true;
        for (Node* child = firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree()) {
            if (!child->isElement() || (!child->hasFlag(StructureDependentBelow) && !showsOtherChildren(child)))
                continue;
            if (styleDependenceBits(child) & structureDependenceBits)
                mark(child);
            if (!showsOtherChildren(child) && !keys.mayBeReadBelow(*static_cast<Element*>(child))) {
                walkedAll = false;
                continue;
            }
            walkStructureDependents(child, structureDependenceBits, true, mark);
        }
        if (walkedAll)
            clearFlag(StructureDependentBelow);
    }
    markContext(BrowsingContext::StyleDirty);
}

void Node::setNeedsStyleRecalc(unsigned level)
{
    if (!isInRenderedDocument())
        return;
    clearFlag(StyleRecalcForced);
    if (level <= 4 || isShadowRoot()) {
        setFlag(NeedsStyleRecalc);
        propagateChildNeedsStyleRecalc();
        if (level)
            invalidateStyleOfFollowingSiblingsAndDescendants(level);
    } else {
        if (styleDependenceBits(this) & level) {
            setFlag(NeedsStyleRecalc);
            propagateChildNeedsStyleRecalc();
        }
        invalidateStyleOfFollowingSiblingsAndDescendants(level);
    }
    markContext(BrowsingContext::StyleDirty);
}

void Node::setNeedsStyleRecalcForced()
{
    if (!hasFlag(NeedsStyleRecalc))
        setFlag(NeedsStyleRecalc | StyleRecalcForced);
    propagateChildNeedsStyleRecalc();
    markContext(BrowsingContext::StyleDirty);
}

void Node::setNeedsFrameTreeRebuild()
{
    if (!ownerDocumentIsRendered())
        return;
    markContext(BrowsingContext::NeedsFrameTreeUpdate | BrowsingContext::NeedsLayout);
    markForFrameRebuild(true);
}

void Node::markForFrameRebuild(bool ownFrame)
{
    // A node with a frame has its rebuild root's children made again (the
    // document frame's when there is no root); a node without one is
    // rebuilt through its parent's root, or marked together with its
    // ancestors when the parent has no frame either.
    // A node whose frames wait to be linked in again by its parent's
    // rebuild is made anew by it when it needs frames of its own (its
    // frame, as a rebuild root, takes a change of its children).
    if (ownFrame && hasFlag(KeepsFramesThroughRebuild)) {
        clearFlag(KeepsFramesThroughRebuild);
        setFlag(NeedsFrameRebuild);
        FrameTreeBuilder::clearFrames(this);
        return;
    }
    if (Frame* frame = this->frame()) {
        Frame* start = ownFrame ? frame->treeParent() : frame;
        Frame* root = start ? FrameTreeBuilder::findRebuildRoot(start) : nullptr;
        if (!root && document())
            root = document()->frame();
        if (!root)
            return;
        // A root whose children are already to be made again (since the
        // last build) takes this change with them: a second pass over its
        // children would mark nothing new, as a child linked in meanwhile
        // is marked when it is inserted (markInsertedChildForFrames). Many
        // children moved within one shown parent cost one pass, not one
        // each. A root whose children are not its node's own goes the
        // long way.
        Node* rootNode = root->node();
        if (!ownFrame && root->hasFlag(Frame::RebuildsGeneratedContent) && rootNode && !showsOtherChildren(rootNode))
            return;
        FrameTreeBuilder::rebuildChildFrames(root);
        // The node's own frame is made anew (its new style is not yet
        // stored when the style pass marks it).
        if (ownFrame && hasFlag(KeepsFramesThroughRebuild)) {
            clearFlag(KeepsFramesThroughRebuild);
            setFlag(NeedsFrameRebuild);
            FrameTreeBuilder::clearFrames(this);
        }
        return;
    }
    // Every node starts with NeedsFrameRebuild set, so the bit alone does
    // not say that the builder will reach the node: one the parser added
    // under a parent that already has a frame (the page was shown while a
    // script held the parser) has no marked ancestor. Such a node goes
    // through its parent's root whatever its own bit says.
    Node* parent = parentForFrameTree();
    if (parent && parent->frame()) {
        if (Frame* root = FrameTreeBuilder::findRebuildRoot(parent->frame())) {
            // A root whose children are already to be made again takes this
            // node with them: many new children of one parent cost one pass
            // over its children, not one each.
            if (!root->hasFlag(Frame::RebuildsGeneratedContent))
                FrameTreeBuilder::rebuildChildFrames(root);
            return;
        }
    }
    if (!isElement())
        return;
    setFlag(NeedsFrameRebuild);
    for (Node* node = parent; node && !node->hasFlag(DescendantNeedsFrameRebuild); node = node->parentForFrameTree())
        node->setFlag(DescendantNeedsFrameRebuild);
}

void Node::markInsertedChildForFrames(Node* child)
{
    // What the rebuild of this node's frame's children did to each child it
    // found, for one that came after it (see markForFrameRebuild).
    Frame* own = frame();
    if (!own || !own->hasFlag(Frame::RebuildsGeneratedContent) || showsOtherChildren(this))
        return;
    child->setFlag(NeedsFrameRebuild);
    FrameTreeBuilder::clearFrames(child);
}

void Node::setNeedsLayout()
{
    if (!ownerDocumentIsRendered())
        return;
    markContext(BrowsingContext::NeedsFrameTreeUpdate | BrowsingContext::NeedsLayout);
    markForFrameRebuild(false);
}

void Node::childrenChangedForFrames()
{
    // Only a parent that is in the frame tree has frames to update; one
    // without a frame is either marked already or shows nothing.
    if (!frame() || !ownerDocumentIsRendered())
        return;
    setNeedsLayout();
    ComputedStyle* style = computedStyle();
    if (!style || !document())
        return;
    if (LayoutStyle::counterResets(*style) || LayoutStyle::counterIncrements(*style))
        document()->markCountersDirty();
    if (isElement()) {
        for (uint32_t kind = ComputedStyle::Before; kind <= ComputedStyle::After; ++kind) {
            Node* pseudo = static_cast<Element*>(this)->pseudoElement(kind);
            ComputedStyle* pseudoStyle = pseudo ? pseudo->computedStyle() : nullptr;
            const ContentData* content = pseudoStyle ? LayoutStyle::content(*pseudoStyle) : nullptr;
            if (content && content->items.size() == 1 && content->items[0].kind == LayoutStyle::kContentQuote)
                document()->markQuotesDirty();
        }
    }
}

void Node::setNeedsRepaint()
{
    if (!isInRenderedDocument())
        return;
    markContext(BrowsingContext::PaintingDirty);
    if (Frame* frame = this->frame()) {
        frame->setFlag(Frame::NeedsRepaint);
        // A replaced box repainted for new content (an image's data) may
        // have a new size: a layout kept around it must not stay.
        if (frame->isFrameReplaced())
            frame->setFlag(Frame::NeedsLayout);
    }
    if (WebView* view = webView())
        view->setNeedsPainting();
}

void Node::setNeedsFrameUpdate()
{
    if (!isInRenderedDocument())
        return;
    // The node's first frame is repainted at the next painting.
    if (Frame* frame = this->frame())
        frame->setFlag(Frame::NeedsRepaint);
    if (WebView* view = webView()) {
        view->setNeedsPainting();
        view->setNeedsRendering();
    }
}

void Node::scheduleBrowsingContextUpdate()
{
    if (!isInRenderedDocument())
        return;
    BrowsingContext* context = document() ? document()->browsingContext() : nullptr;
    if (context)
        context->setNeedsRendering();
}

void Node::markSubtreeForStyle(Node* node)
{
    // The whole subtree shares node's document, so whether it is rendered is
    // asked once (asking per node climbs to the root each time).
    if (!node->isInRenderedDocument())
        return;
    auto mark = [](Node* target) {
        target->clearFlag(StyleRecalcForced);
        target->setFlag(NeedsStyleRecalc);
        target->propagateChildNeedsStyleRecalc();
        target->markContext(BrowsingContext::StyleDirty);
    };
    mark(node);
    forEachFlatTreeDescendant(node, [&mark](Node* descendant) {
        mark(descendant);
        return true;
    });
}

int32_t Node::pseudoClassState() const
{
    int32_t state = static_cast<int32_t>((m_flags & pseudoClassStateMask) >> pseudoClassStateShift);
    return state & 0x10 ? state - 0x20 : state;
}

void Node::setPseudoClassState(uint32_t bits, bool on)
{
    uint32_t oldState = (m_flags & pseudoClassStateMask) >> pseudoClassStateShift;
    uint32_t newState = (on ? oldState | bits : oldState & ~bits) & 0x1f;
    if (!bits)
        newState = 0;
    if (newState == oldState)
        return;
    m_flags = (m_flags & ~pseudoClassStateMask) | (newState << pseudoClassStateShift);
    if (ownerDocumentIsRendered()) {
        uint32_t changed = oldState | newState;
        if ((styleDependenceBits(this) & 8) && (stylePseudoStateMask(this) & changed)) {
            setFlag(NeedsStyleRecalc);
            propagateChildNeedsStyleRecalc();
        }
        for (Node* sibling = m_nextSibling; sibling; sibling = sibling->m_nextSibling) {
            if (sibling->isElement() && (stylePseudoStateMask(sibling) & changed))
                sibling->setNeedsStyleRecalc(32);
        }
        for (Node* child = firstChild(); child; child = child->m_nextSibling) {
            if (child->isElement() && (stylePseudoStateMask(child) & changed))
                child->setNeedsStyleRecalc(32);
        }
    }
    markContext(BrowsingContext::StyleDirty);
    pseudoClassStateChanged(oldState, newState);
}

} // namespace Quendril
