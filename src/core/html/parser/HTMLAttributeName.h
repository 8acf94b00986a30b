// The interned name under which the parser stores a tag token's attribute.
#pragma once

#include "core/dom/QualifiedName.h"
#include "core/html/parser/HTMLToken.h"
#include "core/util/AtomicStringTable.h"

namespace Quendril {

// The attribute's name as a string, lower-cased for 'A' to 'Z' and interned
// in table: the local name of the attribute's qualified name, whose prefix
// and namespace are null.
String* makeAttributeLocalName(AtomicStringTable& table, const HTMLTokenAttribute& attribute);

// That qualified name: null prefix, null namespace, the local name above.
QualifiedName makeAttributeQualifiedName(AtomicStringTable& table, const HTMLTokenAttribute& attribute);

} // namespace Quendril
