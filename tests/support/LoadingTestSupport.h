// Helpers for tests of resource requests and the resource loader: a web
// view with documents at chosen URLs, and a request client that writes
// every step it hears into a journal the test reads.
#pragma once

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/HeaderTable.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceRequest.h"
#include "core/loader/ResponseData.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebViewTestSupport.h"
#include "platform/url/ResourceURL.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace VexaTest {

inline const char* readyStateName(int state)
{
    static const char* const names[] = { "Unsent", "Opened", "HeadersReceived", "Loading", "Done" };
    return names[state];
}

inline const char* progressStateName(int state)
{
    static const char* const names[] = { "None", "LoadStart", "Progress", "Load", "Error", "Abort", "Timeout", "LoadEnd" };
    return names[state];
}

// What one request told its client. Written on the engine thread; tests
// read it there, or after `ended` is set.
struct Journal {
    std::vector<std::string> events;
    std::string body;
    std::string mimeType;
    uint32_t status { 0 };
    uint32_t errorCode { 0 };
    std::atomic<bool> ended { false };
    // Runs inside every notification, after it is written down.
    std::function<void(::Quendril::ResourceRequest*, const std::string&)> onEvent;
};

class RecordingClient : public ::Quendril::ResourceRequestClient {
public:
    explicit RecordingClient(Journal* journal)
        : m_journal(journal)
    {
    }
    void onProgressEvent(::Quendril::ResourceRequest* request, bool) override
    {
        std::string name = progressStateName(request->progressState());
        if (request->progressState() == ::Quendril::ResourceRequest::Load) {
            const std::vector<char>& body = request->response()->body;
            m_journal->body.assign(body.begin(), body.end());
            m_journal->mimeType = request->response()->mimeType->toUTF8String();
        }
        record(request, name);
        if (request->progressState() == ::Quendril::ResourceRequest::LoadEnd) {
            m_journal->status = request->response()->status;
            m_journal->errorCode = request->errorCode();
            m_journal->ended = true;
        }
    }
    void onReadyStateChange(::Quendril::ResourceRequest* request, bool flag) override
    {
        std::string name = readyStateName(request->readyState());
        if (!flag)
            name += "(false)";
        record(request, name);
    }

private:
    void record(::Quendril::ResourceRequest* request, const std::string& name)
    {
        m_journal->events.push_back(name);
        if (m_journal->onEvent)
            m_journal->onEvent(request, name);
    }
    Journal* m_journal;
};

class LoadingFixture : public WebViewFixture {
protected:
    // A document at the URL in a context of its own (engine thread).
    ::Quendril::Document* makeDocument(const std::string& url, ::Quendril::BrowsingContext* parent = nullptr)
    {
        using namespace ::Quendril;
        BrowsingContext* context = parent ? BrowsingContext::createChild(parent, nullptr) : BrowsingContext::create(view);
        return context->createDocument(new ResourceURL(String::fromUTF8(url)));
    }

    // An opened request with a recording client (engine thread).
    ::Quendril::ResourceRequest* openRequest(::Quendril::Document* document, const std::string& url, Journal& journal,
        int32_t syncMode = ::Quendril::RequestSyncModeAsynchronous,
        const std::function<void(::Quendril::RequestData*)>& configure = nullptr)
    {
        using namespace ::Quendril;
        auto* request = new ResourceRequest(document->executionContext());
        request->addClient(new RecordingClient(&journal));
        auto* data = new RequestData();
        data->url = new ResourceURL(String::fromUTF8(url));
        data->syncMode = syncMode;
        if (configure)
            configure(data);
        request->open(data, HeaderTable::create());
        return request;
    }

    // Waits until the journal's request has ended.
    void waitForEnd(Journal& journal) { ASSERT_TRUE(waitUntil([&] { return journal.ended.load(); }, std::chrono::milliseconds(120000))); }

    // Lets the engine thread's loop take a few turns.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            onEngineThread([] { });
    }
};

} // namespace VexaTest
