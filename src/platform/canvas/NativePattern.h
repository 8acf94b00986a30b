// Image patterns as the canvas draws them: the image repeated along the
// axes whose flag is set, under a transform the 2D API sets. A pattern of a
// canvas is a snapshot taken at creation; a pattern of a decoded image
// follows that image's pixels.
#pragma once

#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cairo.h>
#include <cstddef>
#include <memory>

namespace Quendril {

class NativeImageData;

class NativePattern {
public:
    virtual ~NativePattern() = default;

    static std::shared_ptr<NativePattern> create(NativeImageData*, bool repeatX, bool repeatY);

    // Makes the stored transform the pattern's.
    virtual void applyTransform();
};

class NativePatternCairo final : public NativePattern {
public:
    NativePatternCairo(NativeImageData*, bool repeatX, bool repeatY);
    ~NativePatternCairo() override;

    void applyTransform() override;

    NativeImageData* image() const { return m_image; }
    // The image's size when the pattern was made.
    size_t imageWidth() const { return m_imageWidth; }
    size_t imageHeight() const { return m_imageHeight; }
    bool repeatX() const { return m_repeatX; }
    bool repeatY() const { return m_repeatY; }
    void setTransform(const SkMatrix& matrix) { m_transform = matrix; }
    const SkMatrix& transform() const { return m_transform; }
    // Null when the pattern has no image.
    cairo_pattern_t* pattern() const { return m_pattern; }

private:
    friend class NativePattern;

    NativeImageData* m_image;
    size_t m_imageWidth { 0 };
    size_t m_imageHeight { 0 };
    bool m_repeatX;
    bool m_repeatY;
    SkMatrix m_transform;
    cairo_pattern_t* m_pattern { nullptr };
};

} // namespace Quendril
