// The root of an element's shadow tree: a fragment with a mode, a host and a
// style resolver of its own. It has no parent link; walks that cross into
// the light tree go to the host.
//
// Slot assignment: the root keeps the table of its slots (the first slot
// in tree order for each name) with the host's children assigned to each:
// an element or text child goes to the slot named by its slot attribute
// (the empty name without one). The table and the assignment are rebuilt
// whenever the shadow tree or the host's children change.
#pragma once

#include "core/dom/DocumentFragment.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class StyleResolver;

// The options of attachShadow.
struct ShadowRootInit {
    uint8_t mode { 0 }; // 0 open, 1 closed
    bool delegatesFocus { false };
    uint8_t slotAssignment { 1 }; // 1 named, 0 manual
    bool clonable { false };
    bool serializable { false };
};

class ShadowRoot final : public DocumentFragment {
public:
    enum class Mode : uint8_t { Open, Closed };
    enum class SlotAssignment : uint8_t { Manual, Named };
    enum RootFlag : uint8_t {
        Clonable = 1u << 0,
        Serializable = 1u << 1,
        CustomElementHost = 1u << 2,
        // Made by the parser from a template; attachShadow may take it over.
        Declarative = 1u << 3,
    };

    ShadowRoot(Document*, Element* host, Mode);

    QUENDRIL_WRAPPER_OF(ShadowRoot)
    Node* cloneNodeShallow() const override;

    Element* host() const { return m_host; }
    Mode mode() const { return m_mode; }
    bool delegatesFocus() const { return m_delegatesFocus & 1; }
    void setDelegatesFocus(bool value) { m_delegatesFocus = value; }
    SlotAssignment slotAssignment() const { return m_slotAssignment; }
    void setSlotAssignment(SlotAssignment value) { m_slotAssignment = value; }
    bool hasRootFlag(RootFlag flag) const { return m_rootFlags & flag; }
    void setRootFlag(RootFlag flag, bool on)
    {
        m_rootFlags = static_cast<uint8_t>(on ? m_rootFlags | flag : m_rootFlags & ~flag);
    }
    // The shadow tree's own resolver: its sheets, with the user-agent
    // sheet first.
    StyleResolver* styleResolver() const { return m_styleResolver; }

    // ---- Slots ------------------------------------------------------------
    // Rebuilds the slot table; with assign, assigns the host's children
    // again. In manual mode the table stays empty (logged once per root).
    void updateSlotElements(bool assign);
    void assignSlottables();
    // The slot the table holds for the name, or null.
    Element* findSlot(String* name) const;
    // The nodes assigned to a slot of this root, in order; null for an
    // element that is not in the table.
    const GCVector<Node*>* assignedNodesOf(const Element* slot) const;
    // The slot a child of the host is assigned to, or null.
    Element* assignedSlotOf(const Node* child) const;
    // The shadow root whose tree holds node, or null.
    static ShadowRoot* containingShadowRoot(const Node*);

    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

private:
    struct SlotEntry {
        String* name;
        Element* slot;
        GCVector<Node*> assigned;
    };
    void clearAssignments();
    void assignChildren();
    GCVector<SlotEntry> snapshotAssignment() const;
    // Signals "slotchange" at each slot whose list differs from before.
    void signalChangedSlots(const GCVector<SlotEntry>& before);
    void slotTreeChanged(Node* child, bool inserted);

    Mode m_mode;
    uint8_t m_delegatesFocus { 0 };
    SlotAssignment m_slotAssignment { SlotAssignment::Named };
    uint8_t m_rootFlags { 0 };
    Element* m_host;
    StyleResolver* m_styleResolver;
    GCVector<SlotEntry> m_slots;
    bool m_warnedManualAssignment { false };
};

} // namespace Quendril
