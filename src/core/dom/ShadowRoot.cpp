#include "core/dom/ShadowRoot.h"

#include "core/dom/DOMException.h"

namespace Quendril {

ShadowRoot::ShadowRoot(Document* document, Element* host, Mode mode)
    : DocumentFragment(document)
    , m_host(host)
    , m_mode(mode)
{
}

// Shadow roots are not clonable.
Node* ShadowRoot::cloneNodeShallow() const
{
    throw new DOMException(executionContext(), DOMException::NotSupportedError);
}

} // namespace Quendril
