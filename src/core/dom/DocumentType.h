// A document type node: name, public id and system id.
#pragma once

#include "core/dom/Node.h"

namespace Quendril {

class DocumentType final : public Node {
public:
    DocumentType(Document*, String* name, String* publicId, String* systemId);

    QUENDRIL_WRAPPER_OF(DocumentType)
    NodeType nodeType() const override { return DocumentTypeNode; }
    String* nodeName() const override { return m_name; }
    Element* parentElement() const override { return nullptr; }
    Node* cloneNodeShallow() const override;
    bool canHaveChildren() const override { return false; }

    String* name() const { return m_name; }
    String* publicId() const { return m_publicId; }
    String* systemId() const { return m_systemId; }

private:
    String* m_name;
    String* m_publicId;
    String* m_systemId;
};

} // namespace Quendril
