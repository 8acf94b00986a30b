#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/HarfBuzzUnicodeFunctions.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"

#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Quendril;

namespace {

// One view's font objects over the project's fonts, default family DejaVu
// Sans Mono.
class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
        VexaTest::initializeCollectorForTests();
    }
    void SetUp() override
    {
        // The fixture lives in malloc'd memory: its pointers are roots.
        GC_add_roots(&platform, &selector + 1);
        platform = new PlatformFontSelectorImplCairo("DejaVu Sans Mono");
        cache = new PlatformFontCache;
        selector = new FontSelector(platform, cache);
    }
    void TearDown() override { GC_remove_roots(&platform, &selector + 1); }
    FontImplCairo* font(
        std::vector<const char*> families, float size, uint8_t weight = 4, float spacing = 0)
    {
        std::vector<String*> names;
        for (const char* family : families)
            names.push_back(String::fromUTF8(family));
        return selector->loadFont(names.data(), names.size(), 0, weight, 0, size, spacing);
    }
    static String* text(const std::u32string& characters)
    {
        return String::fromUTF32Units(characters);
    }

    PlatformFontSelectorImplCairo* platform { nullptr };
    PlatformFontCache* cache { nullptr };
    FontSelector* selector { nullptr };
};

std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Sizes and spacing stand in the key as a stream writes them (six
// significant digits), so that sizes a stream would not tell apart share a
// font, as they always have.
TEST_F(FontTest, KeysWriteNumbersAsAStreamDoes)
{
    const float values[] = { 0, 16, 13.333333f, 13.3333349f, 0.1f, -2.5f, 1e-7f, 123456.7f, 1234567.f, 1e12f };
    for (float value : values) {
        std::ostringstream stream;
        stream << "a@s:" << value << "@ls:" << -value << "@s:a@w:e@k:a";
        EXPECT_EQ(FontSelector::fontKey("a", value, -value, 0, 4, 0), stream.str()) << value;
    }
}

TEST_F(FontTest, KeysAndTheFontCache)
{
    EXPECT_EQ(FontSelector::fontKey("arialsans-serif", 16, 0, 0, 4, 0),
        "arialsans-serif@s:16@ls:0@s:a@w:e@k:a");
    EXPECT_EQ(FontSelector::faceListKey("arialsans-serif", 0, 4), "arialsans-serif@s:a@w:e");
    // Fractional sizes have keys of their own.
    EXPECT_NE(FontSelector::fontKey("a", 14.6f, 0, 0, 4, 0),
        FontSelector::fontKey("a", 15.4f, 0, 0, 4, 0));
    EXPECT_EQ(FontSelector::fontKey("a", 16, 1.5f, 1, 7, 0), "a@s:16@ls:1.5@s:b@w:h@k:a");

    FontImplCairo* first = font({ "Arial", "sans-serif" }, 16);
    // The caches keep what they hold through a collection.
    GC_gcollect();
    EXPECT_EQ(font({ "Arial", "sans-serif" }, 16), first);
    FontImplCairo* other = font({ "Arial", "sans-serif" }, 15.4f);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->size, 15.4f);
    EXPECT_EQ(other->faces, first->faces);
    // A font made over a face list already held is kept too.
    EXPECT_EQ(font({ "Arial", "sans-serif" }, 15.4f), other);
    // Arial is not installed: sans-serif's face, then the default family's.
    ASSERT_EQ(first->faces->items.size(), 2u);
    auto* sans = static_cast<FontFaceImplCairo*>(first->faces->items[0]);
    auto* mono = static_cast<FontFaceImplCairo*>(first->faces->items[1]);
    EXPECT_EQ(fileName(sans->path()), "DejaVuSans.ttf");
    EXPECT_EQ(fileName(mono->path()), "DejaVuSansMono.ttf");
    EXPECT_TRUE(cache->familiesWithoutFont.count("arial"));
    EXPECT_GT(first->spaceWidth, 0);
    EXPECT_EQ(font({}, 16)->faces->items.size(), 1u);
    // Sizes are clamped.
    EXPECT_EQ(font({}, 1e30f)->size, kMaxFontSize);
    // Purging a family drops the fonts and lists whose keys hold it.
    FontImplCairo* plain = font({ "serif" }, 16);
    selector->purgeFamily("arial");
    EXPECT_NE(font({ "Arial", "sans-serif" }, 16), first);
    EXPECT_EQ(font({ "serif" }, 16), plain);
}

TEST_F(FontTest, FamilyMatching)
{
    struct Case {
        const char* family;
        bool generic;
        uint8_t weight;
        const char* file;
    };
    const Case cases[] = {
        { "dejavu sans", false, 4, "DejaVuSans.ttf" },
        { "dejavu sans", false, 7, "DejaVuSans-Bold.ttf" },
        { "dejavu sans bold", false, 7, "DejaVuSans-Bold.ttf" },
        { "nosuchfamily", false, 4, "" },
        { "nosuchfamily", true, 4, "*" },
        { "DejaVu Sans", false, 4, "" },
        { "DejaVu Sans Mono", false, 4, "DejaVuSansMono.ttf" },
        { "monospace", true, 4, "DejaVuSansMono.ttf" },
        // A font the configuration declares the same family stands in for
        // it (as Liberation Mono for Courier New); a loose fallback does not.
        { "vexa metric twin", false, 4, "DejaVuSerif.ttf" },
        { "vexa loose twin", false, 4, "" },
    };
    for (const Case& c : cases) {
        std::string path = platform->findFontFile(c.family, c.generic, 0, c.weight);
        if (std::string(c.file) == "*")
            EXPECT_FALSE(path.empty()) << c.family;
        else
            EXPECT_EQ(path.empty() ? "" : fileName(path), c.file) << c.family;
    }
    struct Weight {
        uint8_t weight;
        int fontconfig;
    };
    for (Weight w : { Weight { 0, 100 }, Weight { 1, 0 }, Weight { 4, 80 }, Weight { 9, 215 },
             Weight { 10, 100 } })
        EXPECT_EQ(PlatformFontSelectorImplCairo::fontconfigWeight(w.weight), w.fontconfig)
            << int(w.weight);
    EXPECT_EQ(PlatformFontSelectorImplCairo::fontconfigSlant(1), 100);
    EXPECT_EQ(PlatformFontSelectorImplCairo::fontconfigSlant(2), 110);
    EXPECT_EQ(PlatformFontSelectorImplCairo::fontconfigSlant(3), 0);
}

TEST_F(FontTest, FacesOpenOnceCloseAndReopen)
{
    std::string path = platform->findFontFile("dejavu sans", false, 0, 4);
    auto* face = static_cast<FontFaceImplCairo*>(platform->loadFontFace(path));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(platform->loadFontFace(path), face);
    EXPECT_EQ(face->unitsPerEm(), 2048);
    EXPECT_GT(face->ascender(), 0);
    EXPECT_LT(face->descender(), 0);
    FontMetrics metrics = face->metrics(16);
    EXPECT_EQ(metrics.ascent.raw() % 64, 0);
    EXPECT_EQ((metrics.ascent - metrics.height).raw(), metrics.descent.raw());
    // DejaVu Sans's 'x' stands 1,120 of its 2,048 units high: the ex unit
    // is that share of the font size, whatever the descender.
    EXPECT_NEAR(metrics.xHeightRatio, 1120.0f / 2048, 0.01f);

    EXPECT_NE(face->lookUp('a').index, 0u);
    face->clearCache();
    EXPECT_FALSE(face->isOpen());
    face->clearCache();
    EXPECT_NE(face->lookUp('a').index, 0u);
    EXPECT_TRUE(face->isOpen());

    // A face over font bytes (a downloaded font) measures like the file's.
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    FontFaceImplCairo* fromData = FontFaceImplCairo::createFromData(bytes.data(), bytes.size());
    ASSERT_NE(fromData, nullptr);
    EXPECT_EQ(fromData->dataSize(), bytes.size());
    EXPECT_EQ(face->dataSize(), 0u);
    EXPECT_EQ(fromData->lookUp('a').index, face->lookUp('a').index);
    EXPECT_EQ(fromData->metrics(16).height.raw(), metrics.height.raw());
    FontOverflow overflow = fromData->overflowMetrics(16);
    EXPECT_GE(overflow.above.raw(), 0);
    EXPECT_GE(overflow.below.raw(), 0);

    // What FreeType cannot open gives no face; nothing stops.
    const uint8_t notAFont[] = "not a font";
    EXPECT_EQ(FontFaceImplCairo::createFromData(notAFont, 10), nullptr);
    EXPECT_EQ(platform->loadFontFace("/nonexistent/font.ttf"), nullptr);
}

TEST_F(FontTest, ScaledAdvances)
{
    struct Case {
        int32_t advance;
        float size;
        int32_t raw;
    };
    const Case cases[] = {
        { 1000, 16, 8 * 64 },
        // Whole pixels are the nearest ones: 7.32 px is 7, not 8 (rounding
        // every advance up made text about 7% wider than its font draws it).
        { 1000, 15, 7 * 64 },
        { 1088, 15, 8 * 64 },
        { 1000, 48, 1500 },
        { 1000, 47.4f, 23 * 64 },
        { 1000, 47.5f, 1500 },
        { 0, 16, 0 },
        { 2048, 1e30f, 10000 * 64 },
        { 100000, 1e30f, 1048575 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            FontImplCairo::scaledAdvance(c.advance, roundedFontSize(c.size), 2048).raw(), c.raw)
            << c.advance << " at " << c.size;
}

TEST_F(FontTest, GlyphLookupAndFallback)
{
    // Families are folded to lower case before they are matched.
    FontImplCairo* listed = font({ "DejaVu Sans" }, 16);
    EXPECT_EQ(listed->faces->items.size(), 2u);
    FontGlyph a = listed->findGlyph('a');
    EXPECT_EQ(a.faceIndex, 0);
    EXPECT_NE(a.glyphIndex, 0u);
    auto* face = static_cast<FontFaceImplCairo*>(a.face);
    size_t asked = face->freeTypeLookups();
    EXPECT_EQ(listed->findGlyph('a').glyphIndex, a.glyphIndex);
    EXPECT_EQ(face->freeTypeLookups(), asked);
    // A tab has no glyph of its own: it shows as a space, not a missing box.
    FontGlyph space = listed->findGlyph(' ');
    EXPECT_EQ(listed->findGlyph('\t').glyphIndex, space.glyphIndex);
    EXPECT_EQ(listed->findGlyph('\t').advance, space.advance);

    // Tifinagh is not in DejaVu Sans Mono: one query finds the block's face.
    FontImplCairo* mono = font({}, 16);
    size_t queries = PlatformFontSelectorImplCairo::fallbackQueryCount();
    for (char32_t c : { U'\u2D30', U'\u2D31', U'\u2D32', U'\u2D30' }) {
        FontGlyph glyph = mono->findGlyph(c);
        EXPECT_EQ(glyph.faceIndex, -1);
        EXPECT_NE(glyph.glyphIndex, 0u);
        EXPECT_GT(glyph.advance.raw(), 0);
    }
    EXPECT_EQ(PlatformFontSelectorImplCairo::fallbackQueryCount() - queries, 1u);
    EXPECT_EQ(cache->fallbackFaces.size(), 1u);
    GC_gcollect();
    EXPECT_NE(mono->findGlyph(U'\u2D33').glyphIndex, 0u);
    EXPECT_EQ(PlatformFontSelectorImplCairo::fallbackQueryCount() - queries, 1u);

    // A character no font has costs one query, then none.
    queries = PlatformFontSelectorImplCairo::fallbackQueryCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mono->findGlyph(U'\uAC00').glyphIndex, 0u);
    EXPECT_EQ(PlatformFontSelectorImplCairo::fallbackQueryCount() - queries, 1u);
}

// The box test font: one em advances, ascent 0.8 em, descent 0.2 em, no
// line gap, no kerning; Hangul is left out.
TEST_F(FontTest, BoxFontMetrics)
{
    FontImplCairo* box = font({ "Vexa Box" }, 10);
    ASSERT_FALSE(box->faces->items.empty());
    auto* face = static_cast<FontFaceImplCairo*>(box->faces->items[0]);
    EXPECT_EQ(fileName(face->path()), "VexaBox.ttf");
    ASSERT_TRUE(face->ensureFonts());
    EXPECT_FALSE(face->hasKerning());
    FontMetrics metrics = face->metrics(10);
    EXPECT_EQ(metrics.ascent.toFloat(), 8);
    EXPECT_EQ(metrics.height.toFloat(), 10);
    // An ascent of 25.6 px is 26, not 25: the glyph's top stays on the line.
    FontMetrics large = face->metrics(32);
    EXPECT_EQ(large.ascent.toFloat(), 26);
    EXPECT_EQ(large.height.toFloat(), 32);
    EXPECT_EQ(large.descent.toFloat(), -6);
    EXPECT_EQ(box->spaceWidth, 10);
    for (char32_t c : { U'a', U' ', U'\u00A0', U'\u00FF', U'\u2010', U'\u201D', U'\u05D0',
             U'\u0627', U'\u4E2D' }) {
        FontGlyph glyph = box->findGlyph(c);
        EXPECT_EQ(glyph.faceIndex, 0) << uint32_t(c);
        EXPECT_EQ(glyph.advance.toFloat(), 10) << uint32_t(c);
    }
    EXPECT_NE(box->findGlyph(U'\uAC00').faceIndex, 0);
    EXPECT_EQ(box->textWidth(*text(U"well-known")).toFloat(), 100);
}

TEST_F(FontTest, SimpleText)
{
    FontImplCairo* regular = font({ "dejavu sans" }, 16);
    struct Case {
        std::u32string text;
        bool simple;
    };
    const Case cases[] = {
        { U"\u00E9", true },
        { U"\U0001F600", false },
        { U"abc", true },
        { U"ab\u0301", false },
        { U"\u0600abc", false },
        { U"abc\u0600", true },
        { U"a\u05D0", false },
        { U"\u1100\u1161", false },
        { U"a\u200Db", false },
        { U"a\u2600", false },
        { U"a\u2700", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(regular->isSimpleText(*text(c.text)), c.simple)
            << c.text.size() << " " << uint32_t(c.text[0]);
    // Weight 7: bold faces keep text simple, a regular face does not.
    EXPECT_TRUE(font({ "dejavu sans" }, 16, 7)->isSimpleText(*text(U"ab")));
    EXPECT_FALSE(font({ "dejavu math tex gyre" }, 16, 7)->isSimpleText(*text(U"ab")));
    // From size 48 a face with kerning shapes.
    EXPECT_FALSE(font({ "dejavu sans" }, 48)->isSimpleText(*text(U"ab")));
}

// Characters below the table's limit are answered from a table made from
// ICU's properties; the table must agree with ICU for every one of them, and
// the characters above still ask ICU.
TEST_F(FontTest, SimpleTextTableAgreesWithICU)
{
    for (char32_t c = 0; c < FontImplCairo::kSimpleTextTableLimit; ++c)
        ASSERT_EQ(FontImplCairo::tabledSimpleTextBits(c), FontImplCairo::simpleTextBits(c))
            << uint32_t(c);
    FontImplCairo* regular = font({ "dejavu sans" }, 16);
    struct Case {
        std::u32string text;
        bool simple;
    };
    const Case cases[] = {
        { U"a\u0591", false },
        { U"a\u0627", false },
        { U"\u0627a", false },
        { U"a\u1100", false },
        { U"a\u200D", false },
        { U"a\U0001F600", false },
        { U"\U0001F600", false },
        { U"a\u02FF\u00FF\u0100", true },
        { U"\u00E9t\u00E9", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(regular->isSimpleText(*text(c.text)), c.simple) << uint32_t(c.text.back());
}

TEST_F(FontTest, ShapingAndTextWidth)
{
    FontImplCairo* sans = font({ "dejavu sans" }, 16);
    std::vector<ShapedRun> runs = sans->shapeText(text(U"abc\u0633\u0644\u0627\u0645"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0u);
    EXPECT_EQ(runs[0].end, 3u);
    EXPECT_EQ(runs[1].start, 3u);
    EXPECT_EQ(runs[1].end, 7u);
    EXPECT_EQ(runs[0].script, static_cast<uint32_t>(HB_SCRIPT_LATIN));
    EXPECT_EQ(runs[1].script, static_cast<uint32_t>(HB_SCRIPT_ARABIC));
    EXPECT_EQ(runs[0].glyphs.size(), 3u);
    EXPECT_EQ(runs[0].positions[0].x, 0);
    // Right to left: the first glyph HarfBuzz gives is the last character's.
    ASSERT_FALSE(runs[1].glyphs.empty());
    EXPECT_EQ(runs[1].glyphs.size(), runs[1].positions.size());
    EXPECT_LT(runs[1].positions.front().x, runs[1].positions.back().x);
    EXPECT_GT(runs[1].width.raw(), 0);
    EXPECT_EQ(sans->shapeText(text(U"e\u0301")).size(), 2u);
    EXPECT_TRUE(sans->shapeText(text(U"")).empty());

    // Jamo are composed into one syllable, one run of one character (drawn
    // by fontconfig's best face, whether it has the syllable or not); the
    // spacing still counts the two characters given.
    FontImplCairo* spaced = font({ "dejavu sans" }, 16, 4, 2);
    String* composed = nullptr;
    std::vector<ShapedRun> syllable = spaced->shapeText(text(U"\u1100\u1161"), &composed);
    ASSERT_NE(composed, nullptr);
    EXPECT_EQ(composed->length(), 1u);
    ASSERT_EQ(syllable.size(), 1u);
    EXPECT_EQ(syllable[0].end - syllable[0].start, 1u);
    EXPECT_EQ(spaced->textWidth(*text(U"\u1100\u1161")).raw()
            - sans->textWidth(*text(U"\u1100\u1161")).raw(),
        4 * 64);

    // Simple text rounds each advance up below 48; shaping keeps 1/64 px.
    LayoutUnit simple = sans->textWidth(*text(U"ab"));
    EXPECT_EQ(simple.raw() % 64, 0);
    LayoutUnit shaped = LayoutUnit();
    for (const ShapedRun& run : sans->shapeText(text(U"ab")))
        shaped += run.width;
    EXPECT_LE(shaped.raw(), simple.raw());
    EXPECT_EQ(font({ "dejavu sans" }, 0)->textWidth(*text(U"abc")).raw(), 0);
    EXPECT_EQ(sans->textWidth(*text(U"")).raw(), 0);
    EXPECT_GT(sans->textWidth(*text(U"abc\u0633\u0644\u0627\u0645")).raw(), simple.raw());
}

TEST_F(FontTest, HarfBuzzUnicodeFunctionsOverICU)
{
    hb_unicode_funcs_t* funcs = icuUnicodeFuncs();
    EXPECT_EQ(icuUnicodeFuncs(), funcs);
    hb_codepoint_t a = 0, b = 0, ab = 0;
    EXPECT_TRUE(hb_unicode_compose(funcs, 0x65, 0x301, &ab));
    EXPECT_EQ(ab, 0xE9u);
    EXPECT_TRUE(hb_unicode_decompose(funcs, 0xE9, &a, &b));
    EXPECT_EQ(a, 0x65u);
    EXPECT_EQ(b, 0x301u);
    EXPECT_TRUE(hb_unicode_decompose(funcs, 0x212B, &a, &b));
    EXPECT_EQ(a, 0xC5u);
    EXPECT_EQ(b, 0u);
    EXPECT_FALSE(hb_unicode_decompose(funcs, 0x41, &a, &b));
    EXPECT_EQ(hb_unicode_script(funcs, 0x41), HB_SCRIPT_LATIN);
    EXPECT_EQ(hb_unicode_script(funcs, 0x110000), HB_SCRIPT_UNKNOWN);
    EXPECT_EQ(
        hb_unicode_general_category(funcs, 0x20), HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR);
    EXPECT_EQ(hb_unicode_general_category(funcs, 0x378), HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED);
    EXPECT_EQ(hb_unicode_combining_class(funcs, 0x301), HB_UNICODE_COMBINING_CLASS_ABOVE);
    EXPECT_EQ(hb_unicode_mirroring(funcs, '('), static_cast<hb_codepoint_t>(')'));
    EXPECT_EQ(hbScriptFromICUScript(-1), static_cast<uint32_t>(HB_SCRIPT_INVALID));
    EXPECT_FALSE(isEmojiBlock(56));
    EXPECT_TRUE(isEmojiBlock(261));
}

} // namespace
