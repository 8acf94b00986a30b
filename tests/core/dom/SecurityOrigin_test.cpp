/*
 * Checks the origin derived from a URL and the per-document context that carries it. Origins are
 * built from URL strings and compared by strict origin, by domain and by whether a history entry
 * may be rewritten from one URL to the other. The context tests then read the document's URL,
 * origin and base URL and follow its lists of resource requests.
 */
#include "DOMTestSupport.h"

#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"

using namespace DOMTest;

namespace {

class SecurityOriginTest : public DOMFixture {
public:
    // A null argument yields an origin without a URL. That differs from about:blank, which is
    // opaque too but still has a URL to compare.
    static SecurityOrigin* origin(const char* url)
    {
        return SecurityOrigin::create(url ? ResourceURL::create(String::fromUTF8(url)) : nullptr);
    }
};

TEST_F(SecurityOriginTest, SerialisationAndDomain)
{
    // The domain drops subdomains and port, so a.b.example.com:8080 gives example.com, while the
    // serialised form keeps both. A host of one label, such as localhost, is its own domain.
    // Opaque origins all serialise as "null" and have no domain.
    struct {
        const char* url;
        bool opaque;
        const char* serialised;
        const char* domain; // null: none
    } cases[] = {
        { nullptr, true, "null", nullptr },
        { "file:///tmp/a.html", true, "null", nullptr },
        { "data:text/plain,x", true, "null", nullptr },
        { "about:blank", true, "null", nullptr },
        { "http://a.b.example.com:8080/x", false, "http://a.b.example.com:8080", "example.com" },
        { "https://localhost/", false, "https://localhost", "localhost" },
    };
    for (const auto& entry : cases) {
        SecurityOrigin* o = origin(entry.url);
        EXPECT_EQ(o->isOpaque(), entry.opaque) << (entry.url ? entry.url : "null");
        EXPECT_EQ(o->toString()->toUTF8String(), entry.serialised);
        if (entry.domain)
            EXPECT_EQ(o->domain()->toUTF8String(), entry.domain);
        else
            EXPECT_EQ(o->domain(), nullptr);
    }
}

TEST_F(SecurityOriginTest, SameOriginAndSameOriginDomain)
{
    struct {
        const char* a;
        const char* b;
        bool sameOrigin;
        bool sameOriginDomain;
    } cases[] = {
        { "http://example.com/a", "http://example.com/b?q", true, true },
        { "http://www.example.com:81/", "http://cdn.example.com:82/", false, true },
        { "https://example.com/", "http://example.com/", false, false },
        { "http://example.com/", "http://example.com:8080/", false, true },
        { "file:///a", "data:text/plain,x", true, false },
        { "http://example.com/", "about:blank", false, false },
    };
    for (const auto& entry : cases) {
        SecurityOrigin* a = origin(entry.a);
        SecurityOrigin* b = origin(entry.b);
        EXPECT_EQ(a->isSameOrigin(b), entry.sameOrigin) << entry.a << " " << entry.b;
        // Swapping the sides must not change the answer, including when only one of them is
        // opaque.
        EXPECT_EQ(b->isSameOrigin(a), entry.sameOrigin) << entry.b << " " << entry.a;
        EXPECT_EQ(a->isSameOriginDomain(b), entry.sameOriginDomain) << entry.a << " " << entry.b;
    }
    // An opaque origin has no domain to match, so it equals only itself here; the file and data
    // pair above gives false.
    SecurityOrigin* opaque = origin("about:blank");
    EXPECT_TRUE(opaque->isSameOriginDomain(opaque));
}

TEST_F(SecurityOriginTest, HistoryRewriteCheck)
{
    // With an http URL, path, query and fragment may all change as long as the origin stays the
    // same. For a file URL the path must stay and only the query may differ. The about:blank row
    // allows just the identical URL, and since each side is a separate object, that answer rests
    // on the URLs and not on pointer identity.
    struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        { "http://example.com/a?x", "http://example.com/b?y#z", true },
        { "http://example.com/a", "https://example.com/a", false },
        { "http://example.com/a", "http://other.com/a", false },
        { "file:///tmp/a.html", "file:///tmp/a.html?q", true },
        { "file:///tmp/a.html", "file:///tmp/b.html", false },
        { "data:text/plain,x", "about:blank", false },
        { "about:blank", "about:blank", true },
        { "about:blank", "about:blank?q", false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(origin(entry.from)->canRewriteURLTo(origin(entry.to)), entry.allowed)
            << entry.from << " -> " << entry.to;
    // An origin without a URL never allows a rewrite, nor is it a target.
    EXPECT_FALSE(origin(nullptr)->canRewriteURLTo(origin("about:blank")));
    EXPECT_FALSE(origin("about:blank")->canRewriteURLTo(origin(nullptr)));
}

class ExecutionContextTest : public DOMFixture { };

TEST_F(ExecutionContextTest, AnswersForItsDocument)
{
    ExecutionContext* context = document()->executionContext();
    EXPECT_EQ(context->document(), document());
    EXPECT_EQ(context->kind(), 1);
    EXPECT_EQ(context->scriptBindingInstance(), &instance());
    EXPECT_EQ(context->urlString()->toUTF8String(), "http://example.com/");
    EXPECT_EQ(context->securityOrigin()->toString()->toUTF8String(), "http://example.com");
    EXPECT_GT(context->timeOrigin(), 0u);
    EXPECT_EQ(context->webView(), nullptr);

    // The document starts with its own URL as base URL.
    EXPECT_EQ(context->baseURL()->urlString()->toUTF8String(), "http://example.com/");
    // No referrer reads as the empty string; no base URL as a new
    // about:blank URL on each call.
    EXPECT_EQ(context->referrer()->toUTF8String(), "");
    // Built like the document's own context but never given a base URL, so the fallback can be
    // seen.
    auto* bare = new ExecutionContext(
        nullptr, &instance(), context->url(), String::fromASCII("UTF-8"), document(), 1);
    // The fallback is not stored: two calls return different objects with the same URL. Callers
    // must not compare these pointers or expect a change to one to persist.
    ResourceURL* first = bare->baseURL();
    ResourceURL* second = bare->baseURL();
    EXPECT_EQ(first->urlString()->toUTF8String(), "about:blank");
    EXPECT_NE(first, second);
    ResourceURL* base = ResourceURL::create(str("http://example.com/base/"));
    // Once set, the very same object comes back, unlike the fallback.
    context->setBaseURL(base);
    EXPECT_EQ(context->baseURL(), base);
}

TEST_F(ExecutionContextTest, RequestBookkeeping)
{
    ExecutionContext* context = document()->executionContext();
    // Plain memory stands in for real requests, which works only while the context treats them as
    // bare pointers and never looks inside.
    auto* one = reinterpret_cast<ResourceRequest*>(GC_MALLOC(16));
    auto* two = reinterpret_cast<ResourceRequest*>(GC_MALLOC(16));
    context->addResourceRequest(one);
    context->addResourceRequest(two);
    // Duplicates are kept and a removal takes out just the first match: one, two, one becomes two,
    // one. That explains the size of 2 with the second request in front.
    context->addResourceRequest(one);
    context->removeResourceRequest(one);
    // A fatal check, because the next line indexes the list.
    ASSERT_EQ(context->resourceRequests().size(), 2u);
    EXPECT_EQ(context->resourceRequests()[0], two);

    // Two active sends need two removals.
    context->addActiveResourceRequest(one);
    context->addActiveResourceRequest(one);
    context->removeActiveResourceRequest(one);
    EXPECT_EQ(context->activeSendCount(one), 1u);
    context->removeActiveResourceRequest(one);
    EXPECT_EQ(context->activeSendCount(one), 0u);
    context->addActiveResourceRequest(two);
    // Clearing drops the counts at once, without matching removals.
    context->clearActiveResourceRequests();
    EXPECT_EQ(context->activeSendCount(two), 0u);
}

} // namespace
