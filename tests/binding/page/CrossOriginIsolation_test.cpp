// What a page of one origin may learn of another origin's responses, with two
// loopback servers as two origins (A on 127.0.0.1, B on 127.0.0.2): canvas
// pixels of B's images, messages posted to and from B's frame, the errors of
// B's scripts, B's modules and the rules of B's style sheets; what page
// scripts may do to cookies; and the storage of documents whose origin is
// opaque.
#include "NetworkPageFixture.h"
#include "public/delegate/CookieManager.h"
#include "public/delegate/Settings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using VexaTest::LoopbackServer;
using VexaTest::waitUntil;

// A 1 x 1 opaque red PNG.
const std::string redPixelPNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff"
    "\x56\xc7\x2f\x0d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

class CrossOriginIsolation : public VexaTest::NetworkPageFixture {
protected:
    void SetUp() override
    {
        NetworkPageFixture::SetUp();
        other = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Http, "127.0.0.2");
        ASSERT_TRUE(other->isRunning());
    }
    void TearDown() override
    {
        NetworkPageFixture::TearDown();
        other.reset();
    }

    // Writes a file that B serves under /files/.
    void writeOnB(const std::string& name, const std::string& content)
    {
        std::string folder = other->directory() + "/files";
        mkdir(folder.c_str(), 0700);
        VexaTest::writeWholeFile(folder + "/" + name, content);
    }
    std::string onA(const std::string& path) const { return server->url("/files/" + path); }
    std::string onB(const std::string& path) const { return other->url("/files/" + path); }
    std::string originOfA() const { return server->url(""); }
    std::string originOfB() const { return other->url(""); }

    // Each script's value as text, or "Name: message" of what it threw.
    struct TextCase {
        std::string source;
        std::string expected;
    };
    void expectTexts(const std::vector<TextCase>& cases)
    {
        for (const TextCase& c : cases)
            EXPECT_EQ(run(c.source), c.expected) << c.source;
    }

    std::unique_ptr<LoopbackServer> other;
};

// Every way a page draws B's image into a canvas makes the canvas unreadable;
// images of its own origin, of data URLs and of B with an approving CORS
// answer stay readable. An image asked for with CORS that B does not approve
// does not load, also when the plain image is in the cache already.
TEST_F(CrossOriginIsolation, CanvasReadBackOfAnotherOriginsImageIsRefused)
{
    writeFile("red.png", redPixelPNG);
    writeOnB("red.png", redPixelPNG);
    std::string dataURL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4z8DwHwAFAAH/"
                          "VscvDQAAAABJRU5ErkJggg==";
    std::string page = "<p id=out></p>"
                       "<img id=cross src='"
        + onB("red.png") + "'><img id=same src='" + onA("red.png") + "'><img id=approved crossorigin src='"
        + onB("red.png?acao=*") + "'><img id=redirected src='" + server->url("/redirect-to?u=" + onB("red.png?r"))
        + "'><img id=inline src='" + dataURL
        + "'><script>\n"
          "function read(canvas) { try { return canvas.getContext('2d').getImageData(0, 0, 1, 1).data.join(); }"
          " catch (e) { return e.name; } }\n"
          "function encode(canvas) { try { return canvas.toDataURL().slice(0, 22); } catch (e) { return e.name; } }\n"
          "function drawn(draw) { const c = document.createElement('canvas'); c.width = c.height = 1;"
          " draw(c.getContext('2d')); return c; }\n"
          "function image(i) { return drawn(x => x.drawImage(i, 0, 0)); }\n"
          "function patterned(i) { return drawn(x => { x.fillStyle = x.createPattern(i, 'repeat');"
          " x.fillRect(0, 0, 1, 1); }); }\n"
          "onload = () => out.textContent = 'ready';\n"
          "</script>";
    ASSERT_EQ(loadAndRead("canvas.html", page), "ready");

    expectTexts({
        { "read(image(cross))", "SecurityError" },
        { "encode(image(cross))", "SecurityError" },
        { "read(patterned(cross))", "SecurityError" },
        // A pattern made on one canvas taints the canvas it fills.
        { "const p = drawn(() => {}).getContext('2d').createPattern(cross, 'repeat');"
          " read(drawn(x => { x.strokeStyle = p; x.lineWidth = 4; x.strokeRect(0, 0, 1, 1); }))",
            "SecurityError" },
        { "read(drawn(x => x.drawImage(image(cross), 0, 0)))", "SecurityError" },
        { "read(drawn(x => { x.fillStyle = x.createPattern(image(cross), 'repeat'); x.fillRect(0, 0, 1, 1); }))",
            "SecurityError" },
        // A load that another origin redirected is that origin's.
        { "read(image(redirected))", "SecurityError" },
        { "read(image(same))", "255,0,0,255" },
        { "read(patterned(same))", "255,0,0,255" },
        { "encode(image(same))", "data:image/png;base64," },
        { "read(image(approved))", "255,0,0,255" },
        { "read(image(inline))", "255,0,0,255" },
        { "read(drawn(x => x.drawImage(image(same), 0, 0)))", "255,0,0,255" },
    });

    EXPECT_EQ(runAsync("const i = new Image(); i.onload = () => result = read(image(i)); i.src = '" + onB("red.png?new")
                  + "';"),
        "SecurityError");
    EXPECT_EQ(runAsync("createImageBitmap(cross).then(b => result = read(drawn(x => x.drawImage(b, 0, 0))))"),
        "SecurityError");
    EXPECT_EQ(runAsync("createImageBitmap(image(cross)).then(b => result = read(drawn(x => x.drawImage(b, 0, 0))))"),
        "SecurityError");
    EXPECT_EQ(runAsync("createImageBitmap(same).then(b => result = read(drawn(x => x.drawImage(b, 0, 0))))"),
        "255,0,0,255");
    // B sends no Access-Control-Allow-Origin for red.png; the same URL
    // without CORS is in the cache since the page loaded.
    for (const char* url : { "red.png", "red.png?fresh" }) {
        EXPECT_EQ(runAsync("const i = new Image(); i.crossOrigin = 'anonymous'; i.onload = () => result = 'load';"
                           " i.onerror = () => result = 'error ' + i.naturalWidth; i.src = '"
                      + onB(url) + "';"),
            "error 20")
            << url;
    }
}

// A message reaches a window only when the target origin names the origin of
// the document it finds there, or is "*"; "/" names the sender's own origin,
// and a target origin that is no URL throws.
TEST_F(CrossOriginIsolation, PostMessageDeliversOnlyToTheNamedOrigin)
{
    const std::string evil = "http://evil.example";
    writeOnB("child.html",
        "<script>\n"
        "const got = [];\n"
        "onmessage = e => {\n"
        "  if (e.data !== 'end') { got.push(e.data); return; }\n"
        "  parent.postMessage('evil', '"
            + evil + "');\n  parent.postMessage('exact', '" + originOfA()
            + "/some/path?q');\n"
              "  parent.postMessage('slash', '/');\n"
              "  parent.postMessage('star', '*');\n"
              "  parent.postMessage('report ' + got.sort().join(), '*');\n"
              "};\n"
              "</script>");
    std::string page = "<p id=out></p><iframe id=frame src='" + onB("child.html")
        + "'></iframe><script>\n"
          "const got = [];\n"
          "onmessage = e => {\n"
          "  if (!String(e.data).startsWith('report ')) { got.push(e.data); return; }\n"
          "  out.textContent = got.sort().join() + ' | ' + e.data;\n"
          "};\n"
          "onload = () => {\n"
          "  const child = frame.contentWindow;\n"
          "  postMessage('self', '/');\n"
          "  child.postMessage('evil', '"
        + evil + "');\n  child.postMessage('exact', '" + originOfB()
        + "/x.html');\n"
          "  child.postMessage('slash', '/');\n"
          "  child.postMessage('star', '*');\n"
          "  child.postMessage('end', '*');\n"
          "};\n"
          "</script>";
    EXPECT_EQ(loadAndRead("frames.html", page), "exact,self,star | report exact,star");
    expectTexts({
        { "frame.contentWindow.postMessage('x', 'not an origin')",
            "SyntaxError: Failed to execute 'postMessage' on 'Window': Invalid target origin 'not an origin' in a "
            "call to 'postMessage'" },
        { "frame.contentWindow.postMessage('x', '')",
            "SyntaxError: Failed to execute 'postMessage' on 'Window': Invalid target origin '' in a call to "
            "'postMessage'" },
    });
}

// Errors of a classic script from B loaded without CORS reach the page as
// "Script error." with no URL, position or error value, also when A calls a
// function of that script that throws; B's script loaded with an approving
// CORS answer and A's own script report everything.
TEST_F(CrossOriginIsolation, ErrorsOfAnotherOriginsScriptsAreMuted)
{
    const std::string thrower = "function fromB() { return undefinedNameOfB; }\n  throw new TypeError('secret of B');";
    writeOnB("throw.js", thrower);
    writeFile("throw.js", thrower);
    writeOnB("lib.js", "function libraryOfB() { return secretNameOfB; }");
    std::string page = "<p id=out></p><script>\n"
                       "const seen = [];\n"
                       "const kind = v => v === null ? 'null' : typeof v;\n"
                       "onerror = (m, u, l, c, e) => { seen.push([m, u, l, c, kind(e)].join(' ')); };\n"
                       "addEventListener('error', e => seen.push('event ' + [e.message, e.filename, e.lineno,"
                       " e.colno, kind(e.error)].join(' ')));\n"
                       "</script><script src='"
        + onB("throw.js") + "'></script><script crossorigin=anonymous src='" + onB("throw.js?acao=" + originOfA())
        + "'></script><script src='" + onA("throw.js") + "'></script><script src='" + onB("lib.js")
        + "'></script><script>libraryOfB();</script><script>\n"
          "onload = () => out.textContent = seen.join(' | ');\n"
          "</script>";
    std::string muted = "Script error.  0 0 null | event Script error.  0 0 null";
    EXPECT_EQ(loadAndRead("errors.html", page),
        muted + " | TypeError: secret of B " + onB("throw.js?acao=" + originOfA())
            + " 2 9 object | event TypeError: secret of B " + onB("throw.js?acao=" + originOfA())
            + " 2 9 object | TypeError: secret of B " + onA("throw.js") + " 2 9 object | event TypeError: secret of B "
            + onA("throw.js") + " 2 9 object | " + muted);
}

// Every module script is asked for with CORS, whether its element has a
// crossorigin attribute or not: a module of B that B does not approve for A
// never runs, as the element's own source (its element gets "error"), as a
// static import (the importing module does not run) or through import(); an
// approved one runs and reports its errors in full, and A's own modules load
// as before. Without the attribute no credentials go to B, so "*" approves;
// with use-credentials B must name A and allow credentials.
TEST_F(CrossOriginIsolation, ModulesOfAnotherOriginNeedItsApproval)
{
    writeOnB("top.js", "note('top of B ran');\nthrow new TypeError('secret of B');");
    writeOnB("lib.js", "export const word = 'B';");
    writeFile("main.js", "import { word } from './own.js'; note('own ' + word);");
    writeFile("own.js", "export const word = 'A';");
    std::string credentialed = other->url("/page?h=Content-Type:text/javascript&h=Access-Control-Allow-Origin:"
        + originOfA() + "&h=Access-Control-Allow-Credentials:true&b=note(%60credentialed%60)");
    std::string page = "<p id=out></p><script>\n"
                       "const seen = [];\n"
                       "const note = text => seen.push(text);\n"
                       "const kind = v => v === null ? 'null' : typeof v;\n"
                       "onerror = (m, u, l, c, e) => note(['onerror', m, u, l, c, kind(e)].join(' '));\n"
                       "</script>"
                       "<script type=module src='"
        + onB("top.js") + "' onload=\"note('load top')\" onerror=\"note('error top')\"></script>"
        + "<script type=module src='" + onB("top.js?acao=" + originOfA()) + "'></script>"
        + "<script type=module>import { word } from '" + onB("lib.js") + "'; note('static ' + word);</script>"
        + "<script type=module>import { word } from '" + onB("lib.js?acao=*")
        + "'; note('approved static ' + word);</script>"
        + "<script type=module src='" + onA("main.js") + "'></script>"
        + "<script type=module crossorigin=use-credentials src='" + onB("lib.js?acao=*")
        + "&c' onerror=\"note('error credentials with *')\"></script>"
        + "<script type=module crossorigin=use-credentials src='" + credentialed + "'></script>"
        + "<script>onload = () => out.textContent = seen.join(' | ');</script>";
    EXPECT_EQ(loadAndRead("modules.html", page),
        "error top | top of B ran | onerror TypeError: secret of B " + onB("top.js?acao=" + originOfA())
            + " 2 7 object | onerror Error: failed to load module  0 0 object | approved static B | own A"
              " | error credentials with * | credentialed");

    std::string dynamic = "const show = p => p.then(m => 'resolved ' + m.word, e => 'rejected ' + e.message);"
                          " Promise.all([";
    for (const std::string& url : { onB("lib.js"), onB("lib.js?acao=*"), onA("own.js") })
        dynamic += "show(import('" + url + "')),";
    dynamic += "]).then(r => result = r.join(' | '))";
    EXPECT_EQ(runAsync(dynamic), "rejected failed to load module | resolved B | resolved A");
}

// A data: frame, which any page may make, has an origin of its own: it
// reads neither what the pages opened from files keep in localStorage and
// sessionStorage nor what another data: document keeps, and what it keeps
// is not stored for others. The file pages still share their storage.
TEST_F(CrossOriginIsolation, OpaqueOriginsKeepTheirStorageApart)
{
    std::string filePage = "file://" + server->directory() + "/files/keeper.html";
    writeFile("keeper.html",
        "<p id=out></p><script>\n"
        "const before = localStorage.getItem('k');\n"
        "localStorage.setItem('k', 'of the files'); sessionStorage.setItem('k', 'of the files');\n"
        "out.textContent = String(before);\n"
        "</script>");
    container->LoadURL(filePage);
    // The file page's #out: what it found in localStorage before it stored.
    auto filePageFound = [&]() {
        std::string found;
        waitUntil([&] {
            found = run("location.href === '" + filePage
                + "' && (document.getElementById('out') || {}).textContent");
            return !found.empty() && found != "false" && found != "undefined";
        });
        return found;
    };
    EXPECT_EQ(filePageFound(), "null");

    // Each frame reports what it finds, then keeps something of its own.
    std::string frame = "data:text/html,<script>parent.postMessage([localStorage.getItem('k'), "
                        "sessionStorage.getItem('k'), localStorage.length].join(), '*');"
                        "localStorage.setItem('k', 'of a frame');"
                        " sessionStorage.setItem('k', 'of a frame');<\\/script>";
    std::string page = "<p id=out></p><script>\n"
                       "const seen = [];\n"
                       "function open() { const f = document.createElement('iframe'); f.src = \""
        + frame
        + "\"; document.body.append(f); }\n"
          "onmessage = e => {\n"
          "  seen.push(e.data);\n"
          "  if (seen.length < 2) open(); else out.textContent = seen.join(' | ');\n"
          "};\n"
          "onload = open;\n"
          "</script>";
    writeFile("frames.html", page);
    container->LoadURL(onA("frames.html"));
    std::string seen;
    waitUntil([&] {
        seen = run("location.href === '" + onA("frames.html")
            + "' && (document.getElementById('out') || {}).textContent || ''");
        return !seen.empty();
    });
    EXPECT_EQ(seen, ",,0 | ,,0");
    // A's own storage is A's.
    EXPECT_EQ(run("String(localStorage.getItem('k'))"), "null");

    container->LoadURL(filePage);
    EXPECT_EQ(filePageFound(), "of the files");
}

// B's style sheet applies to A's page, but A's scripts may not read or change
// its rules, nor those of a sheet of B that A's sheet imports, unless B
// approved the load with CORS.
TEST_F(CrossOriginIsolation, RulesOfAnotherOriginsSheetsAreGuarded)
{
    writeOnB("s.css", "#probe { color: rgb(0, 128, 0) }");
    writeOnB("i.css", "#imported { color: rgb(0, 0, 255) }");
    writeFile("s.css", "#own { color: rgb(1, 2, 3) }");
    std::string page = "<link id=cross rel=stylesheet href='" + onB("s.css") + "'><link id=approved rel=stylesheet"
        + " crossorigin href='" + onB("s.css?acao=*") + "'><link id=same rel=stylesheet href='" + onA("s.css")
        + "'><style id=importing>@import url('" + onB("i.css")
        + "');</style><p id=probe>p</p><p id=imported>i</p><p id=out></p><script>\n"
          "function attempt(f) { try { return String(f()); } catch (e) { return e.name + ' ' + e.code; } }\n"
          "onload = () => out.textContent = 'ready';\n"
          "</script>";
    ASSERT_EQ(loadAndRead("sheets.html", page), "ready");
    expectTexts({
        { "attempt(() => cross.sheet.cssRules)", "SecurityError 18" },
        { "attempt(() => cross.sheet.rules)", "SecurityError 18" },
        { "attempt(() => cross.sheet.insertRule('p { color: red }', 0))", "SecurityError 18" },
        { "attempt(() => cross.sheet.deleteRule(0))", "SecurityError 18" },
        { "attempt(() => importing.sheet.cssRules[0].styleSheet.cssRules)", "SecurityError 18" },
        { "attempt(() => document.styleSheets[0].cssRules)", "SecurityError 18" },
        { "cross.sheet.href === '" + onB("s.css") + "'", "true" },
        { "getComputedStyle(probe).color", "rgb(0, 128, 0)" },
        { "getComputedStyle(imported).color", "rgb(0, 0, 255)" },
        { "attempt(() => approved.sheet.cssRules[0].selectorText)", "#probe" },
        { "attempt(() => same.sheet.cssRules[0].selectorText)", "#own" },
        { "attempt(() => same.sheet.insertRule('p {}', 1))", "1" },
        { "attempt(() => importing.sheet.cssRules.length)", "1" },
    });
}

// Cookies set by a page script: Secure only from a secure origin (https, or
// this machine's loopback), never HttpOnly, never over 4096 bytes of name and
// value, and never in place of an HttpOnly cookie of the server.
TEST_F(CrossOriginIsolation, PageScriptsSetOnlyTheCookiesTheyMay)
{
    // The server's HttpOnly cookie on the page's own path, which the page
    // then tries to replace.
    loadBlankPage();
    ASSERT_EQ(runAsync("fetch('/set-cookie?c=' + encodeURIComponent('kept=server; HttpOnly; Path=/files'))"
                       ".then(() => result = 1)"),
        "1");
    expectTexts({
        { "document.cookie = 'kept=script'; document.cookie.includes('kept')", "false" },
        { "document.cookie = 'visible=1; HttpOnly'; document.cookie.includes('visible')", "false" },
        { "document.cookie = 'big=' + 'x'.repeat(5000); document.cookie.includes('big')", "false" },
        { "document.cookie = 'b' + 'x'.repeat(4096) + '='; document.cookie.includes('bxx')", "false" },
        { "document.cookie = 'edge=' + 'x'.repeat(4092); document.cookie.includes('edge=xxx')", "true" },
        // Loopback is a secure origin.
        { "document.cookie = 'loop=1; Secure'; document.cookie.includes('loop=1')", "true" },
    });
    EXPECT_NE(runAsync("fetch('/files/echo').then(r => r.text()).then(t => result = t.match(/Cookie: .*/)[0])")
                  .find("kept=server"),
        std::string::npos);

    // A page of a name that is not loopback, through A as its proxy.
    VexaDelegate::Settings* settings = VexaDelegate::Settings::Create("", "");
    settings->SetProxyURL(server->url(""));
    container->SetSettings(settings);
    container->LoadURL("http://cookies.test/files/blank.html");
    ASSERT_TRUE(waitUntil([&] { return run("location.host + ' ' + document.readyState") == "cookies.test complete"; }));
    run("document.cookie = 'insecure=1; Secure'; document.cookie = 'plain=1'");
    std::string stored = VexaDelegate::CookieManager::GetInstance()->GetCookie("https://cookies.test/files/");
    EXPECT_EQ(stored.find("insecure"), std::string::npos) << stored;
    EXPECT_NE(stored.find("plain=1"), std::string::npos) << stored;
}

} // namespace
