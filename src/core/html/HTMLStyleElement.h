// The style element: keeps one style sheet in step with its text while it
// is in a document shown in a view, in the style resolver of its tree
// scope. The sheet is made again whenever the text changes.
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

private:
    bool isInShownDocument() const;
    void rebuildSheetIfShown();

    StyleElementSheet m_sheet;
};

} // namespace Quendril
