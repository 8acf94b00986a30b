// The table element, with its rows collection (head rows, then body and
// direct rows in tree order, then foot rows).
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLCollection;

class HTMLTableElement final : public HTMLElement {
public:
    explicit HTMLTableElement(Document*);
    HTMLTableElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableElement)

    HTMLCollection* rows();
    // Row changes anywhere below invalidate the rows collection.
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

private:
    HTMLCollection* m_rows { nullptr };
};

// The base of thead, tbody and tfoot.
class HTMLTableSectionElement : public HTMLElement {
public:
    HTMLTableSectionElement(Document*, String* localName);
    HTMLTableSectionElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableSectionElement)
    bool isTableSectionOrCell() const override { return true; }
    bool isTableBody() const override { return hasLocalName("tbody"); }
};

// The base of td and th.
class HTMLTableCellElement : public HTMLElement {
public:
    HTMLTableCellElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableCellElement)
    bool isTableSectionOrCell() const override { return true; }
};

class HTMLTableRowElement final : public HTMLElement {
public:
    explicit HTMLTableRowElement(Document*);
    HTMLTableRowElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableRowElement)
    bool isTableSectionOrCell() const override { return true; }
};

} // namespace Quendril
