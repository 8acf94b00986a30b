#include "core/style/StyleResolveContext.h"

#include "core/dom/Element.h"

#include <vector>

namespace Quendril {

StyleResolveContext::StyleResolveContext(Element* element)
    : m_resolver(element->styleResolver())
{
    // The DOM parent chain, pushed root first so the parent ends on top.
    std::vector<Node*> chain;
    for (Node* node = element->parentNode(); node; node = node->parentNode())
        chain.push_back(node);
    for (size_t i = chain.size(); i--;)
        m_ancestors.push(chain[i]);
}

StyleResolveContext::StyleResolveContext(StyleResolver* resolver)
    : m_resolver(resolver)
{
}

} // namespace Quendril
