// An autonomous custom element: an element of a valid custom element name.
// Until its name is defined it is an unknown element; the registry's
// upgrade gives the same object its definition, and from then on its
// insertion, removal, adoption and observed attribute changes queue the
// definition's lifecycle callbacks.
#pragma once

#include "core/dom/CustomElementRegistry.h"
#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLCustomElement final : public HTMLUnknownElement {
public:
    HTMLCustomElement(Document*, const QualifiedName&);

    bool isCustomElement() const override { return m_definition; }
    CustomElementDefinition* customElementDefinition() const override { return m_definition; }
    bool attachCustomElementDefinition(CustomElementDefinition*) override;
    GCVector<CustomElementReaction>* customElementReactionQueue() override { return &m_reactions; }

    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void didMoveToNewDocument(Document* oldDocument) override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

private:
    CustomElementDefinition* m_definition { nullptr };
    GCVector<CustomElementReaction> m_reactions;
};

} // namespace Quendril
