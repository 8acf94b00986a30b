// The select element: the list control. Its options are its option
// children and the options inside its optgroup children; every selection
// lives in the options' selectedness. The element keeps a single-choice
// select with one option selected as options come and go, answers the
// index and value questions, edits its option list for scripts, and on a
// click opens the dropdown menu: the host's (the view's useExternalPopup
// setting) or an in-page list picker.
#pragma once

#include "core/html/HTMLFormControl.h"
#include "core/html/HTMLOptionsCollection.h"

#include <string>
#include <vector>

namespace Quendril {

class HTMLOptionElement;

class HTMLSelectElement final : public HTMLFormControl {
public:
    HTMLSelectElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, true)
    {
        setFlag(ListensToInsertions);
    }

    QUENDRIL_WRAPPER_OF(HTMLSelectElement)

    // "select-multiple" with the multiple attribute, else "select-one".
    String* type() const override;
    // The value of the first selected option, else empty. The setter selects
    // the first option of that value (none when no option has it).
    String* value() const override;
    void setValue(String*) override;

    // The size attribute (0 when absent or empty); the setter ignores 0 or
    // less.
    int32_t size() const;
    void setSize(int32_t);
    // The size when above 0, else 4 with multiple and 1 without.
    int32_t displaySize() const;

    // The option children and the options of optgroup children (at any
    // optgroup depth), in tree order.
    std::vector<HTMLOptionElement*> optionList() const;
    // Every option below the select, created on first use and kept.
    HTMLOptionsCollection* options();
    HTMLCollection* selectedOptions();
    unsigned length();
    // The most options setLength and setItem grow the list to: a larger
    // length (as -1 converts to 4294967295) is refused with a warning
    // before anything is allocated.
    static constexpr unsigned kMaxGrownLength = 100000;
    // Appends new options, or removes options from the end.
    void setLength(unsigned);
    Element* item(unsigned index);
    Element* namedItem(String* name);
    // element an option or optgroup; before null (append), an element
    // (inserted before it) or an index into options.
    void add(Element*, Element* before);
    void add(Element*, int32_t beforeIndex);
    void remove(int32_t index);
    // select[i] = option (null removes the option at i).
    void setItem(unsigned index, HTMLOptionElement*);

    int32_t selectedIndex() const;
    // Deselects every option, then selects the one at index (dirty).
    void setSelectedIndex(int32_t);
    // options.selectedIndex = index: selects that option without
    // deselecting the others.
    void setOptionsSelectedIndex(int32_t);

    // Keeps a single-choice select consistent after option's selectedness
    // changed.
    void optionSelectednessChanged(HTMLOptionElement* option);
    // A user's choice from the dropdown: selects the option at index
    // (unless out of range, already selected, disabled, or the select allows
    // several) and queues "input" then "change".
    void applyDropdownChoice(int32_t index);
    // Opens the option list of a closed select (display size 1).
    void showDropdownMenu();
    // The script that opens the in-page list picker (labels, values and
    // titles as escaped string literals).
    std::string pickerScript();

    void reset() override;
    bool isListedInElements() const override { return true; }
    bool isResettable() const override { return true; }
    bool isLabelable() const override { return true; }
    uint32_t validityFlags() const override;

    bool handleDefaultEvent(Event*) override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

private:
    void optionsChanged();

    HTMLOptionsCollection* m_optionsCollection { nullptr };
    HTMLCollection* m_selectedOptionsCollection { nullptr };
};

} // namespace Quendril
