// A page from the web loads no file: URL, whatever asks for it (a script, an
// image, a style sheet, a frame), and each refusal is one warning naming the
// URL; the same page opened from a file loads them all, but reads none of
// them (by script requests, canvas pixels, style rules or script errors)
// unless its host allows file access from files.
#include "NetworkPageFixture.h"
#include "core/dom/Document.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLImageElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "public/delegate/Settings.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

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
        folder = VexaTest::makeTemporaryFolder("vexa-file-access");
        ASSERT_FALSE(folder.empty());
        // A 1 x 1 green PNG.
        static const char png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
                                  "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63"
                                  "\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44"
                                  "\xae\x42\x60\x82";
        std::ofstream(folder + "/q.png", std::ios::binary).write(png, sizeof(png) - 1);
        std::ofstream(folder + "/s.js") << "window.scriptRan = true;";
        std::ofstream(folder + "/s.css") << "#probe { font-size: 33px }";
        std::ofstream(folder + "/f.html") << "<p>framed</p>";
        std::ofstream(folder + "/secret.txt") << "hostname-like";
        std::ofstream(folder + "/thrower.js") << "undefinedNameInAFile;";
        std::ofstream(folder + "/module-thrower.js") << "undefinedNameInAModule;";
    }

    // Loads the file page named name and waits for its #out element.
    std::string loadFilePage(const std::string& name, const std::string& markup)
    {
        std::ofstream(folder + "/" + name) << markup;
        std::string url = "file://" + folder + "/" + name;
        container->LoadURL(url);
        std::string text;
        // The page before stays until this one replaces it.
        waitUntil([&] {
            text = container->EvaluateJavaScript("location.href === '" + url
                + "' && (document.getElementById('out') || {}).textContent || ''");
            return !text.empty() && text != "undefined" && text != "false";
        });
        return text;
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

// A page opened from a file shows the files it names but reads none of them:
// its XMLHttpRequest and fetch of another file fail, the canvas that drew a
// file's image cannot be read, a file sheet's rules stay closed and the
// errors of a file's script or module are muted (the module still runs).
// With file access from files allowed it reads them all.
TEST_F(FileURLAccess, AFilePageReadsOtherFilesOnlyWhereTheHostAllowsIt)
{
    std::string base = "file://" + folder + "/";
    std::string page = "<link id=sheet rel=stylesheet href='" + base + "s.css'><img id=img src='" + base
        + "q.png'><div id=probe>x</div><p id=out></p><script>\n"
          "const seen = [];\n"
          "onerror = m => { seen.push(m); };\n"
          "</script><script src='"
        + base + "thrower.js'></script><script type=module src='" + base + "module-thrower.js'></script><script>\n"
                 "function attempt(f) { try { return String(f()); } catch (e) { return e.name; } }\n"
                 "onload = async () => {\n"
                 "  const xhr = new XMLHttpRequest();\n"
                 "  xhr.open('GET', '"
        + base + "secret.txt', false);\n"
                 "  const sync = attempt(() => { xhr.send(); return xhr.status + ' ' + xhr.responseText; });\n"
                 "  let fetched;\n"
                 "  try { fetched = await (await fetch('"
        + base + "secret.txt')).text(); } catch (e) { fetched = 'rejected'; }\n"
                 "  const c = document.createElement('canvas'); c.width = c.height = 1;\n"
                 "  c.getContext('2d').drawImage(img, 0, 0);\n"
                 "  out.textContent = [getComputedStyle(probe).fontSize, img.naturalWidth, sync, fetched,\n"
                 "    attempt(() => c.getContext('2d').getImageData(0, 0, 1, 1).data),\n"
                 "    attempt(() => sheet.sheet.cssRules.length), seen.join()].join(' | ');\n"
                 "};\n"
                 "</script>";
    LogCapture log;
    // What the page names still loads and applies.
    EXPECT_EQ(loadFilePage("reads.html", page),
        "33px | 1 | 0  | rejected | SecurityError | SecurityError | Script error.,Script error.");
    // Both refusals give one warning, logged once for the page.
    EXPECT_EQ(log.linesContaining("Refused to read " + base + "secret.txt: ").size(), 1u);

    VexaDelegate::Settings* settings = VexaDelegate::Settings::Create("", "");
    settings->SetValue("allowFileAccessFromFiles", "True");
    container->SetSettings(settings);
    EXPECT_EQ(loadFilePage("allowed.html", page),
        "33px | 1 | 200 hostname-like | hostname-like | 255,0,0,255 | 1 | ReferenceError: undefinedNameInAFile is not "
        "defined,ReferenceError: undefinedNameInAModule is not defined");
}

} // namespace
