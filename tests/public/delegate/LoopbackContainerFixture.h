// A container that paints into a memory buffer and shows pages served by the
// loopback server, with every event the engine dispatches handed to the
// fixture's recordEvent (on the engine thread).
#pragma once

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventTarget.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"
#include "public/delegate/InputValues.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"

#include "LoopbackServer.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace VexaTest {

// Runs a container that loads pages over loopback HTTP and paints into memory owned by the test.
// SetUp checks the server, initialises the engine with a temporary data folder, creates the
// container over the buffer and only then installs the dispatch observer; TearDown undoes this in
// reverse. Loads are tracked by a counter that the page-loaded handler raises and loadURL waits
// on. Events take another path: the static observe function receives them on the engine thread and
// passes them to the derived class's recordEvent.
class LoopbackContainerFixture : public ::testing::Test {
protected:
    LoopbackContainerFixture(unsigned width, unsigned height)
        : viewWidth(width)
        , viewHeight(height)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        // Pages are written below the server's own directory, so files + "/page.html" is fetched
        // as /files/page.html.
        files = server.directory() + "/files";
        mkdir(files.c_str(), 0700);
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-container");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
        // One 32-bit value per pixel, allocated before the container is given its raw pointer. A
        // 200 by 150 view has 30000 values and a row stride of 800 bytes.
        buffer.assign(viewWidth * viewHeight, 0);
        container = VexaDelegate_WebContainer_CreateWithBuffer(
            buffer.data(), viewWidth, viewHeight, viewWidth * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
        container->RegisterOnPageLoadedHandler([this](VexaDelegate::WebContainer*, const std::string&) { ++loads; });
        onEngineThread([this] { Quendril::EventTarget::setDispatchObserver(&LoopbackContainerFixture::observe, this); });
    }
    void TearDown() override
    {
        // Comes before Destroy, so that events dispatched while the container goes away are not
        // recorded.
        onEngineThread([] { Quendril::EventTarget::setDispatchObserver(nullptr, nullptr); });
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }

    // Told of every dispatch as it starts.
    virtual void recordEvent(Quendril::EventTarget*, Quendril::Event*) = 0;

    // Shows body (in a page without margins) from the server and waits for
    // its load.
    void loadBody(const std::string& body)
    {
        writeWholeFile(files + "/page.html", "<!DOCTYPE html><body style='margin:0'>" + body + "</body>");
        loadURL(server.url("/files/page.html"));
    }
    void loadURL(const std::string& url)
    {
        // The count is taken before the load starts, so a load that finishes at once is still
        // noticed. A timeout ends only this helper; the calling test carries on with the failure
        // recorded.
        int before = loads;
        container->LoadURL(url);
        ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    }

    Quendril::WebView* view() { return static_cast<VexaDelegate::WebContainerImpl*>(container)->view(); }
    // Engine thread only.
    Quendril::Element* element(const char* id)
    {
        Quendril::Document* document = view()->mainContext()->document();
        return document->getElementById(Quendril::String::fromASCII(id));
    }
    void click(double x, double y)
    {
        // Press and release share one point, and the release reports no button as still held.
        container->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, x, y);
        container->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, x, y);
    }

    const unsigned viewWidth;
    const unsigned viewHeight;
    LoopbackServer server { LoopbackServer::Mode::Http };
    std::string files;
    std::vector<uint32_t> buffer;
    VexaDelegate::WebContainer* container { nullptr };
    std::atomic<int> loads { 0 };

private:
    // The observer is a plain function pointer, so the fixture travels as the data argument that
    // SetUp passes.
    static void observe(Quendril::EventTarget* target, Quendril::Event* event, void* data)
    {
        static_cast<LoopbackContainerFixture*>(data)->recordEvent(target, event);
    }
};

} // namespace VexaTest
