// The font element: its color attribute gives the text colour and its size
// attribute (1 to 7, or a step relative to 3 with a sign) a font size
// keyword. The face attribute has no effect.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLFontElement final : public HTMLElement {
public:
    HTMLFontElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLFontElement)

    String* color() const;
    void setColor(String*);
    String* size() const;
    void setSize(String*);

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // The size step 1 to 7 of a size text: leading white space, an
    // optional sign making it relative to 3, then digits (anything after
    // them is ignored); 0 when it gives no size.
    static int32_t parseLegacyFontSize(String*);

private:
    bool m_hasColorAttr { false };
    bool m_hasSizeAttr { false };
};

} // namespace Quendril
