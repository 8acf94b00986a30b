// Forms and text controls driven through the public container: a click on a
// submit button sends the form to the loopback server (POST with the
// URL-encoded body, GET with the query), and keys typed into a focused text
// control edit its value at the caret with one "input" per edit and a
// "change" when it loses focus.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/dom/EventTarget.h"
#include "core/html/HTMLInputElement.h"
#include "core/html/HTMLTextAreaElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"
#include "public/delegate/InputValues.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

constexpr unsigned kFormViewWidth = 320;
constexpr unsigned kFormViewHeight = 200;

class FormControlInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        files = server.directory() + "/files";
        mkdir(files.c_str(), 0700);
        char pattern[] = "/tmp/vexa-forms-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        VexaDelegate::Vexa::Initialize(pattern);
        buffer.assign(kFormViewWidth * kFormViewHeight, 0);
        container = VexaDelegate_WebContainer_CreateWithBuffer(
            buffer.data(), kFormViewWidth, kFormViewHeight, kFormViewWidth * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
        container->RegisterOnPageLoadedHandler([this](WebContainer*, const std::string&) { ++loads; });
        onEngineThread([this] { Quendril::EventTarget::setDispatchObserver(&FormControlInputTest::record, this); });
    }
    void TearDown() override
    {
        onEngineThread([] { Quendril::EventTarget::setDispatchObserver(nullptr, nullptr); });
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }

    void load(const std::string& body)
    {
        VexaTest::writeWholeFile(files + "/page.html", "<!DOCTYPE html><body style='margin:0'>" + body + "</body>");
        loadURL(server.url("/files/page.html"));
    }
    void loadURL(const std::string& url)
    {
        int before = loads;
        container->LoadURL(url);
        ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    }
    // The shown document's text.
    std::string pageText()
    {
        std::string text;
        onEngineThread([&] {
            Quendril::Document* document = view()->mainContext()->document();
            Quendril::String* content = document && document->body() ? document->body()->textContent() : nullptr;
            text = content ? content->toUTF8String() : std::string();
        });
        return text;
    }

    static void record(Quendril::EventTarget* target, Quendril::Event* event, void* data)
    {
        if (!target->isNode() || !static_cast<Quendril::Node*>(target)->isElement())
            return;
        auto* self = static_cast<FormControlInputTest*>(data);
        auto* element = static_cast<Quendril::Element*>(static_cast<Quendril::Node*>(target));
        Quendril::String* id = element->getAttribute("id");
        std::string type = event->type() ? event->type()->toUTF8String() : std::string();
        std::lock_guard<std::mutex> guard(self->lock);
        self->journal.push_back(type + "#" + (id ? id->toUTF8String() : std::string()));
    }
    std::vector<std::string> entries(const std::string& type)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        for (const std::string& entry : journal) {
            if (entry.compare(0, type.size() + 1, type + "#") == 0)
                out.push_back(entry);
        }
        return out;
    }

    Quendril::WebView* view() { return static_cast<VexaDelegate::WebContainerImpl*>(container)->view(); }
    Quendril::Element* element(const char* id)
    {
        return view()->mainContext()->document()->getElementById(Quendril::String::fromASCII(id));
    }
    std::string valueOf(const char* id)
    {
        std::string value;
        onEngineThread([&] {
            Quendril::Element* control = element(id);
            if (control && control->isHTMLInputElement())
                value = static_cast<Quendril::HTMLInputElement*>(control)->value()->toUTF8String();
            else if (control && control->isHTMLTextAreaElement())
                value = static_cast<Quendril::HTMLTextAreaElement*>(control)->value()->toUTF8String();
        });
        return value;
    }
    void click(double x, double y)
    {
        container->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, x, y);
        container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, x, y);
    }
    // A key as a host sends it: down, press, up.
    void type(Vexa::KeyValue key)
    {
        container->DispatchKeyDownEvent(key);
        container->DispatchKeyPressEvent(key);
        container->DispatchKeyUpEvent(key);
    }
    // Waits until the engine has seen count "keyup" events in all.
    bool keysDone(size_t count)
    {
        return waitUntil([&] { return entries("keyup").size() >= count; });
    }
    bool isFocused(const char* id)
    {
        bool focused = false;
        onEngineThread([&] { focused = view()->mainContext()->focusedElement() == element(id); });
        return focused;
    }

    VexaTest::LoopbackServer server { VexaTest::LoopbackServer::Mode::Http };
    std::string files;
    std::vector<uint32_t> buffer;
    WebContainer* container { nullptr };
    std::atomic<int> loads { 0 };
    std::mutex lock;
    std::vector<std::string> journal;
};

const char kForm[] = "<input name=q value=\"a b&c\"><input type=checkbox name=x checked><input type=checkbox name=y>"
                     "<select name=s><option>1<option selected>2</select><textarea name=t>z</textarea>"
                     "<button name=go value=1 style='position:absolute;left:0;top:100px;width:80px;height:30px'>"
                     "Go</button></form>";

TEST_F(FormControlInputTest, AClickedSubmitButtonPostsTheURLEncodedForm)
{
    load(std::string("<form method=post action=/echo>") + kForm);
    int before = loads;
    click(20, 110);
    ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    std::string echo = pageText();
    EXPECT_NE(echo.find("POST /echo HTTP/1.1"), std::string::npos) << echo;
    EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos) << echo;
    loadURL(server.url("/bodies"));
    EXPECT_NE(pageText().find("POST /echo HTTP/1.1\nq=a+b%26c&x=on&s=2&t=z&go=1\n"), std::string::npos)
        << pageText();
}

TEST_F(FormControlInputTest, AClickedSubmitButtonGetsTheFormAsItsQuery)
{
    load(std::string("<form method=get action=/echo>") + kForm);
    int before = loads;
    click(20, 110);
    ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    std::string echo = pageText();
    EXPECT_NE(echo.find("GET /echo?q=a+b%26c&x=on&s=2&t=z&go=1 HTTP/1.1"), std::string::npos) << echo;
    loadURL(server.url("/bodies"));
    // No body follows the request line.
    EXPECT_NE(pageText().find("GET /echo?q=a+b%26c&x=on&s=2&t=z&go=1 HTTP/1.1\n\n----"), std::string::npos)
        << pageText();
}

TEST_F(FormControlInputTest, KeysEditTheFocusedInputAtTheCaret)
{
    load("<input id=i value=ab style='position:absolute;left:10px;top:10px;width:150px;height:24px;"
         "font-size:16px'>");
    std::vector<uint32_t> before = buffer;
    click(150, 20);
    ASSERT_TRUE(waitUntil([&] { return isFocused("i"); }));
    type(Vexa::KeyLowerA);
    type(Vexa::KeyBackspace);
    type(Vexa::KeyUpperZ);
    // Keys that edit nothing fire nothing.
    type(Vexa::KeyShiftLeft);
    type(Vexa::KeyArrowLeft);
    type(Vexa::KeyArrowRight);
    ASSERT_TRUE(keysDone(6));
    EXPECT_EQ(valueOf("i"), "abZ");
    std::string attribute;
    onEngineThread([&] { attribute = element("i")->getAttribute("value")->toUTF8String(); });
    EXPECT_EQ(attribute, "ab");
    EXPECT_EQ(entries("input").size(), 3u);
    EXPECT_TRUE(entries("change").empty());
    container->Blur();
    ASSERT_TRUE(waitUntil([&] { return entries("change").size() == 1; }));
    EXPECT_EQ(entries("change"), (std::vector<std::string> { "change#i" }));
    // The typed text shows.
    ASSERT_TRUE(waitUntil([&] { return buffer != before; }));
}

TEST_F(FormControlInputTest, TextAreasTakeLineFeedsAtTheCaretAndKeepTheirMaximum)
{
    load("<textarea id=t style='position:absolute;left:0;top:0;width:200px;height:60px'>abcd</textarea>"
         "<textarea id=m maxlength=3 style='position:absolute;left:0;top:100px;width:200px;height:60px'>"
         "</textarea>");
    click(100, 30);
    ASSERT_TRUE(waitUntil([&] { return isFocused("t"); }));
    type(Vexa::KeyArrowLeft);
    type(Vexa::KeyArrowLeft);
    type(Vexa::KeyEnter);
    type(Vexa::KeyLowerA);
    ASSERT_TRUE(keysDone(4));
    EXPECT_EQ(valueOf("t"), "ab\nacd");

    click(100, 130);
    ASSERT_TRUE(waitUntil([&] { return isFocused("m"); }));
    for (Vexa::KeyValue key : { Vexa::KeyLowerA, Vexa::KeyLowerA, Vexa::KeyUpperZ, Vexa::KeyUpperZ, Vexa::KeyEnter })
        type(key);
    ASSERT_TRUE(keysDone(9));
    EXPECT_EQ(valueOf("m"), "aaZ");

    // Many keys in a row: nothing breaks, every key lands.
    click(100, 30);
    ASSERT_TRUE(waitUntil([&] { return isFocused("t"); }));
    for (int i = 0; i < 10000; ++i)
        container->DispatchKeyDownEvent(i % 50 == 49 ? Vexa::KeyEnter : Vexa::KeyLowerA);
    size_t expected = std::string("ab\nacd").size() + 10000;
    EXPECT_TRUE(waitUntil([&] { return valueOf("t").size() == expected; }, std::chrono::seconds(60)));
}

} // namespace
