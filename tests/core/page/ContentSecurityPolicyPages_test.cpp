// Pages served with a content security policy header (or given one by a
// meta element): refused images make no request, refused scripts and
// styles do not run, and the page still loads.
#include "LoopbackPageFixture.h"

#include "core/dom/Text.h"
#include "core/page/WebView.h"

using namespace VexaTest;
using namespace Quendril;

namespace {

class ContentSecurityPolicyPagesTest : public LoopbackPageFixture {
protected:
    std::string textOf(const char* id) { return byId(id)->textContent()->toUTF8String(); }
};

TEST_F(ContentSecurityPolicyPagesTest, RefusedLoadsAreNeverRequested)
{
    HostCallbacksScope callbacks(this);
    writeFile("pic.png", "not really a picture");
    writeFile("other.png", "not really a picture");
    writeFile("page.html", "<!DOCTYPE html><img src=pic.png><p id=o>a</p>");
    ASSERT_TRUE(load(fileURL("page.html?csp=img-src%20'none'")));
    EXPECT_EQ(requestsFor("/files/pic.png"), 0u);

    // Without the header the same page asks for its image.
    writeFile("plain.html", "<!DOCTYPE html><img src=other.png>");
    ASSERT_TRUE(load(fileURL("plain.html")));
    EXPECT_TRUE(waitUntil([&] { return requestsFor("/files/other.png") == 1; }));
}

TEST_F(ContentSecurityPolicyPagesTest, APageThatForbidsEverythingStillLoads)
{
    HostCallbacksScope callbacks(this);
    writeFile("everything.png", "x");
    writeFile("everything.css", "p { font-size: 30px }");
    writeFile("everything.html",
        "<!DOCTYPE html><link rel=stylesheet href=everything.css><style>#o { font-size: 20px }</style>"
        "<img src=everything.png><p id=o>a</p><script>document.getElementById('o').textContent = 'b'</script>");
    ASSERT_TRUE(load(fileURL("everything.html?csp=default-src%20'none'")));
    EXPECT_EQ(requestsFor("/files/everything.png"), 0u);
    EXPECT_EQ(requestsFor("/files/everything.css"), 0u);
    onEngineThread([&] {
        EXPECT_EQ(textOf("o"), "a");
        EXPECT_EQ(fontSize("o"), "16px");
    });
}

TEST_F(ContentSecurityPolicyPagesTest, MetaPoliciesApplyToWhatFollows)
{
    HostCallbacksScope callbacks(this);
    writeFile("late.png", "x");
    writeFile("meta.html",
        "<!DOCTYPE html><meta http-equiv=content-security-policy content=\"img-src 'none'\">"
        "<img src=late.png><p id=o>a</p>");
    ASSERT_TRUE(load(fileURL("meta.html")));
    EXPECT_EQ(requestsFor("/files/late.png"), 0u);
}

} // namespace
