// The transform and visual-effect properties: transform, transform-origin,
// object-fit, object-position, opacity, filter, clip and clip-path. None of
// them is inherited; `inherit` copies the parent's value and marks the
// parent.
#include "core/style/StylePropertyApplication.h"

#include "core/css/om/CustomPropertyMap.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/dom/Element.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/ComputedStyle.h"
#include "core/style/FilterFunction.h"
#include "core/style/StyleTransformGroup.h"
#include "platform/text/String.h"

#include <vector>

namespace Quendril {

namespace StyleEffectDetail {

using Key = CSSStyleValuePair::KeyKind;

// Position keywords.
enum Side : uint32_t { SideTop = 1, SideRight = 2, SideBottom = 3, SideLeft = 4 };

// The kind is given by number. An entry stored under it must hold a CustomPropertyMap, because
// customPropertiesOf casts the record without a check.
constexpr RareDataKind kCustomProperties = static_cast<RareDataKind>(80);

// Null covers both a missing style and a style without custom properties, so callers can pass any
// node's computed style straight in.
const CustomPropertyMap* customPropertiesOf(const ComputedStyle* style)
{
    if (!style)
        return nullptr;
    const ComputedStyleRareDataEntry* entry = style->findRareData(kCustomProperties);
    return entry ? static_cast<const CustomPropertyMap*>(entry->record()) : nullptr;
}

void applyTransform(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    ComputedStyle& style = *application.style;
    // The old transform goes before the value is looked at, so initial, unset and none need
    // nothing more. A value of an unexpected kind clears the transform too, unlike in the other
    // helpers here, which then keep the earlier value.
    style.removeRareData(RareDataKind::Transform);
    switch (pair.valueKind) {
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
    case CSSStyleValuePair::kNone:
        return;
    case CSSStyleValuePair::kInherit: {
        // The style gets a group of its own, filled from the parent's transforms, and does not
        // take over the parent's record as applyFilter does.
        auto* group = style.ensureRecord<StyleTransformDataGroup>(RareDataKind::Transform);
        group->assign(application.parentStyle ? application.parentStyle->transformsFor(nullptr) : nullptr);
        markExplicitInheritance(application);
        return;
    }
    case CSSStyleValuePair::kTransformList: {
        // var() arguments look in the style's own custom properties, then
        // in those of the ancestors, nearest first.
        std::vector<const CustomPropertyMap*> ancestors;
        // Each ancestor node takes one slot, nearest first, and one without custom properties
        // contributes a null. Code that walks the scope has to skip the nulls.
        for (Node* node = application.element ? application.element->parentNode() : nullptr; node; node = node->parentNode())
            ancestors.push_back(customPropertiesOf(node->computedStyle()));
        // The scope points into the ancestors vector, so the vector must not grow or go away while
        // the scope is in use. The style's own map is read as it stands now, so custom properties
        // have to be applied before transform for var() to see them.
        CustomPropertyScope scope { customPropertiesOf(&style), ancestors.data(), ancestors.size() };
        toTransformDataGroup(*reinterpret_cast<const CSSTransformFunctionList*>(pair.value), scope, style);
        return;
    }
    default:
        return;
    }
}

// Sets x or y from a side keyword; true when the item was one.
bool applySideKeyword(const CSSStyleValuePair& item, Length& x, Length& y)
{
    // The keyword, not its place in the list, chooses the axis, so "top left" and "left top" give
    // the same result. Percent lengths are fractions: 0 is the left or top edge and 1 is 100%, the
    // right or bottom edge.
    if (item.valueKind != CSSStyleValuePair::kPositionKeyword)
        return false;
    switch (item.keywordValue()) {
    case SideLeft:
        x = Length(0, Length::Percent);
        break;
    case SideRight:
        x = Length(1, Length::Percent);
        break;
    case SideTop:
        y = Length(0, Length::Percent);
        break;
    case SideBottom:
        y = Length(1, Length::Percent);
        break;
    // Any other position keyword keeps the length the caller passed in. The function still returns
    // true, so the caller does not go on to convert the keyword.
    default:
        break;
    }
    return true;
}

// A failed conversion leaves out untouched, so the default the caller has put there stands.
void convertInto(const CSSStyleValuePair& item, Length& out)
{
    Length converted;
    if (CSSStyleValuePair::valueToLength(item, converted))
        out = converted;
}

void applyTransformOrigin(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    ComputedStyle& style = *application.style;
    // 0.5 is 50%. Starting from the centre lets initial and unset break out at once and gives a
    // partial list its missing values.
    Length x(0.5f, Length::Percent);
    Length y(0.5f, Length::Percent);
    Length z(0, Length::Fixed);
    switch (pair.valueKind) {
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
        break;
    case CSSStyleValuePair::kInherit: {
        z = Length();
        const TransformOriginCell* cell = application.parentStyle
            ? application.parentStyle->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin)
            : nullptr;
        // The cell can exist without data, so both are tested. If either is missing, x and y stay
        // at 50%.
        if (cell && cell->data) {
            x = cell->data->x;
            y = cell->data->y;
            z = cell->data->z;
        }
        markExplicitInheritance(application);
        break;
    }
    case CSSStyleValuePair::kValueList: {
        auto* list = reinterpret_cast<const CSSStyleValueList*>(pair.value);
        uint64_t count = list->size();
        // The first two items fill x and y. For "right 10px", the keyword sets x to 1 (100%); the
        // second item is no side keyword, so its index sends 10px to y.
        for (uint64_t i = 0; i < count && i < 2; ++i) {
            const CSSStyleValuePair& item = list->at(i);
            if (!applySideKeyword(item, x, y))
                convertInto(item, i == 0 ? x : y);
        }
        // Only a list of exactly three items has a z part. With one or two items z keeps its 0
        // pixels.
        if (count == 3)
            convertInto(list->at(2), z);
        break;
    }
    default:
        // Leaving here skips the write below, so the origin from an earlier declaration survives a
        // value of an unexpected kind.
        return;
    }
    style.ensureRecord<TransformOriginCell>(RareDataKind::TransformOrigin)->setLengths(x, y, z);
}

// 100% minus the offset, as a calc sum of the negated offset and 100%.
Length edgeOffset(const CSSStyleValuePair& offset)
{
    // The sum has to stay a calc, since a length and a percentage can only be combined once the
    // box size is known. An offset of 10px gives -10px + 100%; an offset of 20% gives -0.2 + 1,
    // that is 80%.
    CalcSum* sum = CalcSum::create();
    CalcProduct* negated = CalcProduct::create();
    if (offset.valueKind == CSSStyleValuePair::kPercentage) {
        negated->terms.push_back(CalcData::fromPercentage(-offset.floatValue()));
    } else {
        // Any kind other than a percentage is read as a length payload, so callers must pass one
        // of the two. The unit is kept and only the number changes sign.
        CSSLength length = CSSLength::fromPayload(offset.value);
        negated->terms.push_back(CalcData::fromLength(CSSLength(length.unit(), -length.number())));
    }
    CalcProduct* whole = CalcProduct::create();
    whole->terms.push_back(CalcData::fromPercentage(1));
    sum->products.push_back(negated);
    sum->products.push_back(whole);
    return Length(sum);
}

void applyObjectPosition(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    ComputedStyle& style = *application.style;
    Length x(0.5f, Length::Percent);
    Length y(0.5f, Length::Percent);
    switch (pair.valueKind) {
    case CSSStyleValuePair::kInitial:
        break;
    case CSSStyleValuePair::kInherit:
    case CSSStyleValuePair::kUnset: {
        // unset reads the parent's value like inherit, so it is marked
        // like inherit: a change of the parent must reach this style.
        const ObjectFitData* parent = application.parentStyle
            ? application.parentStyle->rareRecord<ObjectFitData>(RareDataKind::ObjectFit)
            : nullptr;
        // If the parent has no record, both axes stay at 50%, the initial position.
        if (parent) {
            x = parent->objectPositionX;
            y = parent->objectPositionY;
        }
        markExplicitInheritance(application);
        break;
    }
    case CSSStyleValuePair::kValueList: {
        auto* list = reinterpret_cast<const CSSStyleValueList*>(pair.value);
        // The first item is meant for x and the second for y. Further items are ignored, and an
        // axis without an item stays at 50%.
        for (uint64_t i = 0; i < list->size() && i < 2; ++i) {
            const CSSStyleValuePair& item = list->at(i);
            if (applySideKeyword(item, x, y))
                continue;
            // A pair is an edge with an offset from it. For "right 10px bottom 20%", the first
            // pair gives x as 100% - 10px and the second gives y as 100% - 20%, that is 80%.
            if (item.valueKind == CSSStyleValuePair::kValuePair) {
                auto* record = reinterpret_cast<const CSSValuePairRecord*>(item.value);
                if (record->first.valueKind != CSSStyleValuePair::kPositionKeyword)
                    continue;
                uint32_t edge = record->first.keywordValue();
                // Here the edge must suit the item's place: left or right in the first, top or
                // bottom in the second. A pair that does not match is ignored and its axis keeps
                // its value, whereas a lone keyword picks its axis itself.
                if (i == 0 && edge == SideLeft)
                    convertInto(record->second, x);
                else if (i == 0 && edge == SideRight)
                    x = edgeOffset(record->second);
                else if (i == 1 && edge == SideTop)
                    convertInto(record->second, y);
                else if (i == 1 && edge == SideBottom)
                    y = edgeOffset(record->second);
                // A pair is finished here whether or not it matched. It must not reach the
                // conversion below, which is for single values.
                continue;
            }
            convertInto(item, i == 0 ? x : y);
        }
        break;
    }
    default:
        return;
    }
    // object-fit and object-position share this record. Each helper writes only its own fields, so
    // the two can be applied in either order without undoing each other.
    auto* data = style.ensureRecord<ObjectFitData>(RareDataKind::ObjectFit);
    data->objectPositionX = x;
    data->objectPositionY = y;
}

void applyObjectFit(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    // 0 is the initial fit. It also stands in when inherit finds no parent style or no record on
    // the parent.
    int32_t fit = 0;
    switch (pair.valueKind) {
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
        break;
    case CSSStyleValuePair::kInherit: {
        const ObjectFitData* parent = application.parentStyle
            ? application.parentStyle->rareRecord<ObjectFitData>(RareDataKind::ObjectFit)
            : nullptr;
        fit = parent ? parent->objectFit : 0;
        markExplicitInheritance(application);
        break;
    }
    case CSSStyleValuePair::kObjectFit:
        fit = static_cast<int32_t>(pair.keywordValue());
        break;
    default:
        return;
    }
    application.style->ensureRecord<ObjectFitData>(RareDataKind::ObjectFit)->objectFit = fit;
}

// A style without the entry is fully opaque, so a missing entry and a missing style both read as
// 1.
float opacityOf(const ComputedStyle* style)
{
    const ComputedStyleRareDataEntry* entry = style ? style->findRareData(RareDataKind::Opacity) : nullptr;
    return entry ? entry->payload.value() : 1.0f;
}

void applyOpacity(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    float opacity = 1;
    switch (pair.valueKind) {
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
        break;
    case CSSStyleValuePair::kInherit:
        opacity = opacityOf(application.parentStyle);
        markExplicitInheritance(application);
        break;
    case CSSStyleValuePair::kNumber:
        opacity = pair.floatValue();
        // The number is clamped to the range 0 to 1: 1.7 is stored as 1 and -0.2 as 0. Inherited
        // values need no clamp, because the parent's number came through this same step.
        opacity = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
        break;
    default:
        return;
    }
    // The float is the entry's first word.
    *application.style->ensureLength(RareDataKind::Opacity) = Length(opacity, Length::Number);
}

void applyFilter(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
    case CSSStyleValuePair::kNone:
        // No entry means no filter, so these three keywords remove the entry instead of storing an
        // empty list.
        style.removeRareData(RareDataKind::Filter);
        return;
    case CSSStyleValuePair::kInherit: {
        markExplicitInheritance(application);
        const ComputedStyleRareDataEntry* parent
            = application.parentStyle ? application.parentStyle->findRareData(RareDataKind::Filter) : nullptr;
        // The parent's list object itself, shared.
        style.replaceRareData(RareDataKind::Filter, parent ? parent->record() : nullptr);
        return;
    }
    case CSSStyleValuePair::kValueList:
        // The new list replaces the entry as a whole. The old one may be the parent's own object
        // after an earlier inherit, so it must not be extended in place.
        style.replaceRareData(RareDataKind::Filter, FilterFunctions::createList(pair));
        return;
    default:
        return;
    }
}

void applyClip(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case CSSStyleValuePair::kClipRect: {
        auto* rect = reinterpret_cast<const ClipRectValue*>(pair.value);
        // The order is top, right, bottom, left. It has to match the order of ClipRect's sides,
        // because the inherit case hands the parent's sides to the same setter.
        const Length sides[4] = { rect->top, rect->right, rect->bottom, rect->left };
        style.setClip(sides);
        return;
    }
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
    case CSSStyleValuePair::kAuto:
        // A null array tells setClip that there is no clip. The inherit case uses the same signal
        // when the parent has no clip record.
        style.setClip(nullptr);
        return;
    case CSSStyleValuePair::kInherit: {
        const ClipRect* parent = application.parentStyle ? application.parentStyle->rareRecord<ClipRect>(RareDataKind::Clip) : nullptr;
        style.setClip(parent ? parent->sides : nullptr);
        markExplicitInheritance(application);
        return;
    }
    default:
        return;
    }
}

void applyClipPath(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    ComputedStyle& style = *application.style;
    // Each path that reaches the end sets reference first, and an unexpected kind returns before
    // that. The null given here is thus never stored for want of a matching case.
    String* reference = nullptr;
    switch (pair.valueKind) {
    case CSSStyleValuePair::kUrl:
        // Kept as written: it names an element of the document.
        reference = reinterpret_cast<String*>(pair.value);
        break;
    case CSSStyleValuePair::kInitial:
    case CSSStyleValuePair::kUnset:
    case CSSStyleValuePair::kAuto:
        // These keywords store String::emptyString instead of removing the entry, and inherit does
        // the same when the parent has no entry.
        reference = String::emptyString;
        break;
    case CSSStyleValuePair::kInherit: {
        const ComputedStyleRareDataEntry* parent
            = application.parentStyle ? application.parentStyle->findRareData(RareDataKind::ClipPath) : nullptr;
        // The record is the String itself, so the style takes the parent's pointer without a new
        // string being made.
        reference = parent ? static_cast<String*>(parent->record()) : String::emptyString;
        markExplicitInheritance(application);
        break;
    }
    default:
        return;
    }
    style.replaceRareData(RareDataKind::ClipPath, reference);
}

} // namespace StyleEffectDetail

// The key selects one helper, and each helper reads only the pair and the application. The one
// order that matters is for transform, whose var() lookups need the custom properties in place. A
// key outside this group changes nothing.
void applyEffectProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace StyleEffectDetail;
    switch (pair.key()) {
    case Key::Transform:
        applyTransform(application, pair);
        break;
    case Key::TransformOrigin:
        applyTransformOrigin(application, pair);
        break;
    case Key::ObjectFit:
        applyObjectFit(application, pair);
        break;
    case Key::ObjectPosition:
        applyObjectPosition(application, pair);
        break;
    case Key::Opacity:
        applyOpacity(application, pair);
        break;
    case Key::Filter:
        applyFilter(application, pair);
        break;
    case Key::Clip:
        applyClip(application, pair);
        break;
    case Key::ClipPath:
        applyClipPath(application, pair);
        break;
    default:
        break;
    }
}

} // namespace Quendril
