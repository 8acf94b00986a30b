// A web view that loads pages from the loopback server's /files/ route:
// files written under the server's directory, a load that waits for the
// page's load notice, styles read after the view's passes, element events
// recorded in a journal and the server's request log.
#pragma once

#include "LoopbackServer.h"
#include "WebViewTestSupport.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"
#include "core/style/ComputedStyle.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace VexaTest {

class LoopbackPageFixture : public WebViewFixture {
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        server = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Http);
        ASSERT_TRUE(server->isRunning());
    }
    void TearDown() override
    {
        WebViewFixture::TearDown();
        server.reset();
    }

    // Writes the file at path (below /files/, folders made as needed).
    void writeFile(const std::string& path, const std::string& content, LoopbackServer* on = nullptr)
    {
        std::string full = (on ? on : server.get())->directory() + "/files";
        mkdir(full.c_str(), 0700);
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir((full + "/" + path.substr(0, slash)).c_str(), 0700);
        writeWholeFile(full + "/" + path, content);
    }
    std::string fileURL(const std::string& path) const { return server->url("/files/" + path); }

    // Starts loading url into the view.
    void startLoad(const std::string& url)
    {
        loaded = false;
        onEngineThread([&] {
            view->setPublicHandler(::Quendril::OnPageLoaded, [this](void*) { loaded = true; });
            view->loadURL(::Quendril::String::fromUTF8(url));
            auto* instance = new DOMTest::FakeBindingInstance;
            (*roots)[2] = instance;
            document()->executionContext()->setScriptBindingInstance(instance);
        });
    }
    // Waits for the host's page-loaded notice.
    bool waitLoaded() { return waitUntil([&] { return loaded.load(); }); }
    bool load(const std::string& url)
    {
        startLoad(url);
        return waitLoaded();
    }

    ::Quendril::Document* document() { return view->mainContext()->document(); }
    ::Quendril::Element* byId(const char* id)
    {
        return document()->getElementById(::Quendril::String::fromUTF8(id));
    }

    // The font size of the element with the id after the view's passes
    // ("no element", "no style" otherwise); engine thread.
    std::string fontSize(const char* id)
    {
        view->layoutIfNeeded(false);
        ::Quendril::Element* element = byId(id);
        if (!element)
            return "no element";
        const ::Quendril::ComputedStyle* style = element->computedStyle();
        return style ? style->fontSize().toString()->toUTF8String() : "no style";
    }

    // Records "<label> <type>" in the journal when target hears type;
    // engine thread, after load (the page's binding instance).
    void listen(::Quendril::EventTarget* target, const char* type, const std::string& label)
    {
        auto* instance = static_cast<DOMTest::FakeBindingInstance*>((*roots)[2]);
        std::string entry = label + " " + type;
        target->addEventListener(::Quendril::String::fromASCII(type),
            ::Quendril::EventListener::create(instance->function([this, entry](const DOMTest::FakeCall&) {
                record(entry);
                return Kestrone::ValueRef::createUndefined();
            })),
            false);
    }
    void record(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        journal.push_back(entry);
    }
    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> guard(lock);
        return journal;
    }
    bool journalHas(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }

    // How many requests the server received whose request line starts
    // with "GET <path>".
    size_t requestsFor(const std::string& path, LoopbackServer* on = nullptr)
    {
        std::string log = fetchLog(on ? on : server.get());
        std::string needle = "GET " + path + " ";
        size_t count = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
            ++count;
        return count;
    }
    static std::string fetchLog(LoopbackServer* on)
    {
        std::string body;
        CURL* curl = curl_easy_init();
        std::string url = on->url("/log");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        return body;
    }

    std::unique_ptr<LoopbackServer> server;
    std::atomic<bool> loaded { false };
    std::mutex lock;
    std::vector<std::string> journal;
};

} // namespace VexaTest
