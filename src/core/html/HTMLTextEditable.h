// The text-editing base of inputs and text areas. Key and composition
// events at the focused control edit its value at the caret: printable keys
// insert their character, Backspace and Delete remove one, the arrows move
// the caret, Enter inserts a line feed in a text area, and an input method's
// composition text is kept in the value while it is composed, then replaced
// by the committed text. Every edit fires an "input" event; a control whose
// value the user changed fires "change" when it loses focus. The caret
// lives in the element's rare members, where the control's frame reads and
// paints it.
#pragma once

#include "core/html/HTMLFormControl.h"

#include <cstdint>
#include <string>

namespace Quendril {

class HTMLTextEditable : public HTMLFormControl {
public:
    // The input method's state of the control.
    enum EditStatus : int32_t { EditIdle = 0, EditComposing = 1, EditComposingEmpty = 2, EditCommitting = 3 };

    HTMLTextEditable(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, true)
    {
    }

    bool isTextControl() const override { return true; }

    // Whether the frame draws a text box, what it shows, whether keys edit
    // it, and whether it keeps to one line.
    virtual bool drawsTextBox() const = 0;
    virtual String* displayText() const = 0;
    virtual bool isTextField() const = 0;
    virtual bool isSingleLine() const = 0;
    // The text the keys edit: the stored value as typed.
    virtual String* editedText() const { return value(); }

    uint32_t caretPosition() const;
    // Moves the caret (clamped to the shown text) and shows it.
    void setCaretPosition(uint32_t);
    EditStatus editStatus() const { return m_editStatus; }
    String* compositionText() const { return m_compositionText ? m_compositionText : String::emptyString; }
    // The selection of the selection API; the engine edits at the caret, so
    // a selection is only remembered and collapses at the next edit.
    uint32_t selectionStart() const { return m_selectionStart; }
    uint32_t selectionEnd() const { return m_selectionEnd; }
    void setSelectionRange(uint32_t start, uint32_t end);
    void select();

    // The most characters editing makes of a control without a maxlength
    // attribute, so that typed and composed text stays bounded.
    int32_t defaultMaxLength() const { return m_defaultMaxLength; }
    // The maxlength attribute when there is one, else defaultMaxLength.
    int32_t editingMaxLength() const;

    bool handleDefaultEvent(Event*) override;
    void pseudoClassStateChanged(uint32_t oldState, uint32_t newState) override;

protected:
    // Writes an edit back: inputs make their value dirty, text areas too.
    virtual void setValueFromEditing(String*) = 0;

private:
    bool handleKeyDown(int32_t key);
    void handleComposition(String* type, String* data);
    // Replaces count units at start with text, moves the caret to caret and
    // fires "input" of inputType.
    void edit(std::u16string text, uint32_t caret, const char* inputType, String* data, bool composing);
    void removePreedit();
    void setEditStatus(EditStatus);
    void fireInput(const char* inputType, String* data, bool composing);

    String* m_compositionText { nullptr };
    String* m_valueAtFocus { nullptr };
    int32_t m_defaultMaxLength { 524288 };
    EditStatus m_editStatus { EditIdle };
    uint32_t m_preeditStart { 0 };
    uint32_t m_preeditEnd { 0 };
    uint32_t m_selectionStart { 0 };
    uint32_t m_selectionEnd { 0 };
    bool m_preeditInserted { false };
    bool m_editedSinceFocus { false };
};

} // namespace Quendril
