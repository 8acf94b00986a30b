#include "RuntimeTestSupport.h"

#include "runtime/RegExpObject.h"
#include "runtime/RegExpPatternCache.h"
#include "kestrone/HeapStress.h"

#include <gc.h>

#include <string>
#include <vector>

namespace {

using namespace Kestrone;

class RegExpPatternCacheTest : public KestroneTest::RuntimeTest {
protected:
    RegExpPatternCache& cache() { return *vm->regExpPatternCache(); }
    static String* text(const char* chars) { return String::fromLatin1(chars, strlen(chars)); }
    RegExpCacheEntry* compile(String* source, unsigned option)
    {
        return RegExpObject::compileSource(state, source, static_cast<RegExpObject::Option>(option));
    }
};

// The source text and the options that shape the pattern make the key; g
// and d do not; equal texts in two String objects (of either width) are one
// key, texts that differ in one unit or in length are two.
TEST_F(RegExpPatternCacheTest, KeysAreTheSourceTextAndTheCompileOptions)
{
    cache().clear();
    String* source = text("a+b");
    RegExpCacheEntry* plain = compile(source, RegExpObject::None);
    ASSERT_EQ(plain->errorMessage, nullptr);
    RUZ::Grex::GrexPattern* pattern = plain->grexPattern;
    EXPECT_EQ(compile(source, RegExpObject::Global | RegExpObject::HasIndices)->grexPattern, pattern);
    EXPECT_EQ(cache().size(), 1u);
    for (unsigned option : { RegExpObject::Sticky, RegExpObject::Unicode, RegExpObject::DotAll, RegExpObject::UnicodeSets })
        EXPECT_NE(compile(source, option)->grexPattern, pattern) << option;
    EXPECT_EQ(cache().size(), 5u);

    String* twin = text("a+b");
    EXPECT_EQ(RegExpPatternCache::hashText(twin), RegExpPatternCache::hashText(source));
    char16_t wide[] = { 'a', '+', 'b' };
    EXPECT_EQ(RegExpPatternCache::hashText(String::fromUTF16(wide, 3)), RegExpPatternCache::hashText(source));
    EXPECT_EQ(compile(twin, RegExpObject::None)->grexPattern, pattern);
    EXPECT_EQ(compile(String::fromUTF16(wide, 3), RegExpObject::None)->grexPattern, pattern);
    EXPECT_EQ(compile(twin, RegExpObject::Sticky)->grexPattern, compile(source, RegExpObject::Sticky)->grexPattern);
    EXPECT_EQ(cache().size(), 5u);
    for (const char* other : { "a+c", "a+bb", "a+" })
        EXPECT_NE(compile(text(other), RegExpObject::None)->grexPattern, pattern) << other;
    EXPECT_EQ(cache().size(), 8u);
    EXPECT_EQ(RegExpPatternCache::hashText(String::emptyString()), 0xc70f6907u);
}

// An invalid pattern is parsed once: its message comes back from the cache.
TEST_F(RegExpPatternCacheTest, InvalidPatternsAreRemembered)
{
    String* source = text("(");
    RegExpCacheEntry* first = compile(source, RegExpObject::None);
    ASSERT_NE(first->errorMessage, nullptr);
    EXPECT_STREQ(first->errorMessage, "Invalid regular expression: missing )");
    RUZ::Grex::GrexPattern* pattern = first->grexPattern;
    size_t size = cache().size();
    RegExpCacheEntry* second = compile(source, RegExpObject::None);
    EXPECT_EQ(second->grexPattern, pattern);
    EXPECT_EQ(cache().size(), size);
}

// Objects share the byte code through the cache; after the cache is emptied
// an object keeps matching with its own, and a new object parses again.
TEST_F(RegExpPatternCacheTest, ObjectsShareByteCodeAndOutliveAnEmptiedCache)
{
    String* source = text("b(c)");
    auto* first = new RegExpObject(state, nullptr, source, text(""));
    auto* second = new RegExpObject(state, nullptr, source, text("g"));
    RegExpMatchRecord result;
    ASSERT_TRUE(first->match(state, text("abc"), result, false, 0));
    EXPECT_EQ(result.groupCount, 1u);
    EXPECT_EQ(result.match(0)[1].start, 2u);
    RUZ::Grex::CompiledPattern* bytecode = compile(source, RegExpObject::None)->bytecode;
    EXPECT_NE(bytecode, nullptr);

    cache().clear();
    EXPECT_EQ(cache().size(), 0u);
    RegExpMatchRecord again;
    EXPECT_TRUE(first->match(state, text("xbc"), again, false, 0));
    EXPECT_EQ(compile(source, RegExpObject::None)->bytecode, nullptr);
    RegExpMatchRecord shared;
    EXPECT_TRUE(second->match(state, text("bc"), shared, true, 0));
    EXPECT_EQ(second->lastIndex().asNumber(), 2);
}

// A trim keeps what was looked up or added since the previous one, with its
// parse, and drops the rest; a program that used more than the bound since
// then loses everything. A collection trims a cache of more than 64
// entries: a library loaded again between two collections finds its
// literals parsed.
TEST_F(RegExpPatternCacheTest, ATrimKeepsTheEntriesUsedSinceThePreviousOne)
{
    // The trims below are the test's own until the collections at the end.
    GC_disable();
    cache().clear();
    // Sources are made anew for each use: the cache holds the only
    // references to the ones it keeps, and the collector scans no std::vector.
    auto source = [](int index) { return text(("p" + std::to_string(index)).c_str()); };
    std::vector<RUZ::Grex::GrexPattern*> patterns;
    for (int index = 0; index < 100; index++)
        patterns.push_back(compile(source(index), RegExpObject::None)->grexPattern);
    cache().trim();
    EXPECT_EQ(cache().size(), 100u);
    for (int index = 0; index < 100; index += 2)
        compile(source(index), RegExpObject::None);
    cache().trim();
    EXPECT_EQ(cache().size(), 50u);
    for (int index = 0; index < 100; index++) {
        RegExpCacheEntry* entry = cache().find(source(index), RegExpObject::None);
        EXPECT_EQ(entry != nullptr, index % 2 == 0) << index;
        if (entry) {
            EXPECT_EQ(entry->grexPattern, patterns[index]) << index;
        }
    }
    // The finds above were uses: one more trim keeps all 50, the next none.
    cache().trim();
    EXPECT_EQ(cache().size(), 50u);
    cache().trim();
    EXPECT_EQ(cache().size(), 0u);

    for (size_t index = 0; index <= RegExpPatternCache::maximumKeptEntries; index++)
        compile(text(("q" + std::to_string(index)).c_str()), RegExpObject::None);
    cache().trim();
    EXPECT_EQ(cache().size(), 0u);
    GC_enable();

    // The collections are the test's own here too: the collector stress
    // mode's would trim between two compiles.
    size_t stress = HeapStress::interval();
    HeapStress::setInterval(0);
    for (int index = 0; index < 100; index++)
        compile(source(index), RegExpObject::None);
    GC_gcollect();
    EXPECT_EQ(cache().size(), 100u);
    for (int index = 0; index < 100; index++)
        compile(source(index), RegExpObject::None);
    GC_gcollect();
    EXPECT_EQ(cache().size(), 100u);
    GC_gcollect();
    EXPECT_EQ(cache().size(), 0u);
    HeapStress::setInterval(stress);
}

// The check of a literal's text takes a pattern the cache holds as parsed
// with the same options as valid, and answers every other literal as the
// checker does: a body cached without u is checked again with u, a body
// cached as invalid, or with invalid or repeated flags, gives the checker's
// message.
TEST_F(RegExpPatternCacheTest, ALiteralCheckTrustsOnlyAValidEntryOfItsOptions)
{
    cache().clear();
    for (const char* body : { "\\-", "(", "a{2}" })
        compile(text(body), RegExpObject::None);
    struct Case {
        const char* body;
        const char* flags;
        bool valid;
    };
    const Case cases[] = {
        { "\\-", "", true },
        { "\\-", "g", true },
        { "\\-", "u", false },
        { "(", "", false },
        { "a{2}", "gg", false },
        { "a{2}", "x", false },
        { "a{2}", "uv", false },
        { "a{2}", "y", true },
    };
    for (const Case& c : cases) {
        String* withCache = RegExpObject::checkSyntax(text(c.body), text(c.flags), &cache());
        String* alone = RegExpObject::checkSyntax(text(c.body), text(c.flags));
        EXPECT_EQ(withCache == nullptr, c.valid) << c.body << " /" << c.flags;
        ASSERT_EQ(withCache == nullptr, alone == nullptr) << c.body << " /" << c.flags;
        if (withCache) {
            EXPECT_EQ(withCache->toUTF8StdString(), alone->toUTF8StdString()) << c.body << " /" << c.flags;
        }
    }
}

} // namespace
