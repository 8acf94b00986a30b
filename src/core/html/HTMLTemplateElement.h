// The template element: its children live in a content fragment of the
// template's own document, which the parser fills and the markup getter and
// setter read and replace.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class DocumentFragment;

class HTMLTemplateElement final : public HTMLElement {
public:
    HTMLTemplateElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTemplateElement)

    // Made with the template, owned by the template's document.
    DocumentFragment* content() const { return m_content; }
    Node* templateContent() const override;

    // The markup of the content's children.
    String* innerHTML() const override;
    // Empties the content, parses markup in the template's context and
    // appends the result to the content.
    void setInnerHTML(String* markup) override;
    // A template whose shadowrootmode is "open" or "closed" becomes the
    // shadow root of its parent element: the root is attached first (a
    // refusal leaves the template in place), then the template leaves and
    // its content moves into the root. A parent that hosts a root already
    // keeps later templates.
    void finishParsingChildren() override;
    // A deep clone's copy gets a deep copy of the content.
    void cloneExtraContentInto(Node* copy) const override;
    // The content moves to the template's new document with it.
    void didMoveToNewDocument(Document* oldDocument) override;

private:
    DocumentFragment* m_content;
};

} // namespace Quendril
