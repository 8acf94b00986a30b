// A page from the web loads no file: URL, whatever asks for it (a script, an
// image, a style sheet, a frame), and each refusal is one warning naming the
// URL; the same page opened from a file loads them all.
#include "NetworkPageFixture.h"
#include "core/dom/Document.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLImageElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/LogCapture.h"

#include <fstream>
#include <string>

namespace {

using VexaTest::LogCapture;
using VexaTest::waitUntil;

class FileURLAccess : public VexaTest::NetworkPageFixture {
protected:
    void SetUp() override
    {
        NetworkPageFixture::SetUp();
        char pattern[] = "/tmp/vexa-file-access-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // A 1 x 1 green PNG.
        static const char png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
                                  "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63"
                                  "\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44"
                                  "\xae\x42\x60\x82";
        std::ofstream(folder + "/q.png", std::ios::binary).write(png, sizeof(png) - 1);
        std::ofstream(folder + "/s.js") << "window.scriptRan = true;";
        std::ofstream(folder + "/s.css") << "#probe { font-size: 33px }";
        std::ofstream(folder + "/f.html") << "<p>framed</p>";
    }

    std::string page() const
    {
        std::string base = "file://" + folder + "/";
        return "<!DOCTYPE html><head><link rel=stylesheet href='" + base + "s.css'></head><body><div id=probe>x</div>"
            + "<img id=img src='" + base + "q.png'><iframe id=frame src='" + base + "f.html'></iframe><p id=out></p>"
            + "<script src='" + base + "s.js'></script>"
            + "<script>onload = () => out.textContent = window.scriptRan ? 'script ran' : 'no script';</script>";
    }

    // The probe's font size (the sheet), whether the 1 x 1 image is shown,
    // and the frame's document, read from the engine.
    std::string loaded()
    {
        std::string state;
        VexaTest::onEngineThread([&] {
            Quendril::WebView* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
            Quendril::Document* document = view->mainContext()->document();
            view->layoutIfNeeded(false);
            auto byId = [&](const char* id) { return document->getElementById(Quendril::String::fromUTF8(id)); };
            const Quendril::ComputedStyle* style = byId("probe")->computedStyle();
            auto* image = static_cast<Quendril::HTMLImageElement*>(byId("img"));
            auto* frame = static_cast<Quendril::HTMLIFrameElement*>(byId("frame"));
            Quendril::BrowsingContext* child = frame->childContext();
            Quendril::Document* framed = child ? child->document() : nullptr;
            state = (style ? style->fontSize().toString()->toUTF8String() : std::string("no style"))
                // A broken image shows a placeholder of its own size.
                + (image->naturalWidth() == 1 ? ",the image," : ",no image,")
                + (framed && framed->URL() ? framed->URL()->toUTF8String() : std::string("no frame"));
        });
        return state;
    }

    std::string folder;
};

TEST_F(FileURLAccess, AWebPageLoadsNoFileOfAnyKind)
{
    LogCapture log;
    EXPECT_EQ(loadAndRead("page.html", page()), "no script");
    EXPECT_EQ(loaded(), "16px,no image,about:blank");
    for (const char* name : { "s.js", "s.css", "q.png", "f.html" }) {
        std::string line = "Refused to load file://" + folder + "/" + name + ": ";
        EXPECT_EQ(log.linesContaining(line).size(), 1u) << name;
    }

    // The same page opened from a file loads them.
    log.clear();
    std::ofstream(folder + "/page.html") << page();
    container->LoadURL("file://" + folder + "/page.html");
    std::string text;
    waitUntil([&] {
        text = container->EvaluateJavaScript("(document.getElementById('out') || {}).textContent || ''");
        // The web page's "no script" stays until the file page replaces it.
        return !text.empty() && text != "undefined" && text != "no script";
    });
    EXPECT_EQ(text, "script ran");
    EXPECT_EQ(loaded(), "33px,the image,file://" + folder + "/f.html");
    EXPECT_TRUE(log.linesContaining("Refused to load").empty());
}

} // namespace
