#include "platform/text/TextConverter.h"
#include "platform/text/TextEncodingLabels.h"

#include "runtime_icu_binder/ICUSignatures.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendril::String;
using Quendril::TextConverter;

namespace {

class TextConverterTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }

    static TextConverter* named(const char* encoding) { return new TextConverter(String::fromUTF8(encoding)); }
    static TextConverter* forContentType(const char* type, const std::string& firstBytes = "", const char* fallback = nullptr)
    {
        return new TextConverter(String::fromUTF8(type), fallback ? String::fromUTF8(fallback) : nullptr,
            firstBytes.data(), firstBytes.size());
    }
    // Feeds the chunks in order, the last one flushed, and joins the text.
    static std::string decode(TextConverter* converter, const std::vector<std::string>& chunks)
    {
        std::string text;
        for (size_t i = 0; i < chunks.size(); ++i)
            text += converter->convert(chunks[i].data(), chunks[i].size(), i + 1 == chunks.size())->toUTF8String();
        return text;
    }
    static int charKind(String* text) { return text->bufferAccessData().charKind; }
};

const std::string mixedUTF8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z

TEST_F(TextConverterTest, CharacterSplitAcrossChunksDecodesWhole)
{
    // Every way of cutting the text into two or three chunks gives the text.
    struct Case {
        const char* label;
        TextConverter* (*make)();
    } cases[] = {
        { "named UTF-8", [] { return named("UTF-8"); } },
        { "charset=utf-8", [] { return forContentType("text/html; charset=utf-8"); } },
        { "no converter", [] { return named("no-such-encoding"); } },
    };
    VexaTest::LogCapture quiet;
    for (const Case& c : cases) {
        TextConverter* converter = c.make();
        for (size_t cut = 0; cut <= mixedUTF8.size(); ++cut) {
            std::string first = mixedUTF8.substr(0, cut), rest = mixedUTF8.substr(cut);
            EXPECT_EQ(decode(converter, { first, rest }), mixedUTF8) << c.label << " cut " << cut;
            for (size_t second = cut; second <= mixedUTF8.size(); ++second) {
                std::string middle = mixedUTF8.substr(cut, second - cut), last = mixedUTF8.substr(second);
                EXPECT_EQ(decode(converter, { first, middle, last }), mixedUTF8)
                    << c.label << " cuts " << cut << "," << second;
            }
        }
        delete converter;
    }
}

TEST_F(TextConverterTest, MalformedAndTruncatedBytesBecomeReplacement)
{
    struct Case {
        std::vector<std::string> chunks;
        const char* expected;
    } cases[] = {
        { { "\xE2\x82" }, "\xEF\xBF\xBD" },
        { { "a\xE2", "\x82" }, "a\xEF\xBF\xBD" },
        { { "a\xF0\x9F", "\x98", "" }, "a\xEF\xBF\xBD" },
        { { "\xC0\xAF" }, "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { { "\xC0", "\xAF", "x" }, "\xEF\xBF\xBD\xEF\xBF\xBDx" },
        { { "\xE0\x80", "\x80" }, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { { "\xED\xA0", "\x80" }, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    VexaTest::LogCapture quiet;
    for (const char* encoding : { "UTF-8", "unknown-encoding" }) {
        TextConverter* converter = named(encoding);
        for (const Case& c : cases)
            EXPECT_EQ(decode(converter, c.chunks), c.expected) << encoding << " " << c.chunks[0];
        delete converter;
    }
}

TEST_F(TextConverterTest, StorageWidthFollowsTheText)
{
    TextConverter* converter = named("UTF-8");
    struct Case {
        std::string bytes;
        bool flush;
        int kind;
        size_t length;
    } cases[] = {
        { "abc", true, Quendril::CharKind8, 3 },
        { "abc", false, Quendril::CharKind8, 3 },
        { "\xC3\xA9", true, Quendril::CharKind16, 1 },
        { "\xC3\xA9", false, Quendril::CharKind16, 1 },
        { "\xF0\x9F\x98\x80", true, Quendril::CharKind32, 1 },
        { "\xF0\x9F\x98\x80", false, Quendril::CharKind32, 1 },
    };
    for (const Case& c : cases) {
        String* text = converter->convert(c.bytes.data(), c.bytes.size(), c.flush);
        EXPECT_EQ(charKind(text), c.kind) << c.bytes << " flush " << c.flush;
        EXPECT_EQ(text->length(), c.length);
        if (!c.flush)
            converter->convert("", 0, true);
    }
    delete converter;
}

TEST_F(TextConverterTest, SurrogatePairSplitAcrossOutputBuffers)
{
    // 511 units fill the first 512-unit buffer up to the high surrogate; the
    // low one arrives in the next buffer.
    std::string utf16(511 * 2, '\0');
    for (size_t i = 1; i < utf16.size(); i += 2)
        utf16[i] = 'a';
    utf16 += std::string("\xD8\x3D\xDE\x00", 4);
    std::string utf8 = std::string(511, 'a') + "\xF0\x9F\x98\x80";
    struct Case {
        const char* encoding;
        std::string bytes;
        bool flush;
    } cases[] = {
        { "UTF-16BE", utf16, true },
        { "UTF-8", utf8, false },
    };
    for (const Case& c : cases) {
        TextConverter* converter = named(c.encoding);
        String* text = converter->convert(c.bytes.data(), c.bytes.size(), c.flush);
        ASSERT_EQ(text->length(), 512u) << c.encoding;
        EXPECT_EQ(charKind(text), Quendril::CharKind32);
        EXPECT_EQ(text->charAt(510), U'a');
        EXPECT_EQ(text->charAt(511), U'\U0001F600');
        delete converter;
    }
}

TEST_F(TextConverterTest, LegacyEncodings)
{
    struct Case {
        const char* encoding;
        std::string bytes;
        const char* expected;
    } cases[] = {
        { "ISO-8859-1", "caf\xE9", "caf\xC3\xA9" },
        { "windows-1252", "\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D" },
        { "Shift_JIS", "\x82\xA0", "\xE3\x81\x82" },
        { "EUC-KR", "\xB0\xA1", "\xEA\xB0\x80" },
        // Labels are trimmed and compared without case; "latin1" is windows-1252.
        { " \tSHIFT_jis\n", "\x82\xA0", "\xE3\x81\x82" },
        { "latin1", "\x80\xE9", "\xE2\x82\xAC\xC3\xA9" },
        { "utf-16", std::string("h\0i\0", 4), "hi" },
        { "utf-16be", std::string("\0h\xD8\x3D\xDE\x00", 6), "h\xF0\x9F\x98\x80" },
        // Malformed bytes become U+FFFD, never ICU's U+001A; a lead byte
        // followed by an ASCII byte keeps the ASCII byte.
        { "shift_jis", "A\x82 B\xFF", "A\xEF\xBF\xBD B\xEF\xBF\xBD" },
        { "euc-kr", "A\xB0", "A\xEF\xBF\xBD" },
        // 0x80-0x8D and 0x90-0xA0 are no part of EUC-JP, not C1 controls.
        { "euc-jp", "A\x80" "B\x82" "C\xA0", "A\xEF\xBF\xBD" "B\xEF\xBF\xBD" "C\xEF\xBF\xBD" },
        { "euc-jp", "\xA4\xA2\x8E\xB1", "\xE3\x81\x82\xEF\xBD\xB1" },
        // Encodings that could hide markup decode to one U+FFFD per input.
        { "hz-gb-2312", "~{<:Ky2;S{#,NpJ)l6HK!#~}<script>", "\xEF\xBF\xBD" },
        { "iso-2022-kr", "\x1B$)C\x0E\x21\x21", "\xEF\xBF\xBD" },
        { "replacement", "<p>", "\xEF\xBF\xBD" },
        // The engine's own x-user-defined: ASCII, then U+F780 onwards.
        { "x-user-defined", "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF" },
    };
    for (const Case& c : cases) {
        TextConverter* converter = named(c.encoding);
        ASSERT_TRUE(converter->hasConverter()) << c.encoding;
        EXPECT_EQ(decode(converter, { c.bytes }), c.expected) << c.encoding;
        // Double-byte characters split between chunks.
        EXPECT_EQ(decode(converter, { c.bytes.substr(0, 1), c.bytes.substr(1) }), c.expected) << c.encoding;
        delete converter;
    }
}

TEST_F(TextConverterTest, LabelsOutsideTheEncodingListNameNothing)
{
    // ICU would open all of these; UTF-7 in particular reads "+ADw-" as "<".
    VexaTest::LogCapture capture;
    for (const char* label : { "utf-7", "UTF-7", "unicode-1-1-utf-7", "utf-32", "utf-32le", "bocu-1", "scsu",
             "cesu-8", "ibm-1047", "x-bogus", "utf 8", "" }) {
        capture.clear();
        TextConverter* converter = named(label);
        EXPECT_FALSE(converter->hasConverter()) << label;
        EXPECT_EQ(capture.linesContaining(std::string("TextConverter: Unknown encoding: ") + label).size(), 1u) << label;
        EXPECT_EQ(decode(converter, { "+ADw-p+AD4-" }), "+ADw-p+AD4-") << label;
        delete converter;
    }
    // A known label reports the encoding's name.
    TextConverter* converter = named("ks_c_5601-1987");
    EXPECT_EQ(converter->encodingName()->toUTF8String(), "EUC-KR");
    delete converter;
}

TEST_F(TextConverterTest, ReplacementWritesOneCharacterPerInput)
{
    TextConverter* converter = named("iso-2022-cn");
    EXPECT_EQ(decode(converter, { "a", "b", "", "c" }), "\xEF\xBF\xBD");
    EXPECT_EQ(decode(converter, { "", "x" }), "\xEF\xBF\xBD");
    EXPECT_EQ(decode(converter, { "" }), "");
    delete converter;
}

TEST_F(TextConverterTest, CharsetParameterOfContentType)
{
    VexaTest::LogCapture capture;
    TextConverter* latin1 = forContentType("text/html; charset=ISO-8859-1");
    EXPECT_TRUE(latin1->hasConverter());
    EXPECT_EQ(latin1->encodingName()->toUTF8String(), "windows-1252");
    EXPECT_EQ(decode(latin1, { "\xE9t\xE9" }), "\xC3\xA9t\xC3\xA9");
    delete latin1;

    // The encoding's name, and the value ends at the next ';'.
    TextConverter* alias = forContentType("text/plain;charset=latin1;format=flowed");
    EXPECT_EQ(alias->encodingName()->toUTF8String(), "windows-1252");
    delete alias;
    EXPECT_TRUE(capture.lines().empty());

    // A quoted value is the label inside the quotes.
    TextConverter* quoted = forContentType("text/html; charset=\"utf-8\"");
    EXPECT_EQ(quoted->encodingName()->toUTF8String(), "UTF-8");
    delete quoted;

    // An empty value names no encoding (ICU would open its default one):
    // logged, and detection decides.
    for (const char* type : { "text/html; charset=;", "text/html; charset=", "charset=x-bogus", "charset=utf-7" }) {
        capture.clear();
        TextConverter* converter = forContentType(type, "\xEF\xBB\xBFhello");
        std::string value = std::string(type).substr(std::string(type).find('=') + 1);
        value = value.substr(0, value.find(';'));
        auto lines = capture.linesContaining("TextConverter: Unknown encoding: " + value);
        ASSERT_EQ(lines.size(), 1u) << type;
        EXPECT_EQ(lines[0].priority, 6);
        ASSERT_NE(converter->encodingName(), nullptr);
        EXPECT_EQ(converter->encodingName()->toUTF8String(), "UTF-8");
        EXPECT_TRUE(converter->hasConverter());
        delete converter;
    }
}

TEST_F(TextConverterTest, DetectionChoosesCertainMatchThenFallbackThenBest)
{
    using namespace RuntimeICUBinder;
    std::string french = "Le c\xE9l\xE8" "bre fran\xE7" "ais \xE9tait tr\xE8s \xE2g\xE9, "
                         "mais il a march\xE9 jusqu'\xE0 la for\xEAt o\xF9 l'\xE9t\xE9 \xE9tait beau.";
    // Ask ICU for its matches to know what to expect.
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = call<ICU::ucsdet_open>(&status);
    call<ICU::ucsdet_setText>(detector, french.data(), static_cast<int32_t>(french.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = call<ICU::ucsdet_detectAll>(detector, &count, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // ICU names its matches by labels ("ISO-8859-1"); the converter reports
    // the encodings they name ("windows-1252") and skips the matches that
    // name none.
    std::vector<std::string> named;
    bool bestIsCertain = false;
    for (int32_t i = 0; i < count; ++i) {
        const Quendril::TextEncoding* encoding = Quendril::textEncodingForLabel(call<ICU::ucsdet_getName>(matches[i], &status));
        if (!encoding || (!named.empty() && named.back() == encoding->name))
            continue;
        if (named.empty())
            bestIsCertain = call<ICU::ucsdet_getConfidence>(matches[i], &status) == 100;
        named.push_back(encoding->name);
    }
    call<ICU::ucsdet_close>(detector);
    ASSERT_GE(named.size(), 2u);
    std::string best = named[0];
    std::string second = named[1];

    TextConverter* guessed = forContentType("text/html", french);
    EXPECT_EQ(guessed->encodingName()->toUTF8String(), best);
    delete guessed;
    TextConverter* preferred = forContentType("text/html", french, second.c_str());
    EXPECT_EQ(preferred->encodingName()->toUTF8String(), bestIsCertain ? best : second);
    EXPECT_TRUE(preferred->hasConverter());
    delete preferred;

    // Nothing to detect from: no encoding name, and chunks decode as UTF-8.
    TextConverter* blind = new TextConverter(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(blind->encodingName(), nullptr);
    EXPECT_FALSE(blind->hasConverter());
    EXPECT_EQ(decode(blind, { "\xC3", "\xA9" }), "\xC3\xA9");
    delete blind;

    // Bytes that only look like UTF-16 are not read so: without a mark
    // UTF-16 is never guessed, and a page keeps its markup.
    for (const std::string& bytes : { std::string("<p>\x82\xA0\x82\xA2</p>"), std::string("h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0", 22) }) {
        TextConverter* guess = forContentType("text/html", bytes, "UTF-8");
        ASSERT_NE(guess->encodingName(), nullptr);
        EXPECT_NE(guess->encodingName()->toUTF8String().rfind("UTF-16", 0), 0u) << guess->encodingName()->toUTF8String();
        delete guess;
    }
    TextConverter* marked = forContentType("text/html", std::string("\xFF\xFEh\0i\0", 6), "UTF-8");
    EXPECT_EQ(marked->encodingName()->toUTF8String(), "UTF-16LE");
    delete marked;

    // A byte-order mark makes UTF-8 certain, whatever the fallback says.
    TextConverter* certain = forContentType("text/html", "\xEF\xBB\xBFplain text", "ISO-8859-1");
    EXPECT_EQ(certain->encodingName()->toUTF8String(), "UTF-8");
    delete certain;
}

TEST_F(TextConverterTest, NoEncodingDecodesUTF8)
{
    VexaTest::LogCapture capture;
    String* name = String::fromUTF8("x-unknown");
    TextConverter* converter = new TextConverter(name);
    EXPECT_FALSE(converter->hasConverter());
    EXPECT_EQ(converter->encodingName(), name);
    ASSERT_EQ(capture.linesContaining("TextConverter: Unknown encoding: x-unknown").size(), 1u);

    String* text = converter->convert("\xC3\xA9", 2, true);
    EXPECT_EQ(text->length(), 1u);
    EXPECT_EQ(text->charAt(0), U'\u00E9');
    EXPECT_EQ(converter->convert("", 0, true), String::emptyString);
    EXPECT_EQ(converter->convert(nullptr, 0, false), String::emptyString);
    delete converter;

    // With a converter, an empty whole UTF-8 input is the shared empty string
    // too; an empty chunk through ICU is a new empty string.
    TextConverter* utf8 = named("UTF-8");
    EXPECT_EQ(utf8->convert("", 0, true), String::emptyString);
    EXPECT_TRUE(utf8->convert("", 0, false)->isEmpty());
    delete utf8;
}

TEST_F(TextConverterTest, UnreachableConvertersAreReclaimed)
{
    for (int i = 0; i < 2000; ++i)
        named("Shift_JIS")->convert("\x82\xA0", 2, false);
    GC_gcollect();
    GC_invoke_finalizers();
    TextConverter* converter = named("Shift_JIS");
    EXPECT_EQ(decode(converter, { "\x82\xA0" }), "\xE3\x81\x82");
    delete converter;
}

} // namespace
