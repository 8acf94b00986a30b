#include "DOMTestSupport.h"

#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/dom/EventListener.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/NodeList.h"
#include "core/dom/ShadowRoot.h"

#include <gc.h>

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

} // namespace
