/*
 * Converts matrices between Skia and cairo order, copies surfaces, and wraps image pixels as cairo
 * surfaces that the caller must destroy.
 */
#include "platform/canvas/CairoUtilities.h"

#include "platform/canvas/NativeImageData.h"

namespace Quendril {

cairo_matrix_t cairoMatrixFrom(const SkMatrix& matrix)
{
    cairo_matrix_t result;
    // cairo takes the values column by column (xx, yx, xy, yy, x0, y0), so skewY comes before
    // skewX.
    cairo_matrix_init(&result, matrix.getScaleX(), matrix.getSkewY(), matrix.getSkewX(),
        matrix.getScaleY(), matrix.getTranslateX(), matrix.getTranslateY());
    return result;
}

SkMatrix skMatrixFrom(const cairo_matrix_t& matrix)
{
    return SkMatrix::MakeAll(static_cast<float>(matrix.xx), static_cast<float>(matrix.xy),
        static_cast<float>(matrix.x0), static_cast<float>(matrix.yx), static_cast<float>(matrix.yy),
        static_cast<float>(matrix.y0), 0, 0, 1);
}

cairo_surface_t* snapshotSurface(cairo_surface_t* source)
{
    // Drawing still pending on the source must reach its pixels before they are read.
    cairo_surface_flush(source);
    int width = cairo_image_surface_get_width(source);
    int height = cairo_image_surface_get_height(source);
    cairo_surface_t* copy
        = cairo_image_surface_create(cairo_image_surface_get_format(source), width, height);
    cairo_t* context = cairo_create(copy);
    // SOURCE replaces the target pixels, alpha included, instead of blending over them.
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(context, source, 0, 0);
    cairo_rectangle(context, 0, 0, width, height);
    cairo_fill(context);
    cairo_destroy(context);
    cairo_surface_flush(copy);
    return copy;
}

cairo_surface_t* surfaceOverImage(NativeImageData* image)
{
    if (!image->width() || !image->height())
        return nullptr;
    uint8_t* pixels = image->data();
    if (!pixels)
        return nullptr;
    // cairo does not copy the pixels, so they must stay in place for as long as the surface is
    // used.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32,
        static_cast<int>(image->width()), static_cast<int>(image->height()),
        static_cast<int>(image->stride()));
    // cairo reports failure through an error surface, not a null pointer; it is turned into null
    // here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

cairo_surface_t* imageSurfaceOf(NativeImageData* image)
{
    if (cairo_surface_t* own = image->unwrap())
        return cairo_surface_reference(own);
    return surfaceOverImage(image);
}

} // namespace Quendril
