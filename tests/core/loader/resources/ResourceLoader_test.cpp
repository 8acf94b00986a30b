/*
 * Drives resource loading end to end on the engine thread and checks what comes out: pending
 * counts, host notifications, client callbacks, the image and font caches, text decoding, cache
 * pruning and page timing. The fixture builds a page and collects what the host handlers report,
 * while a request helper attaches a recorder to a resource and starts it, so that its callbacks
 * can be compared as an ordered list. Loads that end on a later turn of the loop are polled from
 * the test thread, each poll hopping to the engine thread to read the recorded state. Objects
 * needed across such turns are stored in numbered slots of the shared roots, with the page in slot
 * 2.
 */
#include "support/LoadingTestSupport.h"

#include "core/dom/DOMTestSupport.h"
#include "core/dom/Event.h"
#include "core/dom/EventListener.h"
#include "core/loader/ElementResourceClient.h"
#include "core/loader/FontResource.h"
#include "core/loader/ImageResource.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/TextResource.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/timing/Performance.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

// A 16 x 16 PNG.
const char* const kImageURL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAHUlEQVR42mP4z8DwHx8mIP2fYdSAUQNGDRguBgAAMbX+EBnsOPMAAAAASUVORK5CYII=";

using Events = std::vector<std::string>;

// What a resource told one of its clients.
class EndRecorder : public ResourceClient {
public:
    // The list is borrowed from the test, so several recorders can write to one list, as the
    // element event test does with its ends.
    explicit EndRecorder(Events* events)
        : m_events(events)
    {
    }
    void didLoadFinished(Resource*) override { m_events->push_back("finished"); }
    void didLoadFailed(Resource*) override { m_events->push_back("failed"); }
    void didLoadCanceled(Resource*) override { m_events->push_back("canceled"); }
    void didDataReceived(Resource*, const char*, size_t) override { m_events->push_back("data"); }
    void didHeaderReceived(Resource*, HeaderTable*) override { m_events->push_back("headers"); }

private:
    Events* m_events;
};

// An image of a chosen size, for the cache accounting.
class SizedImage final : public Resource {
public:
    // The size is given rather than measured, so the cache totals in the pruning tests are exact
    // multiples of it and need no real pixels.
    SizedImage(ResourceLoader* loader, ResourceURL* url, uint64_t size)
        : Resource(loader, url)
        , m_size(size)
    {
    }
    // Makes the loader treat the resource as an image, which puts it in the image cache that
    // cachedImage, cacheSize and cachePruning work on.
    bool isImageResource() const override { return true; }
    uint64_t byteSize() const override { return m_size; }
    // Ends a cache hit with the plain resource step, so nothing has to be taken over from a
    // decoded source image.
    void didCacheHit(Resource*) override { Resource::didLoadFinished(); }

private:
    uint64_t m_size;
};

// Gives the tests a page with its own loader and three lists filled by host handlers. The handlers
// run on the engine thread, so tests look at the lists from inside onEngineThread.
class ResourceLoaderTest : public VexaTest::LoadingFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the roots and the view used below belong to
        // it.
        LoadingFixture::SetUp();
        onEngineThread([this] {
            page = makeDocument("http://page.test/");
            (*roots)[2] = page;
            // The data pointer is typed by the handler: an int32_t here, a String pointer in the
            // two below. Values are copied out at once into plain C++ types, so the lists hold no
            // engine objects.
            view->setPublicHandler(OnProgressChanged, [this](void* data) { progress.push_back(*static_cast<int32_t*>(data)); });
            view->setPublicHandler(OnLoadResource, [this](void* data) { loaded.push_back((*static_cast<String**>(data))->toUTF8String()); });
            view->setPublicHandler(OnPageLoaded, [this](void* data) { pageLoaded.push_back((*static_cast<String**>(data))->toUTF8String()); });
        });
    }

    // Looked up through the page on each call, so a test that replaces the page gets the new
    // document's loader from then on.
    ResourceLoader* loader() const { return page->resourceLoader(); }

    RequestData* requestFor(const std::string& url, int32_t syncMode = RequestSyncModeAsynchronous)
    {
        auto* data = new RequestData();
        data->url = new ResourceURL(String::fromUTF8(url));
        data->syncMode = syncMode;
        return data;
    }

    // Requests the resource with a recording client (engine thread).
    template<typename T> T* request(T* resource, Events* events, int32_t syncMode = RequestSyncModeAsynchronous)
    {
        // The client is added before the request starts, because a synchronous or immediate
        // request can report its end before request() returns.
        resource->addResourceClient(new EndRecorder(events));
        // The second argument is false just for a synchronous request; asynchronous and immediate
        // ones pass true.
        resource->request(requestFor(resource->url()->urlString()->toUTF8String(), syncMode), syncMode != RequestSyncModeSynchronous);
        return resource;
    }

    ResourceURL* url(const std::string& text) { return new ResourceURL(String::fromUTF8(text)); }

    // What the end of DOMContentLoaded processing does for the loader.
    void finishParsing(Document* document)
    {
        // The progress state is set before the count drops, because giving up the document's own
        // count may take the total to zero and complete the load. It pairs with
        // markDocumentLoadStarted, which added that count.
        document->resourceLoader()->setProgressState(ResourceLoader::ProgressDone);
        document->resourceLoader()->decreasePendingResourceCount();
    }

    // An element of the page that writes down the "load" and "error" events
    // dispatched at it: its listeners run through a fake binding instance.
    HTMLElement* recordingElement(Events* events)
    {
        ExecutionContext* context = page->executionContext();
        // The instance is null until the first recording element of a context is made. Later
        // elements reuse it, so the cast relies on no other kind of binding instance having been
        // set on this context.
        auto* instance = static_cast<DOMTest::FakeBindingInstance*>(context->scriptBindingInstance());
        if (!instance) {
            instance = new DOMTest::FakeBindingInstance;
            context->setScriptBindingInstance(instance);
        }
        auto* element = new HTMLElement(page, String::fromASCII("img"));
        for (const char* type : { "load", "error" }) {
            // The function captures the list pointer by value, so the list has to live as long as
            // events can still reach the element.
            Kestrone::ValueRef* record = instance->function([events](const DOMTest::FakeCall& call) {
                auto* event = static_cast<Event*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                // An untrusted event gets a suffix, so comparing with a bare "load" or "error"
                // also proves that the event was trusted.
                events->push_back(event->type()->toUTF8String() + (event->isTrusted() ? "" : " (untrusted)"));
                return Kestrone::ValueRef::createUndefined();
            });
            element->addEventListener(String::fromASCII(type), EventListener::create(record), false);
        }
        return element;
    }

    // Called from the test thread inside waitUntil. It reads the list on the engine thread, where
    // the OnPageLoaded handler appends to it.
    bool pageHasLoaded()
    {
        bool done = false;
        onEngineThread([&] { done = !pageLoaded.empty(); });
        return done;
    }

    // Also stored in slot 2 of the roots; code that replaces the page updates both.
    Document* page { nullptr };
    // Filled in the order of the notifications, so a comparison with a whole list checks order and
    // number as well as values.
    std::vector<int32_t> progress;
    std::vector<std::string> loaded;
    std::vector<std::string> pageLoaded;
};

// Follows two loads and the document's own count from start to load event, and checks what the
// host hears on the way.
TEST_F(ResourceLoaderTest, ProgressRisesWithFinishedLoadsAndTheLoadEventFollows)
{
    Events first;
    Events second;
    onEngineThread([&] {
        // Has to come before the requests: it adds the document's own count, which keeps the total
        // above zero while resources come and go.
        loader()->markDocumentLoadStarted();
        // The document counts itself, so three loads are pending.
        (*roots)[3] = request(loader()->createResource(url("data:,one")), &first);
        (*roots)[4] = request(loader()->createResource(url("data:,two")), &second);
        EXPECT_EQ(loader()->pendingResourceCount(), 3);
        // Two and not three, because the document's own count is not a resource.
        EXPECT_EQ(loader()->liveResourceCount(), 2u);
    });
    ASSERT_TRUE(waitUntil([&] {
        bool done = false;
        // One is the floor here: both resources have ended and the document's own count remains
        // until finishParsing gives it up.
        onEngineThread([&] { done = loader()->pendingResourceCount() == 1; });
        return done;
    }));
    onEngineThread([&] {
        // Both resources are done, yet the document's own count still holds the load back.
        EXPECT_FALSE(page->isLoaded());
        finishParsing(page);
        // Not inside the call that finished the last load.
        EXPECT_EQ(page->readyState(), Document::ReadyStateLoading);
    });
    ASSERT_TRUE(waitUntil([&] { return pageHasLoaded(); }));
    onEngineThread([&] {
        // Progress starts at 10 and gains 30 for each of the two resources, a third of the
        // remaining 90 as three loads were pending: 10, 40, 70. The last notification is 0, sent
        // when the load is over.
        EXPECT_EQ(progress, (std::vector<int32_t> { 10, 40, 70, 0 }));
        EXPECT_EQ(loaded, (std::vector<std::string> { "data:,one", "data:,two" }));
        EXPECT_EQ(pageLoaded, (std::vector<std::string> { "http://page.test/" }));
        EXPECT_EQ(page->readyState(), Document::ReadyStateComplete);
        PerformanceResourceTiming* timing = page->window()->performance()->timing();
        EXPECT_GT(timing->loadEventStart(), 0);
        // Start and end may fall on the same clock reading, so equality is accepted.
        EXPECT_GE(timing->loadEventEnd(), timing->loadEventStart());
        // A short data: body arrives in one piece, hence a single "data" between the headers and
        // the end.
        EXPECT_EQ(first, (Events { "headers", "data", "finished" }));
    });
}

// A failed load has to give back its pending count just as a finished one does; otherwise the wait
// below would time out.
TEST_F(ResourceLoaderTest, AFailedImageDoesNotHoldTheLoadEventBack)
{
    Events events;
    onEngineThread([&] {
        loader()->markDocumentLoadStarted();
        (*roots)[3] = request(loader()->createImageResource(url("file:///nonexistent/broken.png")), &events);
        finishParsing(page);
    });
    ASSERT_TRUE(waitUntil([&] { return pageHasLoaded(); }));
    onEngineThread([&] {
        // A file that cannot be opened produces neither headers nor data, just the failure.
        EXPECT_EQ(events, (Events { "failed" }));
        EXPECT_EQ(static_cast<Resource*>((*roots)[3])->state(), Resource::Failed);
        // Only finished resources are reported to the host.
        EXPECT_TRUE(loaded.empty());
    });
}

// The child frame's document adds its own count to the top document's loader, so the top load
// event waits for both parsers.
TEST_F(ResourceLoaderTest, AChildFramesLoadsHoldTheTopDocumentsLoadEvent)
{
    Document* child = nullptr;
    onEngineThread([&] {
        child = makeDocument("http://page.test/frame.html", page->browsingContext());
        (*roots)[3] = child;
        loader()->markDocumentLoadStarted();
        child->resourceLoader()->markDocumentLoadStarted();
        // One count for the page and one for the frame, both held by the top loader.
        EXPECT_EQ(loader()->pendingResourceCount(), 2);
        finishParsing(page);
    });
    // Gives a load event that was wrongly queued time to run before the checks that the page is
    // still waiting.
    settle();
    onEngineThread([&] {
        EXPECT_FALSE(page->isLoaded());
        EXPECT_EQ(loader()->pendingResourceCount(), 1);
        // A child frame runs no progress of its own.
        EXPECT_EQ(child->resourceLoader()->progress(), 0u);
        // This gives up the last count, so both documents are loaded before the call returns. The
        // host notification follows on a later turn, which is why it is polled for.
        finishParsing(child);
        EXPECT_TRUE(child->isLoaded());
        EXPECT_TRUE(page->isLoaded());
    });
    ASSERT_TRUE(waitUntil([&] { return pageHasLoaded(); }));
    // The frame's own load is not announced: the host hears one address, that of the top document.
    onEngineThread([&] { EXPECT_EQ(pageLoaded, (std::vector<std::string> { "http://page.test/" })); });
}

// Four requests for one address cover the ways an image can be served: its own load, waiting for a
// running load, bypassing the cache, and an immediate hit on a finished image.
TEST_F(ResourceLoaderTest, ImagesOfOneURLShareOneLoad)
{
    Events first;
    Events watching;
    Events bypass;
    Events immediate;
    const std::string image = kImageURL;
    onEngineThread([&] {
        (*roots)[3] = request(loader()->createImageResource(url(image)), &first);
        // Asked for while the first still loads: it waits for the first.
        ImageResource* second = request(loader()->createImageResource(url(image)), &watching);
        (*roots)[4] = second;
        // No request of its own was recorded, which shows that it is waiting and not loading.
        EXPECT_EQ(second->resourceRequest(), nullptr);
        EXPECT_EQ(loader()->cachedImage(String::fromUTF8(image)), (*roots)[3]);
        // A synchronous request bypasses the cache and loads again.
        (*roots)[5] = request(loader()->createImageResource(url(image)), &bypass, RequestSyncModeSynchronous);
        // The synchronous load is complete when request() returns, with the full run of callbacks
        // that a shared image does not get.
        EXPECT_EQ(bypass, (Events { "headers", "data", "finished" }));
    });
    ASSERT_TRUE(waitUntil([&] {
        bool done = false;
        onEngineThread([&] { done = !watching.empty(); });
        return done;
    }));
    onEngineThread([&] {
        EXPECT_EQ(first, (Events { "headers", "data", "finished" }));
        // The waiting image saw no headers or data of its own, so its client is told about the end
        // and nothing else.
        EXPECT_EQ(watching, (Events { "finished" }));
        // The status comes from the load it shared, since it never had a response itself.
        EXPECT_EQ(static_cast<Resource*>((*roots)[4])->statusCode(), 200u);
        EXPECT_TRUE(static_cast<Resource*>((*roots)[3])->hasFlag(Resource::CacheHitSource));
        // A finished image asked for with sync mode 0 is there at once.
        (*roots)[6] = request(loader()->createImageResource(url(image)), &immediate, RequestSyncModeImmediate);
        // Checked in the same turn as the request, so the end must have been reported inside the
        // call.
        EXPECT_EQ(immediate, (Events { "finished" }));
    });
}

// Hosts that take a picture of a page wait until no image is loading:
// every image counts until its pixels are there, also style images (which
// do not hold the load event), images asked for after the load and one that
// waits for a shared load whose first owner gave up on it.
TEST_F(ResourceLoaderTest, ImagesCountAsLoadingUntilTheyEnd)
{
    // Each case switches one condition: whether the image holds the load event, whether a document
    // load is pending, and whether the first owner cancels.
    struct Case {
        const char* name;
        bool holdsLoadEvent;
        bool loadEventPending;
        bool cancelFirst;
    };
    const Case cases[] = {
        { "images of elements", true, true, false },
        { "style images", false, true, false },
        { "after the load", true, false, false },
        { "the first canceled while shared", false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events first;
        Events second;
        onEngineThread([&] {
            // A fresh page per case brings a fresh loader, so counts and cached images of the
            // previous case do not leak into this one.
            page = makeDocument("http://page.test/");
            (*roots)[2] = page;
            if (c.loadEventPending)
                loader()->markDocumentLoadStarted();
            // Both slots ask for the same address, so the second image waits for the load started
            // by the first.
            for (size_t slot : { 3, 4 }) {
                ImageResource* image = loader()->createImageResource(url(kImageURL));
                // Cleared before the request, so that the flag is already off when the loader
                // takes the image in.
                if (!c.holdsLoadEvent)
                    image->clearFlag(Resource::CountsForLoadEvent);
                (*roots)[slot] = request(image, slot == 3 ? &first : &second);
            }
            // Two in every case: neither the cleared flag nor a missing document load changes this
            // count.
            EXPECT_EQ(loader()->loadingImageCount(), 2u);
            if (c.cancelFirst) {
                static_cast<Resource*>((*roots)[3])->cancel();
                // Canceling takes out the first image alone. The second still counts, because its
                // pixels are yet to come.
                EXPECT_EQ(loader()->loadingImageCount(), 1u);
            }
        });
        ASSERT_TRUE(waitUntil([&] {
            bool done = false;
            // The second image is the one to watch, as in the last case the first has already
            // ended with its cancel.
            onEngineThread([&] { done = !second.empty(); });
            return done;
        }));
        onEngineThread([&] {
            EXPECT_EQ(second, (Events { "finished" }));
            // The last entry is compared and not the whole list, since the callbacks before the
            // end do not matter here.
            EXPECT_EQ(first.back(), c.cancelFirst ? "canceled" : "finished");
            EXPECT_EQ(loader()->loadingImageCount(), 0u);
            auto* image = static_cast<ImageResource*>((*roots)[4]);
            // The pixels are there by the time "finished" is reported, also for the image that
            // shared the load. The width of 16 is that of the embedded PNG.
            ASSERT_NE(image->nativeImage(), nullptr);
            EXPECT_EQ(image->nativeImage()->width(), 16u);
        });
    }
}

// Stands in for real font parsing: the four bytes "font" give a face, and anything else gives
// null, which the resource reports as a failed load.
FontFace* fakeFontFace(const char* bytes, size_t length)
{
    if (std::string(bytes, length) != "font")
        return nullptr;
    return new FontFace();
}

TEST_F(ResourceLoaderTest, FontsComeFromTheFontCacheAndBadFontsFail)
{
    // The factory is static and outlives the test's loader, so it is set before the first request
    // and reset at the end.
    FontResource::setFontFaceFactory(fakeFontFace);
    Events first;
    Events bad;
    onEngineThread([&] {
        (*roots)[3] = request(loader()->createFontResource(url("data:font/ttf,font")), &first);
        (*roots)[4] = request(loader()->createFontResource(url("data:font/ttf,junk")), &bad);
    });
    ASSERT_TRUE(waitUntil([&] {
        bool done = false;
        // The two loads end independently, so the wait needs both lists to be filled.
        onEngineThread([&] { done = !first.empty() && !bad.empty(); });
        return done;
    }));
    Events second;
    onEngineThread([&] {
        EXPECT_EQ(first.back(), "finished");
        EXPECT_EQ(bad.back(), "failed");
        (*roots)[5] = request(loader()->createFontResource(url("data:font/ttf,font")), &second, RequestSyncModeImmediate);
        // No headers or data: the font came from the cache, within the request call itself.
        EXPECT_EQ(second, (Events { "finished" }));
        EXPECT_EQ(static_cast<FontResource*>((*roots)[5])->fontFace(), static_cast<FontResource*>((*roots)[3])->fontFace());
        // Without this check the comparison above would also pass with two null faces.
        EXPECT_NE(static_cast<FontResource*>((*roots)[5])->fontFace(), nullptr);
    });
    FontResource::setFontFaceFactory(nullptr);
}

TEST_F(ResourceLoaderTest, TextResourcesDecodeByTheResponseOrTheCharsetAskedFor)
{
    // Pairs a body with the charset asked for and the expected text as UTF-8. The byte E9 is é in
    // iso-8859-1 and gives C3 A9; asking for utf-8 overrides the response, where a lone E9 is
    // malformed and becomes U+FFFD, EF BF BD. With neither charset given, C3 A9 is read as UTF-8.
    // FF FE and FE FF select little and big endian UTF-16.
    struct Case {
        const char* url;
        const char* charset;
        const char* text;
    } cases[] = {
        { "data:text/css;charset=iso-8859-1,%E9", "", "\xC3\xA9" },
        { "data:text/css;charset=iso-8859-1,%E9", "utf-8", "\xEF\xBF\xBD" },
        { "data:text/css,%C3%A9", "", "\xC3\xA9" },
        // A byte-order mark picks the encoding over the response and the
        // charset asked for, and is dropped from the text.
        { "data:text/css,%EF%BB%BFa%C3%A9", "", "a\xC3\xA9" },
        { "data:text/css;charset=iso-8859-1,%EF%BB%BFa", "", "a" },
        { "data:text/css,%FF%FEa%00%E9%00", "", "a\xC3\xA9" },
        { "data:text/css,%FE%FF%00a%00%E9", "windows-1252", "a\xC3\xA9" },
    };
    for (const Case& c : cases) {
        Events events;
        onEngineThread([&] {
            TextResource* text = loader()->createTextResource(url(c.url), String::fromUTF8(c.charset));
            // Synchronous, so the text can be read on the next line without waiting.
            request(text, &events, RequestSyncModeSynchronous);
            EXPECT_EQ(text->text()->toUTF8String(), c.text) << c.url << " " << c.charset;
            EXPECT_TRUE(text->isTextResource());
        });
    }
    onEngineThread([&] {
        Events events;
        TextResource* empty = request(loader()->createTextResource(url("data:text/plain,"), String::emptyString), &events,
            RequestSyncModeSynchronous);
        // An empty body still passes through the data step.
        EXPECT_EQ(events, (Events { "headers", "data", "finished" }));
        EXPECT_TRUE(empty->text()->isEmpty());
        // With no bytes to decode there is no converter, and the text is empty rather than null.
        EXPECT_EQ(empty->converter(), nullptr);
    });
}

TEST_F(ResourceLoaderTest, TextResourceDecodesItsChunksAsOneStream)
{
    // A character cut between two chunks comes out whole; one cut off by the
    // end of the body becomes U+FFFD when the load finishes.
    struct Case {
        // E2, 82 and AC in three chunks make one euro sign, and 82 then A0 in shift_jis make
        // U+3042, which is E3 81 82 in UTF-8. Both need the decoder to keep its state from chunk
        // to chunk.
        const char* charset;
        // Where a letter follows a byte, the literal is split in two, because "\xA9b" would be
        // read as one longer hex escape.
        std::vector<std::string> chunks;
        const char* text;
    } cases[] = {
        { "utf-8", { "a\xC3", "\xA9" "b" }, "a\xC3\xA9" "b" },
        { "utf-8", { "\xE2", "\x82", "\xAC" }, "\xE2\x82\xAC" },
        { "utf-8", { "\xF0\x9F", "\x98\x80!" }, "\xF0\x9F\x98\x80!" },
        { "utf-8", { "a\xC3" }, "a\xEF\xBF\xBD" },
        { "shift_jis", { "\x82", "\xA0" }, "\xE3\x81\x82" },
    };
    for (const Case& c : cases) {
        onEngineThread([&] {
            // The resource is never requested; the chunks are handed over directly, so the test
            // decides where they are cut.
            TextResource* text = loader()->createTextResource(url("data:text/css,"), String::fromUTF8(c.charset));
            for (const std::string& chunk : c.chunks)
                text->didDataReceived(chunk.data(), chunk.size());
            // Ending the load flushes the decoder: the C3 left over from "a\xC3" turns into U+FFFD
            // here.
            text->didLoadFinished();
            EXPECT_EQ(text->text()->toUTF8String(), c.text) << c.charset << " " << c.chunks.size();
        });
    }
}

// The last argument of ElementResourceClient makes the difference: false for the images, whose
// events are put off, and true for the script, whose event is dispatched during the load.
TEST_F(ResourceLoaderTest, ElementEventsComeLaterExceptForScripts)
{
    Events imageEvents;
    Events scriptEvents;
    Events canceledEvents;
    Events ends;
    onEngineThread([&] {
        auto* image = loader()->createImageResource(url(kImageURL));
        auto* imageElement = recordingElement(&imageEvents);
        image->addResourceClient(new ElementResourceClient(image, imageElement, page, false));
        request(image, &ends, RequestSyncModeSynchronous);
        // Finished, but the event waits for a later turn of the loop.
        EXPECT_EQ(image->state(), Resource::Finished);
        EXPECT_TRUE(imageEvents.empty());
        (*roots)[3] = imageElement;

        // The stray percent sign makes the address undecodable, so this load fails and the element
        // gets "error".
        auto* script = loader()->createTextResource(url("data:,missing%"), String::emptyString);
        script->addResourceClient(new ElementResourceClient(script, recordingElement(&scriptEvents), page, true));
        request(script, &ends, RequestSyncModeSynchronous);
        // Already there when request() returns, unlike the image's event above.
        EXPECT_EQ(scriptEvents, (Events { "error" }));

        auto* canceled = loader()->createImageResource(url(kImageURL));
        auto* client = new ElementResourceClient(canceled, recordingElement(&canceledEvents), page, false);
        canceled->addResourceClient(client);
        request(canceled, &ends, RequestSyncModeSynchronous);
        // A pending timer other than -1 means that the event is queued. Canceling it resets the
        // value to -1 and the element hears nothing.
        EXPECT_NE(client->pendingTimer(), -1);
        client->cancelPendingEvent();
        EXPECT_EQ(client->pendingTimer(), -1);
        (*roots)[4] = client;
    });
    ASSERT_TRUE(waitUntil([&] {
        bool done = false;
        onEngineThread([&] { done = !imageEvents.empty(); });
        return done;
    }));
    // The wait ends with the image's event; settling gives the canceled one a chance to show up if
    // it were still queued.
    settle();
    onEngineThread([&] {
        EXPECT_EQ(imageEvents, (Events { "load" }));
        EXPECT_TRUE(canceledEvents.empty());
    });
}

// Cancels an ordinary resource and an image in the turn that requested them, before either could
// report data.
TEST_F(ResourceLoaderTest, CancelingAllResourcesEndsThemWithoutLoading)
{
    Events first;
    Events second;
    onEngineThread([&] {
        loader()->markDocumentLoadStarted();
        (*roots)[3] = request(loader()->createResource(url("data:,one")), &first);
        (*roots)[4] = request(loader()->createImageResource(url("data:,two")), &second);
        loader()->cancelAllResources();
        EXPECT_EQ(loader()->liveResourceCount(), 0u);
        // Zero and not one: canceling everything also takes back the document's own count, which
        // finishParsing would otherwise give up.
        EXPECT_EQ(loader()->pendingResourceCount(), 0);
        EXPECT_EQ(static_cast<Resource*>((*roots)[3])->state(), Resource::Canceled);
        // A canceled image leaves the cache.
        EXPECT_EQ(loader()->cachedImage(String::fromUTF8("data:,two")), nullptr);
        // A cancel after the end changes nothing.
        static_cast<Resource*>((*roots)[3])->cancel();
    });
    settle();
    onEngineThread([&] {
        // One entry each, so neither the repeated cancel nor a late load added another callback.
        EXPECT_EQ(first, (Events { "canceled" }));
        EXPECT_EQ(second, (Events { "canceled" }));
    });
}

// Fills the cache with four images of 1 MiB and prunes it twice, once with new images added and
// once without.
TEST_F(ResourceLoaderTest, PruningDropsFinishedImagesNothingPaints)
{
    constexpr uint64_t kMiB = 1048576;
    VexaTest::LogCapture log;
    onEngineThread([&] {
        for (int i = 0; i < 4; ++i) {
            Events ignored;
            // The index makes the addresses differ, so they become four cache entries instead of
            // sharing one.
            std::string address = "data:image/x-test," + std::to_string(i);
            (*roots)[3 + i] = request(new SizedImage(loader(), url(address), kMiB), &ignored, RequestSyncModeImmediate);
        }
    });
    ASSERT_TRUE(waitUntil([&] {
        uint64_t size = 0;
        onEngineThread([&] { size = loader()->cacheSize(); });
        // The total reaches 4 MiB when all four images are accounted for, so pruning cannot start
        // on a half-filled cache.
        return size == 4 * kMiB;
    }));
    onEngineThread([&] {
        // The image a frame still paints stays.
        loader()->cachePruning({ "data:image/x-test,2" });
        // Three of the four images go and the one named in the set remains. The roots still hold
        // all four resources, so this is about cache membership, not about freeing them.
        EXPECT_EQ(loader()->cacheSize(), kMiB);
        EXPECT_EQ(loader()->cachedImage(String::fromUTF8("data:image/x-test,0")), nullptr);
        EXPECT_NE(loader()->cachedImage(String::fromUTF8("data:image/x-test,2")), nullptr);
        // Nothing new was added since: the next layout does not prune.
        loader()->cachePruning();
        // An unguarded prune with an empty set would have dropped the last image too and left 0.
        EXPECT_EQ(loader()->cacheSize(), kMiB);
    });
    // 4096KB less the 1024KB kept is 3072KB pruned.
    EXPECT_EQ(log.linesContaining("ResourceLoader::cachePruning - prune 3072KB current cache size is 1024KB").size(), 1u);
}

// Addresses of new decoded images that nothing holds, kept hidden from the
// collector.
__attribute__((noinline)) std::vector<uintptr_t> unreachableImages(size_t count)
{
    // Each address is stored with its bits inverted, so a conservative scan does not take the word
    // for a pointer. Not inlining the function leaves the plain pointers in a stack frame that is
    // gone once it returns.
    std::vector<uintptr_t> hidden;
    for (size_t i = 0; i < count; ++i)
        hidden.push_back(~reinterpret_cast<uintptr_t>(BufferedNativeImageDataImpl::create(64, 64)));
    return hidden;
}

// Pruning also runs the collector, which is what frees decoded images. The cache is filled first,
// because a prune with nothing newly added does nothing.
TEST_F(ResourceLoaderTest, PruningReleasesDecodedImagesNothingReaches)
{
    constexpr uint64_t kMiB = 1048576;
    onEngineThread([&] {
        for (int i = 0; i < 4; ++i) {
            Events ignored;
            std::string address = "data:image/x-test," + std::to_string(i);
            (*roots)[3 + i] = request(
                new SizedImage(loader(), url(address), kMiB), &ignored, RequestSyncModeImmediate);
        }
    });
    ASSERT_TRUE(waitUntil([&] {
        uint64_t size = 0;
        onEngineThread([&] { size = loader()->cacheSize(); });
        return size == 4 * kMiB;
    }));
    onEngineThread([&] {
        constexpr size_t kCount = 16;
        std::vector<uintptr_t> hidden = unreachableImages(kCount);
        // Counts the hidden images that are still registered. The restored pointers are compared
        // but not dereferenced, as the image behind one may be gone.
        auto listed = [&] {
            size_t count = 0;
            for (uintptr_t address : hidden) {
                auto* image = reinterpret_cast<NativeImageData*>(~address);
                const auto& list = nativeImageDataList();
                count += std::find(list.begin(), list.end(), image) != list.end();
            }
            return count;
        };
        // All 16 are registered beforehand, so a lower count later can be put down to the prune.
        ASSERT_EQ(listed(), kCount);
        // The counterexample: slot 7 of the roots reaches this image, so it has to survive the
        // same collection with its pixels.
        auto* kept = BufferedNativeImageDataImpl::create(8, 8);
        (*roots)[7] = kept;
        loader()->cachePruning();
        // The collector scans conservatively: stale words may keep some
        // alive, never all of them.
        EXPECT_LT(listed(), kCount);
        const auto& list = nativeImageDataList();
        EXPECT_NE(std::find(list.begin(), list.end(), kept), list.end());
        EXPECT_NE(kept->data(), nullptr);
    });
}

// Checks the clock, the timing fields of a page whose load has not been run, and the stub for
// entry lists.
TEST_F(ResourceLoaderTest, PerformanceClockAndMilestones)
{
    VexaTest::LogCapture log;
    onEngineThread([&] {
        Performance* performance = page->window()->performance();
        EXPECT_EQ(performance, page->window()->performance());
        double first = performance->now();
        double second = performance->now();
        EXPECT_GE(first, 0);
        // Two readings may be equal, so the clock is required not to go backwards rather than to
        // advance.
        EXPECT_GE(second, first);
        // The context's origin is a thousand times finer than the one Performance reports, hence
        // the division.
        EXPECT_NEAR(performance->timeOrigin(), page->executionContext()->timeOrigin() / 1000.0, 0.001);

        PerformanceResourceTiming* timing = performance->timing();
        // Written when the context loaded the page.
        EXPECT_GT(timing->navigationStart(), 0);
        // Fetch and request start read the same as navigation start.
        EXPECT_EQ(timing->fetchStart(), timing->navigationStart());
        EXPECT_EQ(timing->requestStart(), timing->navigationStart());
        // Milestones that have not been reached read as 0.
        for (double milestone : { timing->responseStart(), timing->domainLookupEnd(), timing->responseEnd(),
                 timing->domContentLoadedEventStart(), timing->domContentLoadedEventEnd(), timing->loadEventStart(),
                 timing->loadEventEnd() })
            EXPECT_EQ(milestone, 0);
        // The first value sticks: 5 is kept and the later 9 is ignored. domainLookupEnd then reads
        // 5 as well, although it was not set by itself.
        timing->setResponseStartOnce(5);
        timing->setResponseStartOnce(9);
        EXPECT_EQ(timing->responseStart(), 5);
        EXPECT_EQ(timing->domainLookupEnd(), 5);
        EXPECT_EQ(performance->getEntriesByType(String::fromASCII("resource")), 0u);
    });
    // The entry list call returns 0 and logs this line once.
    EXPECT_EQ(log.linesContaining("UNIMPLEMENTED! Performance.getEntriesByType() is enabled but not yet implemented.").size(), 1u);
}

} // namespace
