/*
 * Resolves cite attributes and reads or replaces a title's text, turning null results into the
 * empty string for callers.
 */
#include "core/html/HTMLSmallElements.h"

#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

String* resolvedCiteOf(const Element* element)
{
    String* cite = element->getAttribute("cite");
    // A missing cite returns early; otherwise it would be resolved against the base URL like a
    // real value.
    if (!cite)
        return String::emptyString;
    // The resolved text whatever its validity.
    String* resolved = (new ResourceURL(cite, element->baseURI()))->urlString();
    return resolved ? resolved : String::emptyString;
}

String* HTMLTitleElement::text() const
{
    String* content = textContent();
    return content ? content : String::emptyString;
}

void HTMLTitleElement::setText(String* value) { setTextContent(value); }

} // namespace Quendril
