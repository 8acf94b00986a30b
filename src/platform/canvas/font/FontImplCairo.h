// The font layout, painting and the canvas measure and draw text with: glyph
// lookup through its faces with per-character fallback to any system font
// that has the character, the test for text that can be measured character
// by character, HarfBuzz shaping into runs, and the text width.
#pragma once

#include "platform/canvas/font/Font.h"

namespace Quendril {

class FontSelector;
class FontFaceImplCairo;

class FontImplCairo final : public Font {
public:
    explicit FontImplCairo(FontSelector* selector)
        : m_selector(selector)
    {
    }

    FontGlyph findGlyph(char32_t);
    bool isSimpleText(const String&);

    // What the simple-text test needs to know of one character: it is never
    // measured alone (right-to-left, a non-spacing mark, Hangul jamo), not
    // after the first character (it extends a grapheme cluster), or it is
    // a prepended character.
    enum SimpleTextBits : uint8_t {
        kNeverSimple = 1,
        kNotSimpleAfterFirst = 2,
        kPrepends = 4,
    };
    // Characters below this limit are answered from a table made at the
    // first use; the test asks ICU only above it.
    static constexpr char32_t kSimpleTextTableLimit = 0x300;
    static uint8_t simpleTextBits(char32_t); // asks ICU
    static uint8_t tabledSimpleTextBits(char32_t); // c < kSimpleTextTableLimit
    // The runs of the text; shapedText receives the text the runs index
    // (composed when it held Hangul jamo).
    std::vector<ShapedRun> shapeText(String* text, String** shapedText = nullptr);
    LayoutUnit textWidth(const String& text) override;
    // Running widths while the prefix is simple text.
    size_t fittingPrefixLength(
        const String& text, LayoutUnit available, LayoutUnit& prefixWidth) override;

    // An advance in font units at a rounded size: the nearest whole pixels
    // below 48, 1/64 px from 48 on.
    static LayoutUnit scaledAdvance(int32_t advance, int32_t roundedSize, int32_t unitsPerEm);

    FontSelector* selector() const { return m_selector; }

private:
    FontGlyph glyphInFace(FontFace*, int64_t faceIndex, char32_t);
    // The parts of isSimpleText: one character at index (the first one
    // prepends), and the faces' own conditions (bold faces, kerning).
    static bool firstCharacterPrepends(char32_t first);
    static bool keepsTextSimple(char32_t, size_t index, bool firstIsPrepend);
    bool facesAllowSimpleText();
    LayoutUnit addSimpleAdvance(LayoutUnit sum, char32_t);
    LayoutUnit withLetterSpacing(LayoutUnit sum, size_t length) const;

    FontSelector* m_selector;
};

} // namespace Quendril
