// Box shadows: outer shadows before the background, inset ones after it.
// A shadow without blur is a filled shape; a blurred one is drawn from an
// offscreen image blurred in place, either one corner assembled as nine
// pieces or the part of the whole shape that can show: offscreen images
// never reach further than the canvas's clip plus the blur's reach, and a
// shadow whose image cannot be allocated is left out.
#include "core/dom/Document.h"
#include "core/layout/FrameBox.h"
#include "core/page/WebView.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/LengthResolution.h"
#include "core/style/ShadowData.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// Draws the shadows of a box in two passes, outer and inset, that share the helpers for resolving,
// clipping, offscreen images and caching. Each pass resolves the list into a context, walks it
// from last to first and picks a way per shadow: a direct fill, nine pieces from one corner image,
// or one larger image. An offscreen image is created, drawn on, blurred and painted in that order,
// then released or handed to the view's cache. The canvas state is saved around each painted
// shadow, so its clips and fill rule do not reach the next one.
constexpr float kMaxOuterShadowBlur = 500;

// Falls back to 1, one image pixel per CSS pixel, when the box has no document or view.
float shadowDeviceRatio(const FrameBox& box)
{
    Document* document = box.document();
    WebView* view = document ? document->webView() : nullptr;
    return view ? view->devicePixelRatio() : 1;
}

// Rectangles that merely touch count as disjoint and give the empty rectangle. The tests are
// written as negations so that a NaN edge ends there too.
FloatRect intersectRects(const FloatRect& a, const FloatRect& b)
{
    float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (!(right > left) || !(bottom > top))
        return FloatRect {};
    return { left, top, right - left, bottom - top };
}

// Grows each side by the amount, so the size grows by twice as much: x 10 and width 20 grown by 5
// become 5 and 30.
FloatRect inflateRect(const FloatRect& rect, float by)
{
    return { rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by };
}

// The part of area that can show on the canvas (user space): the clip grown
// by margin, or all of it when the canvas cannot tell its clip. Whole
// pixels, outward.
FloatRect visibleShadowPart(Canvas& canvas, const FloatRect& area, float margin)
{
    FloatRect bounds;
    FloatRect part = canvas.userClipBounds(bounds) ? intersectRects(area, inflateRect(bounds, margin)) : area;
    if (part.width <= 0 || part.height <= 0)
        return FloatRect {};
    // Rounding outward can step past the area, so the result is cut back to it; an edge is
    // therefore a whole pixel except where the area itself ends. Callers recognise the empty
    // result by its width.
    float left = std::floor(part.x), top = std::floor(part.y);
    float right = std::ceil(part.x + part.width), bottom = std::ceil(part.y + part.height);
    return intersectRects({ left, top, right - left, bottom - top }, area);
}

// An offscreen image of the size (CSS pixels) at the device ratio, cleared,
// with a canvas over it; null when it cannot be allocated.
struct ShadowOffscreenImage {
    // Owned by hand, as there is no destructor: after a successful create, each path has to end in
    // release() or in handing the image to the cache.
    BufferedNativeImageDataImpl* image { nullptr };
    // Set between create and blur; after the blur the image can no longer be drawn on through it.
    CanvasCairo* canvas { nullptr };

    bool create(float width, float height, float ratio)
    {
        // Rounded up so that a fraction of a pixel still gets its own column: 100.5 at ratio 2
        // gives 201. The limits refuse empty, NaN and huge sizes before the casts, which keeps the
        // later conversion to int32_t in range.
        double pixelsWide = std::ceil(static_cast<double>(width) * ratio);
        double pixelsHigh = std::ceil(static_cast<double>(height) * ratio);
        if (!(pixelsWide >= 1) || !(pixelsHigh >= 1) || pixelsWide > 1e9 || pixelsHigh > 1e9)
            return false;
        image = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(pixelsWide), static_cast<size_t>(pixelsHigh));
        if (!image)
            return false;
        canvas = CanvasCairo::createForNativeImageData(ratio, image);
        // On failure the image is given back at once, so the struct is empty again and callers can
        // move on without calling release().
        if (!canvas) {
            NativeImageData::release(image);
            image = nullptr;
            return false;
        }
        canvas->clear(Color::transparent());
        return true;
    }
    // Requires a successful create, since the image is used unchecked. The radius is in image
    // pixels, which is why callers multiply by the device ratio. The canvas is destroyed first
    // because the blur then rewrites the pixels directly.
    void blur(float radius)
    {
        Canvas::destroy(canvas);
        canvas = nullptr;
        ShadowBlur(image->data(), image->stride(), static_cast<int32_t>(image->width()),
            static_cast<int32_t>(image->height()))
            .process(radius);
    }
    // Works in each state the struct can be in: after a failed create, after the blur, or after
    // the image was handed over. The canvas goes before the image it draws on, and clearing both
    // pointers makes a second call harmless.
    void release()
    {
        if (canvas)
            Canvas::destroy(canvas);
        if (image)
            NativeImageData::release(image);
        canvas = nullptr;
        image = nullptr;
    }
};

// The view whose shadow-image cache serves the box: only in composite mode
// (where one rendering paints a box once per tile) and for a box with a
// node.
WebView* shadowImageCache(const FrameBox& box)
{
    // A box without a node gets no cache, so its corner images are made anew on each painting.
    Document* document = box.node() ? box.document() : nullptr;
    WebView* view = document ? document->webView() : nullptr;
    return view && view->compositeMode() ? view : nullptr;
}

// Hands a made image to the cache when one serves the box, else releases it.
void keepOrReleaseShadowImage(WebView* cache, const FrameBox& box, uint32_t index, ShadowOffscreenImage& offscreen)
{
    // When the painted image came from the cache, offscreen is empty: nothing is stored again and
    // nothing is released, so the cached image survives.
    if (cache && offscreen.image) {
        if (offscreen.canvas)
            Canvas::destroy(offscreen.canvas);
        offscreen.canvas = nullptr;
        cache->storeBoxShadowImage(&box, index, offscreen.image);
        // The cache has the image now; clearing the pointer keeps the release below from freeing
        // it.
        offscreen.image = nullptr;
    }
    offscreen.release();
}

// Filled by resolveBoxShadows and usable only after it returned true; otherwise the list pointer
// stays null, and the painters dereference it unchecked.
struct BoxShadowContext {
    ResolvedShadowList* shadows { nullptr };
    Color fallbackColor;
};

// Returns false for a box without a style, without shadows or not visible. Both painters call this
// before saving the canvas, so they can return straight away.
bool resolveBoxShadows(const FrameBox& box, BoxShadowContext& context)
{
    ComputedStyle* style = box.style();
    if (!style || style->visibility() != 0)
        return false;
    const auto* record = style->rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    if (!record || record->shadows.isEmpty())
        return false;
    ShadowList list;
    for (uint64_t i = 0; i < record->shadows.size(); ++i)
        list.push_back(record->shadows[i]);
    LengthResolutionContext lengths = lengthResolutionContextForNode(box.node(), false);
    // Without a node there are no lengths to resolve against, so null is passed instead of the
    // context.
    context.shadows = resolveShadowsForBox(list, box.node() ? &lengths : nullptr);
    context.fallbackColor = style->color();
    return true;
}

Color shadowColorOf(const ResolvedShadow& shadow, const BoxShadowContext& context)
{
    return shadow.hasColor ? shadow.color : context.fallbackColor;
}

} // namespace

// Gives the radii as styled, for the given size: unlike the path code, it neither subtracts
// borders nor applies the spread nor fits the result.
void FrameBox::resolveBorderRadii(float width, float height, float radii[8]) const
{
    Length lengths[8];
    borderRadii(lengths);
    LayoutUnit w = LayoutUnit::fromFloat(width), h = LayoutUnit::fromFloat(height);
    // Corner order in, edge order out.
    const int from[8] = { 0, 2, 1, 7, 3, 5, 6, 4 };
    // The output pairs the corners along the top, left, right and bottom edges: horizontal radii
    // for top and bottom, vertical ones for left and right. Whether a radius resolves against
    // width or height depends on its source index, so the test is on from[i] and not on i.
    for (int i = 0; i < 8; ++i)
        radii[i] = lengths[from[i]].toPixelValueForFrame(from[i] % 2 ? h : w, this);
}

// Decides whether one corner image can serve all four corners. True means yes, with the corner
// radius to allow for, which is 0 for a box without radii.
bool FrameBox::shadowNinePatchRadius(const FloatRect& rect, const ResolvedShadow& shadow, float& cornerRadius) const
{
    cornerRadius = 0;
    // The blur must stay below half the shorter side: for 100 by 40 it has to be less than 20.
    if (!(shadow.blur > 0 && shadow.blur < std::min(rect.width, rect.height) * 0.5f))
        return false;
    if (!hasBorderRadius())
        return true;
    float radii[8];
    resolveBorderRadii(rect.width, rect.height, radii);
    // All eight radii must be equal. A radius of 50% on a 100 by 40 box resolves to 50 and 20, so
    // such a box takes the path with the larger image.
    for (float radius : radii) {
        if (radius != radii[0])
            return false;
    }
    cornerRadius = std::min(radii[0], rect.width * 0.5f);
    return true;
}

// Restricts painting to the shadow's surroundings without the box itself, so that the shadow does
// not show through a translucent box. The clip stays in force until the caller restores the
// canvas.
void FrameBox::clipOutBoxForShadow(Canvas& canvas, const FloatRect& box, const FloatRect& shadow) const
{
    auto overlaps = [](float a, float aSize, float b, float bSize) {
        return (a >= b && a <= b + bSize) || (b >= a && b <= a + aSize);
    };
    // When the two lie apart there is nothing to cut out and the clip is left as it is. Touching
    // edges count as overlapping.
    if (!overlaps(box.x, box.width, shadow.x, shadow.width) || !overlaps(box.y, box.height, shadow.y, shadow.height))
        return;
    // The outer figure must enclose both rectangles; an empty one is left out so that its position
    // does not stretch the union.
    FloatRect united = box;
    if (box.width <= 0 || box.height <= 0) {
        united = shadow;
    } else if (shadow.width > 0 && shadow.height > 0) {
        float left = std::min(box.x, shadow.x), top = std::min(box.y, shadow.y);
        float right = std::max(box.x + box.width, shadow.x + shadow.width);
        float bottom = std::max(box.y + box.height, shadow.y + shadow.height);
        united = { left, top, right - left, bottom - top };
    }
    canvas.beginPath();
    // Runs clockwise on screen, against the direction of the rounded outline; changing the order
    // of the points would let the box back into the clip.
    canvas.moveTo(united.x, united.y);
    canvas.lineTo(united.x + united.width, united.y);
    canvas.lineTo(united.x + united.width, united.y + united.height);
    canvas.lineTo(united.x, united.y + united.height);
    canvas.closePath();
    if (hasBorderRadius()) {
        // The rounded outline runs the other way: the box falls out of the
        // clip under the nonzero rule.
        clipToBorderRadius(canvas, LayoutRect { LayoutUnit(), LayoutUnit(), width(), height() }, false, 0);
        return;
    }
    // Here the even-odd rule removes the box, and the nonzero rule is set again because the
    // callers go on drawing in the same canvas state.
    addRectPath(canvas, box);
    canvas.setFillRule(false);
    canvas.clipPath();
    canvas.setFillRule(true);
}

void FrameBox::paintBoxShadow(Canvas& canvas)
{
    BoxShadowContext context;
    if (!resolveBoxShadows(*this, context))
        return;
    canvas.save();
    float ratio = shadowDeviceRatio(*this);
    FloatRect R = makeRect(0);
    const ResolvedShadowList& shadows = *context.shadows;
    // Runs from the last shadow to the first, so the first in the list ends up on top. The
    // decrement sits in the test because k is unsigned and could not go below zero.
    for (size_t k = shadows.size(); k-- > 0;) {
        const ResolvedShadow& shadow = shadows[k];
        Color color = shadowColorOf(shadow, context);
        if (shadow.inset || !color.alpha)
            continue;
        float spread = shadow.spread;
        // The shape is the box grown by the spread on both sides and rounded to whole units: 100.4
        // with a spread of 3 gives 106.
        float sw = static_cast<float>(LayoutUnit::fromFloat(R.width + 2 * spread).round());
        float sh = static_cast<float>(LayoutUnit::fromFloat(R.height + 2 * spread).round());
        FloatRect Q { 0, 0, sw, sh };
        LayoutRect shapeQ = toLayoutRect(Q);
        // The two clips combine into the rounded shape minus the box. Without radii the first clip
        // does nothing and the filled rectangle is the shape.
        if (shadow.blur <= 0) {
            canvas.save();
            canvas.setFillColor(color);
            FloatRect S { shadow.offsetX - spread, shadow.offsetY - spread, sw, sh };
            clipToBorderRadius(canvas, toLayoutRect(S), false, spread);
            clipOutBoxForShadow(canvas, R, S);
            canvas.fillRect(S);
            canvas.restore();
            continue;
        }
        // D is the shape with the blur's margin around it, in box coordinates. For a box 100 wide
        // with blur 10, spread 2 and offset 4, sw is 104, m is 10, and D starts at 4 - 10 - 2 = -8
        // and is 124 wide.
        float bc = std::min(shadow.blur, kMaxOuterShadowBlur);
        float X = 2 * bc;
        float m = std::ceil(bc);
        FloatRect D { shadow.offsetX - m - spread, shadow.offsetY - m - spread, std::ceil(X + sw), std::ceil(X + sh) };
        // Half the blur, in image pixels: a blur of 10 at ratio 2 gives 10.
        float radius = shadow.blur * 0.5f * ratio;
        float corner = 0;
        bool usable = shadowNinePatchRadius(Q, shadow, corner);
        if (!usable) {
            // The whole shape in one image, cut to what can show.
            FloatRect part = visibleShadowPart(canvas, D, X);
            if (part.width <= 0)
                continue;
            ShadowOffscreenImage offscreen;
            // A failed create leaves nothing to release, and the canvas has not been saved for
            // this shadow yet, so it can simply be skipped.
            if (!offscreen.create(part.width, part.height, ratio))
                continue;
            Canvas& image = *offscreen.canvas;
            // Moves from the image's origin to that of D, and the next translation steps over the
            // margin to the shape. With D at -8, a visible part starting at 0 and m = 10, the
            // shape starts at 2 in the image, which is the offset 4 less the spread 2.
            image.translate(D.x - part.x, D.y - part.y);
            image.setFillColor(color);
            image.translate(m, m);
            clipToBorderRadius(image, shapeQ, false, spread);
            image.fillRect(Q);
            offscreen.blur(radius);
            canvas.save();
            clipOutBoxForShadow(canvas, R, D);
            canvas.drawImage(offscreen.image, part, FilterDefault);
            canvas.restore();
            offscreen.release();
            continue;
        }
        // The corner image must hold the full blur transition and the rounding: blur 10 needs 20,
        // and a corner of 30 raises that to 30.
        unsigned s = static_cast<unsigned>(std::max(corner, std::ceil(X)));
        // Counts from 1 for the last shadow. The index runs over the whole list, inset shadows
        // included, so the two passes use different cache entries for the same box.
        uint32_t index = static_cast<uint32_t>(shadows.size() - k);
        WebView* cache = shadowImageCache(*this);
        NativeImageData* cornerImage = cache ? cache->findBoxShadowImage(this, index) : nullptr;
        ShadowOffscreenImage offscreen;
        if (!cornerImage) {
            if (!offscreen.create(static_cast<float>(s), static_cast<float>(s), ratio))
                continue;
            Canvas& image = *offscreen.canvas;
            // The whole shape is drawn, but the image holds just its top-left s by s part, which
            // stands for the other corners as well.
            image.setFillColor(color);
            image.translate(m, m);
            clipToBorderRadius(image, shapeQ, false, spread);
            image.fillRect(Q);
            offscreen.blur(radius);
            // Only borrowed: offscreen still owns the image until keepOrReleaseShadowImage, so it
            // must not be used after that call.
            cornerImage = offscreen.image;
        }
        canvas.save();
        // The middle and the pieces around it share edges; with smoothed edges a faint line could
        // show between them.
        canvas.setNeedsNoneAntialias();
        clipOutBoxForShadow(canvas, R, D);
        // The middle: the colour of the corner image's innermost pixel
        // (stored premultiplied, filled as a plain colour).
        const uint8_t* last = cornerImage->data() + (cornerImage->height() - 1) * cornerImage->stride()
            + (cornerImage->width() - 1) * 4;
        // Dividing by alpha undoes the premultiplication: a channel of 64 at alpha 128 gives 64 *
        // 255 / 128 = 127. Alpha 0 is handled apart to avoid a division by zero.
        uint8_t alpha = last[3];
        auto plain = [alpha](uint8_t channel) {
            return static_cast<uint8_t>(alpha ? std::min(255, channel * 255 / alpha) : 0);
        };
        canvas.setFillColor(Color(plain(last[2]), plain(last[1]), plain(last[0]), alpha));
        float side = static_cast<float>(s);
        // Leaves a band as wide as the corner image on each side for the pieces: with D 124 wide
        // and a side of 20, the middle is 84 wide.
        canvas.fillRect(FloatRect { D.x + side, D.y + side, D.width - 2 * side, D.height - 2 * side });
        drawShadowNinePatch(canvas, cornerImage, s, D);
        canvas.restore();
        keepOrReleaseShadowImage(cache, *this, index, offscreen);
    }
    canvas.restore();
}

void FrameBox::paintInsetBoxShadow(Canvas& canvas)
{
    BoxShadowContext context;
    if (!resolveBoxShadows(*this, context))
        return;
    canvas.save();
    float ratio = shadowDeviceRatio(*this);
    FloatRect R = makeRect(0);
    FloatRect P = makeRect(1);
    bool rounded = hasBorderRadius();
    const ResolvedShadowList& shadows = *context.shadows;
    for (size_t k = shadows.size(); k-- > 0;) {
        const ResolvedShadow& shadow = shadows[k];
        Color color = shadowColorOf(shadow, context);
        if (!shadow.inset || !color.alpha)
            continue;
        float spread = shadow.spread;
        // The hole the shadow leaves free: P moved by the offset and shrunk by the spread on each
        // side. A width of 100 with spread 5 becomes 90, and an offset of 3 puts it 8 to the right
        // of P's left edge.
        FloatRect I { P.x + shadow.offsetX + spread, P.y + shadow.offsetY + spread, P.width - 2 * spread,
            P.height - 2 * spread };
        if (shadow.blur <= 0) {
            canvas.save();
            if (!rounded) {
                // An offset can push the hole beyond P, and the even-odd rule would fill the part
                // sticking out; the clip removes it.
                canvas.clipRect(P);
                addRectPath(canvas, P);
                addRectPath(canvas, I);
            } else {
                buildBorderRadiusPath(canvas, toLayoutRect(P), true, 0);
                buildBorderRadiusPath(canvas, toLayoutRect(I), true, spread);
            }
            canvas.setFillColor(color);
            canvas.setFillRule(false);
            canvas.fill();
            canvas.restore();
            continue;
        }
        float corner = 0;
        LayoutBoxExtent widths = border();
        // Unequal borders would take different amounts off the inner radii, and then one corner
        // could not stand for all four.
        bool equalBorders = widths.top == widths.right && widths.top == widths.bottom && widths.top == widths.left;
        if (equalBorders && shadowNinePatchRadius(P, shadow, corner)) {
            // Nine pieces: one blurred corner of the frame around the hole.
            unsigned side = static_cast<unsigned>(std::max(std::ceil(2 * shadow.blur), corner) + widths.top.toFloat());
            float s = static_cast<float>(side);
            // The corner pieces may take up at most half of P in each direction. Blur 10, corner 8
            // and a border of 1 give a side of 21, so P must measure at least 42 both ways;
            // smaller boxes go on to the working area below.
            if (!(s > P.width / 2) && !(s > P.height / 2)) {
                uint32_t index = static_cast<uint32_t>(shadows.size() - k);
                WebView* cache = shadowImageCache(*this);
                NativeImageData* cornerImage = cache ? cache->findBoxShadowImage(this, index) : nullptr;
                ShadowOffscreenImage offscreen;
                if (!cornerImage) {
                    if (!offscreen.create(s, s, ratio))
                        continue;
                    Canvas& image = *offscreen.canvas;
                    image.moveTo(0, 0);
                    image.lineTo(s, 0);
                    image.lineTo(s, s);
                    image.lineTo(0, s);
                    image.lineTo(0, 0);
                    // The hole starts in the middle of the image and has the size of P, so it runs
                    // out past the right and bottom edges and just its top-left corner shows.
                    FloatRect hole { s / 2, s / 2, P.width, P.height };
                    if (rounded)
                        buildBorderRadiusPath(image, toLayoutRect(hole), true, spread);
                    else
                        addRectPath(image, hole);
                    image.setFillColor(color);
                    image.setFillRule(false);
                    image.fill();
                    // The drawing has to reach the pixels before the blur changes them directly.
                    image.flush();
                    offscreen.blur(shadow.blur * 0.5f * ratio);
                    cornerImage = offscreen.image;
                }
                FloatRect D { I.x - s / 2, I.y - s / 2, s + I.width, s + I.height };
                canvas.save();
                canvas.setNeedsNoneAntialias();
                if (!rounded)
                    canvas.clipRect(P);
                else
                    clipToBorderRadius(canvas, snapRectToPixels(toLayoutRect(P)), true, 0);
                // Where D does not cover P the shadow has its full colour, so that part is filled
                // plainly. The even-odd rule would also fill the parts of D outside P, but the
                // clip set above holds those back.
                canvas.beginPath();
                addRectPath(canvas, P);
                addRectPath(canvas, D);
                canvas.setFillColor(color);
                canvas.setFillRule(false);
                canvas.fill();
                // Back to the nonzero rule before the pieces are drawn.
                canvas.setFillRule(true);
                drawShadowNinePatch(canvas, cornerImage, side, D);
                canvas.restore();
                keepOrReleaseShadowImage(cache, *this, index, offscreen);
                continue;
            }
        }
        // The working area: a frame with the shadow's hole, blurred.
        float originX = std::min(shadow.offsetX, 0.0f);
        float originY = std::min(shadow.offsetY, 0.0f);
        LayoutRect H = toLayoutRect(FloatRect { I.x - originX, I.y - originY, I.width, I.height });
        FloatRect Hs = toFloatRect(snapRectToPixels(H));
        // An empty rectangle adds nothing, so a hole that a large spread has shrunk away does not
        // affect the size.
        auto unite = [](const FloatRect& a, const FloatRect& b) {
            if (b.width <= 0 || b.height <= 0)
                return a;
            if (a.width <= 0 || a.height <= 0)
                return b;
            float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
            return FloatRect { left, top, std::max(a.x + a.width, b.x + b.width) - left,
                std::max(a.y + a.height, b.y + b.height) - top };
        };
        FloatRect U = unite(unite(R, { P.x, P.y, std::fabs(shadow.offsetX) + P.width, std::fabs(shadow.offsetY) + P.height }), Hs);
        // The extra 4 is a border of 2 units on each side, matched by the origin - 2 and by the
        // translation by 2 below.
        float workWidth = std::trunc(U.width + 4), workHeight = std::trunc(U.height + 4);
        // In box coordinates the working image lies at (origin - 2); only
        // the part over the padding box that can show is made.
        FloatRect Ps = toFloatRect(snapRectToPixels(toLayoutRect(P)));
        FloatRect work { originX - 2, originY - 2, workWidth, workHeight };
        // Pixels further than twice the blur from the padding box are treated as out of reach, so
        // the image is cut to that area first and then to the canvas's clip grown by the same
        // amount.
        FloatRect part = visibleShadowPart(canvas, intersectRects(work, inflateRect(Ps, 2 * shadow.blur)), 2 * shadow.blur);
        if (part.width <= 0)
            continue;
        ShadowOffscreenImage offscreen;
        if (!offscreen.create(part.width, part.height, ratio))
            continue;
        Canvas& image = *offscreen.canvas;
        // Aligns the working image with the cut-out part, so that drawing below can use the
        // working coordinates however much was cut off.
        image.translate(work.x - part.x, work.y - part.y);
        image.setFillColor(color);
        image.beginPath();
        image.moveTo(0, 0);
        image.lineTo(workWidth, 0);
        image.lineTo(workWidth, workHeight);
        image.lineTo(0, workHeight);
        image.lineTo(0, 0);
        image.closePath();
        image.translate(2, 2);
        // The frame above runs clockwise and the rounded outline the other way, so that hole opens
        // under the nonzero rule. The plain rectangle relies on the even-odd rule instead.
        if (rounded) {
            buildBorderRadiusPath(image, H, true, spread);
        } else {
            image.setFillRule(false);
            addRectPath(image, toFloatRect(H));
        }
        image.fill();
        offscreen.blur(shadow.blur * 0.5f * ratio);
        canvas.save();
        // The image reaches beyond the padding box, where an inset shadow must not appear.
        if (!rounded)
            canvas.clipRect(Ps);
        else
            clipToBorderRadius(canvas, toLayoutRect(Ps), true, 0);
        canvas.drawImage(offscreen.image, part, FilterDefault);
        canvas.restore();
        offscreen.release();
    }
    canvas.restore();
}

} // namespace Quendril
