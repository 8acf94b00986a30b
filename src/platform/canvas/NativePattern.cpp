/*
 * Turns an image into a repeating cairo pattern and applies the 2D API's transform to it; the
 * repeat flags are only stored for whoever paints.
 */
#include "platform/canvas/NativePattern.h"

#include "platform/canvas/CairoUtilities.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/logging/Assertions.h"

namespace Quendril {

void NativePattern::applyTransform() { RELEASE_ASSERT_NOT_REACHED(); }

std::shared_ptr<NativePattern> NativePattern::create(
    NativeImageData* image, bool repeatX, bool repeatY)
{
    auto pattern = std::make_shared<NativePatternCairo>(image, repeatX, repeatY);
    // Without an image the pattern object still exists, but its cairo pattern stays null and its
    // size 0 by 0.
    if (!image)
        return pattern;
    pattern->m_imageWidth = image->width();
    pattern->m_imageHeight = image->height();
    cairo_surface_t* source = image->unwrap();
    cairo_surface_t* chosen = nullptr;
    // Each branch yields a reference owned here. The pattern takes its own, so the one destroy
    // below balances all three.
    if (source && image->isCanvasBacked())
        chosen = snapshotSurface(source);
    else if (source)
        chosen = cairo_surface_reference(source);
    else
        chosen = surfaceOverImage(image);
    if (!chosen)
        return pattern;
    pattern->m_pattern = cairo_pattern_create_for_surface(chosen);
    cairo_pattern_set_extend(pattern->m_pattern, CAIRO_EXTEND_REPEAT);
    cairo_surface_destroy(chosen);
    return pattern;
}

NativePatternCairo::NativePatternCairo(NativeImageData* image, bool repeatX, bool repeatY)
    : m_image(image)
    , m_repeatX(repeatX)
    , m_repeatY(repeatY)
{
}

NativePatternCairo::~NativePatternCairo()
{
    if (m_pattern)
        cairo_pattern_destroy(m_pattern);
}

void NativePatternCairo::applyTransform()
{
    if (!m_pattern)
        return;
    // A transform that cannot be inverted leaves the matrix applied before in place.
    cairo_matrix_t matrix = cairoMatrixFrom(m_transform);
    // Pattern matrices map user space to pattern space.
    if (cairo_matrix_invert(&matrix) == CAIRO_STATUS_SUCCESS)
        cairo_pattern_set_matrix(m_pattern, &matrix);
}

} // namespace Quendril
