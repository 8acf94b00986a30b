/*
 * Checks the pool that keeps ICU line break iterators for reuse, keyed by locale and strictness.
 * The tests cover the locale string built from a key, line breaking with a pooled iterator, and
 * eviction and shutdown. Each pool is given a close function that records the iterator before
 * really closing it, so the tests can see which ones were released and when.
 */
#include "core/util/LineBreakerIteratorPool.h"

#include "runtime_icu_binder/ICUSignatures.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using Quendril::LineBreakerIteratorPool;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UBreakIterator;

namespace {

// Kept outside the fixture because recordingClose is a plain function and has no access to a test
// object. After closing, the pointers serve for comparison only and must not be dereferenced.
std::vector<UBreakIterator*> closed;

void recordingClose(UBreakIterator* iterator)
{
    closed.push_back(iterator);
    Quendril::closeLineBreakIterator(iterator);
}

class LineBreakPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        closed.clear();
    }
};

TEST_F(LineBreakPool, LocaleWithBreakType)
{
    struct Case {
        const char* locale;
        int32_t strictness;
        const char* expected;
    } cases[] = {
        { "en_US", LineBreakerIteratorPool::LineBreakAuto, "en_US@break=" },
        { "ko", LineBreakerIteratorPool::LineBreakAuto, "ko@break=" },
        { "de_DE@collation=phonebook", LineBreakerIteratorPool::LineBreakAuto, "de_DE@break=" },
        { "ja_JP", LineBreakerIteratorPool::LineBreakStrict, "ja_JP@break=strict" },
        { "", LineBreakerIteratorPool::LineBreakAuto, "@break=" },
    };
    for (const Case& c : cases) {
        // Only the locale and the strictness enter the string, so the key needs no iterator.
        // Keywords already in the locale are replaced: "de_DE@collation=phonebook" becomes
        // "de_DE@break=".
        LineBreakerIteratorPool::Entry key { c.locale, c.strictness, nullptr };
        EXPECT_EQ(LineBreakerIteratorPool::localeWithBreakType(key)->toUTF8String(), c.expected) << c.locale;
    }
}

TEST_F(LineBreakPool, PooledIteratorBreaksLines)
{
    LineBreakerIteratorPool pool(recordingClose);
    UBreakIterator* iterator = pool.take("en_US");
    ASSERT_NE(iterator, nullptr);
    EXPECT_EQ(pool.take("en_US"), iterator);
    EXPECT_EQ(pool.entries().size(), 1u);

    std::u16string text = u"Hello world, again";
    RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    // ICU does not copy the text, so it must outlive the use of the iterator. The status has to
    // start as U_ZERO_ERROR, because ICU functions do nothing when they are handed a failure.
    RuntimeICUBinder::call<ICU::ubrk_setText>(iterator, text.data(), static_cast<int32_t>(text.size()), &status);
    ASSERT_TRUE(RuntimeICUBinder::U_SUCCESS(status));
    std::vector<int32_t> breaks;
    // The iterator starts at 0 and reports the boundaries after it: 6 after "Hello ", 13 after
    // "world, " and 18 at the end of the text.
    for (int32_t at; (at = RuntimeICUBinder::call<ICU::ubrk_next>(iterator)) != RuntimeICUBinder::UBRK_DONE;)
        breaks.push_back(at);
    EXPECT_EQ(breaks, (std::vector<int32_t> { 6, 13, 18 }));
}

TEST_F(LineBreakPool, FullPoolEvictsOldestAndShutdownClosesAll)
{
    {
        LineBreakerIteratorPool pool(recordingClose);
        UBreakIterator* first = pool.take("en_US");
        pool.take("ko_KR");
        pool.take("ja_JP");
        // A hit doesn't make the entry younger either: this iterator is still the first to be
        // evicted below.
        pool.take("en_US"); // a hit changes nothing
        pool.take("en_US", LineBreakerIteratorPool::LineBreakStrict); // a distinct key
        EXPECT_TRUE(closed.empty());
        // The pool now holds four entries, so a fifth key pushes out the one inserted first.
        pool.take("th_TH");
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0], first);

        std::vector<std::string> locales;
        for (const auto& entry : pool.entries())
            locales.push_back(entry.locale);
        EXPECT_EQ(locales, (std::vector<std::string> { "ko_KR", "ja_JP", "en_US", "th_TH" }));
        // The remaining en_US entry is the strict one, which shows that the evicted entry was the
        // one with automatic strictness.
        EXPECT_EQ(pool.entries()[2].strictness, LineBreakerIteratorPool::LineBreakStrict);
        // Forgets the evicted iterator, so the count after the block covers just the four closed
        // by the pool's destructor.
        closed.clear();
    }
    EXPECT_EQ(closed.size(), 4u);

    closed.clear();
    {
        // A pool that never filled up must close just the three iterators it holds, with no calls
        // for unused places.
        LineBreakerIteratorPool pool(recordingClose);
        pool.take("a");
        pool.take("b");
        pool.take("c");
    }
    EXPECT_EQ(closed.size(), 3u);
}

} // namespace
