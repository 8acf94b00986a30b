/*
 * Takes each request of a document through registration, cache lookup and the end of its load.
 * requestResource hangs small clients on a resource; when it ends, they take it off the loader's
 * lists, move the progress, add its bytes to the cache size and lower the pending count. At zero,
 * checkLoad queues an idle callback and then a task, which dispatches the load event. A child
 * frame's loads count in its own loader and in the top page's, so both wait for them.
 * markDocumentLoadStarted has to come first: until then no request counts towards the load event.
 */
#include "core/loader/ResourceLoader.h"

#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/loader/FontResource.h"
#include "core/loader/ImageResource.h"
#include "core/loader/RequestData.h"
#include "core/loader/TextResource.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/timing/Performance.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>
#include <gc.h>
#include <sys/time.h>

namespace Quendril {

namespace {

uint64_t wallClockMilliseconds()
{
    struct timeval now { };
    gettimeofday(&now, nullptr);
    // Both parts are widened to 64 bits before the arithmetic. With tv_sec 5 and tv_usec 250999
    // the result is 5250: what is below a full millisecond is cut off.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
}

} // namespace

ResourceLoader::ResourceLoader(Document* document)
    : m_document(document)
    , m_fontCache(0)
    , m_imageCache(0)
{
    // At most half of the buckets fill before a map grows, which trades memory for short probe
    // runs. Both maps start with zero buckets, so a document that caches nothing pays for no
    // table.
    m_fontCache.max_load_factor(0.5f);
    m_imageCache.max_load_factor(0.5f);
}

WebView* ResourceLoader::webView() const
{
    BrowsingContext* context = m_document->browsingContext();
    return context ? context->webView() : nullptr;
}

Resource* ResourceLoader::createResource(ResourceURL* url) { return new Resource(this, url); }

TextResource* ResourceLoader::createTextResource(ResourceURL* url, String* charset)
{
    return new TextResource(this, url, charset);
}

ImageResource* ResourceLoader::createImageResource(ResourceURL* url) { return new ImageResource(this, url); }

FontResource* ResourceLoader::createFontResource(ResourceURL* url) { return new FontResource(this, url); }

HeaderResource* ResourceLoader::createHeaderResource(ResourceURL* url) { return new HeaderResource(this, url); }

// Finds the entry by the URL's text, as the map hashes and compares contents, not pointers. The
// resource returned may still be loading or have failed: it is entered when requested, not when
// finished.
Resource* ResourceLoader::cachedImage(String* url) const
{
    auto found = m_imageCache.find(url);
    return found == m_imageCache.end() ? nullptr : found->second;
}

Resource* ResourceLoader::cachedFont(String* url) const
{
    auto found = m_fontCache.find(url);
    return found == m_fontCache.end() ? nullptr : found->second;
}

void ResourceLoader::touchCachedResource(Resource* resource)
{
    if (m_imageUseOrder.removeFirst(resource))
        m_imageUseOrder.append(resource);
}

// False leaves the load to the caller. The clients for the load event and the image list are added
// before the cache is looked at, so a request served from the cache also holds the load event back
// until its own end is reported.
bool ResourceLoader::requestResource(Resource* resource, int32_t syncMode)
{
    if (m_loadEventPending && resource->hasFlag(Resource::CountsForLoadEvent)) {
        increasePendingResourceCount();
        auto* onLoad = new DocumentOnLoadChecker();
        resource->addResourceClient(onLoad);
        m_liveResources.append(resource);
        // Goes in just ahead of the DocumentOnLoadChecker: with clients [A, onLoad] the index is 1
        // and the list becomes [A, alive, onLoad]. Told in that order, it takes the progress step
        // while the pending count still includes this resource; behind the checker, the last load
        // would find a count and a step of zero.
        resource->insertResourceClient(resource->clients().size() - 1, new ResourceAliveChecker());
    }
    if (resource->isImageResource()) {
        m_loadingImages.append(resource);
        resource->addResourceClient(new LoadingImageTracker());
    }
    // A synchronous request neither uses the caches nor enters them, but the registrations above
    // still hold for it.
    if (syncMode == RequestSyncModeSynchronous)
        return false;
    String* key = resource->url()->urlString();
    if (resource->isImageResource()) {
        auto found = m_imageCache.find(key);
        if (found != m_imageCache.end()) {
            Resource* cached = found->second;
            // Asked for in another CORS mode: loaded on its own, past the
            // cache, which keeps the entry it has.
            if (!cached->mayServeCacheHitFor(resource))
                return false;
            // A hit makes the cached image the most recently used one; pruning takes from the
            // front of this list.
            m_imageUseOrder.removeFirst(cached);
            m_imageUseOrder.append(cached);
            deliverCacheHit(cached, resource, syncMode);
            return true;
        }
        // Entered before it has loaded, so that another request for the URL in the meantime waits
        // for this load instead of starting its own.
        m_imageCache.emplace(key, resource);
        m_imageUseOrder.append(resource);
        resource->addResourceClient(new ResourceLoaderTracer());
        return false;
    }
    // Fonts are shared like images, but have no use order, and cachePruning does not remove them.
    if (resource->isFontResource()) {
        auto found = m_fontCache.find(key);
        if (found != m_fontCache.end()) {
            deliverCacheHit(found->second, resource, syncMode);
            return true;
        }
        m_fontCache.emplace(key, resource);
        resource->addResourceClient(new ResourceLoaderTracer());
        return false;
    }
    return false;
}

void ResourceLoader::deliverCacheHit(Resource* cached, Resource* resource, int32_t syncMode)
{
    // Marks a resource that others were served from: the first pass of cachePruning skips it, and
    // a cancel does not take it out of its cache.
    cached->addFlag(Resource::CacheHitSource);
    WebView* view = webView();
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    void* owner = m_document->executionContext()->globalScope();
    // A finished source answers at once only for an immediate request or when there is no loop;
    // otherwise the hit arrives from the loop, after the caller has returned. A failed source
    // makes the new request fail too, without a second try. In other states a watcher waits for
    // the source's end.
    switch (cached->state()) {
    case Resource::Finished:
        if (syncMode == RequestSyncModeImmediate || !loop)
            resource->didCacheHit(cached);
        else
            resource->addPendingIdler(loop->addIdler(owner, cacheHitIdlerFired, resource, cached));
        break;
    case Resource::Failed:
        if (loop)
            resource->addPendingIdler(loop->addIdler(owner, failedSourceIdlerFired, resource));
        else
            resource->didLoadFailed();
        break;
    default:
        cached->addResourceClient(new ResourceWatcher(cached, resource));
        break;
    }
}

void ResourceLoader::cacheHitIdlerFired(MessageLoopTask*, void* resource, void* cached)
{
    static_cast<Resource*>(resource)->didCacheHit(static_cast<Resource*>(cached));
}

void ResourceLoader::failedSourceIdlerFired(MessageLoopTask*, void* resource)
{
    static_cast<Resource*>(resource)->didLoadFailed();
}

// Null for a top-level page as well as for a document without a browsing context, so that a page
// does not count its own loads twice. For a frame inside a frame it is the outermost page's
// loader; the frames between are passed over.
ResourceLoader* ResourceLoader::topLoader() const
{
    BrowsingContext* context = m_document->browsingContext();
    if (!context || !context->parent())
        return nullptr;
    while (context->parent())
        context = context->parent();
    Document* top = context->document();
    return top ? top->resourceLoader() : nullptr;
}

void ResourceLoader::increasePendingResourceCount()
{
    ++m_pendingResourceCount;
    if (ResourceLoader* top = topLoader())
        ++top->m_pendingResourceCount;
}

void ResourceLoader::decreasePendingResourceCount()
{
    if (m_pendingResourceCount > 0) {
        --m_pendingResourceCount;
        // Runs before the top loader is looked at: loads that this check starts by resolving style
        // are then already counted there too, and the top page keeps waiting for them.
        checkLoad();
    }
    if (ResourceLoader* top = topLoader()) {
        if (top->m_pendingResourceCount > 0)
            --top->m_pendingResourceCount;
        top->checkLoad();
    }
}

void ResourceLoader::checkLoad()
{
    if (m_pendingResourceCount || !m_loadEventPending || m_document->isLoaded())
        return;
    BrowsingContext* context = m_document->browsingContext();
    if (context)
        context->resolveStyleIfNeeded();
    // Resolving style can start new loads, background images for example, and these raise the
    // count again; hence the second look.
    if (m_pendingResourceCount)
        return;
    // Cleared before anything is queued: a later checkLoad returns at its first test, so one
    // markDocumentLoadStarted leads to one load sequence at most.
    m_loadEventPending = false;
    m_document->markLoaded();
    // Never inside the call that finished the last load: an idle callback,
    // then a task, run the load sequence.
    WebView* view = webView();
    if (view && view->messageLoop())
        view->messageLoop()->addIdler(m_document->executionContext()->globalScope(), loadIdlerFired, this);
}

// Task records live on the process heap, which the collector does not scan:
// the queued load task holds the loader through an uncollectable cell, so
// that a page replaced before its load task runs is not collected under it.
void ResourceLoader::loadIdlerFired(MessageLoopTask*, void* data)
{
    auto* loader = static_cast<ResourceLoader*>(data);
    WebView* view = loader->webView();
    if (!view || !view->messageLoop())
        return;
    // The collector scans this cell but does not free it, so each way out has to: here when
    // postTask refuses the task, otherwise in loadTaskFired or discardLoadTask.
    auto** cell = static_cast<ResourceLoader**>(GC_MALLOC_UNCOLLECTABLE(sizeof(ResourceLoader*)));
    if (!cell)
        throw std::bad_alloc();
    *cell = loader;
    if (!view->messageLoop()->postTask(loader->m_document->executionContext()->globalScope(),
            loadTaskFired, cell, discardLoadTask))
        GC_FREE(cell);
}

void ResourceLoader::loadTaskFired(MessageLoopTask*, void* data)
{
    auto** cell = static_cast<ResourceLoader**>(data);
    (*cell)->fireLoadEvent();
    GC_FREE(cell);
}

void ResourceLoader::discardLoadTask(MessageLoopTask* task) { GC_FREE(task->arguments[0]); }

void ResourceLoader::fireLoadEvent()
{
    Document* document = m_document;
    document->setReadyState(Document::ReadyStateComplete);
    // A document that is not rendered in the view still becomes complete, but gets no load event.
    if (!document->isRenderedInView())
        return;
    WebView* view = webView();
    if (view)
        view->layoutIfNeeded(false);
    // Read before the dispatch, because a load handler may navigate the frame; the owner test
    // below needs the context this document had.
    BrowsingContext* context = document->browsingContext();
    bool topLevel = !context || !context->parent();
    Window* window = document->window();
    auto dispatchLoad = [&] {
        if (topLevel)
            QUENDRIL_LOG_INFO("will fire top browsing context Window.onload event");
        PerformanceResourceTiming* timing = window->performance()->timing();
        timing->setLoadEventStart(static_cast<double>(currentTimeInMilliseconds()));
        window->dispatchEventByUA(new Event(document->executionContext(), String::fromASCII("load")));
        timing->setLoadEventEnd(static_cast<double>(currentTimeInMilliseconds()));
    };
    dispatchLoad();
    // A child frame's owner element hears of the load after the child's
    // window; the host hears of a top-level page.
    if (topLevel && view)
        view->notifyPageEvent(OnPageLoaded, document->URL());
    else if (HTMLIFrameElement* owner = context ? context->owner() : nullptr) {
        // A frame that has navigated since (a src set after its first
        // about:blank) hears only of the document it now shows.
        if (owner->childContext() == context)
            owner->dispatchLoadEvent();
    }
}

void ResourceLoader::reportProgress(uint64_t value)
{
    WebView* view = webView();
    if (!view)
        return;
    // Atomic memory is not scanned for pointers, which suits a plain number. This loader passes
    // values from 0 to 99, so the narrowing loses nothing.
    auto* data = static_cast<int32_t*>(GC_MALLOC_ATOMIC(sizeof(int32_t)));
    *data = static_cast<int32_t>(value);
    view->notifyPublicHandler(OnProgressChanged, data, false);
}

void ResourceLoader::markDocumentLoadStarted()
{
    BrowsingContext* context = m_document->browsingContext();
    // Only a top-level document starts a progress run. In a frame's loader m_progress stays 0,
    // which advanceProgress and setProgressState take as nothing to report.
    if (!context || !context->parent()) {
        m_progress = 10;
        m_progressState = ProgressLoading;
        reportProgress(m_progress);
    }
    m_loadEventPending = true;
    m_loadStartTime = wallClockMilliseconds();
    // The document itself counts as one pending load, so that resources ending early cannot bring
    // the count to zero. A matching decreasePendingResourceCount has to follow, or the load event
    // does not fire.
    increasePendingResourceCount();
}

void ResourceLoader::advanceProgress()
{
    if (!m_progress)
        return;
    // Ends the run: the host gets a 0, and with m_progress at 0 later calls return at once until
    // markDocumentLoadStarted begins a new run.
    if (m_progressState == ProgressDone) {
        m_progress = 0;
        m_progressState = ProgressLoading;
        reportProgress(0);
        return;
    }
    // Spreads the remaining way over the pending loads. From 10 with three pending the step is 90
    // / 3 = 30, so 40 is reported, or 70 once parsed. The cap at 99 also keeps the unsigned
    // subtraction from wrapping at the next call.
    uint64_t step = m_pendingResourceCount > 0 ? (100 - m_progress) / static_cast<uint64_t>(m_pendingResourceCount) : 0;
    m_progress += step;
    if (m_progressState == ProgressParsed)
        m_progress += step;
    if (m_progress > 99)
        m_progress = 99;
    reportProgress(m_progress);
}

void ResourceLoader::setProgressState(int32_t state)
{
    if (!m_progress)
        return;
    m_progressState = state;
    if (state == ProgressDone)
        advanceProgress();
}

void ResourceLoader::cancelAllResources()
{
    // A frame's pending loads also count in the top page's loader: they go
    // from there too, or the top page's load event would wait for them.
    if (m_pendingResourceCount) {
        if (ResourceLoader* top = topLoader()) {
            top->m_pendingResourceCount -= std::min(top->m_pendingResourceCount, m_pendingResourceCount);
            m_pendingResourceCount = 0;
            top->checkLoad();
        }
    }
    // Zero before the cancels: the DocumentOnLoadChecker calls they cause then skip this loader's
    // own checkLoad, so canceling its loads does not set off its load event.
    m_pendingResourceCount = 0;
    while (!m_liveResources.isEmpty()) {
        Resource* first = m_liveResources[0];
        uint64_t before = m_liveResources.size();
        first->cancel();
        // A resource whose cancel changed nothing (already ended) leaves
        // the list here, so that the loop always ends.
        if (m_liveResources.size() == before && m_liveResources[0] == first)
            m_liveResources.removeAt(0);
    }
}

void ResourceLoader::stopLoading()
{
    cancelAllResources();
    // Images that hold no load event back are not live resources; a
    // canceled one leaves the list through its tracker, one that is
    // decoding ignores the cancel and ends by itself.
    GCVector<Resource*> loading;
    // A copy, because a cancel can take its image out of m_loadingImages while the loop runs.
    for (Resource* resource : m_loadingImages)
        loading.append(resource);
    for (Resource* resource : loading)
        resource->cancel();
    m_imageCache.clear();
    m_fontCache.clear();
    m_imageUseOrder.clear();
    m_cacheSize = 0;
    m_bytesSincePrune = 0;
}

void ResourceLoader::reportResourceLoaded(Resource* resource)
{
    if (WebView* view = webView())
        view->notifyPageEvent(OnLoadResource, resource->url()->urlString());
}

void ResourceLoader::forgetCachedResource(Resource* resource)
{
    String* key = resource->url()->urlString();
    if (resource->isImageResource()) {
        m_imageUseOrder.removeFirst(resource);
        auto found = m_imageCache.find(key);
        // The entry for this URL may hold another resource, which then stays. The cache size is
        // left alone, as ResourceLoaderTracer adds bytes at a finish and calls this for a canceled
        // load.
        if (found != m_imageCache.end() && found->second == resource)
            m_imageCache.erase(found);
    } else if (resource->isFontResource()) {
        auto found = m_fontCache.find(key);
        if (found != m_fontCache.end() && found->second == resource)
            m_fontCache.erase(found);
    }
}

uint64_t ResourceLoader::removeFromImageCache(Cache::iterator entry)
{
    // Read before the erase, after which the iterator is no longer valid. The subtraction stops at
    // zero because the total is unsigned.
    uint64_t bytes = entry->second->byteSize();
    m_cacheSize = m_cacheSize > bytes ? m_cacheSize - bytes : 0;
    m_imageCache.erase(entry);
    return bytes;
}

namespace {

    // The decoded images nothing reaches any more (those just dropped from the
    // cache among them) give their pixels back now rather than at some later
    // collection: a full collection finds them, and their finalizers free the
    // pixels and take them off the image list.
    void releaseUnreachableImages()
    {
        GC_gcollect();
        GC_invoke_finalizers();
    }

} // namespace

void ResourceLoader::cachePruning(const std::unordered_set<std::string>& urlsInUse)
{
    // Both limits have to be passed: more than 3 MB held and more than 2 MB added since the last
    // prune. A cache of 10 MB that gained 1 MB is left alone, which spares it a full collection
    // after small growth.
    if (m_cacheSize <= kPruneCacheSize || m_bytesSincePrune <= kPruneAddedBytes)
        return;
    m_bytesSincePrune = 0;
    uint64_t removed = 0;
    for (auto entry = m_imageCache.begin(); entry != m_imageCache.end();) {
        Resource* resource = entry->second;
        bool unused = !urlsInUse.count(entry->first->toUTF8String());
        // Unfinished loads stay because requests may be waiting for them, and sources of cache
        // hits stay in this pass even when no frame shows them.
        if (unused && resource->state() == Resource::Finished && !resource->hasFlag(Resource::CacheHitSource)) {
            uint64_t bytes = resource->byteSize();
            m_cacheSize = m_cacheSize > bytes ? m_cacheSize - bytes : 0;
            removed += bytes;
            m_imageUseOrder.removeFirst(resource);
            // The erase invalidates the iterator, so the walk goes on from the one it returns.
            entry = m_imageCache.erase(entry);
        } else {
            ++entry;
        }
    }
    if (m_cacheSize > kPruneStillLarge) {
        // The first pass counts too: after 768 KB dropped there, this loop stops once another 256
        // KB are gone, and after a megabyte it removes nothing. Sources of cache hits can go here
        // as well.
        while (!m_imageUseOrder.isEmpty() && removed < kPruneLeastRecentlyUsedBytes) {
            Resource* oldest = m_imageUseOrder[0];
            auto found = m_imageCache.find(oldest->url()->urlString());
            // Pruning only touches images that no frame shows.
            if (found != m_imageCache.end() && found->second->state() == Resource::Finished
                && !urlsInUse.count(found->first->toUTF8String()))
                removed += removeFromImageCache(found);
            // An image looked at leaves the order whether it was dropped or kept, which lets the
            // loop end. A kept one gets a place again at its next cache hit.
            m_imageUseOrder.removeAt(0);
        }
    }
    releaseUnreachableImages();
    QUENDRIL_LOG_INFO("ResourceLoader::cachePruning - prune %dKB current cache size is %dKB", static_cast<int>(removed / 1024),
        static_cast<int>(m_cacheSize / 1024));
}

void DocumentOnLoadChecker::done(Resource* resource)
{
    // Only the first end counts: a second one would take away another load's share, and the load
    // event could come too early.
    if (m_done)
        return;
    m_done = true;
    resource->loader()->decreasePendingResourceCount();
}

void ResourceAliveChecker::didLoadFinished(Resource* resource)
{
    ResourceLoader* loader = resource->loader();
    loader->removeLiveResource(resource);
    loader->advanceProgress();
    loader->reportResourceLoaded(resource);
}

// Fonts carry this client as well, so the cache size is the sum of image and font bytes.
void ResourceLoaderTracer::didLoadFinished(Resource* resource) { resource->loader()->addCachedBytes(resource->byteSize()); }

void ResourceLoaderTracer::didLoadCanceled(Resource* resource)
{
    // A source of cache hits keeps its entry, since a ResourceWatcher may still expect an end from
    // it.
    if (!resource->hasFlag(Resource::CacheHitSource))
        resource->loader()->forgetCachedResource(resource);
}

void ResourceWatcher::didLoadFinished(Resource*) { m_target->didCacheHit(m_watched); }

void ResourceWatcher::didLoadFailed(Resource*) { m_target->didLoadFailed(); }

// The target is not told of the cancel. The watcher registers again, with a new tracer, so that a
// later end of the source still reaches the target and its bytes are counted.
void ResourceWatcher::didLoadCanceled(Resource*)
{
    m_watched->addResourceClient(this);
    m_watched->addResourceClient(new ResourceLoaderTracer());
}

} // namespace Quendril
