// The classes of strings, ids 329 to 335: their figures, the order of their
// strings, how the six sequence classes make up RGI_Emoji, and which strings
// are members.
#include "UnicodeClassManifest.h"
#include "grex/UnicodePropertyLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace RUZ::Grex;

// "1F468 200D 1F469" to its code points.
CodePointString parse(const char* text)
{
    // Reading stops at the end of the text or at the first word that is not hexadecimal, so a
    // mistyped row would give a shorter string and not an error. "A9 FE0F" gives the two code
    // points 0xA9 and 0xFE0F.
    CodePointString string;
    std::istringstream in(text);
    uint32_t codePoint;
    while (in >> std::hex >> codePoint)
        string.push_back(codePoint);
    return string;
}

// Undoes parse, so a string in a failure message can be pasted into a test row as it stands.
std::string show(const CodePointString& string)
{
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (size_t i = 0; i < string.size(); i++)
        out << (i ? " " : "") << string[i];
    return out.str();
}

// Longest first, then by code points compared as numbers.
bool ordered(const CodePointString& a, const CodePointString& b)
{
    // Strict, so two equal strings are not in order and a duplicate in a class fails the check as
    // well. By number FE0F comes before 1F3FB; as UTF-16 units it would come after, because 1F3FB
    // starts with the surrogate D83C.
    if (a.size() != b.size())
        return a.size() > b.size();
    return a < b;
}

// Reads only the non-ASCII lists, so a code point below U+0080 would not show up in the result.
std::vector<uint32_t> codePointsOf(const GrexCharacterClass& characterClass)
{
    std::vector<uint32_t> codePoints;
    for (uint32_t c : characterClass.nonAsciiSingles)
        codePoints.push_back(c);
    for (const ClassRange& range : characterClass.nonAsciiRanges) {
        for (uint32_t c = range.first; c <= range.last; c++)
            codePoints.push_back(c);
    }
    // The singles were added ahead of the ranges, so the merged list has to be sorted before it
    // can be compared with another.
    std::sort(codePoints.begin(), codePoints.end());
    return codePoints;
}

// Looks for an exact match among the strings alone; a single code point of the class is not found
// this way.
bool holds(const GrexCharacterClass& characterClass, const CodePointString& string)
{
    return std::find(characterClass.strings.begin(), characterClass.strings.end(), string)
        != characterClass.strings.end();
}

TEST(UnicodeStringClasses, EveryClassMatchesItsPublishedFigures)
{
    for (const UnicodeStringClassFigures& figures : unicodeStringClassManifest) {
        SCOPED_TRACE(figures.name);
        std::unique_ptr<GrexCharacterClass> characterClass = createUnicodeCharacterClassFor(figures.classId);
        // The assertions stop the test here because the lines below dereference the class and take
        // its first and last string.
        ASSERT_TRUE(characterClass);
        const std::vector<CodePointString>& strings = characterClass->strings;
        ASSERT_EQ(strings.size(), figures.strings);
        // Indexed by length, 0 to 10. The two size checks in the loop come before the count and
        // keep the index inside the array.
        uint32_t stringsOfLength[11] = {};
        for (const CodePointString& string : strings) {
            // A member of one code point belongs in the singles or ranges, so the shortest entry
            // in this list has two.
            ASSERT_GE(string.size(), 2u) << show(string);
            ASSERT_LT(string.size(), 11u) << show(string);
            stringsOfLength[string.size()]++;
        }
        // Compares all eleven slots, so the figures need an array at least that long, with zero
        // for the lengths 0 and 1.
        EXPECT_TRUE(std::equal(std::begin(stringsOfLength), std::end(stringsOfLength), figures.stringsOfLength));
        for (size_t i = 1; i < strings.size(); i++)
            ASSERT_TRUE(ordered(strings[i - 1], strings[i])) << show(strings[i - 1]) << " before " << show(strings[i]);
        EXPECT_EQ(strings.front(), parse(figures.firstString));
        EXPECT_EQ(strings.back(), parse(figures.lastString));

        EXPECT_TRUE(characterClass->asciiSingles.empty());
        EXPECT_TRUE(characterClass->asciiRanges.empty());
        EXPECT_EQ(int(characterClass->nonAsciiSingles.size()), figures.nonAsciiSingles);
        EXPECT_EQ(int(characterClass->nonAsciiRanges.size()), figures.nonAsciiRanges);
        // Ranges are expanded first, so this is the number of code points and not of list entries.
        EXPECT_EQ(codePointsOf(*characterClass).size(), figures.codePoints);
        EXPECT_EQ(characterClass->widths, figures.widths);
        EXPECT_TRUE(characterClass->stringsFlag);
        EXPECT_FALSE(characterClass->matchesAll);
        EXPECT_TRUE(characterClassMayContainStrings(figures.classId));
    }
}

TEST(UnicodeStringClasses, RgiEmojiIsTheSixSequenceClassesInOneOrder)
{
    std::unique_ptr<GrexCharacterClass> rgi = createUnicodeCharacterClassFor(329);
    // Counts in how many of the six classes each string occurs, to show below that they do not
    // overlap.
    std::map<CodePointString, int> sources;
    size_t total = 0;
    for (uint32_t classId = 330; classId <= 335; classId++) {
        std::unique_ptr<GrexCharacterClass> part = createUnicodeCharacterClassFor(classId);
        total += part->strings.size();
        for (const CodePointString& string : part->strings)
            sources[string]++;
        // Of the six, class 330 is the one compared with RGI_Emoji for its single code points; the
        // others are compared by their strings.
        if (classId == 330) {
            EXPECT_EQ(rgi->nonAsciiSingles, part->nonAsciiSingles);
            EXPECT_EQ(rgi->nonAsciiRanges, part->nonAsciiRanges);
        }
        if (classId == 335) {
            // The strings of RGI_Emoji with a joiner, in their order, are the
            // ZWJ class.
            std::vector<CodePointString> joined;
            for (const CodePointString& string : rgi->strings) {
                // The count serves as a yes or no: any number of joiners from one up picks the
                // string.
                if (std::count(string.begin(), string.end(), 0x200D))
                    joined.push_back(string);
            }
            EXPECT_TRUE(joined == part->strings);
        }
    }
    // Equal totals and equally many distinct strings mean that no string is in two classes. The
    // loop then finds each string of RGI_Emoji once; one that is absent from the map would read as
    // 0 and fail.
    EXPECT_EQ(total, rgi->strings.size());
    EXPECT_EQ(sources.size(), rgi->strings.size());
    for (const CodePointString& string : rgi->strings)
        EXPECT_EQ(sources[string], 1) << show(string);

    // Positions that only the order of code points, not of UTF-16 units, gives.
    const std::vector<CodePointString>& strings = rgi->strings;
    // Index 1483 is where the strings of two code points begin, as the one before it still has
    // three.
    EXPECT_EQ(strings[1483], parse("A9 FE0F"));
    EXPECT_EQ(strings[1482].size(), 3u);
    auto at = std::find(strings.begin(), strings.end(), parse("26F9 FE0F"));
    ASSERT_NE(at, strings.end());
    // FE0F is the smaller number, so the form with it comes just ahead of the first skin tone.
    EXPECT_EQ(*(at + 1), parse("26F9 1F3FB"));
    // The keycaps open the group of three code points, ahead of the ZWJ ones.
    auto keycap = std::find(strings.begin(), strings.end(), parse("23 FE0F 20E3"));
    ASSERT_NE(keycap, strings.end());
    // The string before the first keycap has four code points, so the keycap does open its group.
    // There are twelve keycaps, for 23, 2A and 30 to 39, which puts the last one 11 places on.
    EXPECT_EQ((keycap - 1)->size(), 4u);
    EXPECT_EQ(*(keycap + 11), parse("39 FE0F 20E3"));
    // The tag sequences follow the two runner ZWJ sequences of seven code points.
    auto tag = std::find(strings.begin(), strings.end(), parse("1F3F4 E0067 E0062 E0065 E006E E0067 E007F"));
    ASSERT_NE(tag, strings.end());
    // The two strings just before the tag sequence start with 1F3C3, which is less than 1F3F4; the
    // third one back has eight code points and so belongs to the group before.
    EXPECT_EQ((tag - 2)->front(), 0x1F3C3u);
    EXPECT_EQ((tag - 3)->size(), 8u);
}

TEST(UnicodeStringClasses, CodePointPartsFollowTheEmojiProperties)
{
    std::vector<uint32_t> presentation = codePointsOf(*createUnicodeCharacterClassFor(90)); // Emoji_Presentation
    // Takes out the 26 regional indicators, 1F1E6 to 1F1FF, which Emoji_Presentation has and class
    // 330 lacks. remove_if only moves the kept values forward; erase then cuts off the rest.
    presentation.erase(std::remove_if(presentation.begin(), presentation.end(),
                           [](uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }),
        presentation.end());
    EXPECT_EQ(codePointsOf(*createUnicodeCharacterClassFor(330)), presentation);

    // The modifier sequences: every base of Emoji_Modifier_Base but three, with
    // each of the five modifiers.
    std::vector<uint32_t> bases = codePointsOf(*createUnicodeCharacterClassFor(92));
    std::vector<CodePointString> expected;
    for (uint32_t base : bases) {
        if (base == 0x1F46A || base == 0x1F46F || base == 0x1F93C)
            continue;
        // Five strings for each base, so 261D gives 261D 1F3FB to 261D 1F3FF.
        for (uint32_t modifier = 0x1F3FB; modifier <= 0x1F3FF; modifier++)
            expected.push_back({ base, modifier });
    }
    EXPECT_TRUE(createUnicodeCharacterClassFor(334)->strings == expected);
}

TEST(UnicodeStringClasses, Members)
{
    struct Case {
        uint32_t classId;
        const char* string;
        bool member;
    };
    // Many rows pair a member with a near miss, such as a keycap without FE0F, a flag with its
    // letters swapped or a tag sequence without its end, so that a class built too loosely fails.
    const Case cases[] = {
        { 329, "1F426 200D 1F525", true }, { 335, "1F426 200D 1F525", true }, // Emoji 15.1
        { 329, "1F1E8 1F1F6", false }, { 332, "1F1E8 1F1F6", false }, // Emoji 16.0
        { 330, "A9 FE0F", true }, { 330, "A9 FE0E", false }, { 330, "231A FE0F", false },
        { 330, "23 FE0F", false }, { 331, "23 FE0F 20E3", true }, { 331, "23 20E3", false },
        { 331, "23 FE0E 20E3", false },
        { 332, "1F1FA 1F1F8", true }, { 332, "1F1F8 1F1FA", false }, { 332, "1F1E6 1F1E6", false },
        { 332, "1F1FF 1F1FF", false },
        { 333, "1F3F4 E0067 E0062 E0073 E0063 E0074 E007F", true },
        { 333, "1F3F4 E0067 E0062 E0073 E0063 E0074", false },
        { 334, "261D 1F3FB", true }, { 334, "261D FE0F 1F3FB", false }, { 334, "1F46A 1F3FB", false },
        { 334, "1F600 1F3FB", false },
        { 335, "1F441 FE0F 200D 1F5E8 FE0F", true }, { 335, "1F441 200D 1F5E8", false },
        { 335, "26F9 FE0F 200D 2640 FE0F", true }, { 335, "26F9 1F3FB 200D 2640 FE0F", true },
        { 335, "26F9 1F3FB FE0F 200D 2640 FE0F", false }, { 335, "1F408 200D 2B1B FE0F", false },
        { 335, "1F469 200D 2764 FE0F 200D 1F468", true }, { 335, "1F468 200D 2764 FE0F 200D 1F469", false },
        { 335, "1F468 200D 1F469", false }, { 335, "1F468 200D 1F469 200D 1F467", true },
        { 335, "1F9D1 1F3FB 200D 1F91D 200D 1F9D1 1F3FB", true }, { 335, "1FAF1 1F3FB 200D 1FAF2 1F3FB", false },
        { 335, "1F9D1 200D 1F384", true }, { 335, "1F468 200D 1F384", false },
    };
    std::map<uint32_t, std::unique_ptr<GrexCharacterClass>> classes;
    for (const Case& c : cases) {
        // A reference to the slot in the map, so the class built for the first row with this id is
        // kept and serves the later rows too.
        std::unique_ptr<GrexCharacterClass>& characterClass = classes[c.classId];
        if (!characterClass)
            characterClass = createUnicodeCharacterClassFor(c.classId);
        EXPECT_EQ(holds(*characterClass, parse(c.string)), c.member) << c.classId << ": " << c.string;
    }
}

} // namespace
