#include "DOMTestSupport.h"

#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/dom/EventListener.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/NodeList.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/ShadowRoot.h"
#include "core/style/ComputedStyle.h"

#include <gc.h>

#include <cstring>
#include <string>

using namespace DOMTest;

namespace {

// Everything the DOM keeps (tree links, attribute arrays, listener arrays,
// collection items) lives in memory the collector scans: a tree reachable
// only from the document survives collections intact.
class CollectedStorageTest : public DOMFixture {
public:
    // Built in its own frame so that no stack slot keeps the parts alive.
    __attribute__((noinline)) void build(unsigned* calls)
    {
        Node* list = document()->appendChild(element("ul"));
        for (int i = 0; i < 200; ++i) {
            Element* item = element("li");
            item->setAttribute("class", String::fromInt(i % 7));
            item->setAttribute("title", String::fromInt(i));
            item->appendChild(text("item"));
            list->appendChild(item);
            item->addEventListener(str("ping"),
                EventListener::create(instance().function([calls](const FakeCall&) {
                    ++*calls;
                    return Kestrone::ValueRef::createUndefined();
                })),
                false);
        }
        // A store past the hash threshold, a shadow root and a tab index
        // (kept with the element's rarely used members).
        Element* wide = element("div");
        for (int i = 0; i < 40; ++i)
            wide->setAttribute(String::fromASCII(("data-" + std::to_string(i)).c_str()),
                String::fromInt(i * 3));
        wide->setAttribute("class", str("x y z"));
        wide->setAttribute("tabindex", str("7"));
        wide->attachShadowRoot(false)->appendChild(text("shadow"));
        list->firstChild()->appendChild(wide);
        ExecutionContext* context = document()->executionContext();
        context->setBaseURL(ResourceURL::create(String::fromASCII("http://example.com/base/")));
        context->setReferrer(ResourceURL::create(String::fromASCII("http://referrer.example/")));
        // Fill the caches.
        document()->getElementsByClassName(str("3"))->length();
        list->childNodes()->length();
    }

    __attribute__((noinline)) static void churn()
    {
        for (int i = 0; i < 20000; ++i) {
            void* block = GC_MALLOC(48);
            static_cast<char*>(block)[0] = 1;
        }
        // URLs are typed allocations of their own kind: reuse their blocks too.
        String* text = String::fromASCII("http://churn.example/");
        for (int i = 0; i < 2000; ++i)
            ResourceURL::create(text);
    }
};

TEST_F(CollectedStorageTest, TreeListenersAndCollectionsSurviveCollections)
{
    unsigned calls = 0;
    build(&calls);
    for (int round = 0; round < 3; ++round) {
        GC_gcollect();
        churn();
    }
    Node* list = document()->firstChild();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->childNodes()->length(), 200u);
    EXPECT_EQ(document()->getElementsByClassName(str("3"))->length(), 29u);
    int index = 0;
    for (Node* item = list->firstChild(); item; item = item->nextSibling(), ++index) {
        auto* element = static_cast<Element*>(item);
        ASSERT_EQ(element->getAttribute("title")->toUTF8String(), std::to_string(index));
        ASSERT_EQ(item->textContent()->toUTF8String(), "item");
        item->dispatchEvent(new Event(document()->executionContext(), str("ping")));
    }
    EXPECT_EQ(index, 200);
    EXPECT_EQ(calls, 200u);

    auto* wide = static_cast<Element*>(list->firstChild()->lastChild());
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->attributeCount(), 42u);
    for (int i = 0; i < 40; ++i) {
        String* value = wide->getAttribute(String::fromASCII(("data-" + std::to_string(i)).c_str()));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->toUTF8String(), std::to_string(i * 3));
    }
    ASSERT_EQ(wide->classCount(), 3u);
    EXPECT_EQ(wide->classAt(2)->toUTF8String(), "z");
    EXPECT_EQ(wide->tabIndex(), 7);
    ASSERT_NE(wide->shadowRoot(), nullptr);
    EXPECT_EQ(wide->shadowRoot()->textContent()->toUTF8String(), "shadow");

    // The execution context traces exactly its pointer fields.
    ExecutionContext* context = document()->executionContext();
    EXPECT_EQ(context->baseURL()->urlString()->toUTF8String(), "http://example.com/base/");
    EXPECT_EQ(context->referrer()->toUTF8String(), "http://referrer.example/");
    EXPECT_EQ(context->securityOrigin()->toString()->toUTF8String(), "http://example.com");
    EXPECT_EQ(context->characterSet()->toUTF8String(), "UTF-8");
}

// A node's style and first frame are members; its rare members and its
// wrapper share a side record made on first need: each value survives the
// wrapper moving into the record, and the node keeps all of them alive
// through collections.
class SideRecordTest : public DOMFixture {
public:
    // The values, hidden from the collector: only the nodes may keep them.
    struct Expected {
        uintptr_t style;
        uintptr_t frame;
        uintptr_t rare;
        uintptr_t wrapper;
    };
    static uintptr_t hide(const void* pointer) { return ~reinterpret_cast<uintptr_t>(pointer); }
    template <typename T> static T* reveal(uintptr_t hidden) { return reinterpret_cast<T*>(~hidden); }

    // Steps, per node: "s" sets a style, "f" a frame (storage only: never
    // read through), "r" makes the rare members, "w" the script wrapper,
    // "-" clears the style.
    __attribute__((noinline)) Expected build(Node* node, const char* steps)
    {
        Expected expected {};
        for (const char* step = steps; *step; ++step) {
            if (*step == 's') {
                auto* style = new ComputedStyle;
                style->setDisplay(ComputedStyle::DisplayNone);
                node->setComputedStyle(style);
                expected.style = hide(style);
            } else if (*step == 'f') {
                void* frame = GC_MALLOC(64);
                node->setFrame(static_cast<Frame*>(frame));
                expected.frame = hide(frame);
            } else if (*step == 'r') {
                expected.rare = hide(node->ensureRareMembers());
            } else if (*step == 'w') {
                expected.wrapper = hide(node->scriptObject());
            } else {
                node->setComputedStyle(nullptr);
                expected.style = hide(nullptr);
            }
        }
        return expected;
    }

    // Blocks of the record's sizes, filled: a record freed early would be
    // reused and overwritten here.
    __attribute__((noinline)) static void churn()
    {
        for (int i = 0; i < 20000; ++i) {
            auto* block = static_cast<uintptr_t*>(GC_MALLOC(i % 2 ? 16 : 32));
            block[0] = block[1] = 0x5a5a5a5a;
        }
    }
};

TEST_F(SideRecordTest, StyleFrameRareMembersAndWrapperSurviveGrowthAndCollections)
{
    struct Case {
        const char* steps;
        bool element;
    } cases[] = {
        { "", false }, // nothing set
        { "s", false }, // a text node styled
        { "sf", true }, // a styled element with a frame
        { "sfr", true }, // rare members after style and frame
        { "rsf", true }, // rare members first
        { "sfr-", false }, // style cleared after the record, frame kept
        { "f", true }, // a frame without a style
        { "w", false }, // a wrapper alone: no record
        { "ws", false }, // a styled node with a wrapper
        { "swf", true }, // a wrapper between style and frame
        { "rw", true }, // the wrapper goes into the record
        { "wsfr-", true }, // the wrapper moves into the record; style cleared last
    };
    Node* parent = document()->appendChild(element("div"));
    std::vector<Expected> expected;
    unsigned wrappersBefore = instance().wrappersMade;
    for (const Case& c : cases) {
        Node* node = c.element ? static_cast<Node*>(element("span")) : text("t");
        parent->appendChild(node);
        expected.push_back(build(node, c.steps));
    }
    for (int round = 0; round < 3; ++round) {
        GC_gcollect();
        churn();
    }
    size_t index = 0;
    for (Node* node = parent->firstChild(); node; node = node->nextSibling(), ++index) {
        SCOPED_TRACE(cases[index].steps);
        const Expected& e = expected[index];
        EXPECT_EQ(node->computedStyle(), e.style ? reveal<ComputedStyle>(e.style) : nullptr);
        if (node->computedStyle()) {
            EXPECT_EQ(node->computedStyle()->display(), uint32_t(ComputedStyle::DisplayNone));
        }
        EXPECT_EQ(node->frame(), e.frame ? reveal<Frame>(e.frame) : nullptr);
        EXPECT_EQ(node->rareMembers(), e.rare ? reveal<RareNodeMembers>(e.rare) : nullptr);
        EXPECT_EQ(node->hasScriptObject(), e.wrapper != 0);
        if (e.wrapper) {
            // The same wrapper, its content intact, and no new one made.
            auto* wrapper = reveal<FakeWrapper>(e.wrapper);
            EXPECT_EQ(node->scriptObject(), reinterpret_cast<Kestrone::ObjectRef*>(wrapper));
            EXPECT_EQ(wrapper->holder, node);
            EXPECT_EQ(wrapper->errorCode, -1);
        }
    }
    unsigned wrappersMade = 0;
    for (const Case& c : cases)
        wrappersMade += std::strchr(c.steps, 'w') != nullptr;
    EXPECT_EQ(instance().wrappersMade - wrappersBefore, wrappersMade);
    EXPECT_EQ(index, sizeof(cases) / sizeof(cases[0]));
}

} // namespace
