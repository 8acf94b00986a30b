// Meta, base, iframe and object elements in pages loaded into a view: the
// transparent-background request, the base URL, child browsing contexts
// with their names, load events, body margins and framing refusals, object
// placeholders, and the load or error event of images, with the CORS check
// of crossorigin ones.
#include "LoopbackPageFixture.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLBaseElement.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLLinkElement.h"
#include "core/html/HTMLMetaElement.h"
#include "core/html/HTMLObjectElement.h"
#include "core/html/HTMLObjectElementContent.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Color.h"
#include "platform/url/ResourceURL.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

using namespace VexaTest;
using namespace Quendril;

namespace {

// Tests load a page, then create elements in it or read it on the engine thread, and check what
// the document, its child contexts, the painted pixels, the log or the server's request log show.
// Loads finish later, so listeners write tagged entries to a journal, waitUntil polls it or the
// engine's state, and results are read back in a further onEngineThread call. Where several
// requests share a test, a distinct n= query lets each be found in the server's log. The elements
// belong to the document shown at that moment, so a load has to come before make().
class HeadAndFrameElementsTest : public LoopbackPageFixture {
protected:
    // Creates the element in the current document without inserting it, so a test decides which
    // attributes and listeners are in place before insertion and which changes come after it.
    Element* make(const char* name) { return document()->createElement(String::fromASCII(name)); }
    uint32_t transparentRequests() { return document()->transparentBackgroundRequestCount(); }
};

TEST_F(HeadAndFrameElementsTest, MetaRequestsATransparentBackgroundWhileItMatches)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    struct Case {
        const char* name;
        const char* content;
        bool requests;
    };
    // The first two rows show that both spellings of the name count and that name and content
    // match in either case, "YeS" included. The last shows that the start of the name alone is not
    // enough.
    const Case cases[] = {
        { "corra-transparent-background", "yes", true },
        { "CORRA-Widget-Transparent-Background", "YeS", true },
        { "corra-transparent-background", "no", false },
        { "corra-transparent", "yes", false },
    };
    onEngineThread([&] {
        // This is the html element, not the head: a meta appended directly under it counts too.
        Element* head = document()->documentElement();
        for (const Case& c : cases) {
            Element* meta = make("meta");
            meta->setAttribute("name", String::fromASCII(c.name));
            meta->setAttribute("content", String::fromASCII(c.content));
            head->appendChild(meta);
            // The count is read in the same engine-thread call as the insertion, so the request
            // has to register at once, not at the next style or paint pass.
            EXPECT_EQ(transparentRequests(), c.requests ? 1u : 0u) << c.name << " " << c.content;
            head->removeChild(meta);
            // The removed element's request ends with it.
            EXPECT_EQ(transparentRequests(), 0u) << c.name;
        }
        // Two requests count twice; a script-set content ends one although
        // its attribute still says yes.
        auto* first = static_cast<HTMLMetaElement*>(make("meta"));
        auto* second = static_cast<HTMLMetaElement*>(make("meta"));
        // Both attributes are set before the insertion here, so each meta already matches when it
        // enters the tree and the count goes from 0 to 2.
        for (HTMLMetaElement* meta : { first, second }) {
            meta->setAttribute("name", String::fromASCII("corra-transparent-background"));
            meta->setAttribute("content", String::fromASCII("yes"));
            head->appendChild(meta);
        }
        EXPECT_EQ(transparentRequests(), 2u);
        first->setContent(String::fromASCII("no"));
        EXPECT_EQ(transparentRequests(), 1u);
        EXPECT_TRUE(first->getAttribute("content")->equals("yes"));
        // Renaming the second meta while it stays in the tree drops the last request, so an
        // attribute change is matched again just as insertion and removal are.
        second->setAttribute("name", String::fromASCII("x"));
        EXPECT_EQ(transparentRequests(), 0u);
        // Outside a shown document a meta requests nothing.
        Document* detached = document()->implementation()->createHTMLDocument(String::fromASCII("x"));
        Element* elsewhere = detached->createElement(String::fromASCII("meta"));
        elsewhere->setAttribute("name", String::fromASCII("corra-transparent-background"));
        elsewhere->setAttribute("content", String::fromASCII("yes"));
        detached->head()->appendChild(elsewhere);
        // The count is asked of the detached document itself, because transparentRequests() reads
        // only the shown one and would miss a request registered here.
        EXPECT_EQ(detached->transparentBackgroundRequestCount(), 0u);
    });
}

TEST_F(HeadAndFrameElementsTest, ATransparentPageClearsEveryPixel)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<meta name=corra-transparent-background content=YES>");
    // The render target and an opaque background colour are set before the load, so clear pixels
    // afterwards come from the page's meta and not from a view that had no colour to draw.
    onEngineThread([&] {
        giveTarget();
        view->setBackgroundColor(Color::rgba(0, 128, 255, 255));
    });
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        // Without a full repaint the pass could leave areas it considers up to date untouched, and
        // the pixel count would then not speak for the whole surface.
        view->setNeedsFullRepainting();
        EXPECT_TRUE(view->rendering(true).rendered);
    });
    // Zero is a pixel whose channels are all clear, alpha included. The count has to equal the
    // size of the buffer, so a single pixel left in the background colour fails.
    EXPECT_EQ(countPixels(0u), pixels.size());
}

TEST_F(HeadAndFrameElementsTest, MetaSetsContentLanguageAndReferrerPolicy)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    onEngineThread([&] {
        Element* root = document()->documentElement();
        Element* language = make("meta");
        language->setAttribute("content", String::fromASCII("de"));
        // The meta enters the tree with only its content. The http-equiv that follows is what
        // makes it apply, which shows that a late attribute change on an inserted meta takes
        // effect.
        root->appendChild(language);
        language->setAttribute("http-equiv", String::fromASCII("Content-Language"));
        ASSERT_TRUE(document()->contentLanguage());
        EXPECT_EQ(document()->contentLanguage()->toUTF8String(), "de");
        Element* referrer = make("meta");
        referrer->setAttribute("name", String::fromASCII("referrer"));
        referrer->setAttribute("content", String::fromASCII("no-referrer"));
        EXPECT_EQ(document()->referrerPolicy(), ReferrerPolicyNoReferrer);
    });
}

// Image requests send the referrer the element's referrerpolicy gives, else
// the page's policy; a no-referrer meta drops it.
TEST_F(HeadAndFrameElementsTest, ImagesSendTheReferrerThePoliciesGive)
{
    HostCallbacksScope callbacks(this);
    std::ifstream file(std::string(VEXA_IMAGE_FIXTURES_DIR) + "/q.png", std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    writeFile("q.png", png);
    writeFile("page.html", "<!DOCTYPE html><p>page");
    ASSERT_TRUE(load(fileURL("page.html")));
    std::string page = fileURL("page.html");
    // Loads one image and waits for its load event, so its request is already in the server's log
    // before a later step changes the page's policy. The tag serves twice, as the journal entry's
    // label and as the n= value the log is searched for.
    auto request = [&](const char* tag, const char* policy) {
        onEngineThread([&] {
            Element* image = make("img");
            listen(image, "load", tag);
            if (policy)
                image->setAttribute("referrerpolicy", String::fromASCII(policy));
            image->setAttribute("src", String::fromUTF8(fileURL("q.png?n=") + tag));
            document()->body()->appendChild(image);
        });
        // A failed ASSERT returns from this lambda only, not from the test. A request that never
        // came is then caught again by the search of the log below.
        ASSERT_TRUE(waitUntil([&] { return journalHas(std::string(tag) + " load"); })) << tag;
    };
    // These two run before the meta exists: the first under the page's default policy, the second
    // with the element's own no-referrer.
    request("default", nullptr);
    request("attribute", "no-referrer");
    onEngineThread([&] {
        Element* meta = make("meta");
        meta->setAttribute("name", String::fromASCII("referrer"));
        meta->setAttribute("content", String::fromASCII("no-referrer"));
        document()->head()->appendChild(meta);
    });
    // The same kind of image as "default", with no attribute of its own. Only the meta inserted in
    // between can make its Referer disappear.
    request("meta", nullptr);
    // The no-referrer meta is still in the page, so a Referer here proves that the element's
    // attribute overrides the page's policy.
    request("origin", "origin");
    std::string log = fetchLog(server.get());
    // Each expected header ends in a line break so that the whole value has to match. Without it,
    // the bare origin would also be found at the start of a longer page address.
    const std::pair<const char*, std::string> cases[] = {
        { "default", "Referer: " + page + "\r\n" },
        { "attribute", "" },
        { "meta", "" },
        { "origin", "Referer: " + server->url("") + "\r\n" },
    };
    for (const auto& c : cases) {
        // The space after the tag is the one that follows the address in the request line. From
        // there the block runs to the blank line that ends the headers, so another request's
        // Referer cannot be mistaken for this one's.
        size_t at = log.find(std::string("?n=") + c.first + " ");
        ASSERT_NE(at, std::string::npos) << c.first;
        std::string block = log.substr(at, log.find("\r\n\r\n", at) - at);
        // An empty text stands for "no such header". It needs its own branch, since searching for
        // an empty string always succeeds and would prove nothing.
        if (c.second.empty())
            EXPECT_EQ(block.find("Referer:"), std::string::npos) << c.first << "\n" << block;
        else
            EXPECT_NE(block.find(c.second), std::string::npos) << c.first << "\n" << block;
    }
}

TEST_F(HeadAndFrameElementsTest, BaseElementsMoveTheBaseURL)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<!DOCTYPE html><p id=t>");
    writeFile("x/a.css", "#t { font-size: 20px }");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        auto baseURL = [&] { return document()->executionContext()->baseURL()->urlString()->toUTF8String(); };
        auto* base = static_cast<HTMLBaseElement*>(make("base"));
        // With no href attribute the property gives the page's own address.
        EXPECT_EQ(base->href()->toUTF8String(), fileURL("page.html"));
        // The spaces around the value are stripped before it is resolved, and resolving already
        // works while the element is outside the tree.
        base->setAttribute("href", String::fromASCII("  /x  "));
        EXPECT_EQ(base->href()->toUTF8String(), server->url("/x"));
        document()->head()->appendChild(base);
        EXPECT_EQ(baseURL(), server->url("/x"));
        // Changing an inserted base's href moves the document's base URL.
        base->setAttribute("href", String::fromASCII("/files/x/"));
        // The slash at the end matters: a.css resolves to /files/x/a.css against this base, but
        // would resolve to /a.css against the earlier /x.
        EXPECT_EQ(baseURL(), server->url("/files/x/"));
        auto* link = static_cast<HTMLLinkElement*>(make("link"));
        link->setAttribute("rel", String::fromASCII("stylesheet"));
        link->setAttribute("href", String::fromASCII("a.css"));
        document()->head()->appendChild(link);
        auto* frame = static_cast<HTMLIFrameElement*>(make("iframe"));
        frame->setAttribute("src", String::fromASCII("a.css"));
        document()->body()->appendChild(frame);
        ASSERT_TRUE(frame->childContext());
        // The child's document has its resolved address within the same engine-thread call as the
        // insertion, so the new base was already used there and no reply needs to be awaited.
        EXPECT_EQ(frame->childContext()->document()->URL()->toUTF8String(), fileURL("x/a.css"));
    });
    // The page sets no size of its own, so 20px can only come from x/a.css, fetched through the
    // moved base. The sheet arrives later, hence the polling.
    ASSERT_TRUE(waitUntil([&] {
        std::string size;
        onEngineThread([&] { size = fontSize("t"); });
        return size == "20px";
    }));
}

TEST_F(HeadAndFrameElementsTest, FramesGetChildContextsAndFireLoadAfterTheirChild)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    HTMLIFrameElement* blank = nullptr;
    HTMLIFrameElement* srcdoc = nullptr;
    onEngineThread([&] {
        blank = static_cast<HTMLIFrameElement*>(make("iframe"));
        document()->documentElement()->appendChild(blank);
        // A frame with neither src nor srcdoc has its child context and an about:blank document as
        // soon as it is inserted, before the engine thread does anything else.
        ASSERT_TRUE(blank->childContext());
        EXPECT_EQ(blank->childContext()->owner(), blank);
        EXPECT_EQ(blank->childContext()->parent(), view->mainContext());
        EXPECT_EQ(blank->contentDocument()->URL()->toUTF8String(), "about:blank");

        srcdoc = static_cast<HTMLIFrameElement*>(make("iframe"));
        // Both attributes are set so that the address checked below tells which one won: srcdoc is
        // loaded as a data: address of its own text and src is ignored.
        srcdoc->setAttribute("src", String::fromASCII("data:text/html,<p>src"));
        srcdoc->setAttribute("srcdoc", String::fromUTF8("<p id=p>caf\xC3\xA9"));
        listen(srcdoc, "load", "iframe");
        document()->documentElement()->appendChild(srcdoc);
        ASSERT_TRUE(srcdoc->contentDocument());
        EXPECT_EQ(srcdoc->contentDocument()->URL()->toUTF8String(),
            "data:text/html;charset=utf-8;base64,PHAgaWQ9cD5jYWbDqQ==");
    });
    ASSERT_TRUE(waitUntil([&] { return journalHas("iframe load"); }));
    // The exact list, not just the presence of the entry, shows that the load event had fired once
    // by then.
    EXPECT_EQ(entries(), (std::vector<std::string> { "iframe load" }));
    onEngineThread([&] {
        // The child's load sequence ran before its owner heard of it.
        EXPECT_EQ(srcdoc->contentDocument()->readyState(), Document::ReadyStateComplete);
        EXPECT_EQ(dumpTree(srcdoc->contentDocument()),
            "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       id=\"p\"\n|       \"caf\xC3\xA9\"\n");
        // An empty srcdoc detaches the child without falling back to src.
        srcdoc->setAttribute("srcdoc", String::emptyString);
        EXPECT_FALSE(srcdoc->childContext());
        // Removal detaches too.
        blank->parentNode()->removeChild(blank);
        EXPECT_FALSE(blank->childContext());
        EXPECT_FALSE(blank->contentDocument());
        // Both ways of detaching have to lower the count. The srcdoc frame is still in the tree
        // without a child, the blank one is out of it, and neither is counted any more.
        EXPECT_EQ(view->mainContext()->frameCount(), 0u);
    });
}

TEST_F(HeadAndFrameElementsTest, FramesNameTheirChildAndGiveItsBodyMargins)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    HTMLIFrameElement* frame = nullptr;
    onEngineThread([&] {
        frame = static_cast<HTMLIFrameElement*>(make("iframe"));
        frame->setAttribute("name", String::fromASCII("first"));
        frame->setAttribute("marginwidth", String::fromASCII("5"));
        frame->setAttribute("srcdoc", String::fromASCII("<p>x"));
        listen(frame, "load", "iframe");
        document()->documentElement()->appendChild(frame);
        ASSERT_TRUE(frame->childContext());
        EXPECT_EQ(frame->childContext()->name()->toUTF8String(), "first");
    });
    ASSERT_TRUE(waitUntil([&] { return journalHas("iframe load"); }));
    // Gives one side of the child's body margin in px, or -1 for a length that is not fixed, which
    // no check expects. Style is resolved first because the attributes change between calls and
    // the old computed style would still hold the old margin. Call it on the engine thread.
    auto bodyMargin = [&](int side) {
        Document* child = frame->contentDocument();
        child->browsingContext()->resolveStyleIfNeeded();
        Length margin = child->body()->computedStyle()->marginSide(side);
        return margin.type() == Length::Fixed ? margin.value() : -1.0f;
    };
    onEngineThread([&] {
        // The frame is already loaded, so this checks that a new name reaches the existing child
        // context and not only one created later.
        frame->setAttribute("name", String::fromASCII("second"));
        EXPECT_EQ(frame->childContext()->name()->toUTF8String(), "second");
        // Left and right from marginwidth, top and bottom the default.
        EXPECT_EQ(bodyMargin(3), 5);
        EXPECT_EQ(bodyMargin(1), 5);
        EXPECT_EQ(bodyMargin(0), 8);
        // Fractions are kept, and a unit after the number is passed over: "2.5" gives 2.5 and
        // "3px" gives 3. The attributes are set on the frame but restyle the body inside it,
        // without a reload.
        frame->setAttribute("marginheight", String::fromASCII("2.5"));
        frame->setAttribute("marginwidth", String::fromASCII("3px"));
        EXPECT_EQ(bodyMargin(0), 2.5);
        EXPECT_EQ(bodyMargin(2), 2.5);
        EXPECT_EQ(bodyMargin(3), 3);
    });
}

TEST_F(HeadAndFrameElementsTest, TheBodysOwnMarginAttributesGiveItsMargins)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    // One set of attributes for the body, with the margin expected on left and right and the one
    // expected on top and bottom. For the horizontal axis marginwidth is read first, then
    // leftmargin, then rightmargin: "-4" does not read, so leftmargin's 6 is used. For the
    // vertical one "abc" does not read, topmargin's 8 does, and bottommargin's 2 is never reached.
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;
        float horizontal;
        float vertical;
    };
    // The first text that reads wins for its axis; the default is 8 px.
    const Case cases[] = {
        { { { "leftmargin", "10" } }, 10, 8 },
        { { { "leftmargin", "10" }, { "marginwidth", "0" } }, 0, 8 },
        { { { "rightmargin", "7" } }, 7, 8 },
        { { { "marginwidth", "-4" }, { "leftmargin", "6" } }, 6, 8 },
        { { { "marginheight", "abc" }, { "topmargin", "8" }, { "bottommargin", "2" } }, 8, 8 },
        { { { "bottommargin", "3" } }, 8, 3 },
        { { { "topmargin", "50%" } }, 8, 8 },
    };
    onEngineThread([&] {
        Element* body = document()->body();
        ASSERT_TRUE(body);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.attributes[0].first);
            // The cases share one body, so all six attributes are cleared first. A marginwidth
            // left over from an earlier case would win over the leftmargin of a later one.
            for (const char* name : { "marginwidth", "leftmargin", "rightmargin", "marginheight", "topmargin",
                     "bottommargin" })
                body->removeAttribute(String::fromASCII(name));
            for (const auto& attribute : c.attributes)
                body->setAttribute(attribute.first, String::fromASCII(attribute.second));
            // Computed style does not follow the attributes until it is resolved, so the style is
            // fetched only after this call.
            document()->browsingContext()->resolveStyleIfNeeded();
            ComputedStyle* style = body->computedStyle();
            // Sides: 0 top, 1 right, 2 bottom, 3 left.
            EXPECT_EQ(style->marginSide(3).value(), c.horizontal);
            // Both sides of an axis take the same value even when the attribute names only one of
            // them: rightmargin 7 alone also gives a left margin of 7.
            EXPECT_EQ(style->marginSide(1).value(), c.horizontal);
            EXPECT_EQ(style->marginSide(0).value(), c.vertical);
            EXPECT_EQ(style->marginSide(2).value(), c.vertical);
        }
    });

    // In a frame, the frame element's attribute comes first.
    HTMLIFrameElement* frame = nullptr;
    onEngineThread([&] {
        frame = static_cast<HTMLIFrameElement*>(make("iframe"));
        frame->setAttribute("marginwidth", String::fromASCII("5"));
        frame->setAttribute("srcdoc", String::fromASCII("<body leftmargin=20 topmargin=4><p>x"));
        listen(frame, "load", "iframe");
        document()->documentElement()->appendChild(frame);
    });
    ASSERT_TRUE(waitUntil([&] { return journalHas("iframe load"); }));
    onEngineThread([&] {
        Document* child = frame->contentDocument();
        child->browsingContext()->resolveStyleIfNeeded();
        ComputedStyle* style = child->body()->computedStyle();
        // The frame's marginwidth of 5 beats the body's leftmargin of 20. The frame has no
        // marginheight, so on the vertical axis the body's topmargin of 4 still counts.
        EXPECT_EQ(style->marginSide(3).value(), 5);
        EXPECT_EQ(style->marginSide(0).value(), 4);
    });
}

TEST_F(HeadAndFrameElementsTest, ImagesReportLoadOrErrorOnce)
{
    HostCallbacksScope callbacks(this);
    std::ifstream file(std::string(VEXA_IMAGE_FIXTURES_DIR) + "/a.png", std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unreadable fixture gives an empty string. Stopping here keeps that from showing up later
    // as an error event on the image that should load.
    ASSERT_FALSE(png.empty());
    writeFile("a.png", png);
    writeFile("text.png", "not an image at all");
    ASSERT_TRUE(load("about:blank"));
    onEngineThread([&] {
        // Three outcomes: an image that decodes, an address with no file behind it, and a file
        // that arrives but does not decode. The last has to report an error although its request
        // succeeds.
        const char* const cases[][2] = { { "good", "a.png" }, { "missing", "missing.png" }, { "text", "text.png" } };
        for (const auto& c : cases) {
            Element* image = make("img");
            // Each image listens for both events, so one that fires the wrong event, or both,
            // shows up in the list.
            listen(image, "load", c[0]);
            listen(image, "error", c[0]);
            image->setAttribute("src", String::fromUTF8(fileURL(c[1])));
            document()->documentElement()->appendChild(image);
        }
    });
    // Waiting for at least three, not exactly three, lets a surplus event through to the
    // comparison below, where it fails with the full list printed.
    ASSERT_TRUE(waitUntil([&] { return entries().size() >= 3; }));
    std::vector<std::string> heard = entries();
    // The replies may arrive in any order, so the entries are sorted before they are compared.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string> { "good load", "missing error", "text error" }));
}

// Images from another origin: without crossorigin they load with the
// page's cookies; with it the reply must pass the CORS check, anonymous
// requests carry no cookies and use-credentials ones need the exact origin
// and Access-Control-Allow-Credentials.
TEST_F(HeadAndFrameElementsTest, CrossOriginImagesRunTheCORSCheckOnlyWhenAsked)
{
    HostCallbacksScope callbacks(this);
    // The second server has the same host and differs only in its port. That is enough for another
    // origin, while cookies, which ignore the port, are shared.
    LoopbackServer other(LoopbackServer::Mode::Http);
    ASSERT_TRUE(other.isRunning());
    std::ifstream file(std::string(VEXA_IMAGE_FIXTURES_DIR) + "/q.png", std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    writeFile("q.png", png, &other);
    std::string escaped;
    // Every byte of the image is written as %XX so that it can travel in the query as the reply's
    // body, where a raw & or zero byte would cut it short. The byte 0x89 becomes "%89"; the
    // buffer's four chars hold the sign, two digits and the terminator. The loop variable is
    // unsigned because a negative char would print as more than two digits.
    for (unsigned char byte : png) {
        char hex[4];
        snprintf(hex, sizeof hex, "%%%02X", byte);
        escaped += hex;
    }
    // Both servers listen on 127.0.0.1, so a cookie set by one goes to both.
    ASSERT_TRUE(load(server->url("/set-cookie?c=k=v")));
    writeFile("page.html", "<!DOCTYPE html><p>page");
    ASSERT_TRUE(load(fileURL("page.html")));
    std::string origin = server->url("");
    // Gives an address on the other server that answers with the image and the given extra
    // headers. The n= value plays no part in the reply and only marks the request in the log.
    auto reply = [&](const char* tag, const std::string& headers) {
        return other.url("/page?n=" + std::string(tag) + "&h=Content-Type:image/png" + headers + "&b=" + escaped);
    };
    // One image: its crossorigin value, the event it should fire, and whether its request should
    // carry the cookie. A null crossorigin leaves the attribute off, while an empty one sets it
    // and means anonymous, so the two rows with the plain file end differently.
    struct Case {
        const char* label;
        const char* crossorigin;
        std::string src;
        const char* event;
        bool cookie;
    };
    const Case cases[] = {
        { "plain", nullptr, other.url("/files/q.png?n=plain"), "load", true },
        { "anonymous unallowed", "", other.url("/files/q.png?n=unallowed"), "error", false },
        { "anonymous", "anonymous", reply("anonymous", "&h=Access-Control-Allow-Origin:*"), "load", false },
        { "credentials to any", "use-credentials", reply("any", "&h=Access-Control-Allow-Origin:*"), "error", true },
        { "credentials", "use-credentials",
            reply("credentials", "&h=Access-Control-Allow-Origin:" + origin + "&h=Access-Control-Allow-Credentials:true"),
            "load", true },
    };
    onEngineThread([&] {
        for (const Case& c : cases) {
            Element* image = make("img");
            listen(image, "load", c.label);
            listen(image, "error", c.label);
            if (c.crossorigin)
                image->setAttribute("crossorigin", String::fromASCII(c.crossorigin));
            image->setAttribute("src", String::fromUTF8(c.src));
            document()->body()->appendChild(image);
        }
    });
    // Each image should report one event, so five entries mean that all requests have been
    // answered and the log is complete.
    ASSERT_TRUE(waitUntil([&] { return entries().size() >= std::size(cases); }));
    std::string log = fetchLog(&other);
    for (const Case& c : cases) {
        EXPECT_TRUE(journalHas(std::string(c.label) + " " + c.event)) << c.label;
        // Takes the text after n= up to the next & or the end of the address: "/page?n=any&h=..."
        // gives "any", and "?n=plain" gives "plain", as substr with npos keeps the rest.
        std::string tag = c.src.substr(c.src.find("n=") + 2);
        tag = tag.substr(0, tag.find('&'));
        size_t request = log.find("n=" + tag);
        ASSERT_NE(request, std::string::npos) << c.label;
        size_t end = log.find("\r\n\r\n", request);
        std::string block = log.substr(request, end == std::string::npos ? std::string::npos : end - request);
        // The cookie is checked apart from the event, because the two can disagree: "credentials
        // to any" sends its cookie and still ends in an error, since a wildcard origin does not
        // satisfy a request with credentials.
        EXPECT_EQ(block.find("Cookie: k=v") != std::string::npos, c.cookie) << c.label << "\n" << block;
    }
}

TEST_F(HeadAndFrameElementsTest, FramingRefusalsLeaveAnEmptyHiddenChild)
{
    HostCallbacksScope callbacks(this);
    LogCapture log;
    LoopbackServer other(LoopbackServer::Mode::Http);
    ASSERT_TRUE(other.isRunning());
    writeFile("page.html", "<!DOCTYPE html><p>page");
    ASSERT_TRUE(load(fileURL("page.html")));
    struct Case {
        const char* label;
        std::string src;
        bool blocked;
    };
    // The header's value is matched in either case, as the lower-case row shows. The two
    // sameorigin rows differ only in the server that answers, which alone decides whether the
    // frame is refused.
    const Case cases[] = {
        { "deny", server->url("/page?h=X-Frame-Options:DENY&b=<p>x"), true },
        { "sameorigin here", server->url("/page?h=X-Frame-Options:sameorigin&b=<p>x"), false },
        { "sameorigin elsewhere", other.url("/page?h=X-Frame-Options:SAMEORIGIN&b=<p>x"), true },
        { "none", other.url("/page?b=<p>x"), false },
    };
    std::vector<HTMLIFrameElement*> frames;
    onEngineThread([&] {
        for (const Case& c : cases) {
            auto* frame = static_cast<HTMLIFrameElement*>(make("iframe"));
            frame->setAttribute("src", String::fromUTF8(c.src));
            listen(frame, "load", c.label);
            document()->body()->appendChild(frame);
            frames.push_back(frame);
        }
    });
    // Refused frames fire load as well, so the wait is for all four and the event does not tell a
    // refusal from a success.
    ASSERT_TRUE(waitUntil([&] { return entries().size() == std::size(cases); }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        onEngineThread([&] {
            HTMLIFrameElement* frame = frames[i];
            EXPECT_EQ(frame->accessBlocked(), cases[i].blocked) << cases[i].label;
            EXPECT_EQ(frame->contentDocument() == nullptr, cases[i].blocked) << cases[i].label;
            // A refused frame still has a child context, and the document in it is reached that
            // way because contentDocument() gives null. The dump prints text in quotes, so "x" is
            // found only where the reply's body was really shown.
            Document* child = frame->childContext()->document();
            EXPECT_EQ(dumpTree(child).find("\"x\"") == std::string::npos, cases[i].blocked) << cases[i].label;
        });
    }
    // One line for each refused frame: "deny" and "sameorigin elsewhere".
    EXPECT_EQ(log.linesContaining("refused to display").size(), 2u);
}

// A frame's document is checked again where a redirect took it: a
// frame-src policy that allows the first address but not the last leaves
// the frame empty and tells the framing page.
TEST_F(HeadAndFrameElementsTest, FrameSourcePolicyHoldsAfterARedirect)
{
    HostCallbacksScope callbacks(this);
    LoopbackServer other(LoopbackServer::Mode::Http);
    ASSERT_TRUE(other.isRunning());
    // Percent-encodes everything but letters and digits, so that the inner address stays a single
    // u= value: "/page?b" becomes "%2Fpage%3Fb". Left raw, its own query characters could be read
    // as part of the outer one.
    auto encoded = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            char escape[4];
            snprintf(escape, sizeof escape, "%%%02X", c);
            out += isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escape);
        }
        return out;
    };
    writeFile("framer.html", "<!DOCTYPE html><p>page");
    ASSERT_TRUE(load(fileURL("framer.html?csp=frame-src%20'self'")));
    struct Case {
        const char* label;
        std::string src;
        bool blocked;
    };
    // Both frames start at the page's own server, which 'self' allows, so a check of the first
    // address alone would let both through. Only the target of the redirect tells them apart.
    const Case cases[] = {
        { "redirected elsewhere", server->url("/redirect-to?u=" + encoded(other.url("/page?b=<p>x"))), true },
        { "redirected here", server->url("/redirect-to?u=" + encoded(server->url("/page?b=<p>x"))), false },
    };
    std::vector<HTMLIFrameElement*> frames;
    onEngineThread([&] {
        // The listener is on the framing document and is added before any frame, so a violation
        // reported early is not missed.
        listen(document(), "securitypolicyviolation", "violation");
        for (const Case& c : cases) {
            auto* frame = static_cast<HTMLIFrameElement*>(make("iframe"));
            frame->setAttribute("src", String::fromUTF8(c.src));
            listen(frame, "load", c.label);
            document()->body()->appendChild(frame);
            frames.push_back(frame);
        }
    });
    // Two load events and one violation make three entries. The blocked frame fires load too, so
    // its entry alone would not prove the report.
    ASSERT_TRUE(waitUntil([&] { return entries().size() == std::size(cases) + 1; })) << ::testing::PrintToString(entries());
    for (size_t i = 0; i < std::size(cases); ++i) {
        onEngineThread([&] {
            EXPECT_EQ(frames[i]->accessBlocked(), cases[i].blocked) << cases[i].label;
            Document* child = frames[i]->childContext()->document();
            EXPECT_EQ(dumpTree(child).find("\"x\"") == std::string::npos, cases[i].blocked) << cases[i].label;
        });
    }
    std::vector<std::string> seen = entries();
    // Exactly one violation: the blocked frame reports once, and the redirect that stays on the
    // page's server reports nothing.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::string("violation securitypolicyviolation")), 1);
}

TEST_F(HeadAndFrameElementsTest, APageThatFramesItselfStopsAtTheBoundAndLoads)
{
    HostCallbacksScope callbacks(this);
    // Capturing starts before the chain loads, so the count of warnings at the end covers the
    // whole test.
    LogCapture log;
    writeFile("chain.html", "<!DOCTYPE html><iframe src=chain.html></iframe>");
    // Every level loads before the page does: more time than one page's
    // load under a sanitizer build.
    startLoad(fileURL("chain.html"));
    ASSERT_TRUE(waitUntil([&] { return loaded.load(); }, std::chrono::seconds(60)));
    // Below the last level that may nest, the frame gets about:blank.
    ASSERT_TRUE(waitUntil([&] {
        // Each nested page adds one frame to the main context's count. Were the bound 2, the
        // contexts at depth 1 and 2 would hold chain.html and the one at depth 3 about:blank,
        // which makes three frames, the bound plus one.
        unsigned count = 0;
        onEngineThread([&] { count = view->mainContext()->frameCount(); });
        return count == HTMLIFrameElement::kMaxNestingDepth + 1;
    }));
    onEngineThread([&] {
        BrowsingContext* context = view->mainContext();
        unsigned depth = 0;
        // Walks down through the first element in each body, which in chain.html is the iframe.
        // The about:blank at the bottom has no element in its body, and that ends the walk.
        while (Element* body = context->document()->body()) {
            Element* frame = body->firstElementChild();
            if (!frame)
                break;
            context = static_cast<HTMLIFrameElement*>(frame)->childContext();
            ASSERT_TRUE(context);
            ++depth;
        }
        EXPECT_EQ(depth, HTMLIFrameElement::kMaxNestingDepth + 1);
        // The depth the context reports has to agree with the number of steps walked, the main
        // context being at depth 0.
        EXPECT_EQ(context->depth(), HTMLIFrameElement::kMaxNestingDepth + 1);
        EXPECT_EQ(context->document()->URL()->toUTF8String(), "about:blank");
    });
    // A page with too many frames gives the next ones about:blank, with
    // one warning for the page.
    onEngineThread([&] {
        BrowsingContext* top = view->mainContext();
        // The count is set directly to one below the limit instead of creating that many frames.
        // The first of the three frames below then takes the last place, and the other two are
        // over the limit.
        top->setFrameCount(HTMLIFrameElement::kMaxFramesPerPage - 1);
        Element* body = document()->body();
        std::vector<HTMLIFrameElement*> frames;
        for (int i = 0; i < 3; ++i) {
            auto* frame = static_cast<HTMLIFrameElement*>(make("iframe"));
            frame->setAttribute("src", String::fromUTF8("data:text/html,x" + std::to_string(i)));
            body->appendChild(frame);
            frames.push_back(frame);
        }
        EXPECT_EQ(frames[0]->contentDocument()->URL()->toUTF8String(), "data:text/html,x0");
        EXPECT_EQ(frames[1]->contentDocument()->URL()->toUTF8String(), "about:blank");
        EXPECT_EQ(frames[2]->contentDocument()->URL()->toUTF8String(), "about:blank");
    });
    // Two frames were over the limit, yet the log holds a single line, so the warning is not
    // repeated for every frame.
    EXPECT_EQ(log.linesContaining("load about:blank").size(), 1u);
}

TEST_F(HeadAndFrameElementsTest, ObjectsGetAPlaceholderOnceTheyHaveAType)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    onEngineThread([&] {
        auto* object = static_cast<HTMLObjectElement*>(make("object"));
        // An address alone gives no placeholder; it is the type set next that creates one.
        object->setAttribute("data", String::fromASCII("movie.swf"));
        EXPECT_FALSE(object->content());
        // The type is made up, so the placeholder does not depend on a known format.
        object->setAttribute("type", String::fromASCII("application/x-anything"));
        HTMLObjectElementContent* first = object->content();
        ASSERT_TRUE(first);
        // The object has no width or height attribute, so 300 by 300 is the placeholder's own
        // size.
        EXPECT_EQ(first->intrinsicWidth().toInt(), 300);
        EXPECT_EQ(first->intrinsicHeight().toInt(), 300);
        // Removing the type replaces the placeholder, it does not remove it.
        object->removeAttribute(String::fromASCII("type"));
        EXPECT_TRUE(object->content());
        // The pointer kept from before is compared only by identity: a placeholder that was merely
        // updated in place would be equal to it and fail.
        EXPECT_NE(object->content(), first);
    });
}

} // namespace
