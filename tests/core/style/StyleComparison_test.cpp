/*
 * Checks how two computed styles are compared: which bits the comparison returns and which entries
 * it marks in an array indexed by property. Each table case has one setup function for the old
 * style and one for the new, and the parameterized test runs them on two fresh styles before
 * comparing. The setups are small closures that can be chained, and they write to a style either
 * through its setters or by parsing and applying a declaration. A last test fills the output
 * arrays with a non-zero value first, to see that unchanged entries are written as well.
 */
#include "StyleTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/StylePropertyApplication.h"

#include <cstring>
#include <functional>
#include <set>

using namespace StyleTest;

namespace {

using Setup = std::function<void(ComputedStyle&, Element*)>;

// Applies one transform or visual-effect declaration to the style.
void declare(ComputedStyle& style, Element* element, CSSStyleValuePair::KeyKind key, const char* value)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
    // A failed ASSERT leaves only this helper, so the calling test goes on with the style
    // unchanged and reports a mismatch as well.
    ASSERT_TRUE(declaration->setPropertyInternal(key, value, std::strlen(value), false)) << value;
    PropertyApplication application { *element->styleResolver(), element, nullptr, &style, nullptr, false };
    // Only the first pair of the declaration is applied, so a case should use a value that parses
    // to a single pair.
    applyEffectProperty(application, declaration->pairAt(0));
}

Setup transform(const char* value)
{
    // The closure keeps the pointer and not the text, and it runs long after the table is built,
    // so callers must pass string literals or other text that lives as long.
    return [value](ComputedStyle& style, Element* element) {
        declare(style, element, CSSStyleValuePair::KeyKind::Transform, value);
    };
}

Setup opacity(const char* value)
{
    return [value](ComputedStyle& style, Element* element) {
        declare(style, element, CSSStyleValuePair::KeyKind::Opacity, value);
    };
}

Setup both(Setup first, Setup second)
{
    // Both setups are copied into the closure and run in order on the same style, so the second
    // builds on what the first left.
    return [first, second](ComputedStyle& style, Element* element) {
        first(style, element);
        second(style, element);
    };
}

// These constants must stay above the case table: objects in one source file are initialized in
// the order of their definitions, and the table copies them while it is being built.
const Setup nothing = [](ComputedStyle&, Element*) { };
// Gives the style a shared block of its own with no value changed. That alone counts as no
// difference, as the TextShadowOneBlockNoShadows case shows.
const Setup sharedBlock = [](ComputedStyle& style, Element*) { style.ensureUniqueSharedData(); };
// Creates the outline record with its initial width. A missing record compares like one of 2px, so
// this one, left as created, already differs from a style without an outline.
const Setup outline = [](ComputedStyle& style, Element*) { style.ensureRecord<OutlineData>(RareDataKind::Outline); };
const Setup red = [](ComputedStyle& style, Element*) { style.setColor(Color(255, 0, 0, 255)); };

Setup overflow(uint32_t x, uint32_t y)
{
    return [x, y](ComputedStyle& style, Element*) {
        style.setOverflowX(x);
        style.setOverflowY(y);
    };
}

Setup animationNames(std::vector<const char*> names)
{
    return [names](ComputedStyle& style, Element*) {
        AnimationList* list = style.ensureAnimations();
        // The entries must exist before the loop writes names into them.
        list->growEntries(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            list->items[i].name = String::fromUTF8(names[i]);
        // The name count is kept apart from the entries, so growing the list does not set it.
        list->nameCount = names.size();
    };
}

Setup shadow(float spread, bool inset)
{
    return [spread, inset](ComputedStyle& style, Element*) {
        ShadowData data;
        // The offsets and the blur are the same in every shadow, so two of them differ only in
        // spread or inset.
        data.offsetX = data.offsetY = data.blur = pxLength(1);
        data.spread = pxLength(spread);
        data.inset = inset;
        style.setBoxShadow(&data, 1);
    };
}

Setup sharedFlag(uint32_t bit)
{
    // Creating the block gives no difference by itself, so what these cases report comes from the
    // flag bit alone.
    return [bit](ComputedStyle& style, Element*) { style.ensureUniqueSharedData()->m_flags |= bit; };
}

Setup rareLength(RareDataKind kind, Length length)
{
    return [kind, length](ComputedStyle& style, Element*) { *style.ensureLength(kind) = length; };
}

Setup rareText(RareDataKind kind, const char* text)
{
    return [kind, text](ComputedStyle& style, Element*) { style.replaceRareData(kind, String::fromUTF8(text)); };
}

struct ComparisonCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    Setup oldStyle;
    Setup newStyle;
    // The whole mask is compared, so an extra bit fails the case just as a missing one does.
    uint32_t bits;
    // The exact set of marked indexes; an empty set demands that nothing is marked.
    std::set<uint32_t> marks;
};

class StyleComparisonTest : public StyleFixture, public ::testing::WithParamInterface<ComparisonCase> { };

TEST_P(StyleComparisonTest, GivesTheBitsAndMarksTheProperties)
{
    const ComparisonCase& test = GetParam();
    auto* oldStyle = new ComputedStyle;
    auto* newStyle = new ComputedStyle;
    test.oldStyle(*oldStyle, div);
    test.newStyle(*newStyle, div);
    // Starts at zero so that every non-zero entry found below was written by this comparison.
    uint8_t changed[kChangedPropertyCount] = {};
    // The order of the two styles matters: the table describes a change from old to new, and
    // adding a value need not give the same bits as removing it.
    EXPECT_EQ(oldStyle->compare(newStyle, changed), test.bits);
    std::set<uint32_t> marks;
    // Collecting the indexes in a set lets a failure print the expected and the actual marks side
    // by side.
    for (uint32_t i = 0; i < kChangedPropertyCount; ++i) {
        if (changed[i])
            marks.insert(i);
    }
    EXPECT_EQ(marks, test.marks);
}

// Bits add up when a change has several effects. Opacity from 1 to 0.5 gives 0x08 and from 0.5 to
// 0.4 gives 0x10; reaching 0 adds 0x20, so 0.5 to 0 gives 0x30 and 1 to 0 gives 0x28. The color
// cases show that a missing block or record can add marks: red alone marks 1, 147 and 185, but 185
// goes once both styles have a shared block, and 147 once both also have an outline.
const ComparisonCase kCases[] = {
    { "Equal", nothing, nothing, 0, {} },
    { "ColorWithBlocksAndOutlines", both(sharedBlock, outline), both(both(sharedBlock, outline), red), 0x21, { 1 } },
    { "ColorWithBlocks", sharedBlock, both(sharedBlock, red), 0x21, { 1, 147 } },
    { "ColorAlone", nothing, red, 0x21, { 1, 147, 185 } },
    { "OpacityLeavingOne", nothing, opacity("0.5"), 0x08, { 104 } },
    { "OpacityBelowOne", opacity("0.5"), opacity("0.4"), 0x10, { 104 } },
    { "OpacityReachingZero", opacity("0.5"), opacity("0"), 0x30, { 104 } },
    { "OpacityOneToZero", nothing, opacity("0"), 0x28, { 104 } },
    { "OverflowAutoToVisibleBesideHidden", overflow(2, 1), overflow(0, 1), 0, {} },
    { "OverflowAutoToVisible", overflow(2, 0), overflow(0, 0), 0x04, { 100 } },
    { "OverflowBothAxes", overflow(1, 1), overflow(3, 3), 0x04, { 100, 101 } },
    { "FloatNotDisplay",
        [](ComputedStyle& style, Element*) { style.setDisplay(ComputedStyle::Inline); },
        [](ComputedStyle& style, Element*) {
            // Float and display both change here, but only mark 55 is expected, so the display
            // change must not be marked beside the float.
            style.setFloating(ComputedStyle::FloatLeft);
            style.setDisplay(ComputedStyle::Block);
        },
        0x02, { 55 } },
    { "RotationAngle", transform("rotate(10deg)"), transform("rotate(20deg)"), 0x10, { 95 } },
    { "TranslationRemoved", transform("translate(10px)"), nothing, 0x08, { 95 } },
    { "RotationRemoved", transform("rotate(10deg)"), nothing, 0x18, { 95 } },
    { "TranslationUnit", transform("translate(10px)"), transform("translate(10%)"), 0x10, { 95 } },
    { "TranslationCount", transform("translate(10px)"), transform("translate(10px) translate(1px)"), 0x10, { 95 } },
    { "RotationOrigin", transform("rotate(10deg, 1px, 0)"), transform("rotate(10deg, 2px, 0)"), 0x10, { 95 } },
    { "BackgroundPositionWithoutImages", nothing,
        [](ComputedStyle& style, Element*) { style.ensureBackgroundData()->setPositionX(pxLength(5), 0); }, 0, {} },
    { "BackgroundRepeatBeyondTheImages",
        [](ComputedStyle& style, Element*) {
            BackgroundData* background = style.ensureBackgroundData();
            background->setImage(StyleImageValue::createURL(String::fromUTF8("a.png")), 0);
            background->setRepeatX(0, 0);
            // The second layer has a repeat value but no image. The new style lacks this value,
            // and the case expects no difference, so layers past the last image must not count.
            background->setRepeatX(1, 1);
        },
        [](ComputedStyle& style, Element*) {
            BackgroundData* background = style.ensureBackgroundData();
            background->setImage(StyleImageValue::createURL(String::fromUTF8("a.png")), 0);
            background->setRepeatX(0, 0);
        },
        0, {} },
    { "BackgroundImage", nothing,
        [](ComputedStyle& style, Element*) {
            style.ensureBackgroundData()->setImage(StyleImageValue::createURL(String::fromUTF8("a.png")), 0);
        },
        0x20, { 4 } },
    { "BackgroundColor", nothing, [](ComputedStyle& style, Element*) { style.ensureBackgroundData()->color = Color(1, 2, 3, 255); },
        0x20, { 3 } },
    { "EmptyCounterResetAgainstNone", nothing,
        [](ComputedStyle& style, Element*) { style.ensureRecord<CounterDirectives>(RareDataKind::CounterReset); }, 0x02, { 16 } },
    { "MarginLeft", nothing, [](ComputedStyle& style, Element*) { style.setMarginLeft(pxLength(4)); }, 0x04, { 32 } },
    { "LaterAnimationName", animationNames({ "a", "b" }), animationNames({ "a", "c" }), 0, {} },
    { "FirstAnimationName", animationNames({ "a" }), animationNames({ "b" }), 0x01, { 203 } },
    { "AnimationAppears", nothing, animationNames({ "a" }), 0x01, { 203, 242 } },
    { "WillChangeAlone", nothing, rareText(RareDataKind::WillChange, "transform"), 0, {} },
    // Settled points.
    { "ShadowSpread", shadow(1, false), shadow(2, false), 0x20, { 108 } },
    { "ShadowInset", shadow(1, false), shadow(1, true), 0x20, { 108 } },
    { "ShadowAppears", nothing, shadow(1, false), 0x30, { 108 } },
    { "ZIndexAutoAgainstZero", nothing,
        [](ComputedStyle& style, Element*) {
            // No number is written to the entry, so this case sets an automatic z-index against
            // one that is merely present.
            style.ensureRareData(RareDataKind::ZIndex);
            style.setHasZIndex(true);
        },
        0x28, { 102 } },
    { "MissingOutlineIsTwoPixels", nothing,
        [](ComputedStyle& style, Element*) { style.ensureRecord<OutlineData>(RareDataKind::Outline)->width = pxLength(2); }, 0, {} },
    { "NewOutlineIsThreePixels", nothing, outline, 0x20, { 149 } },
    { "TextShadowOneBlockNoShadows", nothing, sharedBlock, 0, {} },
    { "TextShadowOneBlock", nothing,
        [](ComputedStyle& style, Element*) {
            ShadowData data;
            // Only the horizontal offset is set. Since a shared block without shadows gives no
            // difference, the bits and mark 93 come from the shadow itself.
            data.offsetX = pxLength(1);
            TextShadowVector::assign(style, &data, 1);
        },
        0x21, { 93 } },
    // Inherited and shared-block values reach the children.
    { "WordSpacing", nothing, [](ComputedStyle& style, Element*) { style.setWordSpacing(pxLength(2)); }, 0x05, { 20 } },
    { "CaretColor", sharedBlock,
        [](ComputedStyle& style, Element*) { style.ensureUniqueSharedData()->m_caretColor = Color(0, 0, 255, 255); }, 0x21, { 185 } },
    { "Hyphens", nothing, sharedFlag(1u << 3), 0x05, { 188 } },
    { "WordBreak", nothing, sharedFlag(1u << 8), 0x05, { 190 } },
    { "TextUnderlinePosition", nothing, sharedFlag(1u << 11), 0x21, { 53 } },
    // Properties that used to give no bit.
    { "Content", nothing, [](ComputedStyle& style, Element*) { style.addContentText(String::fromUTF8("x")); }, 0x02, { 107 } },
    { "ContentText",
        [](ComputedStyle& style, Element*) { style.addContentText(String::fromUTF8("x")); },
        [](ComputedStyle& style, Element*) { style.addContentText(String::fromUTF8("y")); }, 0x02, { 107 } },
    { "SameContentText",
        [](ComputedStyle& style, Element*) { style.addContentText(String::fromUTF8("x")); },
        [](ComputedStyle& style, Element*) { style.addContentText(String::fromUTF8("x")); }, 0, {} },
    { "ObjectFit", nothing,
        [](ComputedStyle& style, Element* element) { declare(style, element, CSSStyleValuePair::KeyKind::ObjectFit, "cover"); },
        0x20, { 98 } },
    { "ObjectPosition", nothing,
        [](ComputedStyle& style, Element* element) { declare(style, element, CSSStyleValuePair::KeyKind::ObjectPosition, "left top"); },
        0x20, { 99 } },
    { "ClipPath", nothing,
        [](ComputedStyle& style, Element* element) { declare(style, element, CSSStyleValuePair::KeyKind::ClipPath, "url(#c)"); },
        0x20, { 171 } },
    { "LineClamp", nothing, rareLength(RareDataKind::LineClamp, pxLength(3)), 0x04, { 195 } },
    { "GridRowStart", nothing, rareText(RareDataKind::GridRowStart, "2"), 0x04, { 176 } },
    { "GridColumnEnd", rareText(RareDataKind::GridColumnEnd, "2"), rareText(RareDataKind::GridColumnEnd, "3"), 0x04, { 179 } },
    { "MaskType", nothing, [](ComputedStyle& style, Element*) { style.ensureMaskLayers()->setMaskType(1); }, 0x20, { 162 } },
    { "SvgX", nothing, rareLength(RareDataKind::X, pxLength(5)), 0x24, { 122 } },
    { "SvgR", nothing, rareLength(RareDataKind::R, pxLength(5)), 0x24, { 128 } },
    { "SvgPath", rareText(RareDataKind::D, "M0 0"), rareText(RareDataKind::D, "M1 1"), 0x24, { 196 } },
};

// The case name replaces the running number, so a failure shows up under a name such as Equal or
// MarginLeft.
INSTANTIATE_TEST_SUITE_P(Cases, StyleComparisonTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ComparisonCase>& info) { return std::string(info.param.name); });

TEST_F(StyleFixture, SideGroupsStoreEveryMarkAndLayerMarksAreReset)
{
    auto* oldStyle = new ComputedStyle;
    auto* newStyle = new ComputedStyle;
    newStyle->setMarginLeft(pxLength(4));
    uint8_t changed[kChangedPropertyCount];
    // The value 7 is neither a mark nor a cleared entry, so a 0 found afterwards must have been
    // stored by the comparison.
    std::memset(changed, 7, sizeof(changed));
    oldStyle->compare(newStyle, changed);
    EXPECT_EQ(changed[29], 0);
    EXPECT_EQ(changed[30], 0);
    EXPECT_EQ(changed[31], 0);
    // Only the left margin differs, which is index 32 as in the MarginLeft case; the three entries
    // before it must be reset to 0 and not skipped.
    EXPECT_EQ(changed[32], 1);

    uint8_t marks[9];
    std::memset(marks, 7, sizeof(marks));
    // Missing layers against freshly created ones count as equal, so the result is false. All nine
    // marks must still be overwritten, or a caller reusing the array would read old values.
    EXPECT_FALSE(compareBackgroundLayers(
        nullptr, newStyle->ensureBackgroundData(), marks, marks + 1, marks + 2, marks + 3, marks + 4, marks + 5, marks + 6, marks + 7, marks + 8));
    for (uint8_t mark : marks)
        EXPECT_EQ(mark, 0);
}

} // namespace
