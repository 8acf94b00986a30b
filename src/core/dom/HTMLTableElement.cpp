/*
 * Implements the table element, its sections and its rows. The table makes its rows collection on
 * first use and keeps it; child changes invalidate that collection instead of replacing it, so
 * scripts keep the same object.
 */
#include "core/dom/HTMLTableElement.h"

#include "core/dom/HTMLCollection.h"
#include "core/util/String.h"

namespace Quendril {

HTMLTableElement::HTMLTableElement(Document* document)
    : HTMLElement(document, String::fromASCII("table"))
{
}

Node* HTMLTableElement::cloneNodeShallow() const
{
    // The copy starts without a rows collection and makes its own when asked, since the collection
    // is bound to its table.
    auto* copy = new HTMLTableElement(document());
    copy->copyAttributesFrom(*this);
    return copy;
}

HTMLCollection* HTMLTableElement::rows()
{
    if (!m_rows)
        m_rows = new HTMLCollection(this, CollectionKind::TableRows, TableRowsState::create(this), true);
    return m_rows;
}

void HTMLTableElement::childInserted(Node* parent, Node* child)
{
    // Until rows() has been called there is nothing to invalidate.
    if (m_rows)
        m_rows->invalidate();
    HTMLElement::childInserted(parent, child);
}

void HTMLTableElement::childRemoved(Node* parent, Node* child)
{
    if (m_rows)
        m_rows->invalidate();
    HTMLElement::childRemoved(parent, child);
}

HTMLTableSectionElement::HTMLTableSectionElement(Document* document, String* localName)
    : HTMLElement(document, localName)
{
}

Node* HTMLTableSectionElement::cloneNodeShallow() const
{
    // One class serves several tags, so the local name is passed on to keep a cloned tfoot a
    // tfoot.
    auto* copy = new HTMLTableSectionElement(document(), localName());
    copy->copyAttributesFrom(*this);
    return copy;
}

HTMLTableRowElement::HTMLTableRowElement(Document* document)
    : HTMLElement(document, String::fromASCII("tr"))
{
}

Node* HTMLTableRowElement::cloneNodeShallow() const
{
    auto* copy = new HTMLTableRowElement(document());
    copy->copyAttributesFrom(*this);
    return copy;
}

} // namespace Quendril
