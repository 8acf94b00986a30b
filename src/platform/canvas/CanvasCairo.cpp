/*
 * Paints into the pixels of a surface, an image or a caller through a cairo context whose graphics
 * state moves in step with the canvas state stack. The three factories share initialize, which
 * wraps the pixels and pushes a base state that stays until the destructor. Fills and strokes
 * first load the state's paint into cairo's single source; images become cairo patterns whose
 * matrix is checked before use. Masks and layers collect drawing in a cairo group, which has to be
 * closed before the matching cairo_restore. A surface's pixels stay mapped until the destructor
 * has flushed cairo.
 */
#include "platform/canvas/CanvasCairo.h"

#include "platform/canvas/CairoUtilities.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/NativePattern.h"
#include "platform/canvas/PathCairo.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

    // Zero, negative and NaN ratios fail the comparison and become 1. A zero scale would give
    // cairo a matrix it cannot invert and put the context into an error state.
    float viewScale(float deviceScale) { return deviceScale > 0 ? deviceScale : 1.0f; }

    LayoutUnit saturatedLayoutUnit(double pixels)
    {
        return LayoutUnit::fromFloat(static_cast<float>(pixels));
    }

} // namespace

// Maps the whole surface for the life of the canvas; the destructor holds the matching unmap.
// Answers null when the target cannot be used, and the pixels are unmapped by then.
CanvasCairo* CanvasCairo::createForSurface(
    float deviceScale, CanvasSurface* surface, uint32_t bilinearFiltering)
{
    auto* canvas = new CanvasCairo;
    // Has to be set before initialize, which reads deviceScaleFactor and with it the surface's own
    // scale.
    canvas->m_surface = surface;
    canvas->m_bilinearFiltering = bilinearFiltering;
    MappedBuffer mapped = surface->mapBuffer(0, 0, surface->pixelWidth(), surface->pixelHeight());
    bool usable = mapped.pixels ? canvas->initialize(static_cast<uint8_t*>(mapped.pixels),
                      mapped.pixelWidth, mapped.pixelHeight, mapped.stride, viewScale(deviceScale))
                                // No backing store: a 0 x 0 target, so that drawing does nothing.
                                : canvas->initialize(nullptr, 0, 0, 0, viewScale(deviceScale));
    if (!usable) {
        Canvas::destroy(canvas);
        return nullptr;
    }
    return canvas;
}

// The buffer is borrowed and must outlive the canvas. The scale reaches cairo unchanged, without
// the fallback to 1 of the other two factories, so it must not be zero.
CanvasCairo* CanvasCairo::createForBuffer(
    uint8_t* pixels, int32_t width, int32_t height, int32_t stride, float scale)
{
    auto* canvas = new CanvasCairo;
    // Negative sizes are refused before they turn into huge size_t values. initialize is then
    // skipped, which is one reason why the destructor tests its pointers.
    if (width < 0 || height < 0 || stride < 0
        || !canvas->initialize(pixels, width, height, stride, scale)) {
        Canvas::destroy(canvas);
        return nullptr;
    }
    return canvas;
}

CanvasCairo* CanvasCairo::createForNativeImageData(float deviceScale, NativeImageData* image)
{
    auto* canvas = new CanvasCairo;
    // The pixels are asked for when both sides are non-zero; an empty image gets a 0 x 0 target.
    uint8_t* pixels = image->width() && image->height() ? image->data() : nullptr;
    bool usable = pixels ? canvas->initialize(
                      pixels, image->width(), image->height(), image->stride(), viewScale(deviceScale))
                         : canvas->initialize(nullptr, 0, 0, 0, viewScale(deviceScale));
    if (!usable) {
        Canvas::destroy(canvas);
        return nullptr;
    }
    return canvas;
}

// Wraps the pixels without copying them. On failure the cairo surface is gone and no context
// exists, a state the destructor accepts, so the factories can simply destroy the canvas.
bool CanvasCairo::initialize(
    uint8_t* pixels, size_t width, size_t height, size_t stride, float scale)
{
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_scale = scale;
    if (pixels) {
        m_cairoSurface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32,
            static_cast<int>(width), static_cast<int>(height), static_cast<int>(stride));
    } else {
        m_cairoSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    }
    // The sizes were narrowed to int for cairo above, so one beyond INT32_MAX is a failure even if
    // cairo accepted the narrowed value. cairo reports its own refusals, such as a stride that
    // does not suit the format, through the status and not by a null pointer.
    if (width > INT32_MAX || height > INT32_MAX || stride > INT32_MAX
        || cairo_surface_status(m_cairoSurface) != CAIRO_STATUS_SUCCESS) {
        QUENDRIL_LOG_ERROR(
            "CanvasCairo: unusable target %zux%zu stride %zu", width, height, stride);
        cairo_surface_destroy(m_cairoSurface);
        m_cairoSurface = nullptr;
        return false;
    }
    m_context = cairo_create(m_cairoSurface);
    float factor = deviceScaleFactor();
    cairo_scale(m_context, factor, factor);
    cairo_set_antialias(m_context, CAIRO_ANTIALIAS_GOOD);
    // The base state is one CanvasState and one cairo_save. The two counts must stay equal, since
    // popStateAndGraphicsState undoes one of each.
    Canvas::save();
    cairo_save(m_context);
    return true;
}

CanvasCairo::~CanvasCairo()
{
    // The order matters: pending masks need the context and the surface, the flush needs the
    // surface, and the pixels are unmapped last, when cairo has finished writing to them.
    if (m_context) {
        while (stateDepth())
            popStateAndGraphicsState();
        if (m_ownsContext)
            cairo_destroy(m_context);
    }
    if (m_cairoSurface) {
        cairo_surface_flush(m_cairoSurface);
        if (m_ownsSurface)
            cairo_surface_destroy(m_cairoSurface);
    }
    // Without pixels the mapping gave nothing to hand back. The full size is reported as updated,
    // however little was drawn.
    if (m_surface && m_pixels)
        m_surface->unmapBufferAndNotifyUpdatedRegion(
            0, 0, m_surface->pixelWidth(), m_surface->pixelHeight());
}

void CanvasCairo::scaleImageBuffer(uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
    int32_t sourceStride, uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
    int32_t destinationStride)
{
    // An empty side on either buffer leaves the destination as it was.
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    cairo_surface_t* from = cairo_image_surface_create_for_data(
        source, CAIRO_FORMAT_ARGB32, sourceWidth, sourceHeight, sourceStride);
    cairo_surface_t* to = cairo_image_surface_create_for_data(
        destination, CAIRO_FORMAT_ARGB32, destinationWidth, destinationHeight, destinationStride);
    cairo_t* context = cairo_create(to);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_GOOD);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(context, 0, 0, 0, 0);
    cairo_paint(context);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(from);
    cairo_matrix_t matrix;
    // Pattern matrices lead from the target to the source: 200 source pixels shrunk to 100 give a
    // factor of 2, so target x 50 reads source x 100.
    cairo_matrix_init_scale(&matrix,
        static_cast<float>(sourceWidth) / static_cast<float>(destinationWidth),
        static_cast<float>(sourceHeight) / static_cast<float>(destinationHeight));
    cairo_pattern_set_matrix(pattern, &matrix);
    // Beyond the border the edge pixels go on, so filtering there does not mix in transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(context, pattern);
    cairo_rectangle(context, 0, 0, destinationWidth, destinationHeight);
    cairo_paint(context);
    cairo_pattern_destroy(pattern);
    cairo_destroy(context);
    cairo_surface_flush(to);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
}

// State.

void CanvasCairo::clear(const Color& color)
{
    // The clip in force still limits the clear. SOURCE replaces pixels, so a half-transparent
    // colour does not blend with the old contents, and the restore brings back the state's own
    // source and operator.
    cairo_save(m_context);
    if (color.alpha) {
        cairo_set_source_rgba(m_context, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
            color.alpha / 255.0);
        cairo_set_operator(m_context, CAIRO_OPERATOR_SOURCE);
    } else {
        cairo_set_operator(m_context, CAIRO_OPERATOR_CLEAR);
    }
    cairo_paint(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::flush() { cairo_surface_flush(m_cairoSurface); }

void CanvasCairo::save()
{
    Canvas::save();
    cairo_save(m_context);
}

void CanvasCairo::restore()
{
    // The state pushed at creation is popped only by the destructor: an
    // unmatched restore must not pop cairo's base state either.
    if (stateDepth() <= 1)
        return;
    popStateAndGraphicsState();
}

void CanvasCairo::popStateAndGraphicsState()
{
    // Groups have to be closed from the inside out before cairo_restore, because cairo refuses a
    // restore that would cross an open group. A mask set within a layer's state was pushed after
    // the layer's group, so it is finished first.
    finishMask();
    if (state().layerOpen) {
        // A layer left open: drop its group.
        cairo_pattern_destroy(cairo_pop_group(m_context));
    }
    popState();
    cairo_restore(m_context);
}

// Completes what maskNativeImage began: the drawing collected in the group becomes the source and
// is painted through the mask's alpha. It does nothing without a pending mask, so every pop may
// call it.
void CanvasCairo::finishMask()
{
    CanvasState& current = state();
    if (!current.maskPattern)
        return;
    cairo_pop_group_to_source(m_context);
    cairo_matrix_t remembered;
    cairo_get_matrix(m_context, &remembered);
    // The mask was laid out in the user space of the maskNativeImage call, so cairo_mask has to
    // run under that transform; the one in force is put back afterwards.
    cairo_matrix_t maskMatrix = cairoMatrixFrom(current.maskTransform);
    cairo_set_matrix(m_context, &maskMatrix);
    cairo_mask(m_context, current.maskPattern);
    cairo_pattern_destroy(current.maskPattern);
    current.maskPattern = nullptr;
    cairo_set_matrix(m_context, &remembered);
    // Drawing that reads the mask image must be finished before the image is released.
    cairo_surface_flush(m_cairoSurface);
    if (current.releaseMaskImage && current.maskImage)
        NativeImageData::release(current.maskImage);
    current.maskImage = nullptr;
}

void CanvasCairo::scale(float sx, float sy) { cairo_scale(m_context, sx, sy); }
void CanvasCairo::rotate(float radians) { cairo_rotate(m_context, radians); }
void CanvasCairo::translate(double dx, double dy) { cairo_translate(m_context, dx, dy); }

void CanvasCairo::transform(const SkMatrix& matrix)
{
    // The new matrix acts first and the current transform after it: a translation by 10 under a
    // scale of 2 moves drawing by 20 buffer pixels.
    cairo_matrix_t applied = cairoMatrixFrom(matrix);
    cairo_transform(m_context, &applied);
}

void CanvasCairo::setMatrix(const SkMatrix& matrix)
{
    // Replaces the device scale too, so a caller who wants to go on in CSS pixels must have it in
    // the matrix.
    cairo_matrix_t replaced = cairoMatrixFrom(matrix);
    cairo_set_matrix(m_context, &replaced);
}

SkMatrix CanvasCairo::matrix() const
{
    cairo_matrix_t current;
    cairo_get_matrix(m_context, &current);
    return skMatrixFrom(current);
}

// Line style and clip.

LineCap CanvasCairo::lineCap() const
{
    switch (cairo_get_line_cap(m_context)) {
    case CAIRO_LINE_CAP_ROUND:
        return LineCapRound;
    case CAIRO_LINE_CAP_SQUARE:
        return LineCapSquare;
    default:
        return LineCapButt;
    }
}

void CanvasCairo::setLineCap(LineCap cap)
{
    // A value other than round or square counts as butt, which matches the default case of the
    // getter.
    cairo_set_line_cap(m_context,
        cap == LineCapRound        ? CAIRO_LINE_CAP_ROUND
            : cap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                   : CAIRO_LINE_CAP_BUTT);
}

LineJoin CanvasCairo::lineJoin() const
{
    switch (cairo_get_line_join(m_context)) {
    case CAIRO_LINE_JOIN_ROUND:
        return LineJoinRound;
    case CAIRO_LINE_JOIN_BEVEL:
        return LineJoinBevel;
    default:
        return LineJoinMiter;
    }
}

void CanvasCairo::setLineJoin(LineJoin join)
{
    cairo_set_line_join(m_context,
        join == LineJoinRound       ? CAIRO_LINE_JOIN_ROUND
            : join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                    : CAIRO_LINE_JOIN_MITER);
}

float CanvasCairo::miterLimit() const
{
    return static_cast<float>(cairo_get_miter_limit(m_context));
}
void CanvasCairo::setMiterLimit(float limit) { cairo_set_miter_limit(m_context, limit); }

namespace {

    // Clipping to a shape of its own must not eat the current path, which
    // painters keep building across clips.
    class SavedPath {
    public:
        // cairo_save does not cover the path, so it is copied here and put back by the destructor.
        // The copy is in user coordinates: the transform at destruction has to equal the one at
        // construction, or the path comes back elsewhere.
        explicit SavedPath(cairo_t* context)
            : m_context(context)
            , m_path(cairo_has_current_point(context) ? cairo_copy_path(context) : nullptr)
        {
            cairo_new_path(context);
        }
        ~SavedPath()
        {
            // Without a current point nothing was copied, and the path stays empty, as cairo_clip
            // left it.
            if (!m_path)
                return;
            cairo_new_path(m_context);
            cairo_append_path(m_context, m_path);
            cairo_path_destroy(m_path);
        }

    private:
        cairo_t* m_context;
        cairo_path_t* m_path;
    };

} // namespace

void CanvasCairo::clipRect(const FloatRect& rect)
{
    SavedPath path(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(m_context);
}

// Clips to whole buffer pixels, so the edges are not antialiased. The answer is in buffer pixels
// as well, not in user space.
LayoutRect CanvasCairo::clipRect(const LayoutRect& rect)
{
    // An empty rectangle still has to shut out all drawing; a bare return would leave the old clip
    // in force.
    if (rect.isEmpty()) {
        clipRect(FloatRect { 0, 0, 0, 0 });
        return LayoutRect();
    }
    double x1 = rect.x.toFloat();
    double y1 = rect.y.toFloat();
    double x2 = rect.maxX().toFloat();
    double y2 = rect.maxY().toFloat();
    cairo_user_to_device(m_context, &x1, &y1);
    cairo_user_to_device(m_context, &x2, &y2);
    double width = static_cast<double>(m_width);
    double height = static_cast<double>(m_height);
    // Sorts the two ends, which a mirrored axis swaps, rounds outward and clamps to the buffer. At
    // a factor of 2, 10.25 to 20.5 maps to 20.5 to 41 and becomes 20 to 41; in a buffer 30 wide it
    // ends at 30. A span wholly outside the buffer shrinks to zero length.
    auto clampSpan = [](double low, double high, double limit, double& start, double& end) {
        start = std::floor(std::min(low, high));
        end = std::ceil(std::max(low, high));
        start = std::min(std::max(start, 0.0), limit);
        end = std::min(std::max(end, start), limit);
    };
    double left, right, top, bottom;
    clampSpan(x1, x2, width, left, right);
    clampSpan(y1, y2, height, top, bottom);
    SavedPath path(m_context);
    cairo_matrix_t remembered;
    cairo_get_matrix(m_context, &remembered);
    // The corners are buffer pixels already, so the path is built without a transform.
    cairo_identity_matrix(m_context);
    cairo_move_to(m_context, left, top);
    cairo_line_to(m_context, right, top);
    cairo_line_to(m_context, right, bottom);
    cairo_line_to(m_context, left, bottom);
    cairo_close_path(m_context);
    cairo_clip(m_context);
    // Has to happen before the function ends, since the destructor of path then appends the saved
    // path in user coordinates.
    cairo_set_matrix(m_context, &remembered);
    return LayoutRect { saturatedLayoutUnit(left), saturatedLayoutUnit(top),
        saturatedLayoutUnit(right - left), saturatedLayoutUnit(bottom - top) };
}

void CanvasCairo::undoDeviceScaleFactor()
{
    // Multiplies the transform and does not reset it, so moves and scales made since creation
    // stay. At a factor of 2 this scales by 0.5.
    float factor = deviceScaleFactor();
    cairo_scale(m_context, 1 / factor, 1 / factor);
}

void CanvasCairo::resetClipAndMatrix(bool applyDeviceScale)
{
    // Opens the clip to the whole target, also past clips made in outer states; the next restore
    // brings back the clip that was saved.
    cairo_reset_clip(m_context);
    resetMatrix(applyDeviceScale);
}

void CanvasCairo::resetClip() { cairo_reset_clip(m_context); }

void CanvasCairo::resetMatrix(bool applyDeviceScale)
{
    cairo_identity_matrix(m_context);
    // Without the device scale one unit is one buffer pixel.
    if (applyDeviceScale)
        scale(deviceScaleFactor(), deviceScaleFactor());
}

// Paints and layers.

cairo_operator_t CanvasCairo::cairoOperatorFor(int32_t compositeOperator, int32_t blendMode)
{
    // A blend mode takes precedence over the composite operator. Modes 1 to 15 fall on cairo's
    // consecutive blend operators: 1 + 13 = 14 is CAIRO_OPERATOR_MULTIPLY and 15 + 13 = 28 is
    // CAIRO_OPERATOR_HSL_LUMINOSITY. Larger values paint with plain OVER.
    if (blendMode > 15)
        return CAIRO_OPERATOR_OVER;
    if (blendMode >= 1)
        return static_cast<cairo_operator_t>(blendMode + 13);
    // Indexed by the composite operator's value, so the order of the entries must not change.
    // Values outside 0 to 11 fall through to SOURCE.
    static const cairo_operator_t operators[] = { CAIRO_OPERATOR_CLEAR, CAIRO_OPERATOR_SOURCE,
        CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_DEST_OVER, CAIRO_OPERATOR_IN, CAIRO_OPERATOR_DEST_IN,
        CAIRO_OPERATOR_OUT, CAIRO_OPERATOR_DEST_OUT, CAIRO_OPERATOR_ATOP, CAIRO_OPERATOR_DEST_ATOP,
        CAIRO_OPERATOR_XOR, CAIRO_OPERATOR_ADD };
    if (compositeOperator >= 0 && compositeOperator <= 11)
        return operators[compositeOperator];
    return CAIRO_OPERATOR_SOURCE;
}

void CanvasCairo::setCompositeOperation(CompositeOperator compositeOperator, BlendMode blendMode)
{
    // The stored values serve the getters, while painting goes by the operator set on the context.
    // Both return to their old values when the state is popped.
    state().compositeOperator = compositeOperator;
    state().blendMode = blendMode;
    cairo_set_operator(m_context, cairoOperatorFor(compositeOperator, blendMode));
}

void CanvasCairo::beginLayer(const FloatRect& clip, float opacity)
{
    // The layer gets a state of its own, so its clip and opacity vanish with the restore in
    // endLayer. The clip is set before the group is pushed, which keeps the group to the clipped
    // area.
    save();
    clipRect(clip);
    // The negated test sends NaN to 0 along with negative values; 1.5 becomes 1.
    state().layerOpacity = !(opacity > 0) ? 0 : std::min(opacity, 1.0f);
    cairo_push_group(m_context);
    state().layerOpen = true;
}

void CanvasCairo::endLayer()
{
    // Without an open layer there is no group to pop, and popping one regardless would put the
    // context into an error state.
    if (!state().layerOpen || stateDepth() <= 1)
        return;
    // Cleared before the restore, which would otherwise take the layer for one left open and pop a
    // second group.
    state().layerOpen = false;
    cairo_pop_group_to_source(m_context);
    cairo_paint_with_alpha(m_context, state().layerOpacity);
    restore();
}

// Makes an ellipse of a circular gradient by shrinking the shorter axis: 200 wide and 50 high
// scales y by 0.25. Equal sides need no scale, and a zero height counts as no ellipse. The source
// must be set after this call, because cairo ties a pattern to the user space in force when it is
// set.
void CanvasCairo::applyGradientEllipse(const GradientDescription* description)
{
    if (!description || description->ellipseHeight == 0)
        return;
    float width = description->ellipseWidth;
    float height = description->ellipseHeight;
    if (height == width)
        return;
    double ratio = height < width ? height / width : width / height;
    // A flat ellipse (a zero side) is drawn as a very thin one: a zero
    // scale, or one so strong that pixman cannot hold the pattern's matrix,
    // puts the context into an error state that stops all later drawing.
    const double thinnest = 1e-3;
    // The negated comparison also catches NaN. A width of 0 with a height of 50 gives a ratio of
    // 0, which becomes 0.001; a small negative ratio keeps its sign.
    if (!(std::fabs(ratio) >= thinnest))
        ratio = ratio < 0 ? -thinnest : thinnest;
    if (height < width)
        cairo_scale(m_context, 1, ratio);
    else
        cairo_scale(m_context, ratio, 1);
}

// Loads the fill or the stroke style into the context. Both share cairo's one source, so this has
// to run before each paint. It can also scale the transform or narrow the clip; the rectangle
// painters confine that between cairo_save and cairo_restore.
void CanvasCairo::applyPaintStyle(bool forStroke)
{
    // Until the flag is set, painting uses the source the context already has.
    if (!m_paintDirty)
        return;
    const CanvasState& current = state();
    CanvasPaintStyle* style = forStroke ? current.strokeStyle : current.fillStyle;
    if (!style)
        return;
    if (style->kind == CanvasPaintStyle::KindColor) {
        const Color& color = style->color;
        // The global alpha multiplies the colour's own: an alpha of 128 under a global alpha of
        // 0.5 paints at about 0.25.
        cairo_set_source_rgba(m_context, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
            color.alpha / 255.0 * current.globalAlpha);
        return;
    }
    if (style->kind != CanvasPaintStyle::KindObject || !style->source)
        return;
    if (style->subKind == CanvasPaintStyle::SubKindGradient) {
        // The shared pointer keeps the gradient alive while its pattern is handed over; after that
        // cairo holds a reference of its own.
        std::shared_ptr<NativeGradient> gradient = style->source->gradient();
        auto* cairoGradient = static_cast<NativeGradientCairo*>(gradient.get());
        if (!cairoGradient || !cairoGradient->pattern())
            return;
        applyGradientEllipse(cairoGradient->description());
        cairo_set_source(m_context, cairoGradient->pattern());
        return;
    }
    if (style->subKind != CanvasPaintStyle::SubKindPattern)
        return;
    std::shared_ptr<NativePattern> pattern = style->source->pattern();
    auto* cairoPattern = static_cast<NativePatternCairo*>(pattern.get());
    if (!cairoPattern || !cairoPattern->image() || !cairoPattern->pattern())
        return;
    // The filter belongs to the pattern and not to the context, so the current state's smoothing
    // settings are applied at each use.
    setFilter(cairoPattern->pattern(),
        toImageFilterQuality(current.imageSmoothingEnabled,
            static_cast<ImageSmoothingQuality>(current.imageSmoothingQuality)));
    cairo_set_source(m_context, cairoPattern->pattern());
    if (cairoPattern->repeatX() && cairoPattern->repeatY())
        return;
    // Limit the drawing to the band the pattern repeats in.
    cairo_path_t* path = cairo_copy_path(m_context);
    // The path about to be painted was copied because cairo_clip would take it into the clip and
    // then discard it. It is appended again once the band is clipped.
    cairo_new_path(m_context);
    double x1, y1, x2, y2;
    cairo_clip_extents(m_context, &x1, &y1, &x2, &y2);
    double imageWidth = static_cast<double>(cairoPattern->imageWidth());
    double imageHeight = static_cast<double>(cairoPattern->imageHeight());
    // A 20 x 10 image repeated along x gets a band as wide as the clip and 10 units high, starting
    // at y 0. With no repetition one 20 x 10 cell at the origin is left.
    if (cairoPattern->repeatX())
        cairo_rectangle(m_context, x1, 0, x2 - x1, imageHeight);
    else if (cairoPattern->repeatY())
        cairo_rectangle(m_context, 0, y1, imageWidth, y2 - y1);
    else
        cairo_rectangle(m_context, 0, 0, imageWidth, imageHeight);
    cairo_clip(m_context);
    cairo_append_path(m_context, path);
    cairo_path_destroy(path);
}

void CanvasCairo::applyDash()
{
    // cairo takes the lengths and the offset in one call, so both setters end here. An empty array
    // passes the test for zeros too and turns dashing off.
    const LineDashArray& dash = state().lineDash;
    bool allZero = std::all_of(dash.begin(), dash.end(), [](double length) { return length == 0; });
    if (allZero) {
        cairo_set_dash(m_context, nullptr, 0, 0);
        return;
    }
    // Negative or non-finite lengths would put the whole context into an
    // error state; the 2D API refuses them, so they never get here from it.
    bool valid = std::all_of(dash.begin(), dash.end(),
        [](double length) { return std::isfinite(length) && length >= 0; });
    // With an invalid array the context keeps the dash it had.
    if (valid)
        cairo_set_dash(
            m_context, dash.data(), static_cast<int>(dash.size()), state().lineDashOffset);
}

void CanvasCairo::setLineDash(const std::vector<double>& dash)
{
    state().lineDash.assign(dash.begin(), dash.end());
    applyDash();
}

void CanvasCairo::setLineDashOffset(double offset)
{
    state().lineDashOffset = offset;
    applyDash();
}

// Rectangles and gradients.

void CanvasCairo::fillRectWithoutShadow(const FloatRect& rect)
{
    // Confines the paint's scale or clip to this rectangle. The paint is set before the
    // translation, so a pattern or gradient stays anchored in user space and does not move along
    // with the rectangle.
    cairo_save(m_context);
    applyPaintStyle(false);
    cairo_translate(m_context, rect.x, rect.y);
    cairo_rectangle(m_context, 0, 0, rect.width, rect.height);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::strokeRectWithoutShadow(const FloatRect& rect)
{
    cairo_save(m_context);
    applyPaintStyle(true);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::clearRect(const FloatRect& rect)
{
    if (!isVisible())
        return;
    cairo_save(m_context);
    // With SOURCE the transparent colour replaces the pixels, where OVER would leave them
    // unchanged. The clip still applies; the state's composite operator and global alpha do not.
    cairo_set_source_rgba(m_context, 0, 0, 0, 0);
    cairo_set_operator(m_context, CAIRO_OPERATOR_SOURCE);
    cairo_translate(m_context, rect.x, rect.y);
    cairo_rectangle(m_context, 0, 0, rect.width, rect.height);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::fillRectWithGradient(const FloatRect& rect, NativeGradient* gradient)
{
    auto* cairoGradient = static_cast<NativeGradientCairo*>(gradient);
    if (!isVisible() || !cairoGradient || !cairoGradient->pattern())
        return;
    // The given gradient takes the place of the state's fill style for this one fill, and the
    // global alpha has no part in it.
    cairo_save(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_set_source(m_context, cairoGradient->pattern());
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::fillRectWithEllipticalGradient(
    const FloatRect& rect, const GradientDescription& description, NativeGradient* gradient)
{
    auto* cairoGradient = static_cast<NativeGradientCairo*>(gradient);
    if (!isVisible() || !cairoGradient || !cairoGradient->pattern())
        return;
    cairo_save(m_context);
    // Clipped before the ellipse scale, so the limit keeps the rectangle's true size. The
    // rectangle is added a second time because cairo_clip uses up the path.
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    applyGradientEllipse(&description);
    // Under the ellipse scale this circle of radius r1 is drawn as an ellipse, and the source set
    // next is stretched in the same way.
    cairo_arc(m_context, description.x1, description.y1, description.r1, 0, 2 * M_PI);
    cairo_set_source(m_context, cairoGradient->pattern());
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::mapPoint(LayoutPoint& point) const
{
    // The result is in buffer pixels: at a device scale of 2 and with no other transform, (3, 4)
    // becomes (6, 8).
    double x = point.x.toFloat();
    double y = point.y.toFloat();
    cairo_user_to_device(m_context, &x, &y);
    point = LayoutPoint { saturatedLayoutUnit(x), saturatedLayoutUnit(y) };
}

bool CanvasCairo::clipBounds(FloatRect& bounds) const
{
    // Under a rotation this is the upright box around the clip, which can be larger than the clip
    // itself.
    double x1, y1, x2, y2;
    cairo_clip_extents(m_context, &x1, &y1, &x2, &y2);
    bounds = FloatRect { static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
        static_cast<float>(y2 - y1) };
    return true;
}

bool CanvasCairo::canRejectPainting(const LayoutRect& rect)
{
    double x1, y1, x2, y2;
    cairo_clip_extents(m_context, &x1, &y1, &x2, &y2);
    LayoutRect clip { saturatedLayoutUnit(x1), saturatedLayoutUnit(y1),
        saturatedLayoutUnit(x2 - x1), saturatedLayoutUnit(y2 - y1) };
    // Spans are half-open: a clip from 0 to 100 and a rectangle starting at 100 touch without
    // overlapping, so the painting can be rejected. An empty rectangle inside the clip counts as
    // overlapping and is not rejected.
    auto overlaps
        = [](LayoutUnit start, LayoutUnit size, LayoutUnit otherStart, LayoutUnit otherSize) {
              return (start >= otherStart && start < otherStart + otherSize)
                  || (otherStart >= start && otherStart < start + size);
          };
    return !(overlaps(clip.x, clip.width, rect.x, rect.width)
        && overlaps(clip.y, clip.height, rect.y, rect.height));
}

// Paths.

void CanvasCairo::beginPath() { cairo_new_path(m_context); }
void CanvasCairo::closePath() { cairo_close_path(m_context); }
void CanvasCairo::moveTo(float x, float y) { cairo_move_to(m_context, x, y); }
void CanvasCairo::lineTo(float x, float y) { cairo_line_to(m_context, x, y); }

void CanvasCairo::referencePath(Path* path)
{
    // A null path leaves the current path empty: a fill or stroke after it draws nothing, and a
    // clip lets nothing through.
    cairo_new_path(m_context);
    if (!path)
        return;
    // The copy belongs to this method. Appending duplicates its segments under the current
    // transform, so it can be freed right away.
    cairo_path_t* copy = static_cast<PathCairo*>(path)->copyCairoPath();
    cairo_append_path(m_context, copy);
    cairo_path_destroy(copy);
}

void CanvasCairo::curveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    cairo_curve_to(m_context, x1, y1, x2, y2, x3, y3);
}

void CanvasCairo::quadraticCurveTo(float cx, float cy, float x, float y)
{
    // cairo has cubic curves, so each control point is set two thirds of the way from an end to
    // (cx, cy). From (0, 0) by (30, 60) to (60, 0) they are (20, 40) and (40, 40).
    double x0 = 0, y0 = 0;
    if (cairo_has_current_point(m_context))
        cairo_get_current_point(m_context, &x0, &y0);
    cairo_curve_to(m_context, x0 / 3 + 2.0 * cx / 3, y0 / 3 + 2.0 * cy / 3, x / 3.0 + 2.0 * cx / 3,
        y / 3.0 + 2.0 * cy / 3, x, y);
}

void CanvasCairo::arc(float cx, float cy, float radius, float startAngle, float endAngle)
{
    // Runs through growing angles; cairo raises an end below the start by full turns, so 3π/2 to 0
    // is the quarter up to 2π. An existing current point is joined to the arc's start by a line.
    cairo_arc(m_context, cx, cy, radius, startAngle, endAngle);
}

void CanvasCairo::arcNegative(float cx, float cy, float radius, float startAngle, float endAngle)
{
    // Runs through falling angles: 0 to 3π/2 lowers the end to -π/2 and draws a quarter turn.
    cairo_arc_negative(m_context, cx, cy, radius, startAngle, endAngle);
}

// Serves the four painters of the current path. It draws no shadow, which fillPath and strokePath
// add for a path of their own. Unless preserve is set, cairo empties the path after painting, so
// the next shape starts afresh.
void CanvasCairo::paintPath(bool forStroke, bool preserve)
{
    if (!isVisible()) {
        // The path stays, closed, for a later paint.
        if (!preserve)
            cairo_close_path(m_context);
        return;
    }
    applyPaintStyle(forStroke);
    if (forStroke)
        preserve ? cairo_stroke_preserve(m_context) : cairo_stroke(m_context);
    else
        preserve ? cairo_fill_preserve(m_context) : cairo_fill(m_context);
}

void CanvasCairo::stroke() { paintPath(true, false); }

void CanvasCairo::strokePreserve() { paintPath(true, true); }

void CanvasCairo::strokePath(Path* path)
{
    // Tested ahead of the shadow, so a hidden shape casts none. The shadow is drawn first and the
    // stroke then lies over it.
    if (!isVisible())
        return;
    if (wantsShadow())
        drawPathShadow(path, false);
    strokePathWithoutShadow(path);
}

void CanvasCairo::setFillRule(bool nonZero)
{
    cairo_set_fill_rule(m_context, nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void CanvasCairo::fill() { paintPath(false, false); }

void CanvasCairo::fillPreserve() { paintPath(false, true); }

void CanvasCairo::fillPath(Path* path)
{
    if (!isVisible())
        return;
    if (wantsShadow())
        drawPathShadow(path, true);
    fillPathWithoutShadow(path);
}

void CanvasCairo::clipPath() { cairo_clip(m_context); }

void CanvasCairo::clipPath(Path* path)
{
    // Replaces the current path, and the clip then empties it; clipRect, by contrast, gives the
    // old path back.
    referencePath(path);
    clipPath();
}

void CanvasCairo::clipPathPreserve() { cairo_clip_preserve(m_context); }
float CanvasCairo::lineWidth() const { return static_cast<float>(cairo_get_line_width(m_context)); }
void CanvasCairo::setLineWidth(float width) { cairo_set_line_width(m_context, width); }
void CanvasCairo::setNeedsNoneAntialias() { cairo_set_antialias(m_context, CAIRO_ANTIALIAS_NONE); }
void CanvasCairo::setNeedsFastAntialias() { cairo_set_antialias(m_context, CAIRO_ANTIALIAS_FAST); }
void CanvasCairo::setNeedsGoodQualityAntialias()
{
    cairo_set_antialias(m_context, CAIRO_ANTIALIAS_GOOD);
}

void CanvasCairo::markDirtyRect(const FloatRect& rect)
{
    // The rectangle is in buffer pixels and its fractions are cut off, 10.9 to 10, so pass whole
    // pixels. Code that writes to the buffer has to call flush before writing and this method
    // afterwards, or cairo may work from stale contents.
    cairo_surface_mark_dirty_rectangle(m_cairoSurface, static_cast<int>(rect.x),
        static_cast<int>(rect.y), static_cast<int>(rect.width), static_cast<int>(rect.height));
}

void CanvasCairo::maskNativeImage(
    NativeImageData* image, const FloatRect& rect, bool releaseAtRestore)
{
    cairo_surface_t* surface = image ? image->unwrap() : nullptr;
    // The sides are divisors in the placement below, so a zero one ends here, before the state is
    // touched.
    if (!surface || rect.width == 0 || rect.height == 0)
        return;
    CanvasState& current = state();
    if (current.maskPattern) {
        // One mask per state: a second one needs a state of its own.
        return;
    }
    current.maskImage = image;
    current.maskPattern = cairo_pattern_create_for_surface(surface);
    current.releaseMaskImage = releaseAtRestore;
    // Remembered so that later transforms in this state do not move the mask.
    current.maskTransform = matrix();
    // Lay the mask over rect: move rect's origin to the mask's origin, then
    // scale the rectangle onto the image.
    cairo_matrix_t placement;
    // For a 50 x 50 image over a rectangle at (10, 20) of 100 x 100 the factor is 0.5: user point
    // (60, 70) moves to (50, 50) and reads image pixel (25, 25).
    cairo_matrix_init_scale(&placement, image->width() / static_cast<double>(rect.width),
        image->height() / static_cast<double>(rect.height));
    cairo_matrix_translate(&placement, -rect.x, -rect.y);
    cairo_pattern_set_matrix(current.maskPattern, &placement);
    // The clip limits both the group and the later compositing to the rectangle. The group stays
    // open until finishMask pops it.
    clipRect(rect);
    cairo_push_group(m_context);
}

void CanvasCairo::fillPathWithoutShadow(Path* path)
{
    // Going through fill brings in the visibility test and the fill style, and leaves the current
    // path empty once painted.
    referencePath(path);
    fill();
}

void CanvasCairo::strokePathWithoutShadow(Path* path)
{
    referencePath(path);
    stroke();
}

// Images.

void CanvasCairo::setFilter(cairo_pattern_t* pattern, ImageFilterQuality quality) const
{
    switch (quality) {
    case FilterNearest:
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        break;
    case FilterHigh:
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GAUSSIAN);
        break;
    case FilterDefault:
        // Without the bilinear flag given at creation, the default follows the antialias mode, so
        // setNeedsFastAntialias also selects the faster image filter.
        if (m_bilinearFiltering) {
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        } else {
            cairo_antialias_t antialias = cairo_get_antialias(m_context);
            bool good = antialias == CAIRO_ANTIALIAS_GOOD || antialias == CAIRO_ANTIALIAS_BEST;
            cairo_pattern_set_filter(pattern, good ? CAIRO_FILTER_GOOD : CAIRO_FILTER_FAST);
        }
        break;
    }
}

// cairo_fill takes no alpha, so the rectangle becomes a clip that is painted with one. The clip
// also ends the pattern's padding or repetition at the rectangle's edge, and it lasts until the
// caller's cairo_restore. Callers move the origin to the destination's corner first, because the
// pattern is fixed to the user space of this call.
void CanvasCairo::paintClipped(cairo_pattern_t* pattern, double width, double height)
{
    cairo_set_source(m_context, pattern);
    cairo_rectangle(m_context, 0, 0, width, height);
    cairo_clip(m_context);
    cairo_paint_with_alpha(m_context, state().layerOpacity * state().globalAlpha);
}

namespace {

    // Gives the pattern its matrix when cairo can use both. A matrix that
    // cannot be inverted (an empty source, a zero scale, a non-finite value),
    // one that shrinks the image more than pixman's 16.16 fixed-point matrix
    // holds (device pixels to image pixels above 32767), or a pattern over a
    // surface cairo refused (a negative piece) would put the pattern or the
    // context it is painted with into an error state, in which the canvas
    // draws nothing ever again.
    bool setUsablePatternMatrix(
        cairo_t* context, cairo_pattern_t* pattern, const cairo_matrix_t& matrix)
    {
        cairo_matrix_t inverse = matrix;
        if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
            return false;
        cairo_matrix_t toDevice;
        cairo_get_matrix(context, &toDevice);
        cairo_matrix_t fromDevice = toDevice;
        if (cairo_matrix_invert(&fromDevice) != CAIRO_STATUS_SUCCESS)
            return false;
        cairo_matrix_t deviceToImage;
        // Leads from the device to user space and on to the image. An image 40000 pixels wide on
        // one unit gives 40000 at a device scale of 1 and is refused; at a scale of 2 it gives
        // 20000 and passes.
        cairo_matrix_multiply(&deviceToImage, &fromDevice, &matrix);
        const double limit = 32767;
        const double entries[]
            = { deviceToImage.xx, deviceToImage.yx, deviceToImage.xy, deviceToImage.yy };
        for (double entry : entries) {
            // Written as a negation so that NaN is refused as well.
            if (!(std::fabs(entry) < limit))
                return false;
        }
        cairo_pattern_set_matrix(pattern, &matrix);
        // A pattern made over a refused surface carries that error, which shows here before the
        // context is touched.
        return cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS;
    }

} // namespace

void CanvasCairo::paintStretched(cairo_surface_t* surface, double sourceWidth, double sourceHeight,
    const FloatRect& destination, ImageFilterQuality quality)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t matrix;
    // Leads from destination units to source pixels: 200 pixels over 100 units give 2. Callers
    // have to exclude zero sides, which are divisors here.
    cairo_matrix_init_scale(
        &matrix, sourceWidth / destination.width, sourceHeight / destination.height);
    if (setUsablePatternMatrix(m_context, pattern, matrix)) {
        // Moving the origin after the check does not upset it: the check looks at the scale and
        // skew entries, which a translation leaves alone.
        cairo_translate(m_context, destination.x, destination.y);
        setFilter(pattern, quality);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        paintClipped(pattern, destination.width, destination.height);
    }
    cairo_pattern_destroy(pattern);
}

void CanvasCairo::drawImageWithoutShadow(
    NativeImageData* image, const FloatRect& destination, ImageFilterQuality quality)
{
    if (!image || destination.width == 0 || destination.height == 0)
        return;
    cairo_surface_t* surface = imageSurfaceOf(image);
    if (!surface)
        return;
    cairo_save(m_context);
    paintStretched(surface, static_cast<double>(image->width()),
        static_cast<double>(image->height()), destination, quality);
    cairo_surface_destroy(surface);
    cairo_restore(m_context);
}

void CanvasCairo::drawImagePieceWithoutShadow(NativeImageData* image, const FloatRect& source,
    const FloatRect& destination, const ImageDrawParams& params, ImageFilterQuality quality)
{
    if (!image)
        return;
    cairo_surface_t* surface = imageSurfaceOf(image);
    if (!surface)
        return;
    if (surface == m_cairoSurface) {
        // Drawing a canvas onto itself reads a copy, never the pixels being
        // written.
        cairo_surface_t* copy = snapshotSurface(surface);
        cairo_surface_destroy(surface);
        surface = copy;
    }
    bool whole = source.x == 0 && source.y == 0 && source.width == image->width()
        && source.height == image->height();
    // A piece becomes a surface of its own, so that padding and repetition stop at its edges and
    // do not take in neighbouring pixels of the image. The new surface holds its parent, so the
    // reference taken here can go.
    if (!whole) {
        cairo_surface_t* piece = cairo_surface_create_for_rectangle(
            surface, source.x, source.y, source.width, source.height);
        cairo_surface_destroy(surface);
        surface = piece;
    }
    cairo_save(m_context);
    if (params.repeatX == 0 && params.repeatY == 0) {
        if (destination.width != 0 && destination.height != 0)
            paintStretched(surface, source.width, source.height, destination, quality);
    } else if (isVisible()) {
        // The params' scale counts source pixels per user unit: 60 source pixels at a scale of 2
        // make a tile 30 units wide.
        double tileWidth = source.width / params.scaleX;
        double tileHeight = source.height / params.scaleY;
        double scaleX = params.scaleX;
        double scaleY = params.scaleY;
        double offsetX = 0, offsetY = 0;
        auto placeAxis
            = [](int32_t mode, double extent, double tile, double& offset, double& scale) {
                  // Mode 1 centres one tile: for an extent of 100 and a tile of 30 the offset is
                  // 35, and repetition fills both sides.
                  if (mode == 1) {
                      offset = (extent - tile) * 0.5;
                  } else if (mode == 2 && tile != 0) {
                      // Mode 2 resizes the tiles so that a whole number fits. For an extent of
                      // 100, a tile of 30 and a scale of 2 the count is 3 and the scale 2 * 30 * 3
                      // / 100 = 1.8, which makes tiles of 33.3 units. A tile larger than the
                      // extent counts as one and shrinks to fit.
                      double count = std::max(1.0, std::trunc(extent / tile));
                      scale = scale * tile * count / extent;
                  }
              };
        placeAxis(params.repeatX, destination.width, tileWidth, offsetX, scaleX);
        placeAxis(params.repeatY, destination.height, tileHeight, offsetY, scaleY);
        // A zero extent in mode 2 makes the scale infinite, which is caught here together with
        // empty tiles.
        if (tileWidth != 0 && tileHeight != 0 && std::isfinite(scaleX) && std::isfinite(scaleY)) {
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
            cairo_matrix_t matrix;
            cairo_matrix_init_scale(&matrix, scaleX, scaleY);
            // This translation acts before the scale, so the point at the offset reads the image's
            // origin.
            cairo_matrix_translate(&matrix, -offsetX, -offsetY);
            if (setUsablePatternMatrix(m_context, pattern, matrix)) {
                setFilter(pattern, quality);
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                cairo_translate(m_context, destination.x, destination.y);
                paintClipped(pattern, destination.width, destination.height);
            }
            cairo_pattern_destroy(pattern);
        }
    }
    cairo_surface_destroy(surface);
    cairo_restore(m_context);
}

void CanvasCairo::drawImageTiled(NativeImageData* image, const FloatRect& area, bool repeatX,
    bool repeatY, ImageFilterQuality quality, float tileWidth, float tileHeight)
{
    // The tile sizes are divisors below, so a zero one draws nothing, as does an image without
    // pixels.
    if (!isVisible() || !image || !image->width() || !image->height() || tileWidth == 0
        || tileHeight == 0)
        return;
    cairo_surface_t* surface = imageSurfaceOf(image);
    if (!surface)
        return;
    cairo_save(m_context);
    double originX = repeatX ? 0 : area.x;
    double originY = repeatY ? 0 : area.y;
    double phaseX = repeatX ? area.x - tileWidth * std::floor(area.x / tileWidth) - tileWidth : 0;
    double phaseY
        = repeatY ? area.y - tileHeight * std::floor(area.y / tileHeight) - tileHeight : 0;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t matrix;
    // Stretches the whole image over one tile: 64 image pixels on a tile of 32 units give a factor
    // of 2. The repeat extend supplies the other tiles.
    cairo_matrix_init_scale(&matrix, image->width() / static_cast<double>(tileWidth),
        image->height() / static_cast<double>(tileHeight));
    cairo_matrix_translate(&matrix, -phaseX, -phaseY);
    if (setUsablePatternMatrix(m_context, pattern, matrix)) {
        setFilter(pattern, quality);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_translate(m_context, originX, originY);
        paintClipped(pattern, area.width, area.height);
    }
    // Drops the references taken here; the context can still hold the pattern as its source until
    // cairo_restore.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
    cairo_restore(m_context);
}

} // namespace Quendril
