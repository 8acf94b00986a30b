// One attribute seen as an ordered set of tokens (classList, relList,
// htmlFor). Nothing is cached: every operation reads the attribute afresh and
// every change writes the whole attribute back through the element.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectedArray.h"
#include "core/dom/QualifiedName.h"

namespace Quendril {

class Element;
class String;

class DOMTokenList final : public ScriptWrappable {
public:
    // A token: a view over the attribute value.
    struct Token {
        String* source;
        size_t start;
        size_t end;

        size_t length() const { return end - start; }
        bool equals(const String*) const;
        String* toString() const;
    };
    using TokenVector = CollectedArray<Token>;

    DOMTokenList(Element*, const QualifiedName& attributeName);

    QUENDRIL_WRAPPER_OF(DOMTokenList)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Splits at separators (ASCII white space and characters whose bidi
    // class is white space); quotes and parentheses keep their contents in
    // one token; a token equal to an earlier one is dropped.
    static void parseOrderedSet(String* source, TokenVector& out);
    static bool isSeparator(char32_t);

    unsigned length() const;
    String* item(unsigned index) const;
    bool contains(String* token) const;
    void add(String* const* tokens, size_t count);
    void remove(String* const* tokens, size_t count);
    // force: 0 absent, 1 false, 2 true.
    bool toggle(String* token, int force = 0);
    bool replace(String* token, String* newToken);
    bool supports(String* token) const;
    String* value() const;
    void setValue(String*);

    Element* element() const { return m_element; }

private:
    // SyntaxError (12) for an empty token, InvalidCharacterError (5) for
    // one with ASCII white space.
    void validateToken(String*) const;
    static String* appendToken(String* value, const TokenVector& tokens, String* token);
    String* attributeOrNull() const;

    Element* m_element;
    QualifiedName m_attributeName;
};

} // namespace Quendril
