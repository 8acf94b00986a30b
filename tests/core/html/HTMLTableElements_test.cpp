// The presentational declarations of the table elements and the spans
// their cells and columns read from their attributes.
#include "core/dom/DOMTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/html/HTMLTableElement.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

class HTMLTableElementsTest : public DOMFixture {
protected:
    // The value text the element's attributes declare for property, or ""
    // for none.
    std::string declared(Element* element, const char* property)
    {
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
        { { { "align", "CENTER" } }, "text-align", "center" },
        { { { "align", "justify" } }, "text-align", "" },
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
    const struct {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* property;
        const char* value;
    } cases[] = {
        { { { "border", "1" } }, "border-top-style", "inset" },
        { { { "border", "1" } }, "border-top-width", "1px" },
        { { { "border", "1" } }, "border-top-color", "inherit" },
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
    Element* cell = withAttributes(element("td"), { { "valign", "middle" }, { "align", "center" },
                                                      { "bgcolor", "#00ff00" }, { "width", "30" }, { "height", "30em" } });
    EXPECT_EQ(declared(cell, "vertical-align"), "middle");
    EXPECT_EQ(declared(cell, "text-align"), "center");
    EXPECT_EQ(declared(cell, "background-color"), "rgb(0, 255, 0)");
    EXPECT_EQ(declared(cell, "width"), "30px");
    EXPECT_EQ(declared(cell, "height"), "");

    EXPECT_EQ(declared(withAttributes(element("tbody"), { { "align", "center" } }), "text-align"), "");
    EXPECT_EQ(declared(withAttributes(element("tr"), { { "align", "center" } }), "text-align"), "center");
    EXPECT_EQ(declared(withAttributes(element("col"), { { "valign", "top" } }), "vertical-align"), "top");
    EXPECT_EQ(declared(withAttributes(element("colgroup"), { { "valign", "top" } }), "vertical-align"), "");
    EXPECT_EQ(declared(withAttributes(element("col"), { { "width", "20" } }), "width"), "20px");
    EXPECT_EQ(declared(withAttributes(element("caption"), { { "align", "BOTTOM" } }), "caption-side"), "bottom");
    EXPECT_EQ(declared(withAttributes(element("caption"), { { "align", "left" } }), "caption-side"), "");

    // Row groups and column groups of a table with rules="groups".
    Element* table = withAttributes(element("table"), { { "rules", "groups" } });
    Element* body = element("tbody");
    Element* group = element("colgroup");
    table->appendChild(body);
    table->appendChild(group);
    EXPECT_EQ(declared(body, "border-top-style"), "solid");
    EXPECT_EQ(declared(body, "border-bottom-width"), "thin");
    EXPECT_EQ(declared(body, "border-left-style"), "");
    EXPECT_EQ(declared(group, "border-left-style"), "solid");
    table->setAttribute("rules", str("all"));
    EXPECT_EQ(declared(body, "border-top-style"), "");
}

TEST_F(HTMLTableElementsTest, Spans)
{
    auto* column = static_cast<HTMLTableColElement*>(element("col"));
    EXPECT_EQ(column->span(), 1u);
    for (const auto& c : std::vector<std::pair<const char*, uint32_t>> { { "0", 1 }, { "4", 4 }, { "1001", 1000 } }) {
        column->setAttribute("span", str(c.first));
        EXPECT_EQ(column->span(), c.second) << c.first;
    }
    auto* cell = static_cast<HTMLTableCellElement*>(element("td"));
    cell->setColSpan(7);
    cell->setRowSpan(70000);
    EXPECT_EQ(cell->colSpan(), 7u);
    EXPECT_EQ(cell->rowSpan(), 65534u);
}

} // namespace
