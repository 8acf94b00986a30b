/*
 * Parses effect properties from text, applies them one at a time to a bare style and checks what
 * lands in its rare data. Values go through apply(), which turns a property and its text into one
 * declaration pair and hands that to applyEffectProperty() with style and parentStyle;
 * applyToParent() swaps the two pointers so the same path fills the parent. Both styles live for a
 * whole test, so a value stays until a later one replaces it, and an inherit case needs its parent
 * value applied first.
 */
#include "StyleTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/style/FilterFunction.h"
#include "core/style/StylePropertyApplication.h"
#include "core/style/StyleTransformGroup.h"

#include <cstring>

using namespace StyleTest;

namespace {

using Key = CSSStyleValuePair::KeyKind;

class StyleEffectPropertiesTest : public StyleFixture {
protected:
    void SetUp() override
    {
        StyleFixture::SetUp();
        parentStyle = new ComputedStyle;
        body->setComputedStyle(parentStyle);
        style = new ComputedStyle;
    }

    // Applies "property: value" to style, inheriting from parentStyle.
    void apply(Key key, const char* value)
    {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(div);
        // A failed ASSERT returns from this helper alone: the test body carries on with style
        // unchanged.
        ASSERT_TRUE(declaration->setPropertyInternal(key, value, std::strlen(value), false)) << value;
        // pairAt(0) stands for the whole declaration below, so a value that expands into several
        // pairs cannot be tested through here.
        ASSERT_EQ(declaration->length(), 1u) << value;
        PropertyApplication application { *div->styleResolver(), div, nullptr, style, parentStyle, false };
        applyEffectProperty(application, declaration->pairAt(0));
    }

    // Applies to the parent style, as the parent's own cascade would.
    void applyToParent(Key key, const char* value)
    {
        // Only the pointers trade places, so body keeps the same parent object. While they are
        // swapped, an inherit would read the child's style. A failed ASSERT inside apply() still
        // comes back here, and the second swap runs.
        std::swap(style, parentStyle);
        apply(key, value);
        std::swap(style, parentStyle);
    }

    std::string origin() const
    {
        auto* cell = style->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin);
        if (!cell || !cell->data)
            return "none";
        return lengthText(cell->data->x) + " " + lengthText(cell->data->y) + " " + lengthText(cell->data->z);
    }

    // object-position shares its record with object-fit, so "none" means that neither property has
    // created one.
    std::string objectPosition() const
    {
        auto* data = style->rareRecord<ObjectFitData>(RareDataKind::ObjectFit);
        if (!data)
            return "none";
        return lengthText(data->objectPositionX) + " | " + lengthText(data->objectPositionY);
    }

    // Opacity is a number in the entry itself, not a record. A missing entry reads as 1, so this
    // cannot tell an absent entry from a stored 1.
    float opacity() const
    {
        const ComputedStyleRareDataEntry* entry = style->findRareData(RareDataKind::Opacity);
        return entry ? entry->payload.value() : 1.0f;
    }

    ComputedStyle* parentStyle { nullptr };
    ComputedStyle* style { nullptr };
};

TEST_F(StyleEffectPropertiesTest, TransformReplacesOrInheritsTheGroup)
{
    apply(Key::Transform, "translate(1px)");
    ASSERT_NE(style->transformsFor(nullptr), nullptr);
    apply(Key::Transform, "none");
    EXPECT_EQ(style->transformsFor(nullptr), nullptr);

    apply(Key::Transform, "inherit");
    ASSERT_NE(style->transformsFor(nullptr), nullptr) << "an empty group under a parent without one";
    EXPECT_EQ(style->transformsFor(nullptr)->functions.size(), 0u);
    EXPECT_TRUE(parentStyle->childHasExplicitInheritance());

    applyToParent(Key::Transform, "rotate(5deg) scale(2)");
    apply(Key::Transform, "inherit");
    StyleTransformDataGroup* group = style->transformsFor(nullptr);
    ASSERT_NE(group, nullptr);
    // Inherit gives the child a group of its own, with both functions and the rotate flag, where
    // an inherited filter shares the parent's list.
    EXPECT_NE(group, parentStyle->transformsFor(nullptr));
    EXPECT_EQ(group->functions.size(), 2u);
    EXPECT_TRUE(group->hasRotateOrSkew);
}

TEST_F(StyleEffectPropertiesTest, TransformOriginItems)
{
    struct Case {
        const char* value;
        const char* stored;
    };
    // A keyword goes to its axis: "10px top" stores y as 0%, and "right bottom" gives 100% on
    // both. One "center" fills x and y, and a z left out is 0px.
    const Case cases[] = {
        { "10px top", "10px 0% 0px" },
        { "top left", "0% 0% 0px" },
        { "10px 20px", "10px 20px 0px" },
        { "right bottom 4px", "100% 100% 4px" },
        { "center", "50% 50% 0px" },
        { "initial", "50% 50% 0px" },
    };
    for (const Case& test : cases) {
        apply(Key::TransformOrigin, test.value);
        EXPECT_EQ(origin(), test.stored) << test.value;
    }
    // z is auto here while "initial" stores 0px, so inheriting from a parent without an origin
    // differs from the initial value.
    apply(Key::TransformOrigin, "inherit");
    EXPECT_EQ(origin(), "50% 50% auto") << "a parent without an origin";
    applyToParent(Key::TransformOrigin, "1px 2px 3px");
    apply(Key::TransformOrigin, "inherit");
    EXPECT_EQ(origin(), "1px 2px 3px");
}

TEST_F(StyleEffectPropertiesTest, OpacityIsClamped)
{
    // The expected values are exact in binary, so comparing the floats for equality is sound.
    const std::pair<const char*, float> cases[] = { { "1.5", 1 }, { "-0.2", 0 }, { "0.25", 0.25f }, { "initial", 1 } };
    for (const auto& test : cases) {
        apply(Key::Opacity, test.first);
        EXPECT_EQ(opacity(), test.second) << test.first;
    }
    applyToParent(Key::Opacity, "0.5");
    apply(Key::Opacity, "inherit");
    EXPECT_EQ(opacity(), 0.5f);
}

TEST_F(StyleEffectPropertiesTest, ObjectPositionEdgesAndUnset)
{
    // The edges may come vertical first: "right 5px" still sets x. An offset from the far edge
    // becomes 100% minus the offset, one from left or top is stored plainly.
    apply(Key::ObjectPosition, "bottom 10px right 5px");
    EXPECT_EQ(objectPosition(), "calc(-5px + 100%) | calc(-10px + 100%)");
    apply(Key::ObjectPosition, "right 10px bottom 20%");
    // Both percentages are kept as terms: bottom 20% is not folded into 80%.
    EXPECT_EQ(objectPosition(), "calc(-10px + 100%) | calc(-20% + 100%)");
    apply(Key::ObjectPosition, "left 3px top 4px");
    EXPECT_EQ(objectPosition(), "3px | 4px");
    apply(Key::ObjectPosition, "right top");
    EXPECT_EQ(objectPosition(), "100% | 0%");

    applyToParent(Key::ObjectPosition, "1px 2px");
    EXPECT_FALSE(parentStyle->childHasExplicitInheritance());
    apply(Key::ObjectPosition, "unset");
    // Unset takes the parent's position, not the initial 50%; object-fit below goes back to 0
    // instead, although its parent holds 4.
    EXPECT_EQ(objectPosition(), "1px | 2px");
    EXPECT_TRUE(parentStyle->childHasExplicitInheritance()) << "unset reads the parent, so it is marked";
    apply(Key::ObjectPosition, "initial");
    EXPECT_EQ(objectPosition(), "50% | 50%");
}

TEST_F(StyleEffectPropertiesTest, ObjectFitKeywords)
{
    apply(Key::ObjectFit, "cover");
    EXPECT_EQ(style->rareRecord<ObjectFitData>(RareDataKind::ObjectFit)->objectFit, 2);
    applyToParent(Key::ObjectFit, "scale-down");
    apply(Key::ObjectFit, "inherit");
    EXPECT_EQ(style->rareRecord<ObjectFitData>(RareDataKind::ObjectFit)->objectFit, 4);
    apply(Key::ObjectFit, "unset");
    EXPECT_EQ(style->rareRecord<ObjectFitData>(RareDataKind::ObjectFit)->objectFit, 0);
}

TEST_F(StyleEffectPropertiesTest, FilterInheritSharesTheParentsList)
{
    auto filterOf = [](const ComputedStyle* of) {
        const ComputedStyleRareDataEntry* entry = of->findRareData(RareDataKind::Filter);
        return entry ? entry->record() : nullptr;
    };
    apply(Key::Filter, "blur(2px)");
    ASSERT_NE(filterOf(style), nullptr);
    EXPECT_EQ(static_cast<FilterFunctionList*>(filterOf(style))->size(), 1u);
    apply(Key::Filter, "none");
    EXPECT_EQ(filterOf(style), nullptr);

    applyToParent(Key::Filter, "blur(1px) grayscale(1)");
    apply(Key::Filter, "inherit");
    EXPECT_EQ(filterOf(style), filterOf(parentStyle));
    parentStyle->removeRareData(RareDataKind::Filter);
    // The style still points at the list it shared a moment ago, so inheriting from a parent
    // without one must remove it.
    apply(Key::Filter, "inherit");
    EXPECT_EQ(filterOf(style), nullptr);
}

TEST_F(StyleEffectPropertiesTest, ClipAndClipPath)
{
    apply(Key::Clip, "rect(1px, 2px, 3px, 4px)");
    auto* clip = style->rareRecord<ClipRect>(RareDataKind::Clip);
    ASSERT_NE(clip, nullptr);
    // Index 3 is the fourth argument of rect(), the left side.
    EXPECT_EQ(lengthText(clip->sides[3]), "4px");
    apply(Key::Clip, "auto");
    EXPECT_EQ(style->rareRecord<ClipRect>(RareDataKind::Clip), nullptr);

    auto clipPath = [](const ComputedStyle* of) -> std::string {
        const ComputedStyleRareDataEntry* entry = of->findRareData(RareDataKind::ClipPath);
        return entry ? static_cast<String*>(entry->record())->toUTF8String() : "no entry";
    };
    apply(Key::ClipPath, "url(#c)");
    EXPECT_EQ(clipPath(style), "#c");
    applyToParent(Key::ClipPath, "url(#shape)");
    apply(Key::ClipPath, "inherit");
    EXPECT_EQ(clipPath(style), "#shape");
    apply(Key::ClipPath, "initial");
    EXPECT_EQ(clipPath(style), "");
}

} // namespace
