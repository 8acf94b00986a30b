/*
 * Builds, copies, compares and resolves the values that animation tasks interpolate. create() is
 * the way in for keyframes: it picks a branch by property, then either reads the computed style or
 * hands the declared value to a converter, and these end in the small factories that set the kind
 * and the one field belonging to it. Readers must therefore look at the kind before using a field.
 * Null from create() means that the keyframe has no usable value. resolveLength() is a later step
 * that turns relative lengths into px once a conversion is known.
 */
#include "core/animation/AnimatedValue.h"

#include "core/animation/ActiveTransformAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/NamedColors.h"
#include "core/dom/Element.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/StyleTransformGroup.h"
#include "platform/logging/Logging.h"

#include <gc.h>

#include <new>

namespace Quendril {

namespace {

using Pair = CSSStyleValuePair;
using namespace AnimatedProperties;

// The record is made in collector memory, so nobody deletes it and it lives as long as the
// collector can reach it. GC_MALLOC reports exhaustion with null rather than an exception, hence
// the explicit throw before the placement new.
LengthSize* newLengthSize(const LengthSize& size)
{
    void* block = GC_MALLOC(sizeof(LengthSize));
    if (!block)
        throw std::bad_alloc();
    return new (block) LengthSize(size);
}

const CSSStyleValueList* valueListOf(const Pair& pair)
{
    // For this kind the value holds the list's address as an integer. The kind must be tested
    // before the cast, as other kinds would turn a number or keyword into a bogus pointer.
    return pair.valueKind == Pair::kValueList ? reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value))
                                              : nullptr;
}

// Item layer of a per-layer list, or its last item past the end; a single
// value serves every layer.
const Pair* layerItem(const Pair& value, uint64_t layer)
{
    const CSSStyleValueList* list = valueListOf(value);
    if (!list)
        return value.valueKind == Pair::kNone ? nullptr : &value;
    if (!list->size())
        return nullptr;
    // With two items, layers 0, 1, 2 and 3 read items 0, 1, 1 and 1. An empty list has returned
    // already, so size() - 1 cannot wrap round.
    return &list->at(layer < list->size() ? layer : list->size() - 1);
}

// A position component: the side keywords as 0%, 50% or 100%, lengths,
// percentages and calc.
bool positionComponent(const Pair& item, Length& out)
{
    // Percentages are held as fractions, so center becomes 0.5 and right or bottom becomes 1.
    if (item.valueKind == Pair::kPositionKeyword) {
        // 1 top, 2 right, 3 bottom, 4 left, 5 center.
        switch (item.keywordValue()) {
        case 1:
        case 4:
            out = Length(0, Length::Percent);
            return true;
        case 2:
        case 3:
            out = Length(1, Length::Percent);
            return true;
        case 5:
            out = Length(0.5f, Length::Percent);
            return true;
        default:
            return false;
        }
    }
    // A conversion that yields auto is turned down, because auto gives no position to interpolate.
    return Pair::valueToLength(item, out) && !out.isAuto();
}

bool hasBackgroundLayers(const ComputedStyle* style)
{
    // A null style, a style without background data and one with zero layers all answer false, so
    // create() can use backgroundData() after this test.
    const BackgroundData* background = style ? style->backgroundData() : nullptr;
    return background && background->layerCount();
}

} // namespace

AnimatedValue* AnimatedValue::fromColor(const Color& color)
{
    auto* value = new AnimatedValue;
    value->m_kind = ColorKind;
    value->m_color = color;
    return value;
}

AnimatedValue* AnimatedValue::fromLength(const Length& length)
{
    auto* value = new AnimatedValue;
    value->m_kind = LengthKind;
    value->m_length = length;
    return value;
}

AnimatedValue* AnimatedValue::fromLengthSize(const LengthSize& size)
{
    auto* value = new AnimatedValue;
    value->m_kind = LengthSizeKind;
    value->m_size = newLengthSize(size);
    return value;
}

AnimatedValue* AnimatedValue::fromNumber(float number)
{
    auto* value = new AnimatedValue;
    value->m_kind = NumberKind;
    value->m_number = number;
    return value;
}

AnimatedValue* AnimatedValue::fromTransform(StyleTransformDataGroup* list)
{
    auto* value = new AnimatedValue;
    value->m_kind = TransformKind;
    value->m_transform = list;
    return value;
}

AnimatedValue* AnimatedValue::fromVisibility(int32_t code)
{
    auto* value = new AnimatedValue;
    value->m_kind = VisibilityKind;
    value->m_visibility = code;
    return value;
}

AnimatedValue* AnimatedValue::copyOf(const AnimatedValue& other)
{
    auto* value = new AnimatedValue(other);
    // The member-wise copy above leaves both values pointing at one size record, so the copy gets
    // its own here. The transform list stays shared, but setTransform() on the copy replaces only
    // the copy's pointer.
    if (other.m_size)
        value->m_size = newLengthSize(*other.m_size);
    return value;
}

bool AnimatedValue::equals(const AnimatedValue& other) const
{
    // Comparing kinds first lets each case read the field that both values have set. m_size, for
    // one, is filled in by fromLengthSize() together with its kind and is null for the other
    // kinds.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case ColorKind:
        return m_color.rgba() == other.m_color.rgba();
    case LengthKind:
        return m_length.equals(other.m_length);
    case LengthSizeKind:
        return *m_size == *other.m_size;
    case NumberKind:
        // The comparison is exact, without a tolerance: 0.5 and 0.5000001 count as different.
        return m_number == other.m_number;
    case TransformKind:
        return ActiveTransformAnimationTask::listsEqual(m_transform, other.m_transform);
    case VisibilityKind:
        return m_visibility == other.m_visibility;
    default:
        return true;
    }
}

AnimatedValue* AnimatedValue::fromColorValue(const CSSStyleValuePair& pair)
{
    // Every path gives a value rather than null, so an unreadable colour does not make
    // buildKeyframeValues() drop the property.
    if (pair.valueKind == Pair::kColor)
        return fromColor(Color::fromPayload(pair.value));
    if (pair.valueKind == Pair::kNamedColor)
        return fromColor(namedColorToColor(pair.keywordValue()));
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return fromColor(Color::transparent());
}

AnimatedValue* AnimatedValue::fromLengthValue(const CSSStyleValuePair& pair)
{
    Length length;
    // Plain numbers are kept away from valueToLength() and end at the 0 px fallback. The SVG
    // geometry properties, where a number does count as px, are dealt with in create() before it
    // calls this.
    if (pair.valueKind != Pair::kNumber && Pair::valueToLength(pair, length))
        return fromLength(length);
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return fromLength(Length(0, Length::Fixed));
}

AnimatedValue* AnimatedValue::fromBackgroundPositionValue(const CSSStyleValuePair& pair, uint64_t layer)
{
    const Pair* item = layerItem(pair, layer);
    Length length;
    // The item is null for none and for an empty list. Both end in the null result, as does a
    // component that is not a position.
    if (item && positionComponent(*item, length))
        return fromLength(length);
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return nullptr;
}

AnimatedValue* AnimatedValue::fromBackgroundSizeValue(const CSSStyleValuePair& pair, uint64_t layer)
{
    const Pair* item = layerItem(pair, layer);
    LengthSize size;
    bool ok = item != nullptr;
    // Sizes are nested: the outer list has one item per layer, and a two-part size is itself a
    // list. For 10px 20px the width becomes 10px and the height 20px; a list with one entry sets
    // the width and leaves the height as LengthSize constructs it. A bare auto leaves both sides
    // that way.
    if (ok && item->valueKind == Pair::kValueList) {
        const CSSStyleValueList* lengths = valueListOf(*item);
        if (lengths->size() > 0 && !Pair::valueToLength(lengths->at(0), size.width))
            ok = false;
        if (lengths->size() > 1 && !Pair::valueToLength(lengths->at(1), size.height))
            ok = false;
    } else if (ok && item->valueKind != Pair::kAuto && !Pair::valueToLength(*item, size.width)) {
        // cover, contain and anything else have no lengths to animate.
        ok = false;
    }
    if (ok)
        return fromLengthSize(size);
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return nullptr;
}

AnimatedValue* AnimatedValue::create(ComputedStyle* style, Element* element, const CSSStyleValuePair& value,
    CSSStyleValuePair::KeyKind key, uint16_t layer, bool fromStyle)
{
    uint32_t property = static_cast<uint32_t>(key);
    if (!style)
        return nullptr;
    // A size needs at least one background layer whichever source is used, and the style branch
    // further down reads backgroundData() without another test. Positions taken from the style go
    // through lengthOf() instead.
    if ((property == kBackgroundSize || ((property == kBackgroundPositionX || property == kBackgroundPositionY) && !fromStyle))
        && !hasBackgroundLayers(style)) {
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        return nullptr;
    }
    if (isColorProperty(property) && property != kTextDecoration) {
        if (!fromStyle)
            return fromColorValue(value);
        Color color;
        colorOf(*style, property, color);
        return fromColor(color);
    }
    if (property == kBackgroundSize) {
        if (!fromStyle)
            return fromBackgroundSizeValue(value, layer);
        const BackgroundData* background = style->backgroundData();
        uint32_t count = background->sizeCount();
        // The count is tested before the modulo, which would otherwise divide by zero. Sizes
        // repeat over the layers: with two sizes, layer 3 reads entry 1. A layer without explicit
        // lengths gets a default LengthSize rather than null, so the property stays animated.
        if (!count || !background->hasSizeLengths(layer % count))
            return fromLengthSize(LengthSize());
        return fromLengthSize(background->sizeLengths(layer % count));
    }
    if (property == kBackgroundPositionX || property == kBackgroundPositionY) {
        if (!fromStyle)
            return fromBackgroundPositionValue(value, layer);
        Length length;
        lengthOf(*style, property, layer, length);
        return fromLength(length);
    }
    // The plain number case must come before fromLengthValue(), which would turn a 5 into 0 px.
    // Its range test relies on the keys from kX to kCy being numbered with no other kind of
    // property between them.
    if (isLengthProperty(property) && property != kFont) {
        // The SVG geometry lengths take plain numbers as user units (px).
        if (!fromStyle && value.valueKind == Pair::kNumber && property >= kX && property <= kCy)
            return fromLength(Length(value.floatValue(), Length::Fixed));
        if (!fromStyle)
            return fromLengthValue(value);
        Length length;
        lengthOf(*style, property, 0, length);
        return fromLength(length);
    }
    if (property == kTransform) {
        if (fromStyle) {
            StyleTransformDataGroup* list = style->transformsFor(nullptr);
            return fromTransform(list ? list : new StyleTransformDataGroup);
        }
        // Null without a log; buildKeyframeValues() then gives up on the property.
        if (value.valueKind != Pair::kTransformList)
            return nullptr;
        // The list converted as the style would convert it, on a scratch
        // style, so that the element's style is not touched.
        ComputedStyle scratch;
        CustomPropertyScope scope;
        toTransformDataGroup(*reinterpret_cast<const CSSTransformFunctionList*>(static_cast<uintptr_t>(value.value)), scope,
            scratch);
        return fromTransform(scratch.transformsFor(nullptr));
    }
    if (property == kOpacity) {
        if (fromStyle)
            return fromNumber(opacityOf(*style));
        // A value of another kind gives null, not a default opacity, so the property is dropped
        // from the animation.
        if (value.valueKind == Pair::kNumber)
            return fromNumber(value.floatValue());
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        return nullptr;
    }
    // Visibility and every other property: keyframes do not animate them.
    (void)element;
    return nullptr;
}

void AnimatedValue::resolveLength(const FontRelativeConversion& conversion)
{
    // The kind test comes first because m_length means nothing for other kinds. Calc lengths are
    // included since they can contain relative terms.
    if (m_kind == LengthKind && (isFontOrViewportRelative(m_length) || m_length.isCalc()))
        m_length.convertFontRelativeToFixed(conversion);
}

} // namespace Quendril
