/*
 * Translates between dataset property names and data- attribute names and runs each lookup, write
 * and removal on the element's own attributes. Reads and removals go through findAttribute, which
 * converts the property name and compares it with the attributes in turn; a write converts the
 * name and sets the attribute directly.
 */
#include "core/dom/DOMStringMap.h"

#include "core/dom/DOMException.h"
#include "core/dom/Element.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

namespace {

bool isASCIILower(char32_t c) { return c >= 'a' && c <= 'z'; }
bool isASCIIUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }

bool startsWithData(const String* name)
{
    return name->length() >= 5 && name->startsWith("data-", 5);
}

} // namespace

DOMStringMap::DOMStringMap(Element* element)
    : ScriptWrappable()
    , m_element(element)
{
}

ScriptBindingInstance* DOMStringMap::scriptBindingInstance()
{
    return m_element->scriptBindingInstance();
}

bool DOMStringMap::isValidName(const String* name)
{
    // The bound is i + 1 < length, as length - 1 would wrap around for an empty name.
    for (size_t i = 0; i + 1 < name->length(); ++i) {
        if (name->charAt(i) == '-' && isASCIILower(name->charAt(i + 1)))
            return false;
    }
    return true;
}

// fooBar becomes data-foo-bar; a name without upper-case letters only gains the prefix.
String* DOMStringMap::toAttributeName(const String* name)
{
    StringBuilder builder;
    builder.appendString("data-");
    for (size_t i = 0; i < name->length(); ++i) {
        char32_t c = name->charAt(i);
        if (isASCIIUpper(c)) {
            builder.appendChar('-');
            builder.appendChar(c + ('a' - 'A'));
        } else {
            builder.appendChar(c);
        }
    }
    return builder.finalize();
}

String* DOMStringMap::toPropertyName(const String* attributeName)
{
    if (attributeName->length() <= 5)
        return String::emptyString;
    StringBuilder builder;
    size_t length = attributeName->length();
    for (size_t i = 5; i < length; ++i) {
        char32_t c = attributeName->charAt(i);
        // The ++i steps over the dash and takes the letter after it: data-foo-bar gives fooBar. A
        // dash before anything else stays, so data-foo--bar gives foo-Bar, which toAttributeName
        // turns back into the same attribute name.
        if (c == '-' && i + 1 < length && isASCIILower(attributeName->charAt(i + 1))) {
            builder.appendChar(attributeName->charAt(++i) - ('a' - 'A'));
            continue;
        }
        builder.appendChar(c);
    }
    return builder.finalize();
}

bool DOMStringMap::matchesAttributeName(const String* attributeName, const String* name)
{
    // An invalid name matches nothing, so reading or deleting it finds no attribute, while
    // setNamedItem throws for it.
    return startsWithData(attributeName) && isValidName(name)
        && attributeName->equals(toAttributeName(name));
}

long DOMStringMap::findAttribute(String* name) const
{
    for (size_t i = 0; i < m_element->attributeCount(); ++i) {
        if (matchesAttributeName(m_element->attributeAt(i).name().localName(), name))
            return static_cast<long>(i);
    }
    return -1;
}

String* DOMStringMap::namedItem(String* name) const
{
    long index = findAttribute(name);
    return index >= 0 ? m_element->attributeValueAt(static_cast<size_t>(index)) : nullptr;
}

bool DOMStringMap::setNamedItem(String* name, String* value)
{
    if (!isValidName(name))
        throw new DOMException(m_element->executionContext(), DOMException::SyntaxError);
    m_element->setAttribute(toAttributeName(name), value);
    return true;
}

bool DOMStringMap::deleteNamedItem(String* name)
{
    long index = findAttribute(name);
    if (index < 0)
        return false;
    // The index holds only until the attributes change, so it is used at once.
    m_element->removeAttributeAt(static_cast<size_t>(index));
    return true;
}

void DOMStringMap::supportedPropertyNames(CollectedArray<String*>& out) const
{
    for (size_t i = 0; i < m_element->attributeCount(); ++i) {
        String* localName = m_element->attributeAt(i).name().localName();
        if (startsWithData(localName))
            out.append(toPropertyName(localName));
    }
}

} // namespace Quendril
