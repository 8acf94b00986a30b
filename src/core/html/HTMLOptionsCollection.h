// A select's options as its options collection: the items, plus the edits
// the collection makes on its select (length, indexed assignment, add,
// remove) and the selection index.
#pragma once

#include "core/dom/HTMLCollection.h"

#include <cstdint>

namespace Quendril {

class Element;
class HTMLOptionElement;
class HTMLSelectElement;

class HTMLOptionsCollection final : public HTMLCollection {
public:
    explicit HTMLOptionsCollection(HTMLSelectElement* select);

    QUENDRIL_WRAPPER_OF(HTMLOptionsCollection)

    HTMLSelectElement* select() const { return m_select; }

    // Appends new options, or removes options from the end.
    void setLength(unsigned);
    // The index of the first selected option, -1 without one; the setter
    // selects the option at the index and ignores indexes out of range.
    int32_t selectedIndex() const;
    void setSelectedIndex(int32_t);
    void remove(int32_t index);
    // options[i] = option (null removes the option at i).
    void setItem(unsigned index, HTMLOptionElement*);

private:
    HTMLSelectElement* m_select;
};

} // namespace Quendril
