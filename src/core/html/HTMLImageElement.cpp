/*
 * Loads the picture of an image element, keeps the decoded data and steps GIF animations with a
 * timer. Insertion, a move between documents and src changes end in loadImage or clearImage;
 * loadImage clears first, so one load at most is current, the one in m_resource. When it ends,
 * ImageDownloadClient hands the picture or the placeholder to imageLoaded, which lets the resource
 * go and starts any animation. The layout sizes come from the attributes first, then from the
 * decoded data.
 */
#include "core/html/HTMLImageElement.h"


#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLAreaElement.h"
#include "core/html/HTMLMapElement.h"
#include "core/loader/CrossOriginAttribute.h"
#include "core/loader/ElementResourceClient.h"
#include "core/loader/ImageResource.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/WebView.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/image/AnimatedGIFNativeImageDataImpl.h"
#include "platform/message_loop/Timer.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace Quendril {

namespace {

// A no-namespace attribute of the name.
bool isImageAttribute(const QualifiedName& name, const char* localName)
{
    return !name.namespaceURI() && name.localName() && name.localName()->equals(localName);
}

bool isEmpty(String* text) { return !text || text->isEmpty(); }

// Hands the end of the image's load back to the element: the decoded image,
// or the placeholder after a failure.
class ImageDownloadClient final : public ResourceClient {
public:
    ImageDownloadClient(ImageResource* resource, HTMLImageElement* element)
        : m_resource(resource)
        , m_element(element)
    {
    }

    void didLoadFinished(Resource*) override
    {
        // clearImage takes the resource off the element before cancelling it, so a late report
        // from a replaced load fails this test and cannot overwrite the newer image.
        if (m_element->imageResource() == m_resource)
            m_element->imageLoaded(m_resource->nativeImage());
    }
    void didLoadFailed(Resource*) override
    {
        if (m_element->imageResource() != m_resource)
            return;
        Document* document = m_element->ownerDocument();
        // Without a document null is passed: imageLoaded then still records the status and lets
        // the resource go, but stores no image.
        m_element->imageLoaded(document ? document->brokenImage() : nullptr);
    }

private:
    ImageResource* m_resource;
    HTMLImageElement* m_element;
};

} // namespace

// Computes value * numerator / denominator, cut toward zero and clamped to the int32_t range: 50,
// 333 and 1000 give 16650 / 1000 = 16. A zero denominator, as from an image without height, gives
// 0.
int32_t scaleNaturalSize(int64_t value, int64_t numerator, int64_t denominator)
{
    if (!denominator)
        return 0;
    // Each factor fits in 32 bits, so the product fits in 64.
    int64_t scaled = value * numerator / denominator;
    if (scaled > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (scaled < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

HTMLImageElement::HTMLImageElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

bool HTMLImageElement::isShownInView() const
{
    Document* document = ownerDocument();
    return document && document->isRenderedInView();
}

String* HTMLImageElement::src() const
{
    String* value = getAttribute("src");
    if (!value)
        return String::fromASCII("");
    Document* document = ownerDocument();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    ResourceURL* base = context ? context->baseURL() : (document ? document->url() : nullptr);
    auto* url = new ResourceURL(value, base ? base->urlString() : nullptr);
    // When no URL can be made, the attribute text is returned as written.
    return url->urlString() ? url->urlString() : value;
}

uint32_t HTMLImageElement::naturalWidth() const
{
    // Clamped before the cast, which would otherwise drop the high bits of a larger size.
    return m_imageData ? static_cast<uint32_t>(std::min<size_t>(m_imageData->width(), UINT32_MAX)) : 0;
}

uint32_t HTMLImageElement::naturalHeight() const
{
    return m_imageData ? static_cast<uint32_t>(std::min<size_t>(m_imageData->height(), UINT32_MAX)) : 0;
}

// The width attribute wins, even before an image is there. Failing that, the height attribute is
// scaled by the natural ratio: height 50 on a 400 by 200 image gives 50 * 400 / 200 = 100. With
// neither attribute the natural width is used.
int32_t HTMLImageElement::width() const
{
    String* width = getAttribute("width");
    if (!isEmpty(width))
        return width->toInt32();
    if (!m_imageData)
        return 0;
    String* height = getAttribute("height");
    // Scaling by 1 / 1 changes nothing but clamps the unsigned size into int32_t.
    if (isEmpty(height))
        return scaleNaturalSize(naturalWidth(), 1, 1);
    return scaleNaturalSize(height->toInt32(), naturalWidth(), naturalHeight());
}

// The mirror of width(): width 100 on a 400 by 200 image gives 100 * 200 / 400 = 50.
int32_t HTMLImageElement::height() const
{
    String* height = getAttribute("height");
    if (!isEmpty(height))
        return height->toInt32();
    if (!m_imageData)
        return 0;
    String* width = getAttribute("width");
    if (isEmpty(width))
        return scaleNaturalSize(naturalHeight(), 1, 1);
    return scaleNaturalSize(width->toInt32(), naturalHeight(), naturalWidth());
}

// Writes the attribute, which width() reads ahead of the image's own size.
void HTMLImageElement::setWidth(int32_t value) { setAttribute("width", String::fromASCII(std::to_string(value))); }

void HTMLImageElement::setHeight(int32_t value) { setAttribute("height", String::fromASCII(std::to_string(value))); }

void HTMLImageElement::didConnect()
{
    HTMLElement::didConnect();
    String* url = getAttribute("src");
    // For parser-made images this is where loading begins, since attributeChanged skips them. An
    // element inserted again loads anew.
    if (!isEmpty(url) && isShownInView())
        loadImage(url);
    else
        clearImage();
}

// The src text is unchanged, but the base URL, policy and loader come from the document, so the
// image is loaded again for the new one.
void HTMLImageElement::didMoveToNewDocument(Document* oldDocument)
{
    HTMLElement::didMoveToNewDocument(oldDocument);
    if (!isShownInView()) {
        clearImage();
        return;
    }
    String* url = getAttribute("src");
    if (!isEmpty(url))
        loadImage(url);
}

void HTMLImageElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isImageAttribute(name, "src")) {
        // A parsed image starts loading when it is inserted.
        if (hasFlag(CreatedByParser))
            return;
        if (!attributeRemoved && !isEmpty(newValue) && isShownInView())
            loadImage(newValue);
        else
            clearImage();
    } else if (isImageAttribute(name, "crossorigin")) {
        normalizeCrossOriginAttribute(this, oldValue, newValue, attributeAdded, attributeRemoved);
    } else if (isImageAttribute(name, "width") || isImageAttribute(name, "height")) {
        // Without a frame there is nothing on screen to repaint.
        if (frame())
            setNeedsRepaint();
    }
}

void HTMLImageElement::loadImage(String* text)
{
    Document* document = ownerDocument();
    ResourceLoader* loader = document ? document->resourceLoader() : nullptr;
    // Done before the checks below, so that an image that is then refused, or has no loader, does
    // not go on showing the old picture.
    clearImage();
    if (!loader)
        return;
    ExecutionContext* context = document->executionContext();
    ResourceURL* base = context ? context->baseURL() : document->url();
    auto* url = new ResourceURL(text, base ? base->urlString() : nullptr);
    // A refused image makes no request and stays broken.
    if (context && !context->contentSecurityPolicy()->allowSource(ContentSecurityPolicy::ImgSrc, url))
        return;

    ImageResource* resource = loader->createImageResource(url);
    // Must be set before the request starts: ImageDownloadClient compares against it, and a load
    // that ends inside request() would otherwise be ignored.
    m_resource = resource;
    resource->addResourceClient(new ImageDownloadClient(resource, this));
    m_resourceClient = new ElementResourceClient(resource, this, document, false);
    resource->addResourceClient(m_resourceClient);

    auto* request = new RequestData();
    request->url = url;
    // The referrer follows the element's referrerpolicy, else the page's.
    int32_t policy = document->referrerPolicy() < 0 ? ReferrerPolicyEmpty : document->referrerPolicy();
    // The attribute is read at load time, so a later change to it takes effect with the next load.
    if (String* attribute = getAttribute("referrerpolicy"))
        policy = parseReferrerPolicy(attribute);
    // Without a document URL the request is left with no referrer set here.
    if (document->url())
        request->referrer = new ReferrerURL(*document->url(), static_cast<ReferrerPolicy>(policy));
    request->destination = DestinationImage;
    // A file is loaded synchronously, so its clients may be called before request() returns. The
    // element's state and both clients therefore have to be in place by then.
    request->syncMode = url->kind() == ResourceURL::File ? RequestSyncModeSynchronous : RequestSyncModeAsynchronous;
    applyCrossOriginAttribute(this, request);
    resource->request(request, true);
}

void HTMLImageElement::clearImage()
{
    if (ImageResource* resource = m_resource) {
        // Cleared before cancel(), so that a report sent by the cancelled load no longer matches
        // the element's current resource.
        m_resource = nullptr;
        resource->cancel();
    }
    if (ElementResourceClient* client = m_resourceClient) {
        m_resourceClient = nullptr;
        // Keeps an event still waiting for the old load from being taken for one of the next
        // image.
        client->cancelPendingEvent();
    }
    stopAnimation();
    // Remembered here because the pointer is cleared next; only an element that had an image needs
    // a repaint for losing it.
    bool hadImage = m_imageData;
    m_imageData = nullptr;
    m_loadStatus = 0;
    m_imageCORSSameOrigin = false;
    if (hadImage && frame())
        setNeedsRepaint();
}

void HTMLImageElement::imageLoaded(NativeImageData* image)
{
    if (m_resource) {
        // Status and same-origin result are copied out now, because the element lets the resource
        // go just below and scripts may ask later.
        m_loadStatus = m_resource->statusCode();
        Document* document = ownerDocument();
        m_imageCORSSameOrigin = m_resource->isCORSSameOrigin(document ? document->executionContext() : nullptr);
        m_resource = nullptr;
    }
    // A null image ends the load with the status recorded and m_imageData as it was.
    if (!image)
        return;
    m_imageData = image;
    // The first frame shows at once.
    if (image->isAnimatedGIF())
        advanceAnimation();
    // A repaint lays the page out again, so the frame picks up a new size.
    if (frame())
        setNeedsRepaint();
    setNeedsFrameUpdate();
}

void HTMLImageElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    // The timer holds a bare pointer to this element, so it must not run on after removal. The
    // decoded image stays until didConnect loads or clears it.
    stopAnimation();
}

void HTMLImageElement::advanceAnimation()
{
    if (!m_imageData || !m_imageData->isAnimatedGIF())
        return;
    uint64_t delay = 0;
    // Every element showing the image asks; the image moves on once per
    // frame duration.
    bool goesOn = static_cast<AnimatedGIFNativeImageDataImpl*>(m_imageData)->advance(currentTimeInMilliseconds(), delay);
    if (frame())
        setNeedsRepaint();
    // Each step arms the timer for the next one; when advance() reports the end, no timer is set
    // and the animation rests on its last frame.
    if (goesOn)
        startAnimation(delay);
}

void HTMLImageElement::startAnimation(uint64_t delayInMilliseconds)
{
    // Keeps one timer at most for each element; a second would lose the first one's id, which
    // could then not be removed.
    stopAnimation();
    Document* document = ownerDocument();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    WebView* view = context ? context->webView() : nullptr;
    if (!view || !view->timer() || !isConnected())
        return;
    // Raised to at least 1 ms, so a delay of 0 becomes 1, and capped so the cast to 32 bits cannot
    // wrap.
    uint32_t delay = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(delayInMilliseconds, 1), UINT32_MAX));
    m_animationTimer = view->timer()->addTimer(delay, context->globalScope(), animationTimerFired, this, false);
}

void HTMLImageElement::stopAnimation()
{
    // A negative id means no timer is set; 0 is a valid id.
    if (m_animationTimer < 0)
        return;
    Document* document = ownerDocument();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    if (WebView* view = context ? context->webView() : nullptr)
        view->timer()->removeTimer(static_cast<uint32_t>(m_animationTimer));
    m_animationTimer = -1;
}

void HTMLImageElement::animationTimerFired(void* data)
{
    auto* element = static_cast<HTMLImageElement*>(data);
    // This timer has just fired, so its id is dropped first; otherwise startAnimation would try to
    // remove it through stopAnimation.
    element->m_animationTimer = -1;
    element->advanceAnimation();
}

Element* HTMLImageElement::imageMapAreaAt(float boxWidth, float boxHeight, float x, float y) const
{
    Document* owner = document();
    Element* map = owner ? owner->mapElementForUseMap(getAttribute("usemap")) : nullptr;
    // The type is tested before the cast below; a missing map or another kind of element gives no
    // area.
    if (!map || !map->isHTMLMapElement())
        return nullptr;
    return static_cast<HTMLMapElement*>(map)->hitTest(boxWidth, boxHeight, x, y);
}

} // namespace Quendril
