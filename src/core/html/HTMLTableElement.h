// The table elements: the table with its rows collection (head rows, then
// body and direct rows in tree order, then foot rows) and the facts its
// parts read from its attributes, the shared base of the table parts, the
// cells with their spans, rows, row groups, columns and captions. Each
// turns its presentational attributes into declarations for the style
// resolver.
#pragma once

#include "core/html/HTMLElement.h"

#include <cstdint>

namespace Quendril {

class HTMLCollection;

class HTMLTableElement final : public HTMLElement {
public:
    // The rules attribute.
    enum TableRules : uint32_t { RulesUnset, RulesNone, RulesGroups, RulesRows, RulesCols, RulesAll };
    // The borders the cells take from the table.
    enum CellBorders : uint32_t { NoBorders, InsetBorders, RowBorders, ColumnBorders, SolidBorders };

    explicit HTMLTableElement(Document*);
    HTMLTableElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableElement)

    // The rows: head rows, then body rows and the table's own rows in tree
    // order, then foot rows; rows of nested tables are left out.
    HTMLCollection* rows();
    // Every tbody below the table, in tree order.
    HTMLCollection* tBodies();

    // The first caption, thead or tfoot child, or null.
    HTMLElement* caption() const;
    HTMLElement* tHead() const;
    HTMLElement* tFoot() const;
    // Remove the first such child, then put the new one (when not null) in
    // its place in the table: a caption first, a thead after captions and
    // column groups, a tfoot after those and the thead.
    // HierarchyRequestError (3) for an element of another kind.
    void setCaption(HTMLElement*);
    void setTHead(HTMLElement*);
    void setTFoot(HTMLElement*);
    // The existing first child of the kind, else a new one in its place.
    HTMLElement* createCaption();
    HTMLElement* createTHead();
    HTMLElement* createTFoot();
    void deleteCaption();
    void deleteTHead();
    void deleteTFoot();
    // A new tbody after the last tbody child, or at the end.
    HTMLElement* createTBody();
    // A new row at index of rows (-1 or the count: after the last row); a
    // table without rows puts it into its last tbody, or into a new tbody.
    // IndexSizeError (1) below -1 or above the count.
    HTMLElement* insertRow(int32_t index = -1);
    // Removes row index (-1: the last; nothing without rows).
    // IndexSizeError (1) below -1 or at or above the count.
    void deleteRow(int32_t index);

    // Row changes anywhere below invalidate the rows collection. The
    // insertion hook is called once rows() or tBodies() made a collection.
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    CellBorders cellBorders() const;
    bool hasGroupRules() const { return m_rulesAttr == RulesGroups; }
    bool hasCellPaddingAttr() const { return m_hasCellPaddingAttr; }
    // The cellpadding text (null without one), "px" appended to a
    // non-empty text holding neither "px" nor "%".
    String* cellPaddingForCells() const;

    static TableRules parseRulesAttribute(String*);
    // The sides a frame value draws (top, right, bottom, left); false for
    // an unknown value.
    static bool parseFrameAttribute(String*, bool& top, bool& right, bool& bottom, bool& left);
    static CellBorders cellBordersFromRules(TableRules, bool hasBorder, bool hasBorderColor);

private:
    HTMLElement* firstChildOf(bool (Node::*is)() const) const;
    // The first child that is none of caption, column group and (with
    // afterHead) thead; null for the end.
    Node* sectionInsertionPoint(bool afterHead) const;

    HTMLCollection* m_rows { nullptr };
    HTMLCollection* m_tBodies { nullptr };
    bool m_hasBorderAttr { false };
    bool m_hasBorderColorAttr { false };
    TableRules m_rulesAttr { RulesUnset };
    bool m_hasCellPaddingAttr { false };
    bool m_hasCellSpacingAttr { false };
};

// The base of the elements inside a table: cells, rows, row groups and
// columns. It gives them align and valign, the search for their table and
// the per-side border builders.
class HTMLTablePartElement : public HTMLElement {
public:
    bool isTableSectionOrCell() const override { return true; }
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The HTMLElement declarations, then valign and align.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // The nearest ancestor that is a table element.
    HTMLTableElement* findParentTable() const;
    // The width, the style and an inherited colour of one side.
    static void addBorderTop(CSSStyleDeclaration&, const char* width, const char* style);
    static void addBorderRight(CSSStyleDeclaration&, const char* width, const char* style);
    static void addBorderBottom(CSSStyleDeclaration&, const char* width, const char* style);
    static void addBorderLeft(CSSStyleDeclaration&, const char* width, const char* style);

protected:
    HTMLTablePartElement(Document*, String* localName);
    HTMLTablePartElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }
    // The HTMLElement declarations only, then the thin solid borders of a
    // group in a table with rules="groups" (top and bottom, or left and
    // right).
    void collectGroupStyle(CSSStyleDeclaration&, bool horizontalSides);
};

// The base of thead, tbody and tfoot.
class HTMLTableSectionElement : public HTMLTablePartElement {
public:
    HTMLTableSectionElement(Document*, String* localName);
    HTMLTableSectionElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableSectionElement)
    bool isTableBody() const override { return hasLocalName("tbody"); }
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // Every row below the section, nested tables' rows included.
    HTMLCollection* rows();
    // A new row before row index (-1 or the count: at the end).
    // IndexSizeError (1) below -1 or above the count.
    HTMLElement* insertRow(int32_t index = -1);
    // Removes row index (-1: the last; nothing without rows).
    void deleteRow(int32_t index);
    // The char attribute; "." (with a warning) without one.
    String* ch() const;
    void setCh(String*);

    // Drop the rows collection; insertions call the hook once it exists.
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

private:
    HTMLCollection* m_rows { nullptr };
};

// The base of td and th.
class HTMLTableCellElement : public HTMLTablePartElement {
public:
    HTMLTableCellElement(Document* document, const QualifiedName& name)
        : HTMLTablePartElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLTableCellElement)
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // colspan: 1 to 1000; rowspan: 1 to 65534; 1 when absent, not a
    // number, 0 or negative.
    uint32_t colSpan() const;
    uint32_t rowSpan() const;
    void setColSpan(uint32_t);
    void setRowSpan(uint32_t);
    // The table reached through rows and row groups only.
    HTMLTableElement* enclosingTable() const;

    // The position in the parent row's cells; -1 outside a row.
    int32_t cellIndex() const;
    // The scope attribute when it is empty or one of col, colgroup, row
    // and rowgroup (any case), as written; else the empty string.
    String* scope() const;
    void setScope(String*);
    String* headers() const;
    void setHeaders(String*);
    // The char attribute; "." (with a warning) without one.
    String* ch() const;
    void setCh(String*);
};

class HTMLTableRowElement final : public HTMLTablePartElement {
public:
    explicit HTMLTableRowElement(Document*);
    HTMLTableRowElement(Document* document, const QualifiedName& name)
        : HTMLTablePartElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLTableRowElement)
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // The position in the rows of the table that holds the row directly or
    // through one section; -1 otherwise.
    int32_t rowIndex();
    // The position in the parent section's (or table's) rows; -1 otherwise.
    int32_t sectionRowIndex();
    // Every cell below the row, nested tables' cells included.
    HTMLCollection* cells();
    // A new td before cell index (-1 or the count: at the end).
    // IndexSizeError (1) below -1 or above the count.
    HTMLElement* insertCell(int32_t index = -1);
    // Removes cell index (-1: the last; nothing without cells).
    void deleteCell(int32_t index);
    // The char attribute; "." (with a warning) without one.
    String* ch() const;
    void setCh(String*);

    // Drop the cells collection; insertions call the hook once it exists.
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

private:
    HTMLCollection* m_cells { nullptr };
};

// col, and the base of colgroup.
class HTMLTableColElement : public HTMLTablePartElement {
public:
    HTMLTableColElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableColElement)
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // 1 to 1000; 1 when absent, not a number, 0 or negative.
    uint32_t span() const;
    void setSpan(uint32_t);
    // The char attribute; "." (with a warning) without one.
    String* ch() const;
    void setCh(String*);
};

class HTMLTableCaptionElement final : public HTMLElement {
public:
    HTMLTableCaptionElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLTableCaptionElement)
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // align top or bottom as caption-side.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;
};

} // namespace Quendril
