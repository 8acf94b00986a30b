// Node members the binding answers from the tree links itself.
#include "core/dom/Node.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// Without options the walk follows the parent links to the top.
Kestrone::ValueRef* getRootNodeNodeCustom(Kestrone::ExecutionStateRef*, Node* node, GetRootNodeOptions options)
{
    return Bindings::wrapperResult(node->getRootNode(options.composed));
}

Kestrone::ValueRef* hasChildNodesNodeCustom(Kestrone::ExecutionStateRef*, Node* node)
{
    return Kestrone::ValueRef::createBoolean(node->firstChild());
}

// True when the walk up from other (itself included) meets the node.
Kestrone::ValueRef* containsNodeCustom(Kestrone::ExecutionStateRef*, Node* node, Node* other)
{
    for (Node* current = other; current; current = current->parentNode()) {
        if (current == node)
            return Kestrone::ValueRef::createBoolean(true);
    }
    return Kestrone::ValueRef::createBoolean(false);
}

} // namespace Quendril
