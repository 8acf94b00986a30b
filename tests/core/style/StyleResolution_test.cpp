// The style pass over a document: styles for the displayed elements, one
// shared style per parent for text, dropped styles under display: none,
// explicit inheritance, the pool that recycles replaced styles, the
// user-agent sheet's values, and incremental passes that agree with forced
// ones.
#include "core/style/StyleResolverTestSupport.h"

#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/Text.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleDump.h"
#include "core/style/StyleResolveContext.h"

#include <random>
#include <string>
#include <vector>
#include <vector>

using namespace Quendril;

namespace {

class StyleResolutionTest : public StyleTest::StyledDocumentFixture {
protected:
    // Lengths are compared as text, so a check covers value and unit together.
    static std::string length(const Length& value) { return DOMTest::utf8(value.toString()); }
};

// Each case builds its own sheet and its own p and t, reads one property of t and takes everything
// down again, so a rule or an id of one case cannot reach the next.
TEST_F(StyleResolutionTest, ComputedValuesOfATreeAndASheet)
{
    struct Case {
        const char* sheet;
        const char* style;
        const char* expected;
    };
    // The element under test is div#t inside div#p; "expected" is a field
    // list read from its style.
    const Case cases[] = {
        { "#p { --a: 2px } #t { padding-left: var(--a) }", "", "padding-left 2px" },
        // A reference to a property defined nowhere, without a fallback,
        // unsets the property: an earlier declaration no longer holds, a
        // shorthand unsets each longhand, an inherited property inherits.
        { "#t { padding-left: var(--none, 3px) }", "", "padding-left 3px" },
        { "#t { padding-left: 5px } div#t { padding-left: var(--none) }", "", "padding-left 0px" },
        { "#t { padding-left: 5px } div#t { padding-left: var(--none,var(--none2)) }", "", "padding-left 0px" },
        { "#p { padding: 4px } #t { padding: 5px } div#t { padding: var(--none) 1px }", "", "padding-left 0px" },
        { "#p { color: red } #t { color: blue } div#t { color: var(--none) }", "", "color inherited" },
        { "#p { font-size: 20px } #t { font-size: 2em }", "", "font-size 40px" },
        { "#p { font-size: 2em } #t { font-size: larger }", "", "font-size 38.4px" },
        { "#t { font-size: xx-large }", "", "font-size 32px" },
        { "#p { font-weight: 600 } #t { font-weight: bolder }", "", "font-weight 12" },
        { "#t { margin-top: 1em; font-size: 10px }", "", "margin-top 10px" },
        { "#t { width: 50% !important }", "width: 10px", "width 50%" },
        { "#t { width: 50% }", "width: 10px", "width 10px" },
        { "#p { color: red } #t { color: inherit }", "", "color inherited" },
        // A percentage line height is a length of its element's font size;
        // a child inherits the length, not the percentage.
        { "#t { font-size: 20px; line-height: 150% }", "", "line-height 30px" },
        { "#p { font-size: 20px; line-height: 200% } #t { font-size: 40px }", "", "line-height 40px" },
        { "#p { line-height: 2 } #t { font-size: 40px }", "", "line-height 2(num)" },
    };
    // Relative sizes chain through the parent: with p at 2em of 16px, or 32px, "larger" on t
    // multiplies by 1.2 and gives 38.4px. Margins wait for the element's own font size, so 1em is
    // 10px even when font-size comes after it. Weights are the stored numbers: bolder than 600 is
    // 900, stored as 12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        CSSStyleSheet* sheet = addSheet(c.sheet);
        Element* p = add(body, "div", { { "id", "p" } });
        Element* t = add(p, "div", { { "id", "t" }, { "style", c.style } });
        resolveAll();
        const ComputedStyle* style = t->computedStyle();
        ASSERT_TRUE(style);
        std::string expected = c.expected;
        // The text before the first space picks the field to read. A name without a branch below
        // leaves actual empty, so that case fails instead of passing unread.
        std::string name = expected.substr(0, expected.find(' '));
        // The colour branch has no length to print: it yields "inherited" only for a red that the
        // style also marks as explicitly inherited, so the right colour alone is not enough.
        std::string actual;
        if (name == "padding-left")
            actual = length(style->paddingSide(BoxLengths::Left));
        else if (name == "margin-top")
            actual = length(style->marginSide(BoxLengths::Top));
        else if (name == "font-size")
            actual = length(style->fontSize());
        else if (name == "font-weight")
            actual = std::to_string(style->fontWeight());
        else if (name == "line-height")
            actual = length(style->lineHeight());
        else if (name == "width")
            actual = length(style->rareLength(RareDataKind::Width));
        else if (name == "color")
            actual = style->colorInheritedExplicitly() && style->color() == Color(255, 0, 0, 255) ? "inherited" : "";
        EXPECT_EQ(name + " " + actual, expected);
        body->removeChild(p);
        resolver()->removeSheet(sheet);
    }
}

TEST_F(StyleResolutionTest, TheUserAgentSheetStylesTheCommonElements)
{
    Element* h1 = add(body, "h1");
    Element* ol = add(body, "ol");
    Element* q = add(body, "q");
    Element* hr = add(body, "hr");
    // A list inside a list item sits between the item's lines, without the
    // margins of an outer list.
    Element* nested = add(add(add(body, "ul"), "li"), "ol");
    // A definition list nested in a dd loses its margins just as a list in a list item does.
    Element* nestedDefinitions = add(add(add(body, "dl"), "dd"), "dl");
    // Code is phrasing content: it stays in its paragraph's lines.
    Element* code = add(add(body, "p"), "code");
    // Preformatted text and computer text are in a fixed-width face.
    std::vector<Element*> fixed { add(body, "pre"), code, add(body, "kbd"), add(body, "samp"), add(body, "tt"),
        add(body, "xmp") };
    // Small print and indices are a size smaller; a figure is an indented block.
    Element* small = add(body, "small");
    Element* sub = add(body, "sub");
    Element* figure = add(body, "figure");
    resolveAll();
    // Small and sub are checked against each other and against the 16px default, not against a
    // fixed size.
    EXPECT_EQ(length(small->computedStyle()->fontSize()), length(sub->computedStyle()->fontSize()));
    EXPECT_LT(small->computedStyle()->fontSize().value(), 16);
    EXPECT_EQ(figure->computedStyle()->display(), ComputedStyle::Block);
    EXPECT_EQ(length(figure->computedStyle()->marginSide(BoxLengths::Left)), "40px");
    for (Element* element : fixed) {
        ASSERT_TRUE(element->computedStyle()->fontFamily());
        EXPECT_EQ(DOMTest::utf8(element->computedStyle()->fontFamily()->families[0]), "monospace");
    }
    EXPECT_EQ(DOMTest::utf8(h1->computedStyle()->fontFamily()->families[0]), "sans-serif");
    EXPECT_EQ(html->computedStyle()->display(), ComputedStyle::Block);
    EXPECT_EQ(code->computedStyle()->display(), ComputedStyle::Inline);
    EXPECT_EQ(length(body->computedStyle()->marginSide(BoxLengths::Top)), "8px");
    EXPECT_EQ(length(body->computedStyle()->marginSide(BoxLengths::Left)), "8px");
    EXPECT_EQ(length(h1->computedStyle()->fontSize()), "32px");
    EXPECT_EQ(length(ol->computedStyle()->marginSide(BoxLengths::Top)), "16px");
    EXPECT_EQ(length(nested->computedStyle()->marginSide(BoxLengths::Top)), "0px");
    EXPECT_EQ(length(nested->computedStyle()->marginSide(BoxLengths::Bottom)), "0px");
    EXPECT_EQ(length(nestedDefinitions->computedStyle()->marginSide(BoxLengths::Top)), "0px");
    EXPECT_EQ(h1->computedStyle()->fontWeight(), 1u);
    // Lists, generated content and borders are read from the cascade.
    using K = CSSStyleValuePair::KeyKind;
    // resolveElementStyle() is asked for the cascade record itself, so these values are compared
    // as declared text and not as fields of a computed style. With Before it gathers the rules of
    // q::before rather than those of q.
    EXPECT_EQ(cascaded(resolver()->resolveElementStyle(ol), K::ListStyleType), "decimal");
    EXPECT_EQ(cascaded(resolver()->resolveElementStyle(q, ComputedStyle::Before), K::Content), "open-quote");
    CascadeRecord* rule = resolver()->resolveElementStyle(hr);
    EXPECT_EQ(cascaded(rule, K::BorderTopStyle), "inset");
    EXPECT_EQ(cascaded(rule, K::BorderTopWidth), "1px");
    // The style of q itself notes that there are ::before rules, although the content belongs to
    // the pseudo element.
    EXPECT_TRUE(q->computedStyle()->hasPseudoStyleRules(ComputedStyle::Before));
}

TEST_F(StyleResolutionTest, TheDocumentStyleIsTheRootsParent)
{
    const ComputedStyle* style = document()->computedStyle();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->display(), ComputedStyle::Block);
    EXPECT_EQ(style->whiteSpace(), 5u);
    EXPECT_EQ(length(style->fontSize()), "16px");
    EXPECT_EQ(length(style->lineHeight()), "-10000%");
    EXPECT_EQ(style->color(), Color(0, 0, 0, 255));
    ASSERT_TRUE(style->fontFamily());
    EXPECT_EQ(DOMTest::utf8(style->fontFamily()->families[0]), "sans-serif");
    // The universal rule makes the root element inherit from the document's style, which then has
    // to be marked as a parent read by an explicit inherit.
    addSheet("* { margin-top: inherit }");
    resolveAll();
    EXPECT_TRUE(document()->computedStyle()->childHasExplicitInheritance());
}

TEST_F(StyleResolutionTest, TextChildrenOfOneParentShareOneStyle)
{
    Element* a = add(body, "div");
    Element* b = add(body, "span");
    Text* texts[] = { text("one"), text("two"), text("three"), text("four") };
    a->appendChild(texts[0]);
    a->appendChild(texts[1]);
    b->appendChild(texts[2]);
    b->appendChild(texts[3]);
    addSheet("span { color: green }");
    resolveAll();
    ASSERT_TRUE(texts[0]->computedStyle());
    // These checks compare pointers, so equal values in separate records would not pass.
    EXPECT_EQ(texts[0]->computedStyle(), texts[1]->computedStyle());
    EXPECT_EQ(texts[2]->computedStyle(), texts[3]->computedStyle());
    EXPECT_NE(texts[0]->computedStyle(), texts[2]->computedStyle());
    EXPECT_EQ(texts[2]->computedStyle()->color(), Color(0, 128, 0, 255));
    // Text does not borrow the element's own record: the span has one style and its texts share a
    // second, which inherits the green.
    EXPECT_NE(texts[2]->computedStyle(), b->computedStyle());
}

TEST_F(StyleResolutionTest, DisplayNoneDropsTheStylesBelowAndSwitchingBackRecomputes)
{
    Element* outer = add(body, "div", { { "class", "x" } });
    Element* inner = add(outer, "p");
    Text* words = text("words");
    inner->appendChild(words);
    CSSStyleSheet* sheet = addSheet(".x { display: none } p { color: blue }");
    resolveAll();
    // The hidden element keeps a style, which is where display: none is recorded; styles are
    // dropped from its children down.
    ASSERT_TRUE(outer->computedStyle());
    EXPECT_EQ(outer->computedStyle()->display(), ComputedStyle::DisplayNone);
    EXPECT_FALSE(inner->computedStyle());
    EXPECT_FALSE(words->computedStyle());

    resolver()->removeSheet(sheet);
    addSheet("p { color: blue }");
    resolveAll();
    // Showing the element again must style p and its text anew, since neither had a style left.
    EXPECT_EQ(outer->computedStyle()->display(), ComputedStyle::Block);
    ASSERT_TRUE(inner->computedStyle());
    EXPECT_EQ(inner->computedStyle()->color(), Color(0, 0, 255, 255));
    ASSERT_TRUE(words->computedStyle());
    EXPECT_EQ(words->computedStyle()->color(), Color(0, 0, 255, 255));

    // Hidden again on an incremental pass: the subtree loses its styles.
    outer->setAttribute("style", str("display: none"));
    // The changed element carries NeedsStyleRecalc and every ancestor up to the document
    // ChildNeedsStyleRecalc, which gives an incremental pass a marked path from the top down to
    // it.
    outer->setFlag(Node::NeedsStyleRecalc);
    body->setFlag(Node::ChildNeedsStyleRecalc);
    html->setFlag(Node::ChildNeedsStyleRecalc);
    document()->setFlag(Node::ChildNeedsStyleRecalc);
    resolveDirty();
    EXPECT_FALSE(inner->computedStyle());
    EXPECT_FALSE(words->computedStyle());
}

TEST_F(StyleResolutionTest, ReplacedStylesAreRecycledOnlyWhenNothingHoldsThem)
{
    // Each of the three elements stands for a different holder of an old style: plain for the
    // element itself, framed for a frame and moving for running transitions.
    Element* plain = add(body, "div");
    Element* framed = add(body, "div");
    Element* moving = add(body, "div");
    // Records of their own (like siblings would share one, which is never
    // recycled: StyleSharing_test).
    resolver()->setStyleSharingEnabled(false);
    resolveAll();
    ComputedStyle* plainOld = plain->computedStyle();
    ComputedStyle* framedOld = framed->computedStyle();
    ComputedStyle* movingOld = moving->computedStyle();
    // Running transitions read the style they start from.
    movingOld->ensureTransitions();
    // With moving's own reference gone, its transitions are the one reason left to keep movingOld.
    moving->setComputedStyle(nullptr);
    framed->setFrame(new FrameBlockBox(framed, framedOld));
    // The dump is taken before the refused call and compared afterwards, to show that a refusal
    // leaves the style untouched.
    std::string framedText = dumpComputedStyle(*framedOld);

    StyleResolveContext context(resolver());
    context.recycleReplacedStyle(plain, plainOld);
    EXPECT_EQ(context.pool()->size(), 0u) << "the current style is never recycled";
    // A style can be recycled only once its element has let go of it. The frame on framed and the
    // transitions on movingOld remain, so the next two calls are refused for those reasons alone.
    plain->setComputedStyle(nullptr);
    framed->setComputedStyle(nullptr);
    context.recycleReplacedStyle(framed, framedOld);
    EXPECT_EQ(context.pool()->size(), 0u) << "a frame may still hold the style";
    EXPECT_EQ(dumpComputedStyle(*framedOld), framedText);
    context.recycleReplacedStyle(moving, movingOld);
    EXPECT_EQ(context.pool()->size(), 0u) << "a transition may still hold the style";
    // The same call as the first one, now accepted because plain no longer points at the style and
    // has neither a frame nor transitions.
    context.recycleReplacedStyle(plain, plainOld);
    EXPECT_EQ(context.pool()->size(), 1u);
    // takeStyle() uses up the pool before it makes a new record, so the new-style count is still 0
    // after the first call and 1 after the second.
    EXPECT_EQ(context.takeStyle(), plainOld);
    EXPECT_EQ(context.pool()->newStyleCount(), 0u);
    EXPECT_NE(context.takeStyle(), plainOld);
    EXPECT_EQ(context.pool()->newStyleCount(), 1u);
}

TEST_F(StyleResolutionTest, ReplacedPseudoElementStylesGoBackToThePool)
{
    // 1,000 paragraphs with generated content before and after, restyled
    // ten times: the replaced element and pseudo-element styles are handed
    // out again, so the style records made (the collected style bytes)
    // stay within 5% of the first pass's.
    addSheet("p { margin: 2px } p::before { content: '[' ; color: red } p::after { content: ']' }");
    std::vector<Element*> paragraphs;
    for (int i = 0; i < 1000; ++i)
        paragraphs.push_back(add(body, "p"));
    resolveAll();
    uint64_t firstRecords = resolver()->newStyleRecords();
    // One element style and two pseudo-element styles for each of 1,000 paragraphs make at least
    // 3,000.
    EXPECT_GE(firstRecords, 3000u);
    for (int pass = 0; pass < 10; ++pass)
        resolveAll();
    // The allowance is a twentieth: after 3,000 records the ten further passes may add 150, far
    // fewer than the 30,000 that styling without reuse would take.
    EXPECT_LE(resolver()->newStyleRecords(), firstRecords + firstRecords / 20);
    // The recycled records hold the right styles.
    for (Element* paragraph : { paragraphs.front(), paragraphs.back() }) {
        ASSERT_TRUE(paragraph->pseudoElement(ComputedStyle::Before));
        ComputedStyle* before = paragraph->pseudoElement(ComputedStyle::Before)->computedStyle();
        ASSERT_TRUE(before);
        EXPECT_EQ(before->color(), Color(255, 0, 0, 255));
        // The pseudo element and the cache in its paragraph's style must still point at one and
        // the same record after all the reuse.
        EXPECT_EQ(before, paragraph->computedStyle()->cachedPseudoStyle(ComputedStyle::Before));
        ASSERT_TRUE(paragraph->pseudoElement(ComputedStyle::After));
        EXPECT_TRUE(paragraph->pseudoElement(ComputedStyle::After)->computedStyle()->findRareData(RareDataKind::Content));
    }
}

TEST_F(StyleResolutionTest, APseudoElementStyleIsRecycledOnlyWhenNothingHoldsIt)
{
    addSheet("p::before { content: 'x' }");
    Element* p = add(body, "p");
    resolveAll();
    auto pseudoOf = [&] { return p->computedStyle()->cachedPseudoStyle(ComputedStyle::Before); };
    Element* holder = p->pseudoElement(ComputedStyle::Before);
    ASSERT_TRUE(holder);
    ComputedStyle* owner = p->computedStyle();
    ComputedStyle* pseudo = pseudoOf();
    ASSERT_TRUE(pseudo);

    StyleResolveContext context(resolver());
    // The steps below swap one holder for the next, so that each refusal has a single cause: the
    // pseudo element's own style, then its frame, then animations on the style. The fourth call
    // finds none of them and succeeds.
    context.recycleReplacedPseudoStyle(owner, pseudo, holder);
    EXPECT_EQ(context.pool()->size(), 0u) << "the pseudo element still shows it";
    holder->setComputedStyle(nullptr);
    holder->setFrame(new FrameBlockBox(holder, pseudo));
    context.recycleReplacedPseudoStyle(owner, pseudo, holder);
    EXPECT_EQ(context.pool()->size(), 0u) << "a frame may still hold it";
    holder->setFrame(nullptr);
    pseudo->ensureAnimations();
    context.recycleReplacedPseudoStyle(owner, pseudo, holder);
    EXPECT_EQ(context.pool()->size(), 0u) << "an animation may still read it";
    pseudo->removeRareData(RareDataKind::Animations);
    context.recycleReplacedPseudoStyle(owner, pseudo, holder);
    EXPECT_EQ(context.pool()->size(), 1u);
    // The owner has to drop its cache entry, or it would go on pointing at a record that the pool
    // can hand to another element.
    EXPECT_EQ(owner->cachedPseudoStyle(ComputedStyle::Before), nullptr) << "the old style no longer lists it";
}

TEST_F(StyleResolutionTest, AChildThatInheritsExplicitlyFollowsItsParent)
{
    Element* parent = add(body, "div");
    Element* child = add(parent, "p", { { "style", "margin-top: inherit" } });
    parent->setAttribute("style", str("margin-top: 4px"));
    resolveAll();
    // The child's inherit sets this mark on the parent's style, because the child now reads a
    // property that does not inherit by itself.
    EXPECT_TRUE(parent->computedStyle()->childHasExplicitInheritance());
    EXPECT_EQ(length(child->computedStyle()->marginSide(BoxLengths::Top)), "4px");
    // Only the parent is dirty: its children are redone all the same.
    parent->setAttribute("style", str("margin-top: 6px"));
    parent->setFlag(Node::NeedsStyleRecalc);
    body->setFlag(Node::ChildNeedsStyleRecalc);
    html->setFlag(Node::ChildNeedsStyleRecalc);
    document()->setFlag(Node::ChildNeedsStyleRecalc);
    resolveDirty();
    // A child left alone because its own rules are unchanged would still show 4px here.
    EXPECT_EQ(length(child->computedStyle()->marginSide(BoxLengths::Top)), "6px");
}

TEST_F(StyleResolutionTest, ADeepChainIsStyledToItsBottom)
{
    Element* parent = body;
    for (int i = 0; i < 3000; ++i)
        parent = add(parent, "div");
    // The selector matches every div but the outermost, so 1px on the last one shows that the pass
    // got through all 3,000 levels.
    addSheet("div div { margin-left: 1px }");
    resolveAll();
    ASSERT_TRUE(parent->computedStyle());
    EXPECT_EQ(length(parent->computedStyle()->marginSide(BoxLengths::Left)), "1px");
}

// Random class, attribute and child changes on a rendered document, each
// followed by an incremental pass: the styles equal those a forced pass
// computes from scratch.
TEST_F(StyleResolutionTest, IncrementalPassesAgreeWithForcedOnes)
{
    document()->setRenderedInView(true);
    addSheet(".a { color: red; margin-left: 3px } .b > p { font-size: 20px } [data-x] { padding-top: 2px }"
             " .a .c { display: none } div + p { font-weight: bold } .b { line-height: 2 }"
             " p:first-child { margin-top: inherit } .c { margin-top: 5px }"
             // Each compared group: inherited text values pushed down,
             // transforms and opacity, backgrounds and borders, stacking,
             // positioned offsets, object position and clip paths.
             " .c > div { transform: rotate(10deg); opacity: .5 } .a > p { opacity: 0; transform-origin: 1px 2px }"
             " .b > div { background-color: blue; border-top: 2px solid green } .a + div { border-radius: 3px }"
             " [data-x] { position: relative; z-index: 2; left: 4px }"
             " .c + span { object-position: 10px 20px; clip-path: url(#c) }"
             " .a p { object-position: unset; letter-spacing: 1px } .b .c { content: 'x'; line-clamp: 2 }");
    // The seed is fixed, so one build repeats the same tree and changes on each run. An extra
    // random() call shifts the choices after it.
    std::mt19937 random(51);
    // Body can become a parent but is skipped when a target is picked, so it is not restyled or
    // removed itself.
    std::vector<Element*> elements { body };
    const char* names[] = { "div", "p", "span" };
    const char* classes[] = { "", "a", "b", "c", "a b", "b c" };
    for (int i = 0; i < 40; ++i) {
        // Any element made so far can become the parent, which gives branches of mixed depth.
        Element* parent = elements[random() % elements.size()];
        elements.push_back(add(parent, names[random() % 3], { { "class", classes[random() % 6] } }));
        if (random() % 3 == 0)
            elements.back()->appendChild(text("t"));
    }
    resolveAll();
    auto dumpAll = [&] {
        std::string out;
        // The walk follows tree order and notes nodes without a style too, so a style that is
        // missing or left behind shows up as a difference.
        for (Node* node = document(); node; node = node->traverseNext(nullptr)) {
            // The explicit-inheritance mark only ever widens the next
            // pass, so an incremental pass may keep one a forced pass drops.
            ComputedStyle* style = node->computedStyle();
            if (!style) {
                out += "no style\n";
                continue;
            }
            // The mark is cleared for the dump alone and then put back, because the next
            // incremental pass depends on it; losing it here could change which children that pass
            // redoes.
            bool mark = style->childHasExplicitInheritance();
            style->setChildHasExplicitInheritance(false);
            out += dumpComputedStyle(*style);
            style->setChildHasExplicitInheritance(mark);
        }
        return out;
    };
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Index 0 is body, so the pick runs from 1 to the last element and needs at least one
        // element besides body.
        Element* target = elements[1 + random() % (elements.size() - 1)];
        // An inline style restyles its element alone: only the comparison
        // pushes an inherited value down to the children.
        const char* inlineStyles[] = { "word-spacing: 4px", "text-shadow: 1px 1px red", "caret-color: red",
            "hyphens: auto", "word-break: break-all", "text-underline-position: under", "letter-spacing: 2px",
            "color: blue", "font-size: 30px", "transform: rotate(5deg)", "opacity: .5", "z-index: 3; position: relative",
            "object-position: unset", "margin-top: inherit", "" };
        // The five kinds of change are about equally likely: a new class, data-x toggled, an
        // inline style, an added child or a removal.
        switch (random() % 5) {
        case 0:
            target->setAttribute("class", str(classes[random() % 6]));
            break;
        case 1:
            if (target->hasAttribute(str("data-x")))
                target->removeAttribute(str("data-x"));
            else
                target->setAttribute("data-x", str("1"));
            break;
        case 2:
            target->setAttribute("style", str(inlineStyles[random() % (sizeof(inlineStyles) / sizeof(*inlineStyles))]));
            break;
        case 3:
            elements.push_back(add(target, names[random() % 3], { { "class", classes[random() % 6] } }));
            break;
        default:
            // Only a childless element is removed, and a text counts as a child: descendants would
            // otherwise stay in elements as detached targets. The element leaves the list for the
            // same reason. A target with children makes this round compare without a change.
            if (target->parentNode() && !target->firstChild()) {
                target->parentNode()->removeChild(target);
                elements.erase(std::find(elements.begin(), elements.end(), target));
            }
            break;
        }
        resolveDirty();
        // The incremental result is dumped before the forced pass replaces it. That pass also
        // gives the next round a freshly computed start, so a mismatch belongs to the round named
        // in the trace.
        std::string incremental = dumpAll();
        resolveAll();
        ASSERT_EQ(incremental, dumpAll());
    }
}

} // namespace
