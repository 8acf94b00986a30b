/*
 * Paints a stacking context into an offscreen image and draws that image back through the
 * context's filter functions. The constructor sizes the image in device pixels and swaps the
 * caller's canvas pointer to a canvas on it, so painting done through that pointer lands in the
 * image. The destructor puts the pointer back, filters the pixels in place and draws them on the
 * outer canvas. When no image is set up, painting goes straight to the outer canvas, unfiltered.
 * The pointer and the context must both outlive the object.
 */
#include "core/paint/FilterContext.h"

#include "core/layout/FrameBox.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/StackingContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/FilterFunction.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/Compositor.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// The largest width times height of the images made so far; it only grows.
uint64_t s_largestImagePixels = 0;

const FilterFunctionList* filterListOf(const StackingContext* context)
{
    const FrameBox* owner = context ? context->owner() : nullptr;
    const ComputedStyle* style = owner ? owner->style() : nullptr;
    // The hasFilter test must come first, because the rare data is dereferenced without a check.
    if (!style || !style->hasFilter())
        return nullptr;
    return static_cast<const FilterFunctionList*>(style->findRareData(RareDataKind::Filter)->record());
}

// The filtered contexts whose functions apply, the context's own first.
template<typename Visit> void forEachFilterList(const StackingContext& context, Visit visit)
{
    // The context's own list applies whenever it exists, while an ancestor's list also needs
    // hasEffectiveFilter on its owner's style.
    for (const StackingContext* up = &context; up; up = up->parent()) {
        if (const FilterFunctionList* list = filterListOf(up)) {
            if (up == &context || (up->owner()->style() && up->owner()->style()->hasEffectiveFilter()))
                visit(*list);
        }
    }
}

// The bounds of a rectangle mapped by the matrix.
FloatRect filterMappedBounds(const SkMatrix& matrix, const FloatRect& rect)
{
    SkRect mapped = SkRect::MakeXYWH(rect.x, rect.y, rect.width, rect.height);
    matrix.mapRect(&mapped);
    return { mapped.fLeft, mapped.fTop, mapped.width(), mapped.height() };
}

FloatRect filterIntersect(const FloatRect& a, const FloatRect& b)
{
    float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that only touch count as empty: x from 0 to 10 against x from 10 to 15 gives left
    // 10 and right 10.
    if (!(left < right && top < bottom))
        return { 0, 0, 0, 0 };
    return { left, top, right - left, bottom - top };
}

} // namespace

float FilterContext::marginOf(const StackingContext& context)
{
    float margin = 0;
    forEachFilterList(context, [&margin](const FilterFunctionList& list) {
        Length radius;
        // Lists do not add up here; the largest margin wins. A radius of 10 gives 36, and a radius
        // of 200 gives 720, which is cut to 500.
        if (FilterFunctions::blurRadius(list, radius))
            margin = std::max(margin, 2 * 1.8f * radius.value());
    });
    return std::min(margin, 500.0f);
}

namespace {

// Each blur function's radius (pixels) of the lists that apply.
template<typename Visit> void forEachBlurRadius(const StackingContext& context, Visit visit)
{
    forEachFilterList(context, [&visit](const FilterFunctionList& list) {
        for (const FilterFunction* function : list) {
            if (function->kind() != FilterBlur)
                continue;
            // The cast is valid only after the kind check. Zero, negative and non-finite radii are
            // left out so that they cannot spoil the sums built on this.
            float radius = static_cast<const BlurFilterFunction*>(function)->radius().value();
            if (radius > 0 && std::isfinite(radius))
                visit(radius);
        }
    });
}

constexpr float kLargestBlurReach = 500;

} // namespace

double FilterContext::blurVarianceOf(const StackingContext& context)
{
    // Blurs applied one after another add their variances, so the sum describes a single blur of
    // equal spread.
    double variance = 0;
    forEachBlurRadius(context, [&variance](float radius) { variance += ShadowBlur::variance(radius); });
    return variance;
}

float FilterContext::blurReachOf(const StackingContext& context)
{
    // Takes the larger of two estimates, the summed reach of the separate box blurs and the
    // compositor's reach for one blur of the combined variance. Sums of 40.2 and 38 give 41 after
    // rounding up.
    double boxes = 0;
    forEachBlurRadius(context, [&boxes](float radius) { boxes += ShadowBlur::reach(radius); });
    float compositor = Compositor::blurReach(Compositor::blurRadiusForVariance(blurVarianceOf(context)));
    double reach = std::max(boxes, static_cast<double>(compositor));
    return static_cast<float>(std::min(std::ceil(reach), static_cast<double>(kLargestBlurReach)));
}

uint64_t FilterContext::largestImagePixels() { return s_largestImagePixels; }

FilterContext::FilterContext(Canvas*& current, StackingContext& context, bool active)
    : m_current(current)
    , m_context(context)
{
    if (!active || !current)
        return;
    Canvas& outer = *current;
    float margin = std::ceil(marginOf(context));
    // In device pixels: what the clip lets show of the owner's painting,
    // grown by the margin.
    SkMatrix matrix = outer.matrix();
    // Turns the margin into device pixels: a margin of 36 at scale 2 grows the area by 72 on each
    // side.
    float scale = std::max(std::fabs(matrix.getScaleX()), std::fabs(matrix.getScaleY()));
    scale = scale > 0 ? scale : 1.0f;
    FloatRect painted = filterMappedBounds(matrix, toFloatRect(visualOverflowRect(*context.owner())));
    FloatRect clip;
    if (outer.clipBounds(clip))
        painted = filterIntersect(painted, filterMappedBounds(matrix, clip));
    if (painted.width <= 0 || painted.height <= 0)
        return;
    float grow = margin * scale;
    // Rounding outwards gives the image whole pixels that line up with the outer canvas. With x
    // 10.4, width 20.3 and grow 4, left is 6, right is 35 and the width is 29.
    float left = std::floor(painted.x - grow), top = std::floor(painted.y - grow);
    float right = std::ceil(painted.x + painted.width + grow), bottom = std::ceil(painted.y + painted.height + grow);
    double width = static_cast<double>(right) - left, height = static_cast<double>(bottom) - top;
    // Beyond cairo's image side, or refused by the allocator: no filter.
    if (width > 32767 || height > 32767)
        return;
    auto* image = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(width), static_cast<size_t>(height));
    if (!image) {
        QUENDRIL_LOG_WARN("no memory for a filter image of %.0fx%.0f: painted without its filter", width, height);
        return;
    }
    s_largestImagePixels = std::max<uint64_t>(s_largestImagePixels, static_cast<uint64_t>(width * height));
    CanvasCairo* canvas = CanvasCairo::createForNativeImageData(1.0f, image);
    if (!canvas) {
        // Without a canvas nothing takes over the image, so it is released here.
        image->releaseResources();
        return;
    }
    // The destructor takes any non-zero pixel as painted, so the image must start out empty.
    canvas->clear(Color::transparent());
    canvas->setTextDecoration(outer.textDecoration());
    // Applies the outer matrix first and the shift second: with left 100 and top 40, device point
    // (106, 50) lands on image pixel (6, 10).
    SkMatrix placed = SkMatrix::MakeTrans(-left, -top);
    placed.preConcat(matrix);
    canvas->setMatrix(placed);
    // Set only once everything has succeeded, because the destructor takes a non-null m_canvas to
    // mean that there is an image to filter and draw.
    m_outer = &outer;
    m_image = image;
    m_canvas = canvas;
    m_area = { left, top, static_cast<float>(width), static_cast<float>(height) };
    m_current = canvas;
}

FilterContext::~FilterContext()
{
    if (!m_canvas)
        return;
    // The canvas goes first, but its image stays alive until the pixels have been filtered and
    // drawn.
    Canvas::destroy(m_canvas);
    m_current = m_outer;
    auto* image = static_cast<BufferedNativeImageDataImpl*>(m_image);
    uint8_t* pixels = image->data();
    size_t stride = image->stride();
    auto width = static_cast<int32_t>(image->width()), height = static_cast<int32_t>(image->height());
    // Rows above the first painted pixel (less the blur's reach) stay as
    // they are: nothing there to filter.
    int32_t first = -1;
    for (int32_t row = 0; row < height && first < 0; ++row) {
        const auto* words = reinterpret_cast<const uint32_t*>(pixels + row * stride);
        for (int32_t column = 0; column < width; ++column) {
            if (words[column]) {
                first = row;
                break;
            }
        }
    }
    if (first >= 0) {
        // As far up as the blurs spread the first painted row (half the
        // margin falls short of the three box passes' reach).
        int32_t start = std::max(0, first - static_cast<int32_t>(blurReachOf(m_context)));
        // The functions work in place, each on the result of the one before, so their order
        // affects the outcome.
        forEachFilterList(m_context, [&](const FilterFunctionList& list) {
            for (const FilterFunction* function : list)
                function->apply(pixels + start * stride, stride, width, height - start);
        });
        m_outer->save();
        // m_area is already in device pixels, so the outer matrix must not be applied a second
        // time.
        m_outer->resetMatrix(false);
        m_outer->drawImage(image, m_area, FilterDefault);
        m_outer->restore();
    }
    image->releaseResources();
}

} // namespace Quendril
