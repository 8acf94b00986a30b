/*
 * Keeps rendered gradient images in a list from oldest to newest, searched in order, and owns
 * them: an image leaves the list only together with its release. A document makes its cache on the
 * first request.
 */
#include "core/paint/GradientTileCache.h"

#include "core/dom/Document.h"
#include "core/style/GradientData.h"
#include "platform/canvas/NativeImageData.h"

namespace Quendril {

GradientTileCache* Document::gradientTileCache()
{
    if (!m_gradientTileCache)
        m_gradientTileCache = new GradientTileCache();
    return m_gradientTileCache;
}

NativeImageData* GradientTileCache::find(ResolvedGradient* gradient, float scale) const
{
    for (uint64_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        // Unequal gradients can share a hash, so a match still needs the full comparison.
        if (entry.scale == scale && entry.gradient->hash() == gradient->hash() && *entry.gradient == *gradient)
            return entry.image;
    }
    return nullptr;
}

void GradientTileCache::store(ResolvedGradient* gradient, float scale, NativeImageData* image)
{
    if (m_entries.size() >= kCapacity) {
        // Released first, since removing the entry drops the pointer.
        NativeImageData::release(m_entries[0].image);
        m_entries.removeAt(0);
    }
    m_entries.append(Entry { gradient, scale, image });
}

void GradientTileCache::clear()
{
    for (uint64_t i = 0; i < m_entries.size(); ++i)
        NativeImageData::release(m_entries[i].image);
    m_entries.clear();
}

} // namespace Quendril
