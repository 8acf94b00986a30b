/*
 * Builds Unicode property classes by id and checks them in several independent ways. Most tests
 * expand a class into a membership table with one byte per code point, so classes can be counted,
 * combined and compared whatever lists they are stored in. The figures in unicodeClassManifest,
 * the literal lists and the relations between general categories then serve as separate
 * expectations for the same data. The remaining tests look at ownership: two builds share nothing,
 * and the builders copy what the caller passes. Each test builds its own classes, so the tests can
 * run in any order.
 */
#include "UnicodeClassManifest.h"
#include "grex/UnicodeClassBuilders.h"
#include "grex/UnicodeClassCreators.h"
#include "grex/UnicodePropertyLookup.h"
#include "runtime/SourceStringView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace RUZ::Grex;

using Members = std::vector<uint8_t>;

// Overlapping entries leave the same byte set once, so this table cannot reveal a malformed list;
// expectWellFormedSide covers that. Strings of a class are not represented. Entries index the
// table unchecked and so must not exceed 0x10FFFF.
Members membersOf(const GrexCharacterClass& characterClass)
{
    Members members(0x110000);
    auto addRanges = [&](const std::vector<ClassRange>& ranges) {
        for (const ClassRange& range : ranges) {
            for (uint32_t c = range.first; c <= range.last; c++)
                members[c] = true;
        }
    };
    for (uint32_t c : characterClass.asciiSingles)
        members[c] = true;
    for (uint32_t c : characterClass.nonAsciiSingles)
        members[c] = true;
    addRanges(characterClass.asciiRanges);
    addRanges(characterClass.nonAsciiRanges);
    return members;
}

// EXPECT_TRUE records a failure but does not end the test, so a null result still reaches the
// caller. The loops over many ids assert on the pointer again before reading through it.
std::unique_ptr<GrexCharacterClass> build(uint32_t classId)
{
    std::unique_ptr<GrexCharacterClass> characterClass = createUnicodeCharacterClassFor(classId);
    EXPECT_TRUE(characterClass) << classId;
    return characterClass;
}

// The temporary class lives until the end of the full expression, long enough for the other
// overload to read it; the returned table is independent of it.
Members membersOf(uint32_t classId) { return membersOf(*build(classId)); }

// The lists of one side of U+0080 are ascending, every run is maximal (no two
// runs touch), a range spans two code points or more, and nothing crosses the
// side's bounds.
void expectWellFormedSide(uint32_t classId, const std::vector<uint32_t>& singles, const std::vector<ClassRange>& ranges,
    uint32_t low, uint32_t high)
{
    // The two lists are merged by starting code point so that neighbours can be compared across
    // lists. For White_Space below U+0080, the single 0x20 and the range 9-0xD become the runs
    // 9-0xD, 0x20-0x20.
    std::vector<ClassRange> runs;
    size_t s = 0, r = 0;
    // Starting at 1 lets empty and one-element lists pass without a comparison. The strict
    // comparison rejects duplicates as well as wrong order.
    for (size_t i = 1; i < singles.size(); i++)
        EXPECT_LT(singles[i - 1], singles[i]) << classId;
    for (size_t i = 1; i < ranges.size(); i++)
        EXPECT_LT(ranges[i - 1].first, ranges[i].first) << classId;
    while (s < singles.size() || r < ranges.size()) {
        // The test for exhausted ranges must come first, since ranges[r] is read after it. It also
        // guarantees that the else branch has a range left. On equal starts the range goes first,
        // and the overlap then fails the gap check below.
        if (r == ranges.size() || (s < singles.size() && singles[s] < ranges[r].first)) {
            runs.push_back({ singles[s], singles[s] });
            s++;
        } else {
            EXPECT_LT(ranges[r].first, ranges[r].last) << classId;
            runs.push_back(ranges[r++]);
        }
    }
    for (size_t i = 0; i < runs.size(); i++) {
        EXPECT_GE(runs[i].first, low) << classId;
        EXPECT_LE(runs[i].last, high) << classId;
        if (i) {
            // The + 1 demands at least one missing code point between runs: 0x41-0x5A followed by
            // 0x5B fails, because 0x5B is not greater than 0x5B. Each side is checked by its own
            // call, so a run cut at U+0080 is not reported.
            EXPECT_GT(runs[i].first, runs[i - 1].last + 1) << classId << " at U+" << std::hex << runs[i].first;
        }
    }
}

TEST(UnicodeClassCreators, EveryBuiltClassMatchesItsPublishedFigures)
{
    for (const UnicodeClassFigures& figures : unicodeClassManifest) {
        SCOPED_TRACE(figures.longName);
        std::unique_ptr<GrexCharacterClass> characterClass = build(figures.classId);
        // Stops the whole test on a null class, since the checks below dereference it.
        ASSERT_TRUE(characterClass);
        expectWellFormedSide(figures.classId, characterClass->asciiSingles, characterClass->asciiRanges, 0, 0x7F);
        expectWellFormedSide(figures.classId, characterClass->nonAsciiSingles, characterClass->nonAsciiRanges, 0x80,
            0x10FFFF);
        Members members = membersOf(*characterClass);
        uint32_t count = 0;
        // -1 lies outside the code space and means no member has been seen. The signed 64-bit type
        // holds it beside 0x10FFFF and matches the manifest's fields.
        int64_t first = -1, last = -1;
        for (uint32_t c = 0; c < members.size(); c++) {
            if (!members[c])
                continue;
            count++;
            if (first < 0)
                first = c;
            last = c;
        }
        EXPECT_EQ(count, figures.codePoints);
        EXPECT_EQ(first, figures.first);
        EXPECT_EQ(last, figures.last);
        // The lowest member decides whether the class reaches into the BMP and the highest whether
        // it goes beyond, so the two ends are enough. Regional_Indicator starts at 0x1F1E6 and
        // gets HasNonBmp alone; an empty class would get 0.
        uint8_t widths = (first >= 0 && first <= 0xFFFF ? HasBmp : 0) | (last > 0xFFFF ? HasNonBmp : 0);
        EXPECT_EQ(characterClass->widths, widths);
        EXPECT_EQ(characterClass->widths, figures.widths);
        const int lengths[] = { int(characterClass->asciiSingles.size()), int(characterClass->asciiRanges.size()),
            int(characterClass->nonAsciiSingles.size()), int(characterClass->nonAsciiRanges.size()) };
        const int published[] = { figures.asciiSingles, figures.asciiRanges, figures.nonAsciiSingles,
            figures.nonAsciiRanges };
        for (int i = 0; i < 4; i++) {
            // A negative figure is skipped, so for a class such as Radical the list lengths stay
            // unchecked while its count, ends and widths are still compared.
            if (published[i] >= 0) {
                EXPECT_EQ(lengths[i], published[i]) << "list " << i + 1;
            }
        }
        EXPECT_FALSE(characterClass->matchesAll);
        EXPECT_TRUE(characterClass->strings.empty());

        // The class answers to its long name: a Script value from 95 on, a
        // Script_Extensions value for 259 to 328.
        Kestrone::SourceStringView name(true, figures.longName, strlen(figures.longName));
        Kestrone::SourceStringView script(true, "Script", 6);
        Kestrone::SourceStringView scriptExtensions(true, "scx", 3);
        std::optional<uint32_t> found;
        // Ids below 95 are looked up by a lone property name. Id 95, Unknown, is the manifest
        // entry looked up as a value of Script.
        if (figures.classId < 95)
            found = unicodeMatchProperty(&name, 1);
        else if (figures.classId >= 259 && figures.classId <= 328)
            found = unicodeMatchPropertyValue(&scriptExtensions, &name);
        else
            found = unicodeMatchPropertyValue(&script, &name);
        // Comparing optionals makes a failed lookup an ordinary mismatch, with no dereference of
        // an empty result.
        EXPECT_EQ(found, std::optional<uint32_t>(figures.classId));
    }
}

TEST(UnicodeClassCreators, ListsOfTellingClasses)
{
    struct Case {
        uint32_t classId;
        std::vector<uint32_t> asciiSingles;
        std::vector<ClassRange> asciiRanges;
        std::vector<uint32_t> nonAsciiSingles;
        std::vector<ClassRange> nonAsciiRanges;
    };
    // The expected lists are literal, so this pins the exact split into singles and ranges, which
    // a membership table cannot show. Any is one unbroken run, yet it needs a range on each side
    // of U+0080.
    const Case cases[] = {
        { 4, {}, { { 0, 0x7F } }, {}, { { 0x80, 0x10FFFF } } }, // Any
        { 11, { 0x7F }, { { 0, 0x1F } }, {}, { { 0x80, 0x9F } } }, // Control: the run U+007F-U+009F is cut
        { 13, { 0x20 }, {}, { 0xA0, 0x1680, 0x202F, 0x205F, 0x3000 }, { { 0x2000, 0x200A } } }, // Zs
        { 44, {}, {}, {}, { { 0xE000, 0xF8FF }, { 0xF0000, 0xFFFFD }, { 0x100000, 0x10FFFD } } }, // Co
        { 65, { 0x20 }, { { 9, 0xD } }, { 0x85, 0xA0, 0x1680, 0x202F, 0x205F, 0x3000 },
            { { 0x2000, 0x200A }, { 0x2028, 0x2029 } } }, // White_Space
        { 67, {}, {}, {}, { { 0x200C, 0x200D } } }, // Join_Control: two code points make a range
        { 72, {}, { { 0x30, 0x39 }, { 0x41, 0x46 }, { 0x61, 0x66 } }, {}, {} }, // ASCII_Hex_Digit
        { 86, { 0x20 }, { { 9, 0xD } }, { 0x85 }, { { 0x200E, 0x200F }, { 0x2028, 0x2029 } } }, // Pattern_White_Space
    };
    for (const Case& c : cases) {
        std::unique_ptr<GrexCharacterClass> characterClass = build(c.classId);
        EXPECT_EQ(characterClass->asciiSingles, c.asciiSingles) << c.classId;
        EXPECT_EQ(characterClass->asciiRanges, c.asciiRanges) << c.classId;
        EXPECT_EQ(characterClass->nonAsciiSingles, c.nonAsciiSingles) << c.classId;
        EXPECT_EQ(characterClass->nonAsciiRanges, c.nonAsciiRanges) << c.classId;
    }
    std::unique_ptr<GrexCharacterClass> unknown = build(95);
    // Unassigned, surrogate and private-use code points all belong to class 95, so the private-use
    // planes do not interrupt this last range.
    EXPECT_EQ(unknown->nonAsciiRanges.back(), (ClassRange { 0xE01F0, 0x10FFFF }));
}

TEST(UnicodeClassCreators, GeneralCategoriesPartitionTheCodeSpace)
{
    // Class ids of the 30 single categories, then each group with its members.
    const uint32_t categories[] = { 8, 11, 13, 15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
        35, 37, 38, 39, 40, 41, 42, 43, 44 };
    // The first element of each row is the group's id and the rest are its members, which is why
    // the union below starts at index 1.
    const std::vector<uint32_t> groups[] = {
        { 7, 11, 31, 43, 44, 8 }, // Other: Cc Cf Cs Co Cn
        { 9, 24, 27, 34, 35, 29 }, // Letter
        { 10, 24, 27, 34 }, // Cased_Letter
        { 12, 13, 41, 42 }, // Separator
        { 14, 26, 21, 18, 19, 30, 33, 15 }, // Punctuation
        { 16, 20, 17, 25, 28 }, // Symbol
        { 22, 23, 40, 32 }, // Number
        { 36, 37, 39, 38 }, // Mark
        { 95, 8, 43, 44 }, // no script: Cn Cs Co
    };
    // Counts how many categories claim each code point. Exactly 1 is required: 0 would be a gap
    // and 2 an overlap. The assertion ends the test at the first bad code point instead of
    // reporting up to 1114112 of them.
    std::vector<int> owners(0x110000, 0);
    for (uint32_t classId : categories) {
        Members members = membersOf(classId);
        for (uint32_t c = 0; c < members.size(); c++)
            owners[c] += members[c];
    }
    for (uint32_t c = 0; c < owners.size(); c++)
        ASSERT_EQ(owners[c], 1) << std::hex << c;

    for (const std::vector<uint32_t>& group : groups) {
        Members expected(0x110000);
        for (size_t i = 1; i < group.size(); i++) {
            Members members = membersOf(group[i]);
            for (uint32_t c = 0; c < members.size(); c++)
                expected[c] = expected[c] || members[c];
        }
        EXPECT_TRUE(membersOf(group[0]) == expected) << group[0];
    }

    Members assigned = membersOf(6);
    Members unassigned = membersOf(8);
    // The bytes are 0 or 1, so being unequal means that exactly one of the two classes holds the
    // code point.
    for (uint32_t c = 0; c < assigned.size(); c++)
        ASSERT_NE(assigned[c], unassigned[c]) << std::hex << c;
}

TEST(UnicodeClassCreators, EmojiPatternAndIdeographMembers)
{
    // Which of the classes 79 to 95 hold each code point.
    const uint32_t firstId = 79, lastId = 95;
    // Tables are stored by classId - firstId, so class 88 is at index 9. Building them once up
    // front avoids rebuilding 17 classes for each case.
    std::vector<Members> classes;
    for (uint32_t classId = firstId; classId <= lastId; classId++)
        classes.push_back(membersOf(classId));
    struct Case {
        uint32_t codePoint;
        std::vector<uint32_t> classIds;
    };
    // Ids must be listed in ascending order, because the search below collects them that way.
    // Several cases sit on either side of an edge: 0xFA0E is in class 80 while 0xFA0D is in none
    // of these classes.
    const Case cases[] = {
        { 0xFE0F, { 85, 93 } }, { 0xFE0E, { 85 } }, { 0x200D, { 93 } }, { 0x20E3, { 93 } },
        { 0x0023, { 87, 89, 93 } }, { 0x0030, { 89, 93 } }, { 0x00A9, { 87, 89, 94 } },
        { 0x203C, { 84, 87, 89, 94 } }, { 0x1F1E6, { 88, 89, 90, 93 } }, { 0x1F3FB, { 89, 90, 91, 93 } },
        { 0x1F9B0, { 89, 90, 93, 94 } }, { 0x1F000, { 94 } }, { 0x1F004, { 89, 90, 94 } },
        { 0x1FA89, { 94, 95 } }, { 0x1FFFD, { 94, 95 } }, { 0x1FFFE, { 95 } }, { 0x200E, { 86 } },
        { 0x00A0, {} }, { 0x005F, {} }, { 0x2E9A, { 95 } }, { 0xFA0E, { 80 } }, { 0xFA0D, {} },
        { 0x2EE5D, { 80 } }, { 0x2EE5E, { 95 } }, { 0x0069, { 82 } }, { 0x0131, {} }, { 0x3002, { 84, 87 } },
        { 0x3001, { 87 } }, { 0xE0001, { 81 } }, { 0xE0020, { 93 } }, { 0x0378, { 95 } }, { 0x0377, {} },
        { 0xD800, { 95 } }, { 0xE000, { 95 } }, { 0x10FFFF, { 95 } }, { 0x2427, { 87, 95 } },
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> found;
        for (uint32_t classId = firstId; classId <= lastId; classId++) {
            if (classes[classId - firstId][c.codePoint])
                found.push_back(classId);
        }
        EXPECT_EQ(found, c.classIds) << "U+" << std::hex << c.codePoint;
    }
}

TEST(UnicodeClassCreators, EveryCallBuildsAnIndependentClass)
{
    std::unique_ptr<GrexCharacterClass> first = build(65);
    std::unique_ptr<GrexCharacterClass> second = build(65);
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(first->nonAsciiSingles, second->nonAsciiSingles);
    // Destroying the first class before reading the second shows that the second's lists do not
    // depend on the first's storage.
    first.reset();
    EXPECT_EQ(second->nonAsciiSingles.front(), 0x85u);
}

TEST(UnicodeClassCreators, EveryClassIdBuildsAClassAndOnlyClassesOfStringsHoldStrings)
{
    for (uint32_t classId = 4; classId <= 336; classId++) {
        std::unique_ptr<GrexCharacterClass> characterClass = build(classId);
        ASSERT_TRUE(characterClass) << classId;
        // Checked in both directions: a class that may contain strings must have some, and any
        // other class must have none. The stored flag must agree with the same predicate.
        EXPECT_EQ(!characterClass->strings.empty(), characterClassMayContainStrings(classId)) << classId;
        EXPECT_EQ(characterClass->stringsFlag, characterClassMayContainStrings(classId)) << classId;
    }
}

TEST(UnicodeClassBuilders, CopyTheListsExactlyAsPassed)
{
    // Nothing is merged or sorted: a range passed beside a single stays a range
    // and a single, and the order is kept.
    const uint32_t singles[] = { 0x45, 0x41 };
    const ClassRange ranges[] = { { 0x42, 0x44 } };
    const ClassRange nonAsciiRanges[] = { { 0x10000, 0x10001 }, { 0x100, 0x1FF } };
    // A null pointer with length 0 stands for an empty list. The builder leaves 0x41, 0x42-0x44,
    // 0x45 as passed although they form one run, so ordering and merging are up to its caller.
    std::unique_ptr<GrexCharacterClass> characterClass
        = createUnicodeCharacterClass(singles, 2, ranges, 1, nullptr, 0, nonAsciiRanges, 2, 3);
    EXPECT_EQ(characterClass->asciiSingles, (std::vector<uint32_t> { 0x45, 0x41 }));
    EXPECT_EQ(characterClass->asciiRanges, (std::vector<ClassRange> { { 0x42, 0x44 } }));
    EXPECT_TRUE(characterClass->nonAsciiSingles.empty());
    EXPECT_EQ(characterClass->nonAsciiRanges, (std::vector<ClassRange> { { 0x10000, 0x10001 }, { 0x100, 0x1FF } }));
    EXPECT_EQ(characterClass->widths, 3);
    EXPECT_EQ(characterClass->asciiSingles.capacity(), 2u);
    EXPECT_FALSE(characterClass->matchesAll);
}

TEST(UnicodeClassBuilders, StringsBuilderCopiesTheCallersStrings)
{
    const uint32_t flag[] = { 0x1F1E6, 0x1F1E8 };
    const uint32_t keycap[] = { 0x23, 0xFE0F, 0x20E3 };
    std::unique_ptr<GrexCharacterClass> characterClass;
    {
        std::vector<CodePointString> strings;
        strings.push_back(createCodePointString(keycap, 3));
        strings.push_back(createCodePointString(flag, 2));
        // The strings hold code points above U+FFFF, yet a widths value of 0 must come back as 0:
        // the builder stores the argument and does not derive it from the strings.
        const uint8_t widths = 0;
        const uint8_t flags = 1;
        characterClass = createUnicodeCharacterClassWithStrings({ strings.data(), strings.size() }, { nullptr, 0 },
            { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 }, widths, flags);
        // Changes the caller's string after the build; the class must still hold 0x23 there. The
        // block's end then destroys the caller's strings before the checks run.
        strings[0][0] = 0x2A;
    }
    ASSERT_EQ(characterClass->strings.size(), 2u);
    EXPECT_EQ(characterClass->strings[0], (CodePointString { 0x23, 0xFE0F, 0x20E3 }));
    EXPECT_EQ(characterClass->strings[1], (CodePointString { 0x1F1E6, 0x1F1E8 }));
    EXPECT_EQ(characterClass->strings[0].capacity(), 3u);
    EXPECT_EQ(characterClass->widths, 0);
    EXPECT_TRUE(characterClass->stringsFlag);
    EXPECT_FALSE(characterClass->matchesAll);
}

} // namespace
