// The presentational declarations of the table elements, the spans their
// cells and columns read from their attributes, and the table DOM: sections
// and captions, row and cell editing, row and cell indexes.
#include "core/dom/DOMTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/HTMLTableElement.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

// Helpers to build table parts and read the declarations their attributes produce. Nothing is laid
// out, and the elements need not be in the document.
class HTMLTableElementsTest : public DOMFixture {
protected:
    // The value text the element's attributes declare for property, or ""
    // for none.
    std::string declared(Element* element, const char* property)
    {
        // Declarations are collected anew on each call, so a test can change an attribute, even
        // one on an ancestor table, and ask again.
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
        element->collectPresentationalStyle(*declaration);
        String* value = declaration->getPropertyValue(str(property));
        return value ? value->toUTF8String() : std::string();
    }
    Element* withAttributes(Element* element, const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        for (const auto& attribute : attributes)
            element->setAttribute(attribute.first, str(attribute.second));
        return element;
    }
    // A table with a row group, a row and a cell: the cell is returned.
    Element* cellIn(Element* table)
    {
        // The full chain of row group and row is built because a cell finds its table through its
        // ancestors.
        Element* body = element("tbody");
        Element* row = element("tr");
        Element* cell = element("td");
        table->appendChild(body);
        body->appendChild(row);
        row->appendChild(cell);
        return cell;
    }
};

TEST_F(HTMLTableElementsTest, TableDeclarations)
{
    // A plain border gives outset edges of that width, and "2em" is refused. A known frame value
    // replaces both: "void" gives hidden edges of thin width, and "above" a solid top. An unknown
    // frame leaves outset in place, and a border colour turns the edges solid. With rules the
    // borders collapse and the outer ones are hidden.
    const struct {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* property;
        const char* value;
    } cases[] = {
        { { { "cellspacing", "3" } }, "border-spacing", "3px" },
        { { { "cellspacing", "" } }, "border-spacing", "" },
        { { { "border", "2" } }, "border-top-width", "2px" },
        { { { "border", "2" } }, "border-left-style", "outset" },
        { { { "border", "2em" } }, "border-top-width", "" },
        { { { "border", "1" }, { "frame", "void" } }, "border-top-style", "hidden" },
        { { { "border", "1" }, { "frame", "void" } }, "border-top-width", "thin" },
        { { { "border", "1" }, { "frame", "above" } }, "border-top-style", "solid" },
        { { { "border", "1" }, { "frame", "nonsense" } }, "border-top-style", "outset" },
        { { { "border", "1" }, { "bordercolor", "red" } }, "border-right-style", "solid" },
        { { { "rules", "groups" } }, "border-collapse", "collapse" },
        { { { "rules", "groups" } }, "border-bottom-style", "hidden" },
        // align places the table and leaves its text alone.
        { { { "align", "CENTER" } }, "margin-left", "auto" },
        { { { "align", "center" } }, "margin-right", "auto" },
        { { { "align", "center" } }, "text-align", "" },
        { { { "align", "Left" } }, "float", "left" },
        { { { "align", "right" } }, "float", "right" },
        { { { "align", "right" } }, "text-align", "" },
        { { { "align", "justify" } }, "text-align", "" },
        { { { "align", "justify" } }, "float", "" },
        { { { "width", "50" } }, "width", "50px" },
        { { { "width", "50%" } }, "width", "50%" },
        { { { "bgcolor", "red" } }, "background-color", "red" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes[0].first) + "=" + c.attributes[0].second + " " + c.property);
        EXPECT_EQ(declared(withAttributes(element("table"), c.attributes), c.property), c.value);
    }
}

TEST_F(HTMLTableElementsTest, CellsTakeBordersAndPaddingFromTheirTable)
{
    // Attributes go on the table and declarations are read from a cell inside it. The border test
    // looks at the leading number, so " 00px" and "+0" count as zero while "01" does not. With
    // rules="rows" only horizontal edges are drawn, and "groups" draws none on cells, leaving them
    // to the group elements. Padding takes plain numbers and percentages but not "2em".
    const struct {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* property;
        const char* value;
    } cases[] = {
        { { { "border", "1" } }, "border-top-style", "inset" },
        { { { "border", "1" } }, "border-top-width", "1px" },
        { { { "border", "1" } }, "border-top-color", "inherit" },
        // A zero border draws no cell borders; a non-number still does.
        { { { "border", "0" } }, "border-top-style", "" },
        { { { "border", " 00px" } }, "border-top-style", "" },
        { { { "border", "+0" } }, "border-top-style", "" },
        { { { "border", "01" } }, "border-top-style", "inset" },
        { { { "border", "yes" } }, "border-top-style", "inset" },
        { { { "rules", "all" } }, "border-left-style", "solid" },
        { { { "rules", "rows" } }, "border-bottom-style", "solid" },
        { { { "rules", "rows" } }, "border-left-style", "" },
        { { { "rules", "groups" } }, "border-top-style", "" },
        { { { "cellpadding", "5" } }, "padding-left", "5px" },
        { { { "cellpadding", "10%" } }, "padding-top", "10%" },
        { { { "cellpadding", "2em" } }, "padding-top", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes[0].first) + "=" + c.attributes[0].second + " " + c.property);
        Element* table = withAttributes(element("table"), c.attributes);
        EXPECT_EQ(declared(cellIn(table), c.property), c.value);
    }
}

TEST_F(HTMLTableElementsTest, PartDeclarations)
{
    // One cell carries several attributes at once, so each must give its own declaration without
    // disturbing the others. The height of "30em" is the one expected to give nothing.
    Element* cell = withAttributes(element("td"), { { "valign", "middle" }, { "align", "center" },
                                                      { "bgcolor", "#00ff00" }, { "width", "30" }, { "height", "30em" } });
    EXPECT_EQ(declared(cell, "vertical-align"), "middle");
    EXPECT_EQ(declared(cell, "text-align"), "center");
    EXPECT_EQ(declared(cell, "background-color"), "rgb(0, 255, 0)");
    EXPECT_EQ(declared(cell, "width"), "30px");
    EXPECT_EQ(declared(cell, "height"), "");

    // The same attribute depends on the element: align works on a row but not on a row group, and
    // valign on a col but not on a colgroup.
    EXPECT_EQ(declared(withAttributes(element("tbody"), { { "align", "center" } }), "text-align"), "");
    EXPECT_EQ(declared(withAttributes(element("tr"), { { "align", "center" } }), "text-align"), "center");
    EXPECT_EQ(declared(withAttributes(element("col"), { { "valign", "top" } }), "vertical-align"), "top");
    EXPECT_EQ(declared(withAttributes(element("colgroup"), { { "valign", "top" } }), "vertical-align"), "");
    EXPECT_EQ(declared(withAttributes(element("col"), { { "width", "20" } }), "width"), "20px");
    EXPECT_EQ(declared(withAttributes(element("caption"), { { "align", "BOTTOM" } }), "caption-side"), "bottom");
    // Only some align values name a caption side; "left" declares nothing instead of falling back.
    EXPECT_EQ(declared(withAttributes(element("caption"), { { "align", "left" } }), "caption-side"), "");

    // Row groups and column groups of a table with rules="groups".
    Element* table = withAttributes(element("table"), { { "rules", "groups" } });
    Element* body = element("tbody");
    Element* group = element("colgroup");
    table->appendChild(body);
    table->appendChild(group);
    // Row groups are ruled on their top and bottom edges and column groups at the sides, so the
    // left edge of the tbody stays undeclared.
    EXPECT_EQ(declared(body, "border-top-style"), "solid");
    EXPECT_EQ(declared(body, "border-bottom-width"), "thin");
    EXPECT_EQ(declared(body, "border-left-style"), "");
    EXPECT_EQ(declared(group, "border-left-style"), "solid");
    // The row group reads the rules from its table each time. With "all" the lines belong to the
    // cells, so its own borders go away.
    table->setAttribute("rules", str("all"));
    EXPECT_EQ(declared(body, "border-top-style"), "");
}

TEST_F(HTMLTableElementsTest, Spans)
{
    auto* column = static_cast<HTMLTableColElement*>(element("col"));
    EXPECT_EQ(column->span(), 1u);
    // A span of 0 is raised to 1 and 1001 is cut to 1000. The same column is reused, so each write
    // also has to replace the value read before it.
    for (const auto& c : std::vector<std::pair<const char*, uint32_t>> { { "0", 1 }, { "4", 4 }, { "1001", 1000 } }) {
        column->setAttribute("span", str(c.first));
        EXPECT_EQ(column->span(), c.second) << c.first;
    }
    auto* cell = static_cast<HTMLTableCellElement*>(element("td"));
    cell->setColSpan(7);
    // Out of range values are limited when read back: 70000 becomes 65534, while the column span
    // of 7 passes unchanged.
    cell->setRowSpan(70000);
    EXPECT_EQ(cell->colSpan(), 7u);
    EXPECT_EQ(cell->rowSpan(), 65534u);
}

// The table's children in order, by local name; rows and cells count their
// own children ("tbody(tr tr)").
std::string shape(Node* node)
{
    // Recursion happens only when a node's first child is an element, so an empty section or one
    // starting with text is printed as its bare name.
    std::string out;
    for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
        // The separator goes before each entry except the first, which leaves no space at the end.
        out += out.empty() ? "" : " ";
        if (!child->isElement()) {
            out += "#text";
            continue;
        }
        out += utf8(child->localName());
        if (child->firstChild() && child->firstChild()->isElement())
            out += "(" + shape(child) + ")";
    }
    return out;
}

// Index -1 means the last position, or the last row when deleting. Inserting accepts up to the row
// count, deleting only up to the count minus one.
TEST_F(HTMLTableElementsTest, RowsAreInsertedAndDeleted)
{
    auto* table = static_cast<HTMLTableElement*>(element("table"));
    // Deleting the last row of a table without rows does nothing and must not throw.
    table->deleteRow(-1);
    // An empty table has no row group yet, so insertRow() makes a tbody to hold the row.
    HTMLElement* first = table->insertRow(-1);
    EXPECT_EQ(shape(table), "tbody(tr)");
    table->insertRow(0);
    // The new row went in front, which moves the first one to index 1.
    EXPECT_EQ(table->rows()->item(1), first);
    // Past the end: IndexSizeError, nothing changes.
    for (int32_t index : { 3, -2 }) {
        Thrown thrown = thrownBy([&] { table->insertRow(index); });
        EXPECT_EQ(thrown.code, DOMException::IndexSizeError) << index;
        EXPECT_EQ(table->rows()->length(), 2u) << index;
    }
    // Index 2 was still valid for inserting into two rows, but there is no row 2 to delete.
    EXPECT_EQ(thrownBy([&] { table->deleteRow(2); }).code, DOMException::IndexSizeError);
    table->deleteRow(-1);
    EXPECT_EQ(table->rows()->length(), 1u);
    // The row left over is the one inserted at 0, as -1 removed the original first row from the
    // end.
    EXPECT_NE(table->rows()->item(0), first);
    // A table with a tbody but no rows puts the row into its last tbody.
    auto* empty = static_cast<HTMLTableElement*>(element("table"));
    empty->createTBody();
    HTMLElement* last = empty->createTBody();
    empty->insertRow(-1);
    EXPECT_EQ(shape(empty), "tbody tbody(tr)");
    EXPECT_EQ(empty->tBodies()->item(1), last);
}

// The parts are created out of order on purpose, so the final order comes from where each create
// method places its element and not from the order of the calls.
TEST_F(HTMLTableElementsTest, SectionsAndCaptionsTakeTheirPlaces)
{
    auto* table = static_cast<HTMLTableElement*>(element("table"));
    HTMLElement* body = table->createTBody();
    HTMLElement* head = table->createTHead();
    // A second call returns the existing head instead of adding another.
    EXPECT_EQ(table->createTHead(), head);
    table->createCaption();
    table->createTFoot();
    // The tfoot was created last but lands before the tbody, as a new foot is placed after any
    // caption and head and not at the end.
    EXPECT_EQ(shape(table), "caption thead tfoot tbody");
    EXPECT_EQ(table->tHead(), head);
    // A text node first stops the walk: the new tfoot goes before it.
    auto* spaced = static_cast<HTMLTableElement*>(element("table"));
    spaced->appendChild(text(" "));
    spaced->appendChild(element("tbody"));
    spaced->createTFoot();
    EXPECT_EQ(shape(spaced), "tfoot #text tbody");
    // Setters check the kind first, then replace the first of theirs.
    Thrown thrown = thrownBy([&] { table->setCaption(body); });
    EXPECT_EQ(thrown.code, DOMException::HierarchyRequestError);
    // The message has to name the interface the setter expects, not the one it was given.
    EXPECT_NE(thrown.message.find("HTMLTableCaptionElement"), std::string::npos);
    EXPECT_EQ(thrownBy([&] { table->setTHead(body); }).code, DOMException::HierarchyRequestError);
    // The replacement takes the old caption's place, so the shape stays the same while caption()
    // now returns the new element.
    HTMLElement* other = element("caption");
    table->setCaption(other);
    EXPECT_EQ(table->caption(), other);
    EXPECT_EQ(shape(table), "caption thead tfoot tbody");
    table->deleteCaption();
    table->deleteTHead();
    table->deleteTFoot();
    EXPECT_EQ(shape(table), "tbody");
    // With no head left, setting null must neither throw nor add anything.
    table->setTHead(nullptr);
    EXPECT_EQ(shape(table), "tbody");
}

TEST_F(HTMLTableElementsTest, RowAndCellIndexes)
{
    auto* table = static_cast<HTMLTableElement*>(element("table"));
    HTMLElement* body = table->createTBody();
    // The body row is made before the head row, so the indexes below can only come out right if
    // they follow section order and not creation order.
    auto* bodyRow = static_cast<HTMLTableRowElement*>(static_cast<HTMLTableSectionElement*>(body)->insertRow(-1));
    auto* headRow = static_cast<HTMLTableRowElement*>(
        static_cast<HTMLTableSectionElement*>(table->createTHead())->insertRow(-1));
    EXPECT_EQ(headRow->rowIndex(), 0);
    EXPECT_EQ(bodyRow->rowIndex(), 1);
    // The body row is second in the table but first in its own section.
    EXPECT_EQ(bodyRow->sectionRowIndex(), 0);
    auto* loose = static_cast<HTMLTableSectionElement*>(element("tbody"));
    auto* looseRow = static_cast<HTMLTableRowElement*>(loose->insertRow(-1));
    // Inserting in front moves looseRow to section index 1. Its table index stays -1, because this
    // tbody has no table around it.
    loose->insertRow(0);
    EXPECT_EQ(looseRow->rowIndex(), -1);
    EXPECT_EQ(looseRow->sectionRowIndex(), 1);
    // The section holds two rows, so 2 would still append and 3 is the first index refused.
    EXPECT_EQ(thrownBy([&] { loose->insertRow(3); }).code, DOMException::IndexSizeError);
    loose->deleteRow(-1);
    EXPECT_EQ(loose->rows()->length(), 1u);

    // The calls build up a, then a b, since index 1 equals the cell count and appends, then c a b.
    // The cell indexes are therefore 1 for a, 2 for b and 0 for c.
    HTMLElement* a = bodyRow->insertCell(-1);
    HTMLElement* b = bodyRow->insertCell(1);
    HTMLElement* c = bodyRow->insertCell(0);
    EXPECT_EQ(static_cast<HTMLTableCellElement*>(a)->cellIndex(), 1);
    EXPECT_EQ(static_cast<HTMLTableCellElement*>(b)->cellIndex(), 2);
    EXPECT_EQ(static_cast<HTMLTableCellElement*>(c)->cellIndex(), 0);
    // Three cells allow indexes up to 3.
    EXPECT_EQ(thrownBy([&] { bodyRow->insertCell(4); }).code, DOMException::IndexSizeError);
    bodyRow->deleteCell(-1);
    EXPECT_EQ(bodyRow->cells()->length(), 2u);
    auto* emptyRow = static_cast<HTMLTableRowElement*>(element("tr"));
    // As with rows, deleting the last cell of an empty row is accepted and does nothing.
    emptyRow->deleteCell(-1);
    auto* orphan = static_cast<HTMLTableCellElement*>(element("td"));
    // Placed directly in a tbody, the cell has no row as its parent and so has no index.
    body->appendChild(orphan);
    EXPECT_EQ(orphan->cellIndex(), -1);
}

// The table's rows: the head's, then the bodies' and the table's own in tree
// order, then the foot's; a row group without rows anywhere among them
// hides none. A child is written "tag" or "tag id": a row of that id, or a
// group holding one.
TEST_F(HTMLTableElementsTest, RowsComeInSectionOrderWhateverEmptyGroupsFollow)
{
    // Each first part lists the table's children in tree order and the second the row ids expected
    // from rows(). In the third case the foot's c comes first in the tree but last in the result,
    // and the empty thead at the end adds nothing.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        { { "tr a", "tbody" }, "a" },
        { { "tbody b", "tbody" }, "b" },
        { { "tfoot c", "tr a", "tbody b", "thead" }, "a b c" },
        { { "tbody", "thead h", "tr a", "tfoot", "tbody b", "tbody" }, "h a b" },
    };
    for (const auto& c : cases) {
        auto* table = static_cast<HTMLTableElement*>(element("table"));
        for (const std::string& child : c.first) {
            // For a child without an id the search gives npos, and substr(0, npos) then takes the
            // whole string as the tag name.
            size_t space = child.find(' ');
            Element* added = element(child.substr(0, space).c_str());
            table->appendChild(added);
            // Such a child stays an empty group with no row in it, which is what the test needs
            // between the others.
            if (space == std::string::npos)
                continue;
            Element* row = added;
            // The space in "tr " is part of the comparison: only a child that is itself a row
            // takes the id directly. For a group a new row is appended, and that row gets the id.
            if (child.compare(0, 3, "tr ") != 0)
                added->appendChild(row = element("tr"));
            row->setAttribute("id", str(child.substr(space + 1).c_str()));
        }
        std::string ids;
        // The rows are read through the collection one by one and joined with single spaces, so a
        // wrong order, a missing row or an extra one all change the string.
        for (uint64_t i = 0; i < table->rows()->length(); ++i)
            ids += (i ? " " : "") + table->rows()->item(i)->getAttribute("id")->toUTF8String();
        EXPECT_EQ(ids, c.second);
    }
}

// Each collection, once read, sees what is inserted below its owner
// afterwards: a member as a child, and one a level further down (a row into
// the table's row group).
TEST_F(HTMLTableElementsTest, CollectionsSeeLaterInsertions)
{
    using Read = HTMLCollection* (*)(Element*);
    // These lambdas capture nothing, so they convert to the plain function pointer type and fit in
    // the table. Each casts without a check, so a case must pair it with an owner of the matching
    // element.
    Read tableRows = [](Element* e) { return static_cast<HTMLTableElement*>(e)->rows(); };
    Read tBodies = [](Element* e) { return static_cast<HTMLTableElement*>(e)->tBodies(); };
    Read sectionRows = [](Element* e) { return static_cast<HTMLTableSectionElement*>(e)->rows(); };
    Read cells = [](Element* e) { return static_cast<HTMLTableRowElement*>(e)->cells(); };
    const struct {
        const char* owner;
        Read read;
        const char* member;
        // The members go into a child of this name, when set.
        const char* wrapper;
    } cases[] = {
        { "table", tableRows, "tr", nullptr },
        { "table", tableRows, "tr", "tbody" },
        { "table", tBodies, "tbody", nullptr },
        { "tbody", sectionRows, "tr", nullptr },
        { "tr", cells, "td", nullptr },
        { "tr", cells, "th", nullptr },
    };
    for (const auto& c : cases) {
        std::string label = std::string(c.owner) + " + " + (c.wrapper ? c.wrapper : "") + " " + c.member;
        Element* owner = element(c.owner);
        // Without a wrapper the members become children of the owner itself. With one, they go a
        // level deeper while the collection is still taken from the owner.
        Node* parent = c.wrapper ? owner->appendChild(element(c.wrapper)) : owner;
        parent->appendChild(element(c.member));
        HTMLCollection* collection = c.read(owner);
        // This read matters beyond its value: it gives the collection the chance to remember a
        // length, which the insertion below must then make out of date. Without it a stale count
        // could not show.
        ASSERT_EQ(collection->length(), 1u) << label;
        parent->appendChild(element(c.member));
        EXPECT_EQ(collection->length(), 2u) << label;
    }
}

TEST_F(HTMLTableElementsTest, ScopeAndChar)
{
    auto* cell = static_cast<HTMLTableCellElement*>(element("th"));
    // Known scope values are read back as written, without changing their case, while an unknown
    // one reads as empty.
    const struct {
        const char* value;
        const char* read;
    } cases[] = { { "ROW", "ROW" }, { "colgroup", "colgroup" }, { "", "" }, { "bogus", "" } };
    for (const auto& c : cases) {
        cell->setScope(str(c.value));
        EXPECT_EQ(utf8(cell->scope()), c.read) << c.value;
    }
    // An absent char attribute reads as ".", but one set to the empty string reads as empty, so
    // the default depends on the attribute being absent and not on its text.
    EXPECT_EQ(utf8(cell->ch()), ".");
    cell->setCh(String::emptyString);
    EXPECT_EQ(utf8(cell->ch()), "");
}

} // namespace
