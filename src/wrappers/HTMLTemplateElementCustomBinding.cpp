// A template's shadowRootMode: the shadowrootmode attribute when it is
// exactly "open" or "closed", else ""; set as given.
#include "core/html/HTMLTemplateElement.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* shadowRootModeHTMLTemplateElementGetterCustom(
    Kestrone::ExecutionStateRef*, HTMLTemplateElement* element)
{
    String* mode = element->getAttribute("shadowrootmode");
    bool known = mode && (mode->equals("open") || mode->equals("closed"));
    return Bindings::stringResult(known ? mode : String::emptyString);
}

void shadowRootModeHTMLTemplateElementSetterCustom(
    Kestrone::ExecutionStateRef*, HTMLTemplateElement* element, String* value)
{
    element->setAttribute("shadowrootmode", value);
}

} // namespace Quendril
