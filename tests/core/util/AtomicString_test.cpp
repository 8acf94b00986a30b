/*
 * Checks that interning gives one String object per content, whatever character width, storage or
 * letter case the input has. Most tests use a private table from the fixture, so entry counts,
 * bucket counts and pointer identity don't depend on what other code has interned. The others look
 * at the current table, which can be replaced and otherwise is process-wide. Since strings and
 * buckets belong to the garbage collector, several tests also depend on who holds a pointer where
 * the collector can see it.
 */
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// Gives each test an empty table of its own. The fixture holds just a reference, because the table
// sits in collector memory that is scanned but not freed automatically.
class AtomicStringTest : public ::testing::Test {
protected:
    AtomicStringTest()
        : table(createTable())
    {
    }
    // The table was built with placement new, so it is destroyed by hand first and its block freed
    // afterwards; the collector would not reclaim an uncollectable block itself.
    ~AtomicStringTest() override
    {
        table.~AtomicStringTable();
        GC_free(&table);
    }
    // The table must live where the collector looks (like the engine
    // instance that owns the real one), not in the fixture's malloc block.
    static AtomicStringTable& createTable()
    {
        // The collector must be set up before the first allocation from it, which is the table's
        // own block.
        VexaTest::initializeCollectorForTests();
        void* block = GC_malloc_uncollectable(sizeof(AtomicStringTable));
        return *new (block) AtomicStringTable;
    }
    AtomicStringTable& table;
};

TEST_F(AtomicStringTest, OneObjectPerContentWhateverTheInputForm)
{
    // The first interning decides the stored object; the lookups after it use other widths, String
    // arguments and mixed case, and must return this pointer without adding an entry. That is why
    // the string stays 8-bit and the table size stays 1.
    String* fromBytes = AtomicString::createAtomicString(table, "div");
    EXPECT_EQ(AtomicString::createAtomicString(table, "div", 3), fromBytes);
    EXPECT_EQ(AtomicString::createAtomicString(table, u"div", 3), fromBytes);
    EXPECT_EQ(AtomicString::createAtomicString(table, U"div", 3), fromBytes);
    EXPECT_EQ(AtomicString::createAtomicString(table, String::fromUTF32StdString(U"div")), fromBytes);
    EXPECT_EQ(AtomicString::createLowerCaseAtomicString(table, "DiV"), fromBytes);
    EXPECT_EQ(AtomicString::createLowerCaseAtomicString(table, String::fromUTF32StdStringAsBMP(U"DIV")), fromBytes);
    EXPECT_EQ(fromBytes->bufferAccessData().charKind, CharKind8);
    EXPECT_EQ(table.size(), 1u);

    // A UTF-16 first interning keeps 16-bit storage even for ASCII text.
    String* span = AtomicString::createAtomicString(table, u"span", 4);
    EXPECT_EQ(span->bufferAccessData().charKind, CharKind16);
    EXPECT_EQ(AtomicString::createAtomicString(table, "span"), span);

    // Here the lower-case form is the one that misses: it must store "div2", not "Div2", for the
    // plain lookup to find it.
    String* lowered = AtomicString::createLowerCaseAtomicString(table, "Div2");
    EXPECT_EQ(AtomicString::createAtomicString(table, "div2"), lowered);
}

TEST_F(AtomicStringTest, HeapStringsAreStoredThemselvesButViewsAreCopied)
{
    String* heap = String::fromASCII("class");
    EXPECT_EQ(AtomicString::createAtomicString(table, heap), heap);

    // The view covers the two characters "id" inside "xidx". The table must store a separate
    // string that is not a view.
    String* view = String::fromASCII("xidx")->substring(1, 2);
    String* interned = AtomicString::createAtomicString(table, view);
    EXPECT_NE(interned, view);
    EXPECT_FALSE(interned->isStringView());
    EXPECT_TRUE(interned->equals("id"));

    // The lower-case form never stores its argument.
    String* name = String::fromASCII("title");
    // The text is already in lower case, yet a new string is stored. The plain lookup of name then
    // finds that atom and does not put name in its place.
    String* atom = AtomicString::createLowerCaseAtomicString(table, name);
    EXPECT_NE(atom, name);
    EXPECT_EQ(AtomicString::createAtomicString(table, name), atom);
}

TEST_F(AtomicStringTest, LowerCasingTouchesOnlyASCIILetters)
{
    // Each character tests a different mistake. U+10041 ends in the same byte as 'A' (0x41), so a
    // check on a truncated value would change it, and U+00C0 has a lower-case form in Unicode but
    // is not ASCII. Only the first character may change.
    String* wide = AtomicString::createLowerCaseAtomicString(table, U"A\U00010041\u00C0", 3);
    EXPECT_EQ(wide->bufferAccessData().charKind, CharKind32);
    EXPECT_EQ(wide->charAt(0), U'a');
    EXPECT_EQ(wide->charAt(1), 0x10041u);
    EXPECT_EQ(wide->charAt(2), 0xC0u);
}

TEST_F(AtomicStringTest, LongNamesUseAHeapScratchBufferWithTheSameResult)
{
    std::string upper(5000, 'N');
    std::string lower(5000, 'n');
    // The result must hold the lowered text in full, and a plain lookup of the same 5000
    // characters must find it.
    String* fromLongUpper = AtomicString::createLowerCaseAtomicString(table, upper.data(), upper.size());
    EXPECT_TRUE(fromLongUpper->equals(lower.data(), lower.size()));
    EXPECT_EQ(AtomicString::createAtomicString(table, lower.data(), lower.size()), fromLongUpper);
    std::u16string upper16(3000, u'Q');
    String* fromLong16 = AtomicString::createLowerCaseAtomicString(table, upper16.data(), upper16.size());
    EXPECT_EQ(fromLong16->length(), 3000u);
    // Index 2999 is the last unit, so the lowering has to reach the end of the buffer.
    EXPECT_EQ(fromLong16->charAt(2999), U'q');
}

TEST_F(AtomicStringTest, EmptyInputInternsTheFirstEmptyString)
{
    // A private table starts without an empty entry, so the first request creates one that differs
    // from String::emptyString. From then on the shared empty string resolves to this entry,
    // because the content decides and not the pointer.
    String* first = AtomicString::createAtomicString(table, "", 0);
    EXPECT_NE(first, String::emptyString);
    EXPECT_EQ(first->length(), 0u);
    EXPECT_EQ(AtomicString::createAtomicString(table, u"", 0), first);
    EXPECT_EQ(AtomicString::createAtomicString(table, String::emptyString), first);

    // The process-wide table starts with the shared empty string.
    EXPECT_EQ(AtomicString::createAtomicString("", 0), String::emptyString);
    EXPECT_EQ(AtomicString().string(), String::emptyString);
}

TEST_F(AtomicStringTest, HitsAllocateNothing)
{
    String* heap = AtomicString::createAtomicString(table, String::fromASCII("input"));
    AtomicString::createAtomicString(table, "button");
    // Taken after both names are interned and their strings built. The counter grows with each
    // collector allocation, so an equal value at the end means that the four lookups made no
    // temporary string there.
    size_t before = GC_get_total_bytes();
    EXPECT_EQ(AtomicString::createAtomicString(table, "input"), heap);
    EXPECT_EQ(AtomicString::createAtomicString(table, u"input", 5), heap);
    EXPECT_EQ(AtomicString::createLowerCaseAtomicString(table, "INPUT"), heap);
    EXPECT_EQ(AtomicString::createAtomicString(table, heap), heap);
    EXPECT_EQ(GC_get_total_bytes(), before);
}

TEST_F(AtomicStringTest, TableGrowsAtHalfLoadAndKeepsEverything)
{
    // No buckets exist until the first string is stored.
    EXPECT_EQ(table.bucketCount(), 0u);
    std::vector<String*> atoms;
    for (int i = 0; i < 5000; ++i) {
        std::string name = "name" + std::to_string(i);
        atoms.push_back(AtomicString::createAtomicString(table, name.data(), name.size()));
        // Checked after each insertion, so it also covers the moments around a growth: 33 entries,
        // for instance, need at least 66 buckets.
        EXPECT_LE(table.size(), table.bucketCount() / 2);
    }
    // The vector keeps its elements in ordinary heap memory, which the collector does not scan, so
    // it is the table that has to keep the strings alive here.
    GC_gcollect();
    for (int i = 0; i < 5000; ++i) {
        std::string name = "name" + std::to_string(i);
        ASSERT_EQ(AtomicString::createAtomicString(table, name.data(), name.size()), atoms[i]);
        ASSERT_TRUE(atoms[i]->equals(name.data(), name.size()));
    }
}

// The table's placement hash reads the units at the narrowest width that
// holds them all: equal content must meet whatever storage it comes in.
TEST_F(AtomicStringTest, EqualContentMeetsAcrossWidthsAtAnyLength)
{
    const std::u32string texts[] = { U"", U"caf\u00e9", U"long-name-\u00ff-crossing-words", U"\u0100", U"\u0100bcdefghi\u2028",
        U"\U0001F600", U"ab\U0001F600cdefgh" };
    for (const std::u32string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text.size()));
        String* wide = AtomicString::createAtomicString(table, text.data(), text.size());
        // The largest unit decides which narrower forms can hold the text: up to 0xFF it is tried
        // as 16-bit and 8-bit, up to 0xFFFF as 16-bit, and above that just as 32-bit.
        char32_t widest = 0;
        for (char32_t unit : text)
            widest = std::max(widest, unit);
        if (widest <= 0xFFFF) {
            std::u16string units(text.begin(), text.end());
            EXPECT_EQ(AtomicString::createAtomicString(table, units.data(), units.size()), wide);
        }
        if (widest <= 0xFF) {
            // One byte per character, not UTF-8: U+00E9 becomes the single byte 0xE9, and the char
            // overload has to read it as that character.
            std::string bytes(text.begin(), text.end());
            EXPECT_EQ(AtomicString::createAtomicString(table, bytes.data(), bytes.size()), wide);
        }
    }
    // The seven texts differ from each other, so a larger size would mean that a narrower form was
    // stored as a second entry.
    EXPECT_EQ(table.size(), sizeof(texts) / sizeof(texts[0]));

    // Every length around the word size, from 16-bit units that fit in bytes.
    const std::u16string latin = u"ab\u00e9defgh\u00ffijklmnopq";
    // Prefixes of 1 to 18 units. From the third unit on they contain U+00E9 and from the ninth
    // U+00FF, so bytes above 0x7F fall both within a word and just past one.
    for (size_t length = 1; length <= latin.size(); ++length) {
        std::string bytes(latin.begin(), latin.begin() + length);
        String* narrow = AtomicString::createAtomicString(table, bytes.data(), bytes.size());
        EXPECT_EQ(AtomicString::createAtomicString(table, latin.data(), length), narrow) << length;
    }
}

// Units 0x100 0x183 and 0x101 0x100 add the same to String::hash, so fourteen
// such pairs give 16384 different names with one hash value: page text can
// send them as attribute names. They must still spread over the table.
TEST_F(AtomicStringTest, NamesWithOneStringHashStayDistinctAndSpread)
{
    constexpr size_t pairCount = 14;
    constexpr size_t nameCount = size_t(1) << pairCount;
    // Each bit of the argument picks one of the two pairs, so different numbers give different
    // texts of 28 units. For bits = 1 the text starts with 0x101 0x100, and the other thirteen
    // pairs are 0x100 0x183.
    auto name = [](size_t bits) {
        std::u16string units;
        for (size_t pair = 0; pair < pairCount; ++pair) {
            bool second = (bits >> pair) & 1;
            units.push_back(second ? 0x101 : 0x100);
            units.push_back(second ? 0x100 : 0x183);
        }
        return units;
    };
    uint64_t sharedHash = String::fromUTF16(name(0))->hash();
    // The names with no bit set and with all bits set differ in each pair, so their equal hashes
    // confirm the premise of the test.
    EXPECT_EQ(String::fromUTF16(name(nameCount - 1))->hash(), sharedHash);

    std::vector<String*> atoms;
    for (size_t bits = 0; bits < nameCount; ++bits) {
        std::u16string units = name(bits);
        atoms.push_back(AtomicString::createAtomicString(table, units.data(), units.size()));
        // The size must grow by one each time: a smaller value would mean that two different names
        // had been merged.
        ASSERT_EQ(table.size(), bits + 1);
        // Bounds the memory as well: a table that grew because of collisions, not because of its
        // load, would pass this limit. After 16384 names at most 65536 buckets are allowed.
        ASSERT_LE(table.bucketCount(), std::max<size_t>(64, 4 * table.size())) << "after " << bits + 1 << " names";
    }
    EXPECT_EQ(atoms.back()->hash(), sharedHash);
    // Samples the names in steps of 97. Their units all lie above ASCII, so the lower-case lookup
    // leaves them unchanged and must find the original atoms.
    for (size_t bits = 0; bits < nameCount; bits += 97) {
        std::u16string units = name(bits);
        ASSERT_EQ(AtomicString::createLowerCaseAtomicString(table, units.data(), units.size()), atoms[bits]);
    }
}

TEST_F(AtomicStringTest, AtomicStringValuesCompareByPointer)
{
    AtomicString a(AtomicString::createAtomicString(table, "x"));
    AtomicString b(AtomicString::createAtomicString(table, u"x", 1));
    // A separate string object with the same content: the comparison looks at the pointers and
    // says different, while the hash comes from the content and agrees.
    AtomicString other(String::fromASCII("x"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(std::hash<AtomicString>()(a), static_cast<size_t>(other.hash()));
}

TEST_F(AtomicStringTest, CurrentTableCanBeReplacedByTheInstance)
{
    AtomicStringTable instanceTable;
    AtomicStringTable::setCurrent(&instanceTable);
    String* atom = AtomicString::createAtomicString("onlyHere");
    EXPECT_EQ(instanceTable.find(atom), atom);
    // Must be called before instanceTable goes out of scope, or the current table would be a
    // dangling pointer. Lookups then go to another table, so the same text gives a different
    // string.
    AtomicStringTable::setCurrent(nullptr);
    EXPECT_NE(AtomicString::createAtomicString("onlyHere"), atom);
}

} // namespace

// The process-wide table lives in static storage, which the collector does not
// scan: its buckets and strings must survive collections all the same.
TEST(AtomicStringProcessTable, SurvivesCollections)
{
    // There is no fixture here, so the test has to prepare the collector itself before it uses the
    // process-wide table.
    VexaTest::initializeCollectorForTests();
    AtomicStringTable& table = AtomicStringTable::current();
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back("process-table-name-" + std::to_string(i));
    std::vector<uintptr_t> hidden; // disguised, so only the table keeps them
    // The collector recognizes objects by their addresses. The bitwise complement does not look
    // like one, so the list can't keep a string alive, yet applying ~ again gives the address
    // back.
    for (const std::string& name : names)
        hidden.push_back(~reinterpret_cast<uintptr_t>(AtomicString::createAtomicString(table, name.c_str())));
    for (int i = 0; i < 3; ++i)
        GC_gcollect();
    // Fill freed memory so a lost string would show.
    for (int i = 0; i < 20000; ++i)
        String::fromASCII("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    for (size_t i = 0; i < names.size(); ++i) {
        String* again = AtomicString::createAtomicString(table, names[i].c_str());
        // The address alone would not prove survival, since freed memory can be handed out again
        // at the same place; the content check that follows covers that.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(again), ~hidden[i]);
        EXPECT_TRUE(again->equals(names[i].c_str()));
    }
}
