/*
 * Resolves the base element's href, and has the document work out its base URL again when href or
 * target changes on a connected element.
 */
#include "core/html/HTMLBaseElement.h"

#include "core/dom/Document.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

HTMLBaseElement::HTMLBaseElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

String* HTMLBaseElement::href() const
{
    Document* document = ownerDocument();
    if (!document)
        return String::emptyString;
    String* value = getAttribute("href");
    if (!value)
        return document->url() ? document->url()->urlString() : String::emptyString;
    // The fallback URL is used because the document's own base URL can come from this very
    // element, and href would then be resolved against its own result.
    return ResourceURL::resolve(document->fallbackBaseURL()->urlString(), value->trim());
}

void HTMLBaseElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    if (!name.localName()->equals("href") && !name.localName()->equals("target"))
        return;
    Document* document = ownerDocument();
    // Outside the document the element has no say in the base URL, so nothing is recomputed.
    if (document && isConnected())
        document->updateBaseURL();
}

} // namespace Quendril
