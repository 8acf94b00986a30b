// The slot element: the place in a shadow tree where the host's children
// assigned to it are shown. The assignment belongs to the shadow root; the
// slot hands it to scripts (assignedNodes, assignedElements, flattening
// nested slots on request) and asks its shadow root to assign again when its
// name changes. The shadow root signals "slotchange" at it.
#pragma once

#include "core/html/HTMLElement.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

// The options of assignedNodes and assignedElements.
struct AssignedNodesOptions {
    bool flatten { false };
};

class HTMLSlotElement final : public HTMLElement {
public:
    HTMLSlotElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLSlotElement)

    // The name attribute, the empty string when absent.
    String* name() const;
    // New lists: the assigned nodes in order; with flatten, a nested slot is
    // replaced by its own flattened assigned nodes.
    GCVector<Node*> assignedNodes(const AssignedNodesOptions& = {}) const;
    GCVector<Node*> assignedElements(const AssignedNodesOptions& = {}) const;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

private:
    void appendAssigned(GCVector<Node*>& out, bool flatten, unsigned depth) const;
};

} // namespace Quendril
