/*
 * Checks percent-encoding and decoding of URIs together with the older escape and unescape pair.
 * Each check names an operation and an input; the fixture runs it inside the sandbox and turns
 * either the resulting text or the thrown error into one UTF-16 string. Successes and failures can
 * therefore be compared in the same way, including the exact error message. Short inputs cover the
 * character sets and malformed sequences, and a long one covers output much larger than its input.
 */
#include "RuntimeTestSupport.h"

#include "runtime/builtins/BuiltinURIFunctions.h"

#include <string>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class URIFunctionsTest : public RuntimeTest {
protected:
    enum class Operation { EncodeURI, EncodeURIComponent, DecodeURI, DecodeURIComponent, Escape, Unescape };

    // The result as UTF-16 text, or "Name: message" of the thrown error.
    std::u16string apply(Operation operation, const std::u16string& input)
    {
        // The callback captures nothing, so the operation and its input reach it through the void
        // pointer. The job lives on this stack frame, which outlasts the run.
        struct Job {
            Operation operation;
            String* input;
        } job { operation, String::fromUTF16(input.data(), input.size()) };
        SandBoxResult result = sandBox.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                auto* job = static_cast<Job*>(data);
                // The boolean selects the whole-URI form, which leaves separators such as / and ?
                // alone; false selects the component form. The name passed along appears in the
                // error message.
                switch (job->operation) {
                case Operation::EncodeURI:
                    return Value(encodeURIString(state, job->input, true, "encodeURI"));
                case Operation::EncodeURIComponent:
                    return Value(encodeURIString(state, job->input, false, "encodeURIComponent"));
                case Operation::DecodeURI:
                    return Value(decodeURIString(state, job->input, true, "decodeURI"));
                case Operation::DecodeURIComponent:
                    return Value(decodeURIString(state, job->input, false, "decodeURIComponent"));
                case Operation::Escape:
                    return Value(escapeString(state, job->input));
                case Operation::Unescape:
                    return Value(unescapeString(job->input));
                }
                return Value();
            },
            &job);
        // The error has to be looked at first: only when it is empty does the result hold a
        // string. Any code but URIError gets a different prefix, so the wrong kind of error cannot
        // match.
        if (!result.error.isEmpty()) {
            KestroneTest::ThrownError error = describeThrown(result.error);
            std::string text = (error.code == ErrorCode::URIError ? "URIError: " : "other error: ") + error.message;
            // Widening char by char is enough because the expected messages are plain ASCII.
            return std::u16string(text.begin(), text.end());
        }
        return units(result.result.asString());
    }
};

// Characters outside the kept set become the bytes of their UTF-8 form, so U+00E9 gives %C3%A9,
// and a surrogate pair is joined first: U+1F600 gives four bytes, not two groups of three.
TEST_F(URIFunctionsTest, Encode)
{
    EXPECT_EQ(apply(Operation::EncodeURI, u"a:b/c d?x=1#f"), u"a:b/c%20d?x=1#f");
    EXPECT_EQ(apply(Operation::EncodeURIComponent, u"a:b/c d?x=1#f"), u"a%3Ab%2Fc%20d%3Fx%3D1%23f");
    EXPECT_EQ(apply(Operation::EncodeURIComponent, u"-_.!~*'()AZaz09;,"), u"-_.!~*'()AZaz09%3B%2C");
    EXPECT_EQ(apply(Operation::EncodeURIComponent, u"\u00e9"), u"%C3%A9");
    EXPECT_EQ(apply(Operation::EncodeURIComponent, u"\u0800\uffff"), u"%E0%A0%80%EF%BF%BF");
    EXPECT_EQ(apply(Operation::EncodeURIComponent, u"\U0001F600"), u"%F0%9F%98%80");
    EXPECT_EQ(apply(Operation::EncodeURIComponent, u""), u"");
    // The surrogates without a partner are a high one at the end, a low one alone, a high one
    // before an ordinary letter, and a pair in reversed order.
    for (const char16_t* lone : { u"\xD800", u"\xDC00", u"a\xD83Dz", u"\xDE00\xD83D" })
        EXPECT_EQ(apply(Operation::EncodeURIComponent, lone), u"URIError: GlobalObject.encodeURIComponent: malformed URI");
}

// Decoding a whole URI keeps escapes of reserved characters as written, so %3B stays while %41
// becomes A; the component form decodes both.
TEST_F(URIFunctionsTest, Decode)
{
    EXPECT_EQ(apply(Operation::DecodeURI, u"%3B%41"), u"%3BA");
    EXPECT_EQ(apply(Operation::DecodeURI, u"x%2f%2Fy%23"), u"x%2f%2Fy%23") << "kept escapes keep their case";
    EXPECT_EQ(apply(Operation::DecodeURIComponent, u"%3B"), u";");
    EXPECT_EQ(apply(Operation::DecodeURIComponent, u"a%C3%a9b%E0%A0%80%f0%9f%98%80"), u"a\u00e9b\u0800\U0001F600");
    EXPECT_EQ(apply(Operation::DecodeURIComponent, u"\u4e00%20"), u"\u4e00 ");
    EXPECT_EQ(apply(Operation::DecodeURIComponent, u""), u"");
    // The sequences include overlong forms (%C0%80), an encoded surrogate (%ED%A0%80), a value
    // above U+10FFFF (%F4%90%80%80), a continuation byte with no lead, and escapes or sequences
    // cut short.
    for (const char16_t* bad : { u"%E0%80%80", u"%C0%80", u"%C1%BF", u"%ED%A0%80", u"%F4%90%80%80", u"%F0%80%80%80",
             u"%80", u"%", u"%4", u"%G0", u"%C3", u"%C3%", u"%C3%4", u"%C3%41", u"%F8%80%80%80%80", u"%E0%A0" }) {
        EXPECT_EQ(apply(Operation::DecodeURIComponent, bad),
            u"URIError: GlobalObject.decodeURIComponent: malformed URI")
            << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
    EXPECT_EQ(apply(Operation::DecodeURI, u"%"), u"URIError: GlobalObject.decodeURI: malformed URI");
}

// Units up to 0xFF are written as %XX and larger ones as %uXXXX. Unescaping never fails: a
// malformed escape stays as text and scanning goes on, so "%u004G%41%4" keeps its first and last
// parts and decodes only %41 to A.
TEST_F(URIFunctionsTest, EscapeAndUnescape)
{
    EXPECT_EQ(apply(Operation::Escape, u"a b+\u00fc\u0101"), u"a%20b+%FC%u0101");
    EXPECT_EQ(apply(Operation::Escape, u"@*_+-./AZaz09~!"), u"@*_+-./AZaz09%7E%21");
    EXPECT_EQ(apply(Operation::Unescape, u"a%20b+%FC%u0101"), u"a b+\u00fc\u0101");
    EXPECT_EQ(apply(Operation::Unescape, u"%u00"), u"%u00");
    EXPECT_EQ(apply(Operation::Unescape, u"%u00411%"), u"A1%");
    EXPECT_EQ(apply(Operation::Unescape, u"%u004G%41%4"), u"%u004GA%4");
    EXPECT_EQ(apply(Operation::Unescape, u"%ud83d%uDE00"), u"\U0001F600");
    EXPECT_EQ(apply(Operation::Unescape, u""), u"");
}

// The text has 11667 units: 3333 pieces of two and 1667 of three. Encoding turns them into 7 and
// 15 characters each, 48336 in all, over four times the input, so a buffer sized by the input must
// grow without losing or splitting a sequence.
TEST_F(URIFunctionsTest, LongTextRoundTripsThroughGrowingBuffers)
{
    std::u16string text;
    for (int index = 0; index < 5000; index++)
        text += index % 3 ? u"\u00e9x" : u"\U0001F600 ";
    std::u16string encoded = apply(Operation::EncodeURIComponent, text);
    EXPECT_EQ(apply(Operation::DecodeURIComponent, encoded), text);
    EXPECT_EQ(apply(Operation::Unescape, apply(Operation::Escape, text)), text);
}

} // namespace
