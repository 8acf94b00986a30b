// Forms and text controls driven through the public container: a click on a
// submit button sends the form to the loopback server (POST with the
// URL-encoded body, GET with the query), and keys typed into a focused text
// control edit its value at the caret with one "input" per edit and a
// "change" when it loses focus.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/dom/EventTarget.h"
#include "core/html/HTMLFormControl.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLInputElement.h"
#include "core/html/HTMLTextAreaElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "core/page/WebView.h"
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
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

// Loads small pages into a container, sends it clicks, keys and composition text from the test
// thread, and checks what the page, the host or the server got. Input takes effect on the engine's
// side later, so tests poll with waitUntil before they check. Engine objects are reached inside
// onEngineThread, which copies results out as plain strings. Events come back through recordEvent
// into a journal that both threads share under one mutex. The select tests cover two routes to a
// choice: the host's own menu and a picker frame inside the page.
constexpr unsigned kFormViewWidth = 320;
constexpr unsigned kFormViewHeight = 200;

// Adds to the loopback fixture an event journal and readers for control values, focus and the
// picker frame. The journal is not cleared within a test, so event counts add up from its first
// step to its last.
class FormControlInputTest : public VexaTest::LoopbackContainerFixture {
protected:
    FormControlInputTest()
        : LoopbackContainerFixture(kFormViewWidth, kFormViewHeight)
    {
    }

    void load(const std::string& body) { loadBody(body); }
    // The shown document's text.
    std::string pageText()
    {
        // The text is converted to a std::string while still on the engine thread, so no engine
        // pointer leaves the lambda. A missing document or body gives an empty string.
        std::string text;
        onEngineThread([&] {
            Quendril::Document* document = view()->mainContext()->document();
            Quendril::String* content = document && document->body() ? document->body()->textContent() : nullptr;
            text = content ? content->toUTF8String() : std::string();
        });
        return text;
    }

    // Writes each event on an element as "type#id", for example "change#i"; an element without an
    // id leaves nothing after the "#". Events on other targets, such as the window or the
    // document, are dropped.
    void recordEvent(Quendril::EventTarget* target, Quendril::Event* event) override
    {
        if (!target->isNode() || !static_cast<Quendril::Node*>(target)->isElement())
            return;
        auto* element = static_cast<Quendril::Element*>(static_cast<Quendril::Node*>(target));
        Quendril::String* id = element->getAttribute("id");
        std::string type = event->type() ? event->type()->toUTF8String() : std::string();
        // Taken only for the append, after the strings are built, because the test thread reads
        // the journal through entries() while events arrive.
        std::lock_guard<std::mutex> guard(lock);
        journal.push_back(type + "#" + (id ? id->toUTF8String() : std::string()));
    }
    // The text of a script's result in the window of the select's picker
    // frame; "none" without the frame.
    std::string inPicker(const std::string& expression)
    {
        // Stays "none" when the frame, its child context, its window or the window's binding
        // instance is missing. That lets a test poll with inPicker from the moment it clicks,
        // before the picker exists.
        std::string text = "none";
        onEngineThread([&] {
            Quendril::Element* frame = element("QUENDRIL_DROPDOWN_MENU");
            Quendril::BrowsingContext* child = frame && frame->isHTMLIFrameElement()
                ? static_cast<Quendril::HTMLIFrameElement*>(frame)->childContext()
                : nullptr;
            Quendril::Window* window = child ? child->window() : nullptr;
            Quendril::ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
            if (!instance)
                return;
            Kestrone::ValueRef* result = instance->evaluateString(
                Quendril::String::fromUTF8(expression), Quendril::String::fromASCII("picker-test"));
            // A null result from the evaluation is told apart from a missing frame: it reads
            // "error", not "none".
            text = result ? instance->valueToString(result)->toUTF8String() : "error";
        });
        return text;
    }
    // Returns copies of the journal's entries of one type, in the order they were recorded, so the
    // caller can compare them without holding the lock.
    std::vector<std::string> entries(const std::string& type)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        for (const std::string& entry : journal) {
            // The "#" is part of the comparison, so a type matches only as a whole: "key" does not
            // pick up "keyup#i".
            if (entry.compare(0, type.size() + 1, type + "#") == 0)
                out.push_back(entry);
        }
        return out;
    }

    // Reads the control's current value, which editing changes, and not its value attribute. Only
    // inputs and text areas are covered; a select gives an empty string here, so the select tests
    // read theirs in other ways.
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
        // The count runs from the start of the test, not from the last call: after 4 keys, a wait
        // for 5 more must ask for 9. Keys that edit nothing count too.
        return waitUntil([&] { return entries("keyup").size() >= count; });
    }
    bool isFocused(const char* id)
    {
        bool focused = false;
        onEngineThread([&] { focused = view()->mainContext()->focusedElement() == element(id); });
        return focused;
    }

    // Guards journal, which the engine's event callback fills and the test thread reads.
    std::mutex lock;
    std::vector<std::string> journal;
};

// The opening form tag is left out so that each test can put its own method in front. The fields
// cover the encoding rules: "a b&c" becomes a+b%26c, a checked box without a value sends "on", the
// unchecked y sends nothing, and an option without a value sends its text. The button spans y 100
// to 130, so a click at (20, 110) hits it.
const char kForm[] = "<input name=q value=\"a b&c\"><input type=checkbox name=x checked><input type=checkbox name=y>"
                     "<select name=s><option>1<option selected>2</select><textarea name=t>z</textarea>"
                     "<button name=go value=1 style='position:absolute;left:0;top:100px;width:80px;height:30px'>"
                     "Go</button></form>";

TEST_F(FormControlInputTest, AClickedSubmitButtonPostsTheURLEncodedForm)
{
    load(std::string("<form method=post action=/echo>") + kForm);
    // Read before the click: taken afterwards, it could already include the new load, and the wait
    // would never end well.
    int before = loads;
    click(20, 110);
    ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    std::string echo = pageText();
    EXPECT_NE(echo.find("POST /echo HTTP/1.1"), std::string::npos) << echo;
    EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos) << echo;
    // The echo page shows the request's head; this second page shows the body the server received.
    // It replaces the echo page, so the echo must be read first.
    loadURL(server.url("/bodies"));
    // go=1 is there because that button made the submission; y is absent because it is unchecked.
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
    // The same fields in the same order as in the POST test, now carried in the request line.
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
    // Taken before the click, so the last wait can tell that the picture changed. The caret or
    // focus look may count as well as the text.
    std::vector<uint32_t> before = buffer;
    // x = 150 lies well to the right of the short text "ab", which puts the caret at its end.
    click(150, 20);
    ASSERT_TRUE(waitUntil([&] { return isFocused("i"); }));
    // From "ab" the value goes to "aba", back to "ab", then to "abZ": three edits, hence three
    // "input" events further down.
    type(Vexa::KeyLowerA);
    type(Vexa::KeyBackspace);
    type(Vexa::KeyUpperZ);
    // Keys that edit nothing fire nothing.
    type(Vexa::KeyShiftLeft);
    type(Vexa::KeyArrowLeft);
    type(Vexa::KeyArrowRight);
    // Three editing keys and three that edit nothing make six "keyup" events. Waiting for all six
    // means the quiet keys have also been handled before the counts are checked.
    ASSERT_TRUE(keysDone(6));
    EXPECT_EQ(valueOf("i"), "abZ");
    std::string attribute;
    onEngineThread([&] { attribute = element("i")->getAttribute("value")->toUTF8String(); });
    // Typing changes the control's value and leaves the content attribute at its initial text.
    EXPECT_EQ(attribute, "ab");
    EXPECT_EQ(entries("input").size(), 3u);
    // Must be checked before Blur, since losing focus is what fires the "change".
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
    // The click puts the caret after "abcd". Two steps left give "ab|cd", Enter gives "ab\n|cd",
    // and the letter gives "ab\na|cd".
    type(Vexa::KeyArrowLeft);
    type(Vexa::KeyArrowLeft);
    type(Vexa::KeyEnter);
    type(Vexa::KeyLowerA);
    ASSERT_TRUE(keysDone(4));
    EXPECT_EQ(valueOf("t"), "ab\nacd");

    click(100, 130);
    ASSERT_TRUE(waitUntil([&] { return isFocused("m"); }));
    // Two a's and one Z fill the three places; the second Z and the line feed are refused.
    for (Vexa::KeyValue key : { Vexa::KeyLowerA, Vexa::KeyLowerA, Vexa::KeyUpperZ, Vexa::KeyUpperZ, Vexa::KeyEnter })
        type(key);
    // Four keys from the first text area plus five here. Refused keys still send their "keyup", so
    // the wait completes.
    ASSERT_TRUE(keysDone(9));
    EXPECT_EQ(valueOf("m"), "aaZ");

    // Many keys in a row: nothing breaks, every key lands.
    click(100, 30);
    ASSERT_TRUE(waitUntil([&] { return isFocused("t"); }));
    // Only key-down events are sent, and they are enough to edit. Every fiftieth is Enter, which
    // makes 200 line feeds and 9800 letters.
    for (int i = 0; i < 10000; ++i)
        container->DispatchKeyDownEvent(i % 50 == 49 ? Vexa::KeyEnter : Vexa::KeyLowerA);
    // Each key adds one byte, so the 6 bytes already there grow to 10006.
    size_t expected = std::string("ab\nacd").size() + 10000;
    // No "keyup" follows these keys, so keysDone cannot be used; the length itself is polled, with
    // a longer limit for the many edits.
    EXPECT_TRUE(waitUntil([&] { return valueOf("t").size() == expected; }, std::chrono::seconds(60)));
}

TEST_F(FormControlInputTest, AFormFillsAFormDataFromItsControls)
{
    load("<form id=f><input name=q value=a><input type=checkbox name=x checked><select name=s><option>1"
         "<option selected>2</select><button name=b>B</button></form>"
         "<script>var data = new FormData(document.getElementById('f'));"
         "document.title = data.get('q') + data.get('x') + data.get('s') + data.has('b');</script>");
    std::string title;
    onEngineThread([&] { title = view()->mainContext()->document()->title()->toUTF8String(); });
    // "a" from q, "on" from the checked box, "2" from the selected option, and false for b: a
    // button does not enter the data when no submission by it is under way.
    EXPECT_EQ(title, "aon2false");
}

TEST_F(FormControlInputTest, AClosedSelectOpensTheHostMenuAndTakesItsChoice)
{
    // The handler may still run after the test's last step: its state
    // lives as long as the handler.
    struct Menu {
        std::mutex lock;
        std::vector<std::string> labels;
        // Neither an index nor the usual -1 for no selection, so a handler that never ran cannot
        // look like one that was given a selection.
        int shownIndex { -2 };
        int opened { 0 };
    };
    auto menu = std::make_shared<Menu>();
    container->RegisterShowDropdownMenuHandler([menu](WebContainer*, const std::vector<std::string>* items, int selected) {
        std::lock_guard<std::mutex> guard(menu->lock);
        // Copies the labels, so nothing depends on the caller's vector once the handler returns.
        menu->labels = *items;
        menu->shownIndex = selected;
        ++menu->opened;
    });
    auto opened = [menu] {
        std::lock_guard<std::mutex> guard(menu->lock);
        return menu->opened;
    };
    load("<select id=s style='position:absolute;left:0;top:0;width:100px;height:24px'><option>a"
         "<option> b \n c <optgroup label=g><option>d</optgroup></select>");
    // Must come before the click; otherwise the select opens its in-page picker frame and the
    // handler is not called.
    onEngineThread([&] { view()->setUseExternalPopup(true); });
    click(20, 10);
    ASSERT_TRUE(waitUntil([&] { return opened() == 1; }));
    {
        std::lock_guard<std::mutex> guard(menu->lock);
        // White space in a label is trimmed and collapsed, so " b \n c " becomes "b c". The group
        // has no entry of its own, which puts d at index 2.
        EXPECT_EQ(menu->labels, (std::vector<std::string> { "a", "b c", "d" }));
        EXPECT_EQ(menu->shownIndex, 0);
    }
    container->CallHandler("onDropdownMenuItemSelected", new uint32_t(2));
    ASSERT_TRUE(waitUntil([&] { return entries("change").size() == 1; }));
    EXPECT_EQ(entries("input"), (std::vector<std::string> { "input#s" }));
    std::string value;
    onEngineThread([&] { value = static_cast<Quendril::HTMLFormControl*>(element("s"))->value()->toUTF8String(); });
    EXPECT_EQ(value, "d");
    // The selected index again, or one out of range, changes nothing.
    container->CallHandler("onDropdownMenuItemSelected", new uint32_t(2));
    container->CallHandler("onDropdownMenuItemSelected", new uint32_t(9));
    // Opening the menu again shows the selection as the host would see it: still 2 after the
    // repeated and the out-of-range index.
    click(20, 10);
    ASSERT_TRUE(waitUntil([&] { return opened() == 2; }));
    EXPECT_EQ(entries("change").size(), 1u);
    std::lock_guard<std::mutex> guard(menu->lock);
    EXPECT_EQ(menu->shownIndex, 2);
}

// Without the host's menu, the in-page list picker opens in a frame; the
// frame's own script takes its items from the page's message and hands a
// choice back through the frame's pagePopupController.
TEST_F(FormControlInputTest, TheInPagePickerFrameHandsItsChoiceToTheSelect)
{
    load("<select id=s style='position:absolute;left:0;top:0;width:100px;height:24px'><option>a"
         "<option disabled>b<option value=v>c<option value=v>d</select>");
    click(20, 10);
    // Counting the options waits for the frame's script as well as the frame: before the list is
    // filled the answer is "none" or another number.
    ASSERT_TRUE(waitUntil([&] { return inPicker("document.querySelectorAll('option').length") == "4"; }));
    // The frame's element is visible to the page, but the names its script uses are not globals of
    // the page's own window.
    EXPECT_EQ(container->EvaluateJavaScript(
                  "document.getElementById('QUENDRIL_DROPDOWN_MENU').tagName + ' ' + typeof pagePopupController"
                  " + ' ' + typeof picker"),
        "IFRAME undefined undefined");
    EXPECT_EQ(inPicker("[typeof pagePopupController.setValue, typeof pagePopupController.closePopup, picker.id,"
                       " document.querySelector('option.selected').textContent].join()"),
        "function,function,s,a");
    // The page reaches the controller through the frame's window, but it
    // makes no choice and closes nothing with it.
    EXPECT_EQ(container->EvaluateJavaScript(
                  "var c = document.getElementById('QUENDRIL_DROPDOWN_MENU').contentWindow.pagePopupController;"
                  " c.setValueAndClosePopup(0, 'v'); c.closePopup();"
                  " document.getElementById('s').selectedIndex + ' '"
                  " + !!document.getElementById('QUENDRIL_DROPDOWN_MENU')"),
        "0 true");
    // A disabled item hands nothing back and keeps the picker open.
    inPicker("document.querySelectorAll('option')[1].dispatchEvent(new MouseEvent('mouseup'))");
    // The picker still answers, which shows that the frame is open, and the selection is still the
    // first option.
    EXPECT_EQ(inPicker("picker.selectedIndex"), "0");
    // The last item shares its value with the one before: the first option
    // of that value is chosen, as the user's choice, and the frame goes.
    inPicker("document.querySelectorAll('option')[3].dispatchEvent(new MouseEvent('mouseup'))");
    ASSERT_TRUE(waitUntil([&] { return entries("change").size() == 1; }));
    EXPECT_EQ(entries("input"), (std::vector<std::string> { "input#s" }));
    // Index 2 rather than 3: the frame hands back the value "v", not a position, and c is the
    // first option that has it.
    EXPECT_EQ(container->EvaluateJavaScript("document.getElementById('s').selectedIndex + ' '"
                                            " + !document.getElementById('QUENDRIL_DROPDOWN_MENU')"),
        "2 true");

    // Opened again: closePopup takes the frame away and changes nothing.
    click(20, 10);
    ASSERT_TRUE(waitUntil([&] { return inPicker("document.querySelectorAll('option').length") == "4"; }));
    // The new frame is built from the select's present state, so it marks c, where the first
    // opening marked a.
    EXPECT_EQ(inPicker("document.querySelector('option.selected').textContent"), "c");
    inPicker("pagePopupController.closePopup()");
    EXPECT_EQ(container->EvaluateJavaScript("document.getElementById('s').selectedIndex + ' '"
                                            " + !document.getElementById('QUENDRIL_DROPDOWN_MENU')"),
        "2 true");
    // setValueAndClosePopup with the current value closes without events.
    click(20, 10);
    ASSERT_TRUE(waitUntil([&] { return inPicker("document.querySelectorAll('option').length") == "4"; }));
    inPicker("pagePopupController.setValue('a'); pagePopupController.setValueAndClosePopup(0, 'v')");
    EXPECT_EQ(container->EvaluateJavaScript("!document.getElementById('QUENDRIL_DROPDOWN_MENU')"), "true");
    // Still the one "change" from the earlier mouse choice. Even setValue('a'), which names
    // another value than the current one, has fired nothing.
    EXPECT_EQ(entries("change").size(), 1u);
    EXPECT_EQ(entries("input").size(), 1u);
}

TEST_F(FormControlInputTest, ThePickerTakesTheLookOfTheSelect)
{
    load("<select id=s style='position:absolute;left:0;top:0;width:100px;height:24px;font-size:20px;"
         "color:#ff0000;direction:rtl;padding-right:7px'><option>a<optgroup style='color:blue'><option>b"
         "</optgroup></select>");
    click(50, 10);
    // Wraps an expression in a function that first defines list and items, so each check can name
    // them. It is evaluated anew on each call and can therefore be polled while the frame loads.
    auto read = [&](const std::string& expression) {
        return inPicker("(function () { var list = document.getElementById('main');"
                        " var items = list.querySelectorAll('option'); return "
            + expression + "; })()");
    };
    ASSERT_TRUE(waitUntil([&] { return read("items.length") == "2"; }));
    // The colour set as #ff0000 reads back in the rgb() form of a serialized style.
    EXPECT_EQ(read("list.style.fontSize + ' ' + list.style.color + ' ' + list.dir"), "20px rgb(255, 0, 0) rtl");
    // The text after "7px " is empty: the first item has no colour of its own, since the list
    // already carries the select's.
    EXPECT_EQ(read("items[0].style.paddingRight + ' ' + items[0].style.color"), "7px ");
    // The second item's parent (the group) has another colour: the item
    // takes the select's.
    EXPECT_EQ(read("items[1].style.color"), "rgb(255, 0, 0)");
    // The frame lies under the select, as wide as it.
    EXPECT_EQ(container->EvaluateJavaScript("(function () { var r = document.getElementById("
                                            "'QUENDRIL_DROPDOWN_MENU').getBoundingClientRect();"
                                            " return [r.left, r.top, r.width].join(); })()"),
        "0,24,100");
}

TEST_F(FormControlInputTest, CompositionTextStaysInTheValueUntilCommitted)
{
    load("<input id=i value=xy style='position:absolute;left:0;top:0;width:150px;height:24px'>");
    click(100, 10);
    ASSERT_TRUE(waitUntil([&] { return isFocused("i"); }));
    container->DispatchCompositionStartEvent("");
    container->DispatchCompositionUpdateEvent("ka");
    // Each update replaces the preedit text and does not add to it: after "ka" and "kan" the value
    // is "xykan", not "xykakan".
    container->DispatchCompositionUpdateEvent("kan");
    ASSERT_TRUE(waitUntil([&] { return valueOf("i") == "xykan"; }));
    // An update without text takes the preedit out.
    container->DispatchCompositionUpdateEvent("");
    ASSERT_TRUE(waitUntil([&] { return valueOf("i") == "xy"; }));
    container->DispatchCompositionUpdateEvent("ka");
    // The committed text takes the place of the pending "ka". It is one character of three UTF-8
    // bytes.
    container->DispatchCompositionEndEvent("\xE3\x81\x8B");
    ASSERT_TRUE(waitUntil([&] { return valueOf("i") == "xy\xE3\x81\x8B"; }));
    // An ordinary key afterwards lands behind the committed character, so the caret has moved past
    // it and normal typing works again.
    type(Vexa::KeyLowerA);
    // The literal is split because a hex escape takes every hex digit that follows: "\x8Ba" would
    // be read as one escape that is too large for a char.
    ASSERT_TRUE(waitUntil([&] { return valueOf("i") == "xy\xE3\x81\x8B" "a"; }));
}

// Without a maxlength attribute, keys and composed text stop at the
// default maximum length (524288 characters).
TEST_F(FormControlInputTest, EditingStopsAtTheDefaultMaximumLength)
{
    // Starts two characters below the limit, so the three-character commit can fit only in part.
    load("<input id=i style='position:absolute;left:0;top:0;width:150px;height:24px'>"
         "<script>document.getElementById('i').value = 'x'.repeat(524286);</script>");
    click(100, 10);
    ASSERT_TRUE(waitUntil([&] { return isFocused("i"); }));
    container->DispatchCompositionStartEvent("");
    container->DispatchCompositionEndEvent("abc");
    // 524286 + 2 = 524288: "ab" goes in and "c" is cut off. The text is ASCII, so the byte count
    // equals the character count.
    ASSERT_TRUE(waitUntil([&] { return valueOf("i").size() == 524288; }));
    type(Vexa::KeyLowerA);
    // The refused key leaves the value as it was, so its "keyup" is the only sign that it has been
    // handled.
    ASSERT_TRUE(keysDone(1));
    std::string value = valueOf("i");
    EXPECT_EQ(value.size(), 524288u);
    // Shows that the commit was shortened at its end and not refused as a whole, and that the
    // later key replaced nothing.
    EXPECT_EQ(value.substr(value.size() - 3), "xab");
}

} // namespace
