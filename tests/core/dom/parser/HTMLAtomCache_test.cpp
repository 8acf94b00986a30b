#include "core/dom/parser/HTMLAtomCache.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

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

} // namespace
