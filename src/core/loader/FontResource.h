// The bytes of a web font, turned into a font face when they have arrived.
// Font resources are shared through the loader's font cache.
#pragma once

#include "core/loader/Resource.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

// The graphics layer's font face.
class FontFace;

class FontResource final : public Resource {
public:
    // Makes a face from a copy of the bytes, or null when the bytes are no
    // font. The default opens them with FreeType (FontFaceImplCairo); null
    // restores it.
    using FontFaceFactory = FontFace* (*)(const char* bytes, size_t length);
    static void setFontFaceFactory(FontFaceFactory);

    using Resource::Resource;

    void setRequestHeaders() override;
    bool isFontResource() const override { return true; }
    void didLoadFinished() override;
    void didCacheHit(Resource* cached) override;
    uint64_t byteSize() const override;
    Type type() const override { return TypeFont; }

    FontFace* fontFace() const { return m_fontFace; }

private:
    FontFace* m_fontFace { nullptr };
};

} // namespace Quendril
