#include "public/delegate/WebContainerImpl.h"

#include "core/html/parser/HTMLTreeDump.h"

#include "core/dom/Document.h"
#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameTreeDump.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/render/Renderer.h"
#include "core/util/Base64.h"
#include "platform/logging/Assertions.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/Timer.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"
#include "public/delegate/HostHandlerAdapters.h"
#include "public/delegate/HostHandlerPayloads.h"
#include "public/delegate/Settings.h"
#include "public/delegate/ThreadedCallHelper.h"

#include <gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using Quendril::String;

namespace VexaDelegate {

namespace {

    constexpr const char* kDefaultUserAgent
        = "Mozilla/5.0 (like Gecko/54.0 Firefox/54.0) Quendril/1.3.7";

    // The record of an idle callback or timeout: the host's function and
    // data, kept reachable by the loop or timer set until it has run.
    struct HostCallbackRecord : Quendril::Collected {
        void (*callback)(void*);
        void* data;
    };

    void runHostIdleCallback(Quendril::MessageLoopTask*, void* record)
    {
        auto* host = static_cast<HostCallbackRecord*>(record);
        host->callback(host->data);
    }

    void runHostTimeout(void* record)
    {
        auto* host = static_cast<HostCallbackRecord*>(record);
        host->callback(host->data);
    }

    std::string makeDataURL(const char* subtype, const std::string& bytes)
    {
        return std::string("data:text/") + subtype + ";charset=utf-8;base64,"
            + Quendril::encodeBase64(bytes);
    }

    Quendril::BrowsingContext* pageOf(Quendril::WebView* view)
    {
        return view ? view->mainContext() : nullptr;
    }

    // Stops the loads of the document and of the documents in its inline
    // frames, at any depth.
    void stopLoadingIn(Quendril::Document* document)
    {
        if (!document)
            return;
        document->resourceLoader()->stopLoading();
        for (Quendril::Node* node = document->firstChild(); node; node = node->traverseNext(document)) {
            if (!node->isHTMLIFrameElement())
                continue;
            Quendril::BrowsingContext* child = static_cast<Quendril::HTMLIFrameElement*>(node)->childContext();
            if (child)
                stopLoadingIn(child->document());
        }
    }

    // A numeric setting whose text holds no number keeps the view's value:
    // the getters would answer 0 for it, which is never what was meant.
    bool holdsNumber(Settings* settings, const char* key)
    {
        std::string text = settings->GetValue(key);
        const char* start = text.c_str();
        char* end = nullptr;
        errno = 0;
        long long value = strtoll(start, &end, 10);
        return end != start && errno != ERANGE && value >= 0 && value <= 0xffffffffLL;
    }

    // The heap census's counts, keyed by the first word (when it may point to a
    // virtual table, else 0), the collector kind and the block size; the names
    // are found after the walk, outside the collector's lock.
    struct Census {
        struct Key {
            uintptr_t firstWord;
            int kind;
            size_t size;
            bool operator<(const Key& other) const
            {
                return std::tie(firstWord, kind, size)
                    < std::tie(other.firstWord, other.kind, other.size);
            }
        };
        std::map<Key, std::pair<size_t, size_t>> blocks;
    };

    // The name of what word points to when it points into a loaded object
    // file: the class of a virtual table whose symbol is exported, else the
    // file and the offset in it ("libvexa.so.1+0x1234"), which a tool turns
    // into a name with the file's symbol table (the engine's classes are
    // hidden from dladdr). Empty for other words.
    std::string virtualTableClass(uintptr_t word)
    {
        Dl_info info;
        if (!word || !dladdr(reinterpret_cast<void*>(word), &info) || !info.dli_fname)
            return std::string();
        if (info.dli_sname && !std::strncmp(info.dli_sname, "_ZTV", 4)
            && word - reinterpret_cast<uintptr_t>(info.dli_saddr) == 2 * sizeof(void*)) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname + 4, nullptr, nullptr, &status);
            std::string name = status == 0 && demangled ? demangled : info.dli_sname;
            std::free(demangled);
            return name;
        }
        char offset[32];
        std::snprintf(offset, sizeof offset, "+0x%zx", static_cast<size_t>(word - reinterpret_cast<uintptr_t>(info.dli_fbase)));
        return std::string(info.dli_fname) + offset;
    }

    void GC_CALLBACK countBlock(void* block, size_t bytes, void* data)
    {
        auto* census = static_cast<Census*>(data);
        uintptr_t first = 0;
        if (bytes >= sizeof(first))
            std::memcpy(&first, block, sizeof(first));
        // Only aligned words that point outside the collected heap can be
        // virtual tables.
        if (!first || GC_base(reinterpret_cast<void*>(first)) || (first & 7))
            first = 0;
        auto& entry = census->blocks[{ first, GC_get_kind_and_size(block, nullptr), bytes }];
        entry.first += 1;
        entry.second += bytes;
    }

    // A memory-work aid: after a full collection, the collected blocks still
    // reachable, counted by kind and block size, one line per kind, largest
    // total first (kinds under minimumBytes in total are summed into one line).
    // A block whose first word points into a C++ virtual table is named after
    // that class; any other by its collector kind (scanned or pointer-free).
    void writeHeapCensus(FILE* file, size_t minimumBytes = 64 * 1024)
    {
        GC_gcollect();
        Census census;
        GC_alloc_lock();
        GC_enumerate_reachable_objects_inner(countBlock, &census);
        GC_alloc_unlock();

        struct Line {
            std::string name;
            size_t size;
            size_t count;
            size_t total;
        };
        std::map<std::pair<std::string, size_t>, Line> named;
        for (const auto& [key, counts] : census.blocks) {
            std::string name = virtualTableClass(key.firstWord);
            if (name.empty()) {
                name = key.kind == GC_I_PTRFREE ? "(pointer-free)"
                    : key.kind == GC_I_NORMAL   ? "(scanned)"
                                                : "(kind " + std::to_string(key.kind) + ")";
            }
            Line& line = named[{ name, key.size }];
            line.name = name;
            line.size = key.size;
            line.count += counts.first;
            line.total += counts.second;
        }
        std::vector<Line> lines;
        size_t sum = 0, count = 0, restTotal = 0, restCount = 0;
        for (auto& [key, line] : named) {
            sum += line.total;
            count += line.count;
            if (line.total >= minimumBytes) {
                lines.push_back(line);
            } else {
                restTotal += line.total;
                restCount += line.count;
            }
        }
        std::sort(lines.begin(), lines.end(),
            [](const Line& a, const Line& b) { return a.total > b.total; });
        std::fprintf(file, "%12s %10s %6s  %s\n", "bytes", "blocks", "size", "kind");
        for (const Line& line : lines)
            std::fprintf(file, "%12zu %10zu %6zu  %s\n", line.total, line.count, line.size,
                line.name.c_str());
        std::fprintf(file, "%12zu %10zu %6s  (the rest)\n", restTotal, restCount, "");
        std::fprintf(file, "%12zu %10zu %6s  (all reachable blocks)\n", sum, count, "");
    }

} // namespace

void* WebContainerImpl::operator new(size_t size)
{
    void* block = GC_MALLOC_UNCOLLECTABLE(size);
    RELEASE_ASSERT(block);
    return block;
}

void WebContainerImpl::operator delete(void* block)
{
    if (!block)
        return;
    ThreadedCallHelper::instance()->runAndWait([block] { GC_FREE(block); });
}

void WebContainerImpl::blocking(const std::function<void()>& work)
{
    ThreadedCallHelper::instance()->runAndWait(work);
}

void WebContainerImpl::posted(const std::function<void()>& work)
{
    ThreadedCallHelper::instance()->post(m_view->messageLoop(), work);
}

std::function<void()> WebContainerImpl::renderNow(Quendril::Renderer* renderer)
{
    return [renderer] { renderer->render(); };
}

// 0
void WebContainerImpl::RegisterPreRenderingHandler(const std::function<RenderInfo()>& handler)
{
    blocking([&] {
        m_view->renderer()->setPreRenderingHook([handler] {
            RenderInfo info = handler();
            return Quendril::RenderTarget { info.bufferAddress, info.stride,
                Quendril::RenderTarget::kRowsOfTheView };
        });
    });
}

// 1
void WebContainerImpl::RegisterOnRenderedHandler(
    const std::function<void(WebContainer*, const RenderResult&)>& handler)
{
    blocking([&] {
        WebContainerImpl* container = this;
        // The hook reads the renderer it belongs to, never the container; it
        // is not called once the host has destroyed the container.
        Quendril::Renderer* renderer = m_view->renderer();
        renderer->setOnRenderedHook(
            [container, renderer, handler](const Quendril::RenderOutcome& outcome) {
                RenderResult result { layoutUnitsToPixels(outcome.updatedX),
                    layoutUnitsToPixels(outcome.updatedY),
                    layoutUnitsToPixels(outcome.updatedWidth),
                    layoutUnitsToPixels(outcome.updatedHeight), renderer->buffer(),
                    renderer->width(), renderer->height() };
                handler(container, result);
            });
    });
}

// 2
void WebContainerImpl::UpdateBuffer(
    void* buffer, unsigned int width, unsigned int height, unsigned int stride)
{
    blocking([&] {
        ResizeTo(width, height);
        // The buffer holds `height` rows: should the view grow later, frames
        // are skipped until the host gives a buffer of the new size.
        if (buffer)
            m_view->renderer()->setBuffer(buffer, stride, height);
    });
}

// 3
void WebContainerImpl::AddIdleCallback(void (*callback)(void*), void* data)
{
    blocking([&] {
        auto* record = new HostCallbackRecord;
        record->callback = callback;
        record->data = data;
        m_view->messageLoop()->addIdler(nullptr, &runHostIdleCallback, record);
    });
}

// 4
size_t WebContainerImpl::AddTimeout(void (*callback)(void*), void* data, size_t timeoutInMS)
{
    size_t id = 0;
    blocking([&] {
        auto* record = new HostCallbackRecord;
        record->callback = callback;
        record->data = data;
        id = m_view->timer()->addTimer(
            static_cast<uint32_t>(timeoutInMS), nullptr, &runHostTimeout, record, false);
    });
    return id;
}

// 5
void WebContainerImpl::ClearTimeout(size_t timerId)
{
    posted([this, timerId] { m_view->timer()->removeTimer(static_cast<uint32_t>(timerId)); });
}

// 6
void WebContainerImpl::RegisterCanRenderingHandler(
    const std::function<bool(WebContainer*)>& handler)
{
    blocking([&] {
        WebContainerImpl* container = this;
        m_view->renderer()->setCanRenderingHandler(
            [container, handler](Quendril::Renderer*) { return handler(container); });
    });
}

// 7
Settings* WebContainerImpl::GetSettings()
{
    Settings* settings = Settings::Create(kDefaultUserAgent, "");
    blocking([&] {
        Quendril::WebView* view = m_view;
        settings->SetUserAgent(view->userAgent()->toUTF8String());
        settings->SetProxyURL(view->proxyURL());
        settings->SetWebSecurityMode(view->webSecurityMode());
        settings->SetIdleModeJob(static_cast<unsigned>(view->idleModeJob()));
        settings->SetIdleModeCheckIntervalInMS(view->idleModeCheckInterval());
        settings->SetNeedsDownloadWebFontsEarly(view->needsDownloadWebFontsEarly());
        settings->SetNeedsDownScaleImageResourceLargerThan(
            static_cast<unsigned>(view->downScaleThreshold()));
        settings->SetScrollbarVisible(view->scrollbarVisible());
        settings->SetUseExternalPopup(view->useExternalPopup());
        settings->SetUseSpatialNavigation(view->useSpatialNavigation());
        settings->SetValue("allowFileAccessFromFiles", view->allowFileAccessFromFiles() ? "True" : "False");
    });
    return settings;
}

// 8
void WebContainerImpl::LoadURL(const std::string& url)
{
    posted([this, url] { m_view->loadURL(String::fromUTF8(url)); });
}

// 9
std::string WebContainerImpl::GetURL()
{
    std::string url;
    blocking([&] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (page && page->document())
            url = page->document()->URL()->toUTF8String();
    });
    return url;
}

// 10
void WebContainerImpl::LoadData(const std::string& html)
{
    std::string url = html.empty() ? std::string("about:blank") : makeDataURL("html", html);
    posted([this, url] { m_view->loadURL(String::fromUTF8(url)); });
}

// 11: what location.reload() does: the current document's URL again, in
// place of the current history entry.
void WebContainerImpl::Reload()
{
    posted([this] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (!page || !page->document() || !page->document()->url())
            return;
        m_view->navigate(page->document()->url(), Quendril::HistoryReplace, nullptr);
    });
}

// 12: the page's document and its frames' documents cancel their loads (the
// page's own body, style sheets, scripts, images, frames) and forget their
// cached images and fonts.
void WebContainerImpl::StopLoading()
{
    posted([this] {
        if (Quendril::BrowsingContext* page = pageOf(m_view))
            stopLoadingIn(page->document());
    });
}

// 13, 14
void WebContainerImpl::GoBack()
{
    posted([this] {
        if (pageOf(m_view))
            m_view->sessionHistory()->traverse(-1);
    });
}

void WebContainerImpl::GoForward()
{
    posted([this] {
        if (pageOf(m_view))
            m_view->sessionHistory()->traverse(1);
    });
}

// 15, 16
bool WebContainerImpl::CanGoBack()
{
    bool can = false;
    blocking([&] { can = pageOf(m_view) && m_view->sessionHistory()->canGo(-1); });
    return can;
}

bool WebContainerImpl::CanGoForward()
{
    bool can = false;
    blocking([&] { can = pageOf(m_view) && m_view->sessionHistory()->canGo(1); });
    return can;
}

// 17, 28: the view keeps the interfaces for its later documents and
// installs them into the current one.
void WebContainerImpl::AddJavaScriptInterface(const std::string& objectName, const std::string& methodName,
    std::function<std::string(const std::string&)> callback)
{
    posted([this, objectName, methodName, callback] {
        m_view->addJavaScriptInterface(objectName, methodName, callback);
    });
}

void WebContainerImpl::RemoveJavascriptInterface(const std::string& objectName, const std::string& methodName)
{
    posted([this, objectName, methodName] { m_view->removeJavaScriptInterface(objectName, methodName); });
}

// 18
std::string WebContainerImpl::EvaluateJavaScript(const std::string& script)
{
    std::string result;
    blocking([&] {
        String* value = m_view->evaluateJavaScript(String::fromUTF8(script));
        result = value ? value->toUTF8String() : std::string();
    });
    return result;
}

// 19: posted as a record of its own; the result is computed when it runs,
// in whatever page the view shows then.
void WebContainerImpl::EvaluateJavaScript(
    const std::string& script, std::function<void(const std::string&)> callback)
{
    struct Record {
        WebContainerImpl* container;
        std::string script;
        std::function<void(const std::string&)> callback;
    };
    auto* record = new Record { this, script, std::move(callback) };
    auto run = [](Quendril::MessageLoopTask*, void* data) {
        std::unique_ptr<Record> owned(static_cast<Record*>(data));
        owned->container->m_view->evaluateJavaScriptForHost(
            String::fromUTF8(owned->script), owned->callback);
    };
    // A record dropped unrun (the view went first) is freed with it.
    Quendril::TaskDiscardFunction discard = [](Quendril::MessageLoopTask* dropped) {
        delete static_cast<Record*>(dropped->arguments[0]);
    };
    Quendril::MessageLoop* loop = m_view->messageLoop();
    Quendril::MessageLoopTask* task = nullptr;
    if (loop->isLoopThread()) {
        task = loop->addIdler(nullptr, run, record);
        if (task)
            task->discard = discard;
    } else {
        task = loop->postTask(nullptr, run, record, discard);
    }
    // Refused by a destroyed loop: the record is still ours.
    if (!task)
        delete record;
}

// 20
void WebContainerImpl::ClearHistory()
{
    posted([this] { m_view->sessionHistory()->clear(); });
}

// 21
void WebContainerImpl::Destroy()
{
    blocking([this] {
        Quendril::WebView* view = m_view;
        view->destroy();
        m_view = nullptr;
        this->~WebContainerImpl();
        GC_FREE(this);
    });
}

// 22, 23
void WebContainerImpl::Pause()
{
    blocking([this] { m_view->renderer()->pause(); });
}

void WebContainerImpl::Resume()
{
    blocking([this] { m_view->renderer()->resume(); });
}

// 24
void WebContainerImpl::ResizeTo(size_t width, size_t height)
{
    blocking([&] {
        m_view->renderer()->resizeTo(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    });
}

// 25
void WebContainerImpl::Focus()
{
    posted([] { QUENDRIL_LOG_WARN("UNIMPLEMENTED! "); });
}

// 26: takes the focus from the page's focused element ("blur" and
// "focusout"); the body is active afterwards.
void WebContainerImpl::Blur()
{
    posted([this] { m_view->blur(); });
}

// 27
void WebContainerImpl::SetSettings(const Settings* constSettings)
{
    // The operation owns the object from here on. The posted function holds
    // it, so a function the loop drops without running deletes it too.
    std::shared_ptr<Settings> owned(const_cast<Settings*>(constSettings));
    posted([this, owned] {
        Settings* settings = owned.get();
        Quendril::WebView* view = m_view;
        view->setUserAgent(String::fromUTF8(settings->GetUserAgent()));
        view->setProxyURL(settings->GetProxyURL());
        // A colour text with fewer than four parts leaves the missing
        // components at the view's current values.
        Quendril::Color background = view->backgroundColor();
        settings->GetBackgroundColor(
            &background.red, &background.green, &background.blue, &background.alpha);
        view->setBackgroundColor(background);
        Quendril::Color foreground = view->foregroundColor();
        settings->GetForegroundColor(
            &foreground.red, &foreground.green, &foreground.blue, &foreground.alpha);
        view->setForegroundColor(foreground);
        view->setWebSecurityMode(settings->GetWebSecurityMode());
        if (holdsNumber(settings, "idleModeJob"))
            view->setIdleModeJob(static_cast<int32_t>(settings->GetIdleModeJob()));
        if (holdsNumber(settings, "idleModeCheckIntervalInMS")) {
            unsigned interval = settings->GetIdleModeCheckIntervalInMS();
            if (interval != view->idleModeCheckInterval())
                view->setIdleModeCheckInterval(interval);
        }
        view->setNeedsDownloadWebFontsEarly(settings->GetNeedsDownloadWebFontsEarly());
        view->setUseHttp2(settings->GetUseHttp2());
        if (holdsNumber(settings, "needsDownScaleImageResourceLargerThan"))
            view->setDownScaleThreshold(
                static_cast<int32_t>(settings->GetNeedsDownScaleImageResourceLargerThan()));
        view->setScrollbarVisible(settings->GetScrollbarVisible());
        view->setUseExternalPopup(settings->GetUseExternalPopup());
        view->setUseSpatialNavigation(settings->GetUseSpatialNavigation());
        // "allowFileAccessFromFiles" = "True" lets the container's pages
        // opened from files read other files; no other text does.
        view->setAllowFileAccessFromFiles(settings->GetValue("allowFileAccessFromFiles") == "True");
        // "--show-fps" = "true" turns the frame-rate overlay on; no other
        // text does.
        view->setShowFps(settings->GetValue("--show-fps") == "true");
        // "--device-plugins" = "true" lets the container's pages load device
        // plug-ins; no other text does.
        view->setDevicePluginsEnabled(settings->GetValue("--device-plugins") == "true");
    });
}

// 29
void WebContainerImpl::ClearCache()
{
    posted([this] { warnDoesNothing("ClearCache"); });
}

// 30 to 37, 41 to 43: the view's host-handler table.
void WebContainerImpl::RegisterOnReceivedErrorHandler(
    const std::function<void(WebContainer*, ResourceError*)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(
            Quendril::OnReceivedError, adaptReceivedErrorHandler(this, handler));
    });
}

void WebContainerImpl::RegisterOnPageParsedHandler(
    std::function<void(WebContainer*, const std::string&)> handler)
{
    posted([this, handler = std::move(handler)] {
        m_view->setPublicHandler(Quendril::OnPageParsed, adaptUrlHandler(this, handler));
    });
}

void WebContainerImpl::RegisterOnPageLoadedHandler(
    std::function<void(WebContainer*, const std::string&)> handler)
{
    posted([this, handler = std::move(handler)] {
        m_view->setPublicHandler(Quendril::OnPageLoaded, adaptUrlHandler(this, handler));
    });
}

void WebContainerImpl::RegisterOnPageStartedHandler(
    const std::function<void(WebContainer*, const std::string&)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(Quendril::OnPageStarted, adaptUrlHandler(this, handler));
    });
}

void WebContainerImpl::RegisterOnLoadResourceHandler(
    const std::function<void(WebContainer*, const std::string&)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(Quendril::OnLoadResource, adaptUrlHandler(this, handler));
    });
}

void WebContainerImpl::RegisterShouldOverrideUrlLoadingHandler(
    const std::function<bool(WebContainer*, const std::string&)>& handler)
{
    posted([this, handler] {
        WebContainerImpl* container = this;
        m_view->setPublicHandler(
            Quendril::ShouldOverrideUrlLoading, [container, handler](void* payload) {
                auto* info = static_cast<UrlLoadingInfo*>(payload);
                std::string url = info->url && info->url->urlString()
                    ? info->url->urlString()->toUTF8String()
                    : std::string();
                bool overridden = handler(container, url);
                if (!overridden && info->navigateIfNotOverridden == 1)
                    container->m_view->postNavigate(
                        info->url, Quendril::HistoryPush, info->referrer);
            });
    });
}

void WebContainerImpl::RegisterOnProgressChangedHandler(
    const std::function<void(WebContainer*, int)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(Quendril::OnProgressChanged, adaptProgressHandler(this, handler));
    });
}

void WebContainerImpl::RegisterOnDownloadStartHandler(
    const std::function<void(WebContainer*, const std::string&, const std::string&,
        const std::string&, const std::string&, long)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(
            Quendril::OnDownloadStart, adaptDownloadStartHandler(this, handler));
    });
}

// 38, 39: the renderer's window-handler table.
void WebContainerImpl::RegisterShowDropdownMenuHandler(
    const std::function<void(WebContainer*, const std::vector<std::string>*, int)>& handler)
{
    posted([this, handler] {
        m_view->renderer()->registerHandler(
            Quendril::WindowHandlerShowDropdownMenu, adaptDropdownMenuHandler(this, handler));
    });
}

void WebContainerImpl::RegisterShowAlertHandler(
    const std::function<void(WebContainer*, const std::string&, const std::string&)>& handler)
{
    posted([this, handler] {
        m_view->renderer()->registerHandler(
            Quendril::WindowHandlerShowAlert, adaptAlertHandler(this, handler));
    });
}

// 40
void WebContainerImpl::RegisterCustomFileResourceRequestHandlers(
    std::function<const char*(const char*)> resolve, std::function<void*(const char*)> open,
    std::function<size_t(unsigned char*, size_t, void*)> read, std::function<long(void*)> size,
    std::function<void(void*)> close)
{
    posted([this, resolve = std::move(resolve), open = std::move(open), read = std::move(read),
               size = std::move(size), close = std::move(close)] {
        m_view->fileResolveHandler = resolve;
        m_view->fileOpenHandler = open;
        m_view->fileReadHandler = read;
        m_view->fileSizeHandler = size;
        m_view->fileCloseHandler = close;
    });
}

void WebContainerImpl::RegisterDebuggerShouldInitHandler(
    const std::function<void(const std::string&, int, bool&)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(Quendril::DebuggerShouldInit, adaptDebuggerHandler(handler));
    });
}

void WebContainerImpl::RegisterDebuggerShouldContinueWaitingHandler(
    const std::function<void(const std::string&, int, bool&)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(
            Quendril::DebuggerShouldContinueWaiting, adaptDebuggerHandler(handler));
    });
}

void WebContainerImpl::RegisterOnIdleHandler(const std::function<void(WebContainer*)>& handler)
{
    posted([this, handler] {
        m_view->setPublicHandler(Quendril::OnIdle, adaptIdleHandler(this, handler));
    });
}

// 44
void WebContainerImpl::CallHandler(const std::string& name, void* data)
{
    // Tools and tests: fixes the view's animation clock at the host's
    // uint64_t of milliseconds (data), read now, and asks for a rendering
    // at that time. Transitions and animations then move only when the
    // host sets another time.
    if (name == "setAnimationTime") {
        if (!data)
            return;
        uint64_t ms = *static_cast<const uint64_t*>(data);
        posted([this, ms] { m_view->setAnimationTime(ms); });
        return;
    }
    posted([this, name, data] {
        if (name == "onDropdownMenuItemSelected")
            m_view->renderer()->notifyHandler(Quendril::WindowHandlerDropdownMenuItemSelected, data);
        // A development aid for hosts: data is the host's std::string, which
        // receives the page's tree in the "| <html>" form.
        else if (name == "dumpDocumentTree" && data) {
            Quendril::BrowsingContext* page = pageOf(m_view);
            if (page && page->document())
                *static_cast<std::string*>(data) = ::Quendril::dumpTree(page->document());
        }
        // The same tree written to the host's FILE* (data) line by line while
        // walking, so a large tree is never held as one text.
        else if (name == "writeDocumentTree" && data) {
            Quendril::BrowsingContext* page = pageOf(m_view);
            FILE* file = static_cast<FILE*>(data);
            if (page && page->document())
                ::Quendril::writeTree(page->document(),
                    [file](const char* text, size_t length) { fwrite(text, 1, length, file); });
        }
        // The page's frame tree (built first when it is due), written the
        // same way.
        else if (name == "writeFrameTree" && data) {
            Quendril::BrowsingContext* page = pageOf(m_view);
            FILE* file = static_cast<FILE*>(data);
            if (page && page->document()) {
                page->updateFrameTreeIfNeeded();
                if (Quendril::Frame* root = page->document()->frame())
                    ::Quendril::writeFrameTree(root,
                        [file](const char* text, size_t length) { fwrite(text, 1, length, file); });
            }
        }
        // A memory-work aid: after a full collection, the reachable
        // collected blocks by kind and size, written to the host's FILE*
        // (data).
        else if (name == "writeHeapCensus" && data) {
            writeHeapCensus(static_cast<FILE*>(data));
        }
        // The number of the page's images still loading or decoding, into
        // the host's int (data): hosts that take a picture of the page wait
        // for it to reach 0.
        else if (name == "countLoadingImages" && data) {
            Quendril::BrowsingContext* page = pageOf(m_view);
            // Style and layout start the loads of background and other
            // style images: a page not laid out yet has not asked for them.
            if (page && page->document())
                page->layoutIfNeeded();
            Quendril::ResourceLoader* loader = page && page->document() ? page->document()->resourceLoader() : nullptr;
            *static_cast<int*>(data) = loader ? static_cast<int>(loader->loadingImageCount()) : 0;
        }
        // The laid-out boxes with their rectangles (layout runs first when
        // it is due), written the same way.
        else if (name == "writeLayoutTree" && data) {
            Quendril::BrowsingContext* page = pageOf(m_view);
            FILE* file = static_cast<FILE*>(data);
            if (page && page->document()) {
                page->layoutIfNeeded();
                if (Quendril::Frame* root = page->document()->frame())
                    ::Quendril::writeLayoutTree(root,
                        [file](const char* text, size_t length) { fwrite(text, 1, length, file); });
            }
        }
    });
}

// 45 to 50
void WebContainerImpl::SetUserAgentString(const std::string& userAgent)
{
    blocking([&] { m_view->setUserAgent(String::fromUTF8(userAgent)); });
}

std::string WebContainerImpl::GetUserAgentString()
{
    std::string userAgent;
    blocking([&] { userAgent = m_view->userAgent()->toUTF8String(); });
    return userAgent;
}

void WebContainerImpl::SetCacheMode(int)
{
    blocking([this] { warnDoesNothing("SetCacheMode"); });
}

int WebContainerImpl::GetCacheMode() { return 0; }

void WebContainerImpl::SetDefaultFontSize(unsigned int size)
{
    blocking([&] {
        if (size < 1 || size > 72)
            return;
        m_view->setDefaultFontSize(static_cast<int32_t>(size));
    });
}

unsigned int WebContainerImpl::GetDefaultFontSize()
{
    unsigned int size = 0;
    blocking([&] { size = static_cast<unsigned>(m_view->defaultFontSize()); });
    return size;
}

// 51 to 60: the host's input, copied and posted; on the engine thread it
// becomes the engine's input records and goes through the renderer.
namespace {

void dispatchHostMouse(Quendril::WebView* view, int32_t type, int32_t button, int32_t buttons, double x, double y)
{
    Quendril::MouseEventRecord record;
    record.button = static_cast<uint8_t>(button & 0xff);
    record.buttons = static_cast<uint8_t>(buttons & 0xff);
    record.clientX = record.screenX = x;
    record.clientY = record.screenY = y;
    record.timeStamp = Quendril::currentTimeInMilliseconds();
    view->renderer()->dispatchMouseEvent(type, record, false);
}

void dispatchHostKey(Quendril::WebView* view, int32_t type, int32_t value)
{
    Quendril::KeyboardEventRecord record = Quendril::KeyboardEventRecord::fromKeyValue(value);
    view->renderer()->dispatchKeyEvent(type, record);
}

} // namespace

void WebContainerImpl::DispatchMouseMoveEvent(
    ::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons, double x, double y)
{
    posted([this, button, buttons, x, y] { dispatchHostMouse(m_view, 1, button, buttons, x, y); });
}

void WebContainerImpl::DispatchMouseDownEvent(
    ::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons, double x, double y)
{
    posted([this, button, buttons, x, y] { dispatchHostMouse(m_view, 0, button, buttons, x, y); });
}

void WebContainerImpl::DispatchMouseUpEvent(
    ::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons, double x, double y)
{
    posted([this, button, buttons, x, y] { dispatchHostMouse(m_view, 2, button, buttons, x, y); });
}

void WebContainerImpl::DispatchMouseWheelEvent(double x, double y, int delta)
{
    posted([this, x, y, delta] {
        m_view->renderer()->dispatchWheelEvent(delta, true, static_cast<float>(x), static_cast<float>(y));
    });
}

void WebContainerImpl::DispatchKeyDownEvent(::Vexa::KeyValue value)
{
    posted([this, value] { dispatchHostKey(m_view, 0, value); });
}

void WebContainerImpl::DispatchKeyPressEvent(::Vexa::KeyValue value)
{
    posted([this, value] { dispatchHostKey(m_view, 1, value); });
}

void WebContainerImpl::DispatchKeyUpEvent(::Vexa::KeyValue value)
{
    posted([this, value] { dispatchHostKey(m_view, 2, value); });
}

void WebContainerImpl::DispatchCompositionStartEvent(const std::string& text)
{
    posted([this, text] { m_view->renderer()->dispatchCompositionEvent(0, String::fromUTF8(text), nullptr); });
}

void WebContainerImpl::DispatchCompositionUpdateEvent(const std::string& text)
{
    posted([this, text] { m_view->renderer()->dispatchCompositionEvent(1, String::fromUTF8(text), nullptr); });
}

void WebContainerImpl::DispatchCompositionEndEvent(const std::string& text)
{
    posted([this, text] { m_view->renderer()->dispatchCompositionEvent(2, String::fromUTF8(text), nullptr); });
}

// 61, 62
void WebContainerImpl::RegisterOnShowSoftwareKeyboardIfPossibleHandler(
    const std::function<void(WebContainer*)>& handler)
{
    posted([this, handler] {
        WebContainerImpl* container = this;
        m_view->renderer()->setShowSoftwareKeyboardCallback(
            [container, handler] { handler(container); });
    });
}

void WebContainerImpl::RegisterOnHideSoftwareKeyboardIfPossibleHandler(
    const std::function<void(WebContainer*)>& handler)
{
    posted([this, handler] {
        WebContainerImpl* container = this;
        m_view->renderer()->setHideSoftwareKeyboardCallback(
            [container, handler] { handler(container); });
    });
}

// 63, 64
void WebContainerImpl::SetUserData(const std::string& key, void* data)
{
    posted([this, key, data] { m_view->userData()[key] = data; });
}

void* WebContainerImpl::GetUserData(const std::string& key)
{
    void* data = nullptr;
    blocking([&] {
        // Looking up a key never adds it.
        auto& table = m_view->userData();
        auto found = table.find(key);
        data = found == table.end() ? nullptr : found->second;
    });
    return data;
}

// 65: any text is converted on the engine thread, while the title string is
// still reachable from the document; the host thread never reads a
// collected string.
std::string WebContainerImpl::GetTitle()
{
    std::string title;
    blocking([&] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (!page || !page->document())
            return;
        if (Quendril::String* text = page->document()->title())
            title = text->toUTF8String();
    });
    return title;
}

// 66 to 69: the main document's scroll position in CSS pixels.
void WebContainerImpl::ScrollTo(int x, int y)
{
    blocking([&] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (Quendril::Window* window = page ? page->window() : nullptr) {
            Quendril::ScrollToOptions options;
            options.left = x;
            options.top = y;
            options.hasLeft = options.hasTop = true;
            window->scrollTo(options);
        }
    });
}

void WebContainerImpl::ScrollBy(int x, int y)
{
    blocking([&] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (Quendril::Window* window = page ? page->window() : nullptr)
            window->scrollBy(x, y);
    });
}

int WebContainerImpl::GetScrollX()
{
    int x = 0;
    blocking([&] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (Quendril::Window* window = page ? page->window() : nullptr)
            x = static_cast<int>(window->scrollX(true));
    });
    return x;
}

int WebContainerImpl::GetScrollY()
{
    int y = 0;
    blocking([&] {
        Quendril::BrowsingContext* page = pageOf(m_view);
        if (Quendril::Window* window = page ? page->window() : nullptr)
            y = static_cast<int>(window->scrollY(true));
    });
    return y;
}

// 70, 71
size_t WebContainerImpl::Width()
{
    size_t width = 0;
    blocking([&] { width = m_view->renderer()->width(); });
    return width;
}

size_t WebContainerImpl::Height()
{
    size_t height = 0;
    blocking([&] { height = m_view->renderer()->height(); });
    return height;
}

// 72
void WebContainerImpl::RegisterSetNeedsRenderingCallback(
    const std::function<void(WebContainer*, const std::function<void()>&)>& callback)
{
    posted([this, callback] {
        WebContainerImpl* container = this;
        m_view->renderer()->setSetNeedsRenderingCallback(
            [container, callback](Quendril::Renderer* renderer) {
                std::function<void()> render = renderNow(renderer);
                callback(container, render);
            });
    });
}

// 73, 74
void WebContainerImpl::SetDevicePixelRatio(float ratio)
{
    blocking([&] { m_view->renderer()->setDevicePixelRatio(ratio); });
}

float WebContainerImpl::GetDevicePixelRatio()
{
    float ratio = 0;
    blocking([&] { ratio = m_view->devicePixelRatio(); });
    return ratio;
}

// 75
void WebContainerImpl::RegisterGetScreenMatrixHandler(
    const std::function<TransformationMatrix(WebContainer*)>& handler)
{
    blocking([&] {
        WebContainerImpl* container = this;
        m_view->renderer()->setScreenMatrixCallback([container, handler] {
            TransformationMatrix matrix = handler(container);
            Quendril::ScreenMatrix screen;
            const double values[9] = { matrix.scaleX, matrix.skewX, matrix.transX, matrix.skewY,
                matrix.scaleY, matrix.transY, matrix.persp0, matrix.persp1, matrix.persp2 };
            for (int i = 0; i < 9; ++i)
                screen.values[i] = values[i];
            return screen;
        });
    });
}

// 76
void WebContainerImpl::SetNeedsFullRepainting()
{
    blocking([this] { m_view->setNeedsFullRepainting(); });
}


void WebContainerImpl::warnDoesNothing(const char* operation)
{
    for (const char* warned : m_operationsWarned) {
        if (!strcmp(warned, operation))
            return;
    }
    m_operationsWarned.push_back(operation);
    QUENDRIL_LOG_WARN("WebContainer::%s does nothing in this engine", operation);
}

} // namespace VexaDelegate
