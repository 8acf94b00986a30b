// The filter of a node iterator or tree walker: the value it was given,
// whatever it is, or null without one.
#include "core/dom/NodeIterator.h"
#include "core/dom/TreeWalker.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* filterNodeIteratorGetterCustom(Kestrone::ExecutionStateRef*, NodeIterator* iterator)
{
    return iterator->filter() ? iterator->filter() : Kestrone::ValueRef::createNull();
}

Kestrone::ValueRef* filterTreeWalkerGetterCustom(Kestrone::ExecutionStateRef*, TreeWalker* walker)
{
    return walker->filter() ? walker->filter() : Kestrone::ValueRef::createNull();
}

} // namespace Quendril
