#include "core/dom/DOMException.h"
#include "core/url/URL.h"
#include "core/url/URLSearchParams.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

using namespace Quendril;

namespace {

class URLTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text) { return String::fromUTF8(text); }

std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }

std::string names(const URLSearchParams& params)
{
    std::string out;
    for (size_t i = 0; i < params.size(); ++i)
        out += (i ? "|" : "") + text(params.at(i).name) + ":" + text(params.at(i).value);
    return out;
}

} // namespace

TEST_F(URLTest, ParsesQueryTexts)
{
    struct Case {
        const char* query;
        const char* pairs;
        const char* serialized;
    } cases[] = {
        { "?a=1&b=2&a=3", "a:1|b:2|a:3", "a=1&b=2&a=3" },
        // Everything after the first "=" is the value.
        { "a=b=c", "a:b=c", "a=b%3Dc" },
        { "=x", ":x", "=x" },
        { "&&", "", "" },
        { "a", "a:", "a=" },
        { "a=", "a:", "a=" },
        { "q=a+b%20c", "q:a b c", "q=a+b+c" },
        { "", "", "" },
        { "%C3%A9=%E2%82%AC", "\xC3\xA9:\xE2\x82\xAC", "%C3%A9=%E2%82%AC" },
    };
    for (const Case& c : cases) {
        URLSearchParams params(nullptr, s(c.query));
        EXPECT_EQ(names(params), c.pairs) << c.query;
        EXPECT_EQ(text(params.toString()), c.serialized) << c.query;
    }
}

TEST_F(URLTest, EditsTheList)
{
    URLSearchParams params(nullptr, s("a=1&b=2&a=3"));
    EXPECT_EQ(text(params.get(s("a"))), "1");
    EXPECT_EQ(params.getAll(s("a")).size(), 2u);
    EXPECT_EQ(params.get(s("z")), nullptr);
    params.set(s("a"), s("9"));
    EXPECT_EQ(text(params.toString()), "a=9&b=2");
    params.set(s("c"), s("x y"));
    EXPECT_EQ(text(params.toString()), "a=9&b=2&c=x+y");
    params.remove(s("b"));
    EXPECT_FALSE(params.has(s("b")));
    EXPECT_EQ(text(params.toString()), "a=9&c=x+y");

    URLSearchParams sorted(nullptr, s("b=1&a=2&b=0&a=1&ab=3"));
    sorted.sort();
    EXPECT_EQ(text(sorted.toString()), "a=2&a=1&ab=3&b=1&b=0");
}

TEST_F(URLTest, PairsMustHoldTwoItems)
{
    URLSearchParams params(nullptr, { { s("a"), s("1") }, { s("b"), s("2") } });
    EXPECT_EQ(names(params), "a:1|b:2");
    try {
        URLSearchParams bad(nullptr, { { s("a"), s("1") }, { s("a"), s("b"), s("c") } });
        FAIL() << "three items accepted";
    } catch (DOMException* exception) {
        EXPECT_EQ(exception->code(), DOMException::ScriptTypeErrorAlternate);
        EXPECT_EQ(text(exception->message()), "Pair does not contain exactly two items");
    }
}

TEST_F(URLTest, ComponentsAndSetters)
{
    URL url(nullptr, s("sub/../page?x=1#top"), s("http://example.com/dir/"));
    EXPECT_EQ(text(url.href()), "http://example.com/dir/page?x=1#top");
    EXPECT_EQ(text(url.origin()), "http://example.com");
    EXPECT_EQ(text(url.pathname()), "/dir/page");
    EXPECT_EQ(text(url.search()), "?x=1");
    EXPECT_EQ(text(url.hash()), "#top");

    URLSearchParams* params = url.searchParams();
    EXPECT_EQ(params, url.searchParams());
    url.setSearch(s("a=1&b=2"));
    EXPECT_EQ(text(url.search()), "?a=1&b=2");
    EXPECT_EQ(text(params->get(s("b"))), "2");
    url.setSearch(s(""));
    EXPECT_EQ(text(url.search()), "");
    EXPECT_EQ(params->size(), 0u);

    // A change of the list rewrites the query in its own encoding.
    url.setSearch(s("?q=a%20b"));
    params->append(s("x"), s("1"));
    EXPECT_EQ(text(url.search()), "?q=a+b&x=1");
    params->remove(s("q"));
    params->remove(s("x"));
    EXPECT_EQ(text(url.search()), "");

    // A new href does not refresh the list made earlier.
    url.setHref(s("https://other.test:8443/p?k=v"));
    EXPECT_EQ(text(url.host()), "other.test:8443");
    EXPECT_EQ(params->size(), 0u);

    url.setPathname(s("a/../b"));
    EXPECT_EQ(text(url.pathname()), "/b");
    EXPECT_EQ(text(url.toString()), text(url.href()));

    // Text that is no URL still makes an object.
    URL odd(nullptr, s("not a url"));
    EXPECT_NE(odd.href(), nullptr);
}
