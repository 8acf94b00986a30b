/*
 * Turns the bytes of a finished image load into native image data: SVG text is laid out, some
 * images are handled on the engine thread from their encoded bytes, and the rest are decoded on
 * the view's image pool. On the pool path didLoadFinished() hands a job to decodeOnWorker(), which
 * posts finishDecodeTask() to the view's loop, where the resource finishes or fails. m_pendingJob
 * names the job whose answer the resource still accepts.
 */
#include "core/loader/ImageResource.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/layout/svg/SVGImageDocument.h"
#include "core/loader/MIMEType.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/ResponseData.h"
#include "core/page/WebView.h"
#include "platform/canvas/image/AnimatedGIFNativeImageDataImpl.h"
#include "platform/canvas/image/CompressedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageDecoder.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/text/TextConverter.h"
#include "platform/threading/ThreadPool.h"
#include "platform/url/ResourceURL.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Quendril {

// What a worker needs and gives back: process memory only, so that the
// worker touches nothing of the collected heap.
struct ImageDecodeWork {
    std::vector<uint8_t> bytes;
    uint32_t downscaleThreshold { 0 };
    float scale { 1 };
    MessageLoop* loop { nullptr };
    // Its pixels are a malloc block that belongs to this work until an image adopts them. Code
    // that frees them or hands them over must null the pointer, because destroyJob() frees
    // whatever is left.
    DecodedImage result;
};

namespace {

// An uncollectable block: keeps the resource alive while its bytes are out
// on a worker and its answer waits in the loop.
struct ImageDecodeJob {
    ImageResource* resource;
    ImageDecodeWork* work;
};

ImageDecodeJob* createJob(ImageResource* resource, ImageDecodeWork* work)
{
    // The collector never reclaims this block by itself; finishDecodeTask() and
    // discardDecodeTask() give it back through destroyJob().
    auto* job = static_cast<ImageDecodeJob*>(GC_MALLOC_UNCOLLECTABLE(sizeof(ImageDecodeJob)));
    job->resource = resource;
    job->work = work;
    return job;
}

void destroyJob(ImageDecodeJob* job)
{
    if (job->work)
        free(job->work->result.pixels);
    delete job->work;
    GC_FREE(job);
}

bool containsWithoutCase(const std::string& text, const char* word)
{
    size_t length = strlen(word);
    // The bound is written as a sum because text.size() - length would wrap around for a text
    // shorter than the word.
    for (size_t i = 0; i + length <= text.size(); ++i) {
        if (!strncasecmp(text.c_str() + i, word, length))
            return true;
    }
    return false;
}

bool endsWithWithoutCase(const std::string& text, const char* suffix)
{
    size_t length = strlen(suffix);
    return text.size() >= length && !strncasecmp(text.c_str() + text.size() - length, suffix, length);
}

// An SVG document: an SVG type or file name, and text that starts like one.
bool isSVGDocument(String* mimeType, const std::string& url, const std::vector<char>& body)
{
    bool named = false;
    if (mimeType && mimeType->length())
        named = containsWithoutCase(MIMEType::parse(mimeType).subtype->toUTF8String(), "svg");
    if (!named && !endsWithWithoutCase(url, ".svg"))
        return false;
    // A fitting name is not enough: "<svg" must occur within the first 128 bytes, or the text must
    // open with "<?xml" at its very first byte. A PNG served under a name ending in .svg therefore
    // still goes to the raster decoders.
    std::string head(body.data(), std::min<size_t>(body.size(), 128));
    return head.find("<svg") != std::string::npos || head.compare(0, 5, "<?xml") == 0;
}

} // namespace

uint64_t ImageResource::byteSize() const
{
    return m_nativeImage ? m_nativeImage->bufferSize() : 0;
}

void ImageResource::didCacheHit(Resource* cached)
{
    m_statusCode = cached->statusCode();
    m_mimeType = cached->mimeType();
    // Both resources now point to the same native image, so a cache hit decodes nothing.
    m_nativeImage = static_cast<ImageResource*>(cached)->m_nativeImage;
    m_responseURL = cached->responseURL();
    Resource::didLoadFinished();
}

void ImageResource::didLoadFinished()
{
    if (!m_request) {
        didLoadFailed();
        return;
    }
    WebView* view = m_loader ? m_loader->webView() : nullptr;
    uint32_t threshold = view ? static_cast<uint32_t>(view->downScaleThreshold()) : 0;
    float scale = view ? view->devicePixelRatio() : 1;
    std::string url = m_url && m_url->urlString() ? m_url->urlString()->toUTF8String() : std::string();
    std::vector<char>& body = m_request->response()->body;

    if (isSVGDocument(m_request->response()->mimeType, url, body)) {
        finishSVGImage(body);
        return;
    }

    RequestData* data = m_request->requestData();
    Document* document = m_loader ? m_loader->document() : nullptr;
    // The pool needs a view with a pool and a loop to answer on, a document in a window, and a
    // request that is not synchronous. If one of these is lacking, the image is finished within
    // this call.
    bool synchronous = !view || !view->imagePool() || !view->messageLoop()
        || (data && data->syncMode == RequestSyncModeSynchronous) || !document || !document->window();
    // Once the view has recorded many painted URLs, a new URL takes the synchronous path, while
    // one already recorded may still go to the pool.
    if (!synchronous && view->hasManyPaintedImageURLs() && !view->hasPaintedImageURL(url))
        synchronous = true;

    if (synchronous) {
        if (body.empty()) {
            // An empty body is a failure unless the resource already holds an image, which it then
            // keeps.
            if (m_nativeImage)
                Resource::didLoadFinished();
            else
                didLoadFailed();
            return;
        }
        std::vector<uint8_t> bytes(body.begin(), body.end());
        createFromEncodedData(bytes);
        return;
    }

    view->addPaintedImageURL(url);
    auto* work = new ImageDecodeWork;
    work->bytes.assign(body.begin(), body.end());
    // Swapping with an empty vector releases the body's memory at once, which clear() would not
    // do. From here on the encoded bytes live only in the work.
    std::vector<char>().swap(body);
    work->downscaleThreshold = threshold;
    work->scale = scale;
    work->loop = view->messageLoop();
    ImageDecodeJob* job = createJob(this, work);
    // Set before the job is queued, because finishDecodeTask() ignores an answer whose job is not
    // the one stored here.
    m_pendingJob = job;
    view->imagePool()->addWork(this, &ImageResource::decodeOnWorker, job);
}

void ImageResource::finishSVGImage(const std::vector<char>& body)
{
    Document* document = m_loader ? m_loader->document() : nullptr;
    String* fallback = document && document->executionContext() ? document->executionContext()->characterSet() : nullptr;
    TextConverter converter(m_request->response()->mimeType, fallback, body.data(), body.size());
    String* text = converter.convert(body.data(), body.size(), true);
    SVGImageResult result = createSVGImage(document, text, m_url);
    if (result.failed) {
        didLoadFailed();
        return;
    }
    // An SVG of no size finishes without image data.
    m_nativeImage = result.image;
    Resource::didLoadFinished();
}

void ImageResource::createFromEncodedData(const std::vector<uint8_t>& bytes)
{
    WebView* view = m_loader ? m_loader->webView() : nullptr;
    uint32_t threshold = view ? static_cast<uint32_t>(view->downScaleThreshold()) : 0;
    float scale = view ? view->devicePixelRatio() : 1;
    std::string url = m_url && m_url->urlString() ? m_url->urlString()->toUTF8String() : std::string();
    // finishDecoding() also comes here when the worker found several frames, so the GIF test
    // serves both the synchronous and the pool path.
    NativeImageData* image = isAnimatedGIF(bytes)
        ? static_cast<NativeImageData*>(AnimatedGIFNativeImageDataImpl::create(bytes, url, threshold, scale))
        : CompressedNativeImageDataImpl::createFromEncodedData(bytes, url, threshold, scale);
    if (!image) {
        didLoadFailed();
        return;
    }
    m_nativeImage = image;
    Resource::didLoadFinished();
}

// Runs on a pool thread and keeps to the job's plain memory. The resource pointer in the job is
// carried along but not followed here; only finishDecodeTask() uses it, back on the loop.
void ImageResource::decodeOnWorker(void* argument)
{
    auto* job = static_cast<ImageDecodeJob*>(argument);
    ImageDecodeWork* work = job->work;
    work->result = decodeImage(work->bytes, true, work->downscaleThreshold, work->scale);
    // A failed decode hands no pixels on, so finishDecoding() falls through to the encoded bytes.
    if (!work->result.ok) {
        free(work->result.pixels);
        work->result.pixels = nullptr;
    }
    if (!work->loop->postTask(nullptr, &ImageResource::finishDecodeTask, job, &ImageResource::discardDecodeTask)) {
        // The loop is gone with its view: nobody waits for the answer, and
        // only the engine thread may free the job's block.
        free(work->result.pixels);
        work->result.pixels = nullptr;
    }
}

// Frees the job taken from the task's first argument and leaves the resource untouched, so it
// neither finishes nor fails here.
void ImageResource::discardDecodeTask(MessageLoopTask* task)
{
    destroyJob(static_cast<ImageDecodeJob*>(task->arguments[0]));
}

void ImageResource::finishDecodeTask(MessageLoopTask*, void* argument)
{
    auto* job = static_cast<ImageDecodeJob*>(argument);
    ImageResource* resource = job->resource;
    if (resource->m_pendingJob == job) {
        resource->m_pendingJob = nullptr;
        // A resource canceled while others shared it kept loading for them:
        // they hear its end as they would have from a synchronous decode.
        bool awaited = resource->m_state == Canceled && resource->hasFlag(CanceledWhileShared);
        // In other states, such as a cancel without the shared flag, the decoded result is dropped
        // and the job is merely freed below.
        if (resource->m_state == Loading || awaited)
            resource->finishDecoding(job->work);
    }
    destroyJob(job);
}

void ImageResource::finishDecoding(ImageDecodeWork* work)
{
    DecodedImage& result = work->result;
    if (result.ok && result.multiFrame) {
        // An animation plays from its own frame buffer; the first frame the
        // worker decoded is not needed.
        free(result.pixels);
        result.pixels = nullptr;
        createFromEncodedData(work->bytes);
        return;
    }
    if (result.ok && result.pixels && result.width && result.height) {
        std::string url = m_url && m_url->urlString() ? m_url->urlString()->toUTF8String() : std::string();
        m_nativeImage = CompressedNativeImageDataImpl::createFromDecodedData(work->bytes, url,
            work->downscaleThreshold, result.pixels, result.width, result.height, result.stride, work->scale);
        // The image owns the pixels now; without this line destroyJob() would free them under it.
        result.pixels = nullptr;
        Resource::didLoadFinished();
        return;
    }
    if (work->bytes.empty()) {
        didLoadFailed();
        return;
    }
    // Nothing decoded: the probe decides, and a file whose size reads but
    // whose pixels do not gets an image that draws nothing.
    createFromEncodedData(work->bytes);
}

} // namespace Quendril
