/*
 * Stores any crossorigin value other than use-credentials as "anonymous", and turns the attribute
 * into a request's mode and credentials.
 */
#include "core/dom/CrossOriginAttribute.h"

#include "core/dom/Element.h"
#include "core/loader/RequestData.h"
#include "platform/text/String.h"

namespace Quendril {

void normalizeCrossOriginAttribute(Element* element, const QualifiedName& name, String* newValue, bool removed)
{
    // The exact compare with "anonymous" also ends the round when the value written below comes
    // back through the attribute hook.
    if (removed || !newValue || newValue->equalsWithoutCase("use-credentials") || newValue->equals("anonymous"))
        return;
    element->setAttribute(name, String::fromASCII("anonymous"));
}

void applyCrossOriginAttribute(const Element* element, RequestData* data)
{
    String* value = element->getAttribute("crossorigin");
    if (!value)
        return;
    data->mode = RequestModeCors;
    data->credentials
        = value->equalsWithoutCase("use-credentials") ? RequestCredentialsInclude : RequestCredentialsSameOrigin;
}

} // namespace Quendril
