/*
 * Exercises the style data that keeps one entry per comma-separated value: background and mask
 * layers, transitions and animations. Writing to an entry past the end first grows the storage and
 * fills the new entries with defaults, while separate counts record how many values of a property
 * were really set. The tests check those defaults and counts, the rule that decides whether an
 * animation entry is active, and that entries moved to a larger array keep what they own.
 */
#include "StyleTestSupport.h"

#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/StyleUtil.h"
#include "core/style/TimingFunction.h"

#include <gc.h>

#include <cmath>

using namespace StyleTest;

namespace {

class LayeredListsTest : public StyleFixture { };

TEST_F(LayeredListsTest, BackgroundLayersStartAtZeroPercentMaskLayersAtAuto)
{
    ComputedStyle* style = new ComputedStyle;
    // Setting layer 2 creates layers 0 to 2, and the count for the x position rises to 3 even
    // though layers 0 and 1 still read the default. The image count stays 0 because no image was
    // set.
    setBackgroundLayerPositionX(style, pxLength(10), 2);
    BackgroundData* background = style->backgroundData();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->layerCount(), 3u);
    EXPECT_EQ(background->positionXCount(), 3u);
    EXPECT_EQ(background->imageCount(), 0u);
    EXPECT_EQ(lengthText(background->positionX(0)), "0%");
    EXPECT_EQ(lengthText(background->positionY(1)), "0%");
    EXPECT_EQ(lengthText(background->positionX(2)), "10px");
    EXPECT_EQ(background->origin(0), 1u) << "padding-box";
    EXPECT_EQ(background->clip(0), 0u) << "border-box";

    setMaskLayerPositionY(style, pxLength(3), 1);
    BackgroundLayerList* mask = style->maskLayers();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(lengthText(mask->positionX(0)), "auto");
    EXPECT_EQ(lengthText(mask->positionX(1)), "auto");
    EXPECT_EQ(lengthText(mask->positionY(1)), "3px");
    // This reaches more than a layer numbered 2: layer 0, which read auto until now, reads 0%
    // afterwards.
    mask->clearPositionX(2);
    EXPECT_EQ(lengthText(mask->positionX(0)), "0%");
}

TEST_F(LayeredListsTest, BackgroundSettersGrowTheLayersAndRaiseOnlyTheirCount)
{
    ComputedStyle* style = new ComputedStyle;
    BackgroundData* background = style->ensureBackgroundData();
    EXPECT_EQ(background->color, Color());
    EXPECT_FALSE(background->colorIsCurrentColor);
    // The value comes first and the layer index second, here and in the setters below.
    background->setSizeKeyword(BackgroundLayer::Cover, 1);
    EXPECT_EQ(background->layerCount(), 2u);
    EXPECT_EQ(background->sizeCount(), 2u);
    EXPECT_TRUE(background->hasSizeLengths(0));
    EXPECT_EQ(lengthText(background->sizeLengths(0).width), "auto");
    // Index 4 makes five layers in storage for eight; the spare room is not part of layerCount.
    background->setAttachment(1, 4);
    background->setClip(2, 0);
    // Layers 0 to 2 keep the default origin 1 and layer 3 takes 0. The counts differ per property:
    // 5 attachments, 4 origins, 1 clip, and still 2 sizes from before.
    background->setOrigin(0, 3);
    EXPECT_EQ(background->layerCount(), 5u);
    EXPECT_EQ(background->layerCapacity(), 8u);
    EXPECT_EQ(background->attachmentCount(), 5u);
    EXPECT_EQ(background->clipCount(), 1u);
    EXPECT_EQ(background->originCount(), 4u);
    EXPECT_EQ(background->sizeCount(), 2u);
    EXPECT_EQ(background->attachment(4), 1u);
    EXPECT_EQ(background->origin(2), 1u);
    EXPECT_EQ(background->origin(3), 0u);
    EXPECT_EQ(style->ensureBackgroundData(), background);
}

TEST_F(LayeredListsTest, NewTransitionAndAnimationEntriesHoldTheirDefaults)
{
    ComputedStyle* style = new ComputedStyle;
    TransitionList* transitions = style->ensureTransitions();
    // growEntries sets how many entries exist, not how far to extend. A new transition has no
    // timing function, whereas a new animation below owns an "ease" curve.
    transitions->growEntries(1);
    ASSERT_EQ(transitions->items.size(), 1u);
    EXPECT_EQ(transitions->items[0].property, 139u);
    EXPECT_EQ(transitions->items[0].timingFunction, nullptr);
    EXPECT_EQ(transitions->items[0].duration.toTimeValue(), 0);
    EXPECT_EQ(transitions->items[0].delay.unit(), CSSTime::Ms);

    AnimationList* animations = style->ensureAnimations();
    animations->growEntries(2);
    ASSERT_EQ(animations->items.size(), 2u);
    EXPECT_EQ(animations->items.capacity(), 4u);
    const AnimationItem& first = animations->items[0];
    EXPECT_TRUE(first.name->isEmpty());
    EXPECT_EQ(first.iterationCount, 1.0f);
    ASSERT_NE(first.timingFunction, nullptr);
    EXPECT_NE(first.timingFunction, animations->items[1].timingFunction) << "every entry gets its own curve";
    EXPECT_EQ(first.timingFunction->toString()->toUTF8String(), "ease");
    // Growing creates entries but sets no names, so whoever fills them in has to raise the counts
    // as well.
    EXPECT_EQ(animations->nameCount, 0u);
}

TEST_F(LayeredListsTest, IsActiveAt)
{
    // These cases depend on a keyframe pointer being present and not on what it points to, so a
    // raw collected block will do.
    auto* keyframes = reinterpret_cast<KeyframeData*>(GC_MALLOC(16));
    // A null name or a negative duration ends its list, so { -1, -1 } means no duration at all.
    // Unlisted members of expected are false.
    struct Case {
        const char* names[3];
        double durationsMs[2];
        bool withKeyframes;
        bool expected[3];
    } cases[] = {
        { { "none", nullptr, nullptr }, { 1000, -1 }, true, { false } },
        { { "NONE", nullptr, nullptr }, { 1000, -1 }, true, { false } },
        { { "spin", nullptr, nullptr }, { 0, -1 }, true, { false } },
        { { "spin", nullptr, nullptr }, { -1, -1 }, true, { false } },
        { { "spin", nullptr, nullptr }, { 1000, -1 }, false, { false } },
        { { "a", "b", "c" }, { 1000, -1 }, true, { true, true, true } },
        { { "a", "b", "c" }, { 1000, 0 }, true, { true, false, true } },
    };
    for (const Case& c : cases) {
        auto* list = new AnimationList;
        uint64_t count = 0;
        for (const char* name : c.names) {
            if (!name)
                break;
            // The entry is fetched by index after growing, because growing may move the array.
            list->growEntries(++count);
            list->items[count - 1].name = String::fromASCII(name);
            if (c.withKeyframes)
                list->items[count - 1].keyframes.append(keyframes);
        }
        // isActiveAt works with the counts, which growEntries leaves at 0.
        list->nameCount = count;
        for (double duration : c.durationsMs) {
            if (duration < 0)
                break;
            // Durations fill the first slots and repeat when there are fewer than names: with 1000
            // and 0 for a, b, c, entry 2 uses duration 2 % 2 = 0, which is 1000, and is active,
            // while entry 1 gets 0 and is not. A table row needs at least as many names as
            // durations.
            list->items[list->durationCount++].duration = CSSTime(CSSTime::Ms, duration);
        }
        for (uint64_t i = 0; i < count; ++i)
            EXPECT_EQ(list->isActiveAt(i), c.expected[i]) << c.names[0] << " entry " << i;
    }
}

TEST_F(LayeredListsTest, MovedAnimationEntriesKeepTheirKeyframes)
{
    // Entries that move to a larger array take their keyframe buffers along;
    // nothing may free those buffers through the old array.
    auto* list = new AnimationList;
    list->growEntries(1);
    auto* frames = reinterpret_cast<KeyframeData*>(GC_MALLOC(64));
    for (int i = 0; i < 3; ++i)
        list->items[0].keyframes.append(frames);
    // Remembered before the move, so that the check below can tell a buffer taken along from one
    // copied to a new place.
    KeyframeData** buffer = list->items[0].keyframes.begin();
    list->growEntries(9);
    // Collecting first and then filling blocks of the same size makes a wrongly freed buffer show
    // up as 0xab bytes in place of the frames pointers.
    GC_gcollect();
    // Fill freed blocks of that size, should any have been given back.
    for (int i = 0; i < 1000; ++i)
        std::memset(GC_MALLOC(4 * sizeof(void*)), 0xab, 4 * sizeof(void*));
    ASSERT_EQ(list->items.size(), 9u);
    EXPECT_EQ(list->items[0].keyframes.begin(), buffer);
    ASSERT_EQ(list->items[0].keyframes.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->items[0].keyframes[i], frames);
    // Entries added by the move start without keyframes and do not share those of entry 0.
    EXPECT_TRUE(list->items[8].keyframes.isEmpty());
}

} // namespace
