// dataset: the element's data- attributes under camel-cased property names.
// Reads and writes go to the element's attributes every time.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectedArray.h"

namespace Quendril {

class Element;
class String;

class DOMStringMap final : public ScriptWrappable {
public:
    explicit DOMStringMap(Element*);

    QUENDRIL_WRAPPER_OF(DOMStringMap)
    ScriptBindingInstance* scriptBindingInstance() override;

    // The value of the attribute the property names, or null.
    String* namedItem(String* name) const;
    // SyntaxError (12) for a name with '-' before a lower-case letter.
    bool setNamedItem(String* name, String* value);
    bool deleteNamedItem(String* name);
    void supportedPropertyNames(CollectedArray<String*>& out) const;

    // No '-' followed by an ASCII lower-case letter.
    static bool isValidName(const String*);
    // "data-" and the name with every upper-case letter as '-' and its
    // lower case.
    static String* toAttributeName(const String*);
    // The attribute name after "data-" with each '-' before a lower-case
    // letter dropped and the letter upper-cased.
    static String* toPropertyName(const String*);
    static bool matchesAttributeName(const String* attributeName, const String* name);

private:
    long findAttribute(String* name) const;

    Element* m_element;
};

} // namespace Quendril
