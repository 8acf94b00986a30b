#include "core/dom/Namespaces.h"

#include "Quendril.h"
#include "core/dom/StaticNames.h"
#include "core/util/AtomicString.h"

namespace Quendril {

// The engine's static names hold these; interning the text again at
// every call (an element's namespace test on each attribute read) hashed a
// 28-byte string each time.
String* htmlNamespaceURI()
{
    Quendril* engine = Quendril::current();
    if (engine && engine->staticNames())
        return engine->staticNames()->xhtmlNamespaceURI.string();
    return AtomicString::createAtomicString("http://www.w3.org/1999/xhtml");
}

String* svgNamespaceURI()
{
    Quendril* engine = Quendril::current();
    if (engine && engine->staticNames())
        return engine->staticNames()->svgNamespaceURI.string();
    return AtomicString::createAtomicString("http://www.w3.org/2000/svg");
}

String* mathMLNamespaceURI()
{
    Quendril* engine = Quendril::current();
    if (engine && engine->staticNames())
        return engine->staticNames()->mathMLNamespaceURI.string();
    return AtomicString::createAtomicString("http://www.w3.org/1998/Math/MathML");
}

String* xmlnsNamespaceURI()
{
    Quendril* engine = Quendril::current();
    if (engine && engine->staticNames())
        return engine->staticNames()->xmlnsNamespaceURI.string();
    return AtomicString::createAtomicString("http://www.w3.org/2000/xmlns/");
}

} // namespace Quendril
