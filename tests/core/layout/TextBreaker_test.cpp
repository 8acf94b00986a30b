#include "core/layout/inline/TextBreaker.h"

#include "core/util/LineBreakerIteratorPool.h"
#include "platform/text/String.h"

#include "BoxFontTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// Segments of texts measured with the box font at 10 px: every character is
// 10 px wide.
class TextBreakerTest : public BoxFontTest {
protected:
    LineBreakerIteratorPool pool;
};

struct Recorder final : TextSegmentReceiver {
    explicit Recorder(Font* font)
        : font(font)
    {
    }
    Font* measuringFont(bool& isFirstLine) override
    {
        isFirstLine = false;
        return font;
    }
    void receiveSegment(const TextSegment& segment) override { segments.push_back(segment); }

    Font* font;
    std::vector<TextSegment> segments;
};

std::string describe(const std::vector<TextSegment>& segments)
{
    static const char* const kinds[] = { "space", "spaces", "newline", "word" };
    std::string out;
    for (const TextSegment& s : segments) {
        out += kinds[s.kind];
        out += " " + std::to_string(s.start) + "-" + std::to_string(s.end) + " "
            + std::to_string(s.width.raw() / 64) + "; ";
    }
    return out;
}

constexpr uint32_t kNormal = 5;
constexpr uint32_t kNowrap = 1;
constexpr uint32_t kPre = 2;
constexpr uint32_t kPreLine = 4;
constexpr uint32_t kPreWrap = 6;

TEST_F(TextBreakerTest, CutsTextIntoSegments)
{
    struct Case {
        std::u32string text;
        uint32_t whiteSpace;
        // kind start-end width in px, for each segment.
        const char* expected;
    };
    const Case cases[] = {
        { U"a  b", kNormal, "word 0-1 10; space 1-3 10; word 3-4 10; " },
        { U"a  b", kNowrap, "word 0-1 10; space 1-3 10; word 3-4 10; " },
        { U"a  b", kPre, "word 0-1 10; spaces 1-3 20; word 3-4 10; " },
        { U"a  b", kPreWrap, "word 0-1 10; spaces 1-3 20; word 3-4 10; " },
        { U"x\ny", kPreLine, "word 0-1 10; newline 1-2 0; word 2-3 10; " },
        { U"x\ny", kNormal, "word 0-1 10; space 1-2 10; word 2-3 10; " },
        { U"x\ny", kPre, "word 0-1 10; newline 1-2 0; word 2-3 10; " },
        { U"a\n\nb", kPre, "word 0-1 10; newline 1-2 0; newline 2-3 0; word 3-4 10; " },
        { U"x\r\ny", kPre, "word 0-1 10; newline 1-3 0; word 3-4 10; " },
        // Spaces stop before a preserved newline; the spaces after it make
        // a segment of their own.
        { U"a \n b", kPreLine,
            "word 0-1 10; space 1-2 10; newline 2-3 0; space 3-4 10; word 4-5 10; " },
        // The line feed ends a line-break segment: the run is cut there and
        // its second part, right after a collapsed space, disappears.
        { U"a \n b", kNormal, "word 0-1 10; space 1-3 10; word 4-5 10; " },
        { U"  a", kNormal, "space 0-2 10; word 2-3 10; " },
        { U"x\u2028y", kPreLine, "word 0-1 10; newline 1-2 0; word 2-3 10; " },
        // U+00A0 and U+3000 are word characters; a line may break after
        // the ideographic space.
        { U"a\u00A0b", kNormal, "word 0-3 30; " },
        { U"a\u3000b", kNormal, "word 0-2 20; word 2-3 10; " },
        { U"well-known", kNormal, "word 0-5 50; word 5-10 50; " },
        { U"\u4E2D\u6587", kNormal, "word 0-1 10; word 1-2 10; " },
        { U"", kNormal, "" },
    };
    for (const Case& c : cases) {
        Recorder recorder(box);
        TextBreaker::breakText(
            pool, nullptr, String::fromUTF32Units(c.text), c.whiteSpace, recorder);
        EXPECT_EQ(describe(recorder.segments), c.expected)
            << "white-space " << c.whiteSpace << ", " << c.text.size() << " characters";
    }
}

// Positions count code points: a character outside the BMP counts once,
// also where it is the last one before an opportunity.
TEST_F(TextBreakerTest, BreakPositionsCountCodePoints)
{
    struct Case {
        std::u32string text;
        std::vector<uint32_t> positions;
    };
    const Case cases[] = {
        { U"a\U00010400 bc", { 3, 5 } },
        { U"\U00020000\U00020001x", { 1, 2, 3 } },
        { U"ab cd", { 3, 5 } },
        { U"\u00E9t\u00E9 x", { 4, 5 } },
        { U"", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBreaker::breakPositions(pool, *String::fromUTF32Units(c.text)), c.positions)
            << c.text.size();
    Recorder recorder(box);
    TextBreaker::breakText(
        pool, nullptr, String::fromUTF32Units(U"a\U00010400 bc"), kNormal, recorder);
    ASSERT_EQ(recorder.segments.size(), 3u);
    EXPECT_EQ(recorder.segments[0].end, 2u);
    EXPECT_EQ(recorder.segments[2].start, 3u);
    EXPECT_EQ(recorder.segments[2].width.toFloat(), 20);
}

// Texts of letters, digits, spaces and line feeds, and texts of one
// character, are cut without the iterator: the positions are the
// iterator's, for every such text up to six characters from an alphabet
// with each kind of character, and for every character below U+0300 alone.
TEST_F(TextBreakerTest, PlainTextsBreakAsTheIteratorBreaksThem)
{
    const char alphabet[] = { 'a', 'Z', '7', ' ', '\n' };
    std::vector<std::string> texts = { "" };
    for (size_t begin = 0, length = 1; length <= 6; ++length) {
        size_t end = texts.size();
        for (size_t i = begin; i < end; ++i) {
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        }
        begin = end;
    }
    for (const std::string& text : texts) {
        String* string = String::fromASCII(text);
        EXPECT_EQ(TextBreaker::breakPositions(pool, *string), TextBreaker::breakPositionsFromIterator(pool, *string))
            << '"' << text << '"';
    }
    for (char32_t c = 1; c < 0x300; ++c) {
        String* string = String::fromUTF32Units(std::u32string(1, c));
        EXPECT_EQ(TextBreaker::breakPositions(pool, *string), TextBreaker::breakPositionsFromIterator(pool, *string))
            << static_cast<uint32_t>(c);
    }
    // Other characters go to the iterator.
    for (const char* text : { "a-b", "a.b c", "a\tb", "x\r\ny", "(a) b" }) {
        String* string = String::fromASCII(text);
        EXPECT_EQ(TextBreaker::breakPositions(pool, *string), TextBreaker::breakPositionsFromIterator(pool, *string))
            << text;
    }
}

TEST_F(TextBreakerTest, DecodesUTF16)
{
    struct Case {
        std::u16string units;
        char32_t character;
        size_t used;
    };
    const Case cases[] = {
        { u"a", U'a', 1 },
        { u"\xD801\xDC00", U'\U00010400', 2 },
        { u"\xD801", 0xfffd, 1 },
        { u"\xD801x", 0xfffd, 1 },
        { u"\xDC00\xD801", 0xfffd, 1 },
        { u"\xFFFF", 0xffff, 1 },
    };
    for (const Case& c : cases) {
        char32_t out = 0;
        EXPECT_EQ(TextBreaker::decodeUTF16(c.units.data(), c.units.data() + c.units.size(), out),
            c.used);
        EXPECT_EQ(out, c.character);
    }
}

TEST_F(TextBreakerTest, CharacterClasses)
{
    struct Case {
        char32_t c;
        bool whiteSpace;
        bool newline;
        bool breaksBetweenLetters;
    };
    const Case cases[] = {
        { U' ', true, false, false },
        { U'\t', true, false, false },
        { U'\n', true, true, false },
        { U'\r', true, true, false },
        { U'\u00A0', false, false, false },
        { U'\u0085', false, false, false },
        { U'\u1680', true, false, false },
        { U'\u2002', false, false, false },
        { U'\u2028', true, true, false },
        { U'\u3000', false, false, true },
        { U'a', false, false, false },
        { U'\u0E01', false, false, true },
        { U'\u3042', false, false, true },
        { U'\u4E2D', false, false, true },
        { U'\uAC00', false, false, true },
        { U'\U00020000', false, false, true },
        { U'\u0627', false, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBreaker::isWhiteSpace(c.c), c.whiteSpace) << uint32_t(c.c);
        EXPECT_EQ(TextBreaker::isNewline(c.c), c.newline) << uint32_t(c.c);
        EXPECT_EQ(TextBreaker::breaksBetweenLetters(c.c), c.breaksBetweenLetters) << uint32_t(c.c);
    }
}

} // namespace
