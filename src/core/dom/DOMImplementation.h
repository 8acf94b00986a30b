// document.implementation: makes document types and new detached documents
// ("about:blank", UTF-8, not rendered) for the window of its document.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/DocumentHoldable.h"

namespace Quendril {

class Document;
class DocumentType;
class HTMLDocument;
class String;
class XMLDocument;

class DOMImplementation final : public ScriptWrappable, public DocumentHoldable {
public:
    explicit DOMImplementation(Document*);

    QUENDRIL_WRAPPER_OF(DOMImplementation)
    ScriptBindingInstance* scriptBindingInstance() override;

    // InvalidCharacterError (5) for a name that is not a qualified name.
    DocumentType* createDocumentType(String* name, String* publicId, String* systemId);
    // The element's exceptions propagate (no document is returned then).
    XMLDocument* createDocument(String* namespaceURI, String* qualifiedName, DocumentType*);
    // doctype, html(head(title when given), body).
    HTMLDocument* createHTMLDocument(String* title);
};

} // namespace Quendril
