// The style element: keeps one style sheet in step with its text while it
// is in a document shown in a view, in the style resolver of its tree
// scope. The sheet is made again whenever the text changes.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class CSSStyleSheet;
class StyleResolver;

class HTMLStyleElement final : public HTMLElement {
public:
    HTMLStyleElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLStyleElement)

    CSSStyleSheet* sheet() const { return m_sheet; }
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
    // Replaces the sheet by one made from the text of the direct Text
    // children (none while the parser is still adding children).
    void createSheet();
    void removeSheet();
    void rebuildSheetIfShown();

    CSSStyleSheet* m_sheet { nullptr };
    // The resolver the sheet was added to: the element may have left its
    // tree scope by the time the sheet is removed.
    StyleResolver* m_sheetResolver { nullptr };
};

} // namespace Quendril
