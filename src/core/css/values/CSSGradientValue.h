// A declared linear-gradient() or radial-gradient(), the payload of a
// kGradient pair: kept as written so that it compares with another
// declaration, writes itself back as text and becomes the gradient data
// that painting uses once a style is computed.
#pragma once

#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class GradientData;
class String;

class CSSGradientValue : public Collected {
public:
    enum Kind : int32_t {
        Linear = 0,
        Radial = 1,
    };

    // A colour stop: a kColor or kNamedColor colour and a kLength,
    // kPercentage or kCalc position (kNone when none was written).
    struct Stop {
        CSSStyleValuePair color;
        CSSStyleValuePair position;
    };

    virtual ~CSSGradientValue();

    Kind kind() const { return static_cast<Kind>(m_kind); }
    uint64_t stopCount() const { return m_stopCount; }
    const Stop& stop(uint64_t index) const { return m_stops[index]; }
    void appendStop(const Stop&);

    virtual String* toString() const = 0;
    virtual GradientData* toGradientData() const = 0;
    // Same kind, the same stops and the same direction, shape, size and
    // centre as declared.
    virtual bool equals(const CSSGradientValue& other) const;

    // No stop uses the current colour and no stop position is relative to
    // the font (ex, em, rem, ch).
    bool isIndependent() const;

protected:
    explicit CSSGradientValue(Kind kind)
        : m_kind(kind)
    {
    }
    // ", "-separated stop texts.
    void appendStopsText(std::string& out) const;
    // The stops as gradient-data stops, appended in order.
    void convertStops(GradientData&) const;

private:
    int32_t m_kind;
    Stop* m_stops { nullptr };
    uint64_t m_stopCount { 0 };
    uint64_t m_stopCapacity { 0 };
};

class CSSLinearGradientValue final : public CSSGradientValue {
public:
    CSSLinearGradientValue()
        : CSSGradientValue(Linear)
    {
    }

    // A bare 180 (unit none) until a direction angle is read.
    CSSAngle angle { CSSAngle::None, 180 };
    // After "to": kPositionKeyword right 2 or left 4, and top 1 or bottom 3.
    CSSStyleValuePair horizontalSide;
    CSSStyleValuePair verticalSide;

    String* toString() const override;
    GradientData* toGradientData() const override;
    bool equals(const CSSGradientValue& other) const override;
};

class CSSRadialGradientValue final : public CSSGradientValue {
public:
    enum Shape : int32_t {
        ShapeNotGiven = 0,
        Circle = 1,
        Ellipse = 2,
    };

    CSSRadialGradientValue()
        : CSSGradientValue(Radial)
    {
    }

    int32_t shape { ShapeNotGiven };
    // An explicit size (kLength or kPercentage), or kNone.
    CSSStyleValuePair sizeX;
    CSSStyleValuePair sizeY;
    // 0 none, 1 closest-side, 2 farthest-side, 3 closest-corner, 4
    // farthest-corner.
    int32_t extent { 0 };
    // After "at": value lists of one background position each, or kNone.
    CSSStyleValuePair positionX;
    CSSStyleValuePair positionY;

    String* toString() const override;
    GradientData* toGradientData() const override;
    bool equals(const CSSGradientValue& other) const override;
};

} // namespace Quendril
