// An image: shared through the loader's image cache. When its bytes have
// arrived it becomes native image data: images the page paints (while it
// paints few) are decoded on the view's image pool and their pixels adopted
// on the engine thread; the others keep only their encoded bytes after a
// size probe and decode when first drawn. Animated GIFs show their first
// frame; SVG documents become images that paint their laid-out document.
#pragma once

#include "core/loader/Resource.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class NativeImageData;
struct ImageDecodeWork;

class ImageResource final : public Resource {
public:
    using Resource::Resource;

    bool isImageResource() const override { return true; }
    void didLoadFinished() override;
    void didCacheHit(Resource* cached) override;
    uint64_t byteSize() const override;
    Type type() const override { return TypeImage; }

    // Null until decoded (and for a failed image).
    NativeImageData* nativeImage() const { return m_nativeImage; }

private:
    static void decodeOnWorker(void* job);
    static void finishDecodeTask(struct MessageLoopTask*, void* job);
    static void discardDecodeTask(struct MessageLoopTask*);
    void finishDecoding(ImageDecodeWork*);
    // On the engine thread: a native image from the encoded bytes alone;
    // finishes or fails the resource.
    void createFromEncodedData(const std::vector<uint8_t>& bytes);
    // An SVG document: laid out in a hidden context and kept as an image
    // that paints it; text without an svg element fails.
    void finishSVGImage(const std::vector<char>& body);

    NativeImageData* m_nativeImage { nullptr };
    // The background decode under way, null otherwise.
    void* m_pendingJob { nullptr };
};

} // namespace Quendril
