// The base element's href setter: the attribute as given (the getter
// resolves it).
#include "core/html/HTMLBaseElement.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

void hrefHTMLBaseElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLBaseElement* base, String* value)
{
    base->setAttribute("href", value);
}

} // namespace Quendril
