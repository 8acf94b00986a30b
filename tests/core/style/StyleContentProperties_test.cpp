// Generated content, counters, list markers, table properties and
// box-orient applied to a computed style.
#include "core/style/PropertyApplicationTestSupport.h"

#include "core/style/CounterStyle.h"
#include "core/style/StyleResolver.h"

#include <algorithm>
#include <string>

namespace {

using namespace StyleTest;

// The helpers turn records into short strings, so that one comparison covers the kind, order and
// value of every item and a failure is readable.
class StyleContentPropertiesTest : public PropertyApplicationFixture {
protected:
    // The content items as text: "text:a", "image:url", "counter:name/sep/style",
    // "quote:n", joined by spaces.
    std::string contentText(const ComputedStyle* target = nullptr)
    {
        // Without a target the fixture's current style is read. A missing record gives "(none)",
        // which differs from the empty string of a record without items.
        auto* content = (target ? target : style)->rareRecord<ContentData>(RareDataKind::Content);
        if (!content)
            return "(none)";
        std::string out;
        for (uint64_t i = 0; i < content->items.size(); ++i) {
            const ContentItem& item = content->items[i];
            out += i ? " " : "";
            switch (item.kind) {
            case ContentItem::Text:
                // For text and images the payload points to a slot that holds the string pointer,
                // so it is dereferenced once before the string is read.
                out += "text:" + DOMTest::utf8(*static_cast<String**>(item.payload));
                break;
            case ContentItem::Image:
                out += "image:" + DOMTest::utf8(*static_cast<String**>(item.payload));
                break;
            case ContentItem::Counter: {
                auto* counter = static_cast<ContentCounter*>(item.payload);
                // A counter without a separator prints "-", which tells counter() apart from
                // counters().
                out += "counter:" + DOMTest::utf8(counter->name) + "/"
                    + (counter->separator ? DOMTest::utf8(counter->separator) : "-") + "/"
                    + DOMTest::utf8(counter->style->name);
                break;
            }
            case ContentItem::Quote:
                // The payload is the quote number itself stored in the pointer, so it must never
                // be dereferenced. In the cases below open-quote gives 0 and no-close-quote gives
                // 3.
                out += "quote:" + std::to_string(reinterpret_cast<uintptr_t>(item.payload));
                break;
            default:
                out += "?";
            }
        }
        return out;
    }
    // Writes each directive as its name and value, so a reset of a to 1 and b to 2 reads "a 1 b
    // 2".
    std::string counters(RareDataKind kind, const ComputedStyle* target = nullptr)
    {
        auto* list = (target ? target : style)->rareRecord<CounterDirectives>(kind);
        if (!list)
            return "(none)";
        std::string out;
        for (uint64_t i = 0; i < list->directives.size(); ++i)
            out += (i ? " " : "") + DOMTest::utf8(list->directives[i].name) + " "
                + std::to_string(list->directives[i].value);
        return out;
    }
    size_t attributeNameCount(const char* name)
    {
        const auto& names = document()->styleResolver()->selectorAttributeNames();
        // Counts the matches instead of stopping at the first, because the tests have to notice a
        // name that was stored twice.
        return std::count_if(names.begin(), names.end(), [&](String* each) { return each->equals(name); });
    }
};

TEST_F(StyleContentPropertiesTest, ContentItems)
{
    struct Case {
        const char* content;
        const char* items;
    };
    // A relative image address comes out resolved, and an unknown counter style falls back to
    // decimal. A none after the first item ends the list, so 'b' is dropped but 'a' stays.
    const Case cases[] = {
        { "'a' url(i.png) open-quote no-close-quote", "text:a image:http://example.com/css/i.png quote:0 quote:3" },
        { "counter(item)", "counter:item/-/decimal" },
        { "counters(item, '.', lower-roman)", "counter:item/./lower-roman" },
        { "counter(item, no-such-style)", "counter:item/-/decimal" },
        { "'a' none 'b'", "text:a" },
        { "normal", "(none)" },
        { "initial", "(none)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Leaves an older value in place, so each case also shows that the new list replaces it
        // and that normal and initial remove it.
        apply("content: 'old'");
        apply(std::string("content: ") + c.content);
        EXPECT_EQ(contentText(), c.items);
    }
    EXPECT_FALSE(parentMarked());
    apply("content: inherit");
    // The parent has no content to copy, so the old items disappear, yet the parent is still
    // marked because inherit was asked for.
    EXPECT_EQ(contentText(), "(none)");
    EXPECT_TRUE(parentMarked());
}

TEST_F(StyleContentPropertiesTest, AttrReadsTheAttributeAndNotesItsNameOnce)
{
    apply("content: 'a' attr(TITLE) 'b'");
    // The element has no title attribute yet, so attr() adds no item at all, not even an empty
    // text.
    EXPECT_EQ(contentText(), "text:a text:b");
    EXPECT_TRUE(style->selectorDependencies() & 4);
    // The declaration spells the name in capitals, but it is noted in lower case.
    EXPECT_EQ(attributeNameCount("title"), 1u);

    // Every later cascade reads the attribute again but notes it once.
    div->setAttribute("title", DOMTest::DOMFixture::str("T"));
    // Repeats the declaration on the same element, as later cascades would; with the first call
    // above that makes four, and the count must still be 1.
    for (int pass = 0; pass < 3; ++pass)
        apply("content: 'a' attr(title) 'b'");
    EXPECT_EQ(contentText(), "text:a text:T text:b");
    EXPECT_EQ(attributeNameCount("title"), 1u);
}

TEST_F(StyleContentPropertiesTest, ALaterCounterListWinsAndUnsetSharesTheParentsList)
{
    apply("counter-reset: a 1 b 2");
    EXPECT_EQ(counters(RareDataKind::CounterReset), "a 1 b 2");
    // Two rules that match one element: the later one's list alone counts.
    apply("counter-reset: c 3");
    EXPECT_EQ(counters(RareDataKind::CounterReset), "c 3");
    for (const char* none : { "counter-reset: none", "counter-reset: initial" }) {
        // Sets a list first, so that "(none)" shows it was removed and not that it was never
        // there.
        apply("counter-reset: d");
        apply(none);
        EXPECT_EQ(counters(RareDataKind::CounterReset), "(none)") << none;
    }
    EXPECT_FALSE(parentMarked());

    // unset takes the parent's list object itself and marks the parent; a
    // later declaration writes a list of its own, never the parent's.
    apply("counter-increment: x 1", parentStyle, nullptr, body);
    apply("counter-increment: unset");
    // Compares the pointers and not the text, since an equal copy would not show that the list is
    // shared.
    EXPECT_EQ(style->rareRecord<CounterDirectives>(RareDataKind::CounterIncrement),
        parentStyle->rareRecord<CounterDirectives>(RareDataKind::CounterIncrement));
    EXPECT_TRUE(parentMarked());
    apply("counter-increment: y 2");
    // The list was shared a moment ago, so writing y 2 into it in place would have changed the
    // parent too.
    EXPECT_EQ(counters(RareDataKind::CounterIncrement, parentStyle), "x 1");
    EXPECT_EQ(counters(RareDataKind::CounterIncrement), "y 2");

    // Clears the mark left by unset, so that the check at the end sees only what inherit does.
    parentStyle->setChildHasExplicitInheritance(false);
    apply("counter-reset: inherit");
    // The child had "(none)" after the loop and the parent has no reset list either, so inherit
    // leaves no record but still marks the parent.
    EXPECT_EQ(counters(RareDataKind::CounterReset), "(none)");
    EXPECT_TRUE(parentMarked());
}

TEST_F(StyleContentPropertiesTest, ListStyle)
{
    apply("list-style-type: square");
    EXPECT_EQ(style->listStyleType(), CounterStyle::square());
    apply("list-style-type: foo");
    // A name that matches no counter style falls back to decimal, not to the initial disc.
    EXPECT_EQ(style->listStyleType(), CounterStyle::decimal());
    apply("list-style-type: none");
    EXPECT_EQ(style->listStyleType(), CounterStyle::none());
    apply("list-style-type: '-'");
    // A string used as the type becomes the marker text followed by a space.
    EXPECT_EQ(DOMTest::utf8(style->listStyleType()->markerText(1)), "- ");

    apply("list-style-position: inside; list-style-image: url(dot.png)");
    EXPECT_EQ(style->listStylePosition(), 1);
    EXPECT_EQ(DOMTest::utf8(style->listStyleImageURL()), "http://example.com/css/dot.png");

    // Inherited: unset copies the parent's values, without a mark.
    ComputedStyle* child = new ComputedStyle;
    keep(child);
    // Here the style filled above acts as the parent, and its values differ from the initial ones,
    // so a copy can be told from a reset.
    apply("list-style-type: unset; list-style-position: inherit; list-style-image: unset", child, style);
    EXPECT_EQ(child->listStyleType(), style->listStyleType());
    EXPECT_EQ(child->listStylePosition(), 1);
    EXPECT_EQ(child->listStyleImageURL(), style->listStyleImageURL());
    apply("list-style-type: initial; list-style-position: initial; list-style-image: none", child, style);
    EXPECT_EQ(child->listStyleType(), CounterStyle::disc());
    EXPECT_EQ(child->listStylePosition(), 0);
    EXPECT_EQ(DOMTest::utf8(child->listStyleImageURL()), "");
    EXPECT_FALSE(parentMarked());

    // A value equal to the current one copies no shared block.
    ComputedStyle* plain = new ComputedStyle;
    keep(plain);
    apply("list-style-type: disc; list-style-position: outside", plain);
    EXPECT_FALSE(plain->sharedData());
}

TEST_F(StyleContentPropertiesTest, TableProperties)
{
    using Key = CSSStyleValuePair::KeyKind;
    // The parent gets a value other than the initial one for each property, so the cases can tell
    // an inherited value from an initial one.
    apply("border-collapse: collapse; caption-side: bottom; empty-cells: hide; table-layout: fixed; "
          "border-spacing: 2px 5px",
        parentStyle, nullptr, body);
    // box-orient has no property name of its own.
    applyPair(Key::BoxOrient, CSSStyleValuePair::kBoxOrient, 1, parentStyle);
    EXPECT_EQ(parentStyle->boxOrient(), 1u);
    struct Case {
        const char* declarations;
        // A box-orient pair applied after them (0: none).
        uint8_t boxOrient;
        uint32_t collapse, caption, empty, layout, orient;
        const char* spacing;
        bool marks;
    };
    // Collapse, caption side, empty cells and spacing are inherited properties: inherit or unset
    // copies them without a mark. Table layout and box-orient are not: inherit copies the parent's
    // value and marks it, while unset gives 0. In the fifth case collapse therefore becomes 1 but
    // layout and orient stay 0. A single spacing length fills both axes, and 1em is kept in its
    // own unit.
    const Case cases[] = {
        { "border-collapse: collapse; table-layout: fixed; border-spacing: 2px", 0, 1, 0, 0, 1, 0, "2px 2px", false },
        { "caption-side: inherit; empty-cells: unset; border-spacing: inherit", 0, 0, 1, 1, 0, 0, "2px 5px", false },
        { "table-layout: inherit", 0, 0, 0, 0, 1, 0, "0px 0px", true },
        { "", CSSStyleValuePair::kInherit, 0, 0, 0, 0, 1, "0px 0px", true },
        { "table-layout: unset; border-collapse: unset", CSSStyleValuePair::kUnset, 1, 0, 0, 0, 0, "0px 0px", false },
        { "border-spacing: 1em 3px", 0, 0, 0, 0, 0, 0, "1em 3px", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.declarations) + " box-orient kind " + std::to_string(c.boxOrient));
        // The mark stays set once made, so without this the cases that expect no mark would fail
        // after one that makes it.
        parentStyle->setChildHasExplicitInheritance(false);
        // A fresh style for each case keeps values of the case before from passing as results; the
        // div is then pointed at the same style the fixture writes to.
        style = new ComputedStyle;
        div->setComputedStyle(style);
        apply(c.declarations);
        if (c.boxOrient)
            applyPair(Key::BoxOrient, c.boxOrient);
        EXPECT_EQ(style->borderCollapse(), c.collapse);
        EXPECT_EQ(style->captionSide(), c.caption);
        EXPECT_EQ(style->emptyCells(), c.empty);
        EXPECT_EQ(style->tableLayout(), c.layout);
        EXPECT_EQ(style->boxOrient(), c.orient);
        EXPECT_EQ(lengthText(style->borderSpacingHorizontal()) + " " + lengthText(style->borderSpacingVertical()),
            c.spacing);
        EXPECT_EQ(parentMarked(), c.marks);
    }
}

} // namespace
