#include "core/dom/Namespaces.h"

#include "core/util/AtomicString.h"

namespace Quendril {

String* htmlNamespaceURI()
{
    return AtomicString::createAtomicString("http://www.w3.org/1999/xhtml");
}

String* svgNamespaceURI() { return AtomicString::createAtomicString("http://www.w3.org/2000/svg"); }

String* xmlnsNamespaceURI()
{
    return AtomicString::createAtomicString("http://www.w3.org/2000/xmlns/");
}

} // namespace Quendril
