// The input element: text, numbers, ranges, check boxes, radio buttons and
// buttons. Its value follows the value attribute until a script or the user
// sets it (the dirty value), and is sanitised by type: a number keeps only a
// valid floating-point number, a range is moved onto its step grid. Check
// boxes and radios keep their checkedness (following the checked attribute
// until set), a radio unchecks the rest of its group, and a click runs the
// pre-activation, cancel and activation steps around its dispatch.
#pragma once

#include "core/html/HTMLTextEditable.h"

#include <cmath>
#include <vector>

namespace Quendril {

class HTMLInputElement final : public HTMLTextEditable {
public:
    HTMLInputElement(Document* document, const QualifiedName& name);

    QUENDRIL_WRAPPER_OF(HTMLInputElement)

    // The type attribute in lower case when it is a known type, else "text".
    String* type() const override;
    const char* typeKeyword() const;
    bool isType(const char* keyword) const;

    String* value() const override;
    // Stores the text, makes the value dirty and sanitises it.
    void setValue(String*) override;
    String* defaultValue() const;
    void setDefaultValue(String*);
    bool checked() const;
    // Makes the checkedness dirty; checking a radio unchecks its group.
    void setChecked(bool);
    bool defaultChecked() const;
    void setDefaultChecked(bool);
    bool indeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool value) { m_indeterminate = value; }

    // The size attribute when above 0, else 20. Setting 0 throws; a
    // negative number stores the default.
    int32_t size() const;
    void setSize(String*);

    // The value as a number for number and range inputs (NaN otherwise or
    // when it is not a number); the setter prints the number into the value
    // and throws InvalidStateError for other types.
    double valueAsNumber() const;
    void setValueAsNumber(double);
    // Moves the value by n steps, onto the step grid and within the minimum
    // and maximum; InvalidStateError for other types or without a step.
    void stepUp(int32_t n = 1);
    void stepDown(int32_t n = 1);

    // Range and number computations: the minimum and maximum (attributes
    // when they are numbers, else the type's defaults), the step (NaN for
    // "any"; a zero, negative or unreadable step is the default step) and
    // the step base.
    double minimum() const;
    double maximum() const;
    double step() const;
    double stepBase() const;
    // x on the step grid that starts at the step base: the nearer grid
    // point, the upper one on a tie; x itself without a step.
    double alignToStep(double x) const;
    // The value of a range whose value is not a number: from the value
    // attribute, else the middle of minimum and maximum.
    double defaultRangeValue() const;
    // The stepping defaults: 0, 100, 1 and 1 once the type became range
    // (kept when the type changes away), 0 before. A default range of 0
    // to 0 means no default minimum or maximum; a scale factor of 0 counts
    // as 1 and a default step of 0 as a step of 1.
    int32_t defaultMinimum() const { return m_defaultMinimum; }
    int32_t defaultMaximum() const { return m_defaultMaximum; }
    int32_t defaultStep() const { return m_defaultStep; }
    int32_t stepScaleFactor() const { return m_stepScaleFactor; }

    // The radios of this one's group in tree order (itself included):
    // same name (not empty), same form owner, same tree.
    void radioGroup(std::vector<HTMLInputElement*>&) const;

    // Form reset: clean value and checkedness from the attributes.
    void reset() override;
    bool isListedInElements() const override { return !isType("image"); }
    bool isResettable() const override { return true; }
    bool supportsFocus() const override { return !isType("hidden"); }
    bool isLabelable() const override { return !isType("hidden"); }
    bool isPlaceholderShown() const override;
    bool matchesCheckedState() const override;
    uint32_t validityFlags() const override;

    bool drawsTextBox() const override;
    String* displayText() const override;
    bool isTextField() const override;
    bool isSingleLine() const override;
    String* editedText() const override;

    bool hasActivationBehavior() const override;
    void legacyPreActivationBehavior() override;
    void legacyCanceledActivationBehavior() override;
    void activationBehavior() override;
    bool handleDefaultEvent(Event*) override;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // Text-like inputs (text, email, password, url, tel, search, number)
    // are size em wide.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // Whether text is a valid floating-point number: an optional "-",
    // digits with an optional fraction (or a fraction alone), an optional
    // exponent.
    static bool isValidFloatingPointNumber(String*);
    // The shortest of fixed and exponent notation with six significant
    // digits, trailing zeros dropped.
    static String* formatNumber(double);

protected:
    void setValueFromEditing(String*) override;
    // The copy takes the value and checkedness with their dirty flags, so
    // that a cloned control shows what the original showed.
    Node* cloneNodeShallow() const override;

private:
    // A type change to range sets the stepping defaults to 0, 100, 1, 1.
    void installRangeDefaults();
    bool hasDefaultRange() const { return m_defaultMinimum || m_defaultMaximum; }
    // Rewrites the stored value by type.
    void sanitizeValue();
    void uncheckRestOfGroup();
    // Stored from the value attribute and sanitised.
    void takeValueFromAttribute();

    HTMLInputElement* m_previouslyCheckedRadio { nullptr };
    int32_t m_defaultSize { 20 };
    int32_t m_defaultMinimum { 0 };
    int32_t m_defaultMaximum { 0 };
    int32_t m_defaultStep { 0 };
    int32_t m_stepScaleFactor { 0 };
    bool m_dirtyValue { false };
    bool m_checkedness { false };
    bool m_dirtyCheckedness { false };
    bool m_savedCheckedness { false };
    bool m_indeterminate { false };
    // The click's pre-activation ran (it does not for a disabled input).
    bool m_activationPending { false };
};

} // namespace Quendril
