// The end of a page, on pages served over loopback HTTP: a navigation or the
// removal of an inline frame clears the page's timers (its frames' too) and
// fires "unload" at its body, which the window's own listeners do not hear;
// document.open keeps the timers.
#include "LoopbackContainerFixture.h"
#include "support/LogCapture.h"

#include <chrono>
#include <thread>

namespace {

using VexaTest::waitUntil;

class PageEndTest : public VexaTest::LoopbackContainerFixture {
protected:
    PageEndTest()
        : LoopbackContainerFixture(200, 150)
    {
    }
    void recordEvent(Quendril::EventTarget*, Quendril::Event*) override { }

    void writeFile(const std::string& name, const std::string& content) { VexaTest::writeWholeFile(files + "/" + name, content); }
    std::string url(const std::string& name) { return server.url("/files/" + name); }
    // The console.log texts, in order.
    std::string logged() const
    {
        std::string text;
        for (const VexaTest::LogLine& line : log.linesContaining("console.log: ")) {
            size_t start = line.message.find("console.log: ");
            text += (text.empty() ? "" : ",") + line.message.substr(start + 13);
        }
        return text;
    }
    // Lets whatever would still come late have its time.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

    VexaTest::LogCapture log;
};

TEST_F(PageEndTest, ANavigationEndsThePagesTimersAndItsFramesTimers)
{
    writeFile("frame.html", "<script>setTimeout(() => console.log('frame timer'), 150);"
                            "setInterval(() => console.log('frame interval'), 100)</script>");
    writeFile("a.html", "<body><iframe src=frame.html></iframe><script>"
                        "setTimeout(() => console.log('a timer'), 150);"
                        "setInterval(() => localStorage.setItem('late', 'a'), 100)</script>");
    writeFile("b.html", "<p>b</p>");
    loadURL(url("a.html"));
    loadURL(url("b.html"));
    // From here on the first page's intervals would have fired a few times.
    container->EvaluateJavaScript("localStorage.clear()");
    log.clear();
    settle();
    EXPECT_EQ(logged(), "");
    EXPECT_EQ(container->EvaluateJavaScript("String(localStorage.getItem('late'))"), "null");
    // The new page's own timers run.
    container->EvaluateJavaScript("setTimeout(() => console.log('b timer'), 10)");
    EXPECT_TRUE(waitUntil([&] { return logged() == "b timer"; }));
}

TEST_F(PageEndTest, ARemovedFramesPageRunsNothingMore)
{
    // The frame schedules work; its parent removes it and then asks its
    // window for more.
    writeFile("child.html", "<body><script>"
                            "setTimeout(() => parent.log.push('child-timer-ran'), 200);"
                            "document.body.addEventListener('unload', e => parent.log.push('child-unload '"
                            " + e.isTrusted + ' ' + e.bubbles + ' ' + (e.target === document.body)));"
                            "addEventListener('unload', () => parent.log.push('child-window-unload'));"
                            "</script>");
    writeFile("parent.html", "<body><script>var log = [];</script>"
                             "<iframe id=f src=child.html onload=\"log.push('iframe-load'); const w = this.contentWindow;"
                             " this.remove(); log.push('removed ' + w.setTimeout(() => log.push('late'), 10));"
                             " setTimeout(() => console.log(log.join(';')), 400)\"></iframe>");
    log.clear();
    loadURL(url("parent.html"));
    ASSERT_TRUE(waitUntil([&] { return !logged().empty(); }));
    // The ended page schedules nothing (its timer id is 0).
    EXPECT_EQ(logged(), "iframe-load;child-unload true false true;removed 0");
}

TEST_F(PageEndTest, UnloadFiresAtTheBodyOnNavigationAndNotAtTheWindowsListeners)
{
    writeFile("a.html", "<body><script>"
                        "document.body.addEventListener('unload', e => localStorage.setItem('body',"
                        " [e.type, e.isTrusted, e.bubbles, e.eventPhase].join()));"
                        "document.addEventListener('unload', e => localStorage.setItem('document',"
                        " String(e.eventPhase)), true);"
                        "addEventListener('unload', () => localStorage.setItem('window', 'heard'));"
                        "onunload = () => localStorage.setItem('handler', 'heard');"
                        // A timer set by the unload step does not outlive the page.
                        "document.body.addEventListener('unload', () => setTimeout(() => console.log('unload timer'), 50));"
                        "</script>");
    writeFile("b.html", "<p>b</p>");
    loadURL(url("a.html"));
    container->EvaluateJavaScript("localStorage.clear()");
    log.clear();
    loadURL(url("b.html"));
    EXPECT_EQ(container->EvaluateJavaScript(
                  "['body', 'document', 'window', 'handler'].map(k => String(localStorage.getItem(k))).join(' ')"),
        "unload,true,false,2 1 null null");
    settle();
    EXPECT_EQ(logged(), "");
}

TEST_F(PageEndTest, DocumentOpenKeepsThePagesTimers)
{
    writeFile("child.html", "<p>child</p>");
    writeFile("parent.html", "<body><iframe id=f src=child.html onload=\"const w = this.contentWindow;"
                             " w.setTimeout(() => console.log('kept'), 100); w.document.open(); w.document.close()\">"
                             "</iframe>");
    log.clear();
    loadURL(url("parent.html"));
    EXPECT_TRUE(waitUntil([&] { return logged() == "kept"; }));
}

} // namespace

// A frame that navigates before its first page has loaded takes that page's
// pending load out of the top page's count: the top page still loads.
TEST_F(PageEndTest, AFrameNavigatedBeforeItLoadedLetsTheTopPageLoad)
{
    writeFile("child.html", "<p>child</p>");
    writeFile("parent.html", "<body><script>"
                             "addEventListener('load', () => console.log('window load'));"
                             "const a = document.createElement('iframe'), b = document.createElement('iframe');"
                             "document.body.append(a, b);"
                             "a.onload = () => { b.onload = () => console.log('b load'); b.src = 'child.html'; };"
                             "a.src = 'child.html';</script>");
    log.clear();
    loadURL(url("parent.html"));
    EXPECT_TRUE(waitUntil([&] { return logged().find("window load") != std::string::npos; })) << logged();
}
