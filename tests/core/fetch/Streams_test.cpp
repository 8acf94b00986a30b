/*
 * Exercises streams, body consumption and responses with no network, passing a null context and
 * driving the objects by hand. Recorders turn what a read or a consumption reports into strings,
 * which the tests compare whole, so order and count matter as much as content. The recorders hold
 * plain pointers to results on the test's stack, so those results must outlive each callback.
 * Nothing here waits: an expectation sees only what was reported before the calls ahead of it
 * returned.
 */
#include "core/dom/DOMException.h"
#include "core/fetch/Body.h"
#include "core/fetch/ReadableStream.h"
#include "core/fetch/Response.h"
#include "core/fileapi/Blob.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Quendril;

namespace StreamsTests {

String* s(const char* text) { return String::fromUTF8(text); }
// A null string prints as "(null)", so a missing value can be told from an empty one.
std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }

// Every step the reads of one test heard: "chunk:<size>", "done",
// "error:<message>".
struct Steps {
    std::vector<std::string> heard;
    // Joined over all chunks, so content can be checked apart from where the chunks were cut.
    std::string bytes;
};

class RecordingRead final : public ReadRequest {
public:
    explicit RecordingRead(Steps* steps)
        : m_steps(steps)
    {
    }
    void chunkSteps(const char* data, size_t size) override
    {
        m_steps->heard.push_back("chunk:" + std::to_string(size));
        // Copies the data, so the pointer need not stay valid after this call.
        m_steps->bytes.append(data, size);
    }
    void closeSteps() override { m_steps->heard.push_back("done"); }
    void errorSteps(String* message) override { m_steps->heard.push_back("error:" + text(message)); }

private:
    Steps* m_steps;
};

// Each outcome overwrites the result under its own prefix, so a test sees which callback ran last
// as well as its value.
class RecordingConsumer final : public BodyConsumer {
public:
    explicit RecordingConsumer(std::string* result)
        : m_result(result)
    {
    }
    void resolveText(String* value) override { *m_result = "text:" + text(value); }
    void resolveJSON(String* value) override { *m_result = "json:" + text(value); }
    void resolveBytes(const char* data, size_t size) override { *m_result = "bytes:" + std::string(data, size); }
    void resolveBlob(Blob* blob) override { *m_result = "blob:" + blob->bytes() + "|" + text(blob->type()); }
    // The failure is written as its number: a locked body gives "reject:0 ...", malformed JSON
    // "reject:1 ...".
    void reject(Failure failure, String* message) override
    {
        *m_result = "reject:" + std::to_string(failure) + " " + text(message);
    }

private:
    std::string* m_result;
};

class StreamsTest : public ::testing::Test {
protected:
    // Strings, streams and responses are collected objects, so the collector has to be ready
    // before a test body makes its first one.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }

    // Makes one request per read. The count may exceed the chunks at hand: the extra reads wait on
    // an open stream and hear "done" on a finished one.
    void read(ReadableStream* stream, Steps& steps, int count)
    {
        for (int i = 0; i < count; ++i)
            stream->reader()->read(new RecordingRead(&steps));
    }

    std::string consume(Body* body, Body::ConsumeType type)
    {
        // Stays "(pending)" when no callback runs before consume() returns; the string is copied
        // out then, so a later outcome would not be seen.
        std::string result = "(pending)";
        body->consume(type, new RecordingConsumer(&result));
        return result;
    }
};

TEST_F(StreamsTest, ReadsTakeChunksByOffsetInArrivalOrder)
{
    auto* stream = new ReadableStream(nullptr);
    // The pattern repeats every 251 bytes, which does not divide 65536: the second chunk starts at
    // value 25, so swapped or repeated chunks show up in the comparison.
    std::string bytes(150000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    // Delivered in uneven pieces; reads never exceed the chunk size.
    stream->enqueue(bytes.data(), 100000);
    stream->enqueue(bytes.data() + 100000, 50000);
    stream->finish();
    Steps steps;
    read(stream, steps, 5);
    // The first delivery splits into 65536 + 34464 = 100000. The short rest is not topped up from
    // the second delivery, and both reads past the end hear "done".
    EXPECT_EQ(steps.heard, (std::vector<std::string> { "chunk:65536", "chunk:34464", "chunk:50000", "done", "done" }));
    EXPECT_EQ(steps.bytes, bytes);
    EXPECT_TRUE(stream->disturbed());
}

TEST_F(StreamsTest, PendingReadsTakeLaterChunksAndUnreadChunksWait)
{
    auto* stream = new ReadableStream(nullptr);
    Steps steps;
    // This read comes before any data, so it stays silent until "ab" arrives and takes that chunk.
    read(stream, steps, 1);
    EXPECT_TRUE(steps.heard.empty());
    stream->controller()->enqueue("ab", 2);
    // Nobody reads these yet: they wait instead of being lost.
    stream->controller()->enqueue("cd", 2);
    stream->controller()->enqueue("ef", 2);
    // Closing keeps what is queued: the next three reads get "cd", "ef" and only then "done".
    stream->controller()->close();
    read(stream, steps, 3);
    EXPECT_EQ(steps.heard, (std::vector<std::string> { "chunk:2", "chunk:2", "chunk:2", "done" }));
    EXPECT_EQ(steps.bytes, "abcdef");
}

TEST_F(StreamsTest, ErrorsReachPendingAndLaterReads)
{
    auto* stream = new ReadableStream(nullptr);
    Steps steps;
    read(stream, steps, 1);
    stream->controller()->error(s("boom"));
    read(stream, steps, 1);
    EXPECT_EQ(steps.heard, (std::vector<std::string> { "error:boom", "error:boom" }));
    // A stream that has failed can no longer be cancelled.
    EXPECT_FALSE(stream->cancel());

    auto* readable = new ReadableStream(nullptr);
    EXPECT_TRUE(readable->getReader());
    // The first reader holds the lock, so a second is refused until releaseLock().
    EXPECT_FALSE(readable->getReader());
    readable->reader()->releaseLock();
    EXPECT_TRUE(readable->getReader());
    // Cancelling works while a reader is held, and a read made afterwards ends instead of waiting.
    EXPECT_TRUE(readable->cancel());
    Steps after;
    read(readable, after, 1);
    EXPECT_EQ(after.heard, (std::vector<std::string> { "done" }));
    EXPECT_FALSE(readable->getReader());
}

TEST_F(StreamsTest, BodyConsumptionFromInits)
{
    struct Case {
        const char* name;
        BodyInit init;
        Body::ConsumeType type;
        const char* expected;
    };
    Blob* blob = Blob::create(std::string("h\xC3\xA9"), s("text/x"));
    // Valid JSON comes back as its source text, so escapes stay as written, even lone surrogates.
    // A blob read as text settles at once, while as bytes it is still pending when consume()
    // returns.
    std::vector<Case> cases = {
        { "text as bytes", BodyInit::fromText(s("h\xC3\xA9llo")), Body::ArrayBufferType, "bytes:h\xC3\xA9llo" },
        { "text as blob", BodyInit::fromText(s("h\xC3\xA9llo")), Body::BlobType,
            "blob:h\xC3\xA9llo|text/plain;charset=UTF-8" },
        { "text as json", BodyInit::fromText(s("[1]")), Body::JSONType, "json:[1]" },
        { "bad json", BodyInit::fromText(s("{bad")), Body::JSONType, "reject:1 Unexpected token in JSON" },
        { "trailing json", BodyInit::fromText(s("[1] x")), Body::JSONType, "reject:1 Unexpected token in JSON" },
        { "json escaping lone surrogates", BodyInit::fromText(s("[\"\\uD800\", \"a\\udfff\", \"\\\\uD800\"]")),
            Body::JSONType, "json:[\"\\uD800\", \"a\\udfff\", \"\\\\uD800\"]" },
        { "json with a bad escape", BodyInit::fromText(s("[\"\\uD8G0\"]")), Body::JSONType,
            "reject:1 Unexpected token in JSON" },
        { "blob as text", BodyInit::fromBlob(blob), Body::TextType, "text:h\xC3\xA9" },
        { "bytes as text", BodyInit::fromBytes("ab", 2), Body::TextType, "text:ab" },
        { "blob as bytes", BodyInit::fromBlob(blob), Body::ArrayBufferType, "(pending)" },
    };
    for (const Case& c : cases) {
        Body body(nullptr);
        body.setBodyInit(c.init);
        EXPECT_EQ(consume(&body, c.type), c.expected) << c.name;
        // The first consumption locks the body whatever its outcome, even after bad JSON or while
        // still pending.
        EXPECT_EQ(consume(&body, c.type), "reject:0 Body is locked") << c.name;
        EXPECT_FALSE(body.bodyUsed()) << c.name;
    }
}

TEST_F(StreamsTest, ResponseConstruction)
{
    auto* hello = new Response(nullptr, BodyInit::fromText(s("hi")));
    EXPECT_EQ(hello->status(), 200);
    EXPECT_EQ(text(hello->statusText()), "OK");
    EXPECT_EQ(text(hello->type()), "default");
    EXPECT_EQ(text(hello->headers()->get(s("content-type"))), "text/plain;charset=UTF-8");
    // The clone has to be taken before the body is consumed; both copies then give the full text,
    // and cloning afterwards throws.
    Response* copy = hello->clone();
    EXPECT_EQ(consume(hello->body(), Body::TextType), "text:hi");
    EXPECT_EQ(consume(copy->body(), Body::TextType), "text:hi");
    EXPECT_THROW(hello->clone(), DOMException*);
    // Bytes get an empty content type.
    auto* bytes = new Response(nullptr, BodyInit::fromBytes("x", 1));
    EXPECT_EQ(text(bytes->headers()->get(s("content-type"))), "");

    // Gives the code of the thrown DOMException, or 0 when the call succeeds. Other exception
    // types pass through and fail the test.
    auto code = [](const std::function<void()>& build) -> int {
        try {
            build();
        } catch (DOMException* exception) {
            return exception->code();
        }
        return 0;
    };
    // Status 204 is accepted without a body and refused with one.
    ResponseInit noContent;
    noContent.status = 204;
    ResponseInit outOfRange;
    outOfRange.status = 600;
    ResponseInit wide;
    // These two bytes encode U+0100, the first character that does not fit in one byte. The U+00E9
    // below still fits and is accepted.
    wide.statusText = s("\xC4\x80");
    ResponseInit latin;
    latin.statusText = s("\xC3\xA9");
    EXPECT_EQ(code([&] { new Response(nullptr, BodyInit(), noContent); }), 0);
    EXPECT_EQ(code([&] { new Response(nullptr, BodyInit::fromText(s("x")), noContent); }), 105);
    EXPECT_EQ(code([&] { new Response(nullptr, BodyInit(), outOfRange); }), 103);
    EXPECT_EQ(code([&] { new Response(nullptr, BodyInit(), wide); }), 105);
    EXPECT_EQ(code([&] { new Response(nullptr, BodyInit(), latin); }), 0);
    // 200 is no redirect status, so it is refused with the same code as the out-of-range 600.
    EXPECT_EQ(code([&] { Response::redirect(nullptr, s("http://a.test/"), 200); }), 103);
    EXPECT_EQ(code([&] { Response::redirect(nullptr, s("/relative")); }), 105);

    Response* redirect = Response::redirect(nullptr, s("http://a.test/x"));
    // 302 is the default when no status is passed.
    EXPECT_EQ(redirect->status(), 302);
    EXPECT_EQ(text(redirect->headers()->get(s("location"))), "http://a.test/x");
    Response* error = Response::error(nullptr);
    EXPECT_EQ(text(error->type()), "error");
    EXPECT_EQ(error->status(), 0);
    EXPECT_FALSE(error->ok());
    // The headers of an error response cannot be changed, so the append throws.
    EXPECT_EQ(code([&] { error->headers()->append(s("a"), s("b")); }), 105);
}

} // namespace StreamsTests
