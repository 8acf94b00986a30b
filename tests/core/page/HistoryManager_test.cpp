/*
 * Drives a view's session history through its public calls and checks the length, current index,
 * capacity and URLs that result. The tests cover the cap on entries, moves by a signed delta, and
 * how push, replace and clear treat the entries around the current one. Each test makes its own
 * history and does all its work on the engine thread. Entries get numbered URLs, so the URL found
 * at an index tells which entries were dropped.
 */
#include "WebViewTestSupport.h"

#include "core/page/HistoryManager.h"
#include "platform/url/ResourceURL.h"

#include <string>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class HistoryManagerTest : public VexaTest::WebViewFixture {
protected:
    // Slot 2 of the fixture's roots holds the new history, so a second call within one test takes
    // the place of the first there.
    HistoryManager* makeHistory()
    {
        auto* history = HistoryManager::createForView(view);
        (*roots)[2] = history;
        return history;
    }
    static void push(HistoryManager* history, int number)
    {
        history->pushNavigationEntry(nullptr,
            new ResourceURL(String::fromUTF8("http://a.test/" + std::to_string(number))));
    }
    static std::string currentURL(HistoryManager* history)
    {
        return history->currentEntry()->url->urlString()->toUTF8String();
    }
};

TEST_F(HistoryManagerTest, KeepsTheNewest256Entries)
{
    onEngineThread([&] {
        HistoryManager* history = makeHistory();
        // One push over the limit: entry 1 falls off the front, so index 0 holds /2 and index 255
        // holds /257.
        for (int i = 1; i <= 257; ++i)
            push(history, i);
        EXPECT_EQ(history->length(), 256u);
        EXPECT_EQ(history->currentIndex(), 255u);
        EXPECT_EQ(currentURL(history), "http://a.test/257");
        EXPECT_EQ(history->entryAt(0)->url->urlString()->toUTF8String(), "http://a.test/2");
        EXPECT_EQ(history->capacity(), 256u);
    });
}

TEST_F(HistoryManagerTest, MovesOnlyWhenTheWholeDeltaFits)
{
    struct Case {
        int32_t delta;
        bool possible;
        uint64_t index;
    };
    // Five entries, current index 2.
    const Case cases[] = {
        { 0, true, 2 },
        { -1, true, 1 },
        { -2, true, 0 },
        { -3, false, 2 },
        { 2, true, 4 },
        { 3, false, 2 },
    };
    onEngineThread([&] {
        HistoryManager* history = makeHistory();
        // With no current entry, even a move by 0 is refused.
        EXPECT_FALSE(history->canGo(0));
        EXPECT_EQ(history->currentEntry(), nullptr);
        for (const Case& c : cases) {
            history->clear();
            for (int i = 0; i < 5; ++i)
                push(history, i);
            // Five pushes leave the index at 4, and this brings it to 2. A delta of -3 would then
            // give -1 and 3 would give 5, both outside 0 to 4.
            ASSERT_TRUE(history->traverse(-2));
            EXPECT_EQ(history->canGo(c.delta), c.possible) << c.delta;
            EXPECT_EQ(history->traverse(c.delta), c.possible) << c.delta;
            // A refused move leaves the index at 2; it is not clamped to the nearest end.
            EXPECT_EQ(history->currentIndex(), c.index) << c.delta;
        }
        // At the last entry a forward move fails at once.
        history->clear();
        push(history, 0);
        EXPECT_FALSE(history->canGo(1));
        EXPECT_TRUE(history->canGo(-1) == false);
    });
}

TEST_F(HistoryManagerTest, PushAfterGoingBackDropsForwardEntries)
{
    onEngineThread([&] {
        HistoryManager* history = makeHistory();
        for (int i = 0; i < 4; ++i)
            push(history, i);
        // From index 3 back to 1. The push then drops entries 2 and 3 and lands at index 2, which
        // leaves 0, 1, 9.
        ASSERT_TRUE(history->traverse(-2));
        push(history, 9);
        EXPECT_EQ(history->length(), 3u);
        EXPECT_EQ(currentURL(history), "http://a.test/9");
        EXPECT_FALSE(history->canGo(1));

        history->replaceNavigationEntry(nullptr, new ResourceURL(String::fromUTF8("http://b.test/")));
        EXPECT_EQ(history->length(), 3u);
        EXPECT_EQ(currentURL(history), "http://b.test/");

        history->clear();
        EXPECT_EQ(history->length(), 0u);
        // Clearing gives the storage back too, not only the length.
        EXPECT_EQ(history->capacity(), 0u);
        // Replacing on an empty history does nothing.
        history->replaceNavigationEntry(nullptr, new ResourceURL(String::fromUTF8("http://c.test/")));
        EXPECT_EQ(history->length(), 0u);
    });
}

} // namespace
