#include "core/svg/SVGElement.h"

#include "core/dom/Namespaces.h"
#include "core/util/AtomicString.h"

namespace Quendril {

SVGElement::SVGElement(Document* document, String* localName)
    : Element(document,
        QualifiedName(nullptr, svgNamespaceURI(), AtomicString::createAtomicString(localName)))
{
}

} // namespace Quendril
