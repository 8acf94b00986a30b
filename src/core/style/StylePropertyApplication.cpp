#include "core/style/StylePropertyApplication.h"

#include "core/dom/Element.h"
#include "core/style/ComputedStyle.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

void markExplicitInheritance(const PropertyApplication& application)
{
    if (!application.element)
        return;
    Node* parent = application.element->parentNode();
    if (!parent)
        return;
    if (ComputedStyle* parentNodeStyle = parent->computedStyle())
        parentNodeStyle->setChildHasExplicitInheritance(true);
}

String* resolveStyleURL(const PropertyApplication& application, String* address)
{
    if (!application.baseURL || !address)
        return address;
    // A fragment-only address (url(#mask)) names an element of the document
    // itself: it is kept as written, whatever the base (a document without
    // a base URL would lose the fragment).
    if (address->length() && address->charAt(0) == '#')
        return address;
    return ResourceURL::resolve(application.baseURL->baseURL(), address);
}

} // namespace Quendril
