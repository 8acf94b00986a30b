// The SVG name table: every element name reaches the same factory row and
// every mixed-case attribute the same reader, whichever way the markup came
// in (the HTML parser lower-cases names; DOMParser and createElementNS keep
// them as written).
#include "SVGTestSupport.h"

#include "core/svg/SVGNames.h"
#include "core/svg/SVGSVGElement.h"

using namespace SVGTest;

namespace {

// Makes the same elements and attributes by three routes and checks that the name table gives one
// answer for all of them. The rows hold names as written in SVG, while the HTML parser delivers
// most of them in lower case, so the lookups run on the name the element really ended up with.
// Further tests cover prefixes and clones, and compare the HTML parser's attribute names with the
// marks in the table. A new element belongs in the row list here, with its tag and its brand.
class SVGNameTableTest : public SVGFixture { };

const Route routes[] = { Route::HTMLParser, Route::XMLParser, Route::CreateElementNS };

using Brand = bool (ScriptWrappable::*)() const;

// The name is the mixed-case spelling handed to each route; tag is what the lookup must give for
// the local name that comes out of it.
struct ElementRow {
    const char* name;
    SVGTag tag;
    // The class's own brand; a row whose class has not landed answers the
    // SVGElement brand only.
    Brand brand;
};

// title has no tag of its own: it stands for names that fall to Other and still become SVG
// elements.
const ElementRow elementRows[] = {
    { "svg", SVGTag::Svg, &ScriptWrappable::isSVGSVGElement },
    { "rect", SVGTag::Rect, &ScriptWrappable::isSVGRectElement },
    { "g", SVGTag::G, &ScriptWrappable::isSVGGElement },
    { "path", SVGTag::Path, &ScriptWrappable::isSVGPathElement },
    { "circle", SVGTag::Circle, &ScriptWrappable::isSVGCircleElement },
    { "polygon", SVGTag::Polygon, &ScriptWrappable::isSVGPolygonElement },
    { "polyline", SVGTag::Polyline, &ScriptWrappable::isSVGPolylineElement },
    { "image", SVGTag::Image, &ScriptWrappable::isSVGImageElement },
    { "text", SVGTag::Text, &ScriptWrappable::isSVGTextElement },
    { "style", SVGTag::Style, &ScriptWrappable::isSVGStyleElement },
    { "line", SVGTag::Line, &ScriptWrappable::isSVGLineElement },
    { "ellipse", SVGTag::Ellipse, &ScriptWrappable::isSVGEllipseElement },
    { "defs", SVGTag::Defs, &ScriptWrappable::isSVGDefsElement },
    { "linearGradient", SVGTag::LinearGradient, &ScriptWrappable::isSVGLinearGradientElement },
    { "radialGradient", SVGTag::RadialGradient, &ScriptWrappable::isSVGRadialGradientElement },
    { "stop", SVGTag::Stop, &ScriptWrappable::isSVGStopElement },
    { "clipPath", SVGTag::ClipPath, &ScriptWrappable::isSVGClipPathElement },
    { "script", SVGTag::Script, &ScriptWrappable::isSVGScriptElement },
    { "mask", SVGTag::Mask, &ScriptWrappable::isSVGMaskElement },
    { "tspan", SVGTag::TSpan, &ScriptWrappable::isSVGTSpanElement },
    { "marker", SVGTag::Marker, &ScriptWrappable::isSVGMarkerElement },
    { "switch", SVGTag::Switch, &ScriptWrappable::isSVGSwitchElement },
    { "animate", SVGTag::Animate, &ScriptWrappable::isSVGAnimateElement },
    // The use element's class comes with SVG rendering.
    { "use", SVGTag::Use, &ScriptWrappable::isSVGElement },
    { "title", SVGTag::Other, &ScriptWrappable::isSVGElement },
};

TEST_F(SVGNameTableTest, EveryRouteReachesTheSameFactoryRow)
{
    for (Route route : routes) {
        for (const ElementRow& row : elementRows) {
            SVGElement* element = made(route, row.name);
            // Asserted, since the checks below call through the pointer.
            ASSERT_TRUE(element) << routeName(route) << " " << row.name;
            EXPECT_TRUE(element->isSVGElement());
            // For linearGradient the lookup sees "lineargradient" from the HTML parser and
            // "linearGradient" from the other two; both must give the same tag.
            EXPECT_EQ(svgTagOf(element->localName()), row.tag) << routeName(route) << " " << row.name;
            EXPECT_TRUE((element->*row.brand)()) << routeName(route) << " " << row.name;
            // The HTML parser keeps the lower-case name; the others the name as written.
            std::string expected = row.name;
            if (route == Route::HTMLParser)
                for (char& c : expected)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(DOMTest::utf8(element->localName()), expected) << routeName(route);
        }
    }
    // A name of no row, in another case: no row.
    EXPECT_EQ(svgTagOf(str("CLIPPATH")), SVGTag::Other);
    // Only the listed spelling and its lower-case form count, so a capital first letter is enough
    // to miss the row.
    EXPECT_EQ(svgTagOf(str("Rect")), SVGTag::Other);
    // createElementNS keeps the capital, so the factory gives an element without the g brand.
    EXPECT_FALSE(create("G")->isSVGGElement());
}

TEST_F(SVGNameTableTest, EveryRouteReachesTheSameAttributeReader)
{
    // Each attribute is paired with an element it is used on; the reader is the table entry that
    // must recognise its name.
    struct AttributeRow {
        const char* element;
        const char* attribute;
        SVGAttribute reader;
    } rows[] = {
        { "svg", "viewBox", SVGAttribute::ViewBox },
        { "linearGradient", "gradientTransform", SVGAttribute::GradientTransform },
        { "clipPath", "clipPathUnits", SVGAttribute::ClipPathUnits },
        { "animate", "attributeName", SVGAttribute::AttributeName },
        { "animate", "calcMode", SVGAttribute::CalcMode },
    };
    for (Route route : routes) {
        for (const auto& row : rows) {
            // The value 1 is only a filler, as the check is about the name.
            SVGElement* element = made(route, row.element, std::string(row.attribute) + "=\"1\"");
            // The count guards attributeAt(0) and shows that no route adds attributes of its own.
            ASSERT_TRUE(element && element->attributeCount() == 1) << routeName(route) << " " << row.attribute;
            EXPECT_TRUE(isSVGAttribute(element->attributeAt(0).name(), row.reader))
                << routeName(route) << " " << row.element << " " << row.attribute << " read as "
                << DOMTest::utf8(element->attributeAt(0).name().localName());
        }
    }
    // The viewBox reaches the svg element's parser each way.
    for (Route route : routes) {
        SVGElement* svg = made(route, "svg", "viewBox=\"0 0 10 10\"");
        ASSERT_TRUE(svg->isSVGSVGElement());
        EXPECT_TRUE(static_cast<SVGSVGElement*>(svg)->hasViewBox()) << routeName(route);
    }
    // Case matters where the table says so: viewbox is not viewBox; the
    // names the HTML parser leaves lower-case read either way.
    EXPECT_FALSE(isSVGAttribute(QualifiedName(nullptr, nullptr, str("viewbox")), SVGAttribute::ViewBox));
    // The HTML parser restores viewBox but leaves attributename as it is, so the lower-case form
    // has to be accepted for the second and can be refused for the first.
    EXPECT_TRUE(isSVGAttribute(QualifiedName(nullptr, nullptr, str("attributename")), SVGAttribute::AttributeName));
    // The spelling is right, but these readers match names in the null namespace only.
    EXPECT_FALSE(isSVGAttribute(QualifiedName(nullptr, svgNamespaceURI(), str("viewBox")), SVGAttribute::ViewBox));
}

TEST_F(SVGNameTableTest, PrefixedNamesKeepTheirPrefix)
{
    // The name is split at the colon: the table is asked for "rect", while tagName still gives
    // both parts.
    SVGElement* rect = create("svg:rect");
    EXPECT_EQ(svgTagOf(rect->localName()), SVGTag::Rect);
    EXPECT_EQ(DOMTest::utf8(rect->prefix()), "svg");
    EXPECT_EQ(DOMTest::utf8(rect->tagName()), "svg:rect");

    Document* xml = parse("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:rect/></s:svg>", "image/svg+xml");
    Element* root = xml->documentElement();
    // The prefix differs from the usual one, so the class must follow from the namespace it is
    // bound to.
    ASSERT_TRUE(root && root->isSVGSVGElement());
    EXPECT_EQ(DOMTest::utf8(root->prefix()), "s");
    EXPECT_EQ(DOMTest::utf8(root->firstElementChild()->tagName()), "s:rect");

    // A clone is made by the factory with the whole name.
    auto* clone = static_cast<Element*>(rect->cloneNode(false));
    EXPECT_TRUE(clone->isSVGElement());
    EXPECT_EQ(DOMTest::utf8(clone->tagName()), "svg:rect");
    // The brand proves that the clone has the class of its source and is not a bare SVGElement.
    EXPECT_TRUE(static_cast<Element*>(create("g")->cloneNode(false))->isSVGGElement());
    EXPECT_TRUE(static_cast<Element*>(made(Route::HTMLParser, "svg")->cloneNode(false))->isSVGSVGElement());
}

TEST_F(SVGNameTableTest, TheHTMLParserRestoresTheMarkedAttributeNames)
{
    size_t restored = 0;
    // Relies on the enum running from 0 to Count without gaps.
    for (size_t i = 0; i < static_cast<size_t>(SVGAttribute::Count); ++i) {
        auto row = static_cast<SVGAttribute>(i);
        SVGElement* element = made(Route::HTMLParser, "g", std::string(svgAttributeName(row)) + "=\"1\"");
        std::string name = DOMTest::utf8(element->attributeAt(0).name().localName());
        if (svgAttributeRestoredByHTMLParser(row)) {
            ++restored;
            EXPECT_EQ(name, svgAttributeName(row));
        } else {
            // Holds because unrestored names arrive in lower case while the table's spelling has
            // capitals; a table name without capitals would fail here.
            EXPECT_NE(name, svgAttributeName(row));
        }
    }
    // The loop only compares parser and table with each other, so a mark added or dropped would
    // pass it. The fixed total catches that and has to change along with the marks.
    EXPECT_EQ(restored, 12u);
}

} // namespace
