/*
 * Keeps a shadow tree's slot table and assigns the host's children to its slots by name. Inserting
 * or removing a subtree that holds a slot rebuilds the table from the tree; assignSlottables keeps
 * the table and only redistributes the children. Both take a snapshot first and compare it with
 * the result, so that slots whose assigned nodes changed are signalled. The AssignedToSlot flag on
 * a child mirrors its presence in one of the table's lists, and the two must change together.
 */
#include "core/dom/ShadowRoot.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/style/StyleResolver.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // The name a slot is filed under, and the name a slottable asks for:
    // the attribute's text, empty when absent.
    String* slotNameAttribute(const Element* element, const char* name)
    {
        String* value = element->getAttribute(name);
        return value ? value : String::emptyString;
    }

    bool isSlottableNode(const Node* node) { return node->isElement() || node->isText(); }

} // namespace

ShadowRoot::ShadowRoot(Document* document, Element* host, Mode mode)
    : DocumentFragment(document)
    , m_mode(mode)
    , m_host(host)
    , m_styleResolver(new StyleResolver(document, this))
{
    setFlag(ListensToInsertions);
}

// Shadow roots are not clonable.
Node* ShadowRoot::cloneNodeShallow() const
{
    throw new DOMException(executionContext(), DOMException::NotSupportedError);
}

// Climbs to the topmost node and tests that one. A shadow root passed in gives itself; node must
// not be null.
ShadowRoot* ShadowRoot::containingShadowRoot(const Node* node)
{
    const Node* current = node;
    while (current->parentNode())
        current = current->parentNode();
    return current->isShadowRoot() ? const_cast<ShadowRoot*>(static_cast<const ShadowRoot*>(current)) : nullptr;
}

// Empties the lists but keeps the entries, so the slots can be filled again without a new walk of
// the tree.
void ShadowRoot::clearAssignments()
{
    for (SlotEntry& entry : m_slots) {
        for (Node* node : entry.assigned)
            node->clearFlag(AssignedToSlot);
        entry.assigned.clear();
    }
}

GCVector<ShadowRoot::SlotEntry> ShadowRoot::snapshotAssignment() const
{
    // Entry by entry: each copy keeps the array of the assigned list, which
    // clearing the table's entry does not touch.
    GCVector<SlotEntry> copy;
    for (const SlotEntry& entry : m_slots)
        copy.append(entry);
    return copy;
}

// Compares by node and by order: a slot that went from a, b to b, a is signalled. A slot new to
// the table is compared with an empty list, so it is signalled only if it received nodes.
void ShadowRoot::signalChangedSlots(const GCVector<SlotEntry>& before)
{
    Document* document = this->document();
    if (!document)
        return;
    auto same = [](const GCVector<Node*>& a, const GCVector<Node*>& b) {
        if (a.size() != b.size())
            return false;
        for (uint64_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    };
    static const GCVector<Node*> none;
    for (const SlotEntry& entry : m_slots) {
        const GCVector<Node*>* old = &none;
        for (const SlotEntry& previous : before) {
            if (previous.slot == entry.slot)
                old = &previous.assigned;
        }
        if (!same(*old, entry.assigned))
            document->signalSlotChange(entry.slot);
    }
    // Slots that left the table are signalled if they held nodes. assignedNodesOf gives null only
    // for a slot without an entry, so one that is still listed but now empty is not signalled
    // twice.
    for (const SlotEntry& previous : before) {
        if (!previous.assigned.isEmpty() && !assignedNodesOf(previous.slot))
            document->signalSlotChange(previous.slot);
    }
}

void ShadowRoot::updateSlotElements(bool assign)
{
    GCVector<SlotEntry> before = snapshotAssignment();
    // Must come before the table is emptied: its lists are the only record of which nodes carry
    // the flag, and a node missed here would keep it.
    clearAssignments();
    m_slots.clear();
    if (m_slotAssignment == SlotAssignment::Manual) {
        // Slots are never filled by hand here: say so once per root.
        if (!m_warnedManualAssignment) {
            m_warnedManualAssignment = true;
            QUENDRIL_LOG_WARN("manual slot assignment is not supported; the slots of this shadow root stay empty");
        }
    } else {
        // Tree order below the root; the shadow trees of nested hosts are
        // theirs.
        for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
            if (!node->isHTMLSlotElement())
                continue;
            auto* slot = static_cast<Element*>(node);
            String* name = slotNameAttribute(slot, "name");
            // The first slot in tree order takes a name; a later one with the same name gets no
            // entry, and assignedNodesOf gives null for it.
            if (!findSlot(name))
                m_slots.append({ name, slot, {} });
        }
    }
    if (assign)
        assignChildren();
    signalChangedSlots(before);
}

void ShadowRoot::assignSlottables()
{
    GCVector<SlotEntry> before = snapshotAssignment();
    assignChildren();
    signalChangedSlots(before);
}

// Starts from cleared lists, so it can be run again at any time. A child whose name matches no
// slot stays unflagged and in no list.
void ShadowRoot::assignChildren()
{
    clearAssignments();
    if (!m_slots.isEmpty()) {
        for (Node* child = m_host->firstChild(); child; child = child->nextSibling()) {
            if (!isSlottableNode(child))
                continue;
            // Text cannot name a slot, so it goes to the slot with the empty name, as do elements
            // without a slot attribute.
            String* name = child->isElement() ? slotNameAttribute(static_cast<Element*>(child), "slot")
                                              : String::emptyString;
            for (SlotEntry& entry : m_slots) {
                if (entry.name->equals(name)) {
                    entry.assigned.append(child);
                    child->setFlag(AssignedToSlot);
                    if (child->hasFlag(StructureDependentBelow))
                        child->raiseStructureDependentBelow();
                    break;
                }
            }
        }
    }
    // The flat tree changed: the host's frames are built again.
    if (m_host->isInRenderedDocument()) {
        m_host->setNeedsStyleRecalc(16);
        m_host->markForFrameRebuild();
    }
}

Element* ShadowRoot::findSlot(String* name) const
{
    for (const SlotEntry& entry : m_slots) {
        if (entry.name->equals(name))
            return entry.slot;
    }
    return nullptr;
}

const GCVector<Node*>* ShadowRoot::assignedNodesOf(const Element* slot) const
{
    for (const SlotEntry& entry : m_slots) {
        if (entry.slot == slot)
            return &entry.assigned;
    }
    return nullptr;
}

// The flag spares unassigned children the search through every list.
Element* ShadowRoot::assignedSlotOf(const Node* child) const
{
    if (!child->hasFlag(AssignedToSlot))
        return nullptr;
    for (const SlotEntry& entry : m_slots) {
        if (entry.assigned.find(const_cast<Node*>(child)) >= 0)
            return entry.slot;
    }
    return nullptr;
}

// Rebuilding reads the tree as it stands, so on removal the child must already be unlinked for its
// slots to leave the table.
void ShadowRoot::slotTreeChanged(Node* child, bool inserted)
{
    // The table changes only when slots come or go: a subtree without one
    // leaves it (and the assignment) as it is, so building a large shadow
    // tree node by node stays linear.
    bool hasSlot = false;
    // Goes on after the first slot is found, because every node of the subtree needs its flag
    // changed.
    for (Node* node = child; node; node = node->traverseNext(child)) {
        if (inserted)
            node->setFlag(InShadowTree);
        else
            node->clearFlag(InShadowTree);
        hasSlot = hasSlot || node->isHTMLSlotElement();
    }
    if (hasSlot)
        updateSlotElements(true);
    if (isConnected()) {
        if (Document* document = this->document())
            document->childrenChanged();
    }
}

void ShadowRoot::childInserted(Node* parent, Node* child)
{
    DocumentFragment::childInserted(parent, child);
    slotTreeChanged(child, true);
}

void ShadowRoot::childRemoved(Node* parent, Node* child)
{
    DocumentFragment::childRemoved(parent, child);
    slotTreeChanged(child, false);
}

} // namespace Quendril
