#include "core/html/parser/HTMLAtomCache.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// The cache gives the table's own atom for every text, across slot
// collisions (many more texts than slots, met twice in turn) and at the
// length limits, and its atoms outlive a collection.
TEST(HTMLAtomCacheTest, GivesTheTablesAtomForEveryText)
{
    VexaTest::initializeCollectorForTests();
    AtomicStringTable& table = AtomicStringTable::current();
    std::vector<std::string> texts { "", "a", "A", std::string(HTMLAtomCache::maximumLength, 'x') };
    for (int i = 0; i < 3000; ++i)
        texts.push_back("w" + std::to_string(i));
    HTMLAtomCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& text : texts) {
            String* atom = cache.intern(table, text.data(), text.size());
            ASSERT_EQ(atom, AtomicString::createAtomicString(table, text.data(), text.size())) << text;
            ASSERT_TRUE(atom->equals(String::fromUTF8(text))) << text;
        }
        GC_gcollect();
    }
}

// Shared texts: a repeat gives the same string, a miss adds nothing to
// the atom table, and a name interned over a shared text gets the table's
// atom, which later shares of those bytes give too (many texts colliding
// in the slots, kept across a collection).
TEST(HTMLAtomCacheTest, SharesTextsWithoutTheTable)
{
    VexaTest::initializeCollectorForTests();
    AtomicStringTable& table = AtomicStringTable::current();
    std::vector<std::string> texts { "a", std::string(HTMLAtomCache::maximumLength, 'q') };
    for (int i = 0; i < 3000; ++i)
        texts.push_back("shared text " + std::to_string(i));
    HTMLAtomCache cache;
    size_t atomsBefore = table.size();
    for (const std::string& text : texts) {
        String* shared = cache.share(text.data(), text.size());
        ASSERT_TRUE(shared->equals(String::fromUTF8(text))) << text;
        ASSERT_EQ(cache.share(text.data(), text.size()), shared) << text;
    }
    EXPECT_LE(table.size(), atomsBefore + 1); // "a" may be a new atom; no text is
    GC_gcollect();
    for (const std::string& text : texts) {
        String* atom = cache.intern(table, text.data(), text.size());
        ASSERT_EQ(atom, AtomicString::createAtomicString(table, text.data(), text.size())) << text;
        ASSERT_EQ(cache.share(text.data(), text.size()), atom) << text;
    }
}

// Texts of every length from none to past the short ones, each beside
// texts that differ from it in a single byte at every position (or are one
// byte longer or shorter), keep their own strings: met in turn, again and
// again, the cache never gives one text's string for another.
TEST(HTMLAtomCacheTest, TextsDifferingInOneByteStayApart)
{
    VexaTest::initializeCollectorForTests();
    AtomicStringTable& table = AtomicStringTable::current();
    std::vector<std::string> texts;
    for (size_t length = 0; length <= 20; ++length) {
        std::string base;
        for (size_t i = 0; i < length; ++i)
            base += static_cast<char>('a' + i % 26);
        texts.push_back(base);
        texts.push_back(base + '\0');
        for (size_t i = 0; i < length; ++i) {
            std::string changed = base;
            changed[i] = 'A';
            texts.push_back(changed);
        }
    }
    HTMLAtomCache cache;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& text : texts) {
            String* shared = cache.share(text.data(), text.size());
            ASSERT_EQ(shared->length(), text.size());
            ASSERT_TRUE(shared->equals(text.data(), text.size())) << text << " round " << round;
            if (round == 2) {
                String* atom = cache.intern(table, text.data(), text.size());
                ASSERT_EQ(atom, AtomicString::createAtomicString(table, text.data(), text.size())) << text;
            }
        }
    }
}

// A tag name's tag is the tree builder's tag for its atom, whether its slot
// was filled by a tag name, by the same bytes as a text, or by colliding
// texts in between.
TEST(HTMLAtomCacheTest, GivesEachTagNameItsTag)
{
    VexaTest::initializeCollectorForTests();
    AtomicStringTable& table = AtomicStringTable::current();
    const struct {
        const char* name;
        HTMLTreeTag tag;
    } known[] = {
        { "div", HTMLTreeTag::Div },
        { "table", HTMLTreeTag::Table },
        { "blockquote", HTMLTreeTag::Blockquote },
        { "a", HTMLTreeTag::A },
        { "tbod", HTMLTreeTag::Other },
        { "tbodyx", HTMLTreeTag::Other },
        { "custom-element", HTMLTreeTag::Other },
        { "", HTMLTreeTag::Other },
    };
    std::vector<std::string> names;
    for (const auto& entry : known)
        names.push_back(entry.name);
    for (int i = 0; i < 3000; ++i)
        names.push_back(i % 2 ? "w" + std::to_string(i) : names[static_cast<size_t>(i) % 4]);
    HTMLAtomCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) {
            if (!round)
                cache.intern(table, name.data(), name.size());
            HTMLTreeTag tag = HTMLTreeTag::Xmp;
            String* atom = cache.internTagName(table, name.data(), name.size(), tag);
            ASSERT_EQ(atom, AtomicString::createAtomicString(table, name.data(), name.size())) << name;
            ASSERT_EQ(tag, HTMLTreeBuilder::tagFor(atom)) << name;
        }
    }
    for (const auto& entry : known) {
        HTMLTreeTag tag = HTMLTreeTag::Xmp;
        cache.internTagName(table, entry.name, std::strlen(entry.name), tag);
        EXPECT_EQ(tag, entry.tag) << entry.name;
    }
}

// Texts a page repeats keep one string each while texts it meets once pass
// through their slots: common texts (two of them sharing a slot of the
// hash) met on every round, between runs of texts never met again. Each
// common text may be given a new string only now and then, never on every
// round.
TEST(HTMLAtomCacheTest, RepeatedTextsKeepTheirStringsAmongTextsMetOnce)
{
    VexaTest::initializeCollectorForTests();
    const std::vector<std::string> common { " text with a ", " & an entity.", "three", "cell", "row", "\n",
        "Some ", "link" };
    constexpr int rounds = 200;
    HTMLAtomCache cache;
    std::vector<std::vector<String*>> given(common.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < common.size(); ++i) {
            String* shared = cache.share(common[i].data(), common[i].size());
            ASSERT_TRUE(shared->equals(String::fromUTF8(common[i]))) << common[i];
            if (given[i].empty() || given[i].back() != shared)
                given[i].push_back(shared);
        }
        for (int k = 0; k < 20; ++k) {
            std::string once = "once " + std::to_string(round) + " " + std::to_string(k);
            cache.share(once.data(), once.size());
        }
    }
    for (size_t i = 0; i < common.size(); ++i)
        EXPECT_LE(given[i].size(), size_t(rounds / 10)) << common[i];
}

// The tables of recent short attribute names and short texts, keyed by the
// bytes as one word: names and texts of every length up to eight, beside
// those one byte longer (a trailing zero byte, which leaves the word as it
// is) or differing in one byte, and hundreds more than the tables hold,
// met in turn across a collection, each get their own string: the table's
// atom for a name, a string of the same bytes for a text, the same one
// again for a text met twice in a row.
TEST(HTMLAtomCacheTest, ShortNamesAndTextsByWord)
{
    VexaTest::initializeCollectorForTests();
    AtomicStringTable& table = AtomicStringTable::current();
    std::vector<std::string> texts;
    for (size_t length = 1; length <= sizeof(uint64_t); ++length) {
        std::string base;
        for (size_t i = 0; i < length; ++i)
            base += static_cast<char>('a' + i);
        texts.push_back(base);
        if (length < sizeof(uint64_t))
            texts.push_back(base + '\0');
        for (size_t i = 0; i < length; ++i) {
            std::string changed = base;
            changed[i] = ' ';
            texts.push_back(changed);
        }
    }
    for (int i = 0; i < 500; ++i)
        texts.push_back("w" + std::to_string(i));
    auto nameWord = [](const std::string& text) {
        uint64_t word = 0;
        for (size_t i = 0; i < text.size(); ++i)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (i * 8);
        return word;
    };
    auto textWord = [](const std::string& text) {
        uint64_t word = 0;
        std::memcpy(&word, text.data(), text.size());
        return word;
    };
    HTMLAtomCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& text : texts) {
            String* atom = cache.internShortAttributeName(table, nameWord(text), text.data(), text.size());
            ASSERT_EQ(atom, AtomicString::createAtomicString(table, text.data(), text.size())) << text;
            String* shared = cache.shareShort(textWord(text), text.data(), text.size());
            ASSERT_EQ(shared->length(), text.size()) << text;
            ASSERT_TRUE(shared->equals(text.data(), text.size())) << text;
            ASSERT_EQ(cache.shareShort(textWord(text), text.data(), text.size()), shared) << text;
        }
        if (!round)
            GC_gcollect();
    }
}

} // namespace
