// CSS animations, Element.animate and the SVG animate element on a page,
// with the view's animation clock fixed by the test: the first rendering
// starts the animations, each rendering at a later clock time shows the
// values for that time. Events are queued and reach listeners from the
// loop.
#include "BlankPageFixture.h"

#include "core/animation/ActiveAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimationApplier.h"
#include "core/animation/AnimationClock.h"
#include "core/animation/AnimationController.h"
#include "core/animation/KeyframeAnimationOptions.h"
#include "core/dom/AnimationEvent.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/style/AnimationList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/KeyframeData.h"
#include "core/svg/SVGAnimateElement.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

// The clock counts in milliseconds, and the times in the tests are offsets from this value.
constexpr uint64_t kAnimationStart = 1000000;
// Alpha, red, green and blue from the high byte down, the same order in which the fade check takes
// a pixel apart.
constexpr uint32_t kRed = 0xffff0000u;

// Shows a page, moves the fixed clock and reads back styles, pixels, tasks and events. A test
// calls show once to start the animations at offset 0 and then renderAt with growing offsets. The
// style readers see what the last rendering left in the computed style. Except for the waiting and
// the reading of logs, the work belongs inside onEngineThread.
class KeyframeAnimationsTest : public VexaTest::BlankPageFixture {
protected:
    // A page with the style sheet and the markup (a box #a by default),
    // shown once at kAnimationStart: its animations start.
    Element* show(const std::string& css, const std::string& markup = "<div id=a></div>")
    {
        // The order matters: the clock has to stand at the start value before the rendering,
        // because that rendering gives the animations their start time. Markup passed in needs an
        // element with the id a if the result is used.
        Document* document = showPage(("<style>" + css + "</style>" + markup).c_str());
        view->setAnimationTime(kAnimationStart);
        renderNow();
        return byId(document, "a");
    }
    // Sets the clock and renders once. Nothing is rendered between two calls, so a large step acts
    // like a late frame.
    void renderAt(uint64_t offset)
    {
        view->setAnimationTime(kAnimationStart + offset);
        renderNow();
    }
    static float opacityOf(Element* element) { return AnimatedProperties::opacityOf(*element->computedStyle()); }
    static float lengthOf(Element* element, uint32_t property)
    {
        Length length;
        AnimatedProperties::lengthOf(*element->computedStyle(), property, 0, length);
        return length.value();
    }
    static float marginLeft(Element* element) { return lengthOf(element, AnimatedProperties::kMarginLeft); }
    // The pixels lie row by row, kWidth to a row.
    uint32_t pixelAt(unsigned x, unsigned y) const { return pixels[y * kWidth + x]; }
    // The controller takes a plain function and a data pointer, so the lambda can capture nothing
    // and the property and the running count travel in a local struct.
    static size_t taskCount(AnimationController* controller, uint32_t property)
    {
        struct Count {
            uint32_t property;
            size_t count;
        } count { property, 0 };
        controller->forEachTask(
            [](ActiveAnimationTask* task, void* data) {
                auto& c = *static_cast<Count*>(data);
                c.count += task->property() == c.property;
            },
            &count);
        return count.count;
    }
    // The element must have an animation list, since the pointer to it is not checked. The
    // reference leads into the current style's list, so it has to be fetched again after the style
    // changes.
    static const GCVector<KeyframeData*>& keyframesOf(Element* element, uint64_t index = 0)
    {
        return element->computedStyle()->animations()->items[index].keyframes;
    }

    // The animation events and beginEvent that reach the document, as
    // "type:name:elapsed".
    struct EventLog {
        // Listeners append from the engine's loop while the test thread polls the log, so both
        // readers and writers take this lock.
        std::mutex lock;
        std::vector<std::string> entries;
        // Joins the entries with single spaces in the order in which they arrived.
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
        // The entries of one type, sorted (entries of several animations
        // come in no fixed order).
        std::string sorted(const std::string& type)
        {
            std::lock_guard<std::mutex> guard(lock);
            std::vector<std::string> chosen;
            for (const std::string& entry : entries) {
                // The colon is part of the comparison, so only the whole type matches and not a
                // longer type that begins with the same letters.
                if (entry.compare(0, type.size() + 1, type + ":") == 0)
                    chosen.push_back(entry);
            }
            std::sort(chosen.begin(), chosen.end());
            std::string joined;
            for (const std::string& entry : chosen)
                joined += (joined.empty() ? "" : " ") + entry;
            return joined;
        }
    };
    // Adds the three listeners to the document, which the events reach by bubbling. Events are
    // only queued during a rendering, so a call made after show in the same engine block still
    // hears the first animationstart. The lambdas hold the log by reference, so it must outlive
    // the last event; the tests declare it outside the engine block for that reason.
    void listen(Document* document, EventLog& log)
    {
        auto* instance = new DOMTest::FakeBindingInstance;
        (*roots)[2] = instance;
        document->executionContext()->setScriptBindingInstance(instance);
        for (const char* type : { "animationstart", "animationend", "animationcancel" }) {
            document->addEventListener(String::fromASCII(type),
                EventListener::create(instance->function([&log](const DOMTest::FakeCall& call) {
                    auto* event = static_cast<AnimationEvent*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                    char elapsed[32];
                    // Elapsed times are in seconds, and %g drops trailing zeros: a quarter second
                    // is logged as 0.25 and a full one as 1.
                    snprintf(elapsed, sizeof elapsed, "%g", event->elapsedTime());
                    std::lock_guard<std::mutex> guard(log.lock);
                    log.entries.push_back(event->type()->toUTF8String() + ":" + event->animationName()->toUTF8String()
                        + ":" + elapsed);
                    return Kestrone::ValueRef::createUndefined();
                })),
                false);
        }
    }
    // Works like listen, but on the element itself and with the type alone as the entry, so the
    // log reads "beginEvent" without a name or a time. Its binding instance goes into slot 3,
    // which leaves slot 2 to the one from listen.
    void listenForBegin(Element* element, EventLog& log)
    {
        auto* instance = new DOMTest::FakeBindingInstance;
        (*roots)[3] = instance;
        element->document()->executionContext()->setScriptBindingInstance(instance);
        element->addEventListener(String::fromASCII("beginEvent"),
            EventListener::create(instance->function([&log](const DOMTest::FakeCall& call) {
                auto* event = static_cast<Event*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                std::lock_guard<std::mutex> guard(log.lock);
                log.entries.push_back(event->type()->toUTF8String());
                return Kestrone::ValueRef::createUndefined();
            })),
            false);
    }

    // The duration is in milliseconds. Linear easing keeps the expected values simple: a quarter
    // of the time is a quarter of the way.
    static KeyframeAnimationOptions options(double duration)
    {
        KeyframeAnimationOptions result;
        result.duration = duration;
        result.easing = String::fromASCII("linear");
        return result;
    }
    // Makes one keyframe for each value and gives it no offset, so the spacing is left to animate.
    static std::vector<ElementKeyframe> opacities(std::initializer_list<const char*> values)
    {
        std::vector<ElementKeyframe> keyframes;
        for (const char* value : values)
            keyframes.push_back({ { { "opacity", value } } });
        return keyframes;
    }
};

// The rule for #a is left open on purpose: each user appends its animation declarations and the
// closing brace.
const char* const kSlide = "@keyframes slide{from{margin-left:0}to{margin-left:100px}}"
                           "#a{width:10px;height:10px;background:rgb(255,0,0);";

TEST_F(KeyframeAnimationsTest, TheBoxIsRedWhereTheClockPutsIt)
{
    struct Case {
        const char* css;
        uint64_t time;
        unsigned x;
    };
    // Starts at 50px and not at 0, so that a backwards fill during the delay (red at x 55) differs
    // from the element's own margin (red at x 5).
    const std::string slideFrom50 = "@keyframes slide{from{margin-left:50px}to{margin-left:100px}}"
                                    "#a{width:10px;height:10px;background:rgb(255,0,0);";
    // The box is 10 px wide and each x is its middle, the margin plus 5. At 250 ms the margin is
    // 25, giving 30. With alternate, 1200 ms is 200 ms into the way back, so the margin is 80 and
    // x is 85. With a 500 ms delay, 1000 ms is halfway from 50 to 100, so the margin is 75 and x
    // is 80.
    const std::string cases[][2] = {
        // css, then "time:x time:x ..."
        { std::string(kSlide) + "animation:slide 1s linear}", "0:5 250:30 500:55 1500:5" },
        { std::string(kSlide) + "animation:slide 1s linear;animation-fill-mode:forwards}", "1500:105" },
        { std::string(kSlide) + "animation:slide 1s linear;animation-fill-mode:both}", "1500:105" },
        { std::string(kSlide) + "animation:slide 1s linear 2 alternate}", "500:55 1200:85 1500:55 2500:5" },
        { slideFrom50 + "animation:slide 1s linear 500ms;animation-fill-mode:backwards}", "250:55 1000:80" },
        { slideFrom50 + "animation:slide 1s linear 500ms}", "250:5 1000:80" },
        { "@keyframes move{to{transform:translateX(100px)}}"
          "#a{width:10px;height:10px;background:rgb(255,0,0);animation:move 1s linear}",
            "500:55" },
    };
    for (const auto& c : cases) {
        onEngineThread([&] {
            giveTarget();
            show(c[0]);
            const char* steps = c[1].c_str();
            unsigned long time;
            unsigned x;
            int used;
            // %n stores how many characters were read and does not count in the result, so 2 means
            // that both numbers were found. The pointer moves on by that amount, %lu skips the
            // space before the next pair, and at the end of the string the result is no longer 2.
            while (sscanf(steps, "%lu:%u%n", &time, &x, &used) == 2) {
                steps += used;
                renderAt(time);
                EXPECT_EQ(pixelAt(x, 5), kRed) << c[0] << " at " << time << " x " << x;
            }
        });
    }
    onEngineThread([&] {
        giveTarget();
        show("@keyframes fade{to{opacity:0}}#a{width:10px;height:10px;background:rgb(255,0,0);animation:fade 1s linear}");
        // Half-transparent red over white: red stays at 255, while green and blue come to half of
        // 255. The tolerance of 1 allows for rounding.
        renderAt(500);
        uint32_t pixel = pixelAt(5, 5);
        EXPECT_EQ(pixel >> 16 & 0xff, 255u);
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xff), 127, 1);
        EXPECT_NEAR(static_cast<int>(pixel & 0xff), 127, 1);
    });
    // The SVG animate element moves its rect the same way.
    onEngineThread([&] {
        giveTarget();
        Element* rect = show("", "<svg><rect id=a width=10 height=10 fill=red><animate attributename=x from=0 to=100"
                                 " dur=1s fill=freeze></animate></rect></svg>");
        renderAt(500);
        EXPECT_NEAR(lengthOf(rect, AnimatedProperties::kX), 50, 1e-3);
        EXPECT_EQ(pixelAt(55, 5), kRed);
        // At x 50 the rect covers 50 to 59, so its old place must be free again; a rect drawn in
        // both places would fail here.
        EXPECT_NE(pixelAt(5, 5), kRed);
        renderAt(1500);
        // This is past the end, where fill=freeze holds x at 100.
        EXPECT_EQ(pixelAt(105, 5), kRed);
    });
}

TEST_F(KeyframeAnimationsTest, KeyframesOfARule)
{
    struct Case {
        const char* rule;
        std::vector<double> offsets;
    };
    // The ends a rule leaves out are added: 50% alone gives three keyframes. A selector with two
    // keys gives one keyframe for each key.
    const Case cases[] = {
        { "50%{opacity:0}", { 0, 0.5, 1 } },
        { "0%,100%{opacity:0}", { 0, 1 } },
        { "from{opacity:1}25%{opacity:0.5}to{opacity:0}", { 0, 0.25, 1 } },
        // A key met again merges into the keyframe there.
        { "from{opacity:1}to{opacity:0}to{margin-left:5px}", { 0, 1 } },
    };
    for (const Case& c : cases) {
        onEngineThread([&] {
            Element* a = show(std::string("@keyframes k{") + c.rule + "}#a{animation:k 2s linear}");
            const GCVector<KeyframeData*>& keyframes = keyframesOf(a);
            // Stops the lambda when the counts differ, so the loop below never indexes past the
            // end of the keyframes.
            ASSERT_EQ(keyframes.size(), c.offsets.size()) << c.rule;
            for (size_t i = 0; i < c.offsets.size(); ++i)
                EXPECT_DOUBLE_EQ(keyframes[i]->offset, c.offsets[i]) << c.rule << " " << i;
        });
    }
    onEngineThread([&] {
        // A property only in the last keyframe: placeholders before it (the
        // element's own value); display and transition properties ignored.
        Element* a = show("@keyframes k{from{opacity:1;display:none;transition:opacity 1s}"
                          "25%{opacity:0.5}to{opacity:0;margin-left:10px}}#a{animation:k 2s linear}");
        const GCVector<KeyframeData*>& keyframes = keyframesOf(a);
        ASSERT_EQ(keyframes.size(), 3u);
        // Every keyframe lists the same properties in the same order, so one index finds a
        // property in all of them: opacity at 0 and margin-left at 1.
        for (KeyframeData* keyframe : keyframes) {
            ASSERT_EQ(keyframe->properties.size(), 2u);
            EXPECT_EQ(keyframe->properties[0], AnimatedProperties::kOpacity);
            EXPECT_EQ(keyframe->properties[1], AnimatedProperties::kMarginLeft);
        }
        // The key None marks a placeholder. The last keyframe is the only one that holds a real
        // margin.
        EXPECT_EQ(keyframes[0]->values[1].key(), CSSStyleValuePair::KeyKind::None);
        EXPECT_EQ(keyframes[1]->values[1].key(), CSSStyleValuePair::KeyKind::None);
        EXPECT_EQ(static_cast<uint32_t>(keyframes[2]->values[1].key()), AnimatedProperties::kMarginLeft);
        // 2 s over offsets 0, 0.25, 1: segments of 500 and 1500 ms.
        EXPECT_DOUBLE_EQ(keyframes[0]->segmentDuration.toTimeValue(), 500);
        EXPECT_DOUBLE_EQ(keyframes[1]->segmentDuration.toTimeValue(), 1500);
        // The end the rule leaves out shows the element's own value.
        renderAt(1000);
        // 1000 of 2000 ms is offset 0.5, which lies a third of the way from 0.25 to 1. Opacity has
        // then gone a third of the way from 0.5 to 0, which leaves 1/3.
        EXPECT_NEAR(opacityOf(a), 1.0 / 3, 1e-3);
    });
    onEngineThread([&] {
        // A single 50% keyframe: from the element's value and back to it.
        Element* a = show("@keyframes k{50%{opacity:0}}#a{animation:k 1s linear}");
        renderAt(250);
        // 250 ms is halfway through the first segment, from the element's 1 down to 0; 750 ms is
        // halfway through the second, back up to 1.
        EXPECT_NEAR(opacityOf(a), 0.5, 1e-4);
        renderAt(750);
        EXPECT_NEAR(opacityOf(a), 0.5, 1e-4);
    });
}

TEST_F(KeyframeAnimationsTest, TheApplierMakesOneTaskPerPropertyAndLayer)
{
    EventLog log;
    onEngineThread([&] {
        Element* a = show("@keyframes a{to{opacity:0}}@keyframes b{to{margin-left:10px}}"
                          "#a{animation-name:a,b;animation-duration:1s}");
        AnimationController* controller = a->document()->animationController();
        // The single duration serves both names, so both animations run, each with one task for
        // its one property.
        EXPECT_EQ(controller->animationEntryCount(), 2u);
        EXPECT_EQ(taskCount(controller, AnimatedProperties::kOpacity), 1u);
        EXPECT_EQ(taskCount(controller, AnimatedProperties::kMarginLeft), 1u);
    });
    onEngineThread([&] {
        Element* a = show("@keyframes a{to{opacity:0}}@keyframes b{to{margin-left:10px}}"
                          "#a{animation-name:a,b;animation-duration:1s,0s}");
        listen(a->document(), log);
        AnimationController* controller = a->document()->animationController();
        // The second duration is 0s, so b gets neither an entry nor a task, and no event of it
        // shows up in the log.
        EXPECT_EQ(controller->animationEntryCount(), 1u);
        EXPECT_EQ(taskCount(controller, AnimatedProperties::kMarginLeft), 0u);
        // Applying again replaces the tasks.
        LengthResolveContext context;
        // The applier is called directly here, without a rendering. Each call queues another
        // animationstart, yet the count below stays at one task.
        context.init(a, a->computedStyle(), true);
        EXPECT_TRUE(AnimationApplier::applyAnimations(context));
        EXPECT_TRUE(AnimationApplier::applyAnimations(context));
        EXPECT_EQ(taskCount(controller, AnimatedProperties::kOpacity), 1u);
    });
    // The first rendering's start and the two applications: b never starts.
    EXPECT_TRUE(waitUntil([&] { return log.size() >= 3; }));
    EXPECT_EQ(log.text(), "animationstart:a:0 animationstart:a:0 animationstart:a:0");
    onEngineThread([&] {
        Element* a = show("#a{animation:nothing 1s}");
        // A name without an @keyframes rule makes no entry.
        EXPECT_EQ(a->document()->animationController()->animationEntryCount(), 0u);
    });
    onEngineThread([&] {
        Element* a = show("@keyframes p{to{background-position-x:10px}}"
                          "#a{width:10px;height:10px;animation:p 1s;"
                          "background-image:linear-gradient(red,red),linear-gradient(red,red),linear-gradient(red,red)}");
        // The box has three background images, and the position is animated for each layer on its
        // own, hence three tasks for one property.
        EXPECT_EQ(taskCount(a->document()->animationController(), AnimatedProperties::kBackgroundPositionX), 3u);
    });
}

TEST_F(KeyframeAnimationsTest, IterationsFollowEachOtherWithoutDrift)
{
    onEngineThread([&] {
        // Each iteration starts where the one before ended, however late
        // the frame that notices comes.
        Element* a = show("@keyframes k{from{opacity:1}to{opacity:0}}#a{animation:k 1s linear infinite}");
        struct Step {
            uint64_t time;
            float opacity;
        };
        // 2250 ms is 250 ms into the third iteration, so opacity is 0.75. The step from there to
        // 10100 passes several iterations in one frame and must still land 100 ms into the
        // eleventh, at 0.9.
        const Step steps[] = { { 1500, 0.5f }, { 2250, 0.75f }, { 10100, 0.9f }, { 10900, 0.1f } };
        for (const Step& step : steps) {
            renderAt(step.time);
            EXPECT_NEAR(opacityOf(a), step.opacity, 1e-3) << step.time;
        }
        // reverse and alternate-reverse start from the last keyframe.
        Element* b = show("@keyframes k{from{opacity:1}to{opacity:0}}#a{animation:k 1s linear 3 alternate-reverse}");
        renderAt(250);
        // The first iteration runs backwards, from 0 up to 1, and has reached 0.25. The second
        // runs forwards and gives 0.75 at 1250 ms, and the third runs backwards again.
        EXPECT_NEAR(opacityOf(b), 0.25, 1e-3);
        renderAt(1250);
        EXPECT_NEAR(opacityOf(b), 0.75, 1e-3);
        renderAt(2250);
        EXPECT_NEAR(opacityOf(b), 0.25, 1e-3);
    });
}

TEST_F(KeyframeAnimationsTest, AFractionalIterationCountEndsPartway)
{
    // Opacity 0.8 to 0 over 1 s: the count sets where the last iteration
    // stops, and a forwards fill holds that value.
    struct Case {
        const char* animation;
        const char* steps; // "time:opacity ..."
    };
    // A count of 1.5 stops at 1500 ms, halfway through the second iteration, at 0.4. With
    // alternate that iteration climbs, so 1250 ms gives 0.2, but the stop is again 0.4. Without a
    // fill the element's own 1 returns. A count of 0 with a forwards fill holds the first
    // keyframe, 0.8. A count of 2.25 has 0.8 times 0.9, which is 0.72, at 2100 ms and is over by
    // 2300 ms.
    const Case cases[] = {
        { "1.5 forwards", "500:0.4 1250:0.6 1700:0.4 3000:0.4" },
        { "1.5 alternate forwards", "1250:0.2 1700:0.4" },
        { "0.5 forwards", "250:0.6 700:0.4" },
        { "0.5", "250:0.6 700:1" },
        { "forwards;animation-iteration-count:0", "100:0.8" },
        { "2.25", "2100:0.72 2300:1" },
        { "2.5 alternate-reverse both", "250:0.2 1250:0.6 2250:0.2 2600:0.4" },
    };
    for (const Case& c : cases) {
        onEngineThread([&] {
            Element* a = show(std::string("@keyframes k{from{opacity:0.8}to{opacity:0}}#a{animation:k 1s linear ")
                + c.animation + "}");
            const char* steps = c.steps;
            unsigned long time;
            float opacity;
            int used;
            // Reads the pairs as in the pixel test, here with the opacity as a float.
            while (sscanf(steps, "%lu:%f%n", &time, &opacity, &used) == 2) {
                steps += used;
                renderAt(time);
                EXPECT_NEAR(opacityOf(a), opacity, 1e-3) << c.animation << " at " << time;
            }
        });
    }
    // The end comes once, after the fraction.
    EventLog log;
    onEngineThread([&] {
        Element* a = show("@keyframes k{to{opacity:0}}#a{animation:k 1s linear 1.5}");
        listen(a->document(), log);
        // The active time is 1500 ms: this rendering comes before the end, the next one passes it,
        // and the third must not send a second animationend.
        renderAt(1400);
        renderAt(1600);
        renderAt(2500);
    });
    EXPECT_TRUE(waitUntil([&] { return log.text().find("animationend") != std::string::npos; }));
    EXPECT_EQ(log.sorted("animationend"), "animationend:k:1");
}

TEST_F(KeyframeAnimationsTest, ThePlayStateFollowsTheStyle)
{
    onEngineThread([&] {
        Element* a = show("@keyframes k{from{opacity:1}to{opacity:0}}"
                          "#a{animation:k 1s linear;animation-play-state:paused}");
        renderAt(500);
        EXPECT_NEAR(opacityOf(a), 1, 1e-3);
        // Running again: on from where it stood, not restarted.
        a->setAttribute("style", String::fromASCII("animation-play-state:running"));
        renderAt(600);
        // The time spent paused does not count. Running resumes with the rendering at 600, so at
        // 850 only 250 ms have passed and opacity is 0.75; counted from the first start it would
        // be 0.15.
        renderAt(850);
        EXPECT_NEAR(opacityOf(a), 0.75, 1e-3);
    });
}

TEST_F(KeyframeAnimationsTest, AnimationEvents)
{
    EventLog log;
    onEngineThread([&] {
        // The negative delay starts the animation 250 ms into its run, which is why its start
        // event carries 0.25 and not 0.
        Element* a = show("@keyframes k{to{opacity:0}}#a{animation:k 1s linear -250ms}");
        listen(a->document(), log);
        // A changed fill mode starts the animation again.
        a->setAttribute("style", String::fromASCII("animation:k 1s linear -250ms forwards"));
        // The restyled animation starts again here with 750 ms left to run. The rendering at 900
        // is past its end, and the one at 2000 must not report the end again.
        renderAt(100);
        renderAt(800);
        renderAt(900);
        renderAt(2000);
    });
    EXPECT_TRUE(waitUntil([&] { return log.size() >= 3; }));
    // The second start replaced the first one's task; it ends once, though
    // it stays on show.
    EXPECT_EQ(log.text(), "animationstart:k:0.25 animationstart:k:0.25 animationend:k:1");

    EventLog hidden;
    onEngineThread([&] {
        Element* a = show("@keyframes k{to{opacity:0}}@keyframes m{to{margin-left:5px}}"
                          "#a{animation:k 1s linear,m 1s linear}");
        listen(a->document(), hidden);
        renderAt(300);
        // Hiding the element cancels both animations at the next rendering, so the cancel events
        // carry 0.4, the time of that rendering, and not 0.3. The view then has no animation
        // controller left.
        a->setAttribute("style", String::fromASCII("display:none"));
        renderAt(400);
        EXPECT_EQ(view->animationControllerCount(), 0u);
    });
    // Two starts and two cancels. The cancels are compared sorted, as their order is not fixed.
    EXPECT_TRUE(waitUntil([&] { return hidden.size() >= 4; }));
    EXPECT_EQ(hidden.sorted("animationcancel"), "animationcancel:k:0.4 animationcancel:m:0.4");
}

// Like list items share one style record; a script animation on one of
// them writes into a record of its own, never into its sibling's.
TEST_F(KeyframeAnimationsTest, ElementAnimateOnASharedStyleLeavesTheSiblingAlone)
{
    onEngineThread([&] {
        Element* a = show("li{width:10px;height:10px}", "<ul><li id=a></li><li id=b></li></ul>");
        Element* b = byId(a->document(), "b");
        // The test rests on this: unless both items start out with one shared record, the later
        // checks would say nothing about keeping them apart.
        ASSERT_EQ(a->computedStyle(), b->computedStyle());
        KeyframeAnimationOptions fade = options(1000);
        EXPECT_TRUE(a->animate(opacities({ "1", "0" }), fade));
        EXPECT_NE(a->computedStyle(), b->computedStyle());
        // The clock still stands at the start value, so this rendering starts the script animation
        // at offset 0 and 500 ms is its middle.
        renderNow();
        renderAt(500);
        EXPECT_NEAR(opacityOf(a), 0.5, 1e-4);
        EXPECT_NEAR(opacityOf(b), 1, 1e-4);
        EXPECT_FALSE(b->computedStyle()->animations());
    });
}

TEST_F(KeyframeAnimationsTest, ElementAnimate)
{
    onEngineThread([&] {
        Element* a = show("#a{width:10px;height:10px}");
        KeyframeAnimationOptions first = options(1000);
        EXPECT_TRUE(a->animate(opacities({ "1", "0" }), first));
        // No id was set, so animate wrote a generated one into the options passed to it. rfind
        // with position 0 asks whether the text begins with the prefix.
        EXPECT_EQ(first.id->toUTF8String().rfind("AnimationId", 0), 0u);
        renderNow();
        renderAt(500);
        EXPECT_NEAR(opacityOf(a), 0.5, 1e-4);
        // A second animation leaves the first where it was.
        KeyframeAnimationOptions second = options(1000);
        // Script keyframes name the property in camel case, as marginLeft, while the style sheets
        // above write margin-left.
        EXPECT_TRUE(a->animate({ { { { "marginLeft", "0px" } } }, { { { "marginLeft", "100px" } } } }, second));
        // The clock stands at 500 here, so the second animation starts there. At 750 the first has
        // run 750 ms, giving opacity 0.25, and the second 250 ms, giving a margin of 25.
        renderNow();
        renderAt(750);
        EXPECT_NEAR(opacityOf(a), 0.25, 1e-4);
        EXPECT_NEAR(marginLeft(a), 25, 0.01);
    });
    onEngineThread([&] {
        Element* a = show("#a{width:10px;height:10px}");
        KeyframeAnimationOptions delayed = options(1000);
        // The delay is in milliseconds. At 250 the element still shows its own opacity of 1, and
        // at 1000 the animation is 500 ms in, at 0.5.
        delayed.delay = 500;
        EXPECT_TRUE(a->animate(opacities({ "1", "0" }), delayed));
        renderNow();
        renderAt(250);
        EXPECT_NEAR(opacityOf(a), 1, 1e-4);
        renderAt(1000);
        EXPECT_NEAR(opacityOf(a), 0.5, 1e-4);
        // Four keyframes are spaced 0%, 33%, 66%, 100%.
        KeyframeAnimationOptions four = options(1000);
        EXPECT_TRUE(a->animate(opacities({ "1", "0", "1", "0" }), four));
        const AnimationList* list = a->computedStyle()->animations();
        // The newest animation is the last in the list, so nameCount - 1 finds the one just added.
        const GCVector<KeyframeData*>& keyframes = list->items[list->nameCount - 1].keyframes;
        ASSERT_EQ(keyframes.size(), 4u);
        // The offsets are cut to whole percents: the comparison is to 0.33 and 0.66, and exact
        // thirds would fail it.
        const double keys[] = { 0, 0.33, 0.66, 1 };
        for (size_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(keyframes[i]->offset, keys[i]);
        // Keyframes that set no property are dropped before the spacing.
        KeyframeAnimationOptions sparse = options(1000);
        EXPECT_TRUE(a->animate({ { { { "opacity", "1" } } }, {}, { { { "opacity", "0" }, { "nothing", "1" } } },
                                   { { { "nothing", "1" } } } },
            sparse));
        // Fetched again, because animate may have given the element another style record or list.
        list = a->computedStyle()->animations();
        const GCVector<KeyframeData*>& kept = list->items[list->nameCount - 1].keyframes;
        // The empty keyframe and the one with only an unknown name are gone. The third stays for
        // its opacity although an unknown name stands beside it. The two left are spaced over the
        // whole run, at 0 and 1.
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_DOUBLE_EQ(kept[0]->offset, 0);
        EXPECT_DOUBLE_EQ(kept[1]->offset, 1);
        KeyframeAnimationOptions none = options(1000);
        // When no keyframe sets a known property, animate returns false and does not throw.
        EXPECT_FALSE(a->animate({ {}, { { { "nothing", "1" } } } }, none));
    });
    onEngineThread([&] {
        Element* a = show("#a{width:10px;height:10px}");
        // A null message means that only the exception code is compared.
        struct Case {
            double iterationStart;
            double iterations;
            double duration;
            const char* easing;
            uint16_t code;
            const char* message;
        };
        const Case cases[] = {
            { -1, 1, 10, "linear", DOMException::InvalidNodeTypeError, "iterationStart must be non-negative." },
            { 0, -2, 10, "linear", DOMException::InvalidNodeTypeError, "iterationCount must be non-negative." },
            { 0, 1, -5, "linear", DOMException::InvalidNodeTypeError, "duration must be non-negative or auto." },
            { 0, 1, 10, "a, b", DOMException::ScriptTypeError, nullptr },
            { 0, 1, 10, "", DOMException::ScriptTypeError, nullptr },
            { 0, 1, 10, "bounce", DOMException::ScriptTypeError, nullptr },
        };
        for (const Case& c : cases) {
            KeyframeAnimationOptions bad = options(c.duration);
            bad.iterationStart = c.iterationStart;
            bad.iterations = c.iterations;
            bad.easing = String::fromASCII(c.easing);
            // The number of animations is taken before the call and compared after it, so a call
            // that throws must not leave a half-added animation behind.
            const AnimationList* list = a->computedStyle()->animations();
            uint64_t names = list ? list->nameCount : 0;
            try {
                // Has to throw: the line after it is reached only when the bad options were
                // accepted. The exception is thrown as a pointer and caught as one.
                a->animate(opacities({ "1", "0" }), bad);
                ADD_FAILURE() << c.easing << " did not throw";
            } catch (DOMException* exception) {
                EXPECT_EQ(exception->code(), c.code);
                if (c.message) {
                    EXPECT_EQ(exception->message()->toUTF8String(), c.message);
                }
            }
            list = a->computedStyle()->animations();
            EXPECT_EQ(list ? list->nameCount : 0, names) << c.easing;
        }
        // Easings that parse.
        for (const char* easing : { "ease-in", "cubic-bezier(0.1, 0.2, 0.3, 0.4)", "steps(4, end)" }) {
            KeyframeAnimationOptions good = options(10);
            good.easing = String::fromASCII(easing);
            EXPECT_TRUE(a->animate(opacities({ "1", "0" }), good)) << easing;
        }
    });
}

TEST_F(KeyframeAnimationsTest, TheSVGAnimateElementRunsItsDefinition)
{
    EventLog log;
    Element* animate = nullptr;
    onEngineThread([&] {
        Document* document = showPage("<svg><rect id=r width=10 height=10 fill=red></rect></svg>");
        view->setAnimationTime(kAnimationStart);
        // Shows the rect without an animation first, so that the animate element arrives on a page
        // already rendered and not with its first parse.
        renderNow();
        Element* rect = byId(document, "r");
        rect->setInnerHTML(String::fromASCII("<animate attributename=x from=0 to=100 dur=1s fill=freeze></animate>"));
        // The markup begins with the tag itself, so the first child is the animate element and not
        // a text node.
        animate = static_cast<Element*>(rect->firstChild());
        ASSERT_TRUE(animate);
        // The event is queued on the animate element (it does not bubble)
        // and dispatched from the loop later.
        listenForBegin(animate, log);
        SVGAnimationDefinition* definition = static_cast<SVGAnimateElement*>(animate)->definition();
        ASSERT_TRUE(definition);
        // fill=freeze is kept as a forwards fill and dur=1s as 1000 ms.
        EXPECT_EQ(definition->fillMode, SVGAnimationDefinition::FillForwards);
        EXPECT_EQ(definition->duration.toTimeValue(), 1000);
        // The clock has not moved since the first rendering, so the animation starts at offset 0
        // and x is 50 at 500 ms.
        renderNow();
        renderAt(500);
        EXPECT_NEAR(lengthOf(rect, AnimatedProperties::kX), 50, 1e-3);
        renderAt(1500);
        // Past the end, the freeze holds the last value.
        EXPECT_NEAR(lengthOf(rect, AnimatedProperties::kX), 100, 1e-3);
    });
    EXPECT_TRUE(waitUntil([&] { return log.size() >= 1; }));
    EXPECT_EQ(log.text(), "beginEvent");
}

TEST_F(KeyframeAnimationsTest, BadInputRunsWithoutHarm)
{
    onEngineThread([&] {
        std::string rule = "@keyframes many{";
        // Keys run from 0% to 99.99% in steps of 0.01, with opacity switching between 0 and 1. The
        // 100% end is missing and gets added, so at most 10001 keyframes may result.
        for (int i = 0; i < 10000; ++i)
            rule += std::to_string(i / 100.0) + "%{opacity:" + std::to_string(i % 2) + "}";
        rule += "}#a{animation:many 10s linear infinite}";
        Element* a = show(rule);
        renderAt(5000);
        EXPECT_GE(opacityOf(a), 0);
        EXPECT_LE(keyframesOf(a).size(), 10001u);
    });
    onEngineThread([&] {
        std::string names;
        // Of the 10000 names only n5 has a rule. The single duration and timing function serve all
        // names, so n5 runs for 1 s and is half done at 500 ms.
        for (int i = 0; i < 10000; ++i)
            names += (i ? ",n" : "n") + std::to_string(i);
        Element* a = show("@keyframes n5{to{opacity:0}}#a{animation-name:" + names + ";animation-duration:1s;"
                          "animation-timing-function:linear}");
        renderAt(500);
        EXPECT_NEAR(opacityOf(a), 0.5, 1e-3);
    });
    onEngineThread([&] {
        // A duration of 0 makes no entry even with an infinite count.
        Element* a = show("@keyframes k{to{opacity:0}}#a{animation:k 0s infinite}");
        renderAt(500);
        EXPECT_EQ(a->document()->animationController()->animationEntryCount(), 0u);
        // A 1 ms infinite animation jumped far ahead counts its iterations
        // at once.
        a->setAttribute("style", String::fromASCII("animation:k 1ms infinite alternate linear"));
        renderAt(600);
        // One frame jumps over a billion iterations of 1 ms. The sum is computed as an int and
        // still fits; a jump past 2147483647 would need a wider literal.
        renderAt(600 + 1000000000);
        EXPECT_GE(opacityOf(a), 0);
    });
}

} // namespace
