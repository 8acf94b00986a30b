/*
 * Feeds characters, ranges, strings and whole classes to a GrexClassConstructor and checks the
 * class that comes out. The table test runs each row's calls on a fresh constructor, takes the
 * finished class and compares its text dump, so a row pins down ordering, merging, case closure
 * and set operations together. The subtraction test also looks at the constructor's members before
 * the class is taken, because they are still split there and merged only in the result.
 */
#include "grex/GrexClassConstructor.h"
#include "grex/GrexPatternDump.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace RUZ::Grex;

struct ClassCase {
    const char* name;
    bool ignoreCase;
    // With ignoreCase, the mode decides how far case closure reaches: 'k' gives 4B 6B 212A under
    // Unicode but only 4B 6B under Legacy.
    ParseMode mode;
    std::function<void(GrexClassConstructor&)> build;
    // Expected dump: hexadecimal code points and inclusive ranges in ascending order, with strings
    // in angle brackets.
    const char* members;
};

TEST(GrexClassConstructor, BuildsSortedMergedClosedClasses)
{
    const ClassCase cases[] = {
        { "b d c", false, ParseMode::Legacy,
            [](GrexClassConstructor& c) {
                c.addCharacter('b');
                c.addCharacter('d');
                c.addCharacter('c');
            },
            "62-64" },
        { "a c e d", false, ParseMode::Legacy,
            [](GrexClassConstructor& c) {
                // 'd' arrives last and joins 63 and 65 into one range; 61 stays apart because 62
                // is absent.
                for (uint32_t x : { 'a', 'c', 'e', 'd' })
                    c.addCharacter(x);
            },
            "61 63-65" },
        { "d f e, legacy i", true, ParseMode::Legacy,
            [](GrexClassConstructor& c) {
                for (uint32_t x : { 'd', 'f', 'e' })
                    c.addCharacter(x);
            },
            "44-46 64-66" },
        { "k, iu", true, ParseMode::Unicode, [](GrexClassConstructor& c) { c.addCharacter('k'); }, "4B 6B 212A" },
        { "k, legacy i", true, ParseMode::Legacy, [](GrexClassConstructor& c) { c.addCharacter('k'); }, "4B 6B" },
        { "U+2120-U+2130, iu", true, ParseMode::Unicode,
            [](GrexClassConstructor& c) { c.addRange(0x2120, 0x2130); }, "4B 6B C5 E5 3A9 3C9 2120-2130" },
        { "a-z, iu", true, ParseMode::Unicode, [](GrexClassConstructor& c) { c.addRange('a', 'z'); },
            "41-5A 61-7A 17F 212A" },
        { "a-z, legacy i", true, ParseMode::Legacy, [](GrexClassConstructor& c) { c.addRange('a', 'z'); },
            "41-5A 61-7A" },
        { "A-z, legacy i", true, ParseMode::Legacy, [](GrexClassConstructor& c) { c.addRange('A', 'z'); }, "41-7A" },
        { "every code point", false, ParseMode::Legacy,
            [](GrexClassConstructor& c) {
                // The upper part goes in first, yet the dump starts at 0. The two ranges touch but
                // stay separate at 0x80.
                c.addRange(0x80, 0x10FFFF);
                c.addRange(0, 0x7F);
            },
            "0-7F 80-10FFFF" },
        { "descending astral singles", false, ParseMode::Unicode,
            [](GrexClassConstructor& c) {
                for (uint32_t x = 0x10010; x > 0x10000; x -= 2)
                    c.addCharacter(x);
            },
            "10002 10004 10006 10008 1000A 1000C 1000E 10010" },
        { "intersection drops strings", false, ParseMode::UnicodeSets,
            [](GrexClassConstructor& c) {
                c.addStrings({ { 'a', 'b' }, { 'x' } });
                c.setOperation(ClassSetOperation::Intersection);
                c.addCharacter('x');
            },
            "78" },
        { "union of strings", false, ParseMode::UnicodeSets,
            [](GrexClassConstructor& c) {
                // The repeated "ab" appears once in the result, and strings come out longest
                // first, with the empty one last.
                c.addStrings({ { 'a', 'b' }, {} });
                c.addStrings({ { 'a', 'b' }, { 'c', 'd', 'e' } });
            },
            "<63 64 65> <61 62> <>" },
    };
    for (const ClassCase& c : cases) {
        GrexClassConstructor constructor(c.ignoreCase, c.mode);
        c.build(constructor);
        std::unique_ptr<GrexCharacterClass> built = constructor.takeClass();
        EXPECT_EQ(dumpClassMembers(*built), c.members) << c.name;
        // The row is recognised by its name, so renaming it breaks this check.
        EXPECT_EQ(built->matchesAll, std::string(c.name) == "every code point") << c.name;
    }
}

TEST(GrexClassConstructor, SubtractionWorksInWindowsFromTheLowestMember)
{
    GrexClassConstructor constructor(false, ParseMode::UnicodeSets);
    GrexCharacterClass all, middle;
    all.nonAsciiRanges = { { 0x80, 0x10FFFF } };
    middle.nonAsciiRanges = { { 0x800, 0xFFF } };
    constructor.appendClass(all);
    constructor.setOperation(ClassSetOperation::Subtraction);
    constructor.appendClass(middle);
    const std::vector<ClassRange>& ranges = constructor.members().nonAsciiRanges;
    ASSERT_GE(ranges.size(), 4u);
    // Windows are 0x800 wide from 0x80: 80-87F loses 800-87F, 880-107F keeps 1000-107F, and
    // 1080-187F is untouched.
    EXPECT_EQ(ranges[0], (ClassRange { 0x80, 0x7FF }));
    EXPECT_EQ(ranges[1], (ClassRange { 0x1000, 0x107F }));
    EXPECT_EQ(ranges[2], (ClassRange { 0x1080, 0x187F }));
    EXPECT_EQ(ranges.back(), (ClassRange { 0x10F880, 0x10FFFF }));
    // The class taken from it is merged again.
    EXPECT_EQ(dumpClassMembers(*constructor.takeClass()), "80-7FF 1000-10FFFF");
}

} // namespace
