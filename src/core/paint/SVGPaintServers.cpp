#include "core/paint/SVGPaintServers.h"

#include "core/dom/Document.h"
#include "core/layout/svg/FrameSVGBox.h"
#include "core/paint/NativeGradientCache.h"
#include "core/style/GradientData.h"
#include "core/style/Length.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGGradientElements.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGSVGElement.h"
#include "core/svg/SVGStopElement.h"
#include "core/svg/SVGTransformList.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasState.h"
#include "platform/canvas/Path.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// Larger gradient fills are drawn directly.
constexpr double kSVGMaxCachedGradientSide = 2048;

enum class SVGGradientAxis { Horizontal, Vertical, Diagonal };

// Where a gradient's lengths are measured.
struct SVGGradientSpace {
    bool boundingBox;
    // User-space bases of percentages (userSpaceOnUse).
    float width;
    float height;
    float diagonal;
};

// A gradient length in gradient space: in bounding-box units a fraction of
// the box (a percentage or a plain number), in user space user units.
float svgGradientLength(SVGAnimatedLength* animated, const SVGGradientSpace& space, SVGGradientAxis axis, const Element* element,
    float fallback)
{
    SVGLength* length = animated ? animated->animVal() : nullptr;
    if (!length || !length->isSpecified())
        return fallback;
    float n = length->storedValueInSpecifiedUnits();
    float result;
    switch (length->unitType()) {
    case SVGLength::SVG_LENGTHTYPE_PERCENTAGE: {
        float base = axis == SVGGradientAxis::Horizontal ? space.width : axis == SVGGradientAxis::Vertical ? space.height : space.diagonal;
        result = space.boundingBox ? n / 100 : n / 100 * base;
        break;
    }
    case SVGLength::SVG_LENGTHTYPE_CM:
        result = n * 96 / 2.54f;
        break;
    case SVGLength::SVG_LENGTHTYPE_MM:
        result = n * 96 / 25.4f;
        break;
    case SVGLength::SVG_LENGTHTYPE_IN:
        result = n * 96;
        break;
    case SVGLength::SVG_LENGTHTYPE_PT:
        result = n * 4 / 3;
        break;
    case SVGLength::SVG_LENGTHTYPE_PC:
        result = n * 16;
        break;
    case SVGLength::SVG_LENGTHTYPE_EMS:
        result = Length(n, Length::Em).toPixelValueForNode(LayoutUnit(), element);
        break;
    case SVGLength::SVG_LENGTHTYPE_EXS:
        result = Length(n, Length::Ex).toPixelValueForNode(LayoutUnit(), element);
        break;
    default:
        result = n;
        break;
    }
    return std::isfinite(result) ? result : fallback;
}

Element* svgFindGradientElement(FrameSVGBox* frame, String* reference)
{
    String* text = reference ? reference->trim() : nullptr;
    if (!text || text->length() < 2 || text->charAt(0) != '#')
        return nullptr;
    SVGElement* element = frame->svgElement();
    if (!element)
        return nullptr;
    String* id = text->substring(1, text->length() - 1);
    // The nearest svg element first, then the whole document: a gradient
    // may be defined in another svg element of the page.
    if (SVGSVGElement* owner = element->ownerSVGElement()) {
        if (Element* found = owner->findSVGElementById(id))
            return found;
    }
    Document* document = element->ownerDocument();
    Element* found = document ? document->getElementById(id) : nullptr;
    return found && found->isSVGElement() ? found : nullptr;
}

} // namespace

bool resolveSVGGradient(FrameSVGBox* frame, String* reference, const FloatRect& objectBox, SVGGradientGeometry& out)
{
    Element* found = svgFindGradientElement(frame, reference);
    if (!found)
        return false;
    if (!found->isSVGLinearGradientElement() && !found->isSVGRadialGradientElement()) {
        logWithLocation(LogPriorityWarn, "SVGPaintServers.cpp", "resolveSVGGradient", __LINE__,
            "Unsupported SVG Gradient type");
        return false;
    }
    out = SVGGradientGeometry();
    auto* gradient = static_cast<SVGGradientElement*>(found);
    LayoutSize viewport = frame->nearestSVGViewportSize();
    SVGGradientSpace space;
    space.boundingBox = gradient->gradientUnits()->animVal() != SVGGradientElement::UserSpaceOnUse;
    space.width = viewport.width.toFloat();
    space.height = viewport.height.toFloat();
    space.diagonal = FrameSVGBox::normalizedDiagonal(viewport).toFloat();

    GCVector<SVGGradientStop*> stops = gradient->collectGradientStops();
    // Bounding-box units over a box without width or height, or no stops:
    // nothing is painted.
    if ((space.boundingBox && (!(objectBox.width > 0) || !(objectBox.height > 0))) || stops.isEmpty()) {
        out.solid = true;
        out.color = Color::transparent();
        return true;
    }
    float last = 0;
    for (uint64_t i = 0; i < stops.size(); ++i) {
        last = std::max(last, std::clamp(stops[i]->offset, 0.0f, 1.0f));
        out.stops.push_back(ColorStop { stops[i]->color, last });
    }
    Color lastColor = out.stops.back().color;

    if (found->isSVGLinearGradientElement()) {
        auto* linear = static_cast<SVGLinearGradientElement*>(found);
        out.x0 = svgGradientLength(linear->x1(), space, SVGGradientAxis::Horizontal, found, 0);
        out.y0 = svgGradientLength(linear->y1(), space, SVGGradientAxis::Vertical, found, 0);
        out.x1 = svgGradientLength(linear->x2(), space, SVGGradientAxis::Horizontal, found, space.boundingBox ? 1 : space.width);
        out.y1 = svgGradientLength(linear->y2(), space, SVGGradientAxis::Vertical, found, 0);
        // A gradient of no length shows its last stop.
        if (out.x0 == out.x1 && out.y0 == out.y1) {
            out.solid = true;
            out.color = lastColor;
            return true;
        }
    } else {
        auto* radial = static_cast<SVGRadialGradientElement*>(found);
        out.radial = true;
        bool box = space.boundingBox;
        out.x1 = svgGradientLength(radial->cx(), space, SVGGradientAxis::Horizontal, found, box ? 0.5f : space.width / 2);
        out.y1 = svgGradientLength(radial->cy(), space, SVGGradientAxis::Vertical, found, box ? 0.5f : space.height / 2);
        out.r1 = svgGradientLength(radial->r(), space, SVGGradientAxis::Diagonal, found, box ? 0.5f : space.diagonal / 2);
        out.x0 = svgGradientLength(radial->fx(), space, SVGGradientAxis::Horizontal, found, out.x1);
        out.y0 = svgGradientLength(radial->fy(), space, SVGGradientAxis::Vertical, found, out.y1);
        out.r0 = std::max(0.0f, svgGradientLength(radial->fr(), space, SVGGradientAxis::Diagonal, found, 0));
        if (!(out.r1 > 0)) {
            out.solid = true;
            out.color = lastColor;
            return true;
        }
    }
    out.spread = static_cast<int32_t>(gradient->spreadMethod()->animVal()) - 1;
    if (out.spread < 0 || out.spread > 2)
        out.spread = 0;
    if (space.boundingBox) {
        out.toUser = SkMatrix::MakeTrans(objectBox.x, objectBox.y);
        out.toUser.preScale(objectBox.width, objectBox.height);
    }
    // gradientTransform maps the gradient's own space first.
    SkMatrix gradientTransform;
    gradient->gradientTransform()->animVal()->consolidate(gradientTransform);
    out.toUser.preConcat(gradientTransform);
    return true;
}

CanvasPaintStyle* makeCanvasFillStrokeSource(const SVGGradientGeometry& geometry)
{
    if (geometry.solid)
        return CanvasPaintStyle::fromColor(geometry.color);
    std::shared_ptr<NativeGradient> native = geometry.radial
        ? NativeGradient::createRadial(geometry.x0, geometry.y0, geometry.r0, geometry.x1, geometry.y1, geometry.r1)
        : NativeGradient::createLinear(geometry.x0, geometry.y0, geometry.x1, geometry.y1);
    auto* cairoGradient = static_cast<NativeGradientCairo*>(native.get());
    if (!cairoGradient->pattern())
        return nullptr;
    for (const ColorStop& stop : geometry.stops)
        native->addColorStop(stop.offset, stop.color);
    cairoGradient->setSpread(geometry.spread);
    if (!geometry.toUser.isIdentity())
        cairoGradient->setGradientSpace(geometry.toUser);
    return CanvasPaintStyle::fromStyleValue(CanvasPaintStyle::SubKindGradient, CanvasPaintSource::create(native));
}

CanvasPaintStyle* makeCanvasFillStrokeSource(FrameSVGBox* frame, String* reference, const FloatRect& objectBox)
{
    SVGGradientGeometry geometry;
    if (!resolveSVGGradient(frame, reference, objectBox, geometry))
        return nullptr;
    return makeCanvasFillStrokeSource(geometry);
}

bool fillWithCachedGradient(Canvas& canvas, FrameSVGBox* frame, Path* path, bool nonZero, const SVGGradientGeometry& geometry)
{
    if (geometry.solid || geometry.spread != 0)
        return false;
    SkMatrix userToDevice = canvas.matrix();
    SkMatrix gradientToDevice = userToDevice;
    gradientToDevice.preConcat(geometry.toUser);
    if (gradientToDevice.hasPerspective() || gradientToDevice.getSkewX() != 0 || gradientToDevice.getSkewY() != 0)
        return false;
    float scaleX = std::fabs(gradientToDevice.getScaleX()), scaleY = std::fabs(gradientToDevice.getScaleY());
    // A radial gradient stays a circle only under a uniform scale.
    if (geometry.radial && std::fabs(scaleX - scaleY) > 1e-4f * std::max(scaleX, scaleY))
        return false;
    FloatRect bounds = path->boundingRect();
    SkRect device = SkRect::MakeXYWH(bounds.x, bounds.y, bounds.width, bounds.height);
    userToDevice.mapRect(&device);
    double left = std::floor(device.fLeft), top = std::floor(device.fTop);
    double right = std::ceil(device.fRight), bottom = std::ceil(device.fBottom);
    if (!(right - left <= kSVGMaxCachedGradientSide) || !(bottom - top <= kSVGMaxCachedGradientSide))
        return false;
    if (!(right > left) || !(bottom > top))
        return true;
    float width = static_cast<float>(right - left), height = static_cast<float>(bottom - top);
    SkPoint start = gradientToDevice.mapXY(geometry.x0, geometry.y0);
    SkPoint end = gradientToDevice.mapXY(geometry.x1, geometry.y1);

    // The image's identity: its size, the gradient placed in it and the
    // stops. A negative scale keeps these keys apart from those of CSS
    // background gradients.
    ResolvedGradient* key = ResolvedGradient::create(
        geometry.radial ? GradientData::Radial : GradientData::Linear, 0, 0, width, height);
    key->x0 = start.fX - static_cast<float>(left);
    key->y0 = start.fY - static_cast<float>(top);
    key->x1 = end.fX - static_cast<float>(left);
    key->y1 = end.fY - static_cast<float>(top);
    key->r0 = geometry.r0 * scaleX;
    key->r1 = geometry.r1 * scaleX;
    for (const ColorStop& stop : geometry.stops) {
        auto* resolved = new GradientStop;
        resolved->color = stop.color;
        resolved->position = Length(stop.offset, Length::Number);
        resolved->positioned = true;
        key->stops.push_back(resolved);
    }
    NativeGradientCacheKey cacheKey { key, -1 };
    Document* document = frame->document();
    NativeGradientCache* cache = document ? document->nativeGradientCache() : nullptr;
    NativeGradientHandle handle = cache ? cache->cachedNativeGradient(cacheKey) : NativeGradientHandle();
    NativeImageData* image = handle.image;
    bool keptByCache = image;
    if (!image) {
        BufferedNativeImageDataImpl* buffer
            = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(width), static_cast<size_t>(height));
        if (!buffer)
            return false;
        std::shared_ptr<NativeGradient> native = geometry.radial
            ? NativeGradient::createRadial(key->x0, key->y0, key->r0, key->x1, key->y1, key->r1)
            : NativeGradient::createLinear(key->x0, key->y0, key->x1, key->y1);
        for (const ColorStop& stop : geometry.stops)
            native->addColorStop(stop.offset, stop.color);
        if (CanvasCairo* imageCanvas = CanvasCairo::createForNativeImageData(1, buffer)) {
            imageCanvas->clear(Color::transparent());
            imageCanvas->setFillStyle(
                CanvasPaintStyle::fromStyleValue(CanvasPaintStyle::SubKindGradient, CanvasPaintSource::create(native)));
            imageCanvas->fillRect(FloatRect { 0, 0, width, height });
            Canvas::destroy(imageCanvas);
        }
        image = buffer;
        if (cache) {
            cache->cacheNativeGradient(cacheKey, NativeGradientHandle { native, image });
            keptByCache = cache->cachedNativeGradient(cacheKey).image == image;
        }
    }
    canvas.save();
    canvas.setFillRule(nonZero);
    canvas.clipPath(path);
    canvas.setMatrix(SkMatrix::I());
    FloatRect destination { static_cast<float>(left), static_cast<float>(top), width, height };
    if (image->drawsItself())
        image->draw(&canvas, destination, FilterDefault);
    else
        canvas.drawImage(image, destination, FilterDefault);
    canvas.restore();
    // An image the cache did not take is the painter's to release.
    if (!keptByCache)
        NativeImageData::release(image);
    return true;
}

} // namespace Quendril
