/*
 * Measures and shapes text with a font's list of faces, falling back to system faces for
 * characters the list lacks. Text that needs no shaping takes a simple path, which adds up cached
 * advances one character at a time. Other text is split into runs of one face, block and script,
 * which HarfBuzz turns into glyphs. Both paths choose faces through findGlyph, and textWidth and
 * fittingPrefixLength pick the path by the same tests, so those tests must stay in step. Widths
 * are kept in layout units of 1/64 pixel and saturate instead of overflowing.
 */
#include "platform/canvas/font/FontImplCairo.h"

#include "platform/canvas/font/FontFaceImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/HarfBuzzUnicodeFunctions.h"
#include "platform/text/String.h"

#include "runtime_icu_binder/ICUSignatures.h"

#include <hb.h>

#include <array>
#include <cmath>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UChar;
using RuntimeICUBinder::UChar32;
using RuntimeICUBinder::UErrorCode;
using RuntimeICUBinder::UNormalizer2;
using RuntimeICUBinder::UProperty;
using RuntimeICUBinder::UScriptCode;

namespace {

// Converting a double that int32_t cannot hold is undefined in C++, so the limits are tested
// first. NaN, the one value not equal to itself, gives 0.
int32_t saturatedRaw(double raw)
{
    if (!(raw == raw))
        return 0;
    if (raw >= 2147483647.0)
        return LayoutUnit::kMax;
    if (raw <= -2147483648.0)
        return LayoutUnit::kMin;
    return static_cast<int32_t>(raw);
}

// A whole-pixel count as a layout unit, clamped to what one can hold.
int64_t clampedPixelsRaw(int64_t pixels)
{
    if (pixels > 0x1ffffff)
        return LayoutUnit::kMax;
    if (pixels < -0x2000000)
        return LayoutUnit::kMin;
    return pixels * 64;
}

// value x size / unitsPerEm in layout units, the fixed-point way shaping
// scales at every size.
int32_t scaledFixed(int64_t value, int32_t roundedSize, int32_t unitsPerEm)
{
    // Both sides carry the factor 64, and one more before the division leaves a result in 1/64 px,
    // cut toward zero. Value 1139 at size 48 with 2048 units per em: 54672 x 64 x 64 / (2048 x 64)
    // = 1708, or 26.6875 px.
    int64_t numerator = clampedPixelsRaw(value * roundedSize);
    int64_t denominator = clampedPixelsRaw(unitsPerEm ? unitsPerEm : 2048);
    if (!denominator)
        return 0;
    return saturatedRaw(static_cast<double>(numerator * 64 / denominator));
}

// The cast is unchecked: every face that reaches this font must be a FontFaceImplCairo.
FontFaceImplCairo* cairoFace(FontFace* face) { return static_cast<FontFaceImplCairo*>(face); }

} // namespace

LayoutUnit FontImplCairo::scaledAdvance(int32_t advance, int32_t roundedSize, int32_t unitsPerEm)
{
    if (unitsPerEm <= 0)
        return LayoutUnit();
    // Up to size 47 an advance is rounded to a whole pixel: 1139 units at size 16 with 2048 per em
    // is 8.9, so 9 px or raw 576. From 48 on the fraction is kept. Shaped runs keep it at every
    // size, so the two paths can give different widths for the same characters.
    if (roundedSize <= 47) {
        float pixels = std::floor(static_cast<float>(advance) * static_cast<float>(roundedSize)
                / static_cast<float>(unitsPerEm)
            + 0.5f);
        return LayoutUnit::fromRaw(saturatedRaw(static_cast<double>(pixels) * 64));
    }
    return LayoutUnit::fromRaw(scaledFixed(advance, roundedSize, unitsPerEm));
}

FontGlyph FontImplCairo::glyphInFace(FontFace* face, int64_t faceIndex, char32_t c)
{
    FontGlyph glyph;
    glyph.face = face;
    glyph.faceIndex = faceIndex;
    FontFaceImplCairo::CachedGlyph cached = cairoFace(face)->lookUp(c);
    glyph.glyphIndex = cached.index;
    // Glyph 0 means that the face lacks the character. The face is still filled in, so callers
    // test glyphIndex, not face, to learn whether a glyph was found.
    if (cached.index)
        glyph.advance = scaledAdvance(cached.advance, roundedFontSize(size), face->unitsPerEm());
    return glyph;
}

// Asks the font's own faces in order, then the fallback face already chosen for the character's
// block at this weight and style, then the per-character memory, and only last the platform's font
// search. The first glyph found wins, so the order of the list is the priority.
FontGlyph FontImplCairo::findGlyph(char32_t c)
{
    // A tab is white space with no glyph of its own in most faces: it shows
    // as a space (layout gives a preserved tab its width to the next stop).
    if (c == '\t')
        c = ' ';
    if (faces) {
        for (size_t i = 0; i < faces->items.size(); ++i) {
            FontGlyph glyph = glyphInFace(faces->items[i], static_cast<int64_t>(i), c);
            if (glyph.glyphIndex)
                return glyph;
        }
    }
    PlatformFontCache* cache = m_selector->platformFontCache();
    PlatformFontSelector* platform = m_selector->platformFontSelector();
    int32_t block = unicodeBlock(c);
    bool entryMatched = false;
    for (const FallbackFaceEntry& entry : cache->fallbackFaces) {
        if (entry.style != style || entry.block != block || entry.weight != weight)
            continue;
        entryMatched = true;
        FontGlyph glyph = glyphInFace(entry.face, -1, c);
        if (glyph.glyphIndex)
            return glyph;
        // An entry is added below only when none matched, so a second one for the same block,
        // style and weight is not expected.
        break;
    }
    // Characters the block's face lacks are remembered one by one, found or
    // not, so that each costs one fontconfig query at most.
    uint64_t characterKey = uint64_t(weight) << 40 | uint64_t(style) << 32 | uint64_t(c);
    // The key holds the weight from bit 40, the style from bit 32 and the character below: weight
    // 4, style 0 and 'A' give 0x40000000041. A null face stored under it records a search that
    // found nothing.
    auto known = cache->fallbackByCharacter.find(characterKey);
    if (known != cache->fallbackByCharacter.end())
        return known->second ? glyphInFace(known->second, -1, c) : FontGlyph();
    std::string file = platform->findFallbackFontFile(c, style, weight);
    FontFace* face = file.empty() ? nullptr : platform->loadFontFace(file);
    if (!face) {
        cache->fallbackByCharacter[characterKey] = nullptr;
        return FontGlyph();
    }
    // The first face found for a block also serves the block's later characters. If an entry
    // exists already, its face lacked this character, and the new face is kept for this character
    // alone.
    if (!entryMatched)
        cache->fallbackFaces.push_back(FallbackFaceEntry { weight, style, face, block });
    FontGlyph glyph = glyphInFace(face, -1, c);
    // A new block entry that has the glyph needs no record by character, since the loop above will
    // find it next time.
    if (entryMatched || !glyph.glyphIndex)
        cache->fallbackByCharacter[characterKey] = face;
    return glyph;
}

// Packs what keepsTextSimple and firstCharacterPrepends need to know of a character into one byte.
// The class numbers are repeated in those two for characters beyond the table; change them
// together, or the answer would depend on which side of the table's limit a character lies.
uint8_t FontImplCairo::simpleTextBits(char32_t c)
{
    uint8_t bits = 0;
    int32_t bidi = unicodeBidiClass(c);
    if (bidi == 1 || bidi == 13 || bidi == 14 || bidi == 15 || bidi == 17
        || unicodeBlock(c) == kHangulJamoBlock)
        bits |= kNeverSimple;
    int32_t breakClass = unicodeGraphemeClusterBreak(c);
    if (breakClass == 3 || breakClass == 10 || c == 0x200d)
        bits |= kNotSimpleAfterFirst;
    if (breakClass == 11)
        bits |= kPrepends;
    return bits;
}

// The index is not checked: callers must pass a character below kSimpleTextTableLimit.
uint8_t FontImplCairo::tabledSimpleTextBits(char32_t c)
{
    // Most text is made of these characters: their answers are asked of ICU
    // once, not four times per character measured.
    static const std::array<uint8_t, kSimpleTextTableLimit> table = [] {
        std::array<uint8_t, kSimpleTextTableLimit> bits {};
        for (char32_t c = 0; c < kSimpleTextTableLimit; ++c)
            bits[c] = simpleTextBits(c);
        return bits;
    }();
    return table[c];
}

bool FontImplCairo::firstCharacterPrepends(char32_t first)
{
    return first < kSimpleTextTableLimit ? (tabledSimpleTextBits(first) & kPrepends)
                                         : unicodeGraphemeClusterBreak(first) == 11;
}

// Tells whether the character at this index lets the text stay on the simple path. Some characters
// are simple only in first place, and after a first character that prepends, no later one is
// simple.
bool FontImplCairo::keepsTextSimple(char32_t c, size_t index, bool firstIsPrepend)
{
    if (c < kSimpleTextTableLimit) {
        uint8_t bits = tabledSimpleTextBits(c);
        return !(bits & kNeverSimple)
            && !(index > 0 && ((bits & kNotSimpleAfterFirst) || firstIsPrepend));
    }
    int32_t bidi = unicodeBidiClass(c);
    if (bidi == 1 || bidi == 13 || bidi == 14 || bidi == 15 || bidi == 17)
        return false;
    if (unicodeBlock(c) == kHangulJamoBlock)
        return false;
    if (index > 0) {
        int32_t breakClass = unicodeGraphemeClusterBreak(c);
        if (breakClass == 3 || breakClass == 10 || c == 0x200d || firstIsPrepend)
            return false;
    }
    return !(c > 0x20ff && isEmojiCharacter(c));
}

bool FontImplCairo::facesAllowSimpleText()
{
    if (faces && weight > 4) {
        // Only the faces before a web font still loading are asked; with none pending,
        // firstPendingIndex is SIZE_MAX and the whole list counts. Asking reopens closed faces,
        // and one that cannot be opened rules out the simple path.
        size_t limit = std::min(faces->items.size(), faces->firstPendingIndex);
        for (size_t i = 0; i < limit; ++i) {
            FontFaceImplCairo* face = cairoFace(faces->items[i]);
            if (!face->ensureFonts() || !(face->ftFace()->style_flags & FT_STYLE_FLAG_BOLD))
                return false;
        }
    }
    // 48 is also the size from which shapeText applies kerning. Below it the simple path loses no
    // kerning, so the two limits must stay equal.
    if (faces && !faces->items.empty() && cairoFace(faces->items[0])->hasKerning() && size >= 48)
        return false;
    return true;
}

bool FontImplCairo::isSimpleText(const String& text)
{
    size_t length = text.length();
    // A lone character skips the other tests, those of the faces included: only an emoji is
    // shaped.
    if (length == 1) {
        char32_t c = text.charAt(0);
        return c <= 0x20ff || !isEmojiCharacter(c);
    }
    bool firstIsPrepend = length && firstCharacterPrepends(text.charAt(0));
    for (size_t i = 0; i < length; ++i) {
        if (!keepsTextSimple(text.charAt(i), i, firstIsPrepend))
            return false;
    }
    return facesAllowSimpleText();
}

// Hangul jamo are composed first (U+1100 U+1161 becomes U+AC00), so that
// a font with syllables draws them.
static String* composeHangul(String* text)
{
    bool hasJamo = false;
    for (size_t i = 0; i < text->length() && !hasJamo; ++i)
        hasJamo = unicodeBlock(text->charAt(i)) == kHangulJamoBlock;
    if (!hasJamo)
        return text;
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    const UNormalizer2* nfc = call<ICU::unorm2_getNFCInstance>(&status);
    if (!nfc || RuntimeICUBinder::U_FAILURE(status))
        return text;
    std::u16string units = text->toUTF16NonGCString();
    status = RuntimeICUBinder::U_ZERO_ERROR;
    // The first call has no buffer and only asks for the length, so the overflow status is its
    // normal outcome. The status is then reset, because ICU functions do nothing when handed a
    // failure.
    int32_t needed = call<ICU::unorm2_normalize>(
        nfc, units.data(), static_cast<int32_t>(units.size()), nullptr, 0, &status);
    const UErrorCode bufferOverflow = 15;
    if (RuntimeICUBinder::U_FAILURE(status) && status != bufferOverflow)
        return text;
    std::u16string normalized(static_cast<size_t>(std::max(needed, 0)), u'\0');
    status = RuntimeICUBinder::U_ZERO_ERROR;
    // The buffer has exactly the needed length with no room for a terminator, which ICU reports as
    // a warning, not a failure.
    call<ICU::unorm2_normalize>(
        nfc, units.data(), static_cast<int32_t>(units.size()), &normalized[0], needed, &status);
    if (RuntimeICUBinder::U_FAILURE(status))
        return text;
    return String::fromUTF16(normalized);
}

// Works in two passes: the first cuts the text into runs, the second shapes each run and sets its
// glyphs, positions and width.
std::vector<ShapedRun> FontImplCairo::shapeText(String* text, String** shapedText)
{
    std::vector<ShapedRun> runs;
    text = composeHangul(text);
    // The start and end of a run index the composed string, which can be shorter than the
    // caller's. A caller that maps runs back to characters needs this one.
    if (shapedText)
        *shapedText = text;
    size_t length = text->length();
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    const int32_t inherited = 1;
    size_t start = 0;
    bool scriptFailed = false;
    while (start < length && !scriptFailed) {
        ShapedRun run;
        int32_t runScript = 0;
        size_t end = start;
        // Extends the run while face, block and script stay the same. "a b" makes three runs,
        // because the script of a space is Common and not Latin. The character that ends a run is
        // looked up again as the start of the next.
        for (size_t p = start; p < length; ++p) {
            char32_t c = text->charAt(p);
            int32_t script = call<ICU::uscript_getScript>(static_cast<UChar32>(c), &status);
            if (RuntimeICUBinder::U_FAILURE(status)) {
                scriptFailed = true;
                break;
            }
            int32_t block = unicodeBlock(c);
            FontGlyph glyph = findGlyph(c);
            if (p == start) {
                if (!glyph.face)
                    break;
                run.face = glyph.face;
                run.faceIndex = glyph.faceIndex;
                run.block = block;
                runScript = script;
                end = p + 1;
                continue;
            }
            if (glyph.face != run.face || block != run.block || script != runScript
                || !(runScript == inherited
                    || call<ICU::uscript_hasScript>(static_cast<UChar32>(c), runScript)))
                break;
            end = p + 1;
        }
        // Nothing has been shaped yet: the finished runs are returned without glyphs, and the one
        // in progress is dropped.
        if (scriptFailed)
            return runs;
        if (end == start) {
            // No face has this character: it is left out of every run.
            start = start + 1;
            continue;
        }
        run.start = start;
        run.end = end;
        run.script = hbScriptFromICUScript(runScript);
        runs.push_back(std::move(run));
        start = end;
    }

    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_set_unicode_funcs(buffer, icuUnicodeFuncs());
    // HarfBuzz's own kerning is switched off for the whole buffer, because the loop below adds
    // kerning from the face; with both, pairs could be kerned twice.
    hb_feature_t noKerning { HB_TAG('k', 'e', 'r', 'n'), 0, 0, 0xffffffffu };
    int32_t rounded = roundedFontSize(size);
    std::vector<uint32_t> codePoints;
    for (ShapedRun& run : runs) {
        // Clearing keeps the Unicode functions but drops the segment properties, so the script is
        // set anew for each run.
        hb_buffer_clear_contents(buffer);
        hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
        codePoints.clear();
        // A tab is shaped as a space, matching the face findGlyph chose for it.
        for (size_t i = run.start; i < run.end; ++i)
            codePoints.push_back(text->charAt(i) == '\t' ? 0x20u : static_cast<uint32_t>(text->charAt(i)));
        hb_buffer_add_utf32(buffer, codePoints.data(), static_cast<int>(codePoints.size()), 0,
            static_cast<int>(codePoints.size()));
        // Fills in only what is still unset, such as the direction, which follows from the script.
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_DEFAULT);
        FontFaceImplCairo* face = cairoFace(run.face);
        // The run may have been chosen from cached glyphs while its face was closed. If the face
        // cannot be reopened, the run stays in the list without glyphs or width.
        if (!face->ensureFonts())
            continue;
        FT_Face ftFace = face->ftFace();
        bool kern = FT_HAS_KERNING(ftFace);
        float pixelsPerEm = ftFace->size ? ftFace->size->metrics.y_ppem : 16;
        if (!(pixelsPerEm > 0))
            pixelsPerEm = 16;
        int32_t unitsPerEm = ftFace->units_per_EM ? ftFace->units_per_EM : 2048;
        hb_shape_full(face->hbFont(), buffer, &noKerning, 1, nullptr);
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        run.glyphs.reserve(count);
        run.positions.reserve(count);
        float pen = 0;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t glyph = infos[i].codepoint;
            // HarfBuzz's offsets are in 1/64 px at the size the face is open at, so they are
            // scaled to the font's size: 32 at 16 px per em becomes 0.5 x 48 / 16 = 1.5 px at size
            // 48.
            float xOffset = positions[i].x_offset / 64.0f * rounded / pixelsPerEm;
            float yOffset = positions[i].y_offset / 64.0f * rounded / pixelsPerEm;
            // Must come before the glyph is appended, while back() is still the previous one. The
            // kerning moves the pen first, so it shifts this glyph and all after it.
            if (kern && i > 0 && size >= 48) {
                FT_Vector kerning { 0, 0 };
                if (!FT_Get_Kerning(
                        ftFace, run.glyphs.back(), glyph, FT_KERNING_UNSCALED, &kerning))
                    pen += static_cast<float>(scaledFixed(kerning.x, rounded, unitsPerEm)) / 64;
            }
            run.glyphs.push_back(glyph);
            run.positions.push_back(
                GlyphPosition { saturatedRaw((static_cast<double>(pen) + xOffset) * 64),
                    saturatedRaw(static_cast<double>(yOffset) * 64) });
            // The pen moves by the advance in font units, scaled here, and not by HarfBuzz's,
            // which belongs to the size the face is open at. It moves after the position is
            // stored, so a glyph starts where the previous one ended. A glyph that does not load
            // adds nothing.
            if (!FT_Load_Glyph(ftFace, glyph, FT_LOAD_NO_SCALE))
                pen += static_cast<float>(
                           scaledFixed(ftFace->glyph->metrics.horiAdvance, rounded, unitsPerEm))
                    / 64;
        }
        run.width = LayoutUnit::fromRaw(saturatedRaw(static_cast<double>(pen) * 64));
    }
    hb_buffer_destroy(buffer);
    return runs;
}

// One character of the simple path: its cached advance, or the space width
// when no face has it.
LayoutUnit FontImplCairo::addSimpleAdvance(LayoutUnit sum, char32_t c)
{
    FontGlyph glyph = findGlyph(c);
    if (glyph.glyphIndex)
        return sum + glyph.advance;
    // The sum goes through pixels because spaceWidth is a float in pixels: 9 px plus 4.5 is 13.5,
    // raw 864.
    return LayoutUnit::fromRaw(saturatedRaw((static_cast<double>(sum.toFloat()) + spaceWidth) * 64));
}

LayoutUnit FontImplCairo::withLetterSpacing(LayoutUnit sum, size_t length) const
{
    // Spacing counts once per character, the last included: 20 px with 1.5 over 4 characters is 26
    // px. It is applied to the plain sum in one step, so rounding does not build up from character
    // to character.
    double total = static_cast<double>(sum.toFloat())
        + static_cast<double>(letterSpacing) * static_cast<double>(length);
    return LayoutUnit::fromRaw(saturatedRaw(total * 64));
}

LayoutUnit FontImplCairo::textWidth(const String& text)
{
    size_t length = text.length();
    // Written as a negation so that a NaN size also gives zero width.
    if (!length || !(size > 0))
        return LayoutUnit();
    LayoutUnit sum;
    if (isSimpleText(text)) {
        for (size_t i = 0; i < length; ++i)
            sum = addSimpleAdvance(sum, text.charAt(i));
    } else {
        for (const ShapedRun& run : shapeText(const_cast<String*>(&text)))
            sum += run.width;
    }
    return withLetterSpacing(sum, length);
}

size_t FontImplCairo::fittingPrefixLength(
    const String& text, LayoutUnit available, LayoutUnit& prefixWidth)
{
    // Prefixes of simple text are measured by running sums, one character
    // at a time, until one is too wide: the cost is the prefix's length.
    // Text that turns out to need shaping is bisected instead.
    size_t length = text.length();
    prefixWidth = LayoutUnit();
    if (!length)
        return 0;
    if (!(size > 0)) {
        // Nothing has a width: the whole text fits when anything does.
        return available >= LayoutUnit() ? length : 1;
    }
    // This answer does not depend on the text, so it is settled before any character is measured.
    if (!facesAllowSimpleText())
        return Font::fittingPrefixLength(text, available, prefixWidth);
    char32_t first = text.charAt(0);
    bool firstIsPrepend = firstCharacterPrepends(first);
    // A single character is measured character by character unless it is
    // an emoji (the one-character rule of isSimpleText).
    if (first > 0x20ff && isEmojiCharacter(first))
        return Font::fittingPrefixLength(text, available, prefixWidth);
    LayoutUnit sum = addSimpleAdvance(LayoutUnit(), first);
    // The first character is kept whatever its width, so it is not compared with the space
    // available.
    prefixWidth = withLetterSpacing(sum, 1);
    for (size_t i = 1; i < length; ++i) {
        char32_t c = text.charAt(i);
        // The base search starts over and overwrites prefixWidth, so the sums gathered so far do
        // no harm.
        if (!keepsTextSimple(c, i, firstIsPrepend))
            return Font::fittingPrefixLength(text, available, prefixWidth);
        // The first character must stay simple too once it has company.
        if (i == 1 && !keepsTextSimple(first, 0, firstIsPrepend))
            return Font::fittingPrefixLength(text, available, prefixWidth);
        sum = addSimpleAdvance(sum, c);
        LayoutUnit width = withLetterSpacing(sum, i + 1);
        // With 9 px a character and 20 available, two characters give 18 and fit, the third gives
        // 27, and the result is 2. prefixWidth still holds the 18 of the last prefix that fitted.
        if (!(width <= available))
            return i;
        prefixWidth = width;
    }
    return length;
}

} // namespace Quendril
