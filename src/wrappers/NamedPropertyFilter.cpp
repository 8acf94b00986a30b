/*
 * Asks a document's named-item filter whether a string key is worth looking up.
 */
#include "wrappers/NamedPropertyFilter.h"

#include "core/dom/Document.h"
#include "kestrone/ValueRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {
namespace Bindings {

bool mayNameProperty(Kestrone::ExecutionStateRef* state, HTMLDocument* document, Kestrone::ValueRef* key)
{
    // Other keys skip the filter, and the lookup goes on.
    if (!key->isString())
        return true;
    return document->namedItemFilterMayContain(toNativeString(state, key));
}

} // namespace Bindings
} // namespace Quendril
