// Turns markup text into a new document: HTML through the document builder,
// XML (SVG included) through rapidxml, whose tree is copied into an
// XMLDocument. A malformed XML text gives an HTML document showing the
// error; an unsupported type is a TypeError.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class Document;
class String;

class DOMParser final : public ScriptWrappable {
public:
    // document: the parser's document (the window and URL of the results).
    explicit DOMParser(Document* document)
        : m_document(document)
    {
    }

    QUENDRIL_WRAPPER_OF(DOMParser)
    ScriptBindingInstance* scriptBindingInstance() override;

    Document* parseFromString(String* source, String* type);

    // XML elements nest at most this deep; a deeper text gives the error
    // document instead of exhausting the stack.
    static constexpr unsigned maximumXMLDepth = 512;

private:
    Document* parseHTML(String* source);
    Document* parseXML(String* source);

    Document* m_document;
};

} // namespace Quendril
