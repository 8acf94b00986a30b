// Borders (physical and logical sides), border images, radii, outlines,
// box-decoration-break and box-shadow. None of them is inherited: inherit
// copies the parent style's value and marks the parent node's style,
// initial and unset give the initial value (box-decoration-break copies on
// unset too).
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/NamedColors.h"
#include "core/html/HTMLTableElement.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// The pair carries its list as an address in the value word, and this cast does not check the
// kind. Callers must have seen kValueList first. The result refers to the list itself and is not a
// copy.
const CSSStyleValueList& borderValueList(const Pair& pair)
{
    return *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
}

// A Length value through its unit, a percentage as its fraction, a calc
// expression as it stands; anything else that converts to a length as
// converted, else 0px.
Length lengthOrCalc(const Pair& pair)
{
    // Each kind reads the value word differently: as a length payload, as a float or as the
    // address of a CalcSum. The kind must therefore be settled before the value is touched.
    switch (pair.valueKind) {
    case Pair::kLength:
        return CSSLength::fromPayload(pair.value).toLength();
    case Pair::kPercentage:
        return Length(pair.floatValue(), Length::Percent);
    case Pair::kCalc:
        return Length(reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value)));
    default: {
        // The converted length is used only when the conversion reports success, so a failed one
        // always ends in 0px and the caller never has to test for failure.
        Length converted;
        return Pair::valueToLength(pair, converted) ? converted : Length(0, Length::Fixed);
    }
    }
}

// A border or outline width: a length, or the thin, medium and thick
// keywords. False for a keyword outside the three (the width is kept).
bool widthValue(const Pair& pair, Length& out)
{
    // The keyword is an index into the table: 0 gives 1px, 1 gives 3px and 2 gives 5px.
    if (pair.valueKind == Pair::kBorderWidth) {
        static const float widths[] = { 1, 3, 5 };
        uint32_t keyword = pair.keywordValue();
        // This test keeps the index inside the three-entry table and returns before out is
        // written.
        if (keyword >= 3)
            return false;
        out = Length(widths[keyword], Length::Fixed);
        return true;
    }
    if (pair.valueKind == Pair::kLength) {
        out = CSSLength::fromPayload(pair.value).toLength();
        return true;
    }
    return Pair::valueToLength(pair, out);
}

// The parent's border side, or what a parent without a border reads as:
// style none, width 0px, black, no explicit colour.
BorderSide parentBorderSide(const PropertyApplication& application, int side)
{
    // The record is null both when there is no parent style and when the parent never had a border
    // record, so one test below covers the two cases.
    const BorderData* border = application.parentStyle
        ? application.parentStyle->rareRecord<BorderData>(RareDataKind::Border)
        : nullptr;
    if (border)
        return border->sides[side];
    BorderSide none;
    none.width = Length(0, Length::Fixed);
    return none;
}

// Returned by value, with a default-built side when there is no parent style, so callers can read
// the fields without a null test.
LogicalBorderSide parentLogicalSide(const PropertyApplication& application, RareDataKind kind)
{
    return application.parentStyle ? application.parentStyle->logicalBorderSide(kind) : LogicalBorderSide();
}

// ---- Physical and logical sides ------------------------------------------------------

using ColorSetter = void (ComputedStyle::*)(const Color&);
using StyleSetter = void (ComputedStyle::*)(uint8_t);
using LengthSetter = void (ComputedStyle::*)(const Length&);

// Indexed by BorderData::Side (top, right, bottom, left), the key order.
const ColorSetter kPhysicalColor[4] = { &ComputedStyle::setBorderTopColor, &ComputedStyle::setBorderRightColor,
    &ComputedStyle::setBorderBottomColor, &ComputedStyle::setBorderLeftColor };
// All three physical tables are indexed by the same side number, which applyBorderProperty gets by
// subtracting the first key of a range. Reordering one table would send values to the wrong side.
const StyleSetter kPhysicalStyle[4] = { &ComputedStyle::setBorderTopStyle, &ComputedStyle::setBorderRightStyle,
    &ComputedStyle::setBorderBottomStyle, &ComputedStyle::setBorderLeftStyle };
const LengthSetter kPhysicalWidth[4] = { &ComputedStyle::setBorderTopWidth, &ComputedStyle::setBorderRightWidth,
    &ComputedStyle::setBorderBottomWidth, &ComputedStyle::setBorderLeftWidth };

// Indexed by logical side (block-start, block-end, inline-start,
// inline-end), the key order and the order of rare kinds 6-9.
const RareDataKind kLogicalKind[4] = { RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd,
    RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd };
// Only colour and width need a table of logical setters. The logical style setter takes the rare
// data kind instead, so applySideStyle passes kLogicalKind[side] to it.
const ColorSetter kLogicalColor[4] = { &ComputedStyle::setBorderBlockStartColor,
    &ComputedStyle::setBorderBlockEndColor, &ComputedStyle::setBorderInlineStartColor,
    &ComputedStyle::setBorderInlineEndColor };
const LengthSetter kLogicalWidth[4] = { &ComputedStyle::setBorderBlockStartWidth,
    &ComputedStyle::setBorderBlockEndWidth, &ComputedStyle::setBorderInlineStartWidth,
    &ComputedStyle::setBorderInlineEndWidth };

// The physical side follows the current colour: only the explicit mark is
// cleared, the colour word stays and no logical marker is set.
void physicalCurrentColor(ComputedStyle* style, int side)
{
    // The border record is created when absent, so even a side that was never set ends up with a
    // record after this call.
    BorderSide& target = style->ensureRecord<BorderData>(RareDataKind::Border)->sides[side];
    target.flags = static_cast<uint8_t>(target.flags & ~BorderSide::kHasColor);
}

void logicalCurrentColor(ComputedStyle* style, int side)
{
    // A logical side does two things here: it tells the style that the side follows the current
    // colour, then clears the explicit mark in that side's own record. The physical version above
    // does only the second.
    style->setLogicalBorderCurrentColor(kLogicalKind[side]);
    BorderSide& target = style->ensureRecord<LogicalBorderSide>(kLogicalKind[side])->side;
    target.flags = static_cast<uint8_t>(target.flags & ~BorderSide::kHasColor);
}

// A colour value of a border side: a colour, or a named colour where
// currentColor keeps the side in the current colour.
void applySideColor(PropertyApplication& application, const Pair& pair, bool logical, int side)
{
    // The two lambdas hide the choice between physical and logical sides, so the switch below
    // handles each kind of value once for both.
    ComputedStyle* style = application.style;
    auto currentColor = [&] {
        if (logical)
            logicalCurrentColor(style, side);
        else
            physicalCurrentColor(style, side);
    };
    auto explicitColor = [&](const Color& color) {
        (style->*(logical ? kLogicalColor : kPhysicalColor)[side])(color);
    };
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        currentColor();
        return;
    case Pair::kInherit: {
        // The parent's state: an explicit colour stays explicit, a side in
        // the current colour stays in the (child's) current colour. Either
        // way the store is that of a given colour, so a physical side sets
        // its logical markers and wins over an earlier logical value.
        BorderSide parent = logical ? parentLogicalSide(application, kLogicalKind[side]).side
                                    : parentBorderSide(application, side);
        // The store comes first and the explicit mark is cleared after it. In the other order, a
        // child of a parent in the current colour would be left with an explicit colour.
        explicitColor(parent.color);
        if (!parent.hasColor())
            currentColor();
        markExplicitInheritance(application);
        return;
    }
    case Pair::kColor:
        explicitColor(Color::fromPayload(pair.value));
        return;
    case Pair::kNamedColor:
        // Keywords below kNamedColorCurrentColor name real colours and are looked up. The constant
        // itself means the current colour, and anything above it is ignored, leaving the side as
        // it was.
        if (pair.keywordValue() == kNamedColorCurrentColor)
            currentColor();
        else if (pair.keywordValue() < kNamedColorCurrentColor)
            explicitColor(namedColorToColor(pair.keywordValue()));
        return;
    default:
        return;
    }
}

void applySideStyle(PropertyApplication& application, const Pair& pair, bool logical, int side)
{
    // A table's pseudo elements draw no border of their own.
    if (application.style->pseudoKind() && dynamic_cast<HTMLTableElement*>(application.element))
        return;
    // Each case that reaches the store below assigns this. A kind that is not a border style
    // returns early, so the side keeps its earlier style.
    uint8_t borderStyle;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        borderStyle = 0;
        break;
    case Pair::kInherit:
        // Both helpers return a default side when the parent has none, so the style can be read
        // directly in either case.
        borderStyle = logical ? parentLogicalSide(application, kLogicalKind[side]).side.style()
                              : parentBorderSide(application, side).style();
        markExplicitInheritance(application);
        break;
    case Pair::kBorderStyle:
        borderStyle = static_cast<uint8_t>(pair.keywordValue());
        break;
    default:
        return;
    }
    if (logical)
        application.style->setLogicalBorderStyle(kLogicalKind[side], borderStyle);
    else
        (application.style->*kPhysicalStyle[side])(borderStyle);
}

void applySideWidth(PropertyApplication& application, const Pair& pair, bool logical, int side)
{
    Length width;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        // The initial width is the same 3px that the medium keyword gives in widthValue.
        width = Length(3, Length::Fixed);
        break;
    case Pair::kInherit:
        if (logical) {
            width = parentLogicalSide(application, kLogicalKind[side]).side.width;
        } else {
            // The parent's computed width, which is 0 on a side of style
            // none or hidden.
            BorderSide parent = parentBorderSide(application, side);
            // For example, a parent side stored as 5px with style none passes 0px to the child,
            // not 5px.
            width = parent.takesRoom() ? parent.width : Length(0, Length::Fixed);
        }
        markExplicitInheritance(application);
        break;
    default:
        // When widthValue rejects the value, nothing is stored and the side keeps the width it
        // had.
        if (!widthValue(pair, width))
            return;
        break;
    }
    (application.style->*(logical ? kLogicalWidth : kPhysicalWidth)[side])(width);
}

// ---- Border image ------------------------------------------------------------------------

BorderImageData* ownImage(ComputedStyle* style)
{
    // Two records may be created here: the border record, then the image record it points to. Call
    // this only once a value has been accepted, or an ignored declaration would leave an empty
    // image record behind.
    return BorderData::ensureImage(style->ensureRecord<BorderData>(RareDataKind::Border)->image);
}

// The parent's border image, or a fresh record's defaults.
BorderImageData parentImage(const PropertyApplication& application)
{
    const BorderData* border = application.parentStyle
        ? application.parentStyle->rareRecord<BorderData>(RareDataKind::Border)
        : nullptr;
    // The image is copied out, so the caller works on its own values while it creates or changes
    // the child's record.
    if (border && border->image)
        return *border->image;
    return BorderImageData();
}

// The kinds share one parser but differ in what a value that is neither a number nor a length
// turns into; see imageLength.
enum class ImageLengthKind { Slice, Width, Outset };

// Turns one item into either a plain number or a length, with isNumber telling which field counts.
// A number 2 gives isNumber 1 and number 2, and is not converted to pixels.
BorderImageLength imageLength(const Pair& item, ImageLengthKind kind)
{
    BorderImageLength result;
    if (item.valueKind == Pair::kNumber) {
        result.isNumber = 1;
        result.number = item.floatValue();
        return result;
    }
    // An outset that cannot be converted becomes 0px through lengthOrCalc, while a slice or width
    // takes the fallback below.
    if (kind == ImageLengthKind::Outset) {
        result.length = lengthOrCalc(item);
        return result;
    }
    // A slice or width that does not convert becomes the number 1. The length is reset as well, so
    // nothing from the failed conversion stays in the result.
    if (!Pair::valueToLength(item, result.length)) {
        result.isNumber = 1;
        result.length = Length();
        result.number = 1;
    }
    return result;
}

// One to four items give top, right, bottom and left by the usual rule;
// the sides are stored left, right, top, bottom.
void imageSides(const CSSStyleValueList& list, uint64_t count, ImageLengthKind kind, BorderImageLength out[4])
{
    // Items after the fourth are dropped, which also keeps the loop inside the four-entry array.
    if (count > 4)
        count = 4;
    BorderImageLength given[4];
    for (uint64_t i = 0; i < count; ++i)
        given[i] = imageLength(list.at(i), kind);
    // Missing sides copy others: right and bottom copy top, and left copies right. Items 1 2 3
    // give top 1, right 2, bottom 3, left 2, which is stored as 2, 2, 1, 3. Callers make sure
    // there is at least one item, as top has nothing to fall back on.
    const BorderImageLength& top = given[0];
    const BorderImageLength& right = count > 1 ? given[1] : top;
    const BorderImageLength& bottom = count > 2 ? given[2] : top;
    const BorderImageLength& left = count > 3 ? given[3] : right;
    out[0] = left;
    out[1] = right;
    out[2] = top;
    out[3] = bottom;
}

void applyImageSource(PropertyApplication& application, const Pair& pair)
{
    String* source;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
    case Pair::kNone:
        source = String::emptyString;
        break;
    case Pair::kInherit:
        // Only the pointer is taken from the parent's image, so parent and child refer to the same
        // String.
        source = parentImage(application).source;
        markExplicitInheritance(application);
        break;
    case Pair::kGradient:
        // A gradient is logged and then ignored, so a source set earlier on this style stays in
        // place.
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), "setBorderImageSource", __LINE__,
            "Unsupported css property: border-image-source with gradient");
        return;
    case Pair::kUrl:
        // The URL is resolved before it is stored, so an inheriting child receives the resolved
        // string and does not resolve it again.
        source = resolveStyleURL(application, reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value)));
        break;
    default:
        return;
    }
    ownImage(application.style)->source = source;
}

void applyImageRepeat(PropertyApplication& application, const Pair& pair)
{
    int32_t repeatX;
    int32_t repeatY;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        repeatX = repeatY = 0;
        break;
    case Pair::kInherit: {
        BorderImageData parent = parentImage(application);
        repeatX = parent.repeatX;
        repeatY = parent.repeatY;
        markExplicitInheritance(application);
        break;
    }
    case Pair::kValueList: {
        const CSSStyleValueList& list = borderValueList(pair);
        // Only one or two keywords are accepted. Any other count leaves both axes unchanged.
        if (list.size() < 1 || list.size() > 2)
            return;
        repeatX = static_cast<int32_t>(list.at(0).keywordValue());
        // With one item the last index is also 0, so the single keyword serves both axes. With two
        // items this is the second one.
        repeatY = static_cast<int32_t>(list.at(list.size() - 1).keywordValue());
        break;
    }
    default:
        return;
    }
    // The image record is fetched only after the value has been accepted, so the early returns
    // above do not create one.
    BorderImageData* image = ownImage(application.style);
    image->repeatX = repeatX;
    image->repeatY = repeatY;
}

void applyImageSlice(PropertyApplication& application, const Pair& pair)
{
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset: {
        // A freshly built record supplies the initial slices, so they are defined in one place and
        // match what parentImage returns for a parent without an image.
        BorderImageData defaults;
        BorderData::setImageSlices(application.style->ensureRecord<BorderData>(RareDataKind::Border)->image,
            defaults.slice);
        // The fill flag belongs to the slice property, so going back to the initial value has to
        // clear it together with the four slices.
        ownImage(application.style)->fill = 0;
        return;
    }
    case Pair::kInherit: {
        BorderImageData parent = parentImage(application);
        BorderData::setImageSlices(application.style->ensureRecord<BorderData>(RareDataKind::Border)->image,
            parent.slice);
        // The fill flag travels with the parent's slices, for the same reason it is reset with
        // them above.
        ownImage(application.style)->fill = parent.fill;
        markExplicitInheritance(application);
        return;
    }
    case Pair::kValueList: {
        const CSSStyleValueList& list = borderValueList(pair);
        uint64_t count = list.size();
        // A trailing fill keyword is not a slice.
        bool fill = count && (list.at(count - 1).valueKind == Pair::kIdentifier
                                 || list.at(count - 1).valueKind == Pair::kPlainString);
        // The keyword is taken off the count before the sides are worked out. For 30 20 fill,
        // count drops from 3 to 2, giving top and bottom 30, right and left 20.
        if (fill)
            --count;
        // An empty list, or one holding only the fill keyword, has no slice to store and is
        // ignored as a whole.
        if (!count)
            return;
        BorderImageLength slices[4];
        imageSides(list, count, ImageLengthKind::Slice, slices);
        BorderData::setImageSlices(application.style->ensureRecord<BorderData>(RareDataKind::Border)->image, slices);
        if (fill)
            ownImage(application.style)->fill = 1;
        return;
    }
    default:
        return;
    }
}

void applyImageWidthOrOutset(PropertyApplication& application, const Pair& pair, ImageLengthKind kind)
{
    // These are in stored order: left, right, top, bottom. Defaults and parent values already have
    // that order and are copied index by index; only a parsed list goes through imageSides to be
    // rearranged.
    BorderImageLength sides[4];
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset: {
        BorderImageData defaults;
        for (int i = 0; i < 4; ++i)
            sides[i] = kind == ImageLengthKind::Width ? defaults.widths[i] : defaults.outset[i];
        break;
    }
    case Pair::kInherit: {
        BorderImageData parent = parentImage(application);
        for (int i = 0; i < 4; ++i)
            sides[i] = kind == ImageLengthKind::Width ? parent.widths[i] : parent.outset[i];
        markExplicitInheritance(application);
        break;
    }
    case Pair::kValueList: {
        const CSSStyleValueList& list = borderValueList(pair);
        if (!list.size())
            return;
        // The kind matters beyond choosing the setter: an item that cannot be converted becomes
        // the number 1 for a width but 0px for an outset.
        imageSides(list, list.size(), kind, sides);
        break;
    }
    default:
        return;
    }
    if (kind == ImageLengthKind::Width)
        application.style->setBorderImageWidths(sides);
    else
        application.style->setBorderImageOutsets(sides);
}

// ---- Radii, outline, box-decoration-break, box-shadow ---------------------------------------

const BorderRadii* parentRadii(const PropertyApplication& application)
{
    return application.parentStyle ? application.parentStyle->rareRecord<BorderRadii>(RareDataKind::BorderRadii)
                                   : nullptr;
}

// corner: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
void applyRadius(PropertyApplication& application, const Pair& pair, int corner)
{
    // One entry per axis, horizontal then vertical. Both are worked out before the record is
    // touched, so a rejected value changes neither.
    Length radius[2];
    const BorderRadii* parent = parentRadii(application);
    // Radii lie in pairs, one pair per corner: bottom-right is corner 2 and uses entries 4 and 5.
    // A parent without a radii record reads as 0px.
    auto parentRadius = [&](int axis) {
        return parent ? parent->radii[2 * corner + axis] : Length(0, Length::Fixed);
    };
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        radius[0] = radius[1] = Length(0, Length::Fixed);
        break;
    case Pair::kInherit:
        radius[0] = parentRadius(0);
        radius[1] = parentRadius(1);
        markExplicitInheritance(application);
        break;
    case Pair::kValueList: {
        const CSSStyleValueList& list = borderValueList(pair);
        if (list.size() < 1 || list.size() > 2)
            return;
        for (int axis = 0; axis < 2; ++axis) {
            // A single item is used for both axes, giving a circular corner; two items give one
            // radius to each.
            const Pair& item = list.at(list.size() == 2 ? axis : 0);
            // Initial and inherit are also handled per item, so one axis can take the parent's
            // radius while the other has its own length.
            if (item.valueKind == Pair::kInitial)
                radius[axis] = Length(0, Length::Fixed);
            else if (item.valueKind == Pair::kInherit)
                radius[axis] = parentRadius(axis);
            else
                radius[axis] = lengthOrCalc(item);
        }
        break;
    }
    default:
        return;
    }
    auto* radii = application.style->ensureRecord<BorderRadii>(RareDataKind::BorderRadii);
    radii->radii[2 * corner] = radius[0];
    radii->radii[2 * corner + 1] = radius[1];
}

const OutlineData* parentOutline(const PropertyApplication& application)
{
    return application.parentStyle ? application.parentStyle->rareRecord<OutlineData>(RareDataKind::Outline)
                                   : nullptr;
}

OutlineData* ownOutline(ComputedStyle* style) { return style->ensureRecord<OutlineData>(RareDataKind::Outline); }

// The outline follows the current colour; a style without an outline
// record already does.
void outlineCurrentColor(ComputedStyle* style)
{
    // The record is looked up, not created, so asking for the current colour does not give a style
    // an outline record it otherwise lacks.
    if (auto* outline = style->rareRecord<OutlineData>(RareDataKind::Outline))
        outline->hasColor = 0;
}

void outlineColor(ComputedStyle* style, const Color& color)
{
    OutlineData* outline = ownOutline(style);
    outline->color = color;
    // The flag is what makes the stored colour count: when a child inherits, a colour without it
    // is passed over in favour of the current colour.
    outline->hasColor = 1;
}

void applyOutline(PropertyApplication& application, const Pair& pair, Key key)
{
    const OutlineData* parent = parentOutline(application);
    ComputedStyle* style = application.style;
    bool initial = pair.valueKind == Pair::kInitial || pair.valueKind == Pair::kUnset;
    bool inherit = pair.valueKind == Pair::kInherit;
    // Marked once here, before the key is examined, so that each outline property records its
    // dependence on the parent.
    if (inherit)
        markExplicitInheritance(application);
    switch (key) {
    case Key::OutlineColor:
        if (initial) {
            outlineCurrentColor(style);
        } else if (inherit) {
            // A parent without an outline record draws it in its current
            // colour: so does the child.
            if (parent && parent->hasColor)
                outlineColor(style, parent->color);
            else
                outlineCurrentColor(style);
        } else if (pair.valueKind == Pair::kColor) {
            outlineColor(style, Color::fromPayload(pair.value));
        } else if (pair.valueKind == Pair::kNamedColor) {
            if (pair.keywordValue() == kNamedColorCurrentColor)
                outlineCurrentColor(style);
            else if (pair.keywordValue() < kNamedColorCurrentColor)
                outlineColor(style, namedColorToColor(pair.keywordValue()));
        }
        return;
    case Key::OutlineStyle:
        if (initial)
            ownOutline(style)->style = 0;
        else if (inherit)
            ownOutline(style)->style = parent ? parent->style : 0;
        else if (pair.valueKind == Pair::kBorderStyle)
            ownOutline(style)->style = static_cast<uint8_t>(pair.keywordValue());
        return;
    case Key::OutlineWidth: {
        // The early return for an unusable value comes before ownOutline, so such a declaration
        // neither changes the width nor creates a record.
        Length width;
        if (initial)
            width = Length(2, Length::Fixed);
        else if (inherit)
            width = parent ? parent->width : Length(2, Length::Fixed);
        else if (!widthValue(pair, width))
            return;
        ownOutline(style)->width = width;
        return;
    }
    case Key::OutlineOffset: {
        Length offset;
        if (initial)
            offset = Length(0, Length::Fixed);
        else if (inherit)
            offset = parent ? parent->offset : Length(0, Length::Fixed);
        else if (!Pair::valueToLength(pair, offset))
            return;
        ownOutline(style)->offset = offset;
        return;
    }
    default:
        return;
    }
}

void applyBoxDecorationBreak(PropertyApplication& application, const Pair& pair)
{
    // Holds the keyword as a raw word. This property has no record type of its own: the word sits
    // directly in the rare data entry.
    uint64_t value;
    switch (pair.valueKind) {
    case Pair::kInitial:
        value = 0;
        break;
    case Pair::kInherit:
    case Pair::kUnset: {
        const ComputedStyleRareDataEntry* parent = application.parentStyle
            ? application.parentStyle->findRareData(RareDataKind::BoxDecorationBreak)
            : nullptr;
        // A parent without an entry counts as 0, the same as the initial value.
        value = parent ? parent->payload.payloadWord() : 0;
        // Unset copies the parent's value as inherit does, so the child
        // depends on its parent either way.
        markExplicitInheritance(application);
        break;
    }
    default:
        value = pair.keywordValue();
        break;
    }
    // The entry is obtained as a length but serves only as storage for the keyword word. Readers
    // must take the payload word back, as the inherit case above does, and not treat it as a
    // length.
    application.style->ensureLength(RareDataKind::BoxDecorationBreak)->setPayloadWord(value);
}

void applyBoxShadow(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle* style = application.style;
    if (pair.valueKind == Pair::kInherit) {
        const ShadowVector* parent = application.parentStyle
            ? application.parentStyle->rareRecord<ShadowVector>(RareDataKind::BoxShadow)
            : nullptr;
        // An empty vector has no first element to point at, so null and a count of 0 are passed
        // instead of taking the address of element 0.
        if (parent)
            style->setBoxShadow(parent->shadows.size() ? &parent->shadows[0] : nullptr, parent->shadows.size());
        else
            style->setBoxShadow(nullptr, 0);
        markExplicitInheritance(application);
        return;
    }
    // Every kind other than inherit and a list, initial and unset among them, removes the shadows
    // instead of keeping earlier ones.
    if (pair.valueKind != Pair::kValueList) {
        style->setBoxShadow(nullptr, 0);
        return;
    }
    const CSSStyleValueList& list = borderValueList(pair);
    ShadowList shadows;
    // There is at most one shadow per item, so reserving the list's size avoids reallocation while
    // they are added.
    shadows.reserve(list.size());
    for (uint64_t i = 0; i < list.size(); ++i) {
        const Pair& item = list.at(i);
        // An item that is not itself a list is skipped, so the style may get fewer shadows than
        // the list has items, still in their original order.
        if (item.valueKind != Pair::kValueList)
            continue;
        ShadowData shadow;
        // All four lengths start at 0px, so a shadow without a length list still has defined
        // values.
        shadow.offsetX = shadow.offsetY = shadow.blur = shadow.spread = Length(0, Length::Fixed);
        const CSSStyleValueList& components = borderValueList(item);
        // Components are told apart by kind, not by position, so colour, inset and lengths may
        // come in any order. If two colours appear, the later one wins.
        for (uint64_t j = 0; j < components.size(); ++j) {
            const Pair& component = components.at(j);
            switch (component.valueKind) {
            case Pair::kNamedColor:
                // currentColor: no colour of its own, the element's colour
                // is drawn.
                if (component.keywordValue() < kNamedColorCurrentColor) {
                    shadow.color = namedColorToColor(component.keywordValue());
                    shadow.hasColor = true;
                } else {
                    // The colour is reset along with the flag, so one set by an earlier component
                    // of the same shadow does not linger.
                    shadow.color = Color();
                    shadow.hasColor = false;
                }
                break;
            case Pair::kColor:
                shadow.color = Color::fromPayload(component.value);
                shadow.hasColor = true;
                break;
            case Pair::kIdentifier:
            case Pair::kPlainString:
                // The word itself is not compared: any identifier or plain string among the
                // components makes the shadow an inset one.
                shadow.inset = true;
                break;
            case Pair::kValueList:
                shadow.setLengthsFromValueList(borderValueList(component));
                break;
            default:
                break;
            }
        }
        shadows.push_back(shadow);
    }
    // The new list replaces the whole property, and if every item was skipped it is passed with a
    // count of 0.
    style->setBoxShadow(shadows.data(), shadows.size());
}

} // namespace

// Sends each key to the function for its group. Keys of sides, corners and the outline are matched
// as ranges, the rest one by one, and a key outside all of them does nothing.
void applyBorderProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    uint32_t key = pair.keyKind;
    // Both ends are included. The range tests need the keys of a group to be adjacent in KeyKind;
    // a key inserted in the middle would be taken for a side.
    auto in = [key](Key first, Key last) {
        return key >= static_cast<uint32_t>(first) && key <= static_cast<uint32_t>(last);
    };
    // The distance from the first key is the side index: 0 for the top colour, up to 3 for the
    // left one. It goes straight into the setter tables, so the key order and table order must
    // stay the same.
    if (in(Key::BorderTopColor, Key::BorderLeftColor))
        return applySideColor(application, pair, false, key - static_cast<uint32_t>(Key::BorderTopColor));
    if (in(Key::BorderBlockStartColor, Key::BorderInlineEndColor))
        return applySideColor(application, pair, true, key - static_cast<uint32_t>(Key::BorderBlockStartColor));
    if (in(Key::BorderTopStyle, Key::BorderLeftStyle))
        return applySideStyle(application, pair, false, key - static_cast<uint32_t>(Key::BorderTopStyle));
    if (in(Key::BorderBlockStartStyle, Key::BorderInlineEndStyle))
        return applySideStyle(application, pair, true, key - static_cast<uint32_t>(Key::BorderBlockStartStyle));
    if (in(Key::BorderTopWidth, Key::BorderLeftWidth))
        return applySideWidth(application, pair, false, key - static_cast<uint32_t>(Key::BorderTopWidth));
    if (in(Key::BorderBlockStartWidth, Key::BorderInlineEndWidth))
        return applySideWidth(application, pair, true, key - static_cast<uint32_t>(Key::BorderBlockStartWidth));
    // The same subtraction gives the corner number, with top-left 0 and bottom-left 3, which
    // applyRadius doubles to find the pair of radii.
    if (in(Key::BorderTopLeftRadius, Key::BorderBottomLeftRadius))
        return applyRadius(application, pair, key - static_cast<uint32_t>(Key::BorderTopLeftRadius));
    // The outline keys are passed on as they are, since applyOutline switches on the key and needs
    // no index.
    if (in(Key::OutlineColor, Key::OutlineOffset))
        return applyOutline(application, pair, static_cast<Key>(key));
    switch (static_cast<Key>(key)) {
    case Key::BorderImageSource:
        return applyImageSource(application, pair);
    case Key::BorderImageRepeat:
        return applyImageRepeat(application, pair);
    case Key::BorderImageSlice:
        return applyImageSlice(application, pair);
    case Key::BorderImageWidth:
        return applyImageWidthOrOutset(application, pair, ImageLengthKind::Width);
    case Key::BorderImageOutset:
        return applyImageWidthOrOutset(application, pair, ImageLengthKind::Outset);
    case Key::BoxDecorationBreak:
        return applyBoxDecorationBreak(application, pair);
    case Key::BoxShadow:
        return applyBoxShadow(application, pair);
    default:
        return;
    }
}

} // namespace Quendril
