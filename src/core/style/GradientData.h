// Gradients of computed styles (background and mask images, border image
// sources) as declared, and their resolution for one gradient box into the
// geometry and stop fractions that painting draws (ResolvedGradient).
#pragma once

#include "core/style/Length.h"
#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class CSSGradientValue;
class RadialGradientData;

// A colour stop. Declared stops hold auto, a percentage, a length or a calc
// position; resolved stops hold the fraction along the gradient line.
struct GradientStop : public Collected {
    Color color;
    Length position;
    // Resolved stops: the position was given or fixed up.
    bool positioned { false };
};

using GradientStopVector = std::vector<GradientStop*, GCAllocator<GradientStop*>>;

// Position keywords of "to" directions and radial centres.
enum GradientKeyword : int32_t {
    GradientKeywordNone = 0,
    GradientKeywordTop = 1,
    GradientKeywordRight = 2,
    GradientKeywordBottom = 3,
    GradientKeywordLeft = 4,
    GradientKeywordCenter = 5,
};

class ResolvedGradient : public Collected {
public:
    // A gradient box with no geometry or stops yet.
    static ResolvedGradient* create(int32_t kind, float x, float y, float width, float height);

    int32_t kind { 0 };
    float x { 0 }, y { 0 }, width { 0 }, height { 0 };
    // Linear: start and end point; radial: the centres of both circles.
    float x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 };
    float r0 { 0 }, r1 { 0 };
    // Linear: the effective angle in degrees (not hashed or compared).
    float angle { 0 };
    // Radial: the radii of the ending shape before it was made circular.
    float rx { 0 }, ry { 0 };
    GradientStopVector stops;

    // Cached after the first call.
    uint64_t hash();
    bool operator==(const ResolvedGradient& other) const;

private:
    uint64_t m_hash { 0 };
};

struct GradientAxisAlignment {
    bool axisAligned;
    float angle;
};

class GradientData : public Collected {
public:
    enum Kind : int32_t {
        Linear = 0,
        Radial = 1,
    };

    virtual ~GradientData() = default;

    // The gradient for a box (x, y, width, height in pixels); lengths that
    // are not fixed resolve through the context.
    virtual ResolvedGradient* resolveForBox(float x, float y, float width, float height,
        const LengthResolutionContext* = nullptr) const = 0;
    virtual void convertFontRelativeToFixed(const FontRelativeConversion&);
    // Same class and the same declaration (the cacheable flag aside).
    virtual bool equals(const GradientData* other) const;
    // Whether drawing it can show anything.
    virtual bool isVisible() const = 0;
    virtual GradientAxisAlignment axisAlignment(float width, float height) const = 0;

    // The gradient as a CSS value (computed-style text): the direction or
    // shape, size and centre as declared, each stop's colour and position.
    CSSGradientValue* toCSSValue() const;

    // Whether painting may draw it once into a tile and repeat the tile.
    bool canCacheTile(float width, float height) const;

    Kind kind() const { return static_cast<Kind>(m_kind); }
    RadialGradientData* asRadial();

    int32_t keywordX { GradientKeywordNone };
    int32_t keywordY { GradientKeywordNone };
    GradientStopVector stops;
    // No stop uses the current colour and no position is font-relative.
    bool cacheable { false };

protected:
    explicit GradientData(Kind kind)
        : m_kind(kind)
    {
    }
    // The resolved stops of this gradient along a line of length L, with
    // the normalisation of stops beyond 0 and 1 applied to the geometry.
    void normalizeAndAddStops(ResolvedGradient&, float length, const LengthResolutionContext*) const;

private:
    int32_t m_kind;
};

class LinearGradientData final : public GradientData {
public:
    explicit LinearGradientData(float angleDegrees = 180)
        : GradientData(Linear)
        , angle(angleDegrees)
    {
    }

    float angle;

    // The angle in degrees that the direction gives for a box.
    float effectiveAngle(float width, float height) const;

    ResolvedGradient* resolveForBox(float x, float y, float width, float height,
        const LengthResolutionContext* = nullptr) const override;
    bool equals(const GradientData* other) const override;
    bool isVisible() const override;
    GradientAxisAlignment axisAlignment(float width, float height) const override;
};

class RadialGradientData final : public GradientData {
public:
    enum Shape : int32_t {
        ShapeNotGiven = 0,
        Circle = 1,
        Ellipse = 2,
    };
    enum Extent : int32_t {
        ExtentNotGiven = 0,
        ClosestSide = 1,
        FarthestSide = 2,
        ClosestCorner = 3,
        FarthestCorner = 4,
    };

    RadialGradientData()
        : GradientData(Radial)
    {
    }

    void setPositionXKeyword(int32_t keyword) { keywordX = keyword; }
    void setPositionYKeyword(int32_t keyword) { keywordY = keyword; }

    int32_t shape { ShapeNotGiven };
    Length centreX;
    Length centreY;
    Length sizeX;
    Length sizeY;
    int32_t extent { ExtentNotGiven };

    ResolvedGradient* resolveForBox(float x, float y, float width, float height,
        const LengthResolutionContext* = nullptr) const override;
    void convertFontRelativeToFixed(const FontRelativeConversion&) override;
    bool equals(const GradientData* other) const override;
    bool isVisible() const override;
    GradientAxisAlignment axisAlignment(float, float) const override { return { false, 0 }; }
};

} // namespace Quendril
