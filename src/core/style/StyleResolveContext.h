// One style pass over one tree scope: the resolver whose rules are matched
// and the ancestor filter kept in step with the walk.
#pragma once

#include "core/style/AncestorHashStack.h"

namespace Quendril {

class Element;
class StyleResolver;

class StyleResolveContext {
public:
    // For one element outside a walk: its tree scope's resolver, and its
    // DOM ancestors pushed root first (the parent ends on top).
    explicit StyleResolveContext(Element*);
    // For a walk that starts at a scope's root: an empty stack.
    explicit StyleResolveContext(StyleResolver*);

    StyleResolveContext(const StyleResolveContext&) = delete;
    StyleResolveContext& operator=(const StyleResolveContext&) = delete;

    StyleResolver* resolver() const { return m_resolver; }
    AncestorHashStack& ancestors() { return m_ancestors; }

private:
    StyleResolver* m_resolver;
    AncestorHashStack m_ancestors;
};

} // namespace Quendril
