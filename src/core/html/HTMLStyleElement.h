// The style element: keeps one style sheet in step with its text while it
// is in a document shown in a view, in the style resolver of its tree
// scope. The sheet is made again whenever the text changes. Once a sheet
// and all its imports have loaded, "load" is queued at the element (once
// in its life); a sheet the security policy refuses, or one with an import
// that gives no usable sheet, queues "error" instead.
#pragma once

#include "core/html/HTMLElement.h"
#include "core/style/StyleElementSheet.h"

namespace Quendril {

class CSSStyleSheet;

class HTMLStyleElement final : public HTMLElement {
public:
    HTMLStyleElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLStyleElement)

    CSSStyleSheet* sheet() const { return m_sheet.sheet(); }
    // The sheet's disabled flag; false, and ignored, without a sheet.
    bool disabled() const override;
    void setDisabled(bool);

    void didConnect() override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void willBeRemovedFromDocument() override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
    void childTextChanged(String* oldData, String* newData) override;
    void finishParsingChildren() override;
    void styleSheetImportEnded(bool failed) override;

private:
    bool isInShownDocument() const;
    void rebuildSheetIfShown();
    void createSheet();
    // Queues the event of the current sheet once its imports are done.
    void settleIfDone();
    void queueEvent(const char* type);

    StyleElementSheet m_sheet;
    bool m_loadEventFired { false };
    // The current sheet's event was queued.
    bool m_settled { false };
    bool m_importFailed { false };
};

} // namespace Quendril
