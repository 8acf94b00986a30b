/*
 * Turns a tag token's attribute name from UTF-32 into an interned string and wraps it as a
 * qualified name.
 */
#include "core/html/parser/HTMLAttributeName.h"

#include "core/util/AtomicString.h"

namespace Quendril {

String* makeAttributeLocalName(AtomicStringTable& table, const HTMLTokenAttribute& attribute)
{
    // Empty names share one string and skip the table.
    if (!attribute.name.length())
        return String::emptyString;
    return AtomicString::createLowerCaseAtomicString(table, String::fromUTF32Vector(attribute.name));
}

QualifiedName makeAttributeQualifiedName(AtomicStringTable& table, const HTMLTokenAttribute& attribute)
{
    return QualifiedName(nullptr, nullptr, makeAttributeLocalName(table, attribute));
}

} // namespace Quendril
