// The transition and animation longhands fill the style's lists: one entry
// per value, a count per property, inherit copying the parent's whole list.
#include "PropertyApplicationTestSupport.h"

#include "core/style/AnimationList.h"
#include "core/style/StylePropertyApplication.h"
#include "core/style/TimingFunction.h"

#include <cmath>
#include <cstring>

using namespace StyleTest;

namespace {

using Key = CSSStyleValuePair::KeyKind;

// Applies transition and animation declarations to a computed style and reads back the lists they
// fill. The helper parses the text into a declaration block and sends its pairs through
// applyAnimationProperty in source order, after which a test checks list items and counts. The
// style and parentStyle members carry over between calls in a test, so later text builds on
// earlier results, and a parent has to be filled before the child inherits from it.
class StyleAnimationPropertiesTest : public PropertyApplicationFixture {
protected:
    // Applies each declaration of the text to target (the div's style by
    // default), in order.
    void applyAnimation(const char* text, ComputedStyle* target = nullptr)
    {
        CSSStyleDeclaration* block = declarations(text);
        // A fatal assertion in a void helper returns from the helper alone. The calling test runs
        // on, so its own checks may fail as well after text that gives no block.
        ASSERT_TRUE(block) << text;
        // The parent is whatever parentStyle points to at the time of the call, so a test can swap
        // the member to change what inherit reads.
        PropertyApplication application { *div->styleResolver(), div, nullptr, target ? target : style, parentStyle, false };
        for (uint32_t i = 0; i < block->length(); ++i)
            applyAnimationProperty(application, block->pairAt(i));
    }
};

TEST_F(StyleAnimationPropertiesTest, ListsRepeatPerProperty)
{
    applyAnimation("transition-property: opacity, color; transition-duration: 1s, 2s");
    TransitionList* list = style->transitions();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->propertyCount, 2u);
    EXPECT_EQ(list->durationCount, 2u);
    // Items exist for both layers although no timing function was declared; the count tells
    // declared values from defaults.
    EXPECT_EQ(list->timingFunctionCount, 0u);
    EXPECT_EQ(list->items[0].property, 104u);
    EXPECT_EQ(list->items[1].property, 1u);
    EXPECT_EQ(list->items[0].duration.toTimeValue(), 1000);
    EXPECT_EQ(list->items[1].duration.toTimeValue(), 2000);
    EXPECT_EQ(list->items[1].delay.toTimeValue(), 0);

    // A later declaration replaces the property's list.
    applyAnimation("transition-property: all");
    EXPECT_EQ(list->propertyCount, 1u);
    EXPECT_EQ(list->items[0].property, 139u);
    EXPECT_EQ(list->durationCount, 2u);

    // The first time in the shorthand is the duration, the second the delay: 3s gives 3000 and
    // 250ms gives 250.
    applyAnimation("transition: width 3s ease-in 250ms");
    EXPECT_EQ(list->items[0].property, 41u);
    EXPECT_EQ(list->items[0].duration.toTimeValue(), 3000);
    EXPECT_EQ(list->items[0].delay.toTimeValue(), 250);
    ASSERT_TRUE(list->items[0].timingFunction);
    EXPECT_TRUE(TimingFunction::equals(list->items[0].timingFunction, createCubicBezier(2)));
}

TEST_F(StyleAnimationPropertiesTest, InheritCopiesTheWholeList)
{
    applyAnimation("transition: opacity 1s, color 2s 500ms", parentStyle);
    applyAnimation("transition-property: inherit; transition-duration: inherit; transition-delay: inherit");
    TransitionList* list = style->transitions();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->propertyCount, 2u);
    EXPECT_EQ(list->durationCount, 2u);
    EXPECT_EQ(list->items[1].property, 1u);
    EXPECT_EQ(list->items[1].duration.toTimeValue(), 2000);
    EXPECT_EQ(list->items[1].delay.toTimeValue(), 500);
    EXPECT_TRUE(parentStyle->childHasExplicitInheritance());

    // Without a parent list: the initial value, once.
    ComputedStyle* fresh = new ComputedStyle;
    keep(fresh);
    parentStyle = new ComputedStyle;
    keep(parentStyle);
    // With neither list on the new parent, each inherit still has to count one entry, so the
    // child's lists exist and can be read below.
    applyAnimation("transition-duration: inherit; animation-name: inherit", fresh);
    EXPECT_EQ(fresh->transitions()->durationCount, 1u);
    EXPECT_EQ(fresh->transitions()->items[0].duration.toTimeValue(), 0);
    EXPECT_EQ(fresh->animations()->nameCount, 1u);
}

TEST_F(StyleAnimationPropertiesTest, AnimationLonghands)
{
    // Two names but one value for each other property, so those values are checked on item 0. The
    // keywords are stored as numbers: alternate 2, both 3, paused 1.
    applyAnimation("animation-name: spin, fade; animation-iteration-count: infinite; animation-direction: alternate;"
          "animation-fill-mode: both; animation-play-state: paused; animation-duration: 2s");
    AnimationList* list = style->animations();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->nameCount, 2u);
    EXPECT_TRUE(list->items[1].name->equals("fade"));
    EXPECT_TRUE(std::isinf(list->items[0].iterationCount));
    EXPECT_EQ(list->items[0].direction, 2u);
    EXPECT_EQ(list->items[0].fillMode, 3u);
    EXPECT_EQ(list->items[0].playState, 1u);
    EXPECT_EQ(list->items[0].duration.toTimeValue(), 2000);

    applyAnimation("animation-name: initial");
    EXPECT_EQ(list->nameCount, 1u);
    EXPECT_TRUE(list->items[0].name->equals("none"));
}

} // namespace
