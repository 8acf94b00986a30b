// The background and mask longhands on the style's layered lists. Every
// layered property first restores its field in the layers its previous
// value covered and drops its count, then writes the new value from layer
// 0 on, one list item per layer; so the last declaration wins and the other
// properties' layers are left alone. background-color and mask-type hold
// one value for the whole list.
#include "core/style/StyleBackgroundProperties.h"

#include "core/css/values/CSSGradientValue.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/NamedColors.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StylePropertyApplication.h"
#include "platform/logging/Logging.h"

namespace Quendril {

namespace {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// The payload word is read as a pointer and dereferenced without a check, so callers must first
// make sure the kind is kValueList.
const CSSStyleValueList& backgroundValueList(const Pair& pair)
{
    return *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
}

// The side keywords of a position value.
enum PositionSide : uint32_t { kSideTop = 1, kSideRight = 2, kSideBottom = 3, kSideLeft = 4, kSideCenter = 5 };

// calc(100% - offset) for a position measured from the right or bottom.
Length fromFarSide(const Pair& offset)
{
    // The offset becomes one calc term, chosen by its kind, so that lengths, percentages and
    // nested calcs can all be subtracted from 100% without being resolved here.
    CalcData term;
    switch (offset.valueKind) {
    case Pair::kLength:
        term = CalcData::fromLength(CSSLength::fromPayload(offset.value));
        break;
    case Pair::kPercentage:
        term = CalcData::fromPercentage(offset.floatValue());
        break;
    case Pair::kCalc:
        term = CalcData::fromNested(reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(offset.value)));
        break;
    default: {
        // Other kinds are accepted only if they convert to a fixed length, which is taken as px.
        // Otherwise the offset is dropped and the result is 100%, the far edge itself. Percentages
        // are fractions here: 1 stands for 100%.
        Length plain;
        if (!Pair::valueToLength(offset, plain) || !plain.isFixed())
            return Length(1, Length::Percent);
        term = CalcData::fromLength(CSSLength(CSSLength::Px, plain.value()));
        break;
    }
    }
    // The subtraction is expressed as a sum with a negated product. For `right 10px` the sum holds
    // 10px * -1 and 100%, which is 100% - 10px. The expression stays a calc because the 100% is
    // not known at this point.
    CalcProduct* negated = CalcProduct::create();
    negated->terms.push_back(term);
    negated->terms.push_back(CalcData::fromNumber(-1));
    negated->operators.push_back(CalcProduct::Multiply);
    CalcProduct* whole = CalcProduct::create();
    whole->terms.push_back(CalcData::fromPercentage(1));
    CalcSum* sum = CalcSum::create();
    sum->products.push_back(negated);
    sum->products.push_back(whole);
    return Length(sum);
}

void setPosition(ComputedStyle* style, const Pair& value, uint32_t index, LayerPositionSetter setter,
    uint32_t nearSide, uint32_t farSide)
{
    // One routine serves both axes: the caller passes left and right, or top and bottom, as near
    // and far side, and the setter decides which list and axis are written. The near side is 0%,
    // the far side 100% and the centre 50%.
    switch (value.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        setter(style, Length(0, Length::Percent), index);
        return;
    case Pair::kPositionKeyword: {
        // A keyword of the other axis, such as top when X is being set, matches no branch and
        // leaves the layer as it is.
        uint32_t side = value.keywordValue();
        if (side == nearSide)
            setter(style, Length(0, Length::Percent), index);
        else if (side == farSide)
            setter(style, Length(1, Length::Percent), index);
        else if (side == kSideCenter)
            setter(style, Length(0.5f, Length::Percent), index);
        return;
    }
    case Pair::kValuePair: {
        // A pair is a side keyword followed by an offset. From the near side the offset is the
        // position itself, so `left 10px` stores 10px; an offset that cannot be converted stores
        // nothing. Every other first keyword is measured from the far side by fromFarSide.
        const auto* record = reinterpret_cast<const CSSValuePairRecord*>(static_cast<uintptr_t>(value.value));
        if (record->first.keywordValue() == nearSide) {
            Length offset;
            if (Pair::valueToLength(record->second, offset))
                setter(style, offset, index);
            return;
        }
        setter(style, fromFarSide(record->second), index);
        return;
    }
    case Pair::kValueList: {
        const CSSStyleValueList& list = backgroundValueList(value);
        // Each list item goes to the layer of its own position, counted from 0; the index passed
        // in is not used for a list. For X, `left, right 10px` gives layer 0 the value 0% and
        // layer 1 the calc of 100% - 10px.
        for (uint64_t i = 0; i < list.size(); ++i)
            setPosition(style, list.at(i), static_cast<uint32_t>(i), setter, nearSide, farSide);
        return;
    }
    default: {
        Length length;
        // A value that is no length falls back to 0%, so the layer is still written.
        if (!Pair::valueToLength(value, length))
            length = Length(0, Length::Percent);
        setter(style, length, index);
        return;
    }
    }
}

// ---- Layered properties -------------------------------------------------------------------

enum class Layered { Image, Size, Attachment, Clip, Origin, RepeatX, RepeatY, PositionX, PositionY };

BackgroundLayerList* existingList(const ComputedStyle* style, bool mask)
{
    // May return null. It is used where a missing list means there is nothing to do, as when
    // resetting or reading the parent, so that no empty list is created.
    return mask ? style->maskLayers() : static_cast<BackgroundLayerList*>(style->backgroundData());
}

BackgroundLayerList* ensureList(ComputedStyle* style, bool mask)
{
    // Creates the list if the style has none, so call it only when there is a value to write.
    return mask ? style->ensureMaskLayers() : static_cast<BackgroundLayerList*>(style->ensureBackgroundData());
}

uint32_t countOf(const BackgroundLayerList& list, Layered property)
{
    // Each property has its own count, because the properties share the layers but may be given
    // lists of different lengths. Two positions beside three images give counts of 2 and 3.
    switch (property) {
    case Layered::Image:
        return list.imageCount();
    case Layered::Size:
        return list.sizeCount();
    case Layered::Attachment:
        return list.attachmentCount();
    case Layered::Clip:
        return list.clipCount();
    case Layered::Origin:
        return list.originCount();
    case Layered::RepeatX:
        return list.repeatXCount();
    case Layered::RepeatY:
        return list.repeatYCount();
    case Layered::PositionX:
        return list.positionXCount();
    case Layered::PositionY:
        return list.positionYCount();
    }
    // Reached only by a value outside the enumerators, all of which return above.
    return 0;
}

// Restores the property's reset value in the layers its count covers and
// drops the count to 0. A background image also loses its loaded resource;
// a mask layer keeps it.
void resetLayers(BackgroundLayerList& list, Layered property, bool mask)
{
    using Clear = void (BackgroundLayerList::*)(uint32_t);
    // The switch picks the clearing member for the property and covers every enumerator, so the
    // pointer is set by the time it is called. A new Layered value needs a case here, or the call
    // would go through null.
    Clear clear = nullptr;
    switch (property) {
    case Layered::Image:
        if (!mask) {
            // The resources must go before the images are cleared, since imageCount() bounds this
            // loop and the clearing drops it to 0. The layerCount() test keeps the index within
            // the existing layers.
            for (uint32_t i = 0; i < list.imageCount() && i < list.layerCount(); ++i)
                list.layerAt(i).imageResource = nullptr;
        }
        clear = &BackgroundLayerList::clearImages;
        break;
    case Layered::Size:
        clear = &BackgroundLayerList::clearSizes;
        break;
    case Layered::Attachment:
        clear = &BackgroundLayerList::clearAttachments;
        break;
    case Layered::Clip:
        clear = &BackgroundLayerList::clearClips;
        break;
    case Layered::Origin:
        clear = &BackgroundLayerList::clearOrigins;
        break;
    case Layered::RepeatX:
        clear = &BackgroundLayerList::clearRepeatX;
        break;
    case Layered::RepeatY:
        clear = &BackgroundLayerList::clearRepeatY;
        break;
    case Layered::PositionX:
        clear = &BackgroundLayerList::clearPositionX;
        break;
    case Layered::PositionY:
        clear = &BackgroundLayerList::clearPositionY;
        break;
    }
    (list.*clear)(countOf(list, property));
    (list.*clear)(0);
}

// Copies the parent's value of the property into layer `to`: from the
// parent's layer `from`, or the property's default when there is none
// (from < 0).
void copyLayer(BackgroundLayerList& list, const BackgroundLayerList& parent, Layered property, long from, uint32_t to)
{
    // source is set to 0 for a negative from only to have a valid number; each branch tests given
    // before it reads the parent. The defaults used then are a null image, a default LengthSize, 1
    // for the origin, 0 for the other keywords and 0% for positions.
    bool given = from >= 0;
    size_t source = given ? static_cast<size_t>(from) : 0;
    switch (property) {
    case Layered::Image:
        list.setImage(given ? parent.image(source) : nullptr, to);
        return;
    case Layered::Size:
        // A layer's size is either a keyword or a pair of lengths, and the parent's form must be
        // kept. Only a given source without lengths is copied as a keyword; the default takes the
        // lengths branch.
        if (given && !parent.hasSizeLengths(source))
            list.setSizeKeyword(parent.sizeKeyword(source), to);
        else
            list.setSizeLengths(given ? parent.sizeLengths(source) : LengthSize(), to);
        return;
    case Layered::Attachment:
        list.setAttachment(given ? parent.attachment(source) : 0, to);
        return;
    case Layered::Clip:
        list.setClip(given ? parent.clip(source) : 0, to);
        return;
    case Layered::Origin:
        list.setOrigin(given ? parent.origin(source) : 1, to);
        return;
    case Layered::RepeatX:
        list.setRepeatX(given ? parent.repeatX(source) : 0, to);
        return;
    case Layered::RepeatY:
        list.setRepeatY(given ? parent.repeatY(source) : 0, to);
        return;
    case Layered::PositionX:
        list.setPositionX(given ? parent.positionX(source) : Length(0, Length::Percent), to);
        return;
    case Layered::PositionY:
        list.setPositionY(given ? parent.positionY(source) : Length(0, Length::Percent), to);
        return;
    }
}

// One layer per parent image: a background layer takes the parent's values
// in turn (repeating the parent's list), a mask layer the parent's layer
// of the same index. A parent without background images still has the
// values it was given (`background-position: 192px` beside no image): the
// child takes those.
void inheritLayers(const PropertyApplication& application, Layered property, bool mask)
{
    // Without a parent or a parent list nothing is copied, and the child keeps the state that
    // applyLayered has just reset.
    const BackgroundLayerList* parent = application.parentStyle ? existingList(application.parentStyle, mask) : nullptr;
    if (!parent)
        return;
    uint32_t count = countOf(*parent, property);
    // The parent's image count decides how many layers are filled. Without images a background
    // falls back to the count of the property itself, while a mask inherits nothing.
    uint32_t layers = parent->imageCount() ? parent->imageCount() : (mask ? 0 : count);
    if (!layers)
        return;
    BackgroundLayerList* list = ensureList(application.style, mask);
    for (uint32_t k = 0; k < layers; ++k) {
        // With three parent images and two positions, a background child reads parent layers 0, 1
        // and 0 for its layers 0, 1 and 2. A count of 0 gives -1, which makes copyLayer use the
        // default and also avoids a modulo by zero. A mask does not repeat: layer k reads parent
        // layer k.
        long from = mask ? static_cast<long>(k) : (count ? static_cast<long>(k % count) : -1);
        copyLayer(*list, *parent, property, from, k);
    }
}

// A size item: cover or contain, auto, or one or two lengths (a missing or
// unconvertible one is auto).
void applySizeItem(BackgroundLayerList& list, const Pair& item, uint32_t index)
{
    // Kinds without a case write nothing, so the layer keeps the value the reset left in it.
    switch (item.valueKind) {
    case Pair::kBackgroundSize:
        list.setSizeKeyword(static_cast<int32_t>(item.keywordValue()), index);
        return;
    case Pair::kAuto:
    case Pair::kInitial:
        list.setSizeLengths(LengthSize(), index);
        return;
    case Pair::kValueList: {
        const CSSStyleValueList& lengths = backgroundValueList(item);
        // Starts with both sides at their default, so one length sets only the width: `50%` gives
        // a width of 50% and an automatic height. A side that fails to convert is set back to the
        // default explicitly.
        LengthSize size;
        if (lengths.size() > 0 && !Pair::valueToLength(lengths.at(0), size.width))
            size.width = Length();
        if (lengths.size() > 1 && !Pair::valueToLength(lengths.at(1), size.height))
            size.height = Length();
        list.setSizeLengths(size, index);
        return;
    }
    default:
        return;
    }
}

StyleImageValue* imageItem(const PropertyApplication& application, const Pair& item)
{
    // A URL is resolved in the context of the application before it is stored, and a gradient is
    // turned into gradient data. Null means the item holds neither; the caller then leaves that
    // layer without a new image.
    if (item.valueKind == Pair::kUrl)
        return StyleImageValue::createURL(
            resolveStyleURL(application, reinterpret_cast<String*>(static_cast<uintptr_t>(item.value))));
    if (item.valueKind == Pair::kGradient)
        return StyleImageValue::createGradient(
            reinterpret_cast<const CSSGradientValue*>(static_cast<uintptr_t>(item.value))->toGradientData());
    return nullptr;
}

// The value of a layered property, after its reset; not inherit.
void applyLayeredValue(PropertyApplication& application, const Pair& pair, Layered property, bool mask)
{
    ComputedStyle* style = application.style;
    // `unset` acts as `initial` for the layered properties. The reset in applyLayered has already
    // run, so the branches below only write new values.
    bool initial = pair.valueKind == Pair::kInitial || pair.valueKind == Pair::kUnset;
    switch (property) {
    case Layered::Image: {
        // `initial` and `unset` also leave here: the reset has already removed the images, which
        // is all they ask for.
        if (pair.valueKind != Pair::kValueList)
            return;
        const CSSStyleValueList& items = backgroundValueList(pair);
        for (uint64_t i = 0; i < items.size(); ++i) {
            const Pair& item = items.at(i);
            // An item without an image is skipped but still uses up its index, so in `none,
            // url(a)` the URL lands in layer 1 and stays aligned with the second item of the other
            // properties. The list is created only once there is an image to store.
            if (StyleImageValue* image = imageItem(application, item))
                ensureList(style, mask)->setImage(image, i);
            else if (mask)
                logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), __func__, __LINE__,
                    "Unsupported css property: mask-image with %d", item.valueKind);
        }
        return;
    }
    case Layered::Size:
        // The initial size is written to layer 0 explicitly. A list is handled item by item, and a
        // single value of another kind is ignored.
        if (initial) {
            ensureList(style, mask)->setSizeLengths(LengthSize(), 0);
        } else if (pair.valueKind == Pair::kValueList) {
            const CSSStyleValueList& items = backgroundValueList(pair);
            for (uint64_t i = 0; i < items.size(); ++i)
                applySizeItem(*ensureList(style, mask), items.at(i), static_cast<uint32_t>(i));
        }
        return;
    case Layered::Attachment:
    case Layered::Clip:
    case Layered::Origin: {
        // The initial origin is 1 and the other two start at 0. copyLayer uses the same defaults
        // when the parent gave no value, so a change here has to be made there as well.
        uint32_t defaultValue = property == Layered::Origin ? 1 : 0;
        // The lambda lets the three properties share the code for initial values and lists; only
        // the setter at the end differs.
        auto set = [&](uint32_t value, size_t index) {
            BackgroundLayerList* list = ensureList(style, mask);
            if (property == Layered::Attachment)
                list->setAttachment(value, index);
            else if (property == Layered::Clip)
                list->setClip(value, index);
            else
                list->setOrigin(value, index);
        };
        if (initial) {
            set(defaultValue, 0);
        } else if (pair.valueKind == Pair::kValueList) {
            const CSSStyleValueList& items = backgroundValueList(pair);
            for (uint64_t i = 0; i < items.size(); ++i) {
                // An `initial` inside the list gets the default for its own layer only.
                const Pair& item = items.at(i);
                set(item.valueKind == Pair::kInitial ? defaultValue : item.keywordValue(), i);
            }
        }
        return;
    }
    case Layered::RepeatX:
    case Layered::RepeatY: {
        // Repeat also accepts a single keyword outside a list, which goes to layer 0. List items
        // that are neither `initial` nor a repeat keyword are skipped, and later items keep their
        // own index.
        auto set = [&](int32_t value, size_t index) {
            BackgroundLayerList* list = ensureList(style, mask);
            if (property == Layered::RepeatX)
                list->setRepeatX(value, index);
            else
                list->setRepeatY(value, index);
        };
        if (initial) {
            set(0, 0);
        } else if (pair.valueKind == Pair::kRepeatStyle) {
            set(static_cast<int32_t>(pair.keywordValue()), 0);
        } else if (pair.valueKind == Pair::kValueList) {
            const CSSStyleValueList& items = backgroundValueList(pair);
            for (uint64_t i = 0; i < items.size(); ++i) {
                const Pair& item = items.at(i);
                if (item.valueKind == Pair::kInitial)
                    set(0, i);
                else if (item.valueKind == Pair::kRepeatStyle)
                    set(static_cast<int32_t>(item.keywordValue()), i);
            }
        }
        return;
    }
    case Layered::PositionX:
        // setPosition handles initial values, single values and lists by itself, so the pair is
        // passed on whole. Index 0 is used for a single value; the callback selects the mask or
        // the background list.
        setComputedStyleUnitPositionX(style, pair, 0, mask ? maskPositionXCallback : backgroundPositionXCallback);
        return;
    case Layered::PositionY:
        setComputedStyleUnitPositionY(style, pair, 0, mask ? maskPositionYCallback : backgroundPositionYCallback);
        return;
    }
}

void applyLayered(PropertyApplication& application, const Pair& pair, Layered property, bool mask)
{
    // The reset comes first for every kind of value, including inherit. Without it a shorter list
    // would leave the old values standing: after three sizes, a new declaration with one would
    // still have layers 1 and 2 set.
    if (BackgroundLayerList* list = existingList(application.style, mask))
        resetLayers(*list, property, mask);
    if (pair.valueKind != Pair::kInherit) {
        applyLayeredValue(application, pair, property, mask);
        return;
    }
    // A mask image is never inherited.
    if (mask && property == Layered::Image)
        return;
    markExplicitInheritance(application);
    inheritLayers(application, property, mask);
}

void applyBackgroundColor(PropertyApplication& application, const Pair& pair)
{
    // The colour lies outside the layers and is simply overwritten, so it needs no reset. The flag
    // colorIsCurrentColor goes with it: each branch that stores a fixed colour must also clear the
    // flag, or the style would still count as using its current colour.
    BackgroundData* background = application.style->ensureBackgroundData();
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        background->color = Color();
        background->colorIsCurrentColor = false;
        return;
    case Pair::kInherit: {
        // A parent in its current colour gives the child its own current
        // colour, not the parent's stored word.
        const BackgroundData* parent = application.parentStyle ? application.parentStyle->backgroundData() : nullptr;
        // Colour and flag are copied together. Without a parent, or without background data on it,
        // the child gets the same values as for `initial`.
        background->color = parent ? parent->color : Color();
        background->colorIsCurrentColor = parent && parent->colorIsCurrentColor;
        markExplicitInheritance(application);
        return;
    }
    case Pair::kColor:
        background->color = Color::fromPayload(pair.value);
        background->colorIsCurrentColor = false;
        return;
    case Pair::kNamedColor:
        // For currentColor only the flag is set, and the stored colour stays as it was. Keywords
        // below kNamedColorCurrentColor are looked up as fixed colours; those above it change
        // nothing.
        if (pair.keywordValue() == kNamedColorCurrentColor) {
            background->colorIsCurrentColor = true;
        } else if (pair.keywordValue() < kNamedColorCurrentColor) {
            background->color = namedColorToColor(pair.keywordValue());
            background->color.hslForm = 0;
            background->colorIsCurrentColor = false;
        }
        return;
    default:
        return;
    }
}

void applyMaskType(PropertyApplication& application, const Pair& pair)
{
    // There is one mask type for the whole list, so it is overwritten without a reset. Initial
    // values, and an inherit with no parent mask list, give 0.
    uint32_t type;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        type = 0;
        break;
    case Pair::kInherit: {
        const BackgroundLayerList* parent = application.parentStyle ? application.parentStyle->maskLayers() : nullptr;
        type = parent ? parent->maskType() : 0;
        markExplicitInheritance(application);
        break;
    }
    case Pair::kMaskType:
        type = pair.keywordValue();
        break;
    // Leaves before ensureMaskLayers, so an unsupported kind does not create a mask list.
    default:
        return;
    }
    application.style->ensureMaskLayers()->setMaskType(type);
}

} // namespace

// The four callbacks share one signature so that setPosition can write either list and either axis
// through a function pointer. Each creates its list if needed, which means the list appears only
// when a position is really stored.
void backgroundPositionXCallback(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureBackgroundData()->setPositionX(position, index);
}

void backgroundPositionYCallback(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureBackgroundData()->setPositionY(position, index);
}

// The mask counterpart of backgroundPositionXCallback: the same write, but on the mask layers.
void maskPositionXCallback(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureMaskLayers()->setPositionX(position, index);
}

void maskPositionYCallback(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureMaskLayers()->setPositionY(position, index);
}

void setComputedStyleUnitPositionX(ComputedStyle* style, const CSSStyleValuePair& value, uint32_t index,
    LayerPositionSetter setter)
{
    // For X the near side is left, so left is 0% and right is 100%; top and bottom set nothing.
    setPosition(style, value, index, setter, kSideLeft, kSideRight);
}

void setComputedStyleUnitPositionY(ComputedStyle* style, const CSSStyleValuePair& value, uint32_t index,
    LayerPositionSetter setter)
{
    // For Y the near side is top, so top is 0% and bottom is 100%; left and right set nothing.
    setPosition(style, value, index, setter, kSideTop, kSideBottom);
}

void applyBackgroundProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    // The last argument of applyLayered chooses the list: false for the background layers, true
    // for the mask layers. The two single-valued properties have their own functions. A key
    // without a case changes nothing, so a new longhand has to be added here to take effect.
    switch (pair.key()) {
    case Key::BackgroundColor:
        return applyBackgroundColor(application, pair);
    case Key::BackgroundImage:
        return applyLayered(application, pair, Layered::Image, false);
    case Key::BackgroundSize:
        return applyLayered(application, pair, Layered::Size, false);
    case Key::BackgroundAttachment:
        return applyLayered(application, pair, Layered::Attachment, false);
    case Key::BackgroundClip:
        return applyLayered(application, pair, Layered::Clip, false);
    case Key::BackgroundOrigin:
        return applyLayered(application, pair, Layered::Origin, false);
    case Key::BackgroundRepeatX:
        return applyLayered(application, pair, Layered::RepeatX, false);
    case Key::BackgroundRepeatY:
        return applyLayered(application, pair, Layered::RepeatY, false);
    case Key::BackgroundPositionX:
        return applyLayered(application, pair, Layered::PositionX, false);
    case Key::BackgroundPositionY:
        return applyLayered(application, pair, Layered::PositionY, false);
    case Key::MaskImage:
        return applyLayered(application, pair, Layered::Image, true);
    case Key::MaskSize:
        return applyLayered(application, pair, Layered::Size, true);
    case Key::MaskPositionX:
        return applyLayered(application, pair, Layered::PositionX, true);
    case Key::MaskPositionY:
        return applyLayered(application, pair, Layered::PositionY, true);
    case Key::MaskRepeatX:
        return applyLayered(application, pair, Layered::RepeatX, true);
    case Key::MaskRepeatY:
        return applyLayered(application, pair, Layered::RepeatY, true);
    case Key::MaskType:
        return applyMaskType(application, pair);
    default:
        return;
    }
}

} // namespace Quendril
