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
        { "utf-8", false, { 0xEF, 0xBB, 0xBF, 0x61 }, u"\uFEFFa" },
        { "utf-8", true, { 0xEF, 0xBB, 0xBF, 0x61 }, u"a" },
        { "UTF-8", true, { 0xEF, 0xBB, 0xBF, 0x61 }, u"a" },
        { "utf-16", false, { 0xFF, 0xFE, 0x61, 0x00 }, u"a" },
        { "utf-16le", true, { 0xFF, 0xFE, 0x61, 0x00 }, u"a" },
        { "utf-16be", true, { 0xFE, 0xFF, 0x00, 0x61 }, u"a" },
        { "utf-8", true, { 0x61 }, u"a" },
    };
    for (const Case& c : cases) {
        TextDecoder decoder(nullptr, label(c.label), false, c.ignoreBOM);
        EXPECT_EQ(decode(decoder, c.bytes), c.expected) << c.label << " " << c.ignoreBOM;
    }
    TextDecoder labelled(nullptr, label("UTF-16LE"), false, false);
    EXPECT_EQ(labelled.encoding()->toUTF8String(), "UTF-16LE");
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
