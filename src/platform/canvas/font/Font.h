// The font bases: a face (one font file or font data, measured in font
// units), a font (an ordered list of faces at a size, as CSS describes it),
// and what text measuring and drawing receive from them: the glyph of one
// character and shaped runs.
#pragma once

#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/Collected.h"

#include <gc/gc_allocator.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class String;
class StringView;

// The largest font size measured or drawn; larger sizes are clamped to it.
// Glyphs above a few hundred device pixels are filled as outlines, so a
// glyph at this size costs what the clip lets through, not a raster of its
// own; and a box sized in ems of it stays far inside the layout range.
constexpr float kMaxFontSize = 10000;

// The used font size of a computed size in px: 0 ... kMaxFontSize (NaN and
// negative sizes give 0).
float clampedFontSize(float size);

// A size as the integer the measurements scale by: (int)(size + 0.5), with
// the size clamped to 0 ... kMaxFontSize first (NaN gives 0).
int32_t roundedFontSize(float size);

struct FontMetrics {
    LayoutUnit ascent;
    LayoutUnit descent;
    LayoutUnit height;
    float xHeightRatio { 0 };
};

struct FontOverflow {
    LayoutUnit above;
    LayoutUnit below;
};

class FontFace : public Collected {
public:
    virtual ~FontFace() = default;
    // Ascent and height at the rounded size, each rounded to the nearest
    // whole pixel (truncating would put a glyph as tall as the ascent up to
    // a pixel above its line's top); descent = ascent - height. Works on a
    // closed face.
    FontMetrics metrics(float size) const;
    virtual FontOverflow overflowMetrics(float) { return {}; }
    virtual size_t dataSize() const { return 0; }
    virtual void clearCache() { }

    int32_t xHeight() const { return m_xHeight; }
    int32_t unitsPerEm() const { return m_unitsPerEm; }
    int32_t ascender() const { return m_ascender; }
    int32_t descender() const { return m_descender; }

protected:
    int32_t m_xHeight { 0 };
    int32_t m_unitsPerEm { 2048 };
    int32_t m_ascender { 0 };
    int32_t m_descender { 0 };
};

// The faces of a font in priority order, the default family's last.
struct FontFaceList : public Collected {
    std::vector<FontFace*, gc_allocator<FontFace*>> items;
    // The position where a web font still loading belongs, or SIZE_MAX.
    size_t firstPendingIndex { SIZE_MAX };
};

struct FontGlyph {
    // Null only when no font at all has the character.
    FontFace* face { nullptr };
    // The position of the face in the font's list; -1 for a fallback face.
    int64_t faceIndex { -1 };
    uint32_t glyphIndex { 0 };
    LayoutUnit advance;
};

struct GlyphPosition {
    int32_t x;
    int32_t y;
};

// One run of shaped text: characters one face draws, in one script and
// Unicode block, with HarfBuzz's glyphs and positions in 1/64 px from the
// start of the run (y positive upward).
struct ShapedRun {
    size_t start { 0 };
    size_t end { 0 };
    int64_t faceIndex { -1 };
    FontFace* face { nullptr };
    uint32_t script { 0 };
    int32_t block { 0 };
    std::vector<uint32_t> glyphs;
    std::vector<GlyphPosition> positions;
    LayoutUnit width;
};

class Font : public Collected {
public:
    virtual ~Font() = default;
    // The advance of the text, letter spacing included.
    virtual LayoutUnit textWidth(const String& text) = 0;
    // The length of the longest prefix of text, at least one character,
    // whose width is at most available (an equal width fits), with that
    // width in prefixWidth; 0 for an empty text. This base bisects over
    // textWidth, which assumes that a longer prefix is never narrower.
    virtual size_t fittingPrefixLength(
        const String& text, LayoutUnit available, LayoutUnit& prefixWidth);
    // The advance of the digit zero (the ch unit), measured once: style
    // resolution asks for it for every element.
    LayoutUnit zeroAdvance();

    FontFaceList* faces { nullptr };
    uint8_t weight { 4 };
    uint8_t style { 0 };
    float size { 0 };
    float spaceWidth { 0 };
    float letterSpacing { 0 };

private:
    LayoutUnit m_zeroAdvance;
    bool m_zeroAdvanceMeasured { false };
};

// "sans", "sans-serif", "serif", "monospace", "fantasy" and "cursive".
bool isGenericFamily(const std::string& family);

} // namespace Quendril
