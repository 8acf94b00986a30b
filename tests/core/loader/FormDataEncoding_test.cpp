/*
 * Checks how the items of a form turn into what is sent: a URL-encoded string, a submission URL
 * with that string as its query, and a multipart/form-data body. The encode helper takes plain C
 * strings, builds the items and encodes them on the engine thread, and hands back a std::string,
 * so its callers can compare results on their own thread. Tests that need the objects themselves
 * keep their expectations inside the engine thread's work.
 */
#include "core/fileapi/Blob.h"
#include "core/loader/FormDataEncoding.h"
#include "core/loader/FormSubmissionBody.h"
#include "core/loader/MultipartFormData.h"
#include "platform/text/TextEncodingLabels.h"
#include "platform/url/ResourceURL.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Quendril;

namespace {

struct Item {
    const char* name;
    const char* value;
    const char* type;
};

// Collected objects are made and used on the engine thread only: the
// collector runs there, and this binary's network tests share it.
void onEngineThread(const std::function<void()>& work)
{
    VexaTest::startEngineThread();
    VexaTest::onEngineThread(work);
}

// The lambda writes to encoded by reference and the return reads it, so the helper relies on the
// work being finished when onEngineThread returns. Without an encoding the tests below expect
// UTF-8 escapes.
std::string encode(std::initializer_list<Item> items, EncodeType type = EncodeTypeURLEncoded, const char* encoding = nullptr)
{
    std::string encoded;
    onEngineThread([&] {
        std::vector<FormDataSetItem*> set;
        for (const Item& item : items)
            set.push_back(new FormDataSetItem(String::fromUTF8(item.name), String::fromUTF8(item.value), String::fromUTF8(item.type)));
        encoded = encodeFormDataSet(set.data(), set.size(), type, encoding ? textEncodingForLabel(encoding) : nullptr)
                      ->toUTF8String();
    });
    return encoded;
}

} // namespace

TEST(FormDataEncoding, URLEncodedDataSets)
{
    EXPECT_EQ(encode({}), "");
    EXPECT_EQ(encode({ { "a", "1", "text" }, { "b", "x y", "text" } }), "a=1&b=x+y");
    // Escaping works on bytes: the two bytes C3 A9 of one character give %C3%A9. An & left as it
    // is in a name would start a new pair.
    EXPECT_EQ(encode({ { "n&m", "\xC3\xA9=~", "text" } }), "n%26m=%C3%A9%3D%7E");
    // A lone text item named isindex sends its bare value, with name and type compared without
    // regard to case. After another item, or with the type hidden, it is an ordinary pair.
    EXPECT_EQ(encode({ { "isindex", "q", "text" } }), "q");
    EXPECT_EQ(encode({ { "ISINDEX", "q", "TEXT" } }), "q");
    EXPECT_EQ(encode({ { "a", "1", "text" }, { "isindex", "q", "text" } }), "a=1&isindex=q");
    EXPECT_EQ(encode({ { "isindex", "q", "hidden" } }), "isindex=q");
    // A hidden _charset_ item has its value replaced by the name of the encoding in use; as a text
    // item it keeps its own value.
    EXPECT_EQ(encode({ { "_charset_", "whatever", "hidden" } }), "_charset_=UTF-8");
    EXPECT_EQ(encode({ { "_charset_", "whatever", "text" } }), "_charset_=whatever");
    // In the page's encoding: its bytes escaped, a character it cannot
    // write as an escaped reference; _charset_ names the encoding.
    EXPECT_EQ(encode({ { "\xEA\xB0\x80", "\xEA\xB0\x80 \xC3\xA9&", "text" }, { "_charset_", "", "hidden" } },
                  EncodeTypeURLEncoded, "euc-kr"),
        "%B0%A1=%B0%A1+%26%23233%3B%26&_charset_=EUC-KR");
    // For utf-16be the escaped bytes are still those of UTF-8, C3 A9, where UTF-16 would give 00
    // E9.
    EXPECT_EQ(encode({ { "e", "\xC3\xA9", "text" } }, EncodeTypeURLEncoded, "utf-16be"), "e=%C3%A9");
}

TEST(FormDataEncoding, OtherEncodingsAreAnnouncedAndEmpty)
{
    // The engine thread's start-up line is not part of what is checked.
    VexaTest::startEngineThread();
    VexaTest::LogCapture log;
    EXPECT_EQ(encode({ { "a", "1", "text" } }, EncodeTypeMultipart), "");
    EXPECT_EQ(encode({ { "a", "1", "text" } }, EncodeTypeTextPlain), "");
    EXPECT_EQ(encode({ { "a", "1", "text" } }, EncodeTypeNone), "");
    auto lines = log.lines();
    // Three calls leave two lines, since EncodeTypeNone returns its empty string without logging.
    // The assert ends the test before lines[1] could be read from a shorter list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, 5);
    EXPECT_NE(lines[0].message.find("encodeFormDataSet"), std::string::npos);
    EXPECT_NE(lines[0].message.find("Unsupported Handling multi part formdata encoding type"), std::string::npos);
    EXPECT_NE(lines[1].message.find("Unsupported Handling plain text encoding type"), std::string::npos);
}

TEST(FormDataEncoding, EncodeTypeNames)
{
    // Parsing is case-sensitive: Multipart/Form-Data with capitals gives EncodeTypeNone, just as
    // the empty string does.
    struct Case {
        const char* text;
        EncodeType type;
    } cases[] = {
        { "application/x-www-form-urlencoded", EncodeTypeURLEncoded }, { "multipart/form-data", EncodeTypeMultipart },
        { "text/plain", EncodeTypeTextPlain }, { "Multipart/Form-Data", EncodeTypeNone }, { "", EncodeTypeNone },
    };
    onEngineThread([&] {
        for (const Case& c : cases)
            EXPECT_EQ(parseEncodeType(String::fromUTF8(c.text)), c.type) << c.text;
        EXPECT_EQ(encodeTypeToString(EncodeTypeTextPlain)->toUTF8String(), "text/plain");
        EXPECT_EQ(encodeTypeToString(EncodeTypeNone)->toUTF8String(), "");
    });
}

TEST(FormDataEncoding, SubmissionURLReplacesTheQuery)
{
    onEngineThread([] {
        ResourceURL* action = new ResourceURL(String::fromUTF8("http://h/go?old=1#top"));
        FormDataSetItem* item = new FormDataSetItem(String::fromUTF8("q"), String::fromUTF8("a b"), String::fromUTF8("text"));
        // The address of the single pointer serves as an array of one. The old query old=1 is
        // dropped, and the fragment stays behind the new query.
        EXPECT_EQ(formDataSetURL(action, &item, 1)->urlString()->toUTF8String(), "http://h/go?q=a+b#top");
    });
}

// The multipart/form-data body of a FormData: names with their quotes and
// line breaks escaped, text values with CR LF line breaks, files with their
// name, their type (a missing or broken one as application/octet-stream)
// and their bytes as they are.
TEST(FormDataEncoding, MultipartBodies)
{
    onEngineThread([] {
        auto* set = new FormDataSet();
        EXPECT_EQ(MultipartFormData::encode(set, "B"), "--B--\r\n");
        // The lone CR in the name is escaped as a full line break, %0D%0A. In the value LF, CR LF
        // and a lone CR each come out as one CR LF.
        set->append(new FormDataSetItem(String::fromUTF8("a\"b\rc"), String::fromUTF8("x\ny\r\nz\r"), String::emptyString));
        const char bytes[] = { 'p', '\0', '\r', '\n' };
        Blob* file = Blob::create(nullptr, bytes, sizeof(bytes), String::emptyString);
        // The LF in a file name stays a single %0A; it is not widened to a pair as the CR in the
        // field name above is.
        set->append(new FormDataSetItem(String::fromUTF8("f"), String::fromUTF8("n\"\n.bin"), String::emptyString, file));
        // A line break in a type would end the Content-Type line and start a header of its own, so
        // this type counts as broken.
        Blob* typed = Blob::create(nullptr, "t", 1, String::fromUTF8("text/plain\r\nX-Extra: 1"));
        set->append(new FormDataSetItem(String::fromUTF8("g"), String::fromUTF8("g.txt"), String::emptyString, typed));
        // The NUL is added as a std::string of length one because a literal read as a C string
        // ends there. Of the two line breaks after it, the first is the file's own CR LF and the
        // second closes the part.
        EXPECT_EQ(MultipartFormData::encode(set, "B"),
            std::string("--B\r\nContent-Disposition: form-data; name=\"a%22b%0D%0Ac\"\r\n\r\nx\r\ny\r\nz\r\n\r\n"
                        "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"n%22%0A.bin\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\np")
                + std::string(1, '\0')
                + "\r\n\r\n"
                  "--B\r\nContent-Disposition: form-data; name=\"g\"; filename=\"g.txt\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\nt\r\n--B--\r\n");

        // A random boundary, different each time, that the body holds only
        // on its boundary lines.
        MultipartFormData first = MultipartFormData::encode(set);
        MultipartFormData second = MultipartFormData::encode(set);
        EXPECT_NE(first.boundary, second.boundary);
        EXPECT_EQ(first.contentType(), "multipart/form-data; boundary=" + first.boundary);
        // Encoding again with the first boundary gives the same bytes, so nothing but the boundary
        // differs from call to call.
        EXPECT_EQ(first.bytes, MultipartFormData::encode(set, first.boundary));
    });
}
