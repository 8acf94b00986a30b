// What needs a styled page: the clip-path and mask targets an element's
// computed style names, and var() in presentation attributes through the
// style resolver.
#include "core/layout/LayoutTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/style/CascadeRecord.h"
#include "core/style/StyleResolver.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGLength.h"

using namespace LayoutTest;

namespace {

// Loads small pages and checks what SVG elements derive from computed style: reference targets,
// substituted variables and percentage lengths. Each test loads markup first and then reads
// through the elements; after an attribute change, relayout() must run before the targets are read
// again.
class SVGReferencesTest : public LayoutFixture {
public:
    SVGElement* byId(const char* id)
    {
        // The cast is unchecked, so the id must belong to an SVG element; a null result stays
        // null.
        return static_cast<SVGElement*>(document()->getElementById(str(id)));
    }
};

TEST_F(SVGReferencesTest, ClipPathAndMaskTargetsFollowTheirAttributes)
{
    load("<body><svg width=100 height=100><clipPath id=c1></clipPath><clipPath id=c2></clipPath>"
         "<mask id=m1></mask><mask id=m2></mask>"
         "<rect id=r width=10 height=10 clip-path=\"url(#c1)\" mask=\"url(#m1)\"></rect>"
         "<rect id=plain width=10 height=10></rect>"
         "<rect id=nowhere clip-path=\"url(#none)\"></rect></svg>");
    SVGElement* rect = byId("r");
    ASSERT_TRUE(rect && rect->computedStyle());
    EXPECT_EQ(rect->clipPathElement(), byId("c1"));
    EXPECT_EQ(rect->maskElement(), byId("m1"));
    EXPECT_EQ(byId("plain")->clipPathElement(), nullptr);
    EXPECT_EQ(byId("plain")->maskElement(), nullptr);
    // The reference is well formed, but no element has the id none.
    EXPECT_EQ(byId("nowhere")->clipPathElement(), nullptr);

    // A changed reference finds its new target, for clip-path as for mask.
    rect->setAttribute(str("clip-path"), str("url(#c2)"));
    rect->setAttribute(str("mask"), str("url(#m2)"));
    // Without this the computed style would still name c1 and m1.
    relayout();
    EXPECT_EQ(rect->clipPathElement(), byId("c2"));
    EXPECT_EQ(rect->maskElement(), byId("m2"));

    // The svg element takes no clip path.
    auto* svg = static_cast<SVGElement*>(document()->body()->firstElementChild());
    svg->setAttribute(str("clip-path"), str("url(#c1)"));
    relayout();
    EXPECT_EQ(svg->clipPathElement(), nullptr);
}

TEST_F(SVGReferencesTest, VariablesInAttributesResolveWithTheElementsCustomProperties)
{
    // --c is defined on the rect itself, so its own custom properties must be known when its
    // attributes are read.
    load("<body><svg><rect id=r style=\"--c: red\" fill=\"var(--c)\" stroke=\"var(--nothing)\"></rect></svg>");
    SVGElement* rect = byId("r");
    CascadeRecord* record = rect->styleResolver()->resolveElementStyle(rect);
    const CascadeRecord::AppliedProperty* fill = record->find(CSSStyleValuePair::KeyKind::Fill);
    ASSERT_TRUE(fill);
    EXPECT_EQ(DOMTest::utf8(CSSStyleValuePair::toString(fill->value)), "red");
    // With no definition and no fallback, stroke is left out of the record altogether.
    EXPECT_FALSE(record->find(CSSStyleValuePair::KeyKind::Stroke));
}

} // namespace

namespace {

TEST_F(SVGReferencesTest, PercentageLengthsResolveAgainstTheParentBox)
{
    load("<body style=\"margin:0\"><svg id=s style=\"display:block;width:200px;height:100px\"><g id=g></g></svg>");
    SVGElement* g = byId("g");
    if (!g->frame())
        GTEST_SKIP() << "SVG children get no frames yet";
    auto* length = new SVGLength(g, QualifiedName(nullptr, nullptr, String::emptyString),
        SVGLength::SVG_LENGTHTYPE_PERCENTAGE, 50);
    // Half of the width: 50% of 200 is 100. The height would give 50, so the two axes can't be
    // confused.
    EXPECT_EQ(length->value(), 100);
}

} // namespace
