/*
 * Makes the paints of fills and strokes, and sets up, clears and copies a canvas's state records.
 * A gradient or pattern is held by a CanvasPaintSource that a CanvasPaintStyle points to, while a
 * colour is stored in the style itself. The collector runs no destructor unless told to, so both
 * create functions register a finalizer that lets go of the shared native object. Copied states
 * share their paints and font by pointer but own their dash lengths.
 */
#include "platform/canvas/CanvasState.h"

#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativePattern.h"

namespace Quendril {

CanvasPaintSource* CanvasPaintSource::create(std::shared_ptr<NativeGradient> gradient)
{
    auto* source = new CanvasPaintSource;
    source->m_gradient = std::move(gradient);
    source->registerFinalizer();
    return source;
}

CanvasPaintSource* CanvasPaintSource::create(std::shared_ptr<NativePattern> pattern)
{
    auto* source = new CanvasPaintSource;
    source->m_pattern = std::move(pattern);
    source->registerFinalizer();
    return source;
}

void CanvasPaintSource::registerFinalizer()
{
    // The no-order form lets the collector finalize this object even if it is part of a cycle or
    // other finalizable objects still refer to it.
    GC_register_finalizer_no_order(this, &CanvasPaintSource::finalize, nullptr, nullptr, nullptr);
}

void CanvasPaintSource::finalize(void* object, void*)
{
    // Calls the destructor without delete: it drops the shared pointers, and the memory itself is
    // the collector's to reclaim.
    static_cast<CanvasPaintSource*>(object)->~CanvasPaintSource();
}

CanvasPaintStyle* CanvasPaintStyle::fromColor(const Color& color)
{
    auto* style = new CanvasPaintStyle;
    style->kind = KindColor;
    style->color = color;
    return style;
}

CanvasPaintStyle* CanvasPaintStyle::fromStyleValue(int32_t subKind, CanvasPaintSource* source)
{
    auto* style = new CanvasPaintStyle;
    style->kind = KindObject;
    style->subKind = subKind;
    // For other sub-kinds the source stays null, and isValid() rejects the style.
    if (subKind == SubKindGradient || subKind == SubKindPattern)
        style->source = source;
    return style;
}

bool CanvasPaintStyle::isValid() const
{
    if (kind == KindNone)
        return false;
    // Of the 2D API's style values only gradients and patterns paint.
    if (kind == KindObject)
        return subKind == SubKindGradient || subKind == SubKindPattern;
    return kind == KindColor;
}

CanvasState::CanvasState()
{
    // The header gives the plain fields no initial values, so they are all set here before the few
    // that differ.
    zero();
    // The values of a new record.
    fillStyle = CanvasPaintStyle::fromColor(Color());
    strokeStyle = CanvasPaintStyle::fromColor(Color());
    layerOpacity = 1;
    globalAlpha = 1;
    // These numbers are CompositeSourceOver, TextBaselineAlphabetic and TextDirectionInherit.
    compositeOperator = 2;
    textBaseline = 3;
    direction = 2;
    imageSmoothingEnabled = true;
    visible = true;
    releaseMaskImage = true;
    maskTransform.setAll(0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void CanvasState::zero()
{
    fillStyle = nullptr;
    strokeStyle = nullptr;
    layerOpacity = 0;
    font = nullptr;
    textDecoration = TextDecoration();
    pathTransform.setIdentity();
    globalAlpha = 0;
    compositeOperator = 0;
    blendMode = 0;
    lineDashOffset = 0;
    // Swapping with an empty array also gives up the storage, which clear() would keep for as long
    // as the record waits.
    LineDashArray().swap(lineDash);
    textAlign = 0;
    textBaseline = 0;
    direction = 0;
    fontString = nullptr;
    imageSmoothingEnabled = false;
    imageSmoothingQuality = 0;
    fontVersion = 0;
    visible = false;
    transformSingular = false;
    shadowOffsetX = 0;
    shadowOffsetY = 0;
    shadowBlur = 0;
    shadowColor = Color();
    shadowColorSet = false;
    maskPattern = nullptr;
    maskImage = nullptr;
    releaseMaskImage = false;
    maskTransform.setAll(0, 0, 0, 0, 0, 0, 0, 0, 0);
    layerOpen = false;
}

void CanvasState::copyFrom(const CanvasState& other)
{
    fillStyle = other.fillStyle;
    strokeStyle = other.strokeStyle;
    layerOpacity = other.layerOpacity;
    font = other.font;
    textDecoration = other.textDecoration;
    pathTransform = other.pathTransform;
    globalAlpha = other.globalAlpha;
    compositeOperator = other.compositeOperator;
    blendMode = other.blendMode;
    lineDashOffset = other.lineDashOffset;
    // Copies the elements, so a later change to one state's dashes does not reach the other.
    lineDash.assign(other.lineDash.begin(), other.lineDash.end());
    textAlign = other.textAlign;
    textBaseline = other.textBaseline;
    direction = other.direction;
    fontString = other.fontString;
    imageSmoothingEnabled = other.imageSmoothingEnabled;
    imageSmoothingQuality = other.imageSmoothingQuality;
    fontVersion = other.fontVersion;
    visible = other.visible;
    transformSingular = other.transformSingular;
    shadowOffsetX = other.shadowOffsetX;
    shadowOffsetY = other.shadowOffsetY;
    shadowBlur = other.shadowBlur;
    shadowColor = other.shadowColor;
    shadowColorSet = other.shadowColorSet;
    // The mask layer stays with the state that opened it.
    maskPattern = nullptr;
    maskImage = nullptr;
    layerOpen = false;
}

} // namespace Quendril
