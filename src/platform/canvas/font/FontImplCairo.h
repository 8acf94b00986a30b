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
    // The runs of the text; shapedText receives the text the runs index
    // (composed when it held Hangul jamo).
    std::vector<ShapedRun> shapeText(String* text, String** shapedText = nullptr);
    LayoutUnit textWidth(const String& text) override;

    // An advance in font units at a rounded size: whole pixels (rounded up)
    // below 48, 1/64 px from 48 on.
    static LayoutUnit scaledAdvance(int32_t advance, int32_t roundedSize, int32_t unitsPerEm);

    FontSelector* selector() const { return m_selector; }

private:
    FontGlyph glyphInFace(FontFace*, int64_t faceIndex, char32_t);

    FontSelector* m_selector;
};

} // namespace Quendril
