// The common base of every form-associated element: buttons, field sets,
// forms, legends, options and option groups, outputs, selects, and through
// the text-editing base the inputs and text areas. It keeps the control's
// current value, finds the form owner, answers what forms, labels, selectors
// and the focus machinery ask of a control (listed, resettable, labelable,
// supports focus, actually disabled), reflects the shared attributes and
// checks the control's constraints.
#pragma once

#include "core/html/HTMLElement.h"

#include <cstdint>

namespace Quendril {

class HTMLCollection;
class HTMLFormElement;
class WebView;

class HTMLFormControl : public HTMLElement {
public:
    // The constraint failures a control reports, as bits of validityFlags.
    enum ValidityFlag : uint32_t {
        ValueMissing = 1u << 0,
        TypeMismatch = 1u << 1,
        PatternMismatch = 1u << 2,
        TooLong = 1u << 3,
        TooShort = 1u << 4,
        RangeUnderflow = 1u << 5,
        RangeOverflow = 1u << 6,
        StepMismatch = 1u << 7,
        BadInput = 1u << 8,
        CustomError = 1u << 9,
    };

    // focusableByDefault: the control is in the tab order (tab index 0)
    // without a tabindex attribute.
    HTMLFormControl(Document*, const QualifiedName&, bool focusableByDefault);

    bool focusableByDefault() const { return m_focusableByDefault; }

    bool isFormRelatedElement() const override { return true; }
    bool isListedFormElement() const override { return isListedInElements(); }

    // The name attribute, empty when absent.
    String* name() const;
    void setName(String*);
    // The type attribute as written; subclasses answer their own keywords.
    virtual String* type() const;
    void setType(String*);
    bool required() const;
    void setRequired(bool);
    bool multiple() const;
    void setMultiple(bool);
    bool autofocus() const;
    void setAutofocus(bool);
    // The control's current value; the setter stores it and asks for a
    // layout.
    virtual String* value() const { return m_value; }
    virtual void setValue(String*);
    // The disabled content attribute (the reflected IDL attribute).
    bool hasDisabledAttribute() const;
    void setDisabled(bool);
    // The disabled state of selectors, focus and clicks.
    bool disabled() const override { return isActuallyDisabled(); }
    // The form owner: with a form attribute, the element of that id when it
    // is a form (else none); without one, the nearest ancestor form, the
    // walk stopping at an iframe element. Computed on each call, so tree
    // and id changes are followed at once.
    virtual HTMLFormElement* form() const;

    // The form overrides of buttons and inputs: the attributes "formaction",
    // "formenctype", "formmethod" and "formtarget" (the names markup and
    // setAttribute write), the empty string when absent.
    String* formAction() const;
    String* formEnctype() const;
    String* formMethod() const;
    String* formTarget() const;

    // The maxlength and minlength attributes as base-10 integers; -1 when
    // absent, unreadable or negative. The setters throw a DOMException
    // (code 0) for a negative value or one beyond the other bound, leaving
    // the attribute unchanged.
    int32_t maxLength() const;
    int32_t minLength() const;
    void setMaxLength(int32_t);
    void setMinLength(int32_t);

    // Form reset: nothing by default.
    virtual void reset() { }
    virtual bool isPlaceholderShown() const { return false; }
    virtual bool isListedInElements() const { return false; }
    virtual bool isResettable() const { return false; }
    // Whether the focus machinery may focus the control at all (tabindex
    // aside); combined with the element's own focusability.
    virtual bool supportsFocus() const { return false; }
    virtual bool isLabelable() const { return false; }
    bool isFocusable() override;

    // Trusted simple events: dispatched now through the full path, or
    // created now and dispatched from the view's message loop.
    void fireSimpleEvent(const char* type, bool bubbles, bool cancelable);
    void queueSimpleEvent(const char* type, bool bubbles, bool cancelable);
    // Posts a trusted "submit" (bubbling, cancelable) at this control; the
    // form's default handling then submits with this control as submitter.
    void requestSubmission();

    // Disabled through its own attribute (buttons, inputs, selects, text
    // areas) or through a disabled field set ancestor, unless inside that
    // field set's first legend; the walk ends at a form or iframe element.
    virtual bool isActuallyDisabled() const;
    // "submit", "button", "reset" or "image".
    static bool isButtonType(const Element*);

    // Helpers of the form elements: an attribute's text (empty when
    // absent), whether name is the plain attribute localName, whether an
    // event is a mouse or touch "click", and the view showing an element.
    static String* attributeText(const Element*, const char* name);
    static bool isPlainAttribute(const QualifiedName&, const char* localName);
    static bool isClickEvent(Event*);
    static WebView* webViewOf(const Element*);

    // The label elements whose labelled control this is; null when the
    // control is not labelable. Created on first use and kept.
    HTMLCollection* labels();

    // Constraint validation. A control takes part when it is a submittable
    // kind, not actually disabled, not read-only and not barred by its type.
    virtual bool willValidate() const;
    virtual uint32_t validityFlags() const;
    bool isValid() const { return !willValidate() || !validityFlags(); }
    // Empty clears the custom error.
    void setCustomValidity(String* message);
    String* customValidityMessage() const { return m_customValidity; }
    String* validationMessage() const;
    // False, after firing a cancelable "invalid" at the control, when the
    // control takes part and a constraint fails.
    bool checkValidity();

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void didConnect() override;
    // A "submit" at the control itself submits its form owner with the
    // control as submitter.
    bool handleDefaultEvent(Event*) override;

protected:
    // The value field itself, without the subclass's rules.
    void storeValue(String* value) { m_value = value; }
    // Frames rebuilt at the next layout when the control is shown.
    void shownStateChanged();
    // The too-long and too-short checks of a text value against the
    // attributes, for text areas and text inputs edited by the user.
    uint32_t lengthValidity(String* text) const;

private:
    String* m_value;
    bool m_focusableByDefault;
    HTMLCollection* m_labels { nullptr };
    String* m_customValidity;
};

// An input or button that can submit its form (the submitter of a form data
// set): null for anything else.
HTMLFormControl* toSubmitterControl(Element*);

} // namespace Quendril
