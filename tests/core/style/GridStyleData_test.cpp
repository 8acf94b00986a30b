/*
 * Checks the data behind grid templates: named areas with their bounds, the track size classes,
 * and lists of tracks. Areas are entered one rectangle at a time and the object keeps the bounds
 * and a map from name to rectangles, from which toString rebuilds the rows. Tracks are handled
 * through their common base, so text, equality and font-relative conversion must work whatever the
 * concrete class, including tracks nested in a repeat. The objects live on the collected heap that
 * the fixture sets up.
 */
#include "core/style/GridStyleData.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendril;

namespace {

class GridStyleDataTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* text(const char* ascii)
{
    return String::fromASCII(ascii);
}

GridTrackSize* fixedTrack(float pixels)
{
    return new GridTrackSizeLength(GridTrackBreadth(Length(pixels, Length::Fixed)));
}

} // namespace

TEST_F(GridStyleDataTest, TemplateAreas)
{
    // "a a" "b c"
    GridTemplateAreas* areas = new GridTemplateAreas();
    // Without areas there are no rows, so the text is empty rather than a pair of quotes.
    EXPECT_EQ(areas->toString()->toUTF8String(), "");
    // The four numbers are column start, column end, row start and row end, counted from 1 with
    // the end excluded. { 1, 3, 1, 2 } thus covers columns 1 and 2 of row 1, and an end of 3 means
    // two rows or columns.
    areas->addArea(text("a"), { 1, 3, 1, 2 });
    areas->addArea(text("b"), { 1, 2, 2, 3 });
    areas->addArea(text("c"), { 2, 3, 2, 3 });
    EXPECT_EQ(areas->maxRowEnd(), 3u);
    EXPECT_EQ(areas->maxColEnd(), 3u);
    EXPECT_EQ(areas->minRowStart(), 1u);
    ASSERT_EQ(areas->areaMap().size(), 3u);
    // The lookup uses a newly made name, so a caller need not hold on to the String it passed to
    // addArea.
    EXPECT_EQ(areas->areaMap().find(text("a"))->second.size(), 1u);
    EXPECT_EQ(areas->toString()->toUTF8String(), "\"a a\" \"b c\"");

    // The same areas entered in another order must compare equal.
    GridTemplateAreas* same = new GridTemplateAreas();
    same->addArea(text("c"), { 2, 3, 2, 3 });
    same->addArea(text("a"), { 1, 3, 1, 2 });
    same->addArea(text("b"), { 1, 2, 2, 3 });
    EXPECT_TRUE(areas->equals(same));
    EXPECT_FALSE(areas->equals(nullptr));
    // A name that is already present gains a second rectangle instead of having its first
    // replaced, and that alone breaks equality.
    same->addArea(text("b"), { 2, 3, 1, 2 });
    EXPECT_EQ(same->areaMap().find(text("b"))->second.size(), 2u);
    EXPECT_FALSE(areas->equals(same));

    // "a ." : the dot cell has no area and disappears from the text.
    GridTemplateAreas* dotted = new GridTemplateAreas();
    dotted->addArea(text("a"), { 1, 2, 1, 2 });
    dotted->addArea(text("z"), { 1, 3, 2, 3 });
    EXPECT_EQ(dotted->toString()->toUTF8String(), "\"a\" \"z z\"");
    // Clearing also resets the bounds to the neutral starting values of a running maximum and
    // minimum, 0 and UINT64_MAX, so old areas cannot influence areas added later.
    dotted->clear();
    EXPECT_TRUE(dotted->areaMap().empty());
    EXPECT_EQ(dotted->maxColEnd(), 0u);
    EXPECT_EQ(dotted->minColStart(), UINT64_MAX);
}

TEST_F(GridStyleDataTest, TrackTextsAndEquality)
{
    // Each row pairs a track with the CSS text expected from it. The repeat built from
    // GridTrackSizeVector(2, ...) holds the same track pointer twice, which is why its text lists
    // 1px two times.
    struct Case {
        GridTrackSize* track;
        const char* text;
    } cases[] = {
        { fixedTrack(100), "100px" },
        { new GridTrackSizeLength(GridTrackBreadth::fromFlex(2)), "2fr" },
        { new GridTrackSizeLength(GridTrackBreadth()), "auto" },
        { new GridTrackSizeMinMax(GridTrackBreadth(Length(100, Length::Fixed)), GridTrackBreadth::fromFlex(1)),
            "minmax(100px, 1fr)" },
        { new GridTrackSizeMinContent(), "min-content" },
        { new GridTrackSizeMaxContent(), "max-content" },
        { new GridTrackSizeFixedRepeat(GridTrackSizeVector(1, fixedTrack(1)), 3), "repeat(3, 1px)" },
        { new GridTrackSizeAutoRepeat(GridTrackSizeVector(2, fixedTrack(1)), GridTrackSizeAutoRepeat::AutoFit),
            "repeat(auto-fit, 1px 1px)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.track->toString()->toUTF8String(), c.text) << c.text;

    EXPECT_TRUE(fixedTrack(100)->equals(fixedTrack(100)));
    EXPECT_FALSE(fixedTrack(100)->equals(fixedTrack(101)));
    // Equal numbers are not enough: 1px and 1fr have the same class and value but different units.
    EXPECT_FALSE(fixedTrack(1)->equals(new GridTrackSizeLength(GridTrackBreadth::fromFlex(1))));
    GridTrackSizeMinContent minContent;
    EXPECT_TRUE(minContent.equals(new GridTrackSizeMinContent()));
    EXPECT_FALSE(minContent.equals(new GridTrackSizeMaxContent()));
    // For a repeat both the count and the inner tracks matter, and the inner tracks are compared
    // by content since these are separate objects.
    GridTrackSizeFixedRepeat repeat(GridTrackSizeVector(1, fixedTrack(1)), 3);
    EXPECT_TRUE(repeat.equals(new GridTrackSizeFixedRepeat(GridTrackSizeVector(1, fixedTrack(1)), 3)));
    EXPECT_FALSE(repeat.equals(new GridTrackSizeFixedRepeat(GridTrackSizeVector(1, fixedTrack(1)), 4)));
    EXPECT_FALSE(repeat.equals(new GridTrackSizeFixedRepeat(GridTrackSizeVector(1, fixedTrack(2)), 3)));
    EXPECT_FALSE(fixedTrack(1)->equals(nullptr));

    GridTrackList* list = new GridTrackList();
    list->tracks = { fixedTrack(10), new GridTrackSizeLength(GridTrackBreadth::fromFlex(1)) };
    EXPECT_EQ(list->toString()->toUTF8String(), "10px 1fr");
    GridTrackList* other = new GridTrackList();
    other->tracks = { fixedTrack(10), new GridTrackSizeLength(GridTrackBreadth::fromFlex(1)) };
    EXPECT_TRUE(list->equals(*other));
    // A list that is a mere prefix of the other must not pass as equal.
    other->tracks.pop_back();
    EXPECT_FALSE(list->equals(*other));
}

TEST_F(GridStyleDataTest, FontRelativeTracksConvertInsideRepeats)
{
    // The relative lengths sit two levels down, inside a minmax inside a repeat, so the conversion
    // has to descend through both.
    GridTrackSizeVector inner { new GridTrackSizeLength(GridTrackBreadth(Length(2, Length::Em))),
        new GridTrackSizeMinMax(GridTrackBreadth(Length(1, Length::Rem)), GridTrackBreadth::fromFlex(1)) };
    GridTrackList list;
    list.tracks = { new GridTrackSizeAutoRepeat(inner, GridTrackSizeAutoRepeat::AutoFill) };
    FontRelativeConversion conversion;
    conversion.fontSize = Length(10, Length::Fixed);
    conversion.rootFontSize = Length(16, Length::Fixed);
    list.convertFontRelativeToFixed(conversion);
    // The cast holds because the list's single track was built as an auto repeat above. The tracks
    // are read back through the repeat: 2em * 10 = 20px, 1rem * 16 = 16px, and the flexible part
    // stays 1fr.
    auto* repeat = static_cast<GridTrackSizeRepeat*>(list.tracks[0]);
    EXPECT_EQ(repeat->tracks()[0]->toString()->toUTF8String(), "20px");
    EXPECT_EQ(repeat->tracks()[1]->toString()->toUTF8String(), "minmax(16px, 1fr)");
}
