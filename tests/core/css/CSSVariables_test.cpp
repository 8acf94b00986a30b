/*
 * Checks custom properties at two levels: CustomPropertyMap as an ordered container with a
 * counting filter in front of its lookups, and CSSVariableSyntaxTreeBuilder as the code that
 * validates and resolves var() text. The file-local helpers intern names, fill maps and run a
 * builder, so that a test mostly compares plain strings. A builder is used in a fixed order:
 * build() first, then isValid(), then resolve() against an element's own map and its ancestors'
 * maps. The last tests cover the free functions hasVariableReference() and trimWhitespace().
 */
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

class CSSVariablesTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Interns the text in the current table. The length comes from strlen, so the text must be
// null-terminated and is cut at an embedded null.
AtomicString atom(const char* text)
{
    return AtomicString(AtomicString::createAtomicString(AtomicStringTable::current(), text, std::strlen(text)));
}

bool isValid(const std::string& text)
{
    // Only the syntax verdict is wanted here, so the builder gets no atomic string table;
    // resolve() below passes the current one.
    CSSVariableSyntaxTreeBuilder builder(nullptr);
    builder.build(text.data(), text.size());
    return builder.isValid();
}

// Resolves text against the element's own map, its parent's and its
// grandparent's.
std::string resolve(const std::string& text, const CustomPropertyMap* own, const CustomPropertyMap* parent = nullptr,
    const CustomPropertyMap* grandparent = nullptr)
{
    CSSVariableSyntaxTreeBuilder builder(&AtomicStringTable::current());
    builder.build(text.data(), text.size());
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // and the resolution still runs.
    EXPECT_TRUE(builder.isValid()) << text;
    // Nearest ancestor first, because the first map that holds a name wins. Entries may be null,
    // which is how the default arguments express a shorter chain.
    const CustomPropertyMap* ancestors[] = { parent, grandparent };
    return builder.resolve(own, ancestors, 2).toStdString();
}

// Names get positions in the order of the list, and a repeated name would overwrite its earlier
// value instead of adding an entry.
CustomPropertyMap* mapOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    CustomPropertyMap* map = CustomPropertyMap::create();
    for (const auto& entry : entries)
        map->set(atom(entry.first), String::fromUTF8(entry.second));
    return map;
}

} // namespace

TEST_F(CSSVariablesTest, MapKeepsOrderAndCountsNames)
{
    CustomPropertyMap* map = mapOf({ { "--a", "1" }, { "--b", "2" }, { "--c", "3" } });
    // Setting an existing name replaces the value in place: the size stays 3 and --a keeps
    // position 0.
    map->set(atom("--a"), String::fromUTF8("4"));
    ASSERT_EQ(map->size(), 3u);
    EXPECT_EQ(map->indexOf(atom("--a")), 0);
    EXPECT_EQ(map->get(atom("--a"))->toUTF8String(), "4");
    EXPECT_EQ(map->get(atom("--zz")), nullptr);
    uint64_t hash = atom("--a").hash();
    // The counter is read before --a is overwritten again. An overwrite must not count the name a
    // second time, or the single decrement on removal would leave the slot above zero for a name
    // that is gone.
    uint8_t before = map->filterCount(CustomPropertyMap::firstFilterSlot(hash));
    map->set(atom("--a"), String::fromUTF8("5"));
    EXPECT_EQ(map->filterCount(CustomPropertyMap::firstFilterSlot(hash)), before);

    // Removal closes the gap, so --c moves from position 2 to 1.
    map->remove(atom("--b"));
    EXPECT_EQ(map->size(), 2u);
    EXPECT_EQ(map->indexOf(atom("--c")), 1);
    map->remove(atom("--zz"));
    EXPECT_EQ(map->size(), 2u);
    map->remove(atom("--a"));
    map->remove(atom("--c"));
    EXPECT_EQ(map->size(), 0u);
    // With the map empty the counter is back at zero, which shows that additions and removals
    // balance and that removing the absent --zz did not upset this slot.
    EXPECT_EQ(map->filterCount(CustomPropertyMap::firstFilterSlot(hash)), 0u);

    CustomPropertyMap* copy = CustomPropertyMap::createCopy(*mapOf({ { "--x", "1" } }));
    EXPECT_EQ(copy->get(atom("--x"))->toUTF8String(), "1");
}

// Past a few dozen names lookups go through an index; it follows removals
// (later entries move down), copies and collections.
TEST_F(CSSVariablesTest, ManyNamesKeepTheirPositions)
{
    CustomPropertyMap* map = CustomPropertyMap::create();
    auto name = [](int i) { return atom(("--v" + std::to_string(i)).c_str()); };
    // Of the 300 names, the 100 whose number is divisible by three are removed again. Name 7, for
    // instance, loses 0, 3 and 6 before it and ends at position 4.
    for (int i = 0; i < 300; ++i)
        map->set(name(i), String::fromUTF8(std::to_string(i).c_str()));
    // Overwriting must not move the name. 7 is not divisible by three, so this value survives the
    // removals and is checked in both maps.
    map->set(name(7), String::fromUTF8("seven"));
    for (int i = 0; i < 300; i += 3)
        map->remove(name(i));
    GC_gcollect();
    CustomPropertyMap* copy = CustomPropertyMap::createCopy(*map);
    for (const CustomPropertyMap* current : { map, copy }) {
        ASSERT_EQ(current->size(), 200u);
        // Counts the surviving names passed so far, which is the position the next survivor must
        // have.
        int64_t position = 0;
        for (int i = 0; i < 300; ++i) {
            if (i % 3 == 0) {
                EXPECT_EQ(current->indexOf(name(i)), -1) << i;
                continue;
            }
            EXPECT_EQ(current->indexOf(name(i)), position) << i;
            EXPECT_EQ(current->at(position).name, name(i).string());
            ++position;
        }
        EXPECT_EQ(current->get(name(7))->toUTF8String(), "seven");
    }
}

TEST_F(CSSVariablesTest, SaturatedCountersStay)
{
    CustomPropertyMap* map = CustomPropertyMap::create();
    // Enough distinct names that some filter slot is shared by 255 or more.
    std::vector<AtomicString> names;
    // The division gives 9375 distinct names.
    for (int i = 0; i < 600000 / 64; ++i) {
        std::string name = "--n" + std::to_string(i);
        names.push_back(atom(name.c_str()));
        map->set(names.back(), String::emptyString);
    }
    // Valid slots are below filterSize, so that value means no full slot has been found yet; it
    // also ends the search at the first hit.
    uint64_t saturatedSlot = CustomPropertyMap::filterSize;
    size_t victim = 0;
    for (size_t i = 0; i < names.size() && saturatedSlot == CustomPropertyMap::filterSize; ++i) {
        uint64_t slot = CustomPropertyMap::firstFilterSlot(names[i].hash());
        if (map->filterCount(slot) == 255) {
            saturatedSlot = slot;
            victim = i;
        }
    }
    // Whether a slot fills up depends on how the hashes spread, so the absence of one skips the
    // test instead of failing it.
    if (saturatedSlot == CustomPropertyMap::filterSize)
        GTEST_SKIP() << "no counter reached 255 with these names";
    map->remove(names[victim]);
    // A full counter no longer tells how many names share its slot. Counting down from 255 could
    // reach zero while names still use it, and lookups would then miss them.
    EXPECT_EQ(map->filterCount(saturatedSlot), 255u);
    // The filter still admits the removed name, so the lookup itself has to find that it is
    // absent.
    EXPECT_EQ(map->indexOf(names[victim]), -1);
}

TEST_F(CSSVariablesTest, SyntaxCheck)
{
    // At the top level the builder accepts only var() references separated by white space, so "1px
    // var(--a)" fails. An empty fallback is refused directly after the comma, but "var(--x, )"
    // with a space passes, and so does "var()".
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        { "var(--a)", true },
        { "var(--a, 1px)", true },
        { "var(--a, var(--b))", true },
        { "var(--a,var(--b, 2px))", true },
        { "var(--x,)", false },
        { "var(--x, )", true },
        { "var()", true },
        { "var(--a) var(--b)", true },
        { "1px var(--a)", false },
        { "var(--a))", false },
        { "var(--a", false },
        { "var(var(--a))", false },
        { "var(--b, rgb(0,0,0) solid 1px)", true },
        { "var(--a)calc(1px)", false },
        { "var", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValid(c.text), c.valid) << c.text;
}

TEST_F(CSSVariablesTest, Resolution)
{
    CustomPropertyMap* own = mapOf({ { "--a", "own-a" } });
    CustomPropertyMap* parent = mapOf({ { "--p", "parent-p" }, { "--g", "parent-g" } });
    CustomPropertyMap* grandparent = mapOf({ { "--g", "grand-g" }, { "--only", "grand-only" }, { "--b", "grand-b" } });
    // Fallback items are joined by a space with the comma kept on the later item, so "1px, 2px"
    // reads "1px ,2px". A fallback reference is resolved when it directly follows the comma, but
    // stays literal text after a space. A reference that finds nothing leaves neither text nor a
    // gap.
    struct Case {
        const char* text;
        const char* resolved;
    } cases[] = {
        { "var(--a)", "own-a" },
        { "var(--only)", "grand-only" },
        { "var(--g)", "parent-g" },
        { "var(--none, 1px)", "1px" },
        { "var(--none, 1px, 2px)", "1px ,2px" },
        { "var(--none, rgb(0,0,0) solid 1px)", "rgb(0,0,0) ,solid 1px" },
        { "var(--none,var(--b))", "grand-b" },
        { "var(--none, var(--b))", "var(--b)" },
        { "var(--none, )", "" },
        { "var()", "" },
        { "var(--none) var(--a)", "own-a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve(c.text, own, parent, grandparent), c.resolved) << c.text;
    // Without any map nothing is found.
    EXPECT_EQ(resolve("var(--a)", nullptr), "");
}

TEST_F(CSSVariablesTest, LongValuesAndManyReferences)
{
    std::string longValue(1000, 'x');
    CustomPropertyMap* own = mapOf({ { "--long", longValue.c_str() } });
    EXPECT_EQ(resolve("var(--long)", own), longValue);

    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "var(--m" + std::to_string(i) + ") ";
    // Each round appends a trailing space, and the last one is dropped.
    many.pop_back();
    // Only the last of the twenty references has a value, so resolving must get past nineteen
    // misses.
    CustomPropertyMap* last = mapOf({ { "--m19", "found" } });
    CSSVariableSyntaxTreeBuilder builder(&AtomicStringTable::current());
    builder.build(many.data(), many.size());
    ASSERT_TRUE(builder.isValid());
    EXPECT_EQ(builder.referenceCount(), 20u);
    // Collecting between build() and resolve() checks that what the builder refers to stays alive
    // while the builder is on the stack.
    GC_gcollect();
    EXPECT_EQ(builder.resolve(last, nullptr, 0).toStdString(), "found");
}

TEST_F(CSSVariablesTest, FallbackItemsOfAnyLengthAfterAComma)
{
    // An item that begins with a comma is no separator once it holds other
    // text, however much white space follows that text.
    for (size_t spaces : { size_t(3), size_t(20000) }) {
        std::string blank(spaces, ' ');
        // The first comma ends the name --x and the second belongs to the fallback, which resolves
        // to ",a" with the trailing spaces dropped.
        std::string item = "var(--x,,a" + blank + ")";
        EXPECT_TRUE(isValid(item)) << spaces;
        EXPECT_EQ(resolve(item, nullptr), ",a") << spaces;
        // A comma followed only by white space separates.
        std::string separator = "var(--x, b," + blank + "c)";
        EXPECT_EQ(resolve(separator, nullptr), "b ,c") << spaces;
        EXPECT_TRUE(hasVariableReference(item.data(), item.size())) << spaces;
    }
}

TEST_F(CSSVariablesTest, WordsHoldingReferences)
{
    // Unlike the builder's own check, this one looks for a reference anywhere in a word, also
    // inside other functions. The name must start at a boundary, so "avar(" does not count, and a
    // malformed reference does not end the search: "var(--x,) var(--y)" still holds one.
    struct Case {
        const char* word;
        bool holds;
    } cases[] = {
        { "var(--a)", true },
        { "rgb(var(--r),0,0)", true },
        { "calc(1px + var(--w, 2px))", true },
        { "avar(--a)", false },
        { "var(--a", false },
        { "var(--x,)", false },
        { "var(--x,) var(--y)", true },
        { "1px", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasVariableReference(c.word, std::strlen(c.word)), c.holds) << c.word;
}

TEST_F(CSSVariablesTest, TrimKeepsNonASCIIBytes)
{
    // The bytes c2 a0 are a no-break space in UTF-8. Trimming works on ASCII white space alone, so
    // they must survive at both ends, also where char is signed and they read as negative.
    const char text[] = " \t\xc2\xa0x\xc2\xa0 \n";
    auto trimmed = trimWhitespace(text, sizeof(text) - 1);
    EXPECT_EQ(std::string(trimmed.first, trimmed.second), "\xc2\xa0x\xc2\xa0");
    auto empty = trimWhitespace("  \r\f\v", 5);
    EXPECT_EQ(empty.second, 0u);
}
