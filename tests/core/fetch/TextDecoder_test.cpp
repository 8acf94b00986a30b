#include "core/dom/DOMException.h"
#include "core/fetch/TextDecoder.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quendril;

namespace {

class TextDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* label(const char* text) { return String::fromUTF8(text); }

std::u16string decode(TextDecoder& decoder, std::vector<uint8_t> bytes, bool stream = false)
{
    return decoder.decode(bytes.data(), bytes.size(), stream)->toUTF16NonGCString();
}

uint16_t thrownCode(const std::function<void()>& body, std::string* message = nullptr)
{
    try {
        body();
    } catch (DOMException* exception) {
        if (message)
            *message = exception->message()->toUTF8String();
        return exception->code();
    }
    return 0;
}

} // namespace

TEST_F(TextDecoderTest, ByteOrderMarks)
{
    struct Case {
        const char* label;
        bool ignoreBOM;
        std::vector<uint8_t> bytes;
        std::u16string expected;
    } cases[] = {
        // A mark of the decoder's own encoding is dropped unless ignoreBOM.
        { "utf-8", false, { 0xEF, 0xBB, 0xBF, 0x61 }, u"a" },
        { "utf-8", true, { 0xEF, 0xBB, 0xBF, 0x61 }, u"\uFEFFa" },
        { "utf-16", false, { 0xFF, 0xFE, 0x61, 0x00 }, u"a" },
        { "utf-16le", true, { 0xFF, 0xFE, 0x61, 0x00 }, u"\uFEFFa" },
        { "utf-16be", false, { 0xFE, 0xFF, 0x00, 0x61 }, u"a" },
        // Another encoding's mark is text.
        { "utf-16le", false, { 0xEF, 0xBB, 0xBF, 0x00 }, u"\uBBEF\u00BF" },
        { "utf-8", false, { 0x61 }, u"a" },
    };
    for (const Case& c : cases) {
        TextDecoder decoder(nullptr, label(c.label), false, c.ignoreBOM);
        EXPECT_EQ(decode(decoder, c.bytes), c.expected) << c.label << " " << c.ignoreBOM;
    }
    // A mark split between stream calls is still one, and only the first
    // of a stream is dropped; a stream ends with each call without stream.
    TextDecoder streaming(nullptr, label("utf-8"), false, false);
    EXPECT_EQ(decode(streaming, { 0xEF, 0xBB }, true), u"");
    EXPECT_EQ(decode(streaming, { 0xBF, 0xEF, 0xBB, 0xBF }, true), u"\uFEFF");
    EXPECT_EQ(decode(streaming, { 0x62 }), u"b");
    EXPECT_EQ(decode(streaming, { 0xEF, 0xBB, 0xBF, 0x63 }), u"c");
}

TEST_F(TextDecoderTest, LabelsNameTheWebEncodings)
{
    // The encoding's name in lower case; labels trimmed of ASCII white space
    // only; the replacement encoding refused.
    struct Case {
        const char* label;
        const char* encoding;
    } cases[] = {
        { "UTF-16LE", "utf-16le" }, { " latin1\n", "windows-1252" }, { "SHIFT_JIS", "shift_jis" },
        { "cp866", "ibm866" }, { "iso-8859-16", "iso-8859-16" }, { "x-user-defined", "x-user-defined" },
        { "gbk", "gbk" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextDecoder(nullptr, label(c.label), false, false).encoding()->toUTF8String(), c.encoding) << c.label;
    for (const char* refused : { "\vutf-8", "replacement", "iso-2022-kr", "utf-32" })
        EXPECT_EQ(thrownCode([&] { TextDecoder(nullptr, label(refused), false, false); }), DOMException::ScriptRangeError)
            << refused;
    EXPECT_EQ(thrownCode([&] { TextDecoder(nullptr, String::fromUTF8("utf-8\0", 6), false, false); }),
        DOMException::ScriptRangeError);

    // Single-byte encodings by their tables: a byte that is no character is
    // U+FFFD, or a failure when fatal.
    TextDecoder thai(nullptr, label("windows-874"), false, false);
    EXPECT_EQ(decode(thai, { 0x61, 0x80, 0x81, 0xA1, 0xDB }), u"a\u20AC\u0081\u0E01\uFFFD");
    EXPECT_EQ(thrownCode([&] { decode(*new TextDecoder(nullptr, label("windows-1253"), true, false), { 0xAA }); }),
        DOMException::ScriptTypeErrorAlternate);
    EXPECT_EQ(decode(*new TextDecoder(nullptr, label("iso-8859-16"), true, false), { 0xA4, 0xFF }), u"\u20AC\u00FF");
    EXPECT_EQ(decode(*new TextDecoder(nullptr, label("x-user-defined"), false, false), { 0x61, 0x80, 0xFF }),
        u"a\uF780\uF7FF");
    // GBK reads gb18030's four-byte sequences too.
    EXPECT_EQ(decode(*new TextDecoder(nullptr, label("gbk"), false, false), { 0x81, 0x30, 0x81, 0x30 }), u"\u0080");
}

TEST_F(TextDecoderTest, StreamsAndFailures)
{
    TextDecoder decoder(nullptr, label("utf-8"), false, false);
    EXPECT_EQ(decode(decoder, { 0xC3 }, true), u"");
    EXPECT_EQ(decode(decoder, { 0xA9 }), u"\u00E9");
    EXPECT_EQ(decode(decoder, { 0xFF, 0x61 }), u"\uFFFDa");
    EXPECT_EQ(decode(decoder, { 0xF0, 0x9F, 0x98, 0x80 }), u"\U0001F600");
    EXPECT_EQ(decoder.decode(nullptr, 0)->length(), 0u);

    TextDecoder fatal(nullptr, label("utf-8"), true, false);
    std::string message;
    EXPECT_EQ(thrownCode([&] { decode(fatal, { 0x61, 0xFF }); }, &message), DOMException::ScriptTypeErrorAlternate);
    EXPECT_EQ(message, "failed to decode buffer");
    // A truncated sequence at the end of a flushing call is malformed too.
    EXPECT_EQ(thrownCode([&] { decode(fatal, { 0xE2, 0x82 }); }), DOMException::ScriptTypeErrorAlternate);
    // A U+FFFD written in the input is valid, and the decoder works again
    // after a failure.
    EXPECT_EQ(decode(fatal, { 0xEF, 0xBF, 0xBD, 0x62 }), u"\uFFFDb");
    EXPECT_EQ(decode(fatal, { 0xC3 }, true), u"");
    EXPECT_EQ(decode(fatal, { 0xA9 }), u"\u00E9");

    EXPECT_EQ(thrownCode([&] { TextDecoder(nullptr, label("no-such-encoding"), false, false); }, &message),
        DOMException::ScriptRangeError);
    EXPECT_EQ(message, "The encoding is you provided is not exists");
    EXPECT_EQ(thrownCode([&] { TextEncoder(nullptr, label("no-such-encoding")); }), DOMException::ScriptRangeError);
}

TEST_F(TextDecoderTest, Encodes)
{
    TextEncoder encoder(nullptr, label("utf-8"));
    EXPECT_EQ(encoder.encode(label("\xC3\xA9")), "\xC3\xA9");
    EXPECT_EQ(encoder.encode(nullptr), "");
    EXPECT_EQ(encoder.encode(String::fromUTF16(u"\U0001F600", 2)), "\xF0\x9F\x98\x80");
    std::string longText(5000, 'x');
    EXPECT_EQ(encoder.encode(String::fromUTF8(longText)), longText);
    EXPECT_EQ(encoder.encoding()->toUTF8String(), "utf-8");
}
