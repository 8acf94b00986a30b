// The add operations of a select and of its options collection, and the
// select's remove() without an index (the select leaves its parent).
#include "binding/generated/HTMLElementOrlongBinding.h"
#include "binding/generated/HTMLOptionElementOrHTMLOptGroupElementBinding.h"
#include "core/dom/DOMException.h"
#include "core/html/HTMLOptionsCollection.h"
#include "core/html/HTMLSelectElement.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

namespace {

// Inserts element before the element or the index in before, else appends
// it; an element that is neither an option nor an option group is refused
// as a null node.
void addToSelect(Kestrone::ExecutionStateRef* state, HTMLSelectElement* select,
    const HTMLOptionElementOrHTMLOptGroupElement& element, const HTMLElementOrlong& before)
{
    Element* added = element.kind == 1 ? static_cast<Element*>(element.hTMLOptionElement)
        : element.kind == 2            ? static_cast<Element*>(element.hTMLOptGroupElement)
                                       : nullptr;
    if (!added)
        throw new DOMException(Bindings::executionContextOf(state), 3, "Node is null.");
    if (before.kind == 1)
        select->add(added, before.hTMLElement);
    else if (before.kind == 2)
        select->add(added, before.number);
    else
        select->add(added, static_cast<Element*>(nullptr));
}

} // namespace

Kestrone::ValueRef* addHTMLSelectElementCustom(Kestrone::ExecutionStateRef* state, HTMLSelectElement* select,
    HTMLOptionElementOrHTMLOptGroupElement element, HTMLElementOrlong before)
{
    addToSelect(state, select, element, before);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* addHTMLOptionsCollectionCustom(Kestrone::ExecutionStateRef* state,
    HTMLOptionsCollection* options, HTMLOptionElementOrHTMLOptGroupElement element, HTMLElementOrlong before)
{
    addToSelect(state, options->select(), element, before);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* removeHTMLSelectElement1Custom(Kestrone::ExecutionStateRef*, HTMLSelectElement* select)
{
    static_cast<Node*>(select)->remove();
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
