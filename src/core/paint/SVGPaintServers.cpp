/*
 * Turns the paint server that a "#id" reference names into something a canvas can paint with, and
 * works out the rectangle of a mask. A gradient is first resolved into an SVGGradientGeometry,
 * which then either becomes a paint source or is drawn through an image kept in the document's
 * gradient cache. A pattern is painted into a raster tile by way of its children's frames, whose
 * own fills may ask for patterns again; a list shared by these nested calls ends the recursion.
 * Gradients and patterns take what they lack from a chain of href targets, and pattern and mask
 * lengths pass through the same conversion as gradient lengths.
 */
#include "core/paint/SVGPaintServers.h"

#include "core/dom/Document.h"
#include "core/layout/svg/FrameSVGBox.h"
#include "core/paint/NativeGradientCache.h"
#include "core/paint/PaintingContext.h"
#include "core/style/GradientData.h"
#include "core/style/Length.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGGradientElements.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGSVGElement.h"
#include "core/svg/SVGStopElement.h"
#include "core/svg/SVGTransformList.h"
#include "core/svg/SVGUseElement.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasState.h"
#include "platform/canvas/Path.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativePattern.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Quendril {

namespace {

// Larger gradient fills are drawn directly.
constexpr double kSVGMaxCachedGradientSide = 2048;

// Selects which side of the viewport a percentage in user space is taken of; radii use the
// diagonal.
enum class SVGGradientAxis { Horizontal, Vertical, Diagonal };

// Where a gradient's lengths are measured.
struct SVGGradientSpace {
    // When set, lengths stay fractions of the object's box and the three bases below are not used
    // for percentages. The caller scales to the box afterwards, by a matrix for gradients and by
    // multiplication for patterns and masks.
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
    // The fallback is returned as it stands, so callers must give it in the units of the space:
    // 0.5 for half a bounding box, but half the viewport's width in user units.
    SVGLength* length = animated ? animated->animVal() : nullptr;
    if (!length || !length->isSpecified())
        return fallback;
    float n = length->storedValueInSpecifiedUnits();
    float result;
    switch (length->unitType()) {
    case SVGLength::SVG_LENGTHTYPE_PERCENTAGE: {
        // 25% gives 0.25 in bounding-box units; in user space with a viewport 200 wide it gives 50
        // on the horizontal axis.
        float base = axis == SVGGradientAxis::Horizontal ? space.width : axis == SVGGradientAxis::Vertical ? space.height : space.diagonal;
        result = space.boundingBox ? n / 100 : n / 100 * base;
        break;
    }
    // Absolute units are turned into pixels at 96 to the inch, so 2.54cm gives 96 and, further
    // down, 12pt gives 16 and 1pc gives 16.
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
        // Font-relative lengths are measured with the font of the element passed in, which is the
        // referenced server even when the attribute was inherited from another one.
        result = Length(n, Length::Em).toPixelValueForNode(LayoutUnit(), element);
        break;
    case SVGLength::SVG_LENGTHTYPE_EXS:
        result = Length(n, Length::Ex).toPixelValueForNode(LayoutUnit(), element);
        break;
    default:
        result = n;
        break;
    }
    // An infinite or NaN result would spread into matrices and sizes, so it is treated like a
    // missing length.
    return std::isfinite(result) ? result : fallback;
}

// Also used for patterns. The result may be an SVG element of any kind, so callers check its type
// before they cast it.
Element* svgFindGradientElement(FrameSVGBox* frame, String* reference)
{
    // The reference must begin with '#' and have at least one character after it, once surrounding
    // space is trimmed. A missing reference, a lone "#" or a URL to another document finds
    // nothing.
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
        // When two svg elements of a page use the same id, the one inside the element's own svg
        // wins over the one the document would return.
        if (Element* found = owner->findSVGElementById(id))
            return found;
    }
    Document* document = element->ownerDocument();
    Element* found = document ? document->getElementById(id) : nullptr;
    return found && found->isSVGElement() ? found : nullptr;
}


// The largest side of a pattern tile's raster.
constexpr double kSVGMaxPatternTileSide = 2048;
// The longest chain of patterns that inherit through href.
constexpr int kSVGMaxPatternChain = 16;

// The element an href (or xlink:href) of element names in its document, or
// null.
Element* svgHrefTarget(Element* element)
{
    String* href = nullptr;
    // The loop ends at the first href attribute that has a value. Like a paint reference, it can
    // only name an element of the same document.
    for (size_t i = 0; i < element->attributeCount() && !href; ++i) {
        if (SVGUseElement::isHrefAttribute(element->attributeAt(i).name()))
            href = element->attributeValueAt(i);
    }
    String* text = href ? href->trim() : nullptr;
    if (!text || text->length() < 2 || text->charAt(0) != '#')
        return nullptr;
    Document* document = element->ownerDocument();
    return document ? document->getElementById(text->substring(1, text->length() - 1)) : nullptr;
}

bool svgIsGradientElement(const Element* element)
{
    return element->isSVGLinearGradientElement() || element->isSVGRadialGradientElement();
}

// A paint server and those it inherits from through href, nearest first:
// patterns from patterns, gradients from gradients.
std::vector<Element*> svgPaintServerChain(Element* server)
{
    // The kind of the first element decides which kind may follow, so a gradient whose href names
    // a pattern ends the chain there. A server that is neither kind gives an empty chain.
    bool pattern = isSVGPatternElement(server);
    std::vector<Element*> chain;
    for (Element* current = server; current && chain.size() < kSVGMaxPatternChain
         && (pattern ? isSVGPatternElement(current) : current->isSVGElement() && svgIsGradientElement(current));
         current = svgHrefTarget(current)) {
        // References that lead back end the chain: a to b to a gives just a and b. Without this
        // check the same elements would be repeated until the length limit is reached.
        if (std::find(chain.begin(), chain.end(), current) != chain.end())
            break;
        chain.push_back(current);
    }
    return chain;
}

// The attribute of that exact name (no prefix or namespace), or null.
String* svgExactAttribute(Element* element, const char* name)
{
    size_t length = std::strlen(name);
    for (size_t i = 0; i < element->attributeCount(); ++i) {
        if (isPlainAttribute(element->attributeAt(i).name(), name, length))
            return element->attributeValueAt(i);
    }
    return nullptr;
}

// The first element of the chain with the attribute, or null.
Element* svgChainElementWith(const std::vector<Element*>& chain, const char* name)
{
    for (Element* element : chain) {
        // Presence alone counts, not whether the value can be read. An unreadable value on a near
        // element therefore hides a good one further along the chain.
        if (svgExactAttribute(element, name))
            return element;
    }
    return nullptr;
}

// The first value of the attribute along the chain, or null.
String* svgChainAttribute(const std::vector<Element*>& chain, const char* name)
{
    Element* element = svgChainElementWith(chain, name);
    return element ? svgExactAttribute(element, name) : nullptr;
}

// A length attribute of the chain in the given space; fallback when absent
// or unreadable.
float svgPatternLength(const std::vector<Element*>& chain, const char* name, const SVGGradientSpace& space,
    SVGGradientAxis axis, float fallback)
{
    String* text = svgChainAttribute(chain, name);
    if (!text)
        return fallback;
    // An empty chain has returned the fallback by now, so front() is there to take. The text may
    // come from a later element, but em and ex are resolved against the first.
    auto* owner = static_cast<SVGElement*>(chain.front());
    auto* length = new SVGLength(owner, QualifiedName(nullptr, nullptr, String::emptyString));
    length->setValueAsString(text, false);
    // The parsed length is wrapped as an animated one only to go through the same unit conversion
    // as the gradients' attributes.
    return svgGradientLength(new SVGAnimatedLength(owner->ownerDocument(), length), space, axis, owner, fallback);
}

// The patterns whose tiles are being painted: a pattern met again inside
// its own content paints nothing.
std::vector<Element*>& svgPatternsInProgress()
{
    // One list serves all calls, because the nested ones arrive through frame painting and have no
    // argument to carry it. Each push in makeSVGPatternSource must be matched by its pop, or that
    // pattern would paint nothing from then on.
    static std::vector<Element*> patterns;
    return patterns;
}

} // namespace

// Returns false when the reference does not lead to a gradient, with out left untouched. True
// means out can be painted, though it may be just a solid colour; in that case spread and toUser
// are not worked out.
bool resolveSVGGradient(FrameSVGBox* frame, String* reference, const FloatRect& objectBox, SVGGradientGeometry& out)
{
    Element* found = svgFindGradientElement(frame, reference);
    if (!found)
        return false;
    if (!found->isSVGLinearGradientElement() && !found->isSVGRadialGradientElement()) {
        // Patterns are painted by makeSVGPatternSource.
        if (isSVGPatternElement(found))
            return false;
        logWithLocation(LogPriorityWarn, "SVGPaintServers.cpp", "resolveSVGGradient", __LINE__,
            "Unsupported SVG Gradient type");
        return false;
    }
    out = SVGGradientGeometry();
    // Attributes and stops a gradient lacks come from those it names by
    // href, nearest first.
    std::vector<Element*> chain = svgPaintServerChain(found);
    // When no element of the chain has the attribute, the referenced gradient itself is asked,
    // which yields its value for an absent attribute. The cast to the common gradient type holds
    // because the chain has only gradients in it.
    auto inherited = [&](const char* name) -> SVGGradientElement* {
        Element* from = svgChainElementWith(chain, name);
        return static_cast<SVGGradientElement*>(from ? from : found);
    };
    LayoutSize viewport = frame->nearestSVGViewportSize();
    SVGGradientSpace space;
    space.boundingBox = inherited("gradientUnits")->gradientUnits()->animVal() != SVGGradientElement::UserSpaceOnUse;
    space.width = viewport.width.toFloat();
    space.height = viewport.height.toFloat();
    space.diagonal = FrameSVGBox::normalizedDiagonal(viewport).toFloat();

    GCVector<SVGGradientStop*> stops;
    // Stops are taken whole from the first gradient that has some; those of different gradients
    // are never mixed.
    for (Element* element : chain) {
        stops = static_cast<SVGGradientElement*>(element)->collectGradientStops();
        if (!stops.isEmpty())
            break;
    }
    // Bounding-box units over a box without width or height, or no stops:
    // nothing is painted.
    if ((space.boundingBox && (!(objectBox.width > 0) || !(objectBox.height > 0))) || stops.isEmpty()) {
        out.solid = true;
        out.color = Color::transparent();
        return true;
    }
    float last = 0;
    for (uint64_t i = 0; i < stops.size(); ++i) {
        // Offsets are held to 0..1 and may not fall below an earlier one: 0.6, 0.3, 1.2 become
        // 0.6, 0.6, 1.
        last = std::max(last, std::clamp(stops[i]->offset, 0.0f, 1.0f));
        out.stops.push_back(ColorStop { stops[i]->color, last });
    }
    Color lastColor = out.stops.back().color;

    if (found->isSVGLinearGradientElement()) {
        // An href may lead from a linear gradient to a radial one, which has no x1 or x2 to read.
        // If that is where the attribute was found, the referenced gradient is asked instead, so
        // the cast stays valid.
        auto linear = [&](const char* name) {
            Element* from = svgChainElementWith(chain, name);
            return static_cast<SVGLinearGradientElement*>(
                from && from->isSVGLinearGradientElement() ? from : found);
        };
        // With no attributes the line runs from the left edge to the right edge along the top: (0,
        // 0) to (1, 0) in box units, or to the viewport's width in user space.
        out.x0 = svgGradientLength(linear("x1")->x1(), space, SVGGradientAxis::Horizontal, found, 0);
        out.y0 = svgGradientLength(linear("y1")->y1(), space, SVGGradientAxis::Vertical, found, 0);
        out.x1 = svgGradientLength(
            linear("x2")->x2(), space, SVGGradientAxis::Horizontal, found, space.boundingBox ? 1 : space.width);
        out.y1 = svgGradientLength(linear("y2")->y2(), space, SVGGradientAxis::Vertical, found, 0);
        // A gradient of no length shows its last stop.
        if (out.x0 == out.x1 && out.y0 == out.y1) {
            out.solid = true;
            out.color = lastColor;
            return true;
        }
    } else {
        auto radial = [&](const char* name) {
            Element* from = svgChainElementWith(chain, name);
            return static_cast<SVGRadialGradientElement*>(
                from && from->isSVGRadialGradientElement() ? from : found);
        };
        out.radial = true;
        bool box = space.boundingBox;
        // The end circle is computed first because the focus falls back to its centre: with cx at
        // 0.3 and no fx, x0 is 0.3 too. The start circle is the focus with radius r0, which is
        // kept from going negative.
        out.x1 = svgGradientLength(radial("cx")->cx(), space, SVGGradientAxis::Horizontal, found, box ? 0.5f : space.width / 2);
        out.y1 = svgGradientLength(radial("cy")->cy(), space, SVGGradientAxis::Vertical, found, box ? 0.5f : space.height / 2);
        out.r1 = svgGradientLength(radial("r")->r(), space, SVGGradientAxis::Diagonal, found, box ? 0.5f : space.diagonal / 2);
        out.x0 = svgGradientLength(radial("fx")->fx(), space, SVGGradientAxis::Horizontal, found, out.x1);
        out.y0 = svgGradientLength(radial("fy")->fy(), space, SVGGradientAxis::Vertical, found, out.y1);
        out.r0 = std::max(0.0f, svgGradientLength(radial("fr")->fr(), space, SVGGradientAxis::Diagonal, found, 0));
        // An end circle without a radius leaves no room for a transition, so the last stop's
        // colour fills the whole shape.
        if (!(out.r1 > 0)) {
            out.solid = true;
            out.color = lastColor;
            return true;
        }
    }
    // The attribute's values count from 1 and the geometry's from 0. Whatever falls outside 0..2
    // after the subtraction becomes 0.
    out.spread = static_cast<int32_t>(inherited("spreadMethod")->spreadMethod()->animVal()) - 1;
    if (out.spread < 0 || out.spread > 2)
        out.spread = 0;
    // Maps the unit square onto the object's box: with the box at x 20 and 200 wide, 0.5 lands on
    // 20 + 0.5 * 200 = 120. In user space the lengths are already user units and need no such
    // step.
    if (space.boundingBox) {
        out.toUser = SkMatrix::MakeTrans(objectBox.x, objectBox.y);
        out.toUser.preScale(objectBox.width, objectBox.height);
    }
    // gradientTransform maps the gradient's own space first.
    SkMatrix gradientTransform;
    inherited("gradientTransform")->gradientTransform()->animVal()->consolidate(gradientTransform);
    out.toUser.preConcat(gradientTransform);
    return true;
}

// Null means the native gradient could not be made. A gradient that paints nothing is different:
// it arrives as a solid transparent colour and gives a real paint style.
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
    // Spread and matrix belong to the native gradient, so they are set on it before it is wrapped
    // as a paint source.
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

// Fills the path with an image of the gradient in device pixels, reused from the document's cache
// when it is there. False means nothing was drawn and the caller has to fill in another way; true
// means the fill is done, also when there was nothing to cover.
bool fillWithCachedGradient(Canvas& canvas, FrameSVGBox* frame, Path* path, bool nonZero, const SVGGradientGeometry& geometry)
{
    // The cache key built below carries no spread, so only gradients with spread 0 may use it.
    if (geometry.solid || geometry.spread != 0)
        return false;
    SkMatrix userToDevice = canvas.matrix();
    SkMatrix gradientToDevice = userToDevice;
    gradientToDevice.preConcat(geometry.toUser);
    // The image is drawn upright, from mapped end points and scaled radii. Only a matrix of scale
    // and translation can be expressed that way.
    if (gradientToDevice.hasPerspective() || gradientToDevice.getSkewX() != 0 || gradientToDevice.getSkewY() != 0)
        return false;
    float scaleX = std::fabs(gradientToDevice.getScaleX()), scaleY = std::fabs(gradientToDevice.getScaleY());
    // A radial gradient stays a circle only under a uniform scale.
    if (geometry.radial && std::fabs(scaleX - scaleY) > 1e-4f * std::max(scaleX, scaleY))
        return false;
    FloatRect bounds = path->boundingRect();
    SkRect device = SkRect::MakeXYWH(bounds.x, bounds.y, bounds.width, bounds.height);
    userToDevice.mapRect(&device);
    // The bounds grow outward to whole pixels, so the image covers partly touched ones: 10.3 to
    // 50.6 becomes 10 to 51, an image 41 wide.
    double left = std::floor(device.fLeft), top = std::floor(device.fTop);
    double right = std::ceil(device.fRight), bottom = std::ceil(device.fBottom);
    // Written so that NaN bounds fail the test and leave the fill to the caller.
    if (!(right - left <= kSVGMaxCachedGradientSide) || !(bottom - top <= kSVGMaxCachedGradientSide))
        return false;
    // Nothing of the path covers a pixel, so the fill counts as done.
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
    // Points are stored relative to the image's corner. A shape moved by whole pixels, as in
    // scrolling, gives the same numbers again: a start at 12.5 with the corner at 10 is 2.5, and
    // so is 32.5 with the corner at 30.
    key->x0 = start.fX - static_cast<float>(left);
    key->y0 = start.fY - static_cast<float>(top);
    key->x1 = end.fX - static_cast<float>(left);
    key->y1 = end.fY - static_cast<float>(top);
    // One scale serves for both radii, since radial gradients with differing scales were turned
    // away above.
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
    // Records who owns the image: one that came from the cache must not be released at the end.
    bool keptByCache = image;
    if (!image) {
        BufferedNativeImageDataImpl* buffer
            = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(width), static_cast<size_t>(height));
        if (!buffer)
            return false;
        // Built from the key's numbers, which are already in image pixels, so the image's canvas
        // needs no matrix.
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
            // The cache may decline an image, so it is asked again; only if it returns this very
            // image does it own it.
            keptByCache = cache->cachedNativeGradient(cacheKey).image == image;
        }
    }
    canvas.save();
    canvas.setFillRule(nonZero);
    // The path is in user units, so it has to be clipped while the user matrix is still set. Only
    // then is the matrix reset, because the destination below is in device pixels.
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

// ---- Patterns ------------------------------------------------------------------------


CanvasPaintStyle* makeSVGPatternSource(Canvas& canvas, FrameSVGBox* frame, String* reference, const FloatRect& objectBox)
{
    // Null is returned only when the reference names no pattern, so the caller can tell that apart
    // from a pattern that paints nothing, which gives a transparent colour.
    Element* found = svgFindGradientElement(frame, reference);
    if (!found || !isSVGPatternElement(found))
        return nullptr;
    CanvasPaintStyle* nothing = CanvasPaintStyle::fromColor(Color::transparent());
    std::vector<Element*>& inProgress = svgPatternsInProgress();
    if (std::find(inProgress.begin(), inProgress.end(), found) != inProgress.end())
        return nothing;
    std::vector<Element*> chain = svgPaintServerChain(found);

    String* units = svgChainAttribute(chain, "patternUnits");
    String* contentUnits = svgChainAttribute(chain, "patternContentUnits");
    // The two attributes have opposite defaults: the tile is measured in box units unless
    // userSpaceOnUse is given, the content in user units unless objectBoundingBox is given.
    bool boxUnits = !units || !units->equals("userSpaceOnUse");
    bool boxContent = contentUnits && contentUnits->equals("objectBoundingBox");
    LayoutSize viewport = frame->nearestSVGViewportSize();
    SVGGradientSpace space { boxUnits, viewport.width.toFloat(), viewport.height.toFloat(),
        FrameSVGBox::normalizedDiagonal(viewport).toFloat() };
    float x = svgPatternLength(chain, "x", space, SVGGradientAxis::Horizontal, 0);
    float y = svgPatternLength(chain, "y", space, SVGGradientAxis::Vertical, 0);
    float width = svgPatternLength(chain, "width", space, SVGGradientAxis::Horizontal, 0);
    float height = svgPatternLength(chain, "height", space, SVGGradientAxis::Vertical, 0);
    // Fractions become user units here: x 0.25 and width 0.5 on a box at 50 that is 200 wide give
    // a tile from 100, 100 wide.
    if (boxUnits) {
        x = objectBox.x + x * objectBox.width;
        y = objectBox.y + y * objectBox.height;
        width *= objectBox.width;
        height *= objectBox.height;
    }
    // The size is divided by below, so it must be above zero and finite.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return nothing;

    // Pattern space to user space: patternTransform, then the tile's corner.
    SkMatrix patternToUser;
    if (Element* owner = svgChainElementWith(chain, "patternTransform")) {
        auto* list = new SVGTransformList(static_cast<SVGElement*>(owner), plainAttributeName("patternTransform"), true);
        list->consolidate(patternToUser);
    }
    // A point is moved to the tile's corner first and goes through patternTransform after that, so
    // x and y are themselves transformed.
    patternToUser.preTranslate(x, y);

    // Content space to tile space: the viewBox fitted into the tile, or the
    // bounding box's units.
    SkMatrix contentToTile;
    SVGSVGElement::ViewBox viewBox;
    String* viewBoxText = svgChainAttribute(chain, "viewBox");
    // A usable viewBox takes precedence over patternContentUnits; one without a positive width and
    // height is ignored, as if it were absent.
    if (viewBoxText && SVGSVGElement::parseViewBox(viewBoxText, viewBox) && viewBox.width > 0 && viewBox.height > 0) {
        int32_t align = SVGElement::AlignXMidYMid, meetOrSlice = SVGElement::Meet;
        if (String* aspect = svgChainAttribute(chain, "preserveAspectRatio"))
            SVGElement::parsePreserveAspectRatio(aspect, align, meetOrSlice);
        float scaleX = width / viewBox.width, scaleY = height / viewBox.height;
        if (align != SVGElement::AlignNone) {
            // Meet takes the smaller scale so that all of the viewBox shows, slice the larger so
            // that the tile is covered. A 100 by 50 tile with a 20 by 20 viewBox has the scales 5
            // and 2.5: meet uses 2.5, slice 5.
            float scale = meetOrSlice == SVGElement::Slice ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
            scaleX = scaleY = scale;
        }
        float freeX = width - viewBox.width * scaleX, freeY = height - viewBox.height * scaleY;
        // The alignments from 1 to 9 count a grid of three columns row by row, so 5 gives column 1
        // and row 1, the middle. With 50 units free in width, column 1 shifts the content by 25
        // and column 2 by 50. Under slice the free space is negative, which centres the overflow.
        int32_t column = align ? (align - 1) % 3 : 0, row = align ? (align - 1) / 3 : 0;
        contentToTile.setTranslate(freeX * 0.5f * static_cast<float>(column), freeY * 0.5f * static_cast<float>(row));
        contentToTile.preScale(scaleX, scaleY);
        contentToTile.preTranslate(-viewBox.minX, -viewBox.minY);
    } else if (boxContent) {
        contentToTile.setScale(objectBox.width, objectBox.height);
    }

    // The content: the children of the first pattern of the chain that has
    // element children.
    Element* contentElement = nullptr;
    // Children are taken from one element only, the nearest that has some, even if its neighbours
    // in the chain have others.
    for (Element* element : chain) {
        if (element->firstElementChild()) {
            contentElement = element;
            break;
        }
    }
    Frame* contentFrame = contentElement ? contentElement->frame() : nullptr;
    if (!contentFrame)
        return nothing;

    // The raster's resolution follows the device scale of pattern space.
    SkMatrix patternToDevice = canvas.matrix();
    patternToDevice.preConcat(patternToUser);
    // The lengths of the matrix's columns give the scale along each pattern axis even under
    // rotation: a quarter turn has 0 on the diagonal but still gives 1 here.
    double scaleX = std::hypot(patternToDevice.getScaleX(), patternToDevice.getSkewY());
    double scaleY = std::hypot(patternToDevice.getSkewX(), patternToDevice.getScaleY());
    // Rounding up keeps a partly used pixel: 10.2 units at scale 2 are 20.4 and become 21. The cap
    // limits memory, and a larger tile is then stretched when it is drawn.
    double rasterWidth = std::ceil(std::min<double>(width * scaleX, kSVGMaxPatternTileSide));
    double rasterHeight = std::ceil(std::min<double>(height * scaleY, kSVGMaxPatternTileSide));
    if (!(rasterWidth >= 1) || !(rasterHeight >= 1))
        return nothing;
    auto* tile = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(rasterWidth), static_cast<size_t>(rasterHeight));
    if (!tile)
        return nothing;
    CanvasCairo* tileCanvas = CanvasCairo::createForNativeImageData(1, tile);
    if (!tileCanvas)
        return nothing;
    tileCanvas->clear(Color::transparent());
    // The scale is taken from the rounded size, not the device scale, so the tile's content fills
    // the raster exactly and repeats without a gap at its edge.
    SkMatrix tileMatrix = SkMatrix::MakeScale(static_cast<float>(rasterWidth / width), static_cast<float>(rasterHeight / height));
    tileMatrix.preConcat(contentToTile);
    tileCanvas->setMatrix(tileMatrix);
    tileCanvas->setNeedsGoodQualityAntialias();
    // The referenced pattern is listed, not the one its children come from, because the check at
    // the top compares referenced patterns. No return may be added between here and the pop.
    inProgress.push_back(found);
    PaintingContext tileContext { *tileCanvas, 0 };
    // The children are painted directly, so the pattern's own frame adds nothing. Each gets its
    // own save and restore, which keeps its canvas state from reaching the next.
    for (Frame* child = contentFrame->firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameSVGBox())
            continue;
        tileCanvas->save();
        static_cast<FrameSVGBox*>(child)->paintContent(tileContext);
        tileCanvas->restore();
    }
    inProgress.pop_back();
    Canvas::destroy(tileCanvas);

    std::shared_ptr<NativePattern> pattern = NativePattern::create(tile, true, true);
    auto* cairoPattern = static_cast<NativePatternCairo*>(pattern.get());
    SkMatrix pixelsToUser = patternToUser;
    // Undoes the raster's scale, so a tile of 21 pixels made for 10.2 units covers 10.2 units
    // again before patternToUser places it.
    pixelsToUser.preScale(static_cast<float>(width / rasterWidth), static_cast<float>(height / rasterHeight));
    cairoPattern->setTransform(pixelsToUser);
    cairoPattern->applyTransform();
    // A tile drawn at the device's own scale keeps its edges sharp; a
    // rotated or skewed one is smoothed.
    canvas.setImageSmoothingEnabled(patternToDevice.getSkewX() != 0 || patternToDevice.getSkewY() != 0);
    // The smoothing set above stays on the caller's canvas after the return, as it must be in
    // force when the caller fills with this source.
    return CanvasPaintStyle::fromStyleValue(CanvasPaintStyle::SubKindPattern, CanvasPaintSource::create(pattern));
}

// ---- Mask regions ----------------------------------------------------------------------

FloatRect svgMaskRegion(FrameSVGBox* masked, Element* mask, const FloatRect& objectBox, bool& contentInBoxUnits)
{
    // A chain of the mask alone lets the pattern helpers read its lengths, without inheriting
    // through href.
    std::vector<Element*> chain { mask };
    String* units = svgExactAttribute(mask, "maskUnits");
    String* contentUnits = svgExactAttribute(mask, "maskContentUnits");
    bool boxUnits = !units || !units->equals("userSpaceOnUse");
    // Set on every path, also when the region turns out empty.
    contentInBoxUnits = contentUnits && contentUnits->equals("objectBoundingBox");
    LayoutSize viewport = masked->nearestSVGViewportSize();
    SVGGradientSpace space { boxUnits, viewport.width.toFloat(), viewport.height.toFloat(),
        FrameSVGBox::normalizedDiagonal(viewport).toFloat() };
    // -10% and 120% of the box, or of the viewport in user space.
    float x = svgPatternLength(chain, "x", space, SVGGradientAxis::Horizontal, boxUnits ? -0.1f : -0.1f * space.width);
    float y = svgPatternLength(chain, "y", space, SVGGradientAxis::Vertical, boxUnits ? -0.1f : -0.1f * space.height);
    float width = svgPatternLength(chain, "width", space, SVGGradientAxis::Horizontal, boxUnits ? 1.2f : 1.2f * space.width);
    float height = svgPatternLength(chain, "height", space, SVGGradientAxis::Vertical, boxUnits ? 1.2f : 1.2f * space.height);
    if (boxUnits) {
        x = objectBox.x + x * objectBox.width;
        y = objectBox.y + y * objectBox.height;
        width *= objectBox.width;
        height *= objectBox.height;
    }
    // A region without a positive width and height, NaN included, is returned as an empty
    // rectangle at the origin.
    if (!(width > 0) || !(height > 0))
        return { 0, 0, 0, 0 };
    return { x, y, width, height };
}

} // namespace Quendril
