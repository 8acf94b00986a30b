// One value of one animated property in a form the running tasks can
// interpolate: a colour, a length, a pair of lengths (background-size), a
// number (opacity), a transform list or a visibility code. Transitions take
// their two values from the old and the new computed style; keyframe
// animations (Animation engine II) take one per keyframe from the declared
// value, or from the element's style when the keyframe leaves the property
// out. Values are immutable once made, except the in-place length
// resolution of keyframe lengths.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/Length.h"
#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class ComputedStyle;
class Element;
struct FontRelativeConversion;
struct StyleTransformDataGroup;

class AnimatedValue : public Collected {
public:
    enum Kind : int32_t {
        NoKind = 0,
        ColorKind = 1,
        LengthKind = 3,
        LengthSizeKind = 4,
        NumberKind = 5,
        TransformKind = 8,
        VisibilityKind = 9,
    };
    // Visibility codes: 0 visible, 2 hidden (collapse counts as hidden).
    enum Visibility : int32_t { Visible = 0, Hidden = 2 };

    static AnimatedValue* fromColor(const Color&);
    static AnimatedValue* fromLength(const Length&);
    // The pair is copied into a record of the value's own.
    static AnimatedValue* fromLengthSize(const LengthSize&);
    static AnimatedValue* fromNumber(float);
    // The list is shared, not copied; null stands for an empty list.
    static AnimatedValue* fromTransform(StyleTransformDataGroup*);
    static AnimatedValue* fromVisibility(int32_t code);
    // A fresh copy (a length size gets a record of its own).
    static AnimatedValue* copyOf(const AnimatedValue&);

    // Same kind and equal contents (transform lists function by function).
    bool equals(const AnimatedValue&) const;

    Kind kind() const { return m_kind; }
    const Color& color() const { return m_color; }
    const Length& length() const { return m_length; }
    const LengthSize& lengthSize() const { return *m_size; }
    float number() const { return m_number; }
    StyleTransformDataGroup* transform() const { return m_transform; }
    int32_t visibility() const { return m_visibility; }

    // In-place changes made while a task prepares its values.
    void setLength(const Length& length) { m_length = length; }
    void setTransform(StyleTransformDataGroup* list) { m_transform = list; }

    // The value of a keyframe for property (layer: the background layer,
    // 0 for others). With fromStyle the element's style is read (the
    // keyframe leaves the property out); otherwise the declared value is
    // converted. Null: this keyframe gives no value for the property (the
    // property is then dropped from the animation).
    static AnimatedValue* create(ComputedStyle* style, Element*, const CSSStyleValuePair& value,
        CSSStyleValuePair::KeyKind property, uint16_t layer, bool fromStyle);
    // The declared-value conversions. A colour that is no colour gives
    // transparent black, a length that is no length 0 px (both logged);
    // the background ones give null for a value they cannot read.
    static AnimatedValue* fromColorValue(const CSSStyleValuePair&);
    static AnimatedValue* fromLengthValue(const CSSStyleValuePair&);
    static AnimatedValue* fromBackgroundPositionValue(const CSSStyleValuePair&, uint64_t layer);
    static AnimatedValue* fromBackgroundSizeValue(const CSSStyleValuePair&, uint64_t layer);

    // A length in font- or viewport-relative units becomes px by the
    // conversion (the style's font sizes, the window's viewport);
    // percentages and auto stay. Other kinds are left alone.
    void resolveLength(const FontRelativeConversion&);

private:
    AnimatedValue() = default;

    Kind m_kind { NoKind };
    Color m_color;
    int32_t m_visibility { 0 };
    float m_number { 0 };
    Length m_length;
    LengthSize* m_size { nullptr };
    StyleTransformDataGroup* m_transform { nullptr };
};

} // namespace Quendril
