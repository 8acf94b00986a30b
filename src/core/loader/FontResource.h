// The bytes of a web font, turned into a font face when they have arrived.
// Font resources are shared through the loader's font cache.
#pragma once

#include "core/loader/Resource.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

// A font face made from a font file's bytes; the graphics layer supplies the
// real one through the factory below.
class FontFace : public Collected {
public:
    virtual ~FontFace() = default;
    virtual uint64_t byteSize() const { return 0; }
};

class FontResource final : public Resource {
public:
    // Makes a face from a copy of the bytes, or null when the bytes are no
    // font. Without a factory every font fails to load.
    using FontFaceFactory = FontFace* (*)(const char* bytes, size_t length);
    static void setFontFaceFactory(FontFaceFactory);

    using Resource::Resource;

    void setRequestHeaders() override;
    bool isFontResource() const override { return true; }
    void didLoadFinished() override;
    void didCacheHit(Resource* cached) override;
    uint64_t byteSize() const override { return m_fontFace ? m_fontFace->byteSize() : 0; }
    Type type() const override { return TypeFont; }

    FontFace* fontFace() const { return m_fontFace; }

private:
    FontFace* m_fontFace { nullptr };
};

} // namespace Quendril
