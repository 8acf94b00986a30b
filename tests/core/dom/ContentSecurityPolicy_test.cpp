// The content security policy's parsing and decisions: each case gives a
// fresh document at http://example.com/ its policy texts and asks one
// question.
#include "DOMTestSupport.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/ExecutionContext.h"
#include "core/util/Cryptographic.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

using Policy = ContentSecurityPolicy;

// The fixture adds two helpers, so a case is only a list of policy texts, a question and the
// expected answer.
class ContentSecurityPolicyTest : public DOMFixture {
protected:
    // Each call builds a new document, so no directive carries over from one case to the next. The
    // texts go to a single policy object in list order, and an empty list leaves it without any
    // header.
    Policy* policyOf(const std::vector<std::string>& texts)
    {
        auto* fresh = new HTMLDocument(nullptr, ResourceURL::create(str("http://example.com/")), &instance());
        // The new document replaces the fixture's in the uncollectable roots block. That keeps it
        // and its policy visible to the collector for the length of the test, and makes document()
        // return it.
        roots->document = fresh;
        Policy* policy = fresh->executionContext()->contentSecurityPolicy();
        // Texts are delivered separately and not joined, so the pair "script-src *" and
        // "script-src 'none'" is two policies that must both agree. The expected answer there is a
        // refusal.
        for (const std::string& text : texts)
            policy->didReceiveHeader(String::fromUTF8(text), 1);
        return policy;
    }
    static ResourceURL* url(const char* text) { return ResourceURL::create(String::fromUTF8(text)); }
};

TEST_F(ContentSecurityPolicyTest, SourcesAreMatched)
{
    struct Case {
        std::vector<std::string> policies;
        // The question asked, which need not be named in the policy: "default-src 'none'" is asked
        // about images, scripts, styles, connections and frames and must refuse each of them.
        Policy::DirectiveType type;
        const char* url;
        bool allowed;
    };
    // The expectations that are easiest to get wrong: default-src does not reach base-uri or
    // form-action. A host without a scheme or port takes http on 80 and https on 443 but not 8080.
    // "*.b.c" stands for exactly one label, so a.b.c passes while b.c and a.x.b.c fail. A path
    // ending in a slash is a case-sensitive prefix, whereas the path of one file matches ONE.png
    // for one.png. "img-src http:" also admits https, but not the reverse.
    const Case cases[] = {
        { {}, Policy::ScriptSrc, "http://other.test/a.js", true },
        { { "" }, Policy::ImgSrc, "http://other.test/a.png", true },
        { { "default-src 'none'" }, Policy::ImgSrc, "http://example.com/a.png", false },
        { { "default-src 'none'" }, Policy::ScriptSrc, "http://example.com/a.js", false },
        { { "default-src 'none'" }, Policy::StyleSrc, "http://example.com/a.css", false },
        { { "default-src 'none'" }, Policy::ConnectSrc, "http://example.com/x", false },
        { { "default-src 'none'" }, Policy::FrameSrc, "http://example.com/f", false },
        { { "default-src 'none'" }, Policy::BaseURI, "http://other.test/", true },
        { { "default-src 'none'" }, Policy::FormAction, "http://other.test/", true },
        { { "default-src 'none'" }, Policy::ImgSrc, "about:blank", true },
        { { "img-src 'self'" }, Policy::ImgSrc, "http://EXAMPLE.com:80/p.png", true },
        { { "img-src 'self'" }, Policy::ImgSrc, "https://example.com/p.png", false },
        { { "img-src *" }, Policy::ImgSrc, "data:image/png;base64,AAAA", false },
        { { "img-src *" }, Policy::ImgSrc, "http://any.test/x.png", true },
        { { "img-src http:" }, Policy::ImgSrc, "https://any.test/x.png", true },
        { { "img-src https:" }, Policy::ImgSrc, "http://any.test/x.png", false },
        { { "connect-src api.test:*" }, Policy::ConnectSrc, "http://api.test:8123/", true },
        { { "connect-src api.test" }, Policy::ConnectSrc, "http://api.test/", true },
        { { "connect-src api.test" }, Policy::ConnectSrc, "HTTPS://API.TEST:443/", true },
        { { "connect-src api.test" }, Policy::ConnectSrc, "http://api.test:8080/", false },
        { { "img-src *.b.c" }, Policy::ImgSrc, "http://a.b.c/", true },
        { { "img-src *.b.c" }, Policy::ImgSrc, "http://b.c/", false },
        { { "img-src *.b.c" }, Policy::ImgSrc, "http://a.x.b.c/", false },
        { { "img-src cdn.test/img/" }, Policy::ImgSrc, "http://cdn.test/img/deep/x.png", true },
        { { "img-src cdn.test/img/" }, Policy::ImgSrc, "http://cdn.test/IMG/x.png", false },
        { { "img-src cdn.test/one.png" }, Policy::ImgSrc, "http://cdn.test/ONE.png", true },
        { { ";;img-src 'none',,script-src *" }, Policy::ImgSrc, "http://x.test/", false },
        { { "script-src *", "script-src 'none'" }, Policy::ScriptSrc, "http://x.test/a.js", false },
        { { "frame-src 'none'" }, Policy::FrameSrc, "http://x.test/", false },
        { { "img-src https://*:443/a'b" }, Policy::ImgSrc, "https://x.test/", false },
    };
    for (const Case& c : cases) {
        Policy* policy = policyOf(c.policies);
        // A failure prints only the first policy text, so the two-policy case shows up as
        // "script-src *".
        EXPECT_EQ(policy->allowSource(c.type, url(c.url)), c.allowed)
            << (c.policies.empty() ? "(none)" : c.policies[0]) << " / " << c.url;
    }
}

TEST_F(ContentSecurityPolicyTest, InlineNonceHashAndEval)
{
    // This must stay byte for byte the same as the content of the first hash case below, or the
    // digest no longer matches.
    std::string text = "alert(1)";
    Cryptographic digest(Cryptographic::HashSHA256);
    digest.update(Cryptographic::HashSHA256, text);
    // The source expression is the base64 digest with its algorithm prefix, inside the single
    // quotes that the policy syntax requires. Computing it here avoids a hard-coded digest.
    std::string hash = "'sha256-" + digest.digest(Cryptographic::DigestBase64) + "'";
    struct Case {
        std::string policy;
        const char* content;
        const char* nonce;
        bool allowed;
    };
    // A nonce in the policy switches 'unsafe-inline' off, so the second case fails without a nonce
    // and the third passes with one, whose surrounding spaces are ignored. Content is hashed
    // untrimmed: the trailing space in "alert(1) " is enough to refuse it. The last two cases show
    // that default-src governs inline scripts and style-src does not.
    const Case cases[] = {
        { "script-src 'unsafe-inline'", "x", nullptr, true },
        { "script-src 'nonce-abc' 'unsafe-inline'", "x", nullptr, false },
        { "script-src 'nonce-abc' 'unsafe-inline'", "x", " abc ", true },
        { "script-src 'nonce-abc'", "x", "abd", false },
        { "script-src " + hash, "alert(1)", nullptr, true },
        { "script-src " + hash, "alert(1) ", nullptr, false },
        { "default-src 'self'", "x", nullptr, false },
        { "style-src 'none'", "x", nullptr, true },
    };
    for (const Case& c : cases) {
        Policy* policy = policyOf({ c.policy });
        // A missing nonce goes in as a null String, and str is called only when there is text to
        // convert.
        EXPECT_EQ(policy->allowInline(Policy::ScriptSrc, str(c.content), c.nonce ? str(c.nonce) : nullptr), c.allowed)
            << c.policy << " / " << c.content;
    }
    // The nonce alone is enough here, since the policy lists no source that could match the URL.
    // Without the nonce the same URL is refused.
    EXPECT_TRUE(policyOf({ "script-src 'nonce-n'" })->allowNonceOrSource(Policy::ScriptSrc, str("n"), url("http://x.test/a.js")));
    EXPECT_FALSE(policyOf({ "script-src 'nonce-n'" })->allowNonceOrSource(Policy::ScriptSrc, nullptr, url("http://x.test/a.js")));
    EXPECT_FALSE(policyOf({ "script-src 'self'" })->allowEval(Policy::ScriptSrc));
    EXPECT_TRUE(policyOf({ "script-src 'self' 'unsafe-eval'" })->allowEval(Policy::ScriptSrc));
    // A policy with neither script-src nor default-src places no limit on eval, so the strict
    // img-src has no effect here.
    EXPECT_TRUE(policyOf({ "img-src 'none'" })->allowEval(Policy::ScriptSrc));
}

TEST_F(ContentSecurityPolicyTest, MalformedPoliciesParseWithoutHarm)
{
    std::string many;
    // The names are all different, so the parser meets 100,000 separate unknown directives and not
    // repeats of one.
    for (int i = 0; i < 100000; ++i)
        many += "unknown-" + std::to_string(i) + " x;";
    many += "img-src 'none'";
    // Besides sheer length, the texts cover unclosed quotes, a nonce cut off before its value,
    // misplaced dots and wildcards, and a port of twenty digits that does not fit in 64 bits.
    const std::vector<std::string> texts {
        many,
        ";",
        "img-src 'none",
        "script-src 'nonce-",
        "img-src \"'self\"; ; ,",
        std::string(50000, ';'),
        "img-src " + std::string(100000, '*'),
        "img-src a..b c. .d *x.y http:// :80 a:/ a:99999999999999999999/",
    };
    // The answers are dropped on purpose: the loop only requires that parsing and the three kinds
    // of query return for each text. Answers that matter are checked after it.
    for (const std::string& text : texts) {
        Policy* policy = policyOf({ text });
        policy->allowSource(Policy::ImgSrc, url("http://x.test/a.png"));
        policy->allowInline(Policy::ScriptSrc, str("x"), str("n"));
        policy->allowEval(Policy::ScriptSrc);
    }
    // The directive after the unknown ones is still seen.
    EXPECT_FALSE(policyOf({ many })->allowSource(Policy::ImgSrc, url("http://x.test/a.png")));
    // A half-quoted keyword is no keyword and no host: nothing is allowed.
    EXPECT_FALSE(policyOf({ "img-src 'none" })->allowSource(Policy::ImgSrc, url("http://x.test/a.png")));
}

} // namespace
