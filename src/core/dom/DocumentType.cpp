#include "core/dom/DocumentType.h"

#include "platform/text/String.h"

namespace Quendril {

DocumentType::DocumentType(Document* document, String* name, String* publicId, String* systemId)
    : Node(document)
    , m_name(name ? name : String::emptyString)
    , m_publicId(publicId ? publicId : String::emptyString)
    , m_systemId(systemId ? systemId : String::emptyString)
{
}

Node* DocumentType::cloneNodeShallow() const
{
    return new DocumentType(document(), m_name, m_publicId, m_systemId);
}

} // namespace Quendril
