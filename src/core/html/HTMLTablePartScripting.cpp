// The script members of the table parts: the row and cell editing of rows
// and row groups, the row and cell indexes, scope and the char attribute.
#include "core/dom/DOMException.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLTableElement.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // The position of element in collection, or -1.
    int32_t indexIn(HTMLCollection* collection, const Element* element)
    {
        // The count is read once, as the scan changes nothing in the tree. Each lookup is linear
        // in the number of items before the match.
        unsigned length = collection->length();
        for (unsigned i = 0; i < length; ++i) {
            if (collection->item(i) == element)
                return static_cast<int32_t>(i);
        }
        // The index getters pass this on unchanged, so script reads -1 for an element the
        // collection does not hold.
        return -1;
    }

    // A new element (td or tr) put into parent before item index of
    // items; -1 and the count append. IndexSizeError below -1 or above the
    // count.
    HTMLElement* insertInto(Element* parent, HTMLCollection* items, int32_t index, const char* localName)
    {
        // The signed 64-bit count keeps the comparisons below signed. Against an unsigned count,
        // -1 would convert to 4294967295 and be refused as too large instead of meaning append.
        int64_t count = items->length();
        if (index < -1 || index > count)
            throw new DOMException(parent->executionContext(), DOMException::IndexSizeError);
        // Created only after the index check, so a refused index throws before an element exists.
        HTMLElement* created = createHTMLElement(parent->document(), localName);
        // An index equal to the count has no item to go in front of, so it appends like -1. With 3
        // rows, 3 and -1 append, while 0 to 2 insert before that row.
        if (index == -1 || index == count)
            parent->appendChild(created);
        else
            parent->insertBefore(created, items->item(static_cast<unsigned>(index)));
        return created;
    }

    // Removes item index (-1: the last) of items from parent; nothing for
    // -1 without items. IndexSizeError below -1 or at or above the count.
    void deleteFrom(Element* parent, HTMLCollection* items, int32_t index)
    {
        int64_t count = items->length();
        if (index == -1) {
            if (!count)
                return;
            // With 3 items, -1 becomes 2 here and then passes the range check like an index given
            // directly.
            index = static_cast<int32_t>(count - 1);
        }
        // Index -1 has been replaced by now, so a negative index here is -2 or lower. Without
        // items, 0 is refused because 0 >= 0, whereas -1 returned quietly above.
        if (index < 0 || index >= count)
            throw new DOMException(parent->executionContext(), DOMException::IndexSizeError);
        parent->removeChild(items->item(static_cast<unsigned>(index)));
    }

    // An attribute that is present wins even when its text is empty. Without one the result is "."
    // and the caller's warning is logged, on each such read.
    String* charAttribute(const Element* element, const char* warning)
    {
        if (String* value = element->getAttribute("char"))
            return value;
        QUENDRIL_LOG_WARN("%s", warning);
        return String::fromASCII(".");
    }

} // namespace

// ---- Row groups ---------------------------------------------------------------------------

HTMLCollection* HTMLTableSectionElement::rows()
{
    // The collection is made on first use and kept, so later calls return the same object. The
    // flag is raised along with it because childInserted and childRemoved have nothing to
    // invalidate before then.
    if (!m_rows) {
        m_rows = new HTMLCollection(this, CollectionKind::TableRows, nullptr, true);
        setFlag(ListensToInsertions);
    }
    return m_rows;
}

// Going through rows() creates the collection if needed, and the insertion is then reported to
// childInserted, which invalidates it.
HTMLElement* HTMLTableSectionElement::insertRow(int32_t index) { return insertInto(this, rows(), index, "tr"); }

void HTMLTableSectionElement::deleteRow(int32_t index) { deleteFrom(this, rows(), index); }

String* HTMLTableSectionElement::ch() const
{
    return charAttribute(this, "Unsupported default ch other than english lang is unsupported(HTMLTableSectionElement::ch)");
}

void HTMLTableSectionElement::setCh(String* value) { setAttribute(plainName("char"), value); }

// The collection is invalidated before the base class is told, so code run from there does not
// read a stale row list.
void HTMLTableSectionElement::childInserted(Node* parent, Node* child)
{
    if (m_rows)
        m_rows->invalidate();
    HTMLTablePartElement::childInserted(parent, child);
}

void HTMLTableSectionElement::childRemoved(Node* parent, Node* child)
{
    if (m_rows)
        m_rows->invalidate();
    HTMLTablePartElement::childRemoved(parent, child);
}

// ---- Rows ---------------------------------------------------------------------------------

int32_t HTMLTableRowElement::rowIndex()
{
    // A row may sit directly in a table or one level down in a section, so at most one section is
    // stepped over. A section outside a table yields -1.
    Node* parent = parentNode();
    if (parent && parent->isHTMLTableSectionElement())
        parent = parent->parentNode();
    if (!parent || !parent->isHTMLTableElement())
        return -1;
    return indexIn(static_cast<HTMLTableElement*>(parent)->rows(), this);
}

// Counts within the section, unlike rowIndex. In a table with a one-row thead followed by a tbody,
// the second tbody row has rowIndex 2 but sectionRowIndex 1. A row directly in the table gets the
// same number from both.
int32_t HTMLTableRowElement::sectionRowIndex()
{
    Node* parent = parentNode();
    if (parent && parent->isHTMLTableSectionElement())
        return indexIn(static_cast<HTMLTableSectionElement*>(parent)->rows(), this);
    if (parent && parent->isHTMLTableElement())
        return indexIn(static_cast<HTMLTableElement*>(parent)->rows(), this);
    return -1;
}

HTMLCollection* HTMLTableRowElement::cells()
{
    // Same lazy pattern as the section's rows: the collection and its flag arrive together, and
    // the child hooks below keep it current.
    if (!m_cells) {
        m_cells = new HTMLCollection(this, CollectionKind::RowCells, nullptr, true);
        setFlag(ListensToInsertions);
    }
    return m_cells;
}

// The new cell is a td whatever kind its neighbours are.
HTMLElement* HTMLTableRowElement::insertCell(int32_t index) { return insertInto(this, cells(), index, "td"); }

void HTMLTableRowElement::deleteCell(int32_t index) { deleteFrom(this, cells(), index); }

String* HTMLTableRowElement::ch() const
{
    return charAttribute(this, "Unsupported HTMLTableRowElement property: ch");
}

void HTMLTableRowElement::setCh(String* value) { setAttribute(plainName("char"), value); }

// Must run for each insertion once cells() has been called, or cellIndex and insertCell would work
// from an outdated list.
void HTMLTableRowElement::childInserted(Node* parent, Node* child)
{
    if (m_cells)
        m_cells->invalidate();
    HTMLTablePartElement::childInserted(parent, child);
}

void HTMLTableRowElement::childRemoved(Node* parent, Node* child)
{
    if (m_cells)
        m_cells->invalidate();
    HTMLTablePartElement::childRemoved(parent, child);
}

// ---- Cells and columns --------------------------------------------------------------------

int32_t HTMLTableCellElement::cellIndex() const
{
    // Gives the position in the row's cell list, not the visual column: the cell after one with a
    // colspan of 2 has index 1. Asking for it creates the row's collection if there is none yet.
    Node* parent = parentNode();
    if (!parent || !parent->isHTMLTableRowElement())
        return -1;
    return indexIn(static_cast<HTMLTableRowElement*>(parent)->cells(), this);
}

String* HTMLTableCellElement::scope() const
{
    String* value = getAttributeOrEmptyString(plainName("scope"));
    if (value->isEmpty())
        return value;
    // The comparison ignores case. Text outside these four keywords reads as the empty string, the
    // same as a missing attribute.
    for (const char* keyword : { "col", "colgroup", "row", "rowgroup" }) {
        if (value->equalsWithoutCase(keyword))
            return value;
    }
    return String::emptyString;
}

void HTMLTableCellElement::setScope(String* value) { setAttribute(plainName("scope"), value); }

// Unlike scope, the text is returned as written, without a check against known values.
String* HTMLTableCellElement::headers() const { return getAttributeOrEmptyString(plainName("headers")); }

void HTMLTableCellElement::setHeaders(String* value) { setAttribute(plainName("headers"), value); }

String* HTMLTableCellElement::ch() const
{
    return charAttribute(this, "Unsupported default ch other than english lang is unsupported(HTMLTableCellElement::ch)");
}

void HTMLTableCellElement::setCh(String* value) { setAttribute(plainName("char"), value); }

String* HTMLTableColElement::ch() const
{
    return charAttribute(this, "Unsupported HTMLTableColElement property: ch");
}

void HTMLTableColElement::setCh(String* value) { setAttribute(plainName("char"), value); }

} // namespace Quendril
