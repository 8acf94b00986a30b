// The script element of HTML, on the script machinery it shares with the
// SVG script element: its source is src, its type may also come from the
// legacy language attribute, and it runs module scripts.
#pragma once

#include "core/html/HTMLElement.h"
#include "core/loader/ScriptElement.h"

namespace Quendril {

class HTMLScriptElement final : public HTMLElement, public ScriptElement {
public:
    HTMLScriptElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLScriptElement)

    String* scriptSourceText() const override { return getAttribute("src"); }
    bool isModuleScript() const override;
    bool isClassicScriptType() const override;

    // The nonce slot when set, else the nonce attribute ("" without one).
    // The setter stores into the slot only; a new nonce attribute value
    // replaces the slot, its removal clears it.
    String* nonce() const;
    void setNonce(String* value) { m_nonce = value; }

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void didConnect() override;
    void childInserted(Node* parent, Node* child) override;
    void childTextChanged(String* oldData, String* newData) override;
    Node* cloneNodeShallow() const override;

private:
    String* m_nonce { nullptr };
};

} // namespace Quendril
