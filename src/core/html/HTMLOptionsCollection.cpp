/*
 * Forwards the edits and the selected index of an options collection to its select, which carries
 * them out. The items come from the HTMLCollection base, set up with the select and the Options
 * kind.
 */
#include "core/html/HTMLOptionsCollection.h"

#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLSelectElement.h"

namespace Quendril {

HTMLOptionsCollection::HTMLOptionsCollection(HTMLSelectElement* select)
    : HTMLCollection(select, CollectionKind::Options, nullptr, false)
    , m_select(select)
{
}

void HTMLOptionsCollection::setLength(unsigned length) { m_select->setLength(length); }

int32_t HTMLOptionsCollection::selectedIndex() const { return m_select->selectedIndex(); }

void HTMLOptionsCollection::setSelectedIndex(int32_t index) { m_select->setOptionsSelectedIndex(index); }

void HTMLOptionsCollection::remove(int32_t index) { m_select->remove(index); }

void HTMLOptionsCollection::setItem(unsigned index, HTMLOptionElement* option) { m_select->setItem(index, option); }

} // namespace Quendril
