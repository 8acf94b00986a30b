/*
 * Checks the header and method rules that fetch applies to requests and responses, and the table
 * in which headers are kept. The rule functions are static and take either collected strings or
 * std::string values, so most tests just run a list of inputs through them. Names are compared
 * without regard to case in the rules, but the table looks them up exactly as given, which means
 * that whoever fills it must lower-case them first. The last test also runs a collection to
 * exercise the finalizers of tables nobody refers to.
 */
#include "core/fetch/FetchUtils.h"
#include "core/fetch/HeaderTable.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

using namespace Quendril;

namespace {

class FetchUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text)
{
    return String::fromUTF8(text);
}

} // namespace

TEST_F(FetchUtilsTest, Methods)
{
    // Only some methods are upper-cased: "get" becomes "GET", but "Patch" and "connect" come back
    // as written. The forbidden and safelisted answers ignore case all the same, so "connect" and
    // "track" are refused in lower case too.
    struct Case {
        const char* method;
        const char* normalized;
        bool forbidden;
        bool safelisted;
    } cases[] = {
        { "delete", "DELETE", false, false }, { "Patch", "Patch", false, false }, { "get", "GET", false, true },
        { "HeAd", "HEAD", false, true }, { "post", "POST", false, true }, { "options", "OPTIONS", false, false },
        { "put", "PUT", false, false }, { "connect", "connect", true, false }, { "TRACE", "TRACE", true, false },
        { "track", "track", true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FetchUtils::normalizeMethod(s(c.method))->toUTF8String(), c.normalized) << c.method;
        EXPECT_EQ(FetchUtils::isForbiddenMethod(s(c.method)), c.forbidden) << c.method;
        EXPECT_EQ(FetchUtils::isCORSSafelistedMethod(s(c.method)), c.safelisted) << c.method;
    }
    String* other = s("Custom");
    // Compares pointers: a method that needs no change is returned as the same string object.
    EXPECT_EQ(FetchUtils::normalizeMethod(other), other);
}

TEST_F(FetchUtilsTest, HTTPTokens)
{
    for (const char* token : { "a", "X-Custom", "!#$%&'*+-.^_`|~", "0" })
        EXPECT_TRUE(FetchUtils::isHTTPToken(s(token))) << token;
    // The empty string is refused, and so are separators, blanks and anything beyond ASCII, such
    // as the two-byte character near the end.
    for (const char* text : { "", "a b", "a:b", "a(b", "a\"b", "a/b", "a{b", "\xC3\xA9", "a\tb" })
        EXPECT_FALSE(FetchUtils::isHTTPToken(s(text))) << text;
}

TEST_F(FetchUtilsTest, SafelistedRequestHeaders)
{
    // For content-type the part before the semicolon decides, in any case, but the whole value is
    // scanned for unsafe bytes. So "text/plain; charset=utf-8" passes, while "text/plain<" and a
    // quoted parameter fail. The accept row with a tab passes where the one with byte 0x01 does
    // not, and "width" is accepted with a value that is no number.
    struct Case {
        const char* name;
        const char* value;
        bool safelisted;
    } cases[] = {
        { "content-type", "text/plain; charset=utf-8", true },
        { "Content-Type", "Application/X-WWW-Form-Urlencoded", true },
        { "content-type", "multipart/form-data; boundary=x", true },
        { "content-type", "text/html", false },
        { "content-type", "text/plain<", false },
        { "content-type", "text/plain; x=\"y\"", false },
        { "accept-language", "en-US,en;q=0.9", true },
        { "content-language", "", true },
        { "accept-language", "en/US", false },
        { "accept", "text/html, */*", true },
        { "accept", "a\x01", false },
        { "accept", "a\tb", true },
        { "DPR", "anything", true },
        { "width", "x", true },
        { "x-custom", "1", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FetchUtils::isCORSSafelistedRequestHeader(c.name, c.value), c.safelisted) << c.name << ": " << c.value;
}

TEST_F(FetchUtilsTest, UnsafeHeaderNamesForPreflight)
{
    HeaderMap headers = { { "X-B", "2" }, { "Accept", "*/*" }, { "X-A", "1" } };
    // The safelisted Accept is left out, and the remaining names come back lower-cased and sorted,
    // not in the order given.
    EXPECT_EQ(FetchUtils::corsUnsafeRequestHeaderNames(headers), (std::vector<std::string> { "x-a", "x-b" }));
    // Safelisted values beyond 1024 bytes in total make every name unsafe.
    headers = { { "Accept", std::string(600, 'a') }, { "Content-Language", std::string(500, 'b') } };
    // 600 + 500 = 1100 bytes, so the total passes the limit although both names are on the
    // safelist.
    EXPECT_EQ(FetchUtils::corsUnsafeRequestHeaderNames(headers),
        (std::vector<std::string> { "accept", "content-language" }));
    EXPECT_TRUE(FetchUtils::corsUnsafeRequestHeaderNames({}).empty());
}

TEST_F(FetchUtilsTest, ExposedResponseHeaders)
{
    std::vector<std::string> exposed = { "X-Exposed" };
    // A null list means the response exposed no extra names; the built-in ones are still visible.
    EXPECT_TRUE(FetchUtils::isCORSExposedResponseHeader("content-type", nullptr));
    EXPECT_TRUE(FetchUtils::isCORSExposedResponseHeader("PRAGMA", nullptr));
    EXPECT_FALSE(FetchUtils::isCORSExposedResponseHeader("x-exposed", nullptr));
    EXPECT_TRUE(FetchUtils::isCORSExposedResponseHeader("x-exposed", &exposed));
    EXPECT_FALSE(FetchUtils::isCORSExposedResponseHeader("x-other", &exposed));
    std::vector<std::string> cookies = { "Set-Cookie" };
    // Set-Cookie stays hidden even when the response lists it by name.
    EXPECT_FALSE(FetchUtils::isCORSExposedResponseHeader("set-cookie", &cookies));
}

TEST_F(FetchUtilsTest, ForbiddenHeaderNames)
{
    // Two prefixes are matched along with whole names, and the hyphen belongs to the prefix:
    // "proxy-x" is forbidden, while "X-Proxy" and "secret" below are not.
    for (const char* name : { "Proxy-Authorization", "proxy-x", "Sec-Fetch-Mode", "cookie", "HOST", "dnt", "Via", "te" })
        EXPECT_TRUE(FetchUtils::isForbiddenHeaderName(s(name))) << name;
    for (const char* name : { "Content-Type", "X-Proxy", "Accept", "Authorization", "secret" })
        EXPECT_FALSE(FetchUtils::isForbiddenHeaderName(s(name))) << name;
}

TEST_F(FetchUtilsTest, HeaderTableJoinsAndFindsExactNames)
{
    HeaderTable* table = HeaderTable::create();
    table->addHeader("accept", "a");
    table->addHeader("accept", "b");
    // Adding joins with a comma and a space, whereas set() further down replaces the whole value.
    EXPECT_EQ(*table->find("accept"), "a, b");
    EXPECT_EQ(table->find("Accept"), nullptr);
    table->set("accept", "c");
    EXPECT_EQ(*table->find("accept"), "c");
    table->erase("accept");
    EXPECT_EQ(table->find("accept"), nullptr);
    // With no content-type header the result is an empty string and not null. When there is one,
    // the entire value is lower-cased, parameters included.
    EXPECT_EQ(table->contentType()->toUTF8String(), "");
    table->set("content-type", "Text/HTML; Charset=UTF-8");
    EXPECT_EQ(table->contentType()->toUTF8String(), "text/html; charset=utf-8");
    EXPECT_EQ(table->guard(), HeaderTable::GuardNone);
    EXPECT_EQ(HeaderTable::create(HeaderTable::GuardImmutable)->guard(), HeaderTable::GuardImmutable);

    // Unreachable tables are finalized with their maps.
    for (int i = 0; i < 1000; ++i)
        HeaderTable::create()->set("x", std::string(100, 'x'));
    // The collection finds the unreachable tables, and the next call runs the finalizers that are
    // ready. Nothing is asserted afterwards; the test passes if they finish without a crash.
    GC_gcollect();
    GC_invoke_finalizers();
}
