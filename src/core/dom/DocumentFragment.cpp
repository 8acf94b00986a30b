#include "core/dom/DocumentFragment.h"

#include "core/util/AtomicString.h"

namespace Quendril {

DocumentFragment::DocumentFragment(Document* document)
    : Node(document)
{
}

String* DocumentFragment::nodeName() const
{
    return AtomicString::createAtomicString("#document-fragment");
}

Node* DocumentFragment::cloneNodeShallow() const { return new DocumentFragment(document()); }

} // namespace Quendril
