// A document fragment: a parentless container whose children move as a
// group when it is inserted.
#pragma once

#include "core/dom/Node.h"

namespace Quendril {

class DocumentFragment : public ContainerNode {
public:
    explicit DocumentFragment(Document*);

    QUENDRIL_WRAPPER_OF(DocumentFragment)
    NodeType nodeType() const override { return DocumentFragmentNode; }
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;
    // The first descendant element with the id; null for the empty id.
    Element* getElementById(String* id) const;
};

} // namespace Quendril
