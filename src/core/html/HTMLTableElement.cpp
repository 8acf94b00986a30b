#include "core/html/HTMLTableElement.h"

#include "core/dom/HTMLCollection.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLTableElement::HTMLTableElement(Document* document)
    : HTMLElement(document, String::fromASCII("table"))
{
    setFlag(ListensToInsertions);
}

HTMLTableElement::HTMLTableElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
    setFlag(ListensToInsertions);
}

HTMLCollection* HTMLTableElement::rows()
{
    if (!m_rows)
        m_rows = new HTMLCollection(
            this, CollectionKind::TableRows, TableRowsState::create(this), true);
    return m_rows;
}

void HTMLTableElement::childInserted(Node* parent, Node* child)
{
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

HTMLTableSectionElement::HTMLTableSectionElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

HTMLTableCellElement::HTMLTableCellElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

HTMLTableRowElement::HTMLTableRowElement(Document* document)
    : HTMLElement(document, String::fromASCII("tr"))
{
}

HTMLTableRowElement::HTMLTableRowElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

} // namespace Quendril
