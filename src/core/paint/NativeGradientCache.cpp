/*
 * Keeps the gradients rendered for a document within a fixed total image size. A successful lookup
 * moves the key to the end of a separate use list, and storing a gradient first drops entries from
 * the front of that list if the new one does not fit. The map, the use list and the byte count
 * describe the same gradients, so a change to one has to be carried over to the others.
 */
#include "core/paint/NativeGradientCache.h"

#include "core/dom/Document.h"
#include "core/style/GradientData.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cstring>
#include <gc.h>

namespace Quendril {

uint64_t NativeGradientCacheKey::hash() const
{
    // The float's bits are hashed, not its integer part, so 1.0 and 1.25 differ. A gradient hash
    // of 2 at scale 1.0 gives 2 * 31 + 1065353216 = 1065353278.
    uint32_t scaleBits;
    std::memcpy(&scaleBits, &scale, sizeof(scaleBits));
    return gradient->hash() * 31 + scaleBits;
}

bool NativeGradientCacheKey::equals(const NativeGradientCacheKey& other) const
{
    // Gradients are compared by value, so another gradient object with equal content finds the
    // same entry. Unequal hashes skip the full comparison.
    return scale == other.scale && gradient->hash() == other.gradient->hash()
        && *gradient == *other.gradient;
}

size_t NativeGradientHandle::size() const { return image ? image->bufferSize() : 0; }

NativeGradientCache* Document::nativeGradientCache()
{
    if (!m_nativeGradientCache)
        m_nativeGradientCache = NativeGradientCache::create();
    return m_nativeGradientCache;
}

void Document::clearNativeGradientCache()
{
    if (m_nativeGradientCache)
        m_nativeGradientCache->clear();
}

NativeGradientCache::NativeGradientCache() { m_map.max_load_factor(0.5f); }

NativeGradientCache* NativeGradientCache::create()
{
    auto* cache = new NativeGradientCache();
    GC_register_finalizer_no_order(
        cache, &NativeGradientCache::finalize, nullptr, nullptr, nullptr);
    return cache;
}

// The images have finalizers of their own, which may have run already: the
// cache only lets go of its gradients here.
NativeGradientCache::~NativeGradientCache()
{
    m_map.clear();
    m_useList.clear();
}

void NativeGradientCache::finalize(void* object, void*)
{
    // Only the destructor runs here, since the collector reclaims the memory itself.
    static_cast<NativeGradientCache*>(object)->~NativeGradientCache();
}

void NativeGradientCache::removeFromUseList(const NativeGradientCacheKey& key)
{
    for (uint64_t i = 0; i < m_useList.size(); ++i) {
        if (m_useList[i].equals(key)) {
            m_useList.removeAt(i);
            return;
        }
    }
}

NativeGradientHandle NativeGradientCache::cachedNativeGradient(const NativeGradientCacheKey& key)
{
    auto found = m_map.find(key);
    if (found == m_map.end())
        return {};
    // By equality, not by hash alone: two gradients of one hash keep their
    // own places in the use order.
    removeFromUseList(key);
    m_useList.append(found->first);
    return found->second;
}

bool NativeGradientCache::pruneNativeGradientCacheIfNeeds(size_t size)
{
    if (size > kLimit) {
        QUENDRIL_LOG_INFO("Failed to reserve[%d KB] cache space", static_cast<int>(size / 1024));
        return false;
    }
    if (m_bytes + size <= kLimit)
        return true;
    size_t freed = 0;
    // The loop aims to free size bytes, not just the shortfall. With 16,000,000 bytes held and
    // 1,000,000 asked for, 411,200 would do, yet it goes on until 1,000,000 are freed.
    while (freed < size && !m_useList.isEmpty()) {
        NativeGradientCacheKey front = m_useList[0];
        m_useList.removeAt(0);
        auto found = m_map.find(front);
        // A key whose gradient is gone already frees nothing.
        if (found == m_map.end())
            continue;
        freed += found->second.size();
        // Erasing invalidates found, so the size and the image are read first.
        NativeImageData* image = found->second.image;
        m_map.erase(found);
        NativeImageData::release(image);
    }
    m_bytes = freed > m_bytes ? 0 : m_bytes - freed;
    return true;
}

void NativeGradientCache::cacheNativeGradient(
    const NativeGradientCacheKey& key, const NativeGradientHandle& handle)
{
    size_t size = handle.size();
    if (pruneNativeGradientCacheIfNeeds(size)) {
        // The lookup comes after pruning, which may have dropped this very key; it is then
        // inserted as new.
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            m_map.insert({ key, handle });
        } else {
            m_bytes -= std::min(m_bytes, found->second.size());
            NativeImageData* old = found->second.image;
            found.value() = handle;
            // An image shared by both handles must stay, as the new entry uses it.
            if (old != handle.image)
                NativeImageData::release(old);
            removeFromUseList(key);
        }
        m_useList.append(key);
        m_bytes += size;
    }
    QUENDRIL_LOG_INFO("NativeGradient cache size : %d KB / %d KB", static_cast<int>(m_bytes / 1024),
        static_cast<int>(kLimit / 1024));
}

void NativeGradientCache::clear()
{
    for (auto& entry : m_map)
        NativeImageData::release(entry.second.image);
    m_map.clear();
    m_useList.clear();
    m_bytes = 0;
}

} // namespace Quendril
