// System fonts through fontconfig: a family (lower-cased by the callers),
// style and weight to a font file, accepted only when the match's family or
// full name is the one asked for, when the family is generic, or when it is
// the view's default family; and the face of each file, opened once.
#pragma once

#include "platform/canvas/font/FontFaceImplCairo.h"
#include "platform/canvas/font/PlatformFontSelector.h"

namespace Quendril {

class PlatformFontSelectorImplCairo final : public PlatformFontSelector {
public:
    explicit PlatformFontSelectorImplCairo(const std::string& defaultFamily);
    ~PlatformFontSelectorImplCairo() override = default;

    std::string findFontFile(
        const std::string& family, bool isGeneric, uint8_t style, uint8_t weight) override;
    FontFace* loadFontFace(const std::string& path) override;
    std::string findFallbackFontFile(char32_t, uint8_t style, uint8_t weight) override;
    void clearCache() override;
    const std::string& defaultFamily() const override { return m_defaultFamily; }

    // fontconfig's slant and weight for a style (0 normal, 1 italic, 2
    // oblique) and a weight (CSS weight / 100).
    static int fontconfigSlant(uint8_t style);
    static int fontconfigWeight(uint8_t weight);
    // fontconfig matches made by findFallbackFontFile, process-wide (for
    // tests of the fallback caches).
    static size_t fallbackQueryCount();

private:
    static void finalize(void* object, void*);

    std::string m_defaultFamily;
    GCStringMap<FontFaceImplCairo*> m_faceByPath;
};

} // namespace Quendril
