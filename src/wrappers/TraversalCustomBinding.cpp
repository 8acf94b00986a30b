// The filter of a node iterator or tree walker: the value it was given,
// whatever it is, or null without one (an undefined argument is none).
#include "core/dom/NodeIterator.h"
#include "core/dom/TreeWalker.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

namespace {

Kestrone::ValueRef* filterOrNull(Kestrone::ValueRef* filter)
{
    return filter && !filter->isUndefined() ? filter : Kestrone::ValueRef::createNull();
}

} // namespace

Kestrone::ValueRef* filterNodeIteratorGetterCustom(Kestrone::ExecutionStateRef*, NodeIterator* iterator)
{
    return filterOrNull(iterator->filter());
}

Kestrone::ValueRef* filterTreeWalkerGetterCustom(Kestrone::ExecutionStateRef*, TreeWalker* walker)
{
    return filterOrNull(walker->filter());
}

} // namespace Quendril
