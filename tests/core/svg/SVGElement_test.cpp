// The SVG element base: presentation attributes that become style, the
// invalidation after their changes, preserveAspectRatio, the clip-path and
// mask targets and the owner svg element.
#include "SVGTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/dom/ShadowRoot.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/svg/SVGSVGElement.h"
#include "support/LogCapture.h"

#include <cstring>

using namespace SVGTest;

namespace {

// Sets attributes as plain text on SVG elements and compares what the elements derive from them:
// declaration pairs, invalidation bits, aspect ratio values, owner elements, id lookups and event
// handlers. Most tests run on elements with no layout, built by the fixture. The test of document
// marks puts its own window and document in place first, because it reads flags from a browsing
// context. The aspect ratio test is one long sequence on a single element: several expectations
// hold only because of the value an earlier step left, so its steps can't be reordered or split.
class SVGElementTest : public SVGFixture {
public:
    // "property: value" of every pair the presentation attributes give.
    std::string presentation(SVGElement* element, const CustomPropertyMap* own = nullptr)
    {
        // A fresh declaration for each call keeps pairs of an earlier element out of the text that
        // is compared.
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
        CustomPropertyScope scope;
        scope.own = own;
        element->collectPresentationAttributeStyle(*declaration, scope);
        // Checked for each pair, so every table row also proves that an attribute doesn't give an
        // important declaration.
        for (uint32_t i = 0; i < declaration->length(); ++i)
            EXPECT_FALSE(declaration->pairAt(i).important);
        return pairsText(*declaration);
    }
    SVGElement* with(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        // Attributes are set in the order of the list, which the row order check relies on.
        SVGElement* element = create(name);
        for (const auto& attribute : attributes)
            element->setAttribute(str(attribute.first), str(attribute.second));
        return element;
    }
};

TEST_F(SVGElementTest, PresentationAttributesBecomePairs)
{
    // Only --c is defined. So var(--c) gives red, while var(--missing) leaves no pair at all
    // instead of a pair with an empty value.
    CustomPropertyMap* custom = CustomPropertyMap::create();
    custom->set(AtomicString(AtomicString::createAtomicString("--c")), str("red"));
    // An empty pairs text means the attribute gives nothing. Either the element doesn't take it (x
    // on g, clip-path on svg, opacity on defs) or the value is refused ("0.5 1", or 10PX, whose
    // unit must be lower-case). A bare number becomes pixels only where the property is a length:
    // stroke-width 2 gives 2px, stroke-miterlimit 4 stays 4.
    struct Case {
        const char* element;
        const char* attribute;
        const char* value;
        const char* pairs;
    } cases[] = {
        { "g", "fill", "var(--c)", "fill: red" },
        { "g", "fill", "", "" },
        { "g", "fill", "var(--missing)", "" },
        { "g", "transform", "rotate(45)", "transform: rotate(45)" },
        { "g", "mask", "url(#a) url(#b)", "" },
        { "g", "mask", "linear-gradient(red, blue)", "" },
        { "g", "mask", "url(#m)", "mask-image: url(\"#m\")" },
        { "g", "stroke-width", "2", "stroke-width: 2px" },
        { "g", "stroke-miterlimit", "4", "stroke-miterlimit: 4" },
        { "g", "opacity", "0.5", "opacity: 0.5" },
        { "g", "opacity", "0.5 1", "" },
        { "g", "clip-path", "url(#c)", "clip-path: url(\"#c\")" },
        { "g", "display", "none", "display: none" },
        { "g", "x", "5", "" },
        { "svg", "width", "10PX", "" },
        { "svg", "width", "10px", "width: 10px" },
        { "svg", "x", "-5", "x: -5px" },
        { "svg", "y", "50%", "y: 50%" },
        { "svg", "height", "2em", "height: 2em" },
        { "svg", "clip-path", "url(#c)", "" },
        { "defs", "opacity", "0.5", "" },
        { "defs", "display", "none", "" },
        { "title", "fill", "blue", "fill: blue" },
    };
    for (const Case& c : cases) {
        SVGElement* element = with(c.element, { { c.attribute, c.value } });
        EXPECT_EQ(presentation(element, custom), c.pairs) << c.element << " " << c.attribute << "=" << c.value;
    }
    // One pair per property, in row order.
    SVGElement* svg = with("svg", { { "fill", "red" }, { "x", "1" }, { "width", "2" } });
    // fill was set first yet comes out last, so the order of setting has no influence.
    EXPECT_EQ(presentation(svg), "x: 1px; width: 2px; fill: red");
}

TEST_F(SVGElementTest, InvalidationRows)
{
    // Asks by name in the null namespace without setting the attribute, so the answer rests on the
    // element and the name alone.
    auto effect = [&](const char* element, const char* attribute) {
        return create(element)->invalidationForAttribute(QualifiedName(nullptr, nullptr, str(attribute)));
    };
    const uint8_t recalc = SVGElement::StyleRecalc, repaint = SVGElement::Repaint,
                  frame = SVGElement::FrameUpdate, subtree = SVGElement::SubtreeFrameUpdate;
    EXPECT_EQ(effect("svg", "x"), recalc | repaint);
    EXPECT_EQ(effect("svg", "height"), recalc | repaint);
    // The zeros agree with the presentation table: an attribute that gives an element no pair,
    // such as x on g or clip-path on svg, must not invalidate it either.
    EXPECT_EQ(effect("g", "x"), 0);
    EXPECT_EQ(effect("g", "width"), 0);
    // Paint values such as fill update the frame without the Repaint bit; the stroke's join and
    // miter limit carry Repaint as well.
    EXPECT_EQ(effect("g", "fill"), recalc | frame);
    EXPECT_EQ(effect("g", "stroke-opacity"), recalc | frame);
    EXPECT_EQ(effect("g", "stroke-linejoin"), recalc | repaint | frame);
    EXPECT_EQ(effect("g", "stroke-miterlimit"), recalc | repaint | frame);
    EXPECT_EQ(effect("g", "display"), recalc | frame);
    EXPECT_EQ(effect("title", "display"), 0);
    EXPECT_EQ(effect("svg", "clip-path"), 0);
    EXPECT_EQ(effect("g", "mask-type"), recalc | frame);
    // Of the rows here, transform alone asks for the update of the whole subtree.
    EXPECT_EQ(effect("g", "transform"), recalc | repaint | subtree);
    EXPECT_EQ(effect("g", "id"), 0);
    // The local name matches but the namespace is not null, so it isn't the presentation
    // attribute.
    EXPECT_EQ(create("g")->invalidationForAttribute(QualifiedName(nullptr, svgNamespaceURI(), str("fill"))), 0);
}

TEST_F(SVGElementTest, AttributeChangesMarkARenderedDocument)
{
    BrowsingContext* context = BrowsingContext::create(nullptr);
    auto* window = new Window(context, ResourceURL::create(str("http://example.com/")));
    // The window's document takes the fixture's place before any element is made, so that the
    // nodes and the context whose flags are read belong together.
    roots->document = window->document();
    document()->setRenderedInView(true);
    Element* html = static_cast<Element*>(document()->appendChild(element("html")));
    SVGElement* svg = create("svg");
    SVGElement* g = create("g");
    html->appendChild(svg);
    svg->appendChild(g);
    // Must run before each change: marks left by building the tree or by the previous step would
    // satisfy the true checks and break the false ones.
    auto clean = [&] {
        for (Node* node = document(); node; node = node->traverseNext(nullptr))
            node->clearFlag(Node::NeedsStyleRecalc | Node::ChildNeedsStyleRecalc);
        context->clearFlags(BrowsingContext::StyleDirty | BrowsingContext::PaintingDirty);
    };
    clean();
    svg->setAttribute(str("x"), str("1"));
    EXPECT_TRUE(svg->hasFlag(Node::NeedsStyleRecalc));
    EXPECT_TRUE((context->flags() & BrowsingContext::PaintingDirty));
    clean();
    g->setAttribute(str("fill"), str("red"));
    EXPECT_TRUE(g->hasFlag(Node::NeedsStyleRecalc));
    // fill has no Repaint bit, so the context stays unmarked, unlike after x on the svg element.
    EXPECT_FALSE((context->flags() & BrowsingContext::PaintingDirty));
    clean();
    g->setAttribute(str("x"), str("1"));
    EXPECT_FALSE(g->hasFlag(Node::NeedsStyleRecalc));
}

TEST_F(SVGElementTest, PreserveAspectRatio)
{
    VexaTest::LogCapture log;
    SVGSVGElement* svg = static_cast<SVGSVGElement*>(create("svg"));
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignNone);
    // Even a viewBox that doesn't parse moves the align from none to xMidYMid.
    svg->setAttribute(str("viewBox"), str("nonsense"));
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignXMidYMid);
    // The two spaces enclose an empty piece, which stands where slice is expected; slice itself is
    // not reached and the result is meet.
    svg->setAttribute(str("preserveAspectRatio"), str("xMidYMid  slice"));
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignXMidYMid);
    EXPECT_EQ(svg->preserveAspectRatioMeetOrSlice(), SVGElement::Meet);
    svg->setAttribute(str("preserveAspectRatio"), str("xMaxYMin slice"));
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignXMaxYMin);
    EXPECT_EQ(svg->preserveAspectRatioMeetOrSlice(), SVGElement::Slice);
    // An empty result would also follow from a mistyped search text; the single match further down
    // shows that the text is right.
    EXPECT_TRUE(log.linesContaining("Unsupported Unsupported svg attribute align value").empty());
    // An empty align piece warns and keeps both values.
    svg->setAttribute(str("preserveAspectRatio"), str(" xMinYMin"));
    EXPECT_EQ(log.linesContaining("Unsupported Unsupported svg attribute align value").size(), 1u);
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignXMaxYMin);
    EXPECT_EQ(svg->preserveAspectRatioMeetOrSlice(), SVGElement::Slice);
    svg->setAttribute(str("preserveAspectRatio"), str("none"));
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignNone);
    // Slice was in force until here, so a value without a second piece sets meet again.
    EXPECT_EQ(svg->preserveAspectRatioMeetOrSlice(), SVGElement::Meet);
    // Case matters; a removed attribute keeps the align and means meet.
    svg->setAttribute(str("preserveAspectRatio"), str("XMINYMIN slice"));
    // The align is still the none of the step before; a match that ignored case would give
    // xMinYMin.
    EXPECT_EQ(svg->preserveAspectRatioAlign(), SVGElement::AlignNone);
    svg->removeAttribute(str("preserveAspectRatio"));
    EXPECT_EQ(svg->preserveAspectRatioMeetOrSlice(), SVGElement::Meet);
    // Elements without the attribute in their set ignore it.
    SVGElement* g = with("g", { { "preserveAspectRatio", "xMinYMin" } });
    EXPECT_EQ(g->preserveAspectRatioAlign(), SVGElement::AlignNone);

    // A megabyte of text: one pass, a shortened warning.
    std::string huge(1 << 20, 'x');
    svg->setAttribute(str("preserveAspectRatio"), str((huge + " slice").c_str()));
    // The align word is unknown, yet the second piece still takes effect and turns meet into
    // slice.
    EXPECT_EQ(svg->preserveAspectRatioMeetOrSlice(), SVGElement::Slice);
    // Asserted, because back() on an empty list is undefined.
    ASSERT_FALSE(log.linesContaining("align value xxx").empty());
    EXPECT_LT(log.linesContaining("align value xxx").back().message.size(), 1000u);
}

TEST_F(SVGElementTest, OwnerSVGElement)
{
    Element* body = element("body");
    SVGElement* outer = create("svg");
    SVGElement* inner = create("svg");
    SVGElement* g = create("g");
    SVGElement* rect = create("rect");
    body->appendChild(outer);
    outer->appendChild(g);
    g->appendChild(inner);
    inner->appendChild(rect);
    EXPECT_EQ(outer->ownerSVGElement(), nullptr);
    // A nested svg answers null too, although outer is its ancestor.
    EXPECT_EQ(inner->ownerSVGElement(), nullptr);
    EXPECT_EQ(g->ownerSVGElement(), outer);
    // The nearest svg wins: inner, not outer.
    EXPECT_EQ(rect->ownerSVGElement(), inner);
    EXPECT_EQ(rect->viewportElement(), inner);

    // Through a shadow root to its host's svg, and an svg inside a root.
    ShadowRoot* root = g->attachShadowRoot(true);
    SVGElement* shadowed = create("rect");
    root->appendChild(shadowed);
    // No svg lies inside the shadow tree, so the search goes on from the root to its host g and
    // ends at outer.
    EXPECT_EQ(shadowed->ownerSVGElement(), outer);
    Element* host = element("div");
    ShadowRoot* hostRoot = host->attachShadowRoot(false);
    SVGElement* svgInRoot = create("svg");
    SVGElement* rectInRoot = create("rect");
    hostRoot->appendChild(svgInRoot);
    svgInRoot->appendChild(rectInRoot);
    EXPECT_EQ(rectInRoot->ownerSVGElement(), svgInRoot);

    // Outer is only a sibling of this one; with no svg among its ancestors the answer is null.
    SVGElement* lone = create("rect");
    body->appendChild(lone);
    EXPECT_EQ(lone->ownerSVGElement(), nullptr);
}

TEST_F(SVGElementTest, ScriptMembersAndLookups)
{
    SVGElement* svg = create("svg");
    EXPECT_EQ(svg->tabIndex(), -1);
    svg->setAttribute(str("tabindex"), str("3"));
    EXPECT_EQ(svg->tabIndex(), 3);
    // Text that is no number falls back to -1 and doesn't keep the earlier 3.
    svg->setAttribute(str("tabindex"), str("x"));
    EXPECT_EQ(svg->tabIndex(), -1);

    EXPECT_EQ(DOMTest::utf8(svg->xmlbase()), "");
    svg->setXmlbase(str("http://example.com/base/"));
    EXPECT_EQ(DOMTest::utf8(svg->xmlbase()), "http://example.com/base/");

    // Ids among SVG elements only, in tree order, below the element.
    SVGElement* g = with("g", { { "id", "a" } });
    // The div carries the id b and comes before the rect with the same id. The lookup must pass
    // over it as a match but still descend through it.
    Element* html = element("div");
    html->setAttribute(str("id"), str("b"));
    SVGElement* deep = with("rect", { { "id", "b" } });
    svg->appendChild(g);
    g->appendChild(html);
    html->appendChild(deep);
    EXPECT_EQ(svg->findSVGElementById(str("a")), g);
    EXPECT_EQ(svg->findSVGElementById(str("b")), deep);
    EXPECT_EQ(svg->findSVGElementById(str("c")), nullptr);
    // g has the id itself, but the search starts below the element it is called on.
    EXPECT_EQ(g->findSVGElementById(str("a")), nullptr);

    // onload and onerror install the handlers of load and error.
    svg->setAttribute(str("onload"), str("ran()"));
    g->setAttribute(str("onerror"), str("failed()"));
    EXPECT_TRUE(svg->attributeEventListener(AtomicString::createAtomicString("load")));
    // Only load was set on svg, so this shows that the handlers are kept apart by event and by
    // element.
    EXPECT_FALSE(svg->attributeEventListener(AtomicString::createAtomicString("error")));
    EXPECT_TRUE(g->attributeEventListener(AtomicString::createAtomicString("error")));
}

} // namespace
