/*
 * Passes attribute changes to the base class, then reports a changed shown state when the plain
 * disabled attribute is touched; one with a prefix or namespace is ignored.
 */
#include "core/html/HTMLOptGroupElement.h"

#include "core/html/FormControlAttributes.h"
#include "platform/text/String.h"

namespace Quendril {

void HTMLOptGroupElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLFormControl::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("disabled"))
        FormControlAttributes::shownStateChanged(this);
}

} // namespace Quendril
