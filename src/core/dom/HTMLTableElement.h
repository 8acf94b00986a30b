// The table element, with its rows collection (head rows, then body and
// direct rows in tree order, then foot rows).
#pragma once

#include "core/dom/HTMLElement.h"

namespace Quendril {

class HTMLCollection;

class HTMLTableElement final : public HTMLElement {
public:
    explicit HTMLTableElement(Document*);

    QUENDRIL_WRAPPER_OF(HTMLTableElement)
    Node* cloneNodeShallow() const override;

    HTMLCollection* rows();
    // Row changes anywhere below invalidate the rows collection.
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

private:
    HTMLCollection* m_rows { nullptr };
};

// thead, tbody and tfoot.
class HTMLTableSectionElement final : public HTMLElement {
public:
    HTMLTableSectionElement(Document*, String* localName);

    QUENDRIL_WRAPPER_OF(HTMLTableSectionElement)
    Node* cloneNodeShallow() const override;
    bool isTableSectionOrCell() const override { return true; }
    bool isTableBody() const override { return hasLocalName("tbody"); }
};

class HTMLTableRowElement final : public HTMLElement {
public:
    explicit HTMLTableRowElement(Document*);

    QUENDRIL_WRAPPER_OF(HTMLTableRowElement)
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
