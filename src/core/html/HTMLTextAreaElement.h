// The textarea element: a multi-line text control. Its value follows its
// text content until a script or the user sets it (the dirty value); a form
// reset returns it to the text. It edits like the text inputs, with Enter
// inserting a line feed at the caret.
#pragma once

#include "core/html/HTMLTextEditable.h"

namespace Quendril {

class HTMLTextAreaElement final : public HTMLTextEditable {
public:
    HTMLTextAreaElement(Document* document, const QualifiedName& name)
        : HTMLTextEditable(document, name)
    {
        setFlag(ListensToInsertions);
    }

    QUENDRIL_WRAPPER_OF(HTMLTextAreaElement)

    String* type() const override;
    // Stores the text and makes the value dirty.
    void setValue(String*) override;
    // The text content.
    String* defaultValue() const;
    void setDefaultValue(String*);
    // The value's length in UTF-16 units.
    uint32_t textLength() const;
    // The cols and rows attributes; 20 and 2 when absent or negative.
    int32_t cols() const;
    int32_t rows() const;
    // Write the number's signed decimal text and ask for a layout.
    void setCols(int32_t);
    void setRows(int32_t);

    void reset() override;
    bool isListedInElements() const override { return true; }
    bool isResettable() const override { return true; }
    bool supportsFocus() const override { return !getAttribute("disabled") && !getAttribute("readonly"); }
    bool isLabelable() const override { return true; }
    bool isPlaceholderShown() const override;
    uint32_t validityFlags() const override;

    bool drawsTextBox() const override { return true; }
    String* displayText() const override { return value(); }
    bool isTextField() const override { return true; }
    bool isSingleLine() const override { return false; }

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // cols em wide and rows + 0.5 em high.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;
    void childTextChanged(String* oldData, String* newData) override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
    void finishParsingChildren() override;

protected:
    void setValueFromEditing(String*) override;
    // The copy takes the value and its dirty flag.
    Node* cloneNodeShallow() const override;

private:
    // While clean, the value becomes the text content again.
    void takeValueFromText();

    bool m_textAreaDirtyValue { false };
};

} // namespace Quendril
