#include "platform/text/CharsetEncoder.h"
#include "platform/text/String.h"
#include "platform/text/TextEncodingLabels.h"

#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using Quendril::encodeText;
using Quendril::String;
using Quendril::TextReferences;

namespace {

class CharsetEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }

    // The bytes as hexadecimal pairs, the ASCII letters, digits and
    // punctuation as they are.
    static std::string encoded(const char* label, const char* utf8, TextReferences style = TextReferences::HTML)
    {
        const Quendril::TextEncoding* encoding = label ? Quendril::textEncodingForLabel(label) : nullptr;
        std::string bytes = encodeText(encoding, String::fromUTF8(utf8), style);
        std::string out;
        static const char hex[] = "0123456789ABCDEF";
        for (char c : bytes) {
            auto byte = static_cast<unsigned char>(c);
            if (byte > 0x20 && byte < 0x7F) {
                out += c;
            } else {
                out += '<';
                out += hex[byte >> 4];
                out += hex[byte & 15];
                out += '>';
            }
        }
        return out;
    }
};

TEST_F(CharsetEncoderTest, WritesTheWebEncodingsWithReferencesForTheRest)
{
    struct Case {
        const char* label;
        const char* text;
        const char* bytes;
    };
    static const Case cases[] = {
        // UTF-8, and the encodings no page submits in.
        { nullptr, "a\xC3\xA9", "a<C3><A9>" },
        { "utf-16le", "\xC3\xA9", "<C3><A9>" },
        // A character outside the encoding becomes its reference.
        { "windows-1252", "\xE2\x82\xAC\xC3\xA9\xE4\xB8\x80", "<80><E9>&#19968;" },
        { "euc-kr", "\xEA\xB0\x80\xC3\xA9", "<B0><A1>&#233;" },
        // C1 controls are no EUC-KR or EUC-JP character.
        { "euc-kr", "\xC2\x80", "&#128;" },
        { "euc-jp", "\xC2\x85", "&#133;" },
        // Japanese: yen sign and overline as ASCII bytes, minus sign as the
        // full-width hyphen-minus, no JIS X 0212 row, U+0080 alone in Shift_JIS.
        { "shift_jis", "\xC2\xA5\xE2\x80\xBE\xC2\x80", "\\~<80>" },
        { "euc-jp", "\xE2\x88\x92\xC2\xA5", "<A1><DD>\\" },
        { "euc-jp", "\xCB\x98", "&#728;" },
        // Private use is no character of the East Asian encodings.
        { "big5", "\xEE\x80\x80", "&#57344;" },
        { "shift_jis", "\xEE\x80\x80", "&#57344;" },
        // Big5's control pictures.
        { "big5", "\xE2\x90\x80\xE2\x90\xA1", "<A3><C0><A3><E0>" },
        // ISO-2022-JP: each run behind its escape, ending in ASCII (Roman
        // writes ASCII but for \ and ~); half-width katakana in their
        // full-width form; a reference in ASCII.
        { "iso-2022-jp", "a\xEF\xBD\xB6\xC2\xA5" "b\\\xE4\xB8\x80\xEF\xBE\x9E",
          "a<1B>$B%+<1B>(J\\b<1B>(B\\<1B>$B0l!+<1B>(B" },
        { "iso-2022-jp", "\xE4\xB8\x80\xC3\xA9", "<1B>$B0l<1B>(B&#233;" },
        { "iso-2022-jp", "\x1B", "&#65533;" },
        // x-user-defined: U+F780..U+F7FF are the bytes from 0x80.
        { "x-user-defined", "a\xEF\x9E\x80\xC3\xA9", "a<80>&#233;" },
        // A lone surrogate is U+FFFD first (here a 16-bit string with one).
    };
    for (const Case& test : cases)
        EXPECT_EQ(encoded(test.label, test.text), test.bytes) << (test.label ? test.label : "utf-8") << " " << test.text;

    // Percent-encoded references for URL queries.
    EXPECT_EQ(encoded("euc-kr", "\xC3\xA9", TextReferences::Percent), "%26%23233%3B");
    char16_t lone[] = { u'a', 0xD800 };
    EXPECT_EQ(encodeText(Quendril::textEncodingForLabel("windows-1252"), String::fromUTF16(lone, 2)), "a&#65533;");
}

} // namespace
