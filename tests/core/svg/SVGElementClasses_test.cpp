// The element classes of the SVG factory: shapes and their lengths, the
// gradients, stops, markers, clip paths, text and animate elements, read the
// ways markup and scripts reach them.
#include "SVGTestSupport.h"

#include "core/page/BrowsingContext.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/page/Window.h"
#include "core/style/ComputedStyle.h"
#include "core/svg/SVGAnimateElement.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGContainerElements.h"
#include "core/svg/SVGGradientElements.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGLengthList.h"
#include "core/svg/SVGSVGElement.h"
#include "core/svg/SVGShapeElements.h"
#include "core/svg/SVGStopElement.h"
#include "core/svg/SVGTextElements.h"
#include "support/LogCapture.h"

using namespace SVGTest;
using VexaTest::LogCapture;

namespace {

class SVGElementClassesTest : public SVGFixture {
public:
    // Maps the element's attributes into a fresh declaration and returns it as text such as "x:
    // 1px; width: 2px". The text is empty when no attribute maps to a valid property.
    std::string presentation(SVGElement* element)
    {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
        element->collectPresentationAttributeStyle(*declaration, CustomPropertyScope());
        return pairsText(*declaration);
    }
    // A missing attribute reads as "(none)", which keeps it apart from one that is present but
    // empty.
    std::string attribute(Element* element, const char* name)
    {
        String* value = element->getAttribute(name);
        return value ? DOMTest::utf8(value) : "(none)";
    }
    // A document shown in a view, so that attribute changes mark nodes.
    Element* renderedRoot()
    {
        // The window brings its own document, which replaces the fixture's in roots. Call this
        // before creating the elements that the test will append to the returned root.
        BrowsingContext* context = BrowsingContext::create(nullptr);
        auto* window = new Window(context, ResourceURL::create(str("http://example.com/")));
        roots->document = window->document();
        document()->setRenderedInView(true);
        return static_cast<Element*>(document()->appendChild(element("html")));
    }
};

TEST_F(SVGElementClassesTest, ShapeLengthsFollowTheirAttributes)
{
    // Markup's r reaches the length made on first use, in every route.
    for (Route route : { Route::HTMLParser, Route::XMLParser, Route::CreateElementNS }) {
        SVGElement* element = made(route, "circle", "r=\"20\"");
        // The check must stop the test before the cast below, which would be undefined on an
        // element of another class.
        ASSERT_TRUE(element->isSVGCircleElement());
        auto* circle = static_cast<SVGCircleElement*>(element);
        EXPECT_EQ(circle->r()->baseVal()->value(), 20) << routeName(route);
        EXPECT_EQ(DOMTest::utf8(circle->r()->baseVal()->valueAsString()), "20");
        // An absent attribute still has a length object; only isSpecified tells that no value was
        // given.
        EXPECT_FALSE(circle->cx()->baseVal()->isSpecified());
    }
    auto* circle = static_cast<SVGCircleElement*>(create("circle"));
    // Now the other direction: a value set on the length writes the attribute. A plain number is
    // written without a unit, and a string keeps its own, as 2cm does.
    circle->r()->baseVal()->setValue(15);
    EXPECT_EQ(attribute(circle, "r"), "15");
    circle->r()->baseVal()->setValueAsString(str("2cm"), true);
    EXPECT_EQ(attribute(circle, "r"), "2cm");
    // A script's later setAttribute reaches the length too; a removal
    // makes it unspecified again.
    circle->setAttribute(str("r"), str("7"));
    EXPECT_EQ(circle->r()->baseVal()->value(), 7);
    circle->removeAttribute(str("r"));
    EXPECT_FALSE(circle->r()->baseVal()->isSpecified());
    // The animated value is one read-only view of the base length.
    EXPECT_NE(circle->r()->animVal(), circle->r()->baseVal());
    // The view is made once and handed out again, so scripts can compare it by identity. It
    // follows the base, which the removal above left unspecified.
    EXPECT_EQ(circle->r()->animVal(), circle->r()->animVal());
    EXPECT_FALSE(circle->r()->animVal()->isSpecified());
    EXPECT_TRUE(circle->r()->animVal()->isReadOnly());
    // A number the text would round is kept as set.
    circle->r()->baseVal()->setValue(1.23456789f);
    // The number must come from the length itself; reading it back from the attribute's text could
    // lose digits.
    EXPECT_FLOAT_EQ(circle->r()->baseVal()->value(), 1.23456789f);
    EXPECT_TRUE(circle->transform());
}

TEST_F(SVGElementClassesTest, ShapePresentationRows)
{
    // Plain numbers become pixels, with exponents worked out, so 1e2 gives 100px. An unknown unit
    // or an upper-case PX drops the declaration altogether instead of leaving a default. The pairs
    // need not follow the markup's order: ry before cx still gives cx first. Polygon points and
    // the x list of a text element have no style counterpart and give nothing.
    struct Case {
        const char* element;
        const char* attributes;
        const char* pairs;
    } cases[] = {
        { "circle", "r=\"10\" cx=\"50%\" cy=\"-3\"", "r: 10px; cx: 50%; cy: -3px" },
        { "circle", "r=\"5q\"", "" },
        { "circle", "r=\"1e2\"", "r: 100px" },
        { "circle", "r=\"10PX\"", "" },
        { "rect", "rx=\"5\"", "rx: 5px" },
        { "rect", "width=\"10PX\"", "" },
        { "rect", "x=\"1\" width=\"2\"", "x: 1px; width: 2px" },
        { "ellipse", "ry=\"2\" cx=\"1\"", "cx: 1px; ry: 2px" },
        { "line", "x1=\"1\" y2=\"2\"", "x1: 1px; y2: 2px" },
        { "polygon", "points=\"0 0 1 1\"", "" },
        { "radialGradient", "fr=\"10%\" cx=\"1\"", "cx: 1px; fr: 10%" },
        { "text", "x=\"1 2 3\" font-size=\"12\"", "font-size: 12px" },
        { "text", "font-size=\"large\"", "" },
    };
    // Each row gets a new element, so no attribute carries over from the row before.
    for (const Case& c : cases)
        EXPECT_EQ(presentation(made(Route::CreateElementNS, c.element, c.attributes)), c.pairs)
            << c.element << " " << c.attributes;
}

TEST_F(SVGElementClassesTest, PointsMarkTheFrameWithoutStyle)
{
    Element* html = renderedRoot();
    SVGElement* svg = create("svg");
    SVGElement* polygon = create("polygon");
    SVGElement* circle = create("circle");
    html->appendChild(svg);
    svg->appendChild(polygon);
    svg->appendChild(circle);
    // Building the tree may already have marked nodes, so both flags are cleared through the whole
    // document. Otherwise the polygon could be found marked for a reason other than its points.
    for (Node* node = document(); node; node = node->traverseNext(nullptr))
        node->clearFlag(Node::NeedsStyleRecalc | Node::ChildNeedsStyleRecalc);
    // Points map to no property, so a change to them needs no new style.
    polygon->setAttribute(str("points"), str("0 0 10 10"));
    EXPECT_FALSE(polygon->hasFlag(Node::NeedsStyleRecalc));
    // The circle is the counter-check: r maps to a property and must mark the node. This shows
    // that marking works in this document, so the unmarked polygon means something.
    circle->setAttribute(str("r"), str("1"));
    EXPECT_TRUE(circle->hasFlag(Node::NeedsStyleRecalc));
}

TEST_F(SVGElementClassesTest, Gradients)
{
    auto* linear = static_cast<SVGLinearGradientElement*>(create("linearGradient"));
    // The 100% is a default held by the length, not an attribute: the count below stays 0. No such
    // default is filled in for x1, which reads as unspecified.
    EXPECT_EQ(DOMTest::utf8(linear->x2()->baseVal()->valueAsString()), "100%");
    EXPECT_EQ(linear->attributeCount(), 0u);
    EXPECT_FALSE(linear->x1()->baseVal()->isSpecified());
    linear->setAttribute(str("x1"), str("10%"));
    EXPECT_EQ(DOMTest::utf8(linear->x1()->baseVal()->valueAsString()), "10%");
    // The attribute was never set, and removing it must still leave the default in place.
    linear->removeAttribute(str("x2"));
    EXPECT_EQ(DOMTest::utf8(linear->x2()->baseVal()->valueAsString()), "100%");

    // The numbers stand for keywords: 1 is pad, 2 is reflect and 3 is repeat.
    EXPECT_EQ(linear->spreadMethod()->baseVal(), 1);
    linear->setAttribute(str("spreadMethod"), str("reflect"));
    EXPECT_EQ(linear->spreadMethod()->baseVal(), 2);
    // Keywords are case-sensitive. An unknown one leaves the earlier value, here 2, and does not
    // go back to the default of 1.
    linear->setAttribute(str("spreadMethod"), str("REFLECT"));
    EXPECT_EQ(linear->spreadMethod()->baseVal(), 2);
    // Setting the number writes the matching keyword to the attribute, and the animated value
    // follows the base.
    linear->spreadMethod()->setBaseVal(3);
    EXPECT_EQ(attribute(linear, "spreadMethod"), "repeat");
    EXPECT_EQ(linear->spreadMethod()->animVal(), 3);
    linear->setAttribute(str("spreadMethod"), str("pad"));
    EXPECT_EQ(linear->spreadMethod()->baseVal(), 1);
    // The default 2 is objectBoundingBox, and 1 is userSpaceOnUse.
    EXPECT_EQ(linear->gradientUnits()->baseVal(), 2);
    linear->setAttribute(str("gradientUnits"), str("userSpaceOnUse"));
    EXPECT_EQ(linear->gradientUnits()->baseVal(), 1);

    auto* radial = static_cast<SVGRadialGradientElement*>(create("radialGradient"));
    // Unlike x2 of the linear gradient, r reports no value of its own while the attribute is
    // missing.
    EXPECT_FALSE(radial->r()->baseVal()->isSpecified());
    EXPECT_FALSE(radial->mapsOpacityAttribute());
    EXPECT_FALSE(radial->acceptsClipPath());
}

TEST_F(SVGElementClassesTest, StopOffsetsAndStopList)
{
    // A percentage is divided by 100 and the result is clamped to the range 0 to 1, so 150%
    // becomes 1.5 and then 1, and -1 becomes 0. The whole text has to be a number: a unit, a space
    // on either side, a lone sign or an empty string gives 0.
    struct Case {
        const char* offset;
        float expected;
    } cases[] = {
        { "0.5", 0.5f }, { "50%", 0.5f }, { "150%", 1 }, { "-1", 0 }, { "0.5px", 0 }, { "0.5 ", 0 }, { " 0.5", 0 },
        { "", 0 }, { "2", 1 }, { "+", 0 },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SVGStopElement::parseOffset(str(c.offset)), c.expected) << "'" << c.offset << "'";
    // A missing attribute arrives as null and counts as 0 too.
    EXPECT_FLOAT_EQ(SVGStopElement::parseOffset(nullptr), 0);

    // The stop with offset 0.5 sits inside a g element. Only direct children of the gradient are
    // collected, so 0.25 and 1 remain.
    Document* xml = parse("<svg xmlns='http://www.w3.org/2000/svg'><linearGradient>"
                          "<stop offset='0.25'/><g><stop offset='0.5'/></g><stop offset='1'/></linearGradient></svg>",
        "image/svg+xml");
    auto* gradient = static_cast<SVGGradientElement*>(find(xml, "linearGradient"));
    GCVector<SVGGradientStop*> stops = gradient->collectGradientStops();
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_FLOAT_EQ(stops[0]->offset, 0.25f);
    EXPECT_FLOAT_EQ(stops[1]->offset, 1);
    // Without a computed style a stop is opaque black.
    EXPECT_EQ(stops[0]->color.alpha, 255);
    EXPECT_EQ(stops[0]->color.red, 0);
    EXPECT_EQ(presentation(made(Route::CreateElementNS, "stop", "stop-color=\"red\" stop-opacity=\"0.5\"")),
        "stop-color: red; stop-opacity: 0.5");
}

TEST_F(SVGElementClassesTest, Markers)
{
    auto* marker = static_cast<SVGMarkerElement*>(create("marker"));
    // Both defaults are 2: strokeWidth for the units and an angle for the orientation. An
    // orientation of 1 means auto.
    EXPECT_EQ(marker->markerUnits()->baseVal(), 2);
    EXPECT_EQ(marker->orientType()->baseVal(), 2);
    SVGAngle* angle = static_cast<SVGSVGElement*>(create("svg"))->createSVGAngle();
    angle->newValueSpecifiedUnits(SVGAngle::SVG_ANGLETYPE_DEG, 30);
    // Setting the angle also writes it to the attribute with its unit. The type was 2 already and
    // stays so.
    marker->setOrientToAngle(angle);
    EXPECT_EQ(marker->orientType()->baseVal(), 2);
    EXPECT_EQ(attribute(marker, "orient"), "30deg");
    EXPECT_EQ(marker->orientAngle()->baseVal()->valueInSpecifiedUnits(), 30);
    // Setting the attribute to auto changes the type only; the earlier angle of 30 can still be
    // read. The method setOrientToAuto further down also resets the angle to 0 without a unit.
    marker->setAttribute(str("orient"), str("auto"));
    EXPECT_EQ(marker->orientType()->baseVal(), 1);
    EXPECT_EQ(marker->orientAngle()->baseVal()->valueInSpecifiedUnits(), 30);
    marker->setAttribute(str("orient"), str("45deg"));
    EXPECT_EQ(marker->orientType()->baseVal(), 2);
    EXPECT_EQ(marker->orientAngle()->baseVal()->valueInSpecifiedUnits(), 45);
    marker->setOrientToAuto();
    EXPECT_EQ(attribute(marker, "orient"), "auto");
    EXPECT_EQ(marker->orientType()->baseVal(), 1);
    EXPECT_EQ(marker->orientAngle()->baseVal()->unitType(), SVGAngle::SVG_ANGLETYPE_UNSPECIFIED);
    EXPECT_EQ(marker->orientAngle()->baseVal()->valueInSpecifiedUnits(), 0);

    marker->setAttribute(str("markerUnits"), str("userSpaceOnUse"));
    EXPECT_EQ(marker->markerUnits()->baseVal(), 1);
    // With the wrong case the units go from 1 back to the default of 2. This differs from
    // spreadMethod, which keeps its last value.
    marker->setAttribute(str("markerUnits"), str("userspaceonuse"));
    EXPECT_EQ(marker->markerUnits()->baseVal(), 2);

    // The clip path reads its units; the switch selects nothing.
    auto* clip = static_cast<SVGClipPathElement*>(create("clipPath"));
    EXPECT_EQ(clip->clipPathUnits()->baseVal(), 1);
    clip->setAttribute(str("clipPathUnits"), str("objectBoundingBox"));
    EXPECT_EQ(clip->clipPathUnits()->baseVal(), 2);
    // Here an unknown keyword keeps the last value: the default is 1, so the 2 can only come from
    // the attribute set before.
    clip->setAttribute(str("clipPathUnits"), str("bogus"));
    EXPECT_EQ(clip->clipPathUnits()->baseVal(), 2);
    EXPECT_TRUE(clip->isGraphicsElement());
    SVGElement* svgSwitch = create("switch");
    EXPECT_FALSE(svgSwitch->mapsOpacityAttribute());
    EXPECT_FALSE(svgSwitch->acceptsClipPath());
}

TEST_F(SVGElementClassesTest, TextAnchorsAndPositionLists)
{
    // The keyword is case-sensitive, so Middle counts as the default 0, which is start; middle is
    // 1 and end is 2.
    auto* text = static_cast<SVGTextElement*>(made(Route::HTMLParser, "text", "x=\"1 2 3\" text-anchor=\"Middle\""));
    ASSERT_TRUE(text->isSVGTextElement());
    EXPECT_EQ(text->textAnchor(), 0);
    EXPECT_EQ(text->x()->baseVal()->numberOfItems(), 3u);
    // On a text element x is a list of positions, not a single length, so it must not show up
    // among the style pairs.
    EXPECT_EQ(presentation(text).find("x:"), std::string::npos);
    text->setAttribute(str("text-anchor"), str("end"));
    EXPECT_EQ(text->textAnchor(), 2);
    text->setAttribute(str("text-anchor"), str("middle"));
    EXPECT_EQ(text->textAnchor(), 1);
    text->removeAttribute(str("text-anchor"));
    EXPECT_EQ(text->textAnchor(), 0);
    text->setAttribute(str("alignment-baseline"), str("middle"));
    EXPECT_EQ(text->alignmentBaseline(), 1);
    // Of the two values tried, middle gives 1, while hanging falls back to 0 and replaces the 1
    // set before.
    text->setAttribute(str("alignment-baseline"), str("hanging"));
    EXPECT_EQ(text->alignmentBaseline(), 0);
    // A change of the attribute reaches the list made earlier.
    text->setAttribute(str("x"), str("5 6"));
    // The list was first read with three items; it has to follow the attribute and not keep its
    // first parse.
    EXPECT_EQ(text->x()->baseVal()->numberOfItems(), 2u);
    text->setAttribute(str("font-family"), str("a, \"b c\""));
    // The quotes around a family name that contains a space have to survive the mapping.
    EXPECT_NE(presentation(text).find("font-family: a, \"b c\""), std::string::npos) << presentation(text);
}

TEST_F(SVGElementClassesTest, AnimateChecksItsDefinition)
{
    // Each row breaks one part of the definition and names the warning it must cause. A duration
    // has to be given, finite and not negative, from and to must suit the attribute, and calcMode
    // is case-sensitive.
    struct Case {
        const char* parent;
        const char* attributes;
        const char* warning;
    } cases[] = {
        { "rect", "attributeName=\"fill\" from=\"red\" to=\"blue\" dur=\"1s\"", "Invalid from, to attributes." },
        { "rect", "attributeName=\"x\" from=\"0\" to=\"100\"", "Invalid dur attribute." },
        { "rect", "attributeName=\"x\" from=\"0\" to=\"100\" dur=\"indefinite\"", "Invalid dur attribute." },
        { "rect", "attributeName=\"x\" from=\"0\" to=\"100\" dur=\"-1s\"", "Invalid dur attribute." },
        { "linearGradient", "attributeName=\"x\" from=\"0\" to=\"100\" dur=\"1s\"",
            "Invalid animation target element." },
        { "rect", "attributeName=\"x\" from=\"0\" to=\"100\" dur=\"1s\" calcMode=\"Linear\"",
            "Unknown calcMode value: Linear" },
        { "rect", "attributeName=\"x\" from=\"0\" to=\"100\" dur=\"1s\" calcMode=\"spline\"",
            "UNIMPLEMENTED! Unimplemented calcMode value" },
        { "rect", "attributeName=\"nothing\" from=\"0\" to=\"1\" dur=\"1s\"", "Invalid attribute name." },
        { "rect", "from=\"0\" to=\"1\" dur=\"1s\"", "Invalid attribute name." },
    };
    for (const Case& c : cases) {
        for (Route route : { Route::HTMLParser, Route::XMLParser }) {
            // A new capture for every round keeps the count of one from including warnings of
            // earlier rounds.
            LogCapture log;
            std::string markup = std::string("<") + c.parent + "><animate " + c.attributes + "/></" + c.parent + ">";
            // The XML parser needs the namespace spelled out to make SVG elements; the HTML parser
            // assigns it to everything inside the svg tag.
            Document* result = route == Route::HTMLParser
                ? parse("<svg>" + markup + "</svg>", "text/html")
                : parse("<svg xmlns=\"http://www.w3.org/2000/svg\">" + markup + "</svg>", "image/svg+xml");
            Element* animate = find(result, "animate");
            // The null test comes first because a failed search would otherwise be dereferenced.
            ASSERT_TRUE(animate && animate->isSVGAnimateElement()) << c.attributes;
            // Only the element it animates starts it on insertion; a script
            // may start any.
            if (!static_cast<SVGElement*>(animate->parentNode())->isGraphicsElement())
                static_cast<SVGAnimateElement*>(animate)->beginElement();
            // Exactly one line is expected. Under a graphics element the insertion has already
            // logged the warning, so calling beginElement there as well could log it twice. The
            // linearGradient row does need that call, since its parent is not a graphics element.
            EXPECT_EQ(log.linesContaining(c.warning).size(), 1u)
                << routeName(route) << ": " << c.attributes;
        }
    }
    // A valid one builds its definition when it is inserted under its
    // target and hands it to the animation applier; a target without a
    // style yet (out of any document, or markup still being parsed) keeps
    // it until its first style (the keyframe animation page tests run it).
    LogCapture log;
    SVGElement* rect = create("rect");
    auto* animate = static_cast<SVGAnimateElement*>(made(Route::CreateElementNS, "animate",
        "attributeName=\"x\" from=\"0\" to=\"100\" dur=\"1s\" fill=\"freeze\""));
    // This line is logged while the element is being made with its attributes, before it has a
    // parent. There is no definition yet at this point.
    EXPECT_EQ(log.linesContaining("UNIMPLEMENTED! ").size(), 1u);
    EXPECT_FALSE(animate->definition());
    rect->appendChild(animate);
    // The rect is in no document and has no style, yet that must not be reported as a failure.
    EXPECT_EQ(log.linesContaining("Failed to apply animation.").size(), 0u);
    EXPECT_TRUE(animate->definition());
    // Without a parent there is no target.
    auto* lone = static_cast<SVGAnimateElement*>(create("animate"));
    // The attributes are complete and valid, so the missing target is the only thing left to
    // complain about. With no insertion to start it, beginElement has to be called by hand.
    lone->setAttribute(str("attributeName"), str("x"));
    lone->setAttribute(str("from"), str("0"));
    lone->setAttribute(str("to"), str("1"));
    lone->setAttribute(str("dur"), str("1s"));
    lone->beginElement();
    EXPECT_EQ(log.linesContaining("Invalid animation target element.").size(), 1u);
}

} // namespace
