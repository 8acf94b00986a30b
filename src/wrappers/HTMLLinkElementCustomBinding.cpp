// The link element's href setter: the attribute as given (the getter
// resolves it against the base URL's directory).
#include "core/html/HTMLLinkElement.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

void hrefHTMLLinkElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLLinkElement* link, String* value)
{
    link->setAttribute("href", value);
}

} // namespace Quendril
