/*
 * Implements a fragment's fixed node name, its cloning and its id lookup, which searches from the
 * fragment itself.
 */
#include "core/dom/DocumentFragment.h"

#include "core/dom/Element.h"
#include "core/util/AtomicString.h"

namespace Quendril {

DocumentFragment::DocumentFragment(Document* document)
    : ContainerNode(document)
{
}

String* DocumentFragment::nodeName() const
{
    return AtomicString::createAtomicString("#document-fragment");
}

// Passes on only the owning document; no children are copied.
Node* DocumentFragment::cloneNodeShallow() const { return new DocumentFragment(document()); }

Element* DocumentFragment::getElementById(String* id) const { return findElementById(this, id); }

} // namespace Quendril
