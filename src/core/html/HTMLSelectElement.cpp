#include "core/html/HTMLSelectElement.h"

#include "core/html/FormControlAttributes.h"
#include "platform/text/String.h"

namespace Quendril {

void HTMLSelectElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    if (name.localName()->equals("size") || name.localName()->equals("multiple"))
        FormControlAttributes::shownStateChanged(this);
}

} // namespace Quendril
