// The images that background gradients were rendered into, for one
// document: a later tile of an equal gradient (same kind, geometry and
// stops, hence the same size) is a copy of the stored image. The cache
// holds a bounded number of images and releases the oldest beyond it.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstddef>

namespace Quendril {

class NativeImageData;
class ResolvedGradient;

class GradientTileCache final : public Collected {
public:
    static constexpr size_t kCapacity = 64;

    NativeImageData* find(ResolvedGradient*, float scale) const;
    // Stores the image, releasing the oldest one when the cache is full.
    void store(ResolvedGradient*, float scale, NativeImageData*);
    size_t size() const { return m_entries.size(); }
    NativeImageData* imageAt(size_t index) const { return m_entries[index].image; }
    // Releases every image.
    void clear();

private:
    struct Entry {
        ResolvedGradient* gradient;
        float scale;
        NativeImageData* image;
    };
    GCVector<Entry> m_entries;
};

} // namespace Quendril
