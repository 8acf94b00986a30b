// The frame of an img element: the size of its decoded image (none while
// it loads), and the image drawn into the content box, placed by
// object-fit and object-position.
#pragma once

#include "core/layout/replaced/FrameReplaced.h"

namespace Quendril {

class HTMLImageElement;
class NativeImageData;

class FrameReplacedImage final : public FrameReplaced {
public:
    FrameReplacedImage(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameReplacedImage, node, style)
    {
    }

    IntrinsicSize intrinsicSize() const override;
    void paintReplaced(Canvas&) override;
    bool showsBrokenImage() const override;

    HTMLImageElement* imageElement() const;
    NativeImageData* imageData() const;
};

// Whether every pixel of an image of at most 15 by 15 pixels is fully
// transparent (so that drawing it can be skipped); false for larger images.
bool isInvisibleTinyImage(NativeImageData*);

} // namespace Quendril
