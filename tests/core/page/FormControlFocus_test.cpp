// A text field in a page shown in a view: while it holds the focus state
// its caret blinks from the window's timer and the host is asked for its
// software keyboard; the blur stops both.
#include "LoopbackPageFixture.h"
#include "core/dom/Element.h"
#include "core/html/FormControlAttributes.h"
#include "core/page/WebView.h"
#include "core/render/Renderer.h"

#include <atomic>

using namespace VexaTest;
using namespace Quendril;

namespace {

class FormControlFocusTest : public LoopbackPageFixture { };

TEST_F(FormControlFocusTest, TheCaretBlinksWhileTheFieldHasFocus)
{
    HostCallbacksScope callbacks(this);
    ASSERT_TRUE(load("about:blank"));
    Element* input = nullptr;
    std::atomic<int> shown { 0 }, hidden { 0 };
    onEngineThread([&] {
        view->renderer()->setShowSoftwareKeyboardCallback([&] { ++shown; });
        view->renderer()->setHideSoftwareKeyboardCallback([&] { ++hidden; });
        input = document()->createElement(String::fromASCII("input"));
        input->setAttribute("value", String::fromASCII("abc"));
        document()->body()->appendChild(input);
        input->setPseudoClassState(Node::FocusState, true);
        EXPECT_EQ(FormControlAttributes::caretPositionOf(input), 3u);
    });
    EXPECT_EQ(shown.load(), 1);
    EXPECT_EQ(hidden.load(), 0);
    // Shown after one period, hidden after the next.
    auto visible = [&] {
        bool shown = false;
        onEngineThread([&] { shown = FormControlAttributes::isCaretVisible(input); });
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return visible(); }));
    ASSERT_TRUE(waitUntil([&] { return !visible(); }));
    ASSERT_TRUE(waitUntil([&] { return visible(); }));
    onEngineThread([&] { input->setPseudoClassState(Node::FocusState, false); });
    EXPECT_FALSE(visible());
    EXPECT_EQ(hidden.load(), 1);
    // No timer turns it back on.
    onEngineThread([&] { FormControlAttributes::setCaret(input, 3, false); });
    EXPECT_FALSE(waitUntil([&] { return visible(); }, std::chrono::milliseconds(1200)));
    onEngineThread([&] {
        view->renderer()->setShowSoftwareKeyboardCallback(nullptr);
        view->renderer()->setHideSoftwareKeyboardCallback(nullptr);
    });
}

} // namespace
