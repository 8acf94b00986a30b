// The script element of SVG, on the script machinery of the HTML script
// element: the same loading, the same current-script stack and the same
// deferred list of the document, the same hand-over from the parser. Its
// source is href (or xlink:href); it runs classic scripts only, never a
// module, and a script with nomodule does not run.
#pragma once

#include "core/loader/ScriptElement.h"
#include "core/svg/SVGElement.h"

namespace Quendril {

class SVGScriptElement final : public SVGElement, public ScriptElement {
public:
    SVGScriptElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGScriptElement)

    // href, else xlink:href.
    String* scriptSourceText() const override;
    bool isModuleScript() const override { return false; }
    // No type attribute, or one that names JavaScript without parameters.
    bool isClassicScriptType() const override;

    bool mapsOpacityAttribute() const override { return false; }
    bool acceptsClipPath() const override { return false; }

    // A new non-empty href prepares the script; crossorigin keeps to its
    // two spellings.
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void didConnect() override;
    void childInserted(Node* parent, Node* child) override;
    void childTextChanged(String* oldData, String* newData) override;
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
