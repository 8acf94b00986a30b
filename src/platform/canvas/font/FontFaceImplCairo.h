// One open font: a FreeType face (always at 16 pixels per em; callers scale
// font units themselves) with a HarfBuzz font over it, the metrics layout
// needs, and a per-character glyph cache. Idle handling closes faces
// (clearCache); the next use reopens them (ensureFonts). A face FreeType
// cannot open or reopen has no glyphs; nothing here stops the process.
#pragma once

#include "platform/canvas/font/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unordered_map>

struct hb_font_t;

namespace Quendril {

class FontFaceImplCairo final : public FontFace {
public:
    struct CachedGlyph {
        uint32_t index;
        // Unscaled horizontal advance in font units.
        int32_t advance;
    };

    // Null when FreeType cannot open the file or the data.
    static FontFaceImplCairo* createFromFile(const std::string& path);
    static FontFaceImplCairo* createFromData(const uint8_t* bytes, size_t length);
    ~FontFaceImplCairo() override;

    // Opens a closed face again; false when it cannot be opened.
    bool ensureFonts();
    bool isOpen() const { return m_ftFace; }
    FT_Face ftFace() const { return m_ftFace; }
    hb_font_t* hbFont() const { return m_hbFont; }
    bool hasKerning() const { return m_hasKerning; }
    const std::string& path() const { return m_path; }

    // The glyph of a character and its advance; glyph 0 when the face lacks
    // it or cannot be opened. FreeType is asked once per character.
    CachedGlyph lookUp(char32_t);
    // How many characters FreeType has been asked about (for tests).
    size_t freeTypeLookups() const { return m_freeTypeLookups; }

    FontOverflow overflowMetrics(float size) override;
    size_t dataSize() const override { return m_fontDataSize; }
    void clearCache() override;

    // The process-wide FreeType library, made on first use; null when
    // FreeType cannot start.
    static FT_Library library();

private:
    FontFaceImplCairo() = default;
    static FontFaceImplCairo* opened(FontFaceImplCairo*);
    bool open();
    void close();
    void computeMetrics();
    static void finalize(void* object, void*);

    uint8_t* m_fontData { nullptr };
    size_t m_fontDataSize { 0 };
    std::string m_path;
    bool m_hasKerning { false };
    std::unordered_map<char32_t, CachedGlyph> m_glyphCache;
    size_t m_freeTypeLookups { 0 };
    FT_Face m_ftFace { nullptr };
    hb_font_t* m_hbFont { nullptr };
};

} // namespace Quendril
