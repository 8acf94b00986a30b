/*
 * Checks a style declaration as scripts and style sheets use it: setting, reading, removing and
 * listing properties, cssText, custom properties, and the pairs and collected objects behind them.
 * Ordinary properties are kept as an ordered list of pairs, one for each key, and custom
 * properties set by name in a separate map, so length() and item() do not count those. The order
 * carries meaning, since a physical side and its logical counterpart may name the same edge, and a
 * write may have to move a property to the end. Log lines, the owner change count and the atomic
 * string table show effects that values do not.
 */
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/Length.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

class CSSStyleDeclarationTest : public ::testing::Test {
protected:
    // Prepares the collector before each test body. The InlineStringVector test does without the
    // fixture, as it creates no String or declaration.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* str(const char* text)
{
    // Read as UTF-8, so names such as --café reach the declaration as non-ASCII strings.
    return String::fromUTF8(text);
}

// A null String becomes <null>, so a check for "" fails when null is returned in its place.
std::string utf8(String* string)
{
    return string ? string->toUTF8String() : std::string("<null>");
}

// Lists the stored property names by index, separated by spaces. Custom properties in the map do
// not appear, because length() leaves them out.
std::string order(CSSStyleDeclaration* declaration)
{
    std::string names;
    for (uint32_t i = 0; i < declaration->length(); ++i)
        names += (i ? " " : "") + utf8(declaration->item(i));
    return names;
}

// Builds a rule's declaration, not an inline one, so importance follows the rules for style
// sheets. The parser lives only for this call and the declaration outlives it.
CSSStyleDeclaration* parsed(const char* text)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    parser.parseDeclarationList(str(text), declaration);
    return declaration;
}

} // namespace

// In a rule a plain value cannot replace an important one, so blue stays when green is set. An
// inline style takes the last value whatever its priority, and the priority goes back to empty
// with it.
TEST_F(CSSStyleDeclarationTest, ImportanceInRulesAndInlineStyles)
{
    CSSStyleDeclaration* rule = CSSStyleDeclaration::create(nullptr);
    rule->setProperty(str("color"), str("red"));
    rule->setProperty(str("color"), str("blue"), str("important"));
    rule->setProperty(str("color"), str("green"));
    EXPECT_EQ(utf8(rule->getPropertyValue(str("color"))), "blue");
    EXPECT_EQ(utf8(rule->getPropertyPriority(str("color"))), "important");

    CSSStyleDeclaration* inlineStyle = InlineCSSStyleDeclaration::create(nullptr);
    inlineStyle->setProperty(str("color"), str("red"));
    inlineStyle->setProperty(str("color"), str("blue"), str("important"));
    inlineStyle->setProperty(str("color"), str("green"));
    EXPECT_EQ(utf8(inlineStyle->getPropertyValue(str("color"))), "green");
    EXPECT_EQ(utf8(inlineStyle->getPropertyPriority(str("color"))), "");
}

TEST_F(CSSStyleDeclarationTest, RaisingTheSameValueToImportantTakesEffect)
{
    // Both kinds are checked. The cast gives the two list elements one type, which a braced list
    // in a range for needs.
    for (CSSStyleDeclaration* declaration : { CSSStyleDeclaration::create(nullptr), static_cast<CSSStyleDeclaration*>(InlineCSSStyleDeclaration::create(nullptr)) }) {
        declaration->setProperty(str("color"), str("red"));
        // Taken after the first write, so the later checks count only the change of priority: one
        // step from red to red important, none for the repeat, whose IMPORTANT matches without
        // regard to case.
        uint64_t changes = declaration->ownerChangeCount();
        declaration->setProperty(str("color"), str("red"), str("important"));
        EXPECT_EQ(utf8(declaration->getPropertyPriority(str("color"))), "important");
        EXPECT_EQ(declaration->ownerChangeCount(), changes + 1);
        // The very same value and priority again changes nothing.
        declaration->setProperty(str("color"), str("red"), str("IMPORTANT"));
        EXPECT_EQ(declaration->ownerChangeCount(), changes + 1);
    }
}

TEST_F(CSSStyleDeclarationTest, PriorityTexts)
{
    // A priority text other than important, letter case aside, does not block the write.
    // importantx and !important still set 1px, without importance.
    struct Case {
        const char* priority;
        bool important;
    } cases[] = { { "important", true }, { "ImPoRtAnT", true }, { "", false }, { "undefined", false }, { "importantx", false }, { "!important", false } };
    for (const Case& c : cases) {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        declaration->setProperty(str("width"), str("1px"), str(c.priority));
        EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), "1px") << c.priority;
        EXPECT_EQ(declaration->getPropertyPriority(str("width"))->isEmpty(), !c.important) << c.priority;
    }
}

TEST_F(CSSStyleDeclarationTest, NamesValuesAndRemoval)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setProperty(str("BACKGROUND-Color"), str("red"));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("background-color"))), "red");
    declaration->setProperty(str("width"), str("10px"));
    // A refused value keeps the stored one.
    EXPECT_FALSE(declaration->setPropertyInternal(KeyKind::Width, "bogus", 5, false));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), "10px");
    // Unknown names do nothing and read empty.
    declaration->setProperty(str("no-such-thing"), str("1"));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("no-such-thing"))), "");
    EXPECT_EQ(order(declaration), "background-color width");
    EXPECT_EQ(utf8(declaration->item(2)), "");

    EXPECT_EQ(utf8(declaration->removeProperty(str("Width"))), "10px");
    EXPECT_FALSE(declaration->hasProperty(KeyKind::Width));
    // An empty value removes a longhand.
    EXPECT_TRUE(declaration->setPropertyInternal(KeyKind::BackgroundColor, "", 0, false));
    EXPECT_EQ(declaration->length(), 0u);
    EXPECT_EQ(utf8(declaration->cssText()), "");
}

TEST_F(CSSStyleDeclarationTest, CustomPropertiesLiveUnderTheirNames)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setProperty(str("--Main"), str("1px"), str("important"));
    declaration->setProperty(str("--other"), str(""));
    declaration->setProperty(str("color"), str("red"));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--Main"))), "1px");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--main"))), "");
    // --Main was set as important, yet its priority reads as empty.
    EXPECT_EQ(utf8(declaration->getPropertyPriority(str("--Main"))), "");
    ASSERT_TRUE(declaration->customProperties());
    // An empty value still makes an entry for a custom property, whereas it removes an ordinary
    // one. So --other counts here, and only color is in length().
    EXPECT_EQ(declaration->customProperties()->size(), 2u);
    EXPECT_EQ(declaration->length(), 1u);

    EXPECT_EQ(utf8(declaration->removeProperty(str("--Main"))), "1px");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--Main"))), "");
}

TEST_F(CSSStyleDeclarationTest, NamedCustomPropertiesUseTheCustomKeyNotTheMap)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setProperty(str("--a"), str("red"));
    // A named read of a custom name never consults the map.
    EXPECT_EQ(utf8(declaration->getNamedProperty(str("--a"))), "");
    // A named write goes to the plain setter under the custom key: an
    // ordinary value is refused there, and the map is left alone.
    EXPECT_TRUE(declaration->setNamedProperty(str("--b"), str("blue")));
    // The call above returned true although nothing was stored, so true does not mean that the
    // value was taken.
    EXPECT_FALSE(declaration->hasProperty(KeyKind::Custom));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--b"))), "");
    EXPECT_EQ(declaration->customProperties()->size(), 1u);
    // A CSS-wide keyword or a var() value is kept as a pair under that key,
    // which named reads of any custom name then see; null removes it.
    EXPECT_TRUE(declaration->setNamedProperty(str("--b"), str("inherit")));
    EXPECT_TRUE(declaration->hasProperty(KeyKind::Custom));
    // Custom names share the one Custom key here, so --c reads what was written through --b.
    EXPECT_EQ(utf8(declaration->getNamedProperty(str("--c"))), "inherit");
    EXPECT_TRUE(declaration->setNamedProperty(str("--b"), str("var(--A)")));
    EXPECT_EQ(utf8(declaration->getNamedProperty(str("--b"))), "var(--A)");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--a"))), "red");
    EXPECT_EQ(declaration->customProperties()->size(), 1u);
    EXPECT_TRUE(declaration->setNamedProperty(str("--b"), nullptr));
    EXPECT_FALSE(declaration->hasProperty(KeyKind::Custom));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--a"))), "red");
}

TEST_F(CSSStyleDeclarationTest, VarValuesAreStoredAsWrittenText)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // var() values skip normalization: the spaces around the text and the capital in --Width come
    // back unchanged.
    const char* value = " var(--Width) ";
    ASSERT_TRUE(declaration->setPropertyInternal(KeyKind::Width, value, std::strlen(value), false));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), " var(--Width) ");
    CSSStyleValuePair pair = declaration->getCSSValuePair(KeyKind::Width);
    EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kVariableReference);
    EXPECT_EQ(pair.secondaryValueKind, CSSStyleValuePair::kNone);

    value = "Calc(var(--a) * 2)";
    ASSERT_TRUE(declaration->setPropertyInternal(KeyKind::Height, value, std::strlen(value), false));
    // The second kind marks a var() value that sits inside a math function; Calc( is recognized
    // whatever its letter case.
    EXPECT_EQ(declaration->getCSSValuePair(KeyKind::Height).secondaryValueKind, CSSStyleValuePair::kCalc);
    // Replacing it with a plain var() value clears the calc mark.
    value = "var(--b)";
    ASSERT_TRUE(declaration->setPropertyInternal(KeyKind::Height, value, std::strlen(value), false));
    EXPECT_EQ(declaration->getCSSValuePair(KeyKind::Height).secondaryValueKind, CSSStyleValuePair::kNone);
    // Inside calc(), min(), max() and clamp() the names keep their case too.
    for (const char* text : { "calc(1px + var(--MyVar))", "MIN(var(--A), 1PX)", "clamp(1px, var(--Mid, 2px), 3px)" }) {
        ASSERT_TRUE(declaration->setPropertyInternal(KeyKind::Width, text, std::strlen(text), false)) << text;
        EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), text);
        EXPECT_EQ(declaration->getCSSValuePair(KeyKind::Width).secondaryValueKind, CSSStyleValuePair::kCalc) << text;
    }
    // The same text through the parser, which must keep the capitals in the name too.
    EXPECT_EQ(utf8(parsed("width: calc(1px + var(--MyVar))")->cssText()), "width: calc(1px + var(--MyVar));");
    // Broken references are ordinary (invalid) values.
    value = "var(--x,)";
    EXPECT_FALSE(declaration->setPropertyInternal(KeyKind::Top, value, std::strlen(value), false));
}

// The two texts of a row have the same numbers in the same order and differ only in function,
// operator or grouping. Judging equality by the terms alone would take the second write for a
// repeat and keep the first value.
TEST_F(CSSStyleDeclarationTest, ACalcValueReplacesADifferentOneOfTheSameTerms)
{
    struct Case {
        const char* first;
        const char* second;
    } cases[] = {
        { "max(1px, 2px)", "min(1px, 2px)" },
        { "calc(100% - (10px))", "calc(100% + (10px))" },
        { "min(1px + 2px, 3px)", "min(1px, 2px + 3px)" },
    };
    for (const Case& c : cases) {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        declaration->setProperty(str("width"), str(c.first));
        declaration->setProperty(str("width"), str(c.second));
        EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), c.second) << c.first;
    }
}

TEST_F(CSSStyleDeclarationTest, PhysicalAndLogicalSidesMoveToTheEnd)
{
    CSSStyleDeclaration* declaration = parsed("margin-left: 1px; margin-top: 2px; margin-inline-start: 3px");
    // margin-inline-start stands later and may name the same edge, so a new margin-left has to
    // move behind it to win.
    declaration->setProperty(str("margin-left"), str("4px"));
    EXPECT_EQ(order(declaration), "margin-top margin-inline-start margin-left");
    // margin-top stays in place: its counterparts are on the block axis, and only
    // margin-inline-start is present.
    declaration->setProperty(str("margin-top"), str("5px"));
    EXPECT_EQ(order(declaration), "margin-top margin-inline-start margin-left");

    declaration = parsed("padding-top: 1px; color: red");
    declaration->setProperty(str("padding-top"), str("2px"));
    EXPECT_EQ(order(declaration), "padding-top color");
    declaration->setProperty(str("padding-block-end"), str("2px"));
    // Before this write the order is padding-top, color, padding-block-end. A counterpart now
    // stands behind padding-top, so this time padding-top moves to the end instead of being
    // replaced in place.
    declaration->setProperty(str("padding-top"), str("3px"));
    EXPECT_EQ(order(declaration), "color padding-block-end padding-top");

    // A second "all" moves too.
    declaration = parsed("all: inherit; color: red");
    declaration->setProperty(str("all"), str("unset"));
    EXPECT_EQ(order(declaration), "color all");
}

// Counterparts go by axis, not by exact side: block with top and bottom, inline with left and
// right. padding-block-start thus counts for padding-bottom, but padding-inline-end does not count
// for padding-top. Border rows pair the same part, such as color with color.
TEST_F(CSSStyleDeclarationTest, CounterpartTable)
{
    struct Case {
        const char* present;
        KeyKind key;
        bool expected;
    } cases[] = {
        { "padding-block-start: 1px", KeyKind::PaddingBottom, true },
        { "padding-inline-end: 1px", KeyKind::PaddingLeft, true },
        { "padding-inline-end: 1px", KeyKind::PaddingTop, false },
        { "margin-right: 1px", KeyKind::MarginInlineStart, true },
        { "border-top-color: red", KeyKind::BorderBlockEndColor, true },
        { "border-left-style: solid", KeyKind::BorderInlineEndStyle, true },
        { "border-bottom-width: 1px", KeyKind::BorderBlockStartWidth, true },
        { "border-bottom-width: 1px", KeyKind::BorderInlineStartWidth, false },
        { "color: red", KeyKind::Color, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.present)->hasPhysicalLogicalCounterpart(c.key), c.expected) << c.present;
}

TEST_F(CSSStyleDeclarationTest, CssText)
{
    // The third row shows all !important dropping the plain color on both sides of it, while the
    // important width stays.
    struct Case {
        const char* input;
        const char* cssText;
    } cases[] = {
        { "color: red; width: 10px !important", "color: red; width: 10px !important;" },
        { "all: inherit", "all: inherit;" },
        { "color: red; all: inherit !important; color: blue; width: 1px !important", "all: inherit !important; width: 1px !important;" },
        // A plain all that comes last is written alone.
        { "color: red; all: unset", "all: unset;" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(parsed(c.input)->cssText()), c.cssText) << c.input;

    // A plain all followed by other properties writes every property.
    std::string expansion = utf8(parsed("all: initial; color: red")->cssText());
    // rfind with position 0 tests for a prefix. color keeps its own red, since it was set after
    // all, and background-color gets the initial that all stands for.
    EXPECT_EQ(expansion.rfind("color: red; background-color: initial; ", 0), 0u) << expansion;
    // direction and unicode-bidi are not covered by all. The leading space makes this look for the
    // whole name: without it flex-direction, which must be present, would match.
    EXPECT_EQ(expansion.find(" direction:"), std::string::npos);
    EXPECT_NE(expansion.find(" flex-direction:"), std::string::npos);
    EXPECT_EQ(expansion.find(" unicode-bidi:"), std::string::npos);
    EXPECT_EQ(expansion.find(" all:"), std::string::npos);
    EXPECT_NE(expansion.find("; mask-position-Y: initial; "), std::string::npos);
    // The distance from the last match to the end equals the length of the text searched for, so
    // mask-repeat is the last property written and a space follows its semicolon.
    EXPECT_EQ(expansion.size() - expansion.rfind("mask-repeat: initial; "), std::string("mask-repeat: initial; ").size());
}

TEST_F(CSSStyleDeclarationTest, NamedProperties)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // cssFloat and float name the same property, and dashed and camelCase names do too. A capital
    // first letter is unknown here: reading gives null and writing false, unlike getPropertyValue,
    // which ignores case.
    EXPECT_TRUE(declaration->setNamedProperty(str("cssFloat"), str("left")));
    EXPECT_EQ(utf8(declaration->getNamedProperty(str("float"))), "left");
    EXPECT_TRUE(declaration->setNamedProperty(str("background-color"), str("red")));
    EXPECT_EQ(utf8(declaration->getNamedProperty(str("backgroundColor"))), "red");
    EXPECT_EQ(declaration->getNamedProperty(str("BackgroundColor")), nullptr);
    EXPECT_FALSE(declaration->setNamedProperty(str("BackgroundColor"), str("blue")));
    EXPECT_TRUE(declaration->setNamedProperty(str("backgroundColor"), nullptr));
    EXPECT_FALSE(declaration->hasProperty(KeyKind::BackgroundColor));

    StringVector names;
    CSSStyleDeclaration::collectPropertyNames(names);
    // The count is fixed, so adding or removing a listed name has to be matched here.
    ASSERT_EQ(names.size(), 220u);
    EXPECT_EQ(utf8(names.front()), "color");
    EXPECT_EQ(utf8(names.back()), "maskRepeat");
    std::string all;
    // Each name gets a space after it, so searching with a space on both sides matches whole names
    // only: " d " does not match inside another name.
    for (String* name : names)
        all += utf8(name) + " ";
    for (const char* present : { " float ", " maskPositionY ", " lineClamp ", " d ", " borderRight " })
        EXPECT_NE(all.find(present), std::string::npos) << present;
    for (const char* absent : { " textAlign ", " cx ", " outlineColor ", " fontFamily ", " borderBottom ", " borderColor " })
        EXPECT_EQ(all.find(absent), std::string::npos) << absent;
}

TEST_F(CSSStyleDeclarationTest, StoragePointersFollowThePairs)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setProperty(str("width"), str("calc(1px + 2px)"));
    // The collected objects that the pairs refer to are listed here as well, so each write has to
    // add the new value's objects and drop the old value's.
    ASSERT_EQ(declaration->heapPointers().count, 1u);
    void* firstCalc = declaration->getCSSValuePair(KeyKind::Width).heapObject();
    EXPECT_TRUE(declaration->heapPointers().contains(firstCalc));
    declaration->setProperty(str("width"), str("calc(3px + 4px)"));
    EXPECT_EQ(declaration->heapPointers().count, 1u);
    EXPECT_FALSE(declaration->heapPointers().contains(firstCalc));
    declaration->setProperty(str("border-top-left-radius"), str("calc(1px + 1px) 2px"));
    // The list and the calc inside it.
    EXPECT_EQ(declaration->heapPointers().count, 3u);
    declaration->removeProperty(str("border-top-left-radius"));
    declaration->removeProperty(str("width"));
    EXPECT_EQ(declaration->heapPointers().count, 0u);
    // Once the last object is gone the array itself is given up, not just emptied.
    EXPECT_EQ(declaration->heapPointers().data, nullptr);
}

TEST_F(CSSStyleDeclarationTest, ShorthandAndStickyDispatchRefuseOtherKeys)
{
    VexaTest::LogCapture log;
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // Font and FontFamily are accepted without the log line. Color is neither a shorthand nor
    // sticky, so each of the two direct calls below returns false and logs the line, which gives
    // two.
    EXPECT_TRUE(declaration->setPropertyInternal(KeyKind::Font, "1px serif", 9, false));
    EXPECT_TRUE(declaration->setPropertyInternal(KeyKind::FontFamily, "serif", 5, false));
    EXPECT_TRUE(log.linesContaining("Keykind is not shorthand.").empty());
    EXPECT_FALSE(declaration->setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kShorthand>(KeyKind::Color, "red", 3, false));
    EXPECT_FALSE(declaration->setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kSticky>(KeyKind::Color, "red", 3, false));
    EXPECT_EQ(log.linesContaining("Keykind is not shorthand.").size(), 2u);
}

TEST_F(CSSStyleDeclarationTest, LengthsBecomePairs)
{
    // 1in becomes Fixed because an absolute unit converts to pixels, while ch and rem keep their
    // own types: they depend on a font.
    struct Case {
        const char* value;
        Length::Type type;
    } cases[] = { { "2ch", Length::Ch }, { "2rem", Length::Rem }, { "50%", Length::Percent }, { "auto", Length::Auto }, { "1in", Length::Fixed }, { "calc(1px + 1%)", Length::Calc } };
    for (const Case& c : cases) {
        Length length;
        ASSERT_TRUE(CSSStyleValuePair::valueToLength(parsed((std::string("width: ") + c.value).c_str())->getCSSValuePair(KeyKind::Width), length)) << c.value;
        EXPECT_EQ(length.type(), c.type) << c.value;
    }
}

TEST_F(CSSStyleDeclarationTest, ComputedLengthsBecomePairs)
{
    // A percent Length holds a fraction, so 0.25 is written as 25%, and a Length built without
    // arguments is auto.
    struct Case {
        Length length;
        const char* text;
    } cases[] = {
        { Length(2, Length::Ch), "2ch" },
        { Length(3, Length::Rem), "3rem" },
        { Length(1.5f, Length::Em), "1.5em" },
        { Length(4, Length::Ex), "4ex" },
        { Length(10, Length::Fixed), "10px" },
        { Length(5, Length::Vmax), "5vmax" },
        { Length(0.25f, Length::Percent), "25%" },
        { Length(), "auto" },
        { Length(7, Length::Number), "7" },
    };
    for (const Case& c : cases) {
        CSSStyleValuePair pair = CSSStyleDeclaration::lengthToCSSStyleValue(c.length);
        // The pair carries a value but no property yet; its key stays 0.
        EXPECT_EQ(pair.keyKind, 0u);
        EXPECT_EQ(utf8(CSSStyleValuePair::toString(pair)), c.text);
    }
    // The calc case goes there and back: text to pair, pair to Length, Length to pair, and the
    // text must come out unchanged.
    Length calc;
    ASSERT_TRUE(CSSStyleValuePair::valueToLength(parsed("width: calc(1px + 2%)")->getCSSValuePair(KeyKind::Width), calc));
    EXPECT_EQ(utf8(CSSStyleValuePair::toString(CSSStyleDeclaration::lengthToCSSStyleValue(calc))), "calc(1px + 2%)");
}

TEST_F(CSSStyleDeclarationTest, NonASCIICustomNames)
{
    // Style text refuses non-ASCII property names, custom ones included.
    VexaTest::LogCapture log;
    CSSStyleDeclaration* declaration = parsed("--café: 1px; --x: 2px");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--café"))), "");
    EXPECT_EQ(log.linesContaining("CSSParser: Unsupported property: --café").size(), 1u);
    // Scripts may use them; every script path finds the same entry.
    declaration->setProperty(str("--café"), str("3px"));
    // The second write must find the first entry by its non-ASCII name. A duplicate would make the
    // size 3 instead of 2, for --x and --café.
    declaration->setProperty(str("--café"), str("4px"));
    EXPECT_EQ(declaration->customProperties()->size(), 2u);
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--café"))), "4px");
    EXPECT_EQ(utf8(declaration->removeProperty(str("--café"))), "4px");
    EXPECT_EQ(declaration->customProperties()->size(), 1u);
}

TEST_F(CSSStyleDeclarationTest, ReadingCustomNamesInternsNothing)
{
    AtomicStringTable& table = AtomicStringTable::current();
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setProperty(str("--set"), str("1"));
    declaration->setProperty(str("--sét"), str("2"));
    // Measured after --set and --sét are stored, so any growth by the later check comes from the
    // reads and removals in the loop.
    size_t before = table.size();
    // One ASCII name and one that is not, so both forms of lookup are covered.
    for (const char* name : { "--never-read-a", "--nevér-read-b" }) {
        EXPECT_EQ(utf8(declaration->getPropertyValue(str(name))), "") << name;
        EXPECT_EQ(utf8(declaration->getCustomProperty(str(name))), "") << name;
        EXPECT_EQ(utf8(declaration->removeProperty(str(name))), "") << name;
    }
    EXPECT_EQ(table.size(), before);
    // The lookup returns null without adding the name; 14 is its length in bytes.
    EXPECT_EQ(findAtomicStringFromUTF8(table, "--never-read-a", 14), nullptr);

    // Names that were set are still found, by any path.
    EXPECT_EQ(findAtomicStringFromUTF8(table, "--set", 5), createAtomicStringFromUTF8(table, "--set", 5));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--sét"))), "2");
    EXPECT_EQ(utf8(declaration->removeProperty(str("--set"))), "1");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--set"))), "");
    EXPECT_EQ(declaration->customProperties()->size(), 1u);
}

TEST_F(CSSStyleDeclarationTest, ClearKeepsTheCustomPropertyMap)
{
    CSSStyleDeclaration* declaration = parsed("width: calc(1px + 1px); --a: 1");
    // clear() must empty this same map rather than replace or drop it, so the pointer is kept for
    // comparison.
    CustomPropertyMap* map = declaration->customProperties();
    declaration->clear();
    EXPECT_EQ(declaration->length(), 0u);
    EXPECT_EQ(declaration->heapPointers().count, 0u);
    EXPECT_EQ(declaration->customProperties(), map);
    EXPECT_EQ(map->size(), 0u);
    declaration->setProperty(str("--a"), str("2"));
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("--a"))), "2");
    delete declaration;
}

TEST_F(CSSStyleDeclarationTest, AddOrReplacePairKeepsOnePairPerProperty)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // Turns one word into a pair by way of updateValueForAttributeBasic and sets the key on the
    // pair after the value. push_back returns the new count, so 1 shows that the token went in.
    auto pairOf = [](KeyKind key, const char* word) {
        InlineStringVector tokens;
        EXPECT_EQ(tokens.push_back(word), 1u);
        CSSStyleValuePair pair;
        EXPECT_TRUE(updateValueForAttributeBasic(pair, nullptr, key, tokens)) << word;
        pair.setKey(key);
        return pair;
    };
    addOrReplacePair(declaration, pairOf(KeyKind::Width, "10px"));
    addOrReplacePair(declaration, pairOf(KeyKind::Height, "calc(1px + 2%)"));
    addOrReplacePair(declaration, pairOf(KeyKind::Width, "20%"));
    addOrReplacePair(declaration, pairOf(KeyKind::Height, "3px"));
    EXPECT_EQ(order(declaration), "width height");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), "20%");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("height"))), "3px");
    // The calc value's heap objects went with the value they belonged to.
    EXPECT_EQ(declaration->heapPointers().count, 0u);
    delete declaration;
}

TEST(InlineStringVector, FifthTokenMovesAllToTheOverflow)
{
    InlineStringVector tokens;
    for (const char* word : { "a", "b", "c", "d" })
        tokens.push_back(word);
    // Read before and after the fifth push: four tokens fit inside the object, and the fifth moves
    // all of them, so indexing has to switch to the new place.
    EXPECT_EQ(tokens[0], "a");
    EXPECT_EQ(tokens.push_back("e"), 5u);
    EXPECT_EQ(tokens[0], "a");
    EXPECT_EQ(tokens[4], "e");
}

TEST_F(CSSStyleDeclarationTest, AddOrReplacePairKeepsOnePairPerPropertyInPlace)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // Percentages are stored as fractions: 0.25 reads back as 25% and 1 as 100%.
    auto percentage = [](KeyKind key, float fraction) {
        CSSStyleValuePair pair;
        pair.setKey(key);
        pair.valueKind = CSSStyleValuePair::kPercentage;
        pair.setFloatValue(fraction);
        return pair;
    };
    declaration->addOrReplacePair(percentage(KeyKind::Width, 0.5f));
    declaration->addOrReplacePair(percentage(KeyKind::Height, 0.25f));
    // Unlike setProperty, replacing a pair directly does not raise the owner change count, so the
    // number taken here must still hold after the write.
    uint64_t changes = declaration->ownerChangeCount();
    declaration->addOrReplacePair(percentage(KeyKind::Width, 1));
    EXPECT_EQ(order(declaration), "width height");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("width"))), "100%");
    EXPECT_EQ(utf8(declaration->getPropertyValue(str("height"))), "25%");
    EXPECT_EQ(declaration->ownerChangeCount(), changes);

    // A replaced value's collected objects leave the list, the new ones join.
    CSSStyleDeclaration* calc = parsed("width: calc(1px + 2px)");
    // The pair comes from another declaration, so both now refer to one calc object, and this one
    // has to list it for itself.
    CSSStyleValuePair calcPair = calc->getCSSValuePair(KeyKind::Width);
    declaration->addOrReplacePair(calcPair);
    EXPECT_TRUE(declaration->heapPointers().contains(calcPair.heapObject()));
    declaration->addOrReplacePair(percentage(KeyKind::Width, 0.5f));
    EXPECT_FALSE(declaration->heapPointers().contains(calcPair.heapObject()));
    EXPECT_EQ(declaration->heapPointers().count, 0u);
}
