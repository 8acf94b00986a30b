// Intersection and resize observers: their observations are gathered after
// each rendering of the view and delivered to the callbacks at its end, in
// the order the observers registered.
#include "BlankPageFixture.h"

#include "core/dom/DOMRect.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/IntersectionObserver.h"
#include "core/page/ResizeObserver.h"

#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// Drives intersection and resize observers through renderings of a blank page and compares the
// text their callbacks left behind. A test first shows its markup through the helper that also
// installs the fake binding instance, because the callbacks are functions of that instance. Each
// callback turns the entries it receives into one string in a shared list, and the tests empty
// that list after a rendering, so a check sees only the calls made since the last one. Each test
// body runs inside a single engine-thread turn and asks for its renderings itself.
class ObserversTest : public VexaTest::BlankPageFixture {
protected:
    // Shows the page with a fake binding instance whose callbacks record
    // what they receive.
    Document* show(const char* markup)
    {
        // The page comes first because the fake instance is attached to the execution context of
        // the document shown here. The callbacks made later come from the same instance, so each
        // test calls this before it makes an observer.
        Document* document = showPage(markup);
        fake = new DOMTest::FakeBindingInstance;
        (*roots)[2] = fake;
        document->executionContext()->setScriptBindingInstance(fake);
        giveTarget();
        return document;
    }
    // A callback that appends "<label>:<summary of each entry>" per call.
    template <typename Entry, typename Summary>
    Kestrone::ValueRef* recorder(const std::string& label, Summary summary)
    {
        // The label and the summary are captured by value because the function is called during
        // later renderings, long after this helper has returned.
        return fake->function([this, label, summary](const DOMTest::FakeCall& call) {
            std::string text = label + ":";
            EXPECT_EQ(call.arguments.size(), 1u);
            DOMTest::FakeArray* array = DOMTest::arrayOf(call.arguments[0]);
            for (size_t i = 0; i < array->count; ++i) {
                // The cast is unchecked, so Entry has to be the entry type of the observer that
                // gets this callback.
                auto* entry = static_cast<Entry*>(DOMTest::wrapperOf(array->values[i])->holder);
                text += (i ? "," : "") + summary(entry);
            }
            // One string is added per call, not per entry: two entries in one call would read
            // "a:30x10,5x5", while two calls leave two strings.
            calls.push_back(text);
            return Kestrone::ValueRef::createUndefined();
        });
    }
    // std::to_string writes six decimals, which are trimmed here: 0.5 goes from "0.500000" to
    // "0.5", and 100 from "100.000000" to "100." and then "100". The point stops the trimming, so
    // the zeros of 100 itself stay.
    static std::string number(double value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
    IntersectionObserver* intersectionObserver(
        Document* document, const std::string& label, Node* root)
    {
        IntersectionObserverInit init;
        init.root = root;
        // The pointer becomes a flag: a null root leaves hasRoot false, as if no root had been
        // given.
        init.hasRoot = root;
        // Reads as "in 1" for a target that shows wholly and "out 0" for one that does not show.
        auto summary = [](IntersectionObserverEntry* entry) {
            return std::string(entry->isIntersecting() ? "in " : "out ")
                + number(entry->intersectionRatio());
        };
        return new IntersectionObserver(document->executionContext(),
            recorder<IntersectionObserverEntry>(label, summary), init);
    }
    ResizeObserver* resizeObserver(Document* document, const std::string& label)
    {
        auto summary = [](ResizeObserverEntry* entry) {
            return number(entry->contentRect()->width()) + "x"
                + number(entry->contentRect()->height());
        };
        return new ResizeObserver(
            document->executionContext(), recorder<ResizeObserverEntry>(label, summary));
    }
    // Hands over the recorded calls and leaves the list empty, so a following check against an
    // empty Calls proves that the rendering in between called nothing.
    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    DOMTest::FakeBindingInstance* fake { nullptr };
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The root shows 100 px of its content and the target lies at 300 to 320 px. Scrolled to 250 the
// root shows 250 to 350, the whole target, hence ratio 1; scrolled to 0 it shows 0 to 100 and
// nothing of the target.
TEST_F(ObserversTest, ATargetScrolledIntoAndOutOfItsRootGivesOneEntryEachTime)
{
    onEngineThread([&] {
        Document* document
            = show("<div id=root style='overflow:auto;width:100px;height:100px'>"
                   "<div style='height:300px'></div><div id=t style='height:20px'></div>"
                   "<div style='height:300px'></div></div>");
        Element* root = byId(document, "root");
        IntersectionObserver* observer = intersectionObserver(document, "io", root);
        observer->observe(byId(document, "t"));
        // Observing the same target again must not add a second observation, or the calls below
        // would carry two entries.
        observer->observe(byId(document, "t"));
        EXPECT_EQ(document->intersectionObservers().size(), 1u);
        renderNow();
        // The first rendering reports the target even though it is outside the root; after that
        // only a change gives an entry, so the next rendering stays silent.
        EXPECT_EQ(takeCalls(), Calls { "io:out 0" });
        renderNow();
        EXPECT_EQ(takeCalls(), Calls {});
        root->setScrollTop(true, 250);
        renderNow();
        EXPECT_EQ(takeCalls(), Calls { "io:in 1" });
        root->setScrollTop(true, 0);
        renderNow();
        EXPECT_EQ(takeCalls(), Calls { "io:out 0" });

        // Unobserved, the target is told nothing further and the document
        // lets the observer go.
        observer->unobserve(byId(document, "t"));
        EXPECT_EQ(document->intersectionObservers().size(), 0u);
        // This scroll would give "in 1" if the target were still observed, so the silence below is
        // due to unobserve.
        root->setScrollTop(true, 250);
        renderNow();
        EXPECT_EQ(takeCalls(), Calls {});
    });
}

// The expected index is that of the first threshold above the ratio 0.5, in the order given. For {
// 1, 0.25 } that is the 1 at index 0; in { 0, 0.25 } none is greater and the last index, 1, is
// expected; an empty list gives 0.
TEST_F(ObserversTest, ThresholdsPickTheFirstGreaterValueAndAnEmptyListIndexZero)
{
    onEngineThread([&] {
        Document* document
            = show("<div id=t style='width:100px;height:100px;margin-top:190px'></div>");
        // 50 px of the 100 px box show in the 240 px view: ratio 0.5.
        const struct {
            std::vector<double> thresholds;
            const char* label;
            int32_t index;
        } cases[] = {
            { { 1, 0.25 }, "first", 0 },
            { { 0, 0.25 }, "none greater", 1 },
            { {}, "empty", 0 },
        };
        std::vector<IntersectionObserver*> observers;
        for (const auto& entry : cases) {
            IntersectionObserverInit init;
            init.threshold = entry.thresholds;
            init.hasThreshold = true;
            auto summary
                = [](IntersectionObserverEntry* e) { return number(e->intersectionRatio()); };
            auto* observer = new IntersectionObserver(document->executionContext(),
                recorder<IntersectionObserverEntry>(entry.label, summary), init);
            observer->observe(byId(document, "t"));
            observers.push_back(observer);
        }
        renderNow();
        // Delivered in registration order.
        EXPECT_EQ(takeCalls(), (Calls { "first:0.5", "none greater:0.5", "empty:0.5" }));
        // The index is not part of the entry, so it is read from the registration that the target
        // keeps for each observer.
        for (size_t i = 0; i < observers.size(); ++i) {
            auto* registration = byId(document, "t")->intersectionObserverRegistrationFor(observers[i]);
            ASSERT_NE(registration, nullptr);
            EXPECT_EQ(registration->previousThresholdIndex, cases[i].index) << cases[i].label;
        }
        // The list comes back in the order given, not sorted; sorting it would move the 1 to index
        // 1 and change the index expected above.
        EXPECT_EQ(observers[0]->thresholds(), (std::vector<double> { 1, 0.25 }));
    });
}

// Two observers share the page so that a change to one box can be seen to leave the other observer
// uncalled. The first also watches an empty span, whose 0 by 0 size never adds an entry to its
// calls.
TEST_F(ObserversTest, AResizedBoxGivesOneEntryWithItsNewSize)
{
    onEngineThread([&] {
        Document* document
            = show("<div id=t style='width:30px;height:10px'></div><span id=z></span>"
                   "<div id=u style='width:5px;height:5px'></div>");
        ResizeObserver* first = resizeObserver(document, "a");
        ResizeObserver* second = resizeObserver(document, "b");
        Element* target = byId(document, "t");
        first->observe(target);
        first->observe(target);
        first->observe(byId(document, "z")); // 0 by 0 stays silent
        second->observe(byId(document, "u"));
        renderNow();
        EXPECT_EQ(takeCalls(), (Calls { "a:30x10", "b:5x5" }));
        renderNow();
        EXPECT_EQ(takeCalls(), Calls {});
        // Only the width of this box changes, so one entry for "a" is expected and none for "b",
        // whose box stays 5 by 5.
        target->setAttribute("style", String::fromASCII("width:60px;height:10px"));
        renderNow();
        EXPECT_EQ(takeCalls(), Calls { "a:60x10" });

        first->unobserve(target);
        first->unobserve(byId(document, "z"));
        // With both its targets gone the first observer leaves the document's list; the one left
        // is the second observer.
        EXPECT_EQ(document->resizeObservers().size(), 1u);
        target->setAttribute("style", String::fromASCII("width:90px;height:10px"));
        renderNow();
        EXPECT_EQ(takeCalls(), Calls {});
        // Observing again starts afresh.
        first->observe(target);
        renderNow();
        // The box became 90 by 10 while nothing observed it, so this entry comes from the new
        // observation and not from a change since the last rendering.
        EXPECT_EQ(takeCalls(), Calls { "a:90x10" });
    });
}

TEST_F(ObserversTest, DisconnectDropsWhatWasGatheredButNotDelivered)
{
    onEngineThread([&] {
        Document* document = show("<div id=t style='width:30px;height:10px'></div>");
        Element* target = byId(document, "t");
        ResizeObserver* observer = resizeObserver(document, "a");
        observer->observe(target);
        // The entry is added by hand, as if a rendering had gathered it and not yet delivered it.
        // Its 1 by 1 size differs from the box: a kept entry would read "a:1x1" and a kept
        // observation "a:30x10".
        observer->appendEntry(new ResizeObserverEntry(document->executionContext(), target,
            new DOMRectReadOnly(document->executionContext(), 0, 0, 1, 1)));
        observer->disconnect();
        EXPECT_FALSE(observer->hasEntries());
        EXPECT_EQ(document->resizeObservers().size(), 0u);
        renderNow();
        EXPECT_EQ(takeCalls(), Calls {});

        // Without a callable callback nothing is called and nothing is kept.
        auto* silent = new ResizeObserver(
            document->executionContext(), Kestrone::ValueRef::createUndefined());
        silent->observe(target);
        renderNow();
        // The box has a size to report here, so an entry left in the list would mean that it waits
        // for a callback that cannot be called.
        EXPECT_FALSE(silent->hasEntries());
        EXPECT_EQ(takeCalls(), Calls {});
    });
}

} // namespace
