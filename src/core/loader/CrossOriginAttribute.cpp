#include "core/loader/CrossOriginAttribute.h"

#include "core/dom/Element.h"
#include "core/loader/RequestData.h"
#include "platform/text/String.h"

namespace Quendril {

void normalizeCrossOriginAttribute(
    Element* element, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    if (attributeRemoved || !newValue)
        return;
    if (!attributeAdded && oldValue && oldValue->equalsWithoutCase(newValue))
        return;
    // Setting the value runs the hook again, which then finds nothing to do
    // (the same word, or the same word in another case).
    element->setAttribute("crossorigin",
        newValue->equalsWithoutCase("use-credentials") ? newValue : String::fromASCII("anonymous"));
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
