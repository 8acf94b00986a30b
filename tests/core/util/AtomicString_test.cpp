#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <new>
#include <string>

using namespace Quendril;

namespace {

class AtomicStringTest : public ::testing::Test {
protected:
    AtomicStringTest()
        : table(createTable())
    {
    }
    ~AtomicStringTest() override
    {
        table.~AtomicStringTable();
        GC_free(&table);
    }
    // The table must live where the collector looks (like the engine
    // instance that owns the real one), not in the fixture's malloc block.
    static AtomicStringTable& createTable()
    {
        VexaTest::initializeCollectorForTests();
        void* block = GC_malloc_uncollectable(sizeof(AtomicStringTable));
        return *new (block) AtomicStringTable;
    }
    AtomicStringTable& table;
};

TEST_F(AtomicStringTest, OneObjectPerContentWhateverTheInputForm)
{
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

    String* lowered = AtomicString::createLowerCaseAtomicString(table, "Div2");
    EXPECT_EQ(AtomicString::createAtomicString(table, "div2"), lowered);
}

TEST_F(AtomicStringTest, HeapStringsAreStoredThemselvesButViewsAreCopied)
{
    String* heap = String::fromASCII("class");
    EXPECT_EQ(AtomicString::createAtomicString(table, heap), heap);

    String* view = String::fromASCII("xidx")->substring(1, 2);
    String* interned = AtomicString::createAtomicString(table, view);
    EXPECT_NE(interned, view);
    EXPECT_FALSE(interned->isStringView());
    EXPECT_TRUE(interned->equals("id"));

    // The lower-case form never stores its argument.
    String* name = String::fromASCII("title");
    String* atom = AtomicString::createLowerCaseAtomicString(table, name);
    EXPECT_NE(atom, name);
    EXPECT_EQ(AtomicString::createAtomicString(table, name), atom);
}

TEST_F(AtomicStringTest, LowerCasingTouchesOnlyASCIILetters)
{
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
    String* fromLongUpper = AtomicString::createLowerCaseAtomicString(table, upper.data(), upper.size());
    EXPECT_TRUE(fromLongUpper->equals(lower.data(), lower.size()));
    EXPECT_EQ(AtomicString::createAtomicString(table, lower.data(), lower.size()), fromLongUpper);
    std::u16string upper16(3000, u'Q');
    String* fromLong16 = AtomicString::createLowerCaseAtomicString(table, upper16.data(), upper16.size());
    EXPECT_EQ(fromLong16->length(), 3000u);
    EXPECT_EQ(fromLong16->charAt(2999), U'q');
}

TEST_F(AtomicStringTest, EmptyInputInternsTheFirstEmptyString)
{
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
    size_t before = GC_get_total_bytes();
    EXPECT_EQ(AtomicString::createAtomicString(table, "input"), heap);
    EXPECT_EQ(AtomicString::createAtomicString(table, u"input", 5), heap);
    EXPECT_EQ(AtomicString::createLowerCaseAtomicString(table, "INPUT"), heap);
    EXPECT_EQ(AtomicString::createAtomicString(table, heap), heap);
    EXPECT_EQ(GC_get_total_bytes(), before);
}

TEST_F(AtomicStringTest, TableGrowsAtHalfLoadAndKeepsEverything)
{
    EXPECT_EQ(table.bucketCount(), 0u);
    std::vector<String*> atoms;
    for (int i = 0; i < 5000; ++i) {
        std::string name = "name" + std::to_string(i);
        atoms.push_back(AtomicString::createAtomicString(table, name.data(), name.size()));
        EXPECT_LE(table.size(), table.bucketCount() / 2);
    }
    GC_gcollect();
    for (int i = 0; i < 5000; ++i) {
        std::string name = "name" + std::to_string(i);
        ASSERT_EQ(AtomicString::createAtomicString(table, name.data(), name.size()), atoms[i]);
        ASSERT_TRUE(atoms[i]->equals(name.data(), name.size()));
    }
}

TEST_F(AtomicStringTest, AtomicStringValuesCompareByPointer)
{
    AtomicString a(AtomicString::createAtomicString(table, "x"));
    AtomicString b(AtomicString::createAtomicString(table, u"x", 1));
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
    AtomicStringTable::setCurrent(nullptr);
    EXPECT_NE(AtomicString::createAtomicString("onlyHere"), atom);
}

} // namespace
