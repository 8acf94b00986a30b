// The small elements whose only behaviour is a few script members: ins and
// del (cite resolved against the base URL, dateTime), q and blockquote
// (cite), data (value) and title (text).
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

// The cite attribute resolved against the document's base URL; the empty
// string without one.
String* resolvedCiteOf(const Element*);

// ins, del.
class HTMLModElement final : public HTMLElement {
public:
    HTMLModElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLModElement)

    String* cite() const { return resolvedCiteOf(this); }
    void setCite(String* value) { setAttribute(plainName("cite"), value); }
    String* dateTime() const { return getAttributeOrEmptyString(plainName("datetime")); }
    void setDateTime(String* value) { setAttribute(plainName("datetime"), value); }
};

// q, blockquote.
class HTMLQuoteElement final : public HTMLElement {
public:
    HTMLQuoteElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLQuoteElement)

    String* cite() const { return resolvedCiteOf(this); }
    void setCite(String* value) { setAttribute(plainName("cite"), value); }
};

// data.
class HTMLDataElement final : public HTMLElement {
public:
    HTMLDataElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLDataElement)

    String* value() const { return getAttributeOrEmptyString(plainName("value")); }
    // A null value writes nothing.
    void setValue(String* value)
    {
        if (value)
            setAttribute(plainName("value"), value);
    }
};

// title.
class HTMLTitleElement final : public HTMLElement {
public:
    HTMLTitleElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLTitleElement)

    // The text of its descendant text nodes.
    String* text() const;
    // Replaces the children by one text node.
    void setText(String*);
};

} // namespace Quendril
