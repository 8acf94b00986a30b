// The img element: loads the image its src names through the document's
// resource loader while the document is shown in a view, keeps the decoded
// image for its frame, and fires "load" or "error" from a later task. A
// failed load shows the document's 20x20 broken-image placeholder. An
// animated image is played by a timer of the element, which asks the image
// for its next frame when the shown one is due to end.
#pragma once

#include "core/html/HTMLElement.h"

#include <cstdint>

namespace Quendril {

class ElementResourceClient;
class ImageResource;
class NativeImageData;

class HTMLImageElement final : public HTMLElement {
public:
    HTMLImageElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLImageElement)

    // The area of the map named by usemap under (x, y), measured from the
    // image box's origin, for a box of that size; null without a map or an
    // area there.
    Element* imageMapAreaAt(float boxWidth, float boxHeight, float x, float y) const;

    NativeImageData* imageData() const { return m_imageData; }
    ImageResource* imageResource() const { return m_resource; }
    // The status code of the finished or failed load, 0 until then.
    uint32_t loadStatus() const { return m_loadStatus; }
    // Whether the document may read the pixels of the image (a canvas that
    // draws it stays readable): the load ended with a response of the
    // document's origin, or one shared with it (Resource::isCORSSameOrigin).
    // Kept after the load, when the element has let go of its resource.
    bool isImageCORSSameOrigin() const { return m_imageCORSSameOrigin; }

    // "" without the attribute, else the attribute resolved against the
    // document's base URL.
    String* src() const;
    // The width attribute when it is set; else the natural width, scaled by
    // the height attribute when that one is set (and the mirror image for
    // height). Scaling divides last, in 64 bits, clamped to 32.
    int32_t width() const;
    int32_t height() const;
    void setWidth(int32_t);
    void setHeight(int32_t);
    // Whether the element holds image data.
    bool complete() const { return m_imageData; }
    uint32_t naturalWidth() const;
    uint32_t naturalHeight() const;

    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void didMoveToNewDocument(Document* oldDocument) override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

    // Starts a load of text (after canceling any earlier one).
    void loadImage(String* text);
    // Cancels the load and its pending event and forgets the image.
    void clearImage();
    // The end of the load: the decoded image, or the placeholder after a
    // failure (null: nothing arrived).
    void imageLoaded(NativeImageData*);
    // Whether the animation timer is waiting for the next frame.
    bool isAnimating() const { return m_animationTimer >= 0; }

private:
    bool isShownInView() const;
    // Shows the animated image's frame that is due, and waits for the next.
    void advanceAnimation();
    void startAnimation(uint64_t delayInMilliseconds);
    void stopAnimation();
    static void animationTimerFired(void* element);

    ImageResource* m_resource { nullptr };
    ElementResourceClient* m_resourceClient { nullptr };
    NativeImageData* m_imageData { nullptr };
    uint32_t m_loadStatus { 0 };
    bool m_imageCORSSameOrigin { false };
    int64_t m_animationTimer { -1 };
};

// One natural size scaled by the ratio of the other two: value x numerator /
// denominator, in 64 bits with the division last, clamped to int32 (0 for
// a zero denominator).
int32_t scaleNaturalSize(int64_t value, int64_t numerator, int64_t denominator);

} // namespace Quendril
