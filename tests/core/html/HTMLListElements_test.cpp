/*
 * Checks how list elements turn their attributes into list styles and numbers. The style test
 * collects an element's presentational declarations into a fresh CSSStyleDeclaration and searches
 * it for the list-style-type entry, so it sees what the attributes declare rather than a computed
 * style. The number test goes through the typed members of li, ol and ul, reading parsed values
 * and writing them back as attributes. Elements are made by the fixture, and none is inserted into
 * the document.
 */
#include "core/dom/DOMTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/html/HTMLListElements.h"

using namespace DOMTest;

namespace {

using HTMLListElementsTest = DOMFixture;

// The list-style-type keyword the element's presentational attributes
// declare, or "" for none.
std::string declaredListStyleType(Element* element)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
    element->collectPresentationalStyle(*declaration);
    // The pair's value is an untyped slot, and only the key tells what it holds. The cast to
    // String below therefore depends on the ListStyleType check coming first.
    for (uint32_t i = 0; i < declaration->length(); ++i) {
        const CSSStyleValuePair& pair = declaration->pairAt(i);
        if (pair.key() == CSSStyleValuePair::KeyKind::ListStyleType)
            return reinterpret_cast<String*>(pair.value)->toUTF8String();
    }
    return "";
}

TEST_F(HTMLListElementsTest, TypeAttributesDeclareListStyles)
{
    // An unknown type on a list falls back to a default, decimal for ol ("B") and disc for ul
    // ("Circle", as the match is case-sensitive). An unknown type on an item declares nothing, and
    // neither does a type that belongs to the other kind of list, such as "square" in an ol.
    const struct {
        const char* list;
        const char* listType;
        const char* itemType;
        const char* listStyle;
        const char* itemStyle;
    } cases[] = {
        { "ol", "a", nullptr, "lower-alpha", "" },
        { "ol", "A", nullptr, "upper-alpha", "" },
        { "ol", "i", nullptr, "lower-roman", "" },
        { "ol", "I", nullptr, "upper-roman", "" },
        { "ol", "B", "B", "decimal", "" },
        { "ol", "", "1", "", "decimal" },
        { "ol", nullptr, "square", "", "" },
        { "ul", "circle", "square", "circle", "square" },
        { "ul", "Circle", "A", "disc", "" },
        { "ul", "square", "disc", "square", "disc" },
    };
    for (const auto& entry : cases) {
        auto* list = element(entry.list);
        auto* item = element("li");
        // The div between list and item makes the item look past its parent to find which kind of
        // list it is in.
        list->appendChild(element("div"))->appendChild(item);
        if (entry.listType)
            list->setAttribute("type", str(entry.listType));
        if (entry.itemType)
            item->setAttribute("type", str(entry.itemType));
        EXPECT_EQ(declaredListStyleType(list), entry.listStyle)
            << entry.list << " " << entry.listType;
        EXPECT_EQ(declaredListStyleType(item), entry.itemStyle)
            << entry.list << " " << entry.itemType;
    }
    auto* loose = element("li");
    loose->setAttribute("type", str("square"));
    EXPECT_EQ(declaredListStyleType(loose), "") << "an item outside a list";
}

TEST_F(HTMLListElementsTest, NumbersAreReadAndWritten)
{
    // Reading stops at the first character that is not part of an integer, so "3.7" gives 3. Text
    // without a number gives 0, and numbers out of range stop at the int32_t limits.
    const struct {
        const char* text;
        int32_t value;
    } values[] = {
        { "3.7", 3 },
        { "word", 0 },
        { "-12", -12 },
        { " 8", 8 },
        { "99999999999", 2147483647 },
        { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& entry : values) {
        auto* item = static_cast<HTMLLIElement*>(element("li"));
        item->setAttribute("value", str(entry.text));
        // An unparsable value still counts as present: "word" reads as 0 yet hasValue() is true,
        // unlike the item without the attribute below.
        EXPECT_TRUE(item->hasValue());
        EXPECT_EQ(item->value(), entry.value) << entry.text;
    }
    auto* item = static_cast<HTMLLIElement*>(element("li"));
    EXPECT_FALSE(item->hasValue());
    EXPECT_EQ(item->value(), 0);
    item->setValue(-2);
    EXPECT_EQ(item->getAttribute("value")->toUTF8String(), "-2");

    auto* list = static_cast<HTMLOListElement*>(element("ol"));
    EXPECT_EQ(list->start(), 1);
    EXPECT_EQ(list->startValue(), 1);
    for (int i = 0; i < 3; ++i)
        list->appendChild(element("li"));
    // The nested list is a direct child of the outer one and has two items of its own. The count
    // must stay 3, not become 5.
    auto* nested = list->appendChild(element("ol"));
    nested->appendChild(element("li"));
    nested->appendChild(element("li"));
    EXPECT_EQ(list->itemCount(), 3);
    list->setReversed(true);
    EXPECT_TRUE(list->getAttribute("reversed"));
    // With no start attribute a reversed list starts at its item count, here 3, so that it counts
    // down to 1. An explicit start, set next, wins over the count.
    EXPECT_EQ(list->startValue(), 3);
    list->setStart(10);
    EXPECT_EQ(list->startValue(), 10);
    list->setReversed(false);
    EXPECT_FALSE(list->reversed());

    auto* unordered = static_cast<HTMLUListElement*>(element("ul"));
    EXPECT_EQ(unordered->startValue(), 1);
    EXPECT_FALSE(unordered->reversedValue());
    EXPECT_TRUE(unordered->isListElement());
    EXPECT_FALSE(item->isListElement());
}

} // namespace
