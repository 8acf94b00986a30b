// CSS transitions on a page, with the view's animation clock fixed by the
// test: a style change after a first rendering starts a transition at the
// next rendering, and each rendering at a later clock time shows the value
// for that time. Events are queued and reach listeners from the loop.
#include "BlankPageFixture.h"

#include "core/animation/ActiveAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimationClock.h"
#include "core/animation/AnimationController.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/TransitionEvent.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/StyleTransformGroup.h"

#include <atomic>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

// All offsets passed to renderAt count from this clock time, in milliseconds: an offset of 250
// sets the clock to 1000250, a quarter of the way through a transition of 1s that began here.
constexpr uint64_t kStart = 1000000;

// The helpers touch the view and the document, so the tests call them from inside onEngineThread.
// EventLog is the part that the test's own thread reads too, and it has a lock for that.
class TransitionsTest : public VexaTest::BlankPageFixture {
protected:
    // A page with one box #box of the style, shown once at kStart.
    Element* showBox(const std::string& style)
    {
        // This first rendering gives the box the computed style that a later change starts from;
        // without it there would be no earlier value to run from. The style is put between single
        // quotes, so it must not contain one.
        Document* document = showPage(("<div id=box style='" + style + "'></div>").c_str());
        view->setAnimationTime(kStart);
        renderNow();
        return byId(document, "box");
    }
    // The box's new style, rendered at kStart (the transition starts).
    void restyle(Element* box, const std::string& style)
    {
        // The attribute is replaced whole, so the caller repeats every declaration that is to
        // stay, the transition included. The clock is not moved: called after renderAt(300), the
        // change is rendered at 300, not at the start.
        box->setAttribute("style", String::fromUTF8(style));
        renderNow();
    }
    void renderAt(uint64_t offset)
    {
        // The offset is counted from kStart and not from the last rendering: renderAt(250)
        // followed by renderAt(500) ends at 500, not at 750.
        view->setAnimationTime(kStart + offset);
        renderNow();
    }
    // Reads the computed style as the last rendering left it, so a test sets the clock and renders
    // before it asks.
    static float opacityOf(Element* element) { return AnimatedProperties::opacityOf(*element->computedStyle()); }
    static Length lengthOf(Element* element, uint32_t property)
    {
        Length length;
        AnimatedProperties::lengthOf(*element->computedStyle(), property, 0, length);
        return length;
    }
    // Rows lie kWidth pixels apart in one flat buffer. The tests that read pixels call giveTarget
    // before their first rendering.
    uint32_t pixelAt(unsigned x, unsigned y) const { return pixels[y * kWidth + x]; }

    // Records the transition events that reach the document, by type and
    // property, once the loop dispatches them.
    struct EventLog {
        // Listeners append on the engine thread while waitUntil polls from the test thread, so
        // each access takes this lock. Both vectors grow under one hold of it, which keeps an
        // entry and its elapsed time at the same index.
        std::mutex lock;
        std::vector<std::string> entries;
        std::vector<double> elapsed;
        std::string times()
        {
            std::lock_guard<std::mutex> guard(lock);
            std::string joined;
            for (double seconds : elapsed) {
                char text[32];
                // Six significant digits without trailing zeros: 1.0 gives "1" and a 0.3 with a
                // small rounding error still gives "0.3", so the tests can compare plain text.
                std::snprintf(text, sizeof text, "%g", seconds);
                joined += (joined.empty() ? "" : " ") + std::string(text);
            }
            return joined;
        }
        std::string text()
        {
            std::lock_guard<std::mutex> guard(lock);
            std::string joined;
            for (const std::string& entry : entries)
                joined += (joined.empty() ? "" : " ") + entry;
            return joined;
        }
        size_t size()
        {
            std::lock_guard<std::mutex> guard(lock);
            return entries.size();
        }
    };
    // Call this before the style change whose events are wanted. The listeners keep a reference to
    // the log and run from the loop later, so the log has to be declared outside the
    // onEngineThread call and outlive the wait for the events.
    void listen(Document* document, EventLog& log)
    {
        // The instance goes into a slot of roots, where the collector sees it after this function
        // has returned; the listener functions below are made from it.
        auto* instance = new DOMTest::FakeBindingInstance;
        (*roots)[2] = instance;
        document->executionContext()->setScriptBindingInstance(instance);
        // Only these three types are recorded; an event of another type would leave no entry.
        for (const char* type : { "transitionstart", "transitionend", "transitioncancel" }) {
            document->addEventListener(String::fromASCII(type),
                EventListener::create(instance->function([&log](const DOMTest::FakeCall& call) {
                    // The cast is unchecked. It holds because the listener is registered for
                    // transition event types alone.
                    auto* event = static_cast<TransitionEvent*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                    std::lock_guard<std::mutex> guard(log.lock);
                    log.entries.push_back(event->type()->toUTF8String() + ":" + event->propertyName()->toUTF8String());
                    log.elapsed.push_back(event->elapsedTime());
                    return Kestrone::ValueRef::createUndefined();
                })),
                false);
        }
    }
};

// Ends with a semicolon so that a test can append further declarations directly.
constexpr const char* kBox = "width:100px;height:100px;background:red;";

// With a linear second from 1 to 0 the opacity is 1 - offset / 1000, so 250 gives 0.75 and 500
// gives 0.5.
TEST_F(TransitionsTest, OpacityFollowsTheClock)
{
    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "transition:opacity 1s linear");
        restyle(box, std::string(kBox) + "transition:opacity 1s linear;opacity:0");
        // The rendering that starts the transition shows its progress at zero, so the old value is
        // still there although the style already says 0.
        EXPECT_NEAR(opacityOf(box), 1, 1e-4);
        renderAt(250);
        EXPECT_NEAR(opacityOf(box), 0.75, 1e-4);
        renderAt(500);
        EXPECT_NEAR(opacityOf(box), 0.5, 1e-4);
        renderAt(1000);
        EXPECT_NEAR(opacityOf(box), 0, 1e-4);
        // Done: the view no longer animates.
        EXPECT_EQ(view->animationControllerCount(), 0u);
        EXPECT_FALSE(view->keepsAnimating());
    });
}

TEST_F(TransitionsTest, LengthsColoursAndTransformsHalfway)
{
    onEngineThread([&] {
        Element* box = showBox("width:100px;height:50px;transition:width 1s linear");
        restyle(box, "width:200px;height:50px;transition:width 1s linear");
        renderAt(500);
        Length width = lengthOf(box, AnimatedProperties::kWidth);
        // The number alone would not tell a fixed length from another kind. Halfway between 100
        // and 200 is 150.
        EXPECT_TRUE(width.isFixed());
        EXPECT_NEAR(width.value(), 150, 1e-3);
    });
    onEngineThread([&] {
        giveTarget();
        Element* box = showBox("width:100px;height:100px;background:rgb(255,0,0);transition:background-color 1s linear");
        restyle(box, "width:100px;height:100px;background:rgb(0,0,255);transition:background-color 1s linear");
        // Half of 255 is 127.5 for both the falling red and the rising blue, and the expected
        // pixel has the fraction dropped on each: 0x7f.
        renderAt(500);
        // Opaque 127, 0, 127 as the buffer stores it (ARGB).
        EXPECT_EQ(pixelAt(50, 50), 0xff7f007fu);
    });
    onEngineThread([&] {
        // Opacity leaving 1 gives the kept box a stacking context: painted
        // half transparent.
        giveTarget();
        Element* box = showBox("width:100px;height:100px;background:rgb(255,0,0);transition:opacity 1s linear");
        restyle(box, "width:100px;height:100px;background:rgb(255,0,0);transition:opacity 1s linear;opacity:0");
        renderAt(500);
        // The low byte is blue, of which the red box has none. What is seen there is half of the
        // background's 255, so 127.5, and the tolerance of one allows for rounding.
        EXPECT_NEAR(static_cast<int>(pixelAt(50, 50) & 0xff), 127, 1);
    });
    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "transition:transform 1s linear");
        // The start style has no transform at all. The value on the way must still be a single
        // rotation, from 0 to 90 degrees, so 45 at half time.
        restyle(box, std::string(kBox) + "transition:transform 1s linear;transform:rotate(90deg)");
        renderAt(500);
        StyleTransformDataGroup* group = box->computedStyle()->transformsFor(nullptr);
        ASSERT_TRUE(group);
        ASSERT_EQ(group->functions.size(), 1u);
        // The type has to be settled before the data is cast to TransformRotateData below, hence
        // an assertion that stops here and not an expectation.
        ASSERT_EQ(group->functions[0].type, static_cast<uint32_t>(TransformRotateType));
        EXPECT_NEAR(static_cast<TransformRotateData*>(group->functions[0].data)->angle, 45, 1e-3);
    });
}

TEST_F(TransitionsTest, DelayHoldsTheStartValue)
{
    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "transition:opacity 1s linear 500ms");
        restyle(box, std::string(kBox) + "transition:opacity 1s linear 500ms;opacity:0");
        // The last millisecond of the delay: still the start value. At 1000 the delay has used
        // 500, so 500 of the 1000 active milliseconds have run and the opacity is 0.5.
        renderAt(499);
        EXPECT_NEAR(opacityOf(box), 1, 1e-4);
        renderAt(1000);
        EXPECT_NEAR(opacityOf(box), 0.5, 1e-4);
    });
}

// The transition names only margin, yet each of the four sides must run on its own from 0 to 20,
// which makes 10 halfway. The side is printed with a failure because the loop shares the two
// checks.
TEST_F(TransitionsTest, AShorthandStartsEveryLonghand)
{
    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "margin:0;transition:margin 1s linear");
        restyle(box, std::string(kBox) + "margin:20px;transition:margin 1s linear");
        renderAt(500);
        for (uint32_t side : { AnimatedProperties::kMarginTop, AnimatedProperties::kMarginRight,
                 AnimatedProperties::kMarginBottom, AnimatedProperties::kMarginLeft }) {
            Length margin = lengthOf(box, side);
            EXPECT_TRUE(margin.isFixed()) << side;
            EXPECT_NEAR(margin.value(), 10, 1e-3) << side;
        }
    });
}

TEST_F(TransitionsTest, RetargetingCancelsAndStartsFromTheValueOnScreen)
{
    EventLog log;
    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "transition:opacity 1s linear");
        listen(box->document(), log);
        restyle(box, std::string(kBox) + "transition:opacity 1s linear;opacity:0");
        renderAt(500);
        // Back to 1: a reversal, run for 1 s x 0.5.
        box->setAttribute("style", String::fromUTF8(std::string(kBox) + "transition:opacity 1s linear;opacity:1"));
        renderNow();
        // The clock still stands at 500, so the new transition is at its own start and must show
        // the 0.5 that the cancelled one had reached, without a jump.
        EXPECT_NEAR(opacityOf(box), 0.5, 1e-4);
        // The reversal lasts 500 ms, from 500 to 1000, so 750 is its middle: halfway from 0.5 to 1
        // is 0.75. Run for the full second it would show only 0.625 here.
        renderAt(750);
        EXPECT_NEAR(opacityOf(box), 0.75, 1e-4);
        renderAt(1000);
        EXPECT_NEAR(opacityOf(box), 1, 1e-4);
    });
    // The wait is outside onEngineThread, since the loop needs the engine thread to dispatch the
    // four events. The cancel of the old transition has to come before the start of the new one.
    EXPECT_TRUE(waitUntil([&] { return log.size() >= 4; }));
    EXPECT_EQ(log.text(),
        "transitionstart:opacity transitioncancel:opacity transitionstart:opacity transitionend:opacity");

    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "transition:opacity 1s linear");
        restyle(box, std::string(kBox) + "transition:opacity 1s linear;opacity:0");
        renderAt(500);
        // Elsewhere: a new transition from 0.5 for the whole second.
        box->setAttribute("style", String::fromUTF8(std::string(kBox) + "transition:opacity 1s linear;opacity:0.25"));
        renderNow();
        // The target 0.25 is not the value the running transition left from, so nothing is
        // shortened. At 1000 the new one has run 500 of its 1000 ms: halfway from 0.5 to 0.25 is
        // 0.375.
        renderAt(1000);
        EXPECT_NEAR(opacityOf(box), 0.375, 1e-4);
    });
}

TEST_F(TransitionsTest, EventsAreQueuedNotDispatchedInThePass)
{
    // elapsedTime is the active time run: none at the start (less what a
    // negative delay skips), all of it at the end, what has run at a cancel.
    struct Case {
        const char* transition;
        // Offset of the rendering after the start. A delay of -250ms means that 250 of the 1000 ms
        // have already run at the start, so that case ends at 750 and reports 0.25 and then 1.
        uint64_t at;
        const char* then; // a later style that cancels, or null
        const char* events;
        const char* times;
    } cases[] = {
        { "opacity 1s linear", 1000, nullptr, "transitionstart:opacity transitionend:opacity", "0 1" },
        { "opacity 1s linear", 300, "display:none", "transitionstart:opacity transitioncancel:opacity", "0 0.3" },
        { "opacity 1s linear -250ms", 750, nullptr, "transitionstart:opacity transitionend:opacity", "0.25 1" },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.transition) + (item.then ? "; " + std::string(item.then) : ""));
        EventLog log;
        onEngineThread([&] {
            const std::string style = std::string(kBox) + "transition:" + item.transition + ";";
            Element* box = showBox(style);
            listen(box->document(), log);
            restyle(box, style + "opacity:0");
            renderAt(item.at);
            if (item.then) {
                // Rendered without moving the clock, so the cancel happens at item.at: 300 ms run
                // gives an elapsed time of 0.3.
                restyle(box, style + "opacity:0;" + item.then);
                EXPECT_EQ(view->animationControllerCount(), 0u);
            }
            // Still inside the engine thread's call, so the loop has had no turn since the
            // renderings. An entry here would mean that an event was dispatched during one of
            // them.
            EXPECT_EQ(log.size(), 0u);
        });
        EXPECT_TRUE(waitUntil([&] { return log.size() >= 2; }));
        EXPECT_EQ(log.text(), item.events);
        EXPECT_EQ(log.times(), item.times);
    }
}

TEST_F(TransitionsTest, OvershootingEasingsStayInRange)
{
    onEngineThread([&] {
        const std::string base = "width:100px;height:100px;transition:opacity 1s cubic-bezier(0.5,2,0.5,2),"
                                 "background-color 1s cubic-bezier(0.5,2,0.5,2);";
        Element* box = showBox(base + "opacity:0;background-color:rgb(0,0,0)");
        // At half time this curve stands at 1.625. Unclamped, the opacity would be 0.9 x 1.625 =
        // 1.46 and a channel 250 x 1.625 = 406, both out of range.
        restyle(box, base + "opacity:0.9;background-color:rgb(250,250,250)");
        // Both ends are included, so the range is checked at the start value and at the end value
        // as well as along the overshoot.
        for (uint64_t time = 0; time <= 1000; time += 50) {
            renderAt(time);
            float opacity = opacityOf(box);
            EXPECT_GE(opacity, 0) << time;
            EXPECT_LE(opacity, 1) << time;
            Color color = box->computedStyle()->backgroundData()->color;
            // The curve passes 1 halfway: the channels saturate instead of
            // wrapping round to small numbers.
            if (time == 500) {
                EXPECT_EQ(color.red, 255);
                EXPECT_NEAR(opacity, 1, 1e-6);
            }
        }
    });
}

TEST_F(TransitionsTest, ExtremeTimesAndManyEntries)
{
    onEngineThread([&] {
        // Beyond what the clock can count: held at about 35,000 years.
        Element* box = showBox(std::string(kBox) + "transition:opacity 1e30s linear");
        restyle(box, std::string(kBox) + "transition:opacity 1e30s linear;opacity:0");
        renderAt(500);
        EXPECT_NEAR(opacityOf(box), 1, 1e-4);
        AnimationController* controller = box->document()->animationController();
        ASSERT_TRUE(controller);
        // 2^49 ms is nearly 18,000 years, about half of the limit named above. A duration that had
        // wrapped round to a small number would fall below it.
        EXPECT_GT(controller->maxRemainingTransformOpacityTime(), uint64_t(1) << 49);
        // A time the parser cannot hold as a number: no transition, no harm.
        restyle(box, std::string(kBox) + "transition:opacity 1e300s linear;opacity:0.5");
        renderAt(1000);
        // Only the lower bound is checked: the test does not settle which value is shown after
        // such a declaration.
        EXPECT_GE(opacityOf(box), 0);
    });
    onEngineThread([&] {
        // A delay far in the past: the transition is over at once.
        Element* box = showBox(std::string(kBox) + "transition:opacity 1s linear -1e9s");
        restyle(box, std::string(kBox) + "transition:opacity 1s linear -1e9s;opacity:0");
        // kStart is just 1000 s, so a start moved back by 1e9 s lies far before the clock's zero.
        // With unsigned times that must not turn into a moment far in the future, which would hold
        // the opacity at 1.
        renderAt(16);
        EXPECT_NEAR(opacityOf(box), 0, 1e-4);
    });
    onEngineThread([&] {
        std::string list;
        for (int i = 0; i < 10000; ++i)
            list += i % 2 ? "opacity 1s linear," : "width 2s linear,";
        // Completes the list after the trailing comma left by the loop; an empty last entry would
        // make the declaration invalid.
        list += "all 3s";
        Element* box = showBox(std::string(kBox) + "transition:" + list);
        restyle(box, "width:300px;height:100px;background:red;opacity:0;transition:" + list);
        // Opacity runs for 1 s and is halfway from 1 to 0. Width runs for 2 s and is a quarter of
        // the way from 100 to 300, at 150.
        renderAt(500);
        // The first entry of each property wins.
        EXPECT_NEAR(opacityOf(box), 0.5, 1e-4);
        // A quarter of the way, to the curve solver's tolerance.
        EXPECT_NEAR(lengthOf(box, AnimatedProperties::kWidth).value(), 150, 0.05);
        // One transition for each property whose value changed, not one for each of the 10001
        // entries. Height and background are covered by "all" too, but stay the same and start
        // nothing.
        EXPECT_EQ(box->document()->animationController()->transitionCount(), 2u);
    });
}

TEST_F(TransitionsTest, WithTheWallClockTheFramePumpRunsATransitionToItsEnd)
{
    EventLog log;
    Element* box = nullptr;
    onEngineThread([&] {
        box = showBox(std::string(kBox) + "transition:opacity 100ms linear");
        listen(box->document(), log);
        // Switched before the style change, so that the start of the transition and the later
        // frames are timed by the same clock.
        view->animationClock()->useWallClock();
        // No rendering asked for here: the style change asks, and the view's
        // frame pump renders until the transition is over.
        box->setAttribute("style", String::fromUTF8(std::string(kBox) + "transition:opacity 100ms linear;opacity:0"));
    });
    // Real time passes here, so the limit is generous; the wait ends as soon as both events are
    // in.
    EXPECT_TRUE(waitUntil([&] { return log.size() >= 2; }, std::chrono::milliseconds(30000)));
    EXPECT_EQ(log.text(), "transitionstart:opacity transitionend:opacity");
    onEngineThread([&] {
        EXPECT_NEAR(opacityOf(box), 0, 1e-6);
        EXPECT_EQ(view->animationControllerCount(), 0u);
    });
}

TEST_F(TransitionsTest, PaintingAndTheViewFollowRunningTransitions)
{
    onEngineThread([&] {
        Element* box = showBox(std::string(kBox) + "transition:opacity 1s linear");
        restyle(box, std::string(kBox) + "transition:opacity 1s linear;opacity:0");
        EXPECT_TRUE(view->hasRunningAnimationFor(box));
        EXPECT_TRUE(view->keepsAnimating());
        EXPECT_TRUE(box->hasFlag(Node::RunningOpacityAnimation));
        renderAt(100);
        AnimationController* controller = box->document()->animationController();
        // 1000 ms long, 100 ms run: 900 left and a frame to show the end.
        EXPECT_EQ(controller->maxRemainingTransformOpacityTime(), 917u);
        // Paused: what is left from where it stopped, and one frame; paused
        // more than a frame past its end, the one frame.
        ActiveAnimationTask* task = nullptr;
        // The callback gets its state through the data pointer and overwrites it for each task, so
        // the last one stays. With a single transition running there is one task to find.
        controller->forEachTask([](ActiveAnimationTask* each, void* data) { *static_cast<ActiveAnimationTask**>(data) = each; },
            &task);
        ASSERT_TRUE(task);
        task->setRunning(false);
        // Up to 1017 the result is 1000 + 17 - elapsed: 717 for 300, 7 for 1010, 0 for 1017. From
        // 1018 on that difference would be negative, so it is 17 however far past the end. The
        // first pair spells out its type because the list's element type is deduced from it.
        for (auto [elapsed, remaining] : { std::pair<uint64_t, uint64_t> { 300, 717 }, { 1010, 7 }, { 1017, 0 },
                 { 1018, 17 }, { 900000, 17 } }) {
            task->setPausedElapsed(elapsed);
            EXPECT_EQ(controller->maxRemainingTransformOpacityTime(), remaining) << elapsed;
        }
        // Puts the task back into its running state, so that the rendering at 1000 ends the
        // transition by the clock.
        task->setPausedElapsed(0);
        task->setRunning(true);
        renderAt(1000);
        EXPECT_FALSE(view->hasRunningAnimationFor(box));
        EXPECT_FALSE(box->hasFlag(Node::RunningOpacityAnimation));
        // With no transition left the answer is 0, without the extra frame that a running one
        // gets.
        EXPECT_EQ(controller->maxRemainingTransformOpacityTime(), 0u);
    });
}

} // namespace
