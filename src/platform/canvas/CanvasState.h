// The drawing settings a canvas keeps per saved state, the paints of fills
// and strokes, and the small enumerations of the drawing interface.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cairo.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quendril {

class Font;
class NativeGradient;
class NativeImageData;
class NativePattern;
class String;

enum LineCap : int32_t { LineCapButt = 0, LineCapRound = 1, LineCapSquare = 2 };
enum LineJoin : int32_t { LineJoinRound = 0, LineJoinBevel = 1, LineJoinMiter = 2 };

enum CompositeOperator : int32_t {
    CompositeClear = 0,
    CompositeCopy = 1,
    CompositeSourceOver = 2,
    CompositeDestinationOver = 3,
    CompositeSourceIn = 4,
    CompositeDestinationIn = 5,
    CompositeSourceOut = 6,
    CompositeDestinationOut = 7,
    CompositeSourceAtop = 8,
    CompositeDestinationAtop = 9,
    CompositeXOR = 10,
    CompositeLighter = 11,
    CompositePlusDarker = 12,
    CompositePlusLighter = 13,
};

enum BlendMode : int32_t {
    BlendNormal = 0,
    BlendMultiply,
    BlendScreen,
    BlendOverlay,
    BlendDarken,
    BlendLighten,
    BlendColorDodge,
    BlendColorBurn,
    BlendHardLight,
    BlendSoftLight,
    BlendDifference,
    BlendExclusion,
    BlendHue,
    BlendSaturation,
    BlendColor,
    BlendLuminosity,
};

enum TextAlign : int32_t {
    TextAlignStart,
    TextAlignEnd,
    TextAlignLeft,
    TextAlignRight,
    TextAlignCenter
};
enum TextBaseline : int32_t {
    TextBaselineTop,
    TextBaselineHanging,
    TextBaselineMiddle,
    TextBaselineAlphabetic,
    TextBaselineIdeographic,
    TextBaselineBottom,
};
enum TextDirection : int32_t { TextDirectionLTR, TextDirectionRTL, TextDirectionInherit };
enum ImageSmoothingQuality : int32_t { SmoothingLow, SmoothingMedium, SmoothingHigh };
// What image operations take: 0 lets the back end choose, 1 nearest
// neighbour, 2 the best filter.
enum ImageFilterQuality : int32_t { FilterDefault = 0, FilterNearest = 1, FilterHigh = 2 };

// The smoothing settings of the 2D API as an image filter quality.
inline ImageFilterQuality toImageFilterQuality(bool enabled, ImageSmoothingQuality quality)
{
    if (!enabled)
        return FilterNearest;
    switch (quality) {
    case SmoothingLow:
    case SmoothingMedium:
        return FilterDefault;
    case SmoothingHigh:
        return FilterHigh;
    }
    return FilterNearest;
}

// How an image piece fills its destination (border images): per axis
// 0 stretch, 1 repeat, 2 round, 3 space.
struct ImageDrawParams {
    double scaleX { 1 };
    double scaleY { 1 };
    int32_t repeatX { 0 };
    int32_t repeatY { 0 };
};

struct TextDecoration {
    bool underline { false };
    bool lineThrough { false };
    Color underlineColor;
    Color lineThroughColor;
};

// What a gradient or pattern paint refers to: the native object, shared
// with whoever made it. The 2D API's gradient and pattern objects derive
// from it. The holders are released by a finalizer when it is collected.
class CanvasPaintSource : public Collected {
public:
    static CanvasPaintSource* create(std::shared_ptr<NativeGradient>);
    static CanvasPaintSource* create(std::shared_ptr<NativePattern>);
    virtual ~CanvasPaintSource() = default;

    const std::shared_ptr<NativeGradient>& gradient() const { return m_gradient; }
    const std::shared_ptr<NativePattern>& pattern() const { return m_pattern; }

protected:
    CanvasPaintSource() = default;
    void registerFinalizer();

    std::shared_ptr<NativeGradient> m_gradient;
    std::shared_ptr<NativePattern> m_pattern;

private:
    static void finalize(void* object, void*);
};

// The paint of fills or strokes: no paint (kind 0), a colour (kind 1), or
// (kind 2) a style value of the 2D API whose sub-kind 2 is a gradient and 3
// a pattern.
class CanvasPaintStyle : public Collected {
public:
    enum Kind : int32_t { KindNone = 0, KindColor = 1, KindObject = 2 };
    enum SubKind : int32_t { SubKindString = 1, SubKindGradient = 2, SubKindPattern = 3 };

    static CanvasPaintStyle* fromColor(const Color&);
    // A style value {kind, object} of the 2D API; only sub-kinds 2 and 3
    // make a valid paint, and their object is a CanvasPaintSource.
    static CanvasPaintStyle* fromStyleValue(int32_t subKind, CanvasPaintSource*);

    bool isValid() const;

    int32_t kind { KindNone };
    Color color;
    int32_t subKind { 0 };
    CanvasPaintSource* source { nullptr };
};

// One entry of a canvas's state stack. Collected: it holds the paints, the
// font, the dash lengths, the font text and a pending mask image.
using LineDashArray = std::vector<double, GCAllocator<double>>;

struct CanvasState : public Collected {
    CanvasState();
    // Back to all-zero fields (a record waiting in the spare pool).
    void zero();
    // Every field of another record; the dash lengths are copied, the mask
    // layer is not.
    void copyFrom(const CanvasState&);

    CanvasPaintStyle* fillStyle;
    CanvasPaintStyle* strokeStyle;
    float layerOpacity;
    Font* font;
    TextDecoration textDecoration;
    SkMatrix pathTransform;
    float globalAlpha;
    int32_t compositeOperator;
    int32_t blendMode;
    double lineDashOffset;
    LineDashArray lineDash;
    int32_t textAlign;
    int32_t textBaseline;
    int32_t direction;
    String* fontString;
    bool imageSmoothingEnabled;
    int32_t imageSmoothingQuality;
    uint64_t fontVersion;
    bool visible;
    bool transformSingular;
    float shadowOffsetX;
    float shadowOffsetY;
    float shadowBlur;
    Color shadowColor;
    bool shadowColorSet;
    cairo_pattern_t* maskPattern;
    NativeImageData* maskImage;
    bool releaseMaskImage;
    SkMatrix maskTransform;
    // beginLayer opened an offscreen group in this state.
    bool layerOpen;
};

} // namespace Quendril
