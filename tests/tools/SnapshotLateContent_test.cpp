// Pages whose content or sheets change after they were first styled, seen
// through the snapshot host's layout dump, from files and over loopback
// HTTP: the part a parser-blocking script held back, and style and link
// elements added, removed or changed by a load handler.
#include "LoopbackServer.h"
#include "SnapshotProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

using namespace VexaTest;

namespace {

// One page's files, readable as a file and over HTTP.
class PageFiles {
public:
    PageFiles()
        : m_server(LoopbackServer::Mode::Http)
    {
        m_folder = m_server.directory() + "/files";
        mkdir(m_folder.c_str(), 0700);
    }
    bool serving() const { return m_server.isRunning(); }
    void write(const std::string& name, const std::string& content)
    {
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            mkdir((m_folder + "/" + name.substr(0, slash)).c_str(), 0700);
        writeWholeFile(m_folder + "/" + name, content);
    }
    // The page as a file and as an HTTP URL.
    std::vector<std::string> sources(const std::string& name) const
    {
        return { "'" + m_folder + "/" + name + "'", m_server.url("/files/" + name) };
    }

private:
    LoopbackServer m_server;
    std::string m_folder;
};

std::string dumpLayout(const std::string& source)
{
    std::string layout, errors;
    EXPECT_EQ(run("--dump-layout --timeout 20000 " + source, &layout, &errors), 0) << source << errors;
    EXPECT_EQ(errors.find("no page-loaded report"), std::string::npos) << errors;
    return layout;
}

// The "x y width height" of the first box line of the element.
std::string boxOf(const std::string& layout, const std::string& element)
{
    std::smatch match;
    std::regex line("\\n *[A-Za-z]+ " + element + "(?: [a-zA-Z]+)* ([-0-9.]+ [-0-9.]+ [-0-9.]+ [-0-9.]+)\\n");
    return std::regex_search(layout, match, line) ? match[1].str() : "no box";
}

size_t countLines(const std::string& layout, const std::regex& pattern)
{
    size_t count = 0;
    for (const std::string& line : linesOf(layout))
        count += std::regex_search(line, pattern);
    return count;
}

// A parser-blocking script, in the head or the body, holds the parser while
// the page is styled and laid out; what the parser adds after it is laid
// out as if the script had been inline. Over HTTP the script comes late, so
// the page is certainly shown in between.
TEST(SnapshotLateContent, APageHeldByABlockingScriptIsLaidOutWhole)
{
    PageFiles files;
    ASSERT_TRUE(files.serving());
    files.write("a.js", "var loaded = 1;");
    struct Case {
        const char* name;
        const char* page;
    };
    const Case cases[] = {
        { "head", "<!DOCTYPE html><html><head><script src='SRC'></script></head><body>"
                  "<div id=red style='width:100px;height:100px;background:red'>x</div><p id=p1>one</p></body></html>" },
        { "body", "<!DOCTYPE html><body><p id=p1>before</p>text one<script src='SRC'></script>text two"
                  "<p id=p2>after <b>bold<script src='SRC'></script> more</b> end</p>"
                  "<table><tr><td>cell</td></tr><script src='SRC'></script>fostered</table><p id=p3>last</p>" },
        { "misnested", "<!DOCTYPE html><body><b>1<script src='SRC'></script><p id=p1>2</b>3</p><p id=p2>4</p>" },
    };
    for (const Case& c : cases) {
        std::string page = c.page;
        std::string reference = std::regex_replace(page, std::regex(" src='SRC'"), "");
        files.write(std::string(c.name) + "-ref.html", reference);
        files.write(std::string(c.name) + ".html", std::regex_replace(page, std::regex("SRC"), "a.js?delay=200"));
        std::vector<std::string> sources = files.sources(std::string(c.name) + ".html");
        std::string expected = dumpLayout(files.sources(std::string(c.name) + "-ref.html")[0]);
        ASSERT_NE(boxOf(expected, "p#p1"), "no box") << expected;
        for (const std::string& source : sources) {
            std::string layout = dumpLayout(source);
            EXPECT_EQ(layout, expected) << source;
        }
    }
    std::string layout = dumpLayout(files.sources("head.html")[1]);
    EXPECT_EQ(boxOf(layout, "div#red"), "8 8 100 100") << layout;
}

// A documentation page as a site generator makes it: a sheet and two
// classic scripts in the head, navigation, headings, paragraphs, code and
// lists in the body, a script at the end. Every paragraph gets its box and
// its text.
TEST(SnapshotLateContent, ADocumentationPageWithHeadScriptsShowsEveryParagraph)
{
    PageFiles files;
    ASSERT_TRUE(files.serving());
    files.write("_static/docs.css", "body { font-family: sans-serif; max-width: 60em } .nav { float: left; width: 10em }"
                                    " pre { background: #eee; padding: 4px } .footer { color: #666 }");
    files.write("_static/documentation_options.js", "var DOCUMENTATION_OPTIONS = { VERSION: '1.0', LANGUAGE: 'en' };");
    files.write("_static/doctools.js", "var Documentation = { init: function () { return DOCUMENTATION_OPTIONS.VERSION; } };"
                                       "document.addEventListener('DOMContentLoaded', function () { Documentation.init(); });");
    std::string body = "<div class=nav><ul><li><a href='#intro'>Introduction</a><li><a href='#use'>Use</a></ul></div>"
                       "<div class=document><h1 id=intro>Introduction</h1>";
    const int paragraphs = 12;
    for (int i = 0; i < paragraphs; ++i) {
        if (i == 6)
            body += "<h2 id=use>Use</h2><pre>engine.load(url)\nengine.show()</pre>";
        body += "<p>Paragraph " + std::to_string(i) + " explains <code>a thing</code> with <em>some</em> words.</p>";
    }
    body += "</div><div class=footer>&copy; The authors.</div><script>var footerSeen = true;</script>";
    files.write("index.html",
        "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>Docs</title>"
        "<link rel=stylesheet href='_static/docs.css'>"
        "<script src='_static/documentation_options.js'></script>"
        "<script src='_static/doctools.js?delay=100'></script></head><body>"
            + body + "</body></html>");
    for (const std::string& source : files.sources("index.html")) {
        std::string layout = dumpLayout(source);
        EXPECT_EQ(countLines(layout, std::regex("^ *FrameBlockBox p [-0-9.]+ [-0-9.]+ [0-9.]+ [1-9][0-9.]*$")),
            static_cast<size_t>(paragraphs))
            << source << "\n"
            << layout;
        for (int i = 0; i < paragraphs; ++i) {
            EXPECT_NE(layout.find("InlineTextBox #text \"Paragraph " + std::to_string(i) + " explains \""),
                std::string::npos)
                << source << " paragraph " << i;
        }
        EXPECT_NE(boxOf(layout, "h2#use"), "no box") << source;
        EXPECT_NE(layout.find("The authors.\""), std::string::npos) << source;
    }
}

// Sheets that join, leave or change after the page was styled (the load
// event comes after a layout) restyle the elements their rules match.
TEST(SnapshotLateContent, SheetsChangedAfterTheFirstStylePassRestyle)
{
    PageFiles files;
    ASSERT_TRUE(files.serving());
    files.write("gone.css", "#l1 { margin-left: 70px }");
    struct Case {
        const char* name;
        const char* head;
        const char* onload;
        const char* expectedBox;
    };
    const Case cases[] = {
        { "inserted", "", "var s = document.createElement('style'); s.textContent = '.box { margin-left: 300px }';"
                          "document.body.appendChild(s);",
            "308 8 4 19" },
        { "removed", "<style id=s>.box { margin-left: 100px }</style>", "var s = document.getElementById('s');"
                                                                         "s.parentNode.removeChild(s);",
            "8 8 304 19" },
        { "changed", "<style id=s>.box { margin-left: 100px }</style>",
            "document.getElementById('s').textContent = '.other { color: red } .box { margin-left: 200px }';",
            "208 8 104 19" },
        { "moved to the end", "<style id=s>.box { margin-left: 100px }</style><style>.box { margin-left: 50px }</style>",
            "document.body.appendChild(document.getElementById('s'));", "108 8 204 19" },
        { "link removed", "<link id=l rel=stylesheet href=gone.css><style>.box { margin-left: 40px }</style>",
            "var l = document.getElementById('l'); l.parentNode.removeChild(l);", "48 8 264 19" },
    };
    for (const Case& c : cases) {
        std::string name = std::regex_replace(std::string(c.name), std::regex(" "), "-") + ".html";
        files.write(name,
            std::string("<!DOCTYPE html><html><head>") + c.head
                + "</head><body><div class=box id=l1>box</div><script>onload = function () {" + c.onload
                + "};</script></body></html>");
        for (const std::string& source : files.sources(name)) {
            std::string layout = dumpLayout(source);
            EXPECT_EQ(boxOf(layout, "div#l1"), c.expectedBox) << c.name << " " << source << "\n" << layout;
        }
    }
}

} // namespace
