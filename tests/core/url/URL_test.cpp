/*
 * Checks how URLs and query lists are parsed, edited and written back, mostly through tables that
 * pair an input with the exact text expected. Query lists are first tested standing alone and then
 * joined to a URL, where a change on either side has to reach the other. The later tests go
 * through the parser, the component getters and the setters in turn, comparing the whole href
 * wherever a part might have been disturbed by accident. Text that makes no URL shows up as an
 * object whose resourceURL() is null, while a bad href given to an existing URL throws.
 */
#include "core/dom/DOMException.h"
#include "core/url/URL.h"
#include "core/url/URLSearchParams.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Quendril;

namespace {

// SetUp() runs before each test body, so the collector is ready by the time s() makes the first
// String.
class URLTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text) { return String::fromUTF8(text); }

// A null string gets a text of its own, so a missing value can't pass for an empty one in a
// comparison.
std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }

// Shows the stored names and values as they are, without escapes, so the decoding can be checked
// apart from the encoding that toString() does.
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
    // pairs is the decoded list in the form of names(), and serialized is what toString() makes of
    // it. The second need not match the query: "a" gains an "=", and "%20" comes back as "+". One
    // leading "?" is dropped. Empty pieces between "&" give no pair, but "=x" gives one with an
    // empty name.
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
        // A "%" that starts no escape stays; bytes that are no UTF-8 read
        // as U+FFFD; the rest of the text is kept.
        { "a=%zz%4&b=%C2x%FF", "a:%zz%4|b:\xEF\xBF\xBDx\xEF\xBF\xBD", "a=%25zz%254&b=%EF%BF%BDx%EF%BF%BD" },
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
    // set() changes the first pair of that name in place and removes the others, so a=1&b=2&a=3
    // becomes a=9&b=2. For a name not in the list it appends, as the next call shows.
    params.set(s("a"), s("9"));
    EXPECT_EQ(text(params.toString()), "a=9&b=2");
    params.set(s("c"), s("x y"));
    EXPECT_EQ(text(params.toString()), "a=9&b=2&c=x+y");
    params.remove(s("b"));
    EXPECT_FALSE(params.has(s("b")));
    EXPECT_EQ(text(params.toString()), "a=9&c=x+y");

    URLSearchParams sorted(nullptr, s("b=1&a=2&b=0&a=1&ab=3"));
    sorted.sort();
    // The sort goes by name only and is stable: a=2 stays before a=1 and b=1 before b=0. "ab"
    // comes after "a" and before "b".
    EXPECT_EQ(text(sorted.toString()), "a=2&a=1&ab=3&b=1&b=0");
}

TEST_F(URLTest, PairsMustHoldTwoItems)
{
    URLSearchParams params(nullptr, { { s("a"), s("1") }, { s("b"), s("2") } });
    EXPECT_EQ(names(params), "a:1|b:2");
    try {
        URLSearchParams bad(nullptr, { { s("a"), s("1") }, { s("a"), s("b"), s("c") } });
        // Reached only if the constructor accepts the pair of three. Errors are thrown as
        // pointers, so they are caught as DOMException*.
        FAIL() << "three items accepted";
    } catch (DOMException* exception) {
        EXPECT_EQ(exception->code(), DOMException::ScriptTypeErrorAlternate);
        EXPECT_EQ(text(exception->message()), "Pair does not contain exactly two items");
    }
}

TEST_F(URLTest, ComponentsAndSetters)
{
    // The base path ends in a slash, so "dir" is kept: /dir/sub/../page comes down to /dir/page.
    URL url(nullptr, s("sub/../page?x=1#top"), s("http://example.com/dir/"));
    EXPECT_EQ(text(url.href()), "http://example.com/dir/page?x=1#top");
    EXPECT_EQ(text(url.origin()), "http://example.com");
    EXPECT_EQ(text(url.pathname()), "/dir/page");
    EXPECT_EQ(text(url.search()), "?x=1");
    EXPECT_EQ(text(url.hash()), "#top");

    // The URL gives out one list for its lifetime. The pointer taken here is kept through the
    // changes below to show that it follows them.
    URLSearchParams* params = url.searchParams();
    EXPECT_EQ(params, url.searchParams());
    url.setSearch(s("a=1&b=2"));
    EXPECT_EQ(text(url.search()), "?a=1&b=2");
    // Read through the pointer taken before setSearch(), so the list was refilled and not
    // replaced.
    EXPECT_EQ(text(params->get(s("b"))), "2");
    url.setSearch(s(""));
    EXPECT_EQ(text(url.search()), "");
    EXPECT_EQ(params->size(), 0u);

    // A change of the list rewrites the query in its own encoding.
    url.setSearch(s("?q=a%20b"));
    params->append(s("x"), s("1"));
    // Appending one pair writes the whole query anew, so the "%20" in the untouched pair turns
    // into "+" as well.
    EXPECT_EQ(text(url.search()), "?q=a+b&x=1");
    params->remove(s("q"));
    params->remove(s("x"));
    // Once the last pair is gone, search() is empty and leaves no lone "?".
    EXPECT_EQ(text(url.search()), "");

    // A new href refreshes the list made earlier; one that makes no URL
    // throws and keeps the URL.
    url.setHref(s("https://other.test:8443/p?k=v"));
    EXPECT_EQ(text(url.host()), "other.test:8443");
    EXPECT_EQ(names(*params), "k:v");
    EXPECT_THROW(url.setHref(s("no scheme")), DOMException*);
    // The failed href left the earlier URL in force.
    EXPECT_EQ(text(url.href()), "https://other.test:8443/p?k=v");

    url.setPathname(s("a/../b"));
    // The setter resolves dot segments like the parser and supplies the leading slash: "a/../b"
    // gives "/b".
    EXPECT_EQ(text(url.pathname()), "/b");
    EXPECT_EQ(text(url.toString()), text(url.href()));

    // Text that is no URL makes an object without one (the script
    // constructor throws); its members read as empty.
    URL odd(nullptr, s("not a url"));
    EXPECT_EQ(odd.resourceURL(), nullptr);
    EXPECT_EQ(text(odd.href()), "");
    // "x" is relative and needs a base, but "relative" is no URL itself, so there is nothing to
    // resolve it against.
    URL badBase(nullptr, s("x"), s("relative"));
    EXPECT_EQ(badBase.resourceURL(), nullptr);
}

TEST_F(URLTest, ParsesAndSerialises)
{
    struct Case {
        const char* input;
        // Null where the input is parsed without a base. "http:x" counts as relative when the base
        // has the same scheme, and a base with an opaque path, such as mailto:a, accepts only a
        // fragment.
        const char* base;
        const char* href; // null: no URL
    } cases[] = {
        // Special schemes: scheme and host lower-cased, the default port
        // dropped, backslashes as slashes, spaces and controls trimmed.
        { "HTTP://EX.com:80/", nullptr, "http://ex.com/" },
        { "https://h:443/x", nullptr, "https://h/x" },
        { "ws://h:80/", nullptr, "ws://h/" },
        { "http://h:8080", nullptr, "http://h:8080/" },
        { " \t http:\\\\h\\a\n ", nullptr, "http://h/a" },
        { "http://h:65536/", nullptr, nullptr },
        { "http:///", nullptr, nullptr },
        // IPv4: decimal, hexadecimal and octal parts, the last one filling
        // the rest; parts past their range fail; a part that is no number
        // makes the host a domain.
        { "http://0x7f.1/", nullptr, "http://127.0.0.1/" },
        { "http://0300.0250.0.1/", nullptr, "http://192.168.0.1/" },
        { "http://4294967295/", nullptr, "http://255.255.255.255/" },
        { "http://4294967296/", nullptr, nullptr },
        { "http://1.2.3.256/", nullptr, nullptr },
        { "http://256.1/", nullptr, nullptr },
        { "http://1.2.3.4.5/", nullptr, "http://1.2.3.4.5/" },
        { "http://1.2.3.09/", nullptr, "http://1.2.3.09/" },
        { "http://0..0x300/", nullptr, "http://0..0x300/" },
        { "http://1.2.3.4./", nullptr, "http://1.2.3.4/" },
        // IPv6: the longest zero run compressed, lower-case hexadecimal.
        { "http://[0:0::1]/", nullptr, "http://[::1]/" },
        { "http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/" },
        { "http://[::127.0.0.1]", nullptr, "http://[::7f00:1]/" },
        { "http://[1::2::3]/", nullptr, nullptr },
        { "http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr },
        { "http://[::1.2.3]/", nullptr, nullptr },
        // Domains: percent-decoded, mapped and Punycode-encoded; forbidden
        // code points and invalid labels fail.
        { "http://b\xC3\xBC" "cher.DE/", nullptr, "http://xn--bcher-kva.de/" },
        { "http://ex%41mple.com/", nullptr, "http://example.com/" },
        { "http://\xEF\xBC\xA1.com/", nullptr, "http://a.com/" },
        { "http://exa mple/", nullptr, nullptr },
        { "http://a%00b/", nullptr, nullptr },
        { "http://xn--a/", nullptr, nullptr },
        { "http://a\xE2\x80\x8D" "b/", nullptr, nullptr },
        // Non-special schemes: opaque hosts keep their case, opaque paths
        // only encode controls and non-ASCII.
        { "sc://H%6Fst/p", nullptr, "sc://H%6Fst/p" },
        { "sc://h:80/", nullptr, "sc://h:80/" },
        { "sc://a b/", nullptr, nullptr },
        { "mailto:Joe@Example.COM ?x", nullptr, "mailto:Joe@Example.COM ?x" },
        { "web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/" },
        { "sc:\xC3\xA9", nullptr, "sc:%C3%A9" },
        // Relative references.
        { "a b", "http://h/dir/x", "http://h/dir/a%20b" },
        { "?q", "http://h/p?x", "http://h/p?q" },
        { "#f", "http://h/p?x#y", "http://h/p?x#f" },
        { "../../x", "http://h/a/b/c", "http://h/x" },
        { "//cdn/x", "https://h/", "https://cdn/x" },
        { "http:x", "http://h/a/", "http://h/a/x" },
        { "x", "mailto:a", nullptr },
        { "#y", "mailto:a", "mailto:a#y" },
        { "foo", nullptr, nullptr },
        // Percent-encoding per component.
        { "http://h/a b\"?c d'#e`f", nullptr, "http://h/a%20b%22?c%20d%27#e%60f" },
        { "sc://h/?'", nullptr, "sc://h/?'" },
        { "http://user:pa:ss@h/", nullptr, "http://user:pa%3Ass@h/" },
        { "http://a@b@h/", nullptr, "http://a%40b@h/" },
        { "http://h/%2e/a/%2E%2e/b", nullptr, "http://h/b" },
        // File URLs: drive letters kept at the root, localhost dropped.
        { "file:///C|/x/../..", nullptr, "file:///C:/" },
        { "/c:/foo", "file:///d:/x", "file:///c:/foo" },
        { "..", "file:///C:/", "file:///C:/" },
        { "file://localhost/p", nullptr, "file:///p" },
        { "file:p", nullptr, "file:///p" },
    };
    for (const Case& c : cases) {
        // A null base has to choose the other constructor, since s() would otherwise be given a
        // null pointer.
        URL url = c.base ? URL(nullptr, s(c.input), s(c.base)) : URL(nullptr, s(c.input));
        if (!c.href)
            EXPECT_EQ(url.resourceURL(), nullptr) << c.input << " gave " << text(url.href());
        else
            EXPECT_EQ(text(url.href()), c.href) << c.input;
    }
}

TEST_F(URLTest, ComponentGetters)
{
    URL url(nullptr, s("https://u:p@EX.com:8443/a/b?q=1#f"));
    EXPECT_EQ(text(url.protocol()) + text(url.username()) + text(url.password()), "https:up");
    // host() includes the port and hostname() does not. The port shows up here because 8443 is not
    // the default of https.
    EXPECT_EQ(text(url.host()) + " " + text(url.hostname()) + " " + text(url.port()), "ex.com:8443 ex.com 8443");
    EXPECT_EQ(text(url.pathname()) + text(url.search()) + text(url.hash()), "/a/b?q=1#f");

    // A blob URL takes its origin from the URL in its path, where the default port 443 is dropped,
    // though the pathname keeps it. Schemes without an origin give the text "null", not a null
    // string. An empty query or fragment reads as "", without its "?" or "#". The "/." in
    // web+demo:/.//p only keeps "//p" from reading as a host and is not part of the pathname.
    struct Case {
        const char* href;
        const char* origin;
        const char* pathname;
        const char* search;
        const char* hash;
    } cases[] = {
        { "http://h:80/?#", "http://h", "/", "", "" },
        { "blob:https://a.b:443/x", "https://a.b", "https://a.b:443/x", "", "" },
        { "file:///x", "null", "/x", "", "" },
        { "sc://h", "null", "", "", "" },
        { "web+demo:/.//p", "null", "//p", "", "" },
        { "data:,x?y#z", "null", ",x", "?y", "#z" },
    };
    for (const Case& c : cases) {
        URL u(nullptr, s(c.href));
        EXPECT_EQ(text(u.origin()), c.origin) << c.href;
        EXPECT_EQ(text(u.pathname()), c.pathname) << c.href;
        EXPECT_EQ(text(u.search()), c.search) << c.href;
        EXPECT_EQ(text(u.hash()), c.hash) << c.href;
    }
}

TEST_F(URLTest, SettersApplyOrLeaveTheURL)
{
    using Setter = std::function<void(URL&, String*)>;
    // The search setter takes a second argument.
    const Setter setSearch = [](URL& url, String* value) { url.setSearch(value); };
    struct Case {
        const char* href;
        Setter setter;
        const char* value;
        const char* result;
    } cases[] = {
        { "http://h:8080/", &URL::setProtocol, "HTTPS:x", "https://h:8080/" },
        { "https://h:80/", &URL::setProtocol, "http", "http://h/" },
        { "http://h/", &URL::setProtocol, "sc", "http://h/" },
        { "sc://h/", &URL::setProtocol, "http", "sc://h/" },
        { "http://u@h/", &URL::setProtocol, "file", "http://u@h/" },
        { "http://h/", &URL::setProtocol, "1x", "http://h/" },
        { "http://h/", &URL::setUsername, "a b:", "http://a%20b%3A@h/" },
        { "http://u:p@h/", &URL::setUsername, "", "http://:p@h/" },
        { "file:///x", &URL::setUsername, "u", "file:///x" },
        { "http://h/", &URL::setPassword, "@", "http://:%40@h/" },
        // A port out of range still sets the host before it.
        { "http://h/", &URL::setHost, "ex.com:99999", "http://ex.com/" },
        { "http://h:1/", &URL::setHost, "EX.com:80", "http://ex.com/" },
        { "http://h/", &URL::setHost, "", "http://h/" },
        { "sc://h/", &URL::setHost, "", "sc:///" },
        { "mailto:x", &URL::setHost, "h", "mailto:x" },
        { "http://h:1/", &URL::setHostname, "a:2", "http://h:1/" },
        { "http://h/", &URL::setHostname, "0x7f.1", "http://127.0.0.1/" },
        { "http://h:1/", &URL::setPort, "8080stuff", "http://h:8080/" },
        { "http://h:1/", &URL::setPort, "80", "http://h/" },
        { "http://h:1/", &URL::setPort, "", "http://h/" },
        { "http://h/", &URL::setPort, "65536", "http://h/" },
        { "file:///x", &URL::setPort, "1", "file:///x" },
        { "http://h/x?q", &URL::setPathname, "a/../b c?#", "http://h/b%20c%3F%23?q" },
        { "mailto:x", &URL::setPathname, "y", "mailto:x" },
        { "sc:/a", &URL::setPathname, "", "sc:/" },
        { "http://h/?x#f", setSearch, "", "http://h/#f" },
        { "http://h/", setSearch, "??a b#", "http://h/??a%20b%23" },
        { "http://h/#x", &URL::setHash, "", "http://h/" },
        { "http://h/", &URL::setHash, "##a b", "http://h/##a%20b" },
        { "file:///C:/x", &URL::setHost, "h", "file://h/C:/x" },
        { "file://h/x", &URL::setHost, "localhost", "file:///x" },
    };
    for (const Case& c : cases) {
        URL url(nullptr, s(c.href));
        // No exception is expected from any row: unlike setHref(), these setters ignore a value
        // they can't use.
        c.setter(url, s(c.value));
        EXPECT_EQ(text(url.href()), c.result) << c.href << " <- " << c.value;
    }
}
