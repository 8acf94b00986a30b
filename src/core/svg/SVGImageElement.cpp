/*
 * Turns href changes into image loads and keeps the outcome of the latest one. startLoad cancels
 * what came before, creates a resource, attaches two clients and sends the request; the download
 * client then reports back through imageLoaded or imageFailed. m_pendingResource ties this
 * together: it names the load whose end still counts, and an end reported for another resource is
 * ignored. Other attributes go to the length slots or ask for a frame update.
 */
#include "core/svg/SVGImageElement.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/loader/ElementResourceClient.h"
#include "core/loader/ImageResource.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/svg/SVGNames.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

const char* const imageLengths[] = { "x", "y", "width", "height" };

bool isImageHref(const QualifiedName& name)
{
    if (isPlainAttribute(name, "href"))
        return true;
    // xlink:href, with or without its prefix.
    String* namespaceURI = name.namespaceURI();
    return namespaceURI && namespaceURI->equals("http://www.w3.org/1999/xlink") && name.localName()->equals("href");
}

// Records the end of the image's load on the element.
class SVGImageDownloadClient final : public ResourceClient {
public:
    // The client keeps its own resource so that the element can compare it with m_pendingResource
    // when the load ends.
    SVGImageDownloadClient(ImageResource* resource, SVGImageElement* element)
        : m_resource(resource)
        , m_element(element)
    {
    }

    void didLoadFinished(Resource*) override { m_element->imageLoaded(m_resource); }
    void didLoadFailed(Resource*) override { m_element->imageFailed(m_resource); }

private:
    ImageResource* m_resource;
    SVGImageElement* m_element;
};

} // namespace

SVGImageElement::SVGImageElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_lengths(imageLengths)
{
}

void SVGImageElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (isImageHref(name)) {
        if (removed || !newValue)
            cancelLoad();
        else
            startLoad(newValue);
    } else if (isSVGAttribute(name, SVGAttribute::PreserveAspectRatio)) {
        setNeedsFrameUpdate();
    } else {
        m_lengths.attributeChanged(name, removed ? nullptr : newValue);
    }
}

void SVGImageElement::synchronizeAttribute(const QualifiedName& name)
{
    m_lengths.synchronize(this, name);
}

void SVGImageElement::startLoad(String* value)
{
    // Comes before the loader check, so the old image is dropped even when no new load can start.
    // It also clears m_requestedURL, which therefore has to be set after it.
    cancelLoad();
    Document* document = ownerDocument();
    ResourceLoader* loader = document ? document->resourceLoader() : nullptr;
    if (!loader)
        return;
    ExecutionContext* context = document->executionContext();
    ResourceURL* documentBase = context ? context->baseURL() : document->url();
    String* base = documentBase ? documentBase->baseURL() : String::emptyString;
    auto* url = new ResourceURL(value, base ? base : String::emptyString);
    m_requestedURL = url;

    ImageResource* resource = loader->createImageResource(url);
    // Set, with both clients attached, before request() below: a file URL is requested
    // synchronously, so the load may end inside that call, and imageLoaded ignores a resource that
    // is not pending.
    m_pendingResource = resource;
    resource->addResourceClient(new SVGImageDownloadClient(resource, this));
    m_eventClient = new ElementResourceClient(resource, this, document, false);
    resource->addResourceClient(m_eventClient);

    auto* request = new RequestData();
    request->url = url;
    if (document->url())
        request->referrer = new ReferrerURL(*document->url());
    request->destination = DestinationImage;
    request->syncMode = url->kind() == ResourceURL::File ? RequestSyncModeSynchronous : RequestSyncModeAsynchronous;
    resource->request(request, true);
}

void SVGImageElement::cancelLoad()
{
    if (ImageResource* resource = m_pendingResource) {
        // Cleared before cancel(), so that if cancelling reports a failure, imageFailed finds no
        // match and does not put up the broken image.
        m_pendingResource = nullptr;
        resource->cancel();
    }
    if (ElementResourceClient* client = m_eventClient) {
        m_eventClient = nullptr;
        client->cancelPendingEvent();
    }
    m_image = nullptr;
    m_loadState = 0;
    m_requestedURL = nullptr;
    m_imageCORSSameOrigin = false;
    if (frame())
        setNeedsFrameUpdate();
}

void SVGImageElement::imageLoaded(ImageResource* resource)
{
    // The end of a load that a later href replaced changes nothing.
    if (resource != m_pendingResource)
        return;
    m_image = resource->nativeImage();
    m_loadState = resource->state();
    Document* document = ownerDocument();
    m_imageCORSSameOrigin = resource->isCORSSameOrigin(document ? document->executionContext() : nullptr);
    // m_eventClient stays set, so a later cancelLoad can still withdraw an event that has not
    // fired.
    m_pendingResource = nullptr;
    if (m_image) {
        setNeedsRepaint();
        setNeedsFrameUpdate();
    }
}

void SVGImageElement::imageFailed(ImageResource* resource)
{
    if (resource != m_pendingResource)
        return;
    Document* document = ownerDocument();
    // m_imageCORSSameOrigin needs no reset here: startLoad cleared it through cancelLoad.
    m_image = document ? document->brokenImage() : nullptr;
    m_loadState = resource->state();
    m_pendingResource = nullptr;
    if (m_image) {
        setNeedsRepaint();
        setNeedsFrameUpdate();
    }
}

ResourceURL* SVGImageElement::hrefURL() const
{
    // While no URL has been requested, each call makes a new object, so pointers returned here are
    // not to be compared.
    return m_requestedURL ? m_requestedURL : new ResourceURL(String::emptyString, String::emptyString);
}

} // namespace Quendril
