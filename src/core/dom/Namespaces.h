// The namespace URIs the DOM core compares against, as interned strings.
#pragma once

namespace Quendril {

class String;

String* htmlNamespaceURI();
String* svgNamespaceURI();
String* mathMLNamespaceURI();
String* xmlnsNamespaceURI();

} // namespace Quendril
