/*
 * Builds fetch requests from a URL or from another request, with and without an init, and checks
 * the resulting properties, headers and body. Construction either succeeds or throws an exception
 * pointer, which a helper turns into text so that success and failure fit in one table column. An
 * init carries the method, mode, cache, headers and body together, and some rules depend on a
 * combination of them. The final test follows one request through cloning, reuse as input and a
 * used-up body, so its steps depend on their order.
 */
#include "core/dom/DOMException.h"
#include "core/fetch/Headers.h"
#include "core/fetch/ReadableStream.h"
#include "core/fetch/Request.h"
#include "core/loader/RequestData.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Quendril;

namespace RequestTests {

String* s(const char* text) { return String::fromUTF8(text); }
std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }

// "code message" of what the construction threw, or "" when it did not.
std::string failure(const std::function<void()>& build)
{
    try {
        build();
    } catch (DOMException* exception) {
        // The space is written even when the message is empty, so "105 " in the table below means
        // code 105 with an empty message. A null message would read "105 (null)".
        return std::to_string(exception->code()) + " " + text(exception->message());
    }
    return "";
}

class RequestTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

TEST_F(RequestTest, DefaultsAndUnsafeMark)
{
    auto* request = new Request(nullptr, s("http://a.test/d/x"));
    EXPECT_EQ(text(request->method()), "GET");
    EXPECT_EQ(text(request->url()), "http://a.test/d/x");
    EXPECT_EQ(text(request->mode()), "cors");
    EXPECT_EQ(text(request->credentials()), "same-origin");
    EXPECT_EQ(text(request->cache()), "default");
    EXPECT_EQ(text(request->redirect()), "follow");
    EXPECT_EQ(text(request->referrer()), "about:client");
    EXPECT_EQ(text(request->destination()), "");
    // Script requests are unsafe: another origin sees a preflight for what
    // is not safelisted.
    EXPECT_TRUE(request->requestData()->unsafeRequest);
    // The mark has to survive cloning, or a copy could skip the preflight that the original needs.
    EXPECT_TRUE(request->clone()->requestData()->unsafeRequest);
}

TEST_F(RequestTest, InitMembers)
{
    struct Case {
        const char* name;
        // Changes one fresh init per row, so no setting leaks into the next case. Upper-casing is
        // selective here too: "post" turns into "POST" but "patch" stays as it is.
        std::function<void(RequestInit&)> set;
        const char* thrown;
        const char* method;
    } cases[] = {
        { "post", [](RequestInit& init) { init.method = s("post"); }, "", "POST" },
        { "patch", [](RequestInit& init) { init.method = s("patch"); }, "", "patch" },
        { "connect", [](RequestInit& init) { init.method = s("CONNECT"); }, "105 ", nullptr },
        { "trace", [](RequestInit& init) { init.method = s("trace"); }, "105 ", nullptr },
        { "space", [](RequestInit& init) { init.method = s("GE T"); }, "105 ", nullptr },
        { "navigate", [](RequestInit& init) { init.mode = s("navigate"); }, "105 SCRIPT_TYPE_ERR", nullptr },
        { "only-if-cached", [](RequestInit& init) { init.cache = s("only-if-cached"); }, "105 ", nullptr },
        { "only-if-cached same-origin",
            [](RequestInit& init) {
                // This cache mode is accepted only together with same-origin mode; the row before
                // leaves the default mode "cors" and throws.
                init.cache = s("only-if-cached");
                init.mode = s("same-origin");
            },
            "", "GET" },
        { "GET body", [](RequestInit& init) { init.body = BodyInit::fromText(s("x")); }, "105 Request cannot have a body",
            nullptr },
        { "HEAD body",
            [](RequestInit& init) {
                // The body ban covers HEAD as well as the default GET, and the method alone
                // decides it.
                init.method = s("HEAD");
                init.body = BodyInit::fromText(s("x"));
            },
            "105 Request cannot have a body", nullptr },
    };
    for (const Case& c : cases) {
        RequestInit init;
        c.set(init);
        Request* request = nullptr;
        EXPECT_EQ(failure([&] { request = new Request(nullptr, s("http://a.test/"), &init); }), c.thrown) << c.name;
        // The pointer stays null when the constructor throws, and such rows have no expected
        // method.
        if (c.method && request) {
            EXPECT_EQ(text(request->method()), c.method) << c.name;
        }
    }
}

TEST_F(RequestTest, BodiesHeadersAndCopies)
{
    RequestInit init;
    init.method = s("POST");
    init.body = BodyInit::fromText(s("a=1"));
    auto* request = new Request(nullptr, s("http://a.test/"), &init);
    // No header was given, so the content type comes from the kind of body, here text.
    EXPECT_EQ(text(request->headers()->get(s("content-type"))), "text/plain;charset=UTF-8");

    RequestInit typed = init;
    // The kind tells the constructor which form of header list to read, so it is set along with
    // the record. A content type given this way wins over the one the body would supply.
    typed.headerList.kind = HeadersInit::RecordKind;
    typed.headerList.record.emplace_back(s("Content-Type"), s("application/json"));
    auto* json = new Request(nullptr, s("http://a.test/"), &typed);
    EXPECT_EQ(text(json->headers()->get(s("content-type"))), "application/json");

    Request* copy = request->clone();
    EXPECT_EQ(text(copy->method()), "POST");
    EXPECT_EQ(text(copy->url()), "http://a.test/");
    EXPECT_EQ(text(copy->headers()->get(s("content-type"))), "text/plain;charset=UTF-8");
    // The clone carries the body's text, and taking it leaves the original usable for the steps
    // below.
    EXPECT_EQ(text(copy->body()->textForSending()), "a=1");

    // An empty init drops the input's body.
    RequestInit empty;
    // Without the init the constructor would take over the body and its state, as the last check
    // shows.
    auto* bodiless = new Request(nullptr, request, &empty);
    EXPECT_FALSE(bodiless->body()->hasInit());

    // A read body cannot be the input of another Request.
    request->body()->getStream()->setDisturbed();
    // Comes last because the disturbed mark stays on this request's body, and the clone and the
    // bodiless request above both start from it.
    EXPECT_EQ(failure([&] { new Request(nullptr, request); }), "105 Request input is disturbed or locked");
}

} // namespace RequestTests
