/*
 * Dispatches events through small trees of nodes and compares what ran, in order, with an expected
 * line of text. SetUp builds document, html, body, div and a text leaf; tests hang logging
 * listeners on them, dispatch, and read the log joined by spaces. The helper elements write to the
 * same log, so listeners, default actions and activation hooks show their order relative to each
 * other. The log outlives a dispatch, and a test that dispatches again usually clears it first.
 * Listeners run through the fixture's fake script instance, so an event's execution context must
 * be tied to that instance.
 */
#include "DOMTestSupport.h"

#include "core/dom/DOMException.h"
#include "core/dom/ErrorEvent.h"
#include "core/dom/Event.h"
#include "core/dom/EventListener.h"
#include "core/dom/EventTargetWithExecutionContext.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ShadowRoot.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

// Records which entries of the path ran their default action.
class DefaultActionElement final : public HTMLElement {
public:
    // The log is borrowed and has to outlive the element; handles is the answer given to every
    // event.
    DefaultActionElement(
        Document* document, const char* name, std::vector<std::string>* log, bool handles)
        : HTMLElement(document, String::fromASCII(name))
        , m_log(log)
        , m_handles(handles)
    {
    }
    bool handleDefaultEvent(Event*) override
    {
        // Logged before answering, so an entry that declines shows up too. Answering true ends the
        // walk towards the root.
        m_log->push_back(localName()->toUTF8String() + "!default");
        return m_handles;
    }

private:
    std::vector<std::string>* m_log;
    bool m_handles;
};

// An element with checkbox-style activation: logs each activation hook.
class ActivationElement final : public HTMLElement {
public:
    ActivationElement(Document* document, std::vector<std::string>* log)
        : HTMLElement(document, String::fromASCII("input"))
        , m_log(log)
    {
    }
    // Makes the element eligible as the activation target of a click, at the target itself or
    // above it.
    bool hasActivationBehavior() const override { return true; }
    // Runs before the listeners. One of the two hooks below follows after them, chosen by whether
    // the event was canceled.
    void legacyPreActivationBehavior() override { m_log->push_back("pre-activation"); }
    void activationBehavior() override { m_log->push_back("activation"); }
    void legacyCanceledActivationBehavior() override { m_log->push_back("canceled-activation"); }

private:
    std::vector<std::string>* m_log;
};

// Stands for the UI events, which alone trigger activation.
class TestUIEvent final : public Event {
public:
    // Bubbling and cancelable, so a listener further up sees it and preventDefault takes effect.
    TestUIEvent(ExecutionContext* context, const char* type)
        : Event(context, String::fromASCII(type), EventInit(true, true))
    {
    }
    // The type "click" alone is not enough: a plain Event of that type runs listeners but no
    // activation hook.
    bool isUIEvent() const override { return true; }
};

class EventDispatchTest : public DOMFixture {
public:
    void SetUp() override
    {
        // The base comes first because the tree is built in its document. Tests also call this by
        // hand after TearDown; the node pointers are then replaced, but the log is kept, so those
        // tests clear it themselves.
        DOMFixture::SetUp();
        html = document()->appendChild(element("html"));
        body = html->appendChild(element("body"));
        div = body->appendChild(element("div"));
        leaf = div->appendChild(text("leaf"));
    }

    static Event* eventOf(const FakeCall& call)
    {
        // Valid just for calls whose first argument is an event wrapper. An attribute handler for
        // an ErrorEvent gets the message there instead.
        return static_cast<Event*>(wrapperOf(call.arguments[0])->holder);
    }
    static const char* phaseName(unsigned phase)
    {
        // Indexed by the event's phase number, 0 to 3, so the order of the names has to follow the
        // numbering of the phases.
        static const char* const names[] = { "none", "capture", "target", "bubble" };
        return names[phase];
    }
    // A listener that logs "label@phase" and then runs extra.
    EventListener* logger(const std::string& label, std::function<void(Event*)> extra = nullptr)
    {
        return EventListener::create(
            instance().function([this, label, extra](const FakeCall& call) {
                Event* event = eventOf(call);
                // Logged before extra runs, so the entry stands even when extra stops, cancels or
                // redispatches the event.
                log.push_back(label + "@" + phaseName(event->eventPhase()));
                if (extra)
                    extra(event);
                return Kestrone::ValueRef::createUndefined();
            }));
    }
    void listenBoth(EventTarget* node, const std::string& name)
    {
        // At the target both listeners report the phase "target", so the suffixes +c and +b are
        // what tells the two registrations apart there.
        node->addEventListener(str("ping"), logger(name + "+c"), true);
        node->addEventListener(str("ping"), logger(name + "+b"), false);
    }
    // Not cancelable unless asked: a preventDefault on such an event changes nothing.
    Event* ping(bool bubbles, bool cancelable = false)
    {
        return new Event(
            document()->executionContext(), str("ping"), EventInit(bubbles, cancelable));
    }
    std::string joined() const
    {
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }

    Node* html { nullptr };
    Node* body { nullptr };
    Node* div { nullptr };
    Node* leaf { nullptr };
    std::vector<std::string> log;
};

TEST_F(EventDispatchTest, PhasesRunInCaptureTargetBubbleOrder)
{
    struct {
        const char* what;
        // A pointer to a member, because every case builds a new tree: it is resolved after SetUp,
        // where a plain Node pointer taken here would still mean the old one.
        Node* EventDispatchTest::*target;
        bool bubbles;
        const char* expected;
    } cases[] = {
        { "bubbling at an element", &EventDispatchTest::div, true,
            "document+c@capture html+c@capture body+c@capture div+c@target div+b@target "
            "body+b@bubble html+b@bubble document+b@bubble" },
        { "not bubbling", &EventDispatchTest::div, false,
            "document+c@capture html+c@capture body+c@capture div+c@target div+b@target" },
        // The text node is not on the path: its parent element is entry 0,
        // which gets neither capture nor bubble calls.
        { "at a text node", &EventDispatchTest::leaf, true,
            "document+c@capture html+c@capture body+c@capture leaf+c@target leaf+b@target "
            "body+b@bubble html+b@bubble document+b@bubble" },
    };
    for (const auto& entry : cases) {
        // A fresh tree for each case.
        TearDown();
        SetUp();
        log.clear();
        listenBoth(document(), "document");
        listenBoth(html, "html");
        listenBoth(body, "body");
        listenBoth(div, "div");
        listenBoth(leaf, "leaf");
        Event* event = ping(entry.bubbles);
        // True means that the event was not canceled.
        EXPECT_TRUE((this->*entry.target)->dispatchEvent(event));
        EXPECT_EQ(joined(), entry.expected) << entry.what;
        // The target stays readable after the dispatch, while the current target, the phase and
        // the dispatching mark are reset.
        EXPECT_EQ(event->target(), this->*entry.target);
        EXPECT_EQ(event->currentTarget(), nullptr);
        EXPECT_EQ(event->eventPhase(), Event::None);
        EXPECT_FALSE(event->isBeingDispatched());
    }
}

TEST_F(EventDispatchTest, StoppingPropagation)
{
    // stopImmediatePropagation while capturing at the document stops the
    // target phase too.
    document()->addEventListener(
        str("ping"), logger("document", [](Event* e) { e->stopImmediatePropagation(); }), true);
    // Same node and same phase as the first listener, so stopPropagation alone would still let it
    // run.
    document()->addEventListener(str("ping"), logger("document-second"), true);
    listenBoth(div, "div");
    div->dispatchEvent(ping(true));
    EXPECT_EQ(joined(), "document@capture");

    // stopPropagation at the target lets the target's other listeners run
    // and stops the bubble.
    log.clear();
    // A tree outside the document, so the document's listeners from the first part cannot add to
    // the log.
    auto* detached = element("section");
    auto* other = detached->appendChild(element("p"));
    other->addEventListener(
        str("ping"), logger("first", [](Event* e) { e->stopPropagation(); }), false);
    other->addEventListener(str("ping"), logger("second"), false);
    detached->addEventListener(str("ping"), logger("section"), false);
    Event* event = ping(true);
    other->dispatchEvent(event);
    EXPECT_EQ(joined(), "first@target second@target");
    // The flags are cleared for the next dispatch.
    EXPECT_FALSE(event->propagationStopped());
}

TEST_F(EventDispatchTest, ListenersAddedOrRemovedDuringDispatch)
{
    // Made before the dispatch, so the listener removed inside the callback is the same object
    // that was registered.
    EventListener* late = logger("late");
    EventListener* added = logger("added");
    div->addEventListener(str("ping"),
        logger("remover",
            [&](Event*) {
                div->removeEventListener(str("ping"), late, false);
                div->addEventListener(str("ping"), added, false);
            }),
        false);
    div->addEventListener(str("ping"), late, false);
    // The removed listener loses its turn although it was registered when the dispatch began, and
    // the one added meanwhile waits for the next dispatch.
    div->dispatchEvent(ping(false));
    EXPECT_EQ(joined(), "remover@target");
    log.clear();
    // The remover runs again: it finds nothing to remove, and adding the same listener a second
    // time is refused, so "added" appears once.
    div->dispatchEvent(ping(false));
    EXPECT_EQ(joined(), "remover@target added@target");
}

TEST_F(EventDispatchTest, DuplicateListenersAreRefusedPerCaptureFlag)
{
    // Each create below wraps this one callback in a new listener, so the results show that
    // callbacks are compared, not listener objects.
    Kestrone::ValueRef* callback
        = instance().function([](const FakeCall&) { return Kestrone::ValueRef::createUndefined(); });
    EXPECT_FALSE(div->addEventListener(str("ping"), nullptr, false));
    EXPECT_TRUE(div->addEventListener(str("ping"), EventListener::create(callback), false));
    EXPECT_FALSE(div->addEventListener(str("ping"), EventListener::create(callback), false));
    // The capture flag is part of the identity, so the same callback can be registered once for
    // each value of it.
    EXPECT_TRUE(div->addEventListener(str("ping"), EventListener::create(callback), true));
    EXPECT_TRUE(div->removeEventListener(str("ping"), EventListener::create(callback), true));
    EXPECT_FALSE(div->removeEventListener(str("ping"), EventListener::create(callback), true));
    EXPECT_FALSE(div->removeEventListener(str("pong"), EventListener::create(callback), false));
    // The removals touched the capturing listener or nothing; the one registered without capture
    // is still there.
    EXPECT_TRUE(div->hasEventListeners(str("ping")));
}

TEST_F(EventDispatchTest, AttributeHandlersCancelByReturningFalse)
{
    Kestrone::ValueRef* returnsFalse
        = instance().function([](const FakeCall&) { return Kestrone::ValueRef::createBoolean(false); });
    // Returning false cancels only when both the attribute and cancelable flags are set; the last
    // row shows an ordinary listener whose result is ignored.
    struct {
        bool attribute;
        bool cancelable;
        bool canceled;
    } cases[] = {
        { true, true, true },
        { true, false, false },
        { false, true, false },
    };
    for (const auto& entry : cases) {
        // A new element per case, so listeners of earlier rows cannot cancel this event.
        auto* target = element("b");
        target->addEventListener(
            str("ping"), EventListener::create(returnsFalse, entry.attribute), false);
        Event* event = ping(false, entry.cancelable);
        EXPECT_EQ(target->dispatchEvent(event), !entry.canceled);
        EXPECT_EQ(event->defaultPrevented(), entry.canceled);
    }
}

TEST_F(EventDispatchTest, AttributeHandlersCompileOnceAndReplaceEachOther)
{
    // Ties the source text to a function of the fake instance. The word "compiled" is logged when
    // that function runs, so it counts calls; the compilations counter counts compiling.
    instance().defineHandlerSource("return false", [this](const FakeCall&) {
        log.push_back("compiled");
        return Kestrone::ValueRef::createBoolean(false);
    });
    auto* target = static_cast<Element*>(div);
    // This source has no function defined for it, so it does not compile: the event passes
    // uncanceled, and the attempt counts as one compilation.
    target->setAttributeEventListener(
        str("ping"), EventListener::createFromSource(target, str("syntax error(")));
    EXPECT_TRUE(target->dispatchEvent(ping(false, true)));
    EXPECT_EQ(instance().compilations, 1u);

    target->setInlineEventHandler(str("ping"), str("return false"));
    // Two dispatches run the handler twice but compile it once, which brings the counter from 1 to
    // 2.
    EXPECT_FALSE(target->dispatchEvent(ping(false, true)));
    EXPECT_FALSE(target->dispatchEvent(ping(false, true)));
    EXPECT_EQ(instance().compilations, 2u);
    EXPECT_EQ(joined(), "compiled compiled");
    ASSERT_NE(target->attributeEventListener(str("ping")), nullptr);
    target->clearAttributeEventListener(str("ping"));
    EXPECT_EQ(target->attributeEventListener(str("ping")), nullptr);
}

TEST_F(EventDispatchTest, ErrorHandlersGetFiveArgumentsOnlyAsAttributes)
{
    size_t attributeCount = 0;
    size_t listenerCount = 0;
    String* firstArgument = nullptr;
    Kestrone::ValueRef* attributeHandler = instance().function([&](const FakeCall& call) {
        attributeCount = call.arguments.size();
        // For an ErrorEvent the attribute handler's first argument is the message string itself,
        // hence the cast to String and not the use of eventOf.
        firstArgument = reinterpret_cast<String*>(call.arguments[0]);
        return Kestrone::ValueRef::createUndefined();
    });
    Kestrone::ValueRef* listener = instance().function([&](const FakeCall& call) {
        listenerCount = call.arguments.size();
        return Kestrone::ValueRef::createUndefined();
    });
    // The flag true marks the attribute handler; the ordinary listener for the same event still
    // gets the event as its one argument.
    div->setAttributeEventListener(str("error"), EventListener::create(attributeHandler, true));
    div->addEventListener(str("error"), EventListener::create(listener), false);

    ErrorEventInit init;
    init.message = str("boom");
    init.lineno = 3;
    div->dispatchEvent(new ErrorEvent(document()->executionContext(), str("error"), init));
    EXPECT_EQ(attributeCount, 5u);
    EXPECT_EQ(listenerCount, 1u);
    ASSERT_NE(firstArgument, nullptr);
    EXPECT_EQ(firstArgument->toUTF8String(), "boom");

    // A plain Event with the type "error" gives the attribute handler one argument, so the event's
    // class decides and not its type.
    div->dispatchEvent(new Event(document()->executionContext(), str("error")));
    EXPECT_EQ(attributeCount, 1u);
}

TEST_F(EventDispatchTest, ObjectListenersGetHandleEventAndThisIsTheCurrentTarget)
{
    Node* seenThis = nullptr;
    div->addEventListener(str("ping"),
        EventListener::create(instance().handlerObject([this](const FakeCall&) {
            log.push_back("handleEvent");
            return Kestrone::ValueRef::createUndefined();
        })),
        false);
    // An uncallable attribute value is not called.
    div->setAttributeEventListener(str("ping"),
        EventListener::create(instance().handlerObject([this](const FakeCall&) {
            log.push_back("attribute object");
            return Kestrone::ValueRef::createUndefined();
        }),
            true));
    body->addEventListener(str("ping"),
        EventListener::create(instance().function([&](const FakeCall& call) {
            // The event was dispatched at div, so finding body here shows that this follows the
            // node whose listener runs, not the target.
            seenThis = static_cast<Node*>(wrapperOf(call.thisValue)->holder);
            return Kestrone::ValueRef::createUndefined();
        })),
        false);
    div->dispatchEvent(ping(true));
    EXPECT_EQ(joined(), "handleEvent");
    EXPECT_EQ(seenThis, body);
}

TEST_F(EventDispatchTest, DefaultActionsRunUnlessCanceled)
{
    // Nested as section, article, span, where article alone handles. The walk goes outwards from
    // the span, so section would be logged only if it went past article.
    auto* outer = new DefaultActionElement(document(), "section", &log, false);
    auto* inner = new DefaultActionElement(document(), "article", &log, true);
    auto* innermost = new DefaultActionElement(document(), "span", &log, false);
    body->appendChild(outer);
    outer->appendChild(inner);
    inner->appendChild(innermost);
    Node* words = innermost->appendChild(text("words"));

    // The walk stops at the first entry that handles the event.
    innermost->dispatchEvent(ping(true));
    EXPECT_EQ(joined(), "span!default article!default");

    // At a text node its parent element is first in line.
    log.clear();
    words->dispatchEvent(ping(true));
    EXPECT_EQ(joined(), "span!default article!default");

    log.clear();
    innermost->addEventListener(
        str("ping"), logger("cancel", [](Event* e) { e->preventDefault(); }), false);
    // Has to be cancelable, or preventDefault would have no effect and the default actions would
    // run after the listener.
    EXPECT_FALSE(innermost->dispatchEvent(ping(true, true)));
    EXPECT_EQ(joined(), "cancel@target");
}

TEST_F(EventDispatchTest, PathsEndAtShadowRootsAndNonNodeTargets)
{
    listenBoth(document(), "document");
    listenBoth(div, "host");
    // The host and the document both listen, and the event bubbles, so their absence from the log
    // shows that the path ends at the shadow root.
    ShadowRoot* root = static_cast<Element*>(div)->attachShadowRoot(false);
    Node* inside = root->appendChild(element("i"));
    listenBoth(inside, "inside");
    inside->dispatchEvent(ping(true));
    EXPECT_EQ(joined(), "inside+c@target inside+b@target");

    log.clear();
    // Not a node, so it has no ancestors and is the whole path by itself, even for a bubbling
    // event.
    auto* plain = new EventTargetWithExecutionContext(document()->executionContext());
    plain->addEventListener(str("ping"), logger("plain"), false);
    plain->dispatchEvent(ping(true));
    EXPECT_EQ(joined(), "plain@target");
}

TEST_F(EventDispatchTest, TrustAndAtTargetDispatch)
{
    Event* event = ping(true);
    div->dispatchEventByUA(event);
    EXPECT_TRUE(event->isTrusted());
    // The same event object can go out again once its dispatch is over, and this call takes back
    // the trust that the previous one gave.
    div->dispatchEvent(event);
    EXPECT_FALSE(event->isTrusted());

    // At-target dispatch runs the origin's listeners while reporting another
    // target, and nothing else.
    listenBoth(body, "body");
    EventTarget* reported = nullptr;
    div->addEventListener(
        str("ping"), logger("origin", [&](Event* e) { reported = e->target(); }), false);
    // The final true asks for at-target dispatch. The event bubbles and body listens, yet only
    // div's listener runs, while the event names leaf as its target.
    div->dispatchEventByUA(leaf, ping(true), true);
    EXPECT_EQ(joined(), "origin@target");
    EXPECT_EQ(reported, leaf);
}

TEST_F(EventDispatchTest, AnEventWithoutTypeCannotBeDispatched)
{
    auto* event = new Event(document()->executionContext(), nullptr);
    try {
        div->dispatchEvent(event);
        // Reached only if dispatchEvent returns, since the exception leaves the block before this
        // line.
        ADD_FAILURE() << "no exception";
    } catch (DOMException* exception) {
        EXPECT_EQ(exception->code(), 11);
        EXPECT_EQ(exception->message()->toUTF8String(), "The object is in an invalid state.");
    }
}

// A listener that dispatches the event being dispatched gets an
// InvalidStateError; the outer dispatch goes on through its whole path.
TEST_F(EventDispatchTest, AnEventInDispatchCannotBeDispatchedAgain)
{
    // The code -1 is no exception's result here, so the check for 11 fails if the nested dispatch
    // is not reached.
    Thrown inner { -1, std::string() };
    Event* event = ping(true);
    div->addEventListener(str("ping"), logger("div", [&](Event* e) {
        // The exception is caught inside the listener, so it does not end the outer dispatch.
        inner = thrownBy([&] { body->dispatchEvent(e); });
    }),
        false);
    listenBoth(html, "html");
    div->dispatchEvent(event);
    EXPECT_EQ(inner.code, 11);
    // Had the nested dispatch gone through, html would have logged a second capture. Its single
    // pair shows that the refusal left the path and the target of the outer dispatch alone.
    EXPECT_EQ(joined(), "html+c@capture div@target html+b@bubble");
    EXPECT_EQ(event->target(), div);
    EXPECT_FALSE(event->isBeingDispatched());
}

// A canceled keydown or compositionstart tells the browsing context, which
// the host-input path reads; other canceled events do not.
TEST_F(EventDispatchTest, CanceledKeyEventsMarkTheBrowsingContext)
{
    // The window gets a browsing context, so that its document has one to mark when a key event is
    // canceled.
    BrowsingContext* context = BrowsingContext::create(nullptr);
    auto* window = new Window(context, ResourceURL::create(str("http://example.com/")));
    Document* shown = window->document();
    Node* target = shown->appendChild(new HTMLElement(shown, str("html")));
    // Calls preventDefault on every event; the table's canceled column is passed as the cancelable
    // flag and so decides whether that has an effect.
    Kestrone::ValueRef* cancel = instance().function([](const FakeCall& call) {
        eventOf(call)->preventDefault();
        return Kestrone::ValueRef::createUndefined();
    });
    struct {
        const char* type;
        bool canceled;
        uint16_t expected;
    } cases[] = {
        { "keyup", true, 0 },
        { "keydown", false, 0 },
        { "keydown", true, BrowsingContext::KeydownCanceled },
        { "compositionstart", true, BrowsingContext::CompositionStartCanceled },
    };
    // Mask of the two marks under test, used to clear and to compare, so other flags of the
    // context do not matter.
    uint16_t marks = BrowsingContext::KeydownCanceled | BrowsingContext::CompositionStartCanceled;
    for (const auto& entry : cases) {
        context->clearFlags(marks);
        // Listeners stay from case to case. The second "keydown" row offers the same callback
        // again, which is refused as a duplicate, so it still runs once.
        target->addEventListener(str(entry.type), EventListener::create(cancel), false);
        // The events are made with the fixture's context, whose instance runs
        // the listener.
        target->dispatchEvent(new Event(
            document()->executionContext(), str(entry.type), EventInit(true, entry.canceled)));
        EXPECT_EQ(context->flags() & marks, entry.expected) << entry.type;
    }
}

// A UI click activates the nearest node with activation behaviour on its
// way up (a text node inside it included), after its listeners ran; a
// canceled click runs the canceled hook instead. Other events do not.
TEST_F(EventDispatchTest, ClicksRunActivationBehaviour)
{
    auto* control = new ActivationElement(document(), &log);
    body->appendChild(control);
    Node* label = control->appendChild(text("label"));
    body->addEventListener(str("click"), logger("body"), false);
    ExecutionContext* context = document()->executionContext();

    // The target is a text node inside the control. The control's first hook comes before the
    // listener on body, and its activation after the bubble has ended.
    label->dispatchEvent(new TestUIEvent(context, "click"));
    EXPECT_EQ(joined(), "pre-activation body@bubble activation");

    log.clear();
    control->addEventListener(
        str("click"), logger("cancel", [](Event* e) { e->preventDefault(); }), false);
    // preventDefault at the target does not stop the bubble, so body still logs; just the last
    // hook changes from activation to its canceled form.
    control->dispatchEvent(new TestUIEvent(context, "click"));
    EXPECT_EQ(joined(), "pre-activation cancel@target body@bubble canceled-activation");

    log.clear();
    // A UI event of another type, for which nothing listens, then a click that is no UI event.
    // Neither runs a hook, so the log holds the second event's listeners alone.
    control->dispatchEvent(new TestUIEvent(context, "mousedown"));
    control->dispatchEvent(new Event(context, str("click"), EventInit(true, true)));
    EXPECT_EQ(joined(), "cancel@target body@bubble");
}

// Paths shorter and longer than the room kept on the stack, around its
// edge: every ancestor captures and bubbles in order, and the activation
// target at the far end of a long path is still found.
TEST_F(EventDispatchTest, DeepPathsRunEveryAncestorInOrder)
{
    // The labels number depth + 4, for document, html, body and control besides the nested nodes:
    // depth 28 gives 32. The values lie close together around that size, with one short and one
    // far longer path.
    for (int depth : { 1, 26, 27, 28, 29, 30, 31, 32, 33, 34, 90 }) {
        TearDown();
        SetUp();
        log.clear();
        auto* control = new ActivationElement(document(), &log);
        body->appendChild(control);
        listenBoth(document(), "document");
        listenBoth(html, "html");
        listenBoth(body, "body");
        listenBoth(control, "control");
        Node* deepest = control;
        // Kept from the outermost node inwards, the order in which capture visits them; the last
        // name is the target.
        std::vector<std::string> names { "document", "html", "body", "control" };
        for (int i = 0; i < depth; ++i) {
            deepest = deepest->appendChild(element("div"));
            names.push_back("n" + std::to_string(i));
            listenBoth(deepest, names.back());
        }
        std::string expected;
        // Stops before the last name, since the target reports its own phase for both of its
        // listeners.
        for (size_t i = 0; i + 1 < names.size(); ++i)
            expected += names[i] + "+c@capture ";
        expected += names.back() + "+c@target " + names.back() + "+b@target";
        // The test lowers i before the body uses it, so the unsigned index runs from size - 2 down
        // to 0. With depth 1 there are five names, and the bubble goes through 3, 2, 1, 0.
        for (size_t i = names.size() - 1; i-- > 0;)
            expected += " " + names[i] + "+b@bubble";
        deepest->dispatchEvent(ping(true));
        EXPECT_EQ(joined(), expected) << "depth " << depth;

        log.clear();
        // The listeners wait for "ping", so a click leaves only the hooks of the control, which
        // lies depth levels above the target.
        deepest->dispatchEvent(new TestUIEvent(document()->executionContext(), "click"));
        EXPECT_EQ(joined(), "pre-activation activation") << "depth " << depth;
    }
}

// A document's window comes after it on the path: first to capture, last
// to bubble. A window target has a path of itself alone.
TEST_F(EventDispatchTest, TheWindowEndsTheDocumentsPath)
{
    auto* window = new Window(nullptr, ResourceURL::create(str("http://example.com/")));
    Document* shown = window->document();
    // This document was made by the window and not by the fixture, so its context has to be given
    // the instance that runs the listeners.
    shown->executionContext()->setScriptBindingInstance(&instance());
    Node* root = shown->appendChild(new HTMLElement(shown, str("html")));
    listenBoth(window, "window");
    listenBoth(shown, "document");
    // The target has no listener of its own, so the expected text goes straight from capture to
    // bubble.
    root->dispatchEvent(new Event(shown->executionContext(), str("ping"), EventInit(true, false)));
    EXPECT_EQ(joined(), "window+c@capture document+c@capture document+b@bubble window+b@bubble");

    log.clear();
    // Both window listeners now run at the target, and the document, which still listens, is not
    // visited.
    window->dispatchEvent(
        new Event(shown->executionContext(), str("ping"), EventInit(true, false)));
    EXPECT_EQ(joined(), "window+c@target window+b@target");
}

} // namespace
