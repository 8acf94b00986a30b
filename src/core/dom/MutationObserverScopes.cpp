/*
 * Watches DOM changes through scope objects and turns them into mutation records when the scopes
 * end. For attributes and character data, the first scope on a target is the active one and queues
 * the records in its destructor; scopes nested on the same target stay idle. Child-list scopes on
 * one parent share an accumulator, and the last one open commits it as a single change. The two
 * static lists that track this have no locking, so all scopes belong on one thread.
 */
#include "core/dom/MutationObserverScopes.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/MutationObserver.h"
#include "core/dom/Node.h"
#include "platform/text/String.h"

#include <gc.h>

#include <algorithm>
#include <new>
#include <vector>

namespace Quendril {

// Shared by every scope open on one parent: the map below holds one
// reference and each open scope one more. Uncollectable (the map lives in
// malloc'd memory), so the nodes it lists stay alive while it does.
struct ChildListMutationScope::Accumulator {
    Node* target;
    // The value 2 means exactly one scope is left: its own reference plus the list's.
    unsigned references;
    GCVector<Node*> addedNodes;
    GCVector<Node*> removedNodes;
    Node* previousSibling;
    Node* nextSibling;
};

namespace {

    // The targets inside an active record scope. Their nodes are also on
    // the stack, in the scope objects, so the collector sees them there.
    std::vector<Node*>& activeMutationRecordTargets()
    {
        static std::vector<Node*> targets;
        return targets;
    }

    std::vector<ChildListMutationScope::Accumulator*>& childListAccumulators()
    {
        static std::vector<ChildListMutationScope::Accumulator*> list;
        return list;
    }

    Document* mutationDocumentOf(Node* node)
    {
        return node->isDocument() ? static_cast<Document*>(node) : node->ownerDocument();
    }

    String* attributesTypeName() { return String::fromASCII("attributes"); }
    String* characterDataTypeName() { return String::fromASCII("characterData"); }

} // namespace

// ---- Attribute and character-data changes ----------------------------------------------

bool MutationRecordScope::begin(Node* target, uint8_t kind)
{
    Document* document = mutationDocumentOf(target);
    // The cheap test first: when nobody in the document has asked for this kind, the scope stays
    // inactive and its destructor does nothing.
    if (!document || !document->hasObservedMutationKinds(kind))
        return false;
    std::vector<Node*>& targets = activeMutationRecordTargets();
    // A change made while another on the same target is under way belongs to the outer scope,
    // which alone reports it.
    if (std::find(targets.begin(), targets.end(), target) != targets.end())
        return false;
    targets.push_back(target);
    m_target = target;
    m_active = true;
    return true;
}

void MutationRecordScope::beginAttribute(Element* element, const QualifiedName& name, String* oldValue)
{
    if (!begin(element, ObserveAttributes))
        return;
    m_hasName = true;
    m_name = name;
    // Holds the kind together with its old-value option, here 0x02 | 0x10 = 0x12; the destructor
    // takes the two apart again.
    m_mask = ObserveAttributes | ObserveAttributeOldValue;
    m_oldValue = oldValue;
}

void MutationRecordScope::beginCharacterData(Node* node, String* oldValue)
{
    if (!begin(node, ObserveCharacterData))
        return;
    m_mask = ObserveCharacterData | ObserveCharacterDataOldValue;
    m_oldValue = oldValue;
}

MutationRecordScope::~MutationRecordScope()
{
    if (!m_active)
        return;
    std::vector<Node*>& targets = activeMutationRecordTargets();
    // An active scope has put its target on the list exactly once, so the search finds it. Taking
    // it off before the records are queued frees the target for a new scope.
    targets.erase(std::find(targets.begin(), targets.end(), m_target));
    m_active = false;
    uint8_t kind = m_mask & mutationKindMask;
    // Looked up anew instead of kept from begin, so the document the target has now decides.
    Document* document = mutationDocumentOf(m_target);
    if (!document || !document->hasObservedMutationKinds(kind))
        return;
    GCVector<MutationObserverRegistration*> interested;
    const QualifiedName* name = m_hasName ? &m_name : nullptr;
    MutationObserverRegistration::interestedObservers(m_target, kind, name, interested);
    if (interested.isEmpty())
        return;
    String* type = kind == ObserveAttributes ? attributesTypeName() : characterDataTypeName();
    ExecutionContext* context = m_target->executionContext();
    for (MutationObserverRegistration* registration : interested) {
        // Masking out the kind bits leaves just the old-value option. Options 0x12 against mask
        // 0x12 leave 0x10 and the record gets the old value; options 0x02 leave 0 and it gets
        // null.
        String* oldValue = registration->options() & m_mask & ~mutationKindMask ? m_oldValue : nullptr;
        registration->observer()->enqueueRecord(new MutationRecord(context, type, m_target, name, oldValue));
    }
}

// ---- Child-list changes -------------------------------------------------------------------

void ChildListMutationScope::open(Node* target)
{
    m_target = target;
    // Nobody in the document ever asked for child lists: nothing to record,
    // and tree changes stay free of the bookkeeping.
    Document* document = mutationDocumentOf(target);
    if (!document || !document->hasObservedMutationKinds(ObserveChildList))
        return;
    for (Accumulator* accumulator : childListAccumulators()) {
        if (accumulator->target == target)
            m_accumulator = accumulator;
    }
    if (!m_accumulator) {
        // Starts at 1 for the list's reference. The increment below adds this scope's own, so a
        // first scope ends at 2 and a nested one at 3.
        m_accumulator = new (GC_MALLOC_UNCOLLECTABLE(sizeof(Accumulator)))
            Accumulator { target, 1, {}, {}, nullptr, nullptr };
        childListAccumulators().push_back(m_accumulator);
    }
    ++m_accumulator->references;
}

void ChildListMutationScope::childAdded(Node* node)
{
    if (!m_accumulator)
        return;
    // Only the first change captures the siblings. The node must already be in the tree, or it
    // would have no neighbours to read.
    if (m_accumulator->addedNodes.isEmpty() && m_accumulator->removedNodes.isEmpty()) {
        m_accumulator->previousSibling = node->previousSibling();
        m_accumulator->nextSibling = node->nextSibling();
    }
    m_accumulator->addedNodes.append(node);
}

// Has to run before the node is unlinked, while its sibling links still hold. With force the
// siblings are read again even after earlier changes.
void ChildListMutationScope::willRemoveChild(Node* node, bool force)
{
    if (!m_accumulator)
        return;
    if (force || (m_accumulator->addedNodes.isEmpty() && m_accumulator->removedNodes.isEmpty())) {
        m_accumulator->previousSibling = node->previousSibling();
        m_accumulator->nextSibling = node->nextSibling();
    }
    m_accumulator->removedNodes.append(node);
}

// Call this after the first change is noted: while both lists are empty, childAdded and
// willRemoveChild capture siblings themselves and would overwrite these.
void ChildListMutationScope::setSiblings(Node* previous, Node* next)
{
    if (!m_accumulator)
        return;
    m_accumulator->previousSibling = previous;
    m_accumulator->nextSibling = next;
}

void ChildListMutationScope::commit()
{
    Accumulator* accumulator = m_accumulator;
    // Only the last open scope may commit. With two scopes open the count is 3, and an inner
    // commit leaves the changes for the outer one.
    if (!accumulator || accumulator->references != 2)
        return;
    if (accumulator->addedNodes.isEmpty() && accumulator->removedNodes.isEmpty())
        return;
    Document* document = mutationDocumentOf(m_target);
    if (document && document->hasObservedMutationKinds(ObserveChildList)) {
        GCVector<MutationObserverRegistration*> interested;
        MutationObserverRegistration::interestedObservers(m_target, ObserveChildList, nullptr, interested);
        ExecutionContext* context = m_target->executionContext();
        for (MutationObserverRegistration* registration : interested) {
            registration->observer()->enqueueRecord(new MutationRecord(context, m_target,
                accumulator->addedNodes, accumulator->removedNodes, accumulator->previousSibling,
                accumulator->nextSibling));
        }
    }
    // Emptied so that the destructor's commit does not queue the same change again, and so that a
    // further change captures fresh siblings.
    accumulator->addedNodes.clear();
    accumulator->removedNodes.clear();
}

ChildListMutationScope::~ChildListMutationScope()
{
    Accumulator* accumulator = m_accumulator;
    if (!accumulator)
        return;
    if (accumulator->references == 2) {
        commit();
        auto& list = childListAccumulators();
        // Leaves the list before the memory is freed, so a later open cannot pick up a dead
        // accumulator.
        list.erase(std::find(list.begin(), list.end(), accumulator));
        --accumulator->references;
    }
    // The last scope has just dropped the list's reference, 2 to 1, and its own brings it to 0. A
    // nested scope only goes from 3 to 2 and frees nothing.
    if (!--accumulator->references)
        GC_FREE(accumulator);
    m_accumulator = nullptr;
}

} // namespace Quendril
