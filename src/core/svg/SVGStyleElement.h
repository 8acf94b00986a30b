// The style element of SVG: the text of its children becomes a style sheet
// of its tree scope, with an optional media condition, on the sheet
// machinery of the HTML style element. It makes no policy check of the text
// and never reads type. It fires one "load" event in its life, after its
// first insertion.
#pragma once

#include "core/style/StyleElementSheet.h"
#include "core/svg/SVGElement.h"

namespace Quendril {

class CSSStyleSheet;
struct MessageLoopTask;

class SVGStyleElement final : public SVGElement {
public:
    SVGStyleElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGStyleElement)

    CSSStyleSheet* sheet() const { return m_sheet.sheet(); }
    // The media attribute, "" when absent.
    String* media() const;

    bool mapsFillAttributes() const override { return false; }
    bool mapsOpacityAttribute() const override { return false; }
    bool mapsStrokeAttributes() const override { return false; }
    bool mapsTransformAttributes() const override { return false; }

    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
    void childTextChanged(String* oldData, String* newData) override;
    void finishParsingChildren() override;

private:
    void rebuildSheetIfShown();
    static void dispatchLoadEvent(MessageLoopTask*, void* element);

    StyleElementSheet m_sheet;
    bool m_loadEventDispatched { false };
    bool m_loadEventScheduled { false };
};

} // namespace Quendril
