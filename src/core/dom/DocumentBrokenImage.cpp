// The document's broken-image placeholder: a 20x20 PNG (a grey one-pixel
// frame around a clear inside) kept as a data URL and decoded through the
// document's own resource loader the first time a failed image needs it.
#include "core/dom/Document.h"

#include "core/loader/ImageResource.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

const char kBrokenImageURL[] = "data:image/png;base64,"
                               "iVBORw0KGgoAAAANSUhEUgAAABQAAAAUCAYAAACNiR0NAAAAJElEQVR42mNYsGDBf2piBjBBJTBq4KiB"
                               "owaOGjhqIK0NpCYGAGz82jUi58dMAAAAAElFTkSuQmCC";

} // namespace

NativeImageData* Document::brokenImage()
{
    if (m_documentFlags & BrokenImageCached)
        return m_brokenImage;
    if (!m_resourceLoader)
        return nullptr;
    auto* url = new ResourceURL(String::fromASCII(kBrokenImageURL), String::fromASCII(""));
    ImageResource* resource = m_resourceLoader->createImageResource(url);
    // The placeholder holds back no load event.
    resource->clearFlag(Resource::CountsForLoadEvent);
    auto* request = new RequestData();
    request->url = url;
    request->referrer = new ReferrerURL(String::fromASCII(""));
    request->destination = DestinationImage;
    request->syncMode = RequestSyncModeSynchronous;
    resource->request(request, true);
    // A synchronous data URL has been decoded by now.
    m_brokenImage = resource->nativeImage();
    if (m_brokenImage)
        m_documentFlags |= BrokenImageCached;
    return m_brokenImage;
}

} // namespace Quendril
