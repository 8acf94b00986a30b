// The option element: one entry of a select, with its label, text, value
// and selectedness. Selectedness is the option's own state: it follows the
// selected attribute until a script or a click sets it; the owning select
// keeps a single-choice list consistent. Option groups can disable the
// options inside them. A selected option shows a small drop-down arrow after
// its text: an inline SVG triangle in the option's closed shadow root, so
// scripts and serialized markup never see it.
#pragma once

#include "core/html/HTMLFormControl.h"

namespace Quendril {

class HTMLSelectElement;

class HTMLOptionElement final : public HTMLFormControl {
public:
    HTMLOptionElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, false)
    {
        setFlag(ListensToInsertions);
    }

    QUENDRIL_WRAPPER_OF(HTMLOptionElement)

    // A new option of the document (new Option(...)): a non-empty text
    // becomes its text, a non-empty value its value attribute,
    // defaultSelected sets its selected attribute and selected its
    // selectedness.
    static HTMLOptionElement* create(
        Document*, String* text, String* value, bool defaultSelected, bool selected = false);

    // The value attribute, else the text with its white space collapsed and
    // trimmed.
    String* value() const override;
    void setValue(String*) override;
    // The label attribute when not empty, else the text.
    String* label() const;
    void setLabel(String*);
    // The text content; the setter replaces the children with one text.
    String* text() const;
    void setText(String*);
    bool defaultSelected() const;
    void setDefaultSelected(bool);
    bool selected() const { return m_selectedness; }
    // Ignored for a disabled option; otherwise makes the selectedness dirty
    // and lets the owning select keep its list consistent.
    void setSelected(bool);
    // The position in the owning select's options; 0 without one.
    int32_t index() const;

    // The nearest select above, or null when a form or iframe element comes
    // first.
    HTMLSelectElement* ownerSelect() const;
    // The select's own steps: selectedness without dirtiness or
    // consistency (the arrow follows it), and the dirty flag.
    void setSelectedness(bool);
    void setSelectednessDirty(bool dirty) { m_selectednessDirty = dirty; }

    bool isActuallyDisabled() const override;
    bool isSelectedOption() const override { return m_selectedness; }
    bool matchesCheckedState() const override { return m_selectedness; }

    bool handleDefaultEvent(Event*) override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void childTextChanged(String* oldData, String* newData) override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

    // The arrow element (made on first need and kept), null before; it is
    // in the option's shadow root while the option is selected.
    Element* arrowElement() const { return m_arrowElement; }
    bool arrowShown() const { return m_arrowShown; }

private:
    // Shows the arrow while selected, takes it out otherwise.
    void updateArrow();

    Element* m_arrowElement { nullptr };
    bool m_selectednessDirty { false };
    bool m_selectedness { false };
    bool m_arrowShown { false };
};

} // namespace Quendril
