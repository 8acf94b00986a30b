#include "platform/url/ResourceURL.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Quendril;

namespace {

class ResourceURLTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text)
{
    return String::fromUTF8(text);
}

std::string u8(String* text)
{
    return text ? text->toUTF8String() : std::string("<null>");
}

ResourceURL* url(const char* text, const char* base = "")
{
    return new ResourceURL(s(text), s(base));
}

} // namespace

TEST_F(ResourceURLTest, ResolvesReferencesAgainstBase)
{
    struct Case {
        const char* url;
        const char* base;
        const char* resolved;
    } cases[] = {
        // Without a base a relative reference names nothing (see the validity table).
        { "x", "", "about:blank" },
        { "", "", "about:blank" },
        // A query replaces the base's query and fragment; a fragment only the fragment.
        { "?q", "http://h/p?x", "http://h/p?q" },
        { "?q", "http://h/p?x#f", "http://h/p?q" },
        { "#g", "http://h/p?x#f", "http://h/p?x#g" },
        { "", "http://h/p?x#f", "http://h/p?x" },
        { "#f", "http://h/p", "http://h/p#f" },
        { "img.png", "http://h/a/b.html", "http://h/a/img.png" },
        { "img.png", "http://h", "http://h/img.png" },
        { "img.png", "http://h/a/", "http://h/a/img.png" },
        { "./c", "http://h/a/b", "http://h/a/c" },
        { "/x", "http://h/a/b", "http://h/x" },
        { "//cdn/x", "https://h/", "https://cdn/x" },
        { "/etc/hosts", "file:///a/b", "file:///etc/hosts" },
        { "", "http://h/a?q", "http://h/a?q" },
        // Only a scheme at the start makes a reference absolute: a URL in
        // the query or path stays below the base.
        { "go?u=http://x", "http://h/a/b", "http://h/a/go?u=http://x" },
        { "a/http://x", "http://h/a/b", "http://h/a/a/http://x" },
        { "1http://x", "http://h/", "http://h/1http://x" },
        { "mailto:a@b", "", "mailto:a@b" },
        { "mailto:a@b", "http://h/", "mailto:a@b" },
        { "x-app+v1.2:go", "http://h/", "x-app+v1.2:go" },
        { "HTTP://h/x", "https://other/", "http://h/x" },
        { "Mailto:a@b", "", "mailto:a@b" },
        // A special scheme without "/" against a base of that scheme is relative.
        { "http:x", "http://h/a/b", "http://h/a/x" },
        // Against another scheme it is absolute, and what follows is the host.
        { "https:x", "http://h/a/b", "https://x/" },
        { "HTTPS:/x/y", "http://h/a/b", "https://x/y" },
        { "ws:x?q", "", "ws://x/?q" },
        // A base with an opaque path takes a fragment only.
        { "a", "about:blank", "a" },
        { "a", "data:text/plain,x", "a" },
        { "#f", "about:blank", "about:blank#f" },
        { "#g", "mailto:a@b#f", "mailto:a@b#g" },
        // Other schemes with a hierarchical path resolve like http.
        { "c", "x-app://h/a/b", "x-app://h/a/c" },
        { "/c", "x-app://h/a/b", "x-app://h/c" },
        { "/x", "file://host/a/b", "file://host/x" },
        { "http://h/a/../b", "", "http://h/b" },
        { "../../x", "http://h/a/b/c", "http://h/x" },
        { " \t http://h/ \n", "", "http://h/" },
        { "http://h/a b", "", "http://h/a%20b" },
        { "http://h/\xC3\xA9", "", "http://h/%C3%A9" },
        // C0 controls and spaces go at both ends (no other white space).
        { " \t\x01http://h/\x1F ", "", "http://h/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(url(c.url, c.base)->urlString()), c.resolved) << c.url << " against " << c.base;

    EXPECT_EQ(u8(ResourceURL::resolve(s("http://h/a/b"), s("c"))), "http://h/a/c");
    // The input keeps how the reference was written.
    EXPECT_EQ(u8(url("#f", "http://h/p")->inputString()), "#f");
}

TEST_F(ResourceURLTest, SchemeKindIsAPrefixTestOnTheResolvedString)
{
    struct Case {
        const char* url;
        ResourceURL::SchemeKind kind;
    } cases[] = {
        { "file:///x", ResourceURL::File }, { "files://x", ResourceURL::File }, { "https://h/", ResourceURL::Https },
        { "HTTP://h/", ResourceURL::Http }, { "httpx://h/", ResourceURL::Http }, { "blob:http://h/x", ResourceURL::Blob },
        { "data:,x", ResourceURL::Data }, { "about:blank", ResourceURL::About },
        { "javascript:void(0)", ResourceURL::JavaScript }, { "wss://h/", ResourceURL::Wss }, { "ws://h/", ResourceURL::Ws },
        { "x-other://h/", ResourceURL::Other },
        // A reference without a base resolves to nothing: about:blank.
        { "go?u=http://x", ResourceURL::About },
    };
    for (const Case& c : cases)
        EXPECT_EQ(url(c.url)->kind(), c.kind) << c.url;
}

TEST_F(ResourceURLTest, SplitsComponents)
{
    struct Case {
        const char* url;
        const char* protocol;
        const char* username;
        const char* password;
        const char* hostname;
        const char* port;
        const char* host;
        const char* pathname;
        const char* search;
        const char* hash;
        const char* origin;
    } cases[] = {
        { "http://u:pw@h:8080/a?b#c", "http:", "u", "pw", "h", "8080", "h:8080", "/a", "?b", "#c", "http://h:8080" },
        { "http://u:@h/", "http:", "u", "", "h", "", "h", "/", "", "", "http://h" },
        { "http://u:p:q@h:81/", "http:", "u", "p:q", "h", "81", "h:81", "/", "", "", "http://h:81" },
        { "HTTPS://H:443/x", "https:", "", "", "H", "443", "H:443", "/x", "", "", "https://H:443" },
        { "http://h?q#f", "http:", "", "", "h", "", "h", "/", "?q", "#f", "http://h" },
        { "http://h/a#b?c", "http:", "", "", "h", "", "h", "/a", "", "#b?c", "http://h" },
        { "about:blank", "about:", "", "", "blank", "", "blank", "/", "", "", "null" },
        { "data:text/plain,x", "data:", "", "", "", "", "", "text/plain,x", "", "", "null" },
        { "blob:http://h/x", "blob:", "", "", "", "", "", "http://h/x", "", "", "null" },
        { "ws://h:1/", "ws:", "", "", "h", "1", "h:1", "/", "", "", "h:1" },
        { "file:///tmp/x", "file:", "", "", "", "", "", "/tmp/x", "", "", "file://" },
        { "FILE:///tmp/x", "file:", "", "", "", "", "", "/tmp/x", "", "", "file://" },
        { "foo://bar", "foo:", "", "", "bar", "", "bar", "/", "", "", "foo://" },
        { "x-other://u@h", "x-other:", "u", "", "h", "", "h", "/", "", "", "x-other://" },
        { "http:///", "http:", "", "", "", "", "", "/", "", "", "null" },
        // The host ends at the first "/", "?" or "#", wherever an "@" or "/" follows.
        { "http://127.0.0.1:8080#@attacker.example/", "http:", "", "", "127.0.0.1", "8080", "127.0.0.1:8080", "/", "",
            "#@attacker.example/", "http://127.0.0.1:8080" },
        { "http://h?x/y", "http:", "", "", "h", "", "h", "/", "?x/y", "", "http://h" },
        { "http://h?x@y/z#f", "http:", "", "", "h", "", "h", "/", "?x@y/z", "#f", "http://h" },
        { "http://u@h#a?b/c", "http:", "u", "", "h", "", "h", "/", "", "#a?b/c", "http://h" },
        // The user information ends at the last "@" of the authority.
        { "http://a:b@c@h:1/x", "http:", "a", "b@c", "h", "1", "h:1", "/x", "", "", "http://h:1" },
    };
    for (const Case& c : cases) {
        ResourceURL* parsed = url(c.url);
        SCOPED_TRACE(c.url);
        EXPECT_EQ(u8(parsed->protocol()), c.protocol);
        EXPECT_EQ(u8(parsed->username()), c.username);
        EXPECT_EQ(u8(parsed->password()), c.password);
        EXPECT_EQ(u8(parsed->hostname()), c.hostname);
        EXPECT_EQ(u8(parsed->port()), c.port);
        EXPECT_EQ(u8(parsed->host()), c.host);
        EXPECT_EQ(u8(parsed->pathname()), c.pathname);
        EXPECT_EQ(u8(parsed->search()), c.search);
        EXPECT_EQ(u8(parsed->hash()), c.hash);
        EXPECT_EQ(u8(parsed->origin()), c.origin);
        ResourceURL::Positions p = parsed->positions();
        EXPECT_TRUE(p.schemeEnd <= p.authorityStart && p.authorityStart <= p.userEnd && p.userEnd <= p.userinfoEnd
            && p.userinfoEnd <= p.hostEnd && p.hostEnd <= p.pathStart && p.pathStart <= p.queryStart
            && p.queryStart <= p.fragmentStart && p.fragmentStart <= p.end);
    }
    // A string without ":" has no components; its origin comes from the base.
    ResourceURL* relative = url("a", "about:blank");
    EXPECT_EQ(relative->positions().end, 0u);
    EXPECT_EQ(u8(relative->protocol()), "");
    EXPECT_EQ(u8(relative->origin()), "null");
}

TEST_F(ResourceURLTest, ValidityNeedsAResolvableReferenceAHostAndASanePort)
{
    struct Case {
        const char* url;
        const char* base;
        bool valid;
    } cases[] = {
        { "http://h/", "", true },
        // An absolute URL does not depend on the base.
        { "http://h/", "about:blank", true },
        { "http://h/", "data:,x", true },
        { "http://h/", "https://other/", true },
        { "http://h:65535/", "", true },
        { "http://h:65536/", "", false },
        { "http://h:99999/", "", false },
        { "http://h:123456/", "", false },
        { "http://h:80a/", "", false },
        { "http://h:/", "", true },
        { "x", "http://h/", true },
        { "x", "", false },
        { "mailto:a@b", "", true },
        { "a", "about:blank", false },
        { "a", "data:text/plain,x", false },
        { "a", "no-scheme", false },
        { "#f", "about:blank", true },
        { "go?u=http://x", "http://h/a/b", true },
        { "http://", "", false },
        { "file:///x", "", true },
        // A base without a host cannot anchor a relative reference.
        { "#f", "https:/", false },
        { "#f", "https:", false },
        { "#f", "http://", false },
        { "?q", "http:///", false },
        { "#f", "https://h", true },
        { "#f", "file:///a", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(url(c.url, c.base)->isValid(), c.valid) << c.url << " against " << c.base;
}

TEST_F(ResourceURLTest, DerivedTexts)
{
    EXPECT_EQ(u8(url("http://h/a/b.html?x/y#z")->baseURL()), "http://h/a/");
    EXPECT_EQ(u8(url("http://h")->baseURL()), "http://h");
    EXPECT_EQ(u8(url("data:,x")->baseURL()), "");
    EXPECT_EQ(u8(url("http://h/a?b#c")->urlStringWithoutQueryAndFragment()), "http://h/a");
    EXPECT_EQ(u8(url("http://h/a#c?d")->urlStringWithoutQueryAndFragment()), "http://h/a");
    EXPECT_EQ(u8(url("http://u:p@h:81/a?b#c")->serialize(true)), "http://h:81/a?b");
    EXPECT_EQ(u8(url("http://u:p@h:81/a?b#c")->serialize(false)), "http://h:81/a?b#c");
    EXPECT_EQ(u8(url("file:///x")->serialize(false)), "file:///x");
    EXPECT_EQ(u8(url("http://a.b.c/")->registrableDomain()), "b.c");
    EXPECT_EQ(u8(url("http://b.c/")->registrableDomain()), "b.c");
    EXPECT_EQ(u8(url("http://h/")->registrableDomain()), "h");
    EXPECT_EQ(u8(url("file:///a.b.c")->registrableDomain()), "");
    EXPECT_EQ(u8(url("http://h/#id)")->fragmentIdentifier()), "id");
    EXPECT_EQ(u8(url("http://h/#id")->fragmentIdentifier()), "id");
    EXPECT_EQ(u8(url("http://h/")->fragmentIdentifier()), "");

    EXPECT_TRUE(ResourceURL::isDefaultPort(s("80"), s("HTTP:")));
    EXPECT_TRUE(ResourceURL::isDefaultPort(s("443"), s("https:")));
    EXPECT_FALSE(ResourceURL::isDefaultPort(s("443"), s("http:")));
    EXPECT_FALSE(ResourceURL::isDefaultPort(s(""), s("http:")));
}

TEST_F(ResourceURLTest, CreateWithReplacesOneComponent)
{
    struct Case {
        const char* url;
        ResourceURL* (ResourceURL::*operation)(String*) const;
        const char* value;
        const char* result;
    } cases[] = {
        { "http://h/a?q#f", &ResourceURL::createWithHash, "", "http://h/a?q" },
        { "http://h/a?q#f", &ResourceURL::createWithHash, "g", "http://h/a?q#g" },
        { "http://h/a?q#f", &ResourceURL::createWithHash, "#g", "http://h/a?q#g" },
        { "http://h/a?q#f", &ResourceURL::createWithSearch, "x=1", "http://h/a?x=1#f" },
        { "http://h/a?q#f", &ResourceURL::createWithSearch, "", "http://h/a#f" },
        { "http://h:1/a", &ResourceURL::createWithPort, "70000", "http://h:4464/a" },
        { "http://h:1/a", &ResourceURL::createWithPort, "abc", "http://h:0/a" },
        { "http://h:1/a", &ResourceURL::createWithPort, "", "http://h/a" },
        { "http://h/a", &ResourceURL::createWithPort, "8080", "http://h:8080/a" },
        { "data:,x", &ResourceURL::createWithPort, "80", "data:,x" },
        { "http://h:1/a", &ResourceURL::createWithHost, "x:9", "http://x:9/a" },
        { "http://h:1/a", &ResourceURL::createWithHost, "x", "http://x:1/a" },
        { "http://h:1/a", &ResourceURL::createWithHostname, "y", "http://y:1/a" },
        { "http://h:1/a", &ResourceURL::createWithHostname, "y:2", "http://h:1/a" },
        { "http://h/", &ResourceURL::createWithUsername, "me", "http://me@h/" },
        { "http://u:p@h/", &ResourceURL::createWithUsername, "me", "http://me:p@h/" },
        { "http://h/", &ResourceURL::createWithPassword, "pw", "http://:pw@h/" },
        { "http://me@h/", &ResourceURL::createWithPassword, "pw", "http://me:pw@h/" },
        { "http://me:old@h/", &ResourceURL::createWithPassword, "pw", "http://me:pw@h/" },
        { "file:///x", &ResourceURL::createWithUsername, "me", "file:///x" },
        { "http://h/", &ResourceURL::createWithProtocol, "https", "https://h/" },
        { "http://h/", &ResourceURL::createWithProtocol, "ftp:", "ftp://h/" },
        { "http://h/", &ResourceURL::createWithProtocol, "", "http://h/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8((url(c.url)->*c.operation)(s(c.value))->urlString()), c.result) << c.url << " with " << c.value;

    EXPECT_EQ(u8(url("http://h/a?q#f")->createWithPathname(s("x"))->urlString()), "http://h/x?q#f");
    EXPECT_EQ(u8(url("http://h/a")->createWithPathname(s(""))->urlString()), "http://h/");
    EXPECT_EQ(u8(url("http://h/a")->createWithPathname(s("/b/../c"))->urlString()), "http://h/c");
    // Without normalising, the dot segments go in; parsing the new URL still
    // removes them.
    EXPECT_EQ(u8(url("http://h/a")->createWithPathname(s("/b/../c"), false)->urlString()), "http://h/c");
    // The result has an empty base.
    EXPECT_EQ(u8(url("x", "http://h/a")->createWithHash(s("y"))->baseString()), "");
}

TEST_F(ResourceURLTest, RemovesDotSegments)
{
    struct Case {
        const char* path;
        const char* result;
    } cases[] = {
        { "/a/b/../c", "/a/c" }, { "/a/./b", "/a/b" }, { "/..", "/" }, { "/a/..", "/" }, { "/a/.", "/a/" },
        { "/a/b/../../..", "/" }, { "/a/.b/..c", "/a/.b/..c" }, { "/", "/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(ResourceURL::removeDotSegments(s(c.path))), c.result) << c.path;
    String* clean = s("/a/b");
    EXPECT_EQ(ResourceURL::removeDotSegments(clean), clean);
}

TEST_F(ResourceURLTest, ValidAbsoluteURLCharacters)
{
    struct Case {
        const char* url;
        bool valid;
    } cases[] = {
        { "http://h/a?b=c&d#e", true }, { "https://h/`~!$'()*+,;=@[]_", true }, { "data:", true },
        { "javascript:", true }, { "wss://h", true }, { "HTTP://h/", false }, { "ftp://h/", false },
        { "http://h/a b", false }, { "http://h/\"", false }, { "http://h/<>", false }, { "http://h/{}|\\^", false },
        { "http://h/\xC3\xA9", false }, { "http://h/\t", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceURL::isValidAbsoluteURL(s(c.url)), c.valid) << c.url;
}

TEST_F(ResourceURLTest, PercentEncoding)
{
    struct Case {
        const char* text;
        bool formMode;
        const char* encoded;
    } cases[] = {
        { "a b", false, "a%20b" },
        { "\xC3\xA9", false, "%C3%A9" },
        { "\xF0\x9F\x98\x80", false, "%F0%9F%98%80" },
        { ":/?#[]@!$&'()*+,;=-._~%", false, ":/?#[]@!$&'()*+,;=-._~%" },
        { "<\"{}|\\^`>", false, "%3C%22%7B%7D%7C%5C%5E%60%3E" },
        { "a b", true, "a+b" },
        { "~", true, "%7E" },
        { "*-._", true, "*-._" },
        { "a=1&b", true, "a%3D1%26b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(createPercentEncodingString(s(c.text), c.formMode)), c.encoded) << c.text;
    String* plain = s("abc");
    EXPECT_EQ(createPercentEncodingString(plain, false), plain);
    // Trailing NUL units are dropped when the text is rebuilt.
    char16_t withNul[] = { u'a', u' ', 0, 0 };
    EXPECT_EQ(u8(createPercentEncodingString(String::fromUTF16(withNul, 4), false)), "a%20");
}

TEST_F(ResourceURLTest, PercentDecodingStopsAtTheFirstBadEscape)
{
    struct Case {
        const char* text;
        bool plusAsSpace;
        const char* decoded;
    } cases[] = {
        { "a%2", false, "a" },
        { "100%zz", false, "100" },
        { "%C3%A9x", false, "\xC3\xA9x" },
        { "%F0%9F%98%80", false, "\xF0\x9F\x98\x80" },
        { "a+b", true, "a b" },
        { "a+b", false, "a+b" },
        { "x%80y", false, "x" },
        { "x%C0%80", false, "x" },
        { "x%E0%80%80", false, "x" },
        { "x%ED%A0%80", false, "x" },
        { "x%F0%80%80%80", false, "x" },
        { "x%F8%80", false, "x" },
        { "x%C3", false, "x" },
        { "x%C3%41", false, "x" },
        { "%41%42", false, "AB" },
        // Nothing past U+10FFFF.
        { "%F4%8F%BF%BFx", false, "\xF4\x8F\xBF\xBFx" },
        { "x%F4%90%80%80y", false, "x" },
        { "x%F5%80%80%80y", false, "x" },
        { "x%F7%BF%BF%BFx", false, "x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(createPercentDecodingString(s(c.text), c.plusAsSpace)), c.decoded) << c.text;
}

TEST_F(ResourceURLTest, ReferrerPolicies)
{
    struct ParseCase {
        const char* keyword;
        ReferrerPolicy policy;
        bool valid;
    } keywords[] = {
        { "NO-REFERRER", ReferrerPolicyNoReferrer, true }, { "", ReferrerPolicyEmpty, false },
        { "bogus", ReferrerPolicyNoReferrerWhenDowngrade, false }, { "origin", ReferrerPolicyOrigin, true },
        { "Unsafe-URL", ReferrerPolicyUnsafeURL, true },
        { "strict-origin-when-cross-origin", ReferrerPolicyStrictOriginWhenCrossOrigin, true },
    };
    for (const ParseCase& c : keywords) {
        EXPECT_EQ(parseReferrerPolicy(s(c.keyword)), c.policy) << c.keyword;
        EXPECT_EQ(isValidReferrerPolicy(s(c.keyword)), c.valid) << c.keyword;
    }

    struct Case {
        const char* from;
        const char* to;
        ReferrerPolicy policy;
        const char* referrer;
    } cases[] = {
        { "https://a/x", "http://b/", ReferrerPolicyEmpty, "" },
        { "https://a/x", "http://b/", ReferrerPolicyOrigin, "https://a" },
        { "https://a/x", "https://b/", ReferrerPolicyNoReferrerWhenDowngrade, "https://a/x" },
        // User information and the fragment never leave with a referrer.
        { "http://u:p@a/x#f", "http://b/", ReferrerPolicyUnsafeURL, "http://a/x" },
        { "https://u:p@a/x?q#f", "https://a/y", ReferrerPolicyEmpty, "https://a/x?q" },
        { "https://u@a:8443/x#f", "https://a:8443/", ReferrerPolicySameOrigin, "https://a:8443/x" },
        { "https://u:p@a/x#f", "https://b/", ReferrerPolicyOriginWhenCrossOrigin, "https://a" },
        { "http://a/x", "http://b/", ReferrerPolicyNoReferrer, "" },
        { "http://a/x", "http://A/y", ReferrerPolicyOriginWhenCrossOrigin, "http://a/x" },
        { "http://a/x", "http://b/y", ReferrerPolicyOriginWhenCrossOrigin, "http://a" },
        { "http://a/x", "http://a/y", ReferrerPolicySameOrigin, "http://a/x" },
        { "http://a/x", "http://b/y", ReferrerPolicySameOrigin, "" },
        { "https://a/x", "http://b/", ReferrerPolicyStrictOrigin, "" },
        { "http://a/x", "http://b/", ReferrerPolicyStrictOrigin, "http://a" },
        { "https://a/x", "https://a/y", ReferrerPolicyStrictOriginWhenCrossOrigin, "https://a/x" },
        { "https://a/x", "http://b/y", ReferrerPolicyStrictOriginWhenCrossOrigin, "" },
        { "https://a/x", "https://b/y", ReferrerPolicyStrictOriginWhenCrossOrigin, "https://a" },
    };
    for (const Case& c : cases) {
        ReferrerURL* referrer = new ReferrerURL(s(c.from), c.policy);
        EXPECT_TRUE(referrer->isReferrerURL());
        EXPECT_EQ(u8(referrer->computeReferrer(url(c.to))), c.referrer) << c.from << " -> " << c.to << " " << c.policy;
    }

    ReferrerURL copy(*url("http://h/p"), ReferrerPolicySameOrigin);
    EXPECT_EQ(u8(copy.urlString()), "http://h/p");
    EXPECT_EQ(u8(copy.policyString()), "same-origin");
    copy.setPolicy(ReferrerPolicyEmpty);
    EXPECT_EQ(u8(copy.policyString()), "");
}

TEST_F(ResourceURLTest, DocumentURLCarriesItsSubmission)
{
    auto* submission = reinterpret_cast<FormSubmissionBody*>(String::fromASCII("stand-in"));
    DocumentURL* document = new DocumentURL(s("http://h/submit"), submission);
    EXPECT_TRUE(document->isDocumentURL());
    EXPECT_FALSE(url("http://h/")->isDocumentURL());
    EXPECT_EQ(document->formSubmission(), reinterpret_cast<FormSubmissionBody*>(submission));
    EXPECT_EQ(u8(document->urlString()), "http://h/submit");
}

TEST_F(ResourceURLTest, CodePointsAboveUnicodeAreSkippedAndLogged)
{
    VexaTest::LogCapture log;
    char32_t units[] = { U'a', 0x110000, U'b' };
    String* text = String::fromUTF32StdString(std::u32string(units, 3));
    EXPECT_EQ(u8(createPercentEncodingString(text, false)), "ab");
    EXPECT_EQ(log.linesContaining("Got invalid unicode while convert to PercentEncoding(URI Encoding). Ignore it").size(), 1u);
}

// The typed descriptors must keep every string a URL points to alive.
TEST_F(ResourceURLTest, StringsSurviveCollections)
{
    ResourceURL** kept = static_cast<ResourceURL**>(GC_MALLOC_UNCOLLECTABLE(3 * 200 * sizeof(ResourceURL*)));
    for (int i = 0; i < 200; ++i) {
        std::string text = "http://h" + std::to_string(i) + "/a/../p" + std::to_string(i) + "?q#f";
        kept[3 * i] = new ResourceURL(s(text.c_str()), s("http://base/"));
        kept[3 * i + 1] = new ReferrerURL(s(text.c_str()), ReferrerPolicyOrigin);
        kept[3 * i + 2] = new DocumentURL(s(text.c_str()), nullptr);
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2000; ++i)
            String::fromUTF8(std::string(64, 'x'));
        GC_gcollect();
    }
    for (int i = 0; i < 200; ++i) {
        std::string expected = "http://h" + std::to_string(i) + "/p" + std::to_string(i) + "?q#f";
        for (int k = 0; k < 3; ++k) {
            ResourceURL* parsed = kept[3 * i + k];
            EXPECT_EQ(u8(parsed->urlString()), expected);
            EXPECT_EQ(u8(parsed->pathname()), "/p" + std::to_string(i));
            EXPECT_EQ(u8(parsed->inputString()), "http://h" + std::to_string(i) + "/a/../p" + std::to_string(i) + "?q#f");
        }
        EXPECT_EQ(u8(kept[3 * i]->baseString()), "http://base/");
    }
    GC_FREE(kept);
}
