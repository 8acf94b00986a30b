// The image element of SVG: loads the raster image its href (or xlink:href,
// whichever changed last) names through the resource loader, keeps the
// decoded image for its frame and for the canvas, and fires load and error
// events at itself after the load ends. A new href cancels the load under
// way first.
#pragma once

#include "core/svg/SVGElement.h"
#include "core/svg/SVGLengthSlots.h"

#include <cstdint>

namespace Quendril {

class ElementResourceClient;
class ImageResource;
class NativeImageData;
class ResourceURL;
class SVGAnimatedLength;

class SVGImageElement final : public SVGElement {
public:
    SVGImageElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGImageElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void synchronizeAttribute(const QualifiedName&) override;
    bool mapsPositionAttributes() const override { return true; }
    bool mapsSizeAttributes() const override { return true; }
    bool hasPreserveAspectRatio() const override { return true; }
    bool isGraphicsElement() const override { return true; }

    SVGAnimatedLength* x() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* y() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* width() { return m_lengths.get(this, 2); }
    SVGAnimatedLength* height() { return m_lengths.get(this, 3); }

    // Cancels the load under way and starts one of value, resolved against
    // the document's base URL.
    void startLoad(String* value);
    // Cancels the load under way (its events too) and forgets the image.
    void cancelLoad();

    // The decoded image, the broken-image placeholder after a failure, or
    // null.
    NativeImageData* image() const { return m_image; }
    ImageResource* pendingResource() const { return m_pendingResource; }
    // The load-state word of the resource when its load ended; 0 before and
    // after a cancel.
    uint32_t loadState() const { return m_loadState; }
    bool hasLoadState() const { return m_loadState; }
    // The URL of the load the element asked for last (from href or
    // xlink:href), or the empty URL.
    ResourceURL* hrefURL() const;
    // Whether the document may read the pixels of the image (a canvas that
    // draws it stays readable): the load ended with a response of the
    // document's origin, or one shared with it (Resource::isCORSSameOrigin);
    // false while no image has loaded.
    bool isImageCORSSameOrigin() const { return m_imageCORSSameOrigin; }

    // The download client's ends.
    void imageLoaded(ImageResource*);
    void imageFailed(ImageResource*);

private:
    SVGLengthSlots<4> m_lengths;
    ImageResource* m_pendingResource { nullptr };
    ElementResourceClient* m_eventClient { nullptr };
    NativeImageData* m_image { nullptr };
    uint32_t m_loadState { 0 };
    ResourceURL* m_requestedURL { nullptr };
    bool m_imageCORSSameOrigin { false };
};

} // namespace Quendril
