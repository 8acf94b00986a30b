// The object element loads nothing (there are no plug-ins): a type
// attribute, whatever its value, gives it a placeholder content of fixed
// size where the object stands.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLObjectElementContent;

class HTMLObjectElement final : public HTMLElement {
public:
    HTMLObjectElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLObjectElement)

    // Null until a type attribute was seen.
    HTMLObjectElementContent* content() const { return m_content; }

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

private:
    HTMLObjectElementContent* m_content { nullptr };
};

} // namespace Quendril
