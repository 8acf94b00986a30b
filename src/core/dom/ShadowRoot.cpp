#include "core/dom/ShadowRoot.h"

#include "core/dom/DOMException.h"
#include "core/style/StyleResolver.h"

namespace Quendril {

ShadowRoot::ShadowRoot(Document* document, Element* host, Mode mode)
    : DocumentFragment(document)
    , m_mode(mode)
    , m_host(host)
    , m_styleResolver(new StyleResolver(document, this))
{
}

// Shadow roots are not clonable.
Node* ShadowRoot::cloneNodeShallow() const
{
    throw new DOMException(executionContext(), DOMException::NotSupportedError);
}

} // namespace Quendril
