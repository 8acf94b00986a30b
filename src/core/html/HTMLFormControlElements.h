// The small form elements: buttons (submit, reset and plain), field sets
// and their legends, outputs, and labels (not a control, but they find
// one and forward their clicks to it).
#pragma once

#include "core/html/HTMLFormControl.h"

namespace Quendril {

class DOMTokenList;

class HTMLButtonElement final : public HTMLFormControl {
public:
    HTMLButtonElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, true)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLButtonElement)

    // "submit", "reset" or "button" from the attribute (any case), else
    // "submit".
    String* type() const override;
    // The value attribute, empty when absent.
    String* value() const override;
    void setValue(String*) override;
    bool isListedInElements() const override { return true; }
    bool supportsFocus() const override { return true; }
    bool isLabelable() const override { return true; }

    // A click (mouse or touch) with a form owner: a submit button asks for a
    // submission after checking the form's controls, a reset button resets
    // the form.
    bool handleDefaultEvent(Event*) override;
};

class HTMLFieldSetElement final : public HTMLFormControl {
public:
    HTMLFieldSetElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, false)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLFieldSetElement)

    String* type() const override;
    bool isListedInElements() const override { return true; }
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
};

class HTMLLegendElement final : public HTMLFormControl {
public:
    HTMLLegendElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, false)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLLegendElement)
};

class HTMLOutputElement final : public HTMLFormControl {
public:
    HTMLOutputElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, false)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLOutputElement)

    // The text content; setting it enters value mode.
    String* value() const override;
    void setValue(String*) override;
    // The stored default value, else the text content.
    String* defaultValue() const { return m_defaultValueOverride ? m_defaultValueOverride : value(); }
    // Stored; shown as the text while not in value mode.
    void setDefaultValue(String*);
    // Back to the default value text, leaving value mode.
    void reset() override;
    // The for attribute as a token list, created on first use and kept.
    DOMTokenList* htmlFor();
    bool isListedInElements() const override { return true; }
    bool isResettable() const override { return true; }
    bool isLabelable() const override { return true; }

private:
    String* m_defaultValueOverride { nullptr };
    DOMTokenList* m_htmlFor { nullptr };
    bool m_valueModeFlag { false };
};

class HTMLLabelElement final : public HTMLElement {
public:
    HTMLLabelElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLLabelElement)

    String* htmlFor() const;
    void setHtmlFor(String*);
    // With a non-empty for attribute, the element of that id when it is
    // labelable; else the first labelable descendant; null otherwise.
    HTMLFormControl* control() const;
    HTMLFormElement* form() const;
    Node* labelledControl() const override { return control(); }

    // A click on the label, outside its control, clicks the control (and
    // focuses it when it can take focus).
    bool handleDefaultEvent(Event*) override;
};

} // namespace Quendril
