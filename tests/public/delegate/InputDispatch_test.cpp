// Host input through the public container: mouse, wheel and key input on a
// page served by the loopback server, read back from a journal of every
// event the engine dispatches (and from the painted buffer for the scroll
// bars).
#include "core/dom/CompositionEvent.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventTarget.h"
#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/text/String.h"
#include "public/delegate/InputValues.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"

#include "LoopbackContainerFixture.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

// Sends input through the public container to pages shown in a small view and checks how the
// engine reacted. Dispatched events reach recordEvent, which flattens them into a journal guarded
// by a mutex. Input takes effect asynchronously, so a test sends it, polls with waitUntil, and
// then compares the journal. Loading a page or calling clear() empties the journal, which lets a
// step look at its own events alone. Effects that leave no event are read as scroll offsets, the
// active element, script results or painted pixels.
constexpr unsigned kViewWidth = 320;
constexpr unsigned kViewHeight = 240;

// One dispatched event: "type#id" with the fields the tests read.
struct JournalEntry {
    std::string type;
    std::string target;
    // Stays true for targets that are not nodes, such as the window, so a check over the whole
    // journal does not trip on them.
    bool connected { true };
    double clientX { 0 };
    // Holds the key name for keyboard events and the composition text for composition events.
    std::string key;
    int32_t keyCode { 0 };
    bool shiftKey { false };
};

// Adds the journal and its readers to the loopback fixture. The helpers that touch the journal
// take the mutex themselves and it is not recursive, so code that already holds it must read the
// journal directly instead of calling entries(), journaled(), first() or clear().
class InputDispatchTest : public VexaTest::LoopbackContainerFixture {
protected:
    InputDispatchTest()
        : LoopbackContainerFixture(kViewWidth, kViewHeight)
    {
    }

    // Clears after loading, so that events journaled during the load are not counted with those
    // the test causes.
    void load(const std::string& body)
    {
        loadBody(body);
        clear();
    }

    // Copies what the tests need into plain strings and numbers while the event is being
    // dispatched. Readers then need no engine object, which may have changed or gone by the time
    // they look.
    void recordEvent(Quendril::EventTarget* target, Quendril::Event* event) override
    {
        JournalEntry entry;
        entry.type = event->type() ? event->type()->toUTF8String() : std::string();
        if (target->isWindow()) {
            entry.target = "window";
        } else if (target->isNode()) {
            auto* node = static_cast<Quendril::Node*>(target);
            // Taken at dispatch time; asking the node later would give its state after scripts had
            // run.
            entry.connected = node->isConnected();
            if (node->isDocument()) {
                entry.target = "document";
            } else if (node->isElement()) {
                // An element without an id is named by its tag, so the body reads "body". Nodes
                // that are neither documents nor elements leave the target empty.
                Quendril::String* id = static_cast<Quendril::Element*>(node)->getAttribute("id");
                entry.target = id ? id->toUTF8String() : static_cast<Quendril::Element*>(node)->localName()->toUTF8String();
            }
        }
        if (event->isMouseEvent())
            entry.clientX = static_cast<Quendril::MouseEvent*>(event)->clientX();
        if (event->isKeyboardEvent()) {
            auto* key = static_cast<Quendril::KeyboardEvent*>(event);
            entry.key = key->key()->toUTF8String();
            entry.keyCode = key->keyCode();
            entry.shiftKey = key->shiftKey();
        }
        if (event->isCompositionEvent())
            entry.key = static_cast<Quendril::CompositionEvent*>(event)->data()->toUTF8String();
        // The entry is complete by now, so the mutex is held just for the append.
        std::lock_guard<std::mutex> guard(lock);
        journal.push_back(entry);
    }

    // Events still on their way will land after the clear. Wait for the last event expected from
    // one step before clearing for the next.
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        journal.clear();
    }
    // The journaled "type#target" texts whose type is in types, in order.
    std::vector<std::string> entries(const std::vector<std::string>& types)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> result;
        for (const JournalEntry& entry : journal) {
            // The result follows journal order, whatever the order of types. A type listed twice
            // would be reported twice, as the inner loop does not stop at a match.
            for (const std::string& type : types) {
                if (entry.type == type)
                    result.push_back(entry.type + "#" + entry.target);
            }
        }
        return result;
    }
    bool journaled(const std::string& type, const std::string& target)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const JournalEntry& entry : journal) {
            if (entry.type == type && entry.target == target)
                return true;
        }
        return false;
    }
    // Returns a copy, because the journal may grow once the mutex is released. Without a match it
    // returns a default entry, so a later comparison fails on an empty key or a zero instead of
    // crashing.
    JournalEntry first(const std::string& type)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const JournalEntry& entry : journal) {
            if (entry.type == type)
                return entry;
        }
        return JournalEntry();
    }

    // Reads the focus on the engine thread, where the document lives. With nothing focused the
    // document reports its body, which has no id here and so comes back as "body"; "none" means
    // there was no active element.
    std::string activeElementId()
    {
        std::string id;
        onEngineThread([&] {
            Quendril::Element* active = view()->mainContext()->document()->activeElement();
            Quendril::String* text = active ? active->getAttribute("id") : nullptr;
            id = active ? (text ? text->toUTF8String() : active->localName()->toUTF8String()) : "none";
        });
        return id;
    }
    double scrollTopOf(const char* id)
    {
        // A starting value no real scroll offset has, so it cannot pass for a box that is still at
        // the top.
        double top = -1;
        onEngineThread([&] { top = element(id)->scrollTop(); });
        return top;
    }
    // The buffer is stored row by row with kViewWidth pixels to a row: pixel(107, 115) is index
    // 115 * 320 + 107 = 36907. Callers must keep x below kViewWidth and y below kViewHeight.
    uint32_t pixel(unsigned x, unsigned y) { return buffer[y * kViewWidth + x]; }

    // Guards journal.
    std::mutex lock;
    std::vector<JournalEntry> journal;
};

// Box a covers x 10 to 60 and box b x 100 to 150, both over y 10 to 60. So (20, 20) lies in a,
// (120, 20) and (130, 30) in b, with a gap between the boxes.
const char* const kTwoBoxes = "<div id=a style='position:absolute;left:10px;top:10px;width:50px;height:50px'></div>"
                              "<div id=b style='position:absolute;left:100px;top:10px;width:50px;height:50px'></div>";

TEST_F(InputDispatchTest, MouseButtonsReachTheElementUnderThePointerInCSSPixels)
{
    load(kTwoBoxes);
    const std::vector<std::string> buttons { "mousedown", "mouseup", "click" };
    click(20, 20);
    ASSERT_TRUE(waitUntil([&] { return entries(buttons).size() == 3; }));
    EXPECT_EQ(entries(buttons), (std::vector<std::string> { "mousedown#a", "mouseup#a", "click#a" }));
    EXPECT_EQ(first("click").clientX, 20);
    // Needs no wait of its own: pointerdown comes before the mousedown that has already been
    // journaled.
    EXPECT_TRUE(journaled("pointerdown", "a"));

    clear();
    click(120, 20);
    ASSERT_TRUE(waitUntil([&] { return entries(buttons).size() == 3; }));
    EXPECT_EQ(entries(buttons), (std::vector<std::string> { "mousedown#b", "mouseup#b", "click#b" }));

    // A release over another element than the press gives no click.
    clear();
    container->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 20, 20);
    container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 120, 20);
    // Accepts more than two entries, so a click that had already arrived would show up in the
    // comparison below and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return entries(buttons).size() >= 2; }));
    EXPECT_EQ(entries(buttons), (std::vector<std::string> { "mousedown#a", "mouseup#b" }));

    // Device pixels become CSS pixels through the view's ratio.
    container->SetDevicePixelRatio(2.0f);
    clear();
    // At a ratio of 2, (40, 40) becomes (20, 20). Both points lie in box a, so the targets alone
    // would not show the conversion; the clientX of 20 does.
    click(40, 40);
    ASSERT_TRUE(waitUntil([&] { return entries(buttons).size() == 3; }));
    EXPECT_EQ(entries(buttons), (std::vector<std::string> { "mousedown#a", "mouseup#a", "click#a" }));
    EXPECT_EQ(first("mousedown").clientX, 20);
}

// A press over an iframe reaches the element under the pointer in the
// frame's document, whichever of the two documents is scrolled.
TEST_F(InputDispatchTest, PressesInAScrolledFrameOfAScrolledPageReachTheElementUnderThePointer)
{
    load("<div style='height:300px'></div>"
         "<iframe id=f style='display:block;margin:0;width:200px;height:100px;border:0' srcdoc=\""
         "<body style='margin:0'><div style='height:1000px'></div>"
         "<div style='position:absolute;left:0;top:60px;width:200px;height:20px'"
         " onmousedown='parent.document.title=&quot;upper&quot;'></div>"
         "<div id=lower style='position:absolute;left:0;top:160px;width:200px;height:20px'"
         " onmousedown='parent.document.title=&quot;lower&quot;'></div>\"></iframe>"
         "<div style='height:3000px'></div>");
    // The srcdoc document is loaded separately from the page, so poll until its lower box exists.
    // The test on d covers the time when there is no document yet.
    ASSERT_TRUE(waitUntil([&] {
        return container->EvaluateJavaScript("var d = document.getElementById('f').contentDocument;"
                                             " String(!!(d && d.getElementById('lower')))")
            == "true";
    }));
    // The frame's top edge is at 300 in its page, 50 in the viewport; its
    // content is scrolled by 100, so viewport y 120 is y 170 of the frame's
    // document.
    container->EvaluateJavaScript("scrollTo(0, 250); document.getElementById('f').contentWindow.scrollTo(0, 100);"
                                  " document.title = ''");
    // The arithmetic above holds only for these two offsets, so stop here if either scroll did not
    // take effect.
    ASSERT_EQ(container->EvaluateJavaScript("scrollY + ' ' + document.getElementById('f').contentWindow.scrollY"),
        "250 100");
    // Viewport y 120 is 70 below the frame's top edge, and 70 + 100 = 170 falls in the lower box
    // (160 to 180). Leaving out the frame's own scroll would give 70, which is in the upper box
    // (60 to 80), so that mistake shows as "upper".
    container->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 120);
    container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 50, 120);
    // Waits for either handler instead of the right one, so a press on the wrong box is reported
    // by name.
    EXPECT_TRUE(waitUntil([&] { return container->EvaluateJavaScript("document.title") != ""; }));
    EXPECT_EQ(container->EvaluateJavaScript("document.title"), "lower");
}

TEST_F(InputDispatchTest, MovingBetweenElementsLeavesOneAndEntersTheOther)
{
    load(kTwoBoxes);
    const std::vector<std::string> crossing { "mouseout", "mouseleave", "mouseover", "mouseenter" };
    // Puts the pointer on a first, as the leaving events below need an element to leave.
    container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 20, 20);
    ASSERT_TRUE(waitUntil([&] { return journaled("mouseenter", "a"); }));
    // Moves without a button are thinned to one in 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    clear();
    container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 120, 20);
    ASSERT_TRUE(waitUntil([&] { return journaled("mouseenter", "b"); }));
    EXPECT_EQ(entries(crossing),
        (std::vector<std::string> { "mouseout#a", "mouseleave#a", "mouseover#b", "mouseenter#b" }));
    EXPECT_TRUE(journaled("mousemove", "b"));

    // A second move within 100 ms, and a move to the same point, are dropped.
    clear();
    // The move to b was accepted a moment ago, so this one falls inside the 100 ms and b's point
    // stays the last one accepted. After the pause the next move is late enough but repeats that
    // point. Had this move been accepted, the next would count as a real move and be journaled.
    container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 20, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 120, 20);
    // Serves as a marker: input is handled in order, so once this click is journaled both moves
    // have been dealt with and the absence of mousemove means something.
    click(130, 30);
    ASSERT_TRUE(waitUntil([&] { return journaled("click", "b"); }));
    EXPECT_TRUE(entries({ "mousemove" }).empty());
}

TEST_F(InputDispatchTest, KeysGoToTheFocusedElementAndTabMovesFocus)
{
    // Two elements can take focus, i and t. The div between them has no tabindex, so Tab has to
    // pass over it.
    load("<input id=i style='position:absolute;left:10px;top:100px;width:80px;height:20px'>"
         "<div id=skipped style='position:absolute;top:150px'>text</div>"
         "<div id=t tabindex=0 style='position:absolute;left:10px;top:200px;width:20px;height:20px'></div>");
    click(20, 110);
    ASSERT_TRUE(waitUntil([&] { return journaled("focus", "i"); }));
    EXPECT_EQ(activeElementId(), "i");

    clear();
    container->DispatchKeyDownEvent(Vexa::KeyLowerA);
    container->DispatchKeyPressEvent(Vexa::KeyLowerA);
    container->DispatchKeyUpEvent(Vexa::KeyLowerA);
    const std::vector<std::string> keys { "keydown", "keypress", "keyup" };
    ASSERT_TRUE(waitUntil([&] { return entries(keys).size() == 3; }));
    EXPECT_EQ(entries(keys), (std::vector<std::string> { "keydown#i", "keypress#i", "keyup#i" }));
    // For the same key value, keydown reports the code of the key, 65, while keypress and keyup
    // report the character code of "a", 97.
    EXPECT_EQ(first("keydown").key, "a");
    EXPECT_EQ(first("keydown").keyCode, 65);
    EXPECT_EQ(first("keypress").keyCode, 97);
    EXPECT_EQ(first("keyup").keyCode, 97);
    EXPECT_EQ(activeElementId(), "i");

    // Shift held while a key goes down; composition text arrives decoded.
    clear();
    // The two presses of the same upper-case key differ only in whether Shift is down. The first
    // must report shiftKey true and the second false, so the flag follows the Shift key's own down
    // and up and not the case of the letter.
    container->DispatchKeyDownEvent(Vexa::KeyShiftLeft);
    container->DispatchKeyDownEvent(Vexa::KeyUpperA);
    container->DispatchKeyUpEvent(Vexa::KeyShiftLeft);
    container->DispatchKeyDownEvent(Vexa::KeyUpperA);
    container->DispatchCompositionStartEvent("a\xff\xfe");
    // The composition event was sent last, so by now both key presses are in the journal.
    ASSERT_TRUE(waitUntil([&] { return journaled("compositionstart", "i"); }));
    {
        // The inner block releases the mutex before first() below locks it again; without it the
        // test would deadlock. Filtering on the key "A" leaves out the keydown of Shift itself.
        std::lock_guard<std::mutex> guard(lock);
        std::vector<bool> shifted;
        for (const JournalEntry& entry : journal) {
            if (entry.type == "keydown" && entry.key == "A")
                shifted.push_back(entry.shiftKey);
        }
        EXPECT_EQ(shifted, (std::vector<bool> { true, false }));
    }
    // Neither ff nor fe can occur in UTF-8, so both bytes are replaced by U+FFFD, which is ef bf
    // bd when encoded again.
    EXPECT_EQ(first("compositionstart").key, "a\xef\xbf\xbd\xef\xbf\xbd");

    clear();
    container->DispatchKeyDownEvent(Vexa::KeyTab);
    // focusin on the new element is the last of the four focus events, so waiting for it means the
    // whole sequence can be compared.
    ASSERT_TRUE(waitUntil([&] { return journaled("focusin", "t"); }));
    const std::vector<std::string> focus { "blur", "focusout", "focus", "focusin" };
    EXPECT_EQ(entries(focus), (std::vector<std::string> { "blur#i", "focusout#i", "focus#t", "focusin#t" }));
    EXPECT_EQ(activeElementId(), "t");

    // Past the last element nothing is focused; the next Tab starts over.
    clear();
    container->DispatchKeyDownEvent(Vexa::KeyTab);
    ASSERT_TRUE(waitUntil([&] { return journaled("blur", "t"); }));
    EXPECT_EQ(activeElementId(), "body");
    container->DispatchKeyDownEvent(Vexa::KeyTab);
    ASSERT_TRUE(waitUntil([&] { return journaled("focus", "i"); }));

    clear();
    // Takes focus away through the container instead of a key. focusout follows blur, so it is the
    // one to wait for.
    container->Blur();
    ASSERT_TRUE(waitUntil([&] { return journaled("focusout", "i"); }));
    EXPECT_EQ(activeElementId(), "body");
}

TEST_F(InputDispatchTest, WithSpatialNavigationTheArrowsFocusTheNearestElementInTheirDirection)
{
    // Set before the load, so that the page is created with the setting already on.
    onEngineThread([&] { view()->setUseSpatialNavigation(true); });
    // The boxes form a rough grid: b is below a, c is to the right of a at nearly the same height,
    // and d is below c.
    load("<div id=a tabindex=0 style='position:absolute;left:10px;top:10px;width:40px;height:20px'></div>"
         "<div id=b tabindex=0 style='position:absolute;left:10px;top:100px;width:40px;height:20px'></div>"
         "<div id=c tabindex=0 style='position:absolute;left:200px;top:15px;width:40px;height:20px'></div>"
         "<div id=d tabindex=0 style='position:absolute;left:200px;top:180px;width:40px;height:20px'></div>"
         "<iframe style='position:absolute;left:100px;top:200px;width:30px;height:30px;border:0'></iframe>");
    // The main document has the script; the frame's document does not.
    EXPECT_EQ(container->EvaluateJavaScript("[typeof navigate, typeof __spatialNavigation__,"
                                            " typeof document.body.spatialNavigationSearch,"
                                            " typeof document.body.focusableAreas,"
                                            " document.getElementById('b').getSpatialNavigationContainer().tagName].join()"),
        "function,object,function,function,HTML");
    // Stays empty if the frame, its document, its window or its script instance is missing, so the
    // check for "undefined" fails then instead of passing by accident.
    std::string inFrame;
    onEngineThread([&] {
        // Evaluates in the frame's own window, because typeof in the main page would see the main
        // document's function.
        auto* frame = static_cast<Quendril::HTMLIFrameElement*>(
            view()->mainContext()->document()->querySelector(Quendril::String::fromASCII("iframe")));
        Quendril::Window* window = frame && frame->contentDocument() ? frame->contentDocument()->window() : nullptr;
        Quendril::ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
        if (instance)
            inFrame = instance->valueToString(instance->evaluateString(Quendril::String::fromASCII("typeof navigate"),
                Quendril::String::fromASCII("")))->toUTF8String();
    });
    EXPECT_EQ(inFrame, "undefined");
    // Both c and d lie to the right of a, but c is level with it and d far lower, so c is nearest.
    // The catch turns a script error into text that the failed comparison prints.
    EXPECT_EQ(container->EvaluateJavaScript("try { document.getElementById('a').spatialNavigationSearch('right').id }"
                                            " catch (e) { String(e) }"),
        "c");
    // Besides focusing a, this leaves a listener that puts the direction of a failed search into
    // the title, which the last step reads.
    container->EvaluateJavaScript("document.getElementById('a').focus();"
                                  " document.addEventListener('navnotarget', function (e) { document.title = e.dir; })");
    EXPECT_EQ(activeElementId(), "a");
    EXPECT_EQ(container->EvaluateJavaScript("try { navigate('down') + ' ' + document.activeElement.id }"
                                            " catch (e) { String(e) }"),
        "true b");
    // The scripted navigation moved focus to b; the key steps start from a.
    container->EvaluateJavaScript("document.getElementById('a').focus()");
    struct {
        Vexa::KeyValue key;
        const char* focused;
    } steps[] = { { Vexa::KeyArrowDown, "b" }, { Vexa::KeyArrowUp, "a" }, { Vexa::KeyArrowRight, "c" },
        { Vexa::KeyArrowDown, "d" } };
    // A step starts from where the one before ended: a to b, back to a, across to c, down to d.
    // Changing one entry therefore changes the start of the next.
    for (const auto& step : steps) {
        container->DispatchKeyDownEvent(step.key);
        container->DispatchKeyUpEvent(step.key);
        EXPECT_TRUE(waitUntil([&] { return activeElementId() == step.focused; })) << step.focused;
    }
    // Nothing to the right of d and nothing to scroll: the document hears
    // so and focus stays.
    container->DispatchKeyDownEvent(Vexa::KeyArrowRight);
    // The listener installed earlier copies the event's dir into the title, so "right" shows both
    // that the event fired and which way the search went.
    EXPECT_TRUE(waitUntil([&] { return container->EvaluateJavaScript("document.title") == "right"; }));
    EXPECT_EQ(activeElementId(), "d");
}

TEST_F(InputDispatchTest, WheelStepsScrollTheBoxUnderThePointerElseTheWindow)
{
    load("<div id=s style='position:absolute;left:10px;top:100px;width:100px;height:50px;overflow:auto'>"
         "<div style='height:200px'></div></div><div style='height:3000px'></div>");
    // The point (30, 120) is inside the box. One positive step scrolls it down by 30, well short
    // of its limit of 200 - 50 = 150, so the result is not a clamped one.
    container->DispatchMouseWheelEvent(30, 120, 1);
    EXPECT_TRUE(waitUntil([&] { return scrollTopOf("s") == 30; }));
    // This point is outside the box, so the window scrolls instead, by 15 for the same step, and
    // the box keeps its 30.
    container->DispatchMouseWheelEvent(250, 20, 1);
    EXPECT_TRUE(waitUntil([&] { return container->GetScrollY() == 15; }));
    EXPECT_EQ(scrollTopOf("s"), 30);
    // The scrolling happens without the page being sent a wheel event.
    EXPECT_TRUE(entries({ "wheel", "mousewheel" }).empty());
}

TEST_F(InputDispatchTest, DraggingScrollsTheBoxAndShowsItsScrollBarUntilItFades)
{
    load("<div id=s style='position:absolute;left:10px;top:100px;width:100px;height:50px;overflow:auto;"
         "background:#fff'><div style='height:200px'></div></div>");
    container->SetNeedsFullRepainting();
    // Establishes that the spot where the thumb will appear is white to begin with; otherwise the
    // colour check below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return pixel(107, 115) == 0xffffffffu; }));
    container->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 140);
    // 15 px starts the drag; the next 40 px scroll the box.
    container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 125);
    // Dragging up from y 125 to 85 raises scrollTop by 40. The 15 px that started the drag are not
    // added to it.
    container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 85);
    ASSERT_TRUE(waitUntil([&] { return scrollTopOf("s") == 40; }));
    // The thumb: 12.5 px long, 10 px down its 50 px track, 4 px wide at the
    // box's right edge (x 106 to 110).
    EXPECT_TRUE(waitUntil([&] {
        // The thumb length is 50 * 50 / 200 = 12.5 and its offset 40 * 50 / 200 = 10, so it covers
        // y 110 to 122.5 and includes this pixel. The test accepts a non-white colour whose two
        // lowest channels are equal, without fixing the exact shade.
        uint32_t bar = pixel(107, 115);
        return bar != 0xffffffffu && (bar & 0xff) == ((bar >> 8) & 0xff);
    }));
    // Two pixels left of the thumb's edge the box is still white, which bounds the width of the
    // bar.
    EXPECT_EQ(pixel(104, 115), 0xffffffffu);
    // A slow release: no glide.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 50, 85);
    // Leaves time for the bar to fade. The repaint requested next refreshes the buffer, which
    // could otherwise still hold the old thumb.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return pixel(107, 115) == 0xffffffffu; }));
    // The offset is unchanged after the pause, so the release did not set the box gliding.
    EXPECT_EQ(scrollTopOf("s"), 40);
}

TEST_F(InputDispatchTest, DraggingThePageScrollsTheWindowOfTheDocumentUnderThePointer)
{
    struct Case {
        const char* body;
        const char* scrollY;
    };
    // In the second case the frame covers the whole drag and both documents are tall enough to
    // scroll, so the script reports both offsets and shows which one moved.
    const Case cases[] = {
        { "<div style='height:3000px'></div>", "scrollY" },
        { "<iframe id=f srcdoc=\"<body style='margin:0'><div style='height:3000px'></div>\""
          " style='position:absolute;left:0;top:0;width:200px;height:150px;border:0'></iframe>"
          "<div style='height:3000px'></div>",
            "document.getElementById('f').contentWindow.scrollY + ' ' + scrollY" },
    };
    // Matched to cases by index; a new case needs an entry here and a higher loop bound. "40 0"
    // means the frame took the full drag and the page around it stayed put.
    const char* expected[] = { "40", "40 0" };
    for (size_t i = 0; i < 2; ++i) {
        load(cases[i].body);
        container->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 140);
        container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 125);
        container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 50, 85);
        EXPECT_TRUE(waitUntil([&] { return container->EvaluateJavaScript(cases[i].scrollY) == expected[i]; }))
            << cases[i].body << ": " << container->EvaluateJavaScript(cases[i].scrollY);
        // The pause before the release avoids a glide, and the release ends the drag, so the next
        // page does not load with a button held or a scroll in progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 50, 85);
    }
}

TEST_F(InputDispatchTest, BadInputNeitherCrashesNorReachesDetachedNodes)
{
    // Box a removes itself on its first mousedown, so input sent to the same place later must find
    // another target.
    load(std::string(kTwoBoxes) + "<script>document.getElementById('a').addEventListener('mousedown',"
                                  " function(e) { e.target.remove(); });</script>");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = { nan, 1e300, -1e300, 20, 120, -5 };
    for (int i = 0; i < 10000; ++i) {
        // x runs through the six values and y advances after each round, giving 36 pairs. For
        // example, i = 21 yields (20, 20) and, as 21 % 4 is 1, a press on box a. Because 36 is a
        // multiple of 4, a pair meets the same kind of input each time it returns.
        double x = values[i % 6];
        double y = values[(i / 6) % 6];
        // Steps divisible by 3 pass a mask with 31 bits set; the others pass 1.
        auto buttons = static_cast<Vexa::MouseButtonsValue>(i % 3 ? 1 : 0x7fffffff);
        switch (i % 4) {
        case 0:
            container->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, buttons, x, y);
            break;
        case 1:
            container->DispatchMouseDownEvent(static_cast<Vexa::MouseButtonValue>(-i), buttons, x, y);
            // Negative button values, starting at -1, match no button a host would name.
            break;
        case 2:
            container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, buttons, x, y);
            break;
        default:
            // Spreads the key values widely, from 23757 at i = 3. The largest product, 9999 *
            // 7919, is about 79 million and still fits an int.
            container->DispatchKeyDownEvent(static_cast<Vexa::KeyValue>(i * 7919));
            container->DispatchMouseWheelEvent(x, y, i);
            break;
        }
    }
    click(20, 20);
    click(120, 20);
    // In the loop (120, 20) comes up only when i % 36 is 22, which is a release, so b is not
    // pressed there. A click on b must come from the call just above, which shows that the engine
    // still handles input after the flood.
    ASSERT_TRUE(waitUntil([&] { return journaled("click", "b"); }));
    // Reads the journal directly, since the helpers would try to lock the same mutex.
    // Connectedness was stored at dispatch, so an event sent to the removed box after it left the
    // document would be caught here.
    std::lock_guard<std::mutex> guard(lock);
    for (const JournalEntry& entry : journal)
        EXPECT_TRUE(entry.connected) << entry.type << "#" << entry.target;
}

} // namespace
