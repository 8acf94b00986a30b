// The loads of one document: creates its resources, shares finished images
// and fonts between requests of the same URL (two caches, the image one
// pruned when it grows), counts the loads the document's load event waits
// for and runs the load sequence when none is left, and reports a progress
// value and every finished resource to the host. Engine thread only.
#pragma once

#include "core/loader/Resource.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/memory/GCVector.h"
#include "platform/text/String.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <string>
#include <unordered_set>

namespace Quendril {

class Document;
class FontResource;
class ImageResource;
class TextResource;
class WebView;

class ResourceLoader : public Collected {
public:
    // The progress run: 0 loading, 1 parsed (later loads move the value
    // twice as far), 2 done.
    enum ProgressState : int32_t {
        ProgressLoading = 0,
        ProgressParsed = 1,
        ProgressDone = 2,
    };
    // Pruning runs above this cache size once this much was added since the
    // last prune; it first drops unused images, then the least recently
    // used ones while the cache is still large, up to a megabyte.
    static constexpr uint64_t kPruneCacheSize = 3145728;
    static constexpr uint64_t kPruneAddedBytes = 2097152;
    static constexpr uint64_t kPruneStillLarge = 2097152;
    static constexpr uint64_t kPruneLeastRecentlyUsedBytes = 1048576;

    explicit ResourceLoader(Document*);

    Document* document() const { return m_document; }
    WebView* webView() const;

    Resource* createResource(ResourceURL*);
    TextResource* createTextResource(ResourceURL*, String* charset);
    ImageResource* createImageResource(ResourceURL*);
    FontResource* createFontResource(ResourceURL*);
    HeaderResource* createHeaderResource(ResourceURL*);

    // Registers the resource for the load event and serves it from a cache;
    // true when it was served.
    bool requestResource(Resource*, int32_t syncMode);
    void deliverCacheHit(Resource* cached, Resource* resource, int32_t syncMode);

    void markDocumentLoadStarted();
    void increasePendingResourceCount();
    void decreasePendingResourceCount();
    void checkLoad();
    // Ignored before progress is reported; otherwise stores the state and,
    // for ProgressDone, ends progress reporting.
    void setProgressState(int32_t);
    // What the document's loading calls at its phases: ProgressParsed when
    // the parser finished (the progress steps double), ProgressDone at
    // DOMContentLoaded (progress reporting ends).
    void setProgressPhase(int32_t phase) { setProgressState(phase); }
    void advanceProgress();
    void cancelAllResources();
    // The host's stop: cancels every load the load event waits for and
    // every image still loading (background images included), then forgets
    // the cached images and fonts.
    void stopLoading();
    // Past the thresholds, drops the finished images whose URLs are not in
    // urlsInUse, then, while the cache stays large, the least recently used
    // of the others that no frame shows either.
    void cachePruning(const std::unordered_set<std::string>& urlsInUse = std::unordered_set<std::string>());
    // Whether cachePruning would run now (the caller may skip collecting
    // the URLs in use otherwise).
    bool wantsPruning() const { return m_cacheSize > kPruneCacheSize && m_bytesSincePrune > kPruneAddedBytes; }

    int64_t pendingResourceCount() const { return m_pendingResourceCount; }
    bool loadEventPending() const { return m_loadEventPending; }
    uint64_t progress() const { return m_progress; }
    int32_t progressState() const { return m_progressState; }
    uint64_t cacheSize() const { return m_cacheSize; }
    uint64_t liveResourceCount() const { return m_liveResources.size(); }
    // The images still loading or decoding (a background decode counts
    // until its pixels are adopted): every image requested through the
    // loader, whatever its element, until it ends, also those that do not
    // hold the load event (style images) or that began after it.
    uint64_t loadingImageCount() const { return m_loadingImages.size(); }
    Resource* cachedImage(String* url) const;
    // Marks a cached image as used now (pruning drops the least recently
    // used first); nothing for a resource the cache does not hold.
    void touchCachedResource(Resource*);
    Resource* cachedFont(String* url) const;

    // For the loader's own clients.
    void removeLiveResource(Resource* resource) { m_liveResources.removeFirst(resource); }
    void removeLoadingImage(Resource* resource) { m_loadingImages.removeFirst(resource); }
    void addCachedBytes(uint64_t bytes)
    {
        m_cacheSize += bytes;
        m_bytesSincePrune += bytes;
    }
    void forgetCachedResource(Resource*);
    void reportResourceLoaded(Resource*);

private:
    struct URLHash {
        size_t operator()(String* url) const { return std::hash<std::string>()(url->toUTF8String()); }
    };
    struct URLEqual {
        bool operator()(String* a, String* b) const { return a->equals(b); }
    };
    using Cache = tsl::robin_map<String*, Resource*, URLHash, URLEqual, GCAllocator<std::pair<String*, Resource*>>>;

    ResourceLoader* topLoader() const;
    void reportProgress(uint64_t value);
    uint64_t removeFromImageCache(Cache::iterator);
    static void loadIdlerFired(MessageLoopTask*, void* loader);
    static void loadTaskFired(MessageLoopTask*, void* loaderCell);
    static void discardLoadTask(MessageLoopTask*);
    static void cacheHitIdlerFired(MessageLoopTask*, void* resource, void* cached);
    static void failedSourceIdlerFired(MessageLoopTask*, void* resource);
    void fireLoadEvent();

    Document* m_document;
    bool m_loadEventPending { false };
    uint64_t m_loadStartTime { 0 };
    int64_t m_pendingResourceCount { 0 };
    GCVector<Resource*> m_liveResources;
    GCVector<Resource*> m_loadingImages;
    Cache m_fontCache;
    Cache m_imageCache;
    GCVector<Resource*> m_imageUseOrder;
    uint64_t m_cacheSize { 0 };
    uint64_t m_bytesSincePrune { 0 };
    uint64_t m_progress { 0 };
    int32_t m_progressState { ProgressLoading };
};

// The loader's bookkeeping clients.

// Ends the resource's share of the pending count at its first end.
class DocumentOnLoadChecker final : public ResourceClient {
public:
    void didLoadFinished(Resource* resource) override { done(resource); }
    void didLoadFailed(Resource* resource) override { done(resource); }
    void didLoadCanceled(Resource* resource) override { done(resource); }

private:
    void done(Resource*);
    bool m_done { false };
};

// Keeps the live list, advances the progress and reports finished loads.
class ResourceAliveChecker final : public ResourceClient {
public:
    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource* resource) override { resource->loader()->removeLiveResource(resource); }
    void didLoadCanceled(Resource* resource) override { resource->loader()->removeLiveResource(resource); }
};

// Takes an image out of the loader's loading images at its end.
class LoadingImageTracker final : public ResourceClient {
public:
    void didLoadFinished(Resource* resource) override { resource->loader()->removeLoadingImage(resource); }
    void didLoadFailed(Resource* resource) override { resource->loader()->removeLoadingImage(resource); }
    void didLoadCanceled(Resource* resource) override { resource->loader()->removeLoadingImage(resource); }
};

// Counts a cached resource's bytes and takes a canceled one out of its cache.
class ResourceLoaderTracer final : public ResourceClient {
public:
    void didLoadFinished(Resource*) override;
    void didLoadCanceled(Resource*) override;
};

// Passes the end of a cache source on to the resource that hit it.
class ResourceWatcher final : public ResourceClient {
public:
    ResourceWatcher(Resource* watched, Resource* target)
        : m_watched(watched)
        , m_target(target)
    {
    }
    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource*) override;
    void didLoadCanceled(Resource*) override;

private:
    Resource* m_watched;
    Resource* m_target;
};

} // namespace Quendril
