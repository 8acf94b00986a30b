// The gradients that painting rendered for one document, so that repainting
// a page does not create and render them again: a hash map from the
// gradient (its resolved geometry and stops, and the scale it was rendered
// at) to the native gradient and the image it was rendered into, with the
// keys in use order, least recently used first. The cache holds at most
// 16,588,800 bytes of rendered images (16200 KB) and drops the least
// recently used gradients to make room; a gradient larger than the whole
// cache is not kept.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tsl/robin_map.h>

namespace Quendril {

class NativeGradient;
class NativeImageData;
class ResolvedGradient;

struct NativeGradientCacheKey {
    ResolvedGradient* gradient;
    float scale;

    uint64_t hash() const;
    bool equals(const NativeGradientCacheKey&) const;
};

// A native gradient with the image painting rendered it into; empty when
// no gradient is held.
struct NativeGradientHandle {
    std::shared_ptr<NativeGradient> gradient;
    NativeImageData* image { nullptr };

    explicit operator bool() const { return image; }
    // The size of the rendered image's pixels.
    size_t size() const;
};

class NativeGradientCache final : public Collected {
public:
    static constexpr size_t kLimit = 16588800;

    // Registers the finalizer that lets go of the held gradients.
    static NativeGradientCache* create();
    ~NativeGradientCache();

    // The cached gradient (its key moves to the end of the use order), or
    // an empty handle.
    NativeGradientHandle cachedNativeGradient(const NativeGradientCacheKey&);
    // Keeps the gradient unless it is larger than the whole cache; a
    // gradient already cached under the key is replaced. Logs the cache's
    // size after every call.
    void cacheNativeGradient(const NativeGradientCacheKey&, const NativeGradientHandle&);
    // Makes room for size bytes, dropping the least recently used
    // gradients; false (and a log line) when size is larger than the
    // whole cache.
    bool pruneNativeGradientCacheIfNeeds(size_t size);
    // Releases every gradient and its image.
    void clear();

    size_t bytes() const { return m_bytes; }
    size_t size() const { return m_map.size(); }
    uint64_t useListSize() const { return m_useList.size(); }
    // The keys in use order, least recently used first.
    const NativeGradientCacheKey& keyInUseOrder(uint64_t index) const { return m_useList[index]; }

private:
    NativeGradientCache();
    static void finalize(void* object, void*);

    struct Hash {
        size_t operator()(const NativeGradientCacheKey& key) const { return key.hash(); }
    };
    struct Equal {
        bool operator()(const NativeGradientCacheKey& a, const NativeGradientCacheKey& b) const
        {
            return a.equals(b);
        }
    };
    using Map = tsl::robin_map<NativeGradientCacheKey, NativeGradientHandle, Hash, Equal,
        GCAllocator<std::pair<NativeGradientCacheKey, NativeGradientHandle>>>;

    void removeFromUseList(const NativeGradientCacheKey&);

    Map m_map;
    GCVector<NativeGradientCacheKey> m_useList;
    size_t m_bytes { 0 };
};

} // namespace Quendril
