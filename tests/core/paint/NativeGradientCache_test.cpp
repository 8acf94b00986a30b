// The document's cache of rendered gradients: its byte limit, least recently
// used eviction and the log line of every insertion.
#include "core/dom/DOMTestSupport.h"

#include "core/paint/NativeGradientCache.h"
#include "core/style/GradientData.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "support/LogCapture.h"

using namespace DOMTest;

namespace {

class NativeGradientCacheTest : public DOMFixture {
protected:
    // A gradient key of its own for each width, with a rendered image of
    // the given size.
    static NativeGradientCacheKey key(float width)
    {
        return { ResolvedGradient::create(0, 0, 0, width, 1), 1 };
    }
    static NativeGradientHandle handle(size_t width, size_t height)
    {
        return { nullptr, BufferedNativeImageDataImpl::create(width, height) };
    }
};

TEST_F(NativeGradientCacheTest, AGradientLargerThanTheCacheIsNotKept)
{
    VexaTest::LogCapture log;
    NativeGradientCache* cache = document()->nativeGradientCache();
    cache->cacheNativeGradient(key(1), handle(1920, 2161));
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(log.linesContaining("Failed to reserve[16207 KB] cache space").size(), 1u);
    // Exactly the limit fits an empty cache.
    cache->cacheNativeGradient(key(2), handle(1920, 2160));
    EXPECT_EQ(cache->size(), 1u);
    EXPECT_EQ(cache->bytes(), NativeGradientCache::kLimit);
    EXPECT_EQ(log.linesContaining("NativeGradient cache size : 16200 KB / 16200 KB").size(), 1u);
    EXPECT_EQ(log.linesContaining("NativeGradient cache size : ").size(), 2u);
    document()->clearNativeGradientCache();
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(cache->bytes(), 0u);
}

TEST_F(NativeGradientCacheTest, TheLeastRecentlyUsedGradientsMakeRoom)
{
    NativeGradientCache* cache = document()->nativeGradientCache();
    // Three of these fill more than the cache.
    cache->cacheNativeGradient(key(1), handle(1920, 800));
    cache->cacheNativeGradient(key(2), handle(1920, 800));
    EXPECT_TRUE(cache->cachedNativeGradient(key(1)));
    cache->cacheNativeGradient(key(3), handle(1920, 800));
    EXPECT_TRUE(cache->cachedNativeGradient(key(1)));
    EXPECT_FALSE(cache->cachedNativeGradient(key(2)));
    EXPECT_TRUE(cache->cachedNativeGradient(key(3)));
    EXPECT_EQ(cache->size(), 2u);
    EXPECT_EQ(cache->useListSize(), 2u);
    EXPECT_EQ(cache->bytes(), 2u * 1920 * 4 * 800);

    // Replacing a cached gradient counts its bytes once and keeps one place
    // in the use order.
    cache->cacheNativeGradient(key(1), handle(10, 10));
    EXPECT_EQ(cache->size(), 2u);
    EXPECT_EQ(cache->useListSize(), 2u);
    EXPECT_EQ(cache->bytes(), 1920u * 4 * 800 + 10 * 4 * 10);
}

} // namespace
