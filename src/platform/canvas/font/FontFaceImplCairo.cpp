/*
 * Opens font files or font bytes with FreeType, reads their metrics in font units and answers
 * which glyph a character has. Creation opens the face, reads the metrics and only then registers
 * a finalizer with the garbage collector. Afterwards the FreeType and HarfBuzz objects may be
 * closed and reopened at will, because the source (path or copied bytes) and the metrics stay in
 * the object. Code that needs the open face calls ensureFonts first.
 */
#include "platform/canvas/font/FontFaceImplCairo.h"

#include "platform/logging/Logging.h"

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Quendril {

FT_Library FontFaceImplCairo::library()
{
    // Runs once: a failed start is remembered as null and not tried again.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made)) {
            QUENDRIL_LOG_ERROR("FreeType cannot start: no fonts");
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

// HarfBuzz calls this when its font is destroyed. It does nothing because close() frees the
// FreeType face itself; freeing it here too would free it twice.
static void keepFace(void*) { }

bool FontFaceImplCairo::open()
{
    FT_Library freeType = library();
    if (!freeType)
        return false;
    FT_Face face = nullptr;
    // FreeType reads from m_fontData without copying it, so the bytes must outlive the open face.
    FT_Error error = m_fontData
        ? FT_New_Memory_Face(freeType, m_fontData, static_cast<FT_Long>(m_fontDataSize), 0, &face)
        : FT_New_Face(freeType, m_path.c_str(), 0, &face);
    if (error || !face)
        return false;
    // Scalable faces take any size; a bitmap-only face that has no 16 px
    // strike cannot be measured the way every caller scales.
    if (FT_Set_Pixel_Sizes(face, 0, 16)) {
        FT_Done_Face(face);
        return false;
    }
    m_ftFace = face;
    m_hbFont = hb_ft_font_create(face, keepFace);
    return true;
}

void FontFaceImplCairo::close()
{
    // The HarfBuzz font goes first, as it still refers to the FreeType face. Both pointers are
    // then nulled, so a second close does nothing.
    if (m_hbFont)
        hb_font_destroy(m_hbFont);
    if (m_ftFace)
        FT_Done_Face(m_ftFace);
    m_hbFont = nullptr;
    m_ftFace = nullptr;
}

void FontFaceImplCairo::computeMetrics()
{
    FT_Face face = m_ftFace;
    int32_t xHeight = 0;
    FT_UInt x = FT_Get_Char_Index(face, 'x');
    if (x && !FT_Load_Glyph(face, x, FT_LOAD_NO_SCALE))
        xHeight = static_cast<int32_t>(face->glyph->metrics.horiBearingY);
    m_unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    m_ascender = face->ascender;
    m_descender = face->descender;
    // The x-height is the top of 'x' above the baseline (the ex unit and the
    // line-through position scale by it): not the glyph's height, which
    // in a font whose 'x' reaches below the baseline counts that part too.
    if (!m_ascender || !m_descender) {
        // With either value missing, the whole em counts as ascent and nothing as descent.
        m_ascender = m_unitsPerEm;
        m_descender = 0;
    }
    m_xHeight = std::max(xHeight, 0);
    m_hasKerning = FT_HAS_KERNING(face);
}

// Opens a face whose source is set; null (and its resources released) when
// FreeType refuses it.
FontFaceImplCairo* FontFaceImplCairo::opened(FontFaceImplCairo* face)
{
    if (!face->open()) {
        // The finalizer is not registered yet, so the destructor is called by hand here and runs
        // only once.
        face->~FontFaceImplCairo();
        return nullptr;
    }
    face->computeMetrics();
    GC_register_finalizer_no_order(face, &FontFaceImplCairo::finalize, nullptr, nullptr, nullptr);
    return face;
}

FontFaceImplCairo* FontFaceImplCairo::createFromFile(const std::string& path)
{
    auto* face = new FontFaceImplCairo;
    face->m_path = path;
    if (!opened(face))
        return nullptr;
    QUENDRIL_LOG_INFO("load system font %s %p %p", path.c_str(), static_cast<void*>(face->m_ftFace),
        static_cast<void*>(face->m_hbFont));
    return face;
}

FontFaceImplCairo* FontFaceImplCairo::createFromData(const uint8_t* bytes, size_t length)
{
    if (!bytes || !length)
        return nullptr;
    // A private copy, since the face reads it again at every reopening; the destructor frees it.
    auto* copy = static_cast<uint8_t*>(malloc(length));
    if (!copy)
        return nullptr;
    memcpy(copy, bytes, length);
    auto* face = new FontFaceImplCairo;
    face->m_fontData = copy;
    face->m_fontDataSize = length;
    return opened(face);
}

FontFaceImplCairo::~FontFaceImplCairo()
{
    close();
    free(m_fontData);
    m_fontData = nullptr;
}

void FontFaceImplCairo::finalize(void* object, void*)
{
    QUENDRIL_LOG_INFO("Delete FontFaceImplCairo [%p]", object);
    static_cast<FontFaceImplCairo*>(object)->~FontFaceImplCairo();
}

// Reopening leaves the metrics alone: computeMetrics ran when the face was created, and close()
// does not reset its results.
bool FontFaceImplCairo::ensureFonts()
{
    if (m_ftFace)
        return true;
    if (!open())
        return false;
    FT_UInt space = FT_Get_Char_Index(m_ftFace, ' ');
    if (space)
        FT_Load_Glyph(m_ftFace, space, FT_LOAD_NO_SCALE | FT_LOAD_RENDER);
    return true;
}

FontFaceImplCairo::CachedGlyph FontFaceImplCairo::lookUp(char32_t c)
{
    // A cached character is answered even while the face is closed, so a found glyph does not mean
    // that ftFace() is set.
    auto found = m_glyphCache.find(c);
    if (found != m_glyphCache.end())
        return found->second;
    CachedGlyph glyph { 0, 0 };
    if (ensureFonts()) {
        ++m_freeTypeLookups;
        glyph.index = FT_Get_Char_Index(m_ftFace, c);
        // A glyph that does not load is no glyph.
        if (glyph.index && !FT_Load_Glyph(m_ftFace, glyph.index, FT_LOAD_NO_SCALE))
            glyph.advance = static_cast<int32_t>(m_ftFace->glyph->metrics.horiAdvance);
        else
            glyph.index = 0;
    } else {
        // Not remembered: the face may open again later.
        return glyph;
    }
    m_glyphCache.emplace(c, glyph);
    return glyph;
}

static LayoutUnit overflowPixels(int64_t pixels)
{
    if (pixels > 0x1ffffff)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    if (pixels < 0)
        return LayoutUnit();
    return LayoutUnit::fromInt(static_cast<int32_t>(pixels));
}

FontOverflow FontFaceImplCairo::overflowMetrics(float size)
{
    if (!ensureFonts() || m_unitsPerEm <= 0)
        return {};
    int64_t scale = roundedFontSize(size);
    FT_Face face = m_ftFace;
    FontOverflow overflow;
    // How far the font's bounding box passes the descender, cut to whole pixels: descender -500
    // and yMin -600 at size 32 with 2048 units per em give 100 x 32 / 2048 = 1. A box that stays
    // inside gives 0.
    overflow.below
        = overflowPixels((int64_t(face->descender) - face->bbox.yMin) * scale / m_unitsPerEm);
    overflow.above
        = overflowPixels((int64_t(face->bbox.yMax) - face->ascender) * scale / m_unitsPerEm);
    return overflow;
}

void FontFaceImplCairo::clearCache()
{
    QUENDRIL_LOG_INFO("FontFaceImplCairo clearCache [%p]", static_cast<void*>(this));
    // Swapping with an empty map gives the memory back, which clear() need not do. Pointers taken
    // earlier from ftFace() or hbFont() are invalid after the close below.
    std::unordered_map<char32_t, CachedGlyph>().swap(m_glyphCache);
    close();
}

} // namespace Quendril
