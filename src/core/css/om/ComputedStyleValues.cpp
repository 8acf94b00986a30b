// The value step of every property a computed declaration answers: which
// part of the element's computed style or laid-out box it reads and the
// value pair it stores. Lists and composite values (background layers,
// transitions, shadows, transforms...) are built as value lists, whose text
// the pair's own serialisation gives.
#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"

#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSGradientValue.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameBox.h"
#include "core/layout/OffsetGeometry.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/inline/LineFormattingContext.h"
#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/CounterStyle.h"
#include "core/style/FilterFunction.h"
#include "core/style/GradientData.h"
#include "core/style/GridStyleData.h"
#include "core/style/StyleUtil.h"
#include "core/style/TimingFunction.h"
#include "core/style/WillChangeData.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/engine/skia/SkMatrix.h"
#include "platform/text/String.h"

#include <cstdint>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

namespace ComputedValueText {

// Packs the number and the px unit into the pair's one value word through toPayload(). The number
// goes in as it stands, so the caller must already hold pixels; a length that may be a percentage,
// auto or calc goes through lengthValue instead, which keeps its type.
CSSStyleValuePair pxLength(float value)
{
    Pair pair;
    pair.valueKind = Pair::kLength;
    pair.value = CSSLength(CSSLength::Px, value).toPayload();
    return pair;
}

CSSStyleValuePair pxLength(LayoutUnit value) { return pxLength(value.toFloat()); }

CSSStyleValuePair colorValue(const Color& color)
{
    Pair pair;
    pair.valueKind = Pair::kColor;
    pair.value = color.toPayload();
    return pair;
}

// The number has a meaning only together with valueKind, since each kind numbers its own keywords.
// For the kinds that are a single word, such as kNone, kAuto and kNormal, the callers here pass 0.
CSSStyleValuePair keyword(uint8_t valueKind, uint32_t number)
{
    Pair pair;
    pair.valueKind = valueKind;
    pair.setKeywordValue(number);
    return pair;
}

// A null string is replaced by String::emptyString, so the pair holds the address of a real String
// whatever the caller found. Callers such as gridLineText and contentValue lean on this and pass
// their string on without a check of their own.
CSSStyleValuePair text(uint8_t valueKind, String* string)
{
    Pair pair;
    pair.valueKind = valueKind;
    pair.value = reinterpret_cast<uintptr_t>(string ? string : String::emptyString);
    return pair;
}

// Tries three sources in order. A margin of 10px reads 10px straight from the style, with or
// without a frame. A percentage or auto is answered with the pixels layout gave the box. If there
// is no box to ask, the answer is the keyword auto.
CSSStyleValuePair lengthOrUsedValue(const ComputedStyle& style, Frame* frame,
    const std::function<Length(const ComputedStyle&)>& computed, const std::function<LayoutUnit(const FrameBox&)>& used)
{
    Length length = computed(style);
    if (length.type() == Length::Fixed)
        return pxLength(length.value());
    // This test must stay before the cast below: a frame may be something other than a FrameBox,
    // and the used callback takes a FrameBox reference that has to be real.
    if (!frame || !frame->isFrameBox())
        return keyword(Pair::kAuto, 0);
    return pxLength(used(*static_cast<FrameBox*>(frame)));
}

} // namespace ComputedValueText

// Named, not anonymous: unity batches put other files' helpers of the
// same names into this unit.
namespace ComputedValueSteps {

using namespace ComputedValueText;

// The general step for a length of whatever type, left to the base class's conversion. Use it
// where a percentage or calc has to survive into the text, and pxLength where the number is known
// to be pixels.
Pair lengthValue(const Length& length) { return CSSStyleDeclaration::lengthToCSSStyleValue(length); }

Pair number(float value)
{
    Pair pair;
    pair.valueKind = Pair::kNumber;
    pair.setFloatValue(value);
    return pair;
}

Pair integer(int32_t value)
{
    Pair pair;
    pair.valueKind = Pair::kInteger;
    pair.setIntValue(value);
    return pair;
}

// The pair takes the list's address, not a copy of its items. A nested list is wrapped in the same
// way, so a value such as box-shadow becomes pairs that point at lists whose items point at
// further lists.
Pair listPair(CSSStyleValueList* list)
{
    Pair pair;
    pair.valueKind = Pair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return pair;
}

// The address is stored without its type, so valueKind is the one record of what it points to and
// must name the kind that goes with the object. Null is not handled here; callers pick a keyword
// or a substitute object first.
Pair objectPair(uint8_t valueKind, const void* object)
{
    Pair pair;
    pair.valueKind = valueKind;
    pair.value = reinterpret_cast<uintptr_t>(object);
    return pair;
}

Pair plain(const char* ascii) { return text(Pair::kPlainString, String::fromASCII(ascii)); }

// Null means the style holds no entry of this kind, which is the normal state for a property left
// at its initial value. Whoever calls this has to supply that initial value, as wordOf and floatOf
// do through their fallback.
const ComputedStyleRareDataEntry* entryOf(const ComputedStyle& style, RareDataKind kind)
{
    return style.findRareData(kind);
}

// The fallback is the property's keyword number or count when nothing was stored, so it has to be
// the initial value: line-break passes 1 while box-decoration-break, user-select and order pass 0.
// The payload word is cut to its low 32 bits.
uint32_t wordOf(const ComputedStyle& style, RareDataKind kind, uint32_t fallback)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    return entry ? static_cast<uint32_t>(entry->payload.payloadWord()) : fallback;
}

// As wordOf, for entries whose payload is a number. The fallback is again the initial value: 1 for
// opacity and flex-shrink, 0 for flex-grow.
float floatOf(const ComputedStyle& style, RareDataKind kind, float fallback)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    return entry ? entry->payload.value() : fallback;
}

// The bits of the shared block's flag word; the defaults without a block.
uint32_t sharedBits(const ComputedStyle& style, unsigned shift, unsigned width)
{
    // Shifts the field down to bit 0 and masks it to its width. With shift 8 and width 3 the mask
    // is (1 << 3) - 1 = 7, so bits 8 to 10 come back as a number from 0 to 7. The width has to
    // stay below 32, or the shift that builds the mask is undefined.
    const ComputedStyleSharedData* shared = style.sharedData();
    uint32_t flags = shared ? shared->m_flags : ComputedStyleSharedData::kDefaultFlags;
    return (flags >> shift) & ((1u << width) - 1);
}

// Folds the two reasons for having no box, no frame at all and a frame of another type, into one
// null. Callers therefore need a single test before they read box geometry.
FrameBox* box(Frame* frame) { return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr; }

// Returns a pointer into the style's border record, or null when the style has none. The side is
// used as an array index without a range check, so it must be one of the BorderData side numbers.
const BorderSide* borderSide(const ComputedStyle& style, int side)
{
    const auto* border = style.rareRecord<BorderData>(RareDataKind::Border);
    return border ? &border->sides[side] : nullptr;
}

// A paint as its colour, none when fully transparent.
Pair paintValue(const SVGPaint* paint)
{
    // Alpha alone decides: a red paint with alpha 0 reads none, and its red is not reported. With
    // alpha 1 or more the colour is written in full.
    if (!paint || !paint->color.alpha)
        return keyword(Pair::kNone, 0);
    return colorValue(paint->color);
}

// Used padding, border or margin of a side of the box.
LayoutUnit usedSide(const FrameBox& frameBox, int which, int side)
{
    // The which argument is 0 for padding, 1 for border and, through the last branch, margin for
    // the remaining numbers; callers pass 2. The three extents have the same shape, so one switch
    // on the side serves them.
    LayoutBoxExtent extent = which == 0 ? frameBox.padding() : which == 1 ? frameBox.border() : frameBox.margin();
    switch (side) {
    case BoxLengths::Top:
        return extent.top;
    case BoxLengths::Right:
        return extent.right;
    case BoxLengths::Bottom:
        return extent.bottom;
    // Left is the fallthrough case, so a side number outside the BoxLengths set would read the
    // left edge and not fail.
    default:
        return extent.left;
    }
}

// The same of the frame; 0 when it is not a box.
LayoutUnit usedSide(Frame* frame, int which, int side)
{
    // Zero stands in for a missing box, so a caller that must tell "no box" from "zero wide" has
    // to test the frame itself. lengthOrUsedValue does so before its used callback reaches this.
    FrameBox* frameBox = box(frame);
    return frameBox ? usedSide(*frameBox, which, side) : LayoutUnit();
}

// The physical side a flow-relative inline start (or end) maps to.
int inlineSide(Frame* frame, const ComputedStyle& elementStyle, bool start)
{
    // The frame's own style decides the direction when it has one; the element's style is the
    // fallback when there is no frame or the frame has no style.
    const ComputedStyle* style = frame && frame->style() ? frame->style() : &elementStyle;
    bool rtl = style->direction() == 1;
    // The comparison covers four cases. Left to right: start gives true != false, so Left, and end
    // gives Right. Right to left: start gives true != true, so Right, and end gives Left. The
    // result is a BoxLengths number, which logicalBorder also uses as a BorderData index, so the
    // two sets must number left and right alike.
    return start != rtl ? BoxLengths::Left : BoxLengths::Right;
}

// Turns a flow-relative kind into a group number (0 padding, 1 border, 2 margin) and a physical
// side, then reads the used value. False means the kind is not one of these and leaves out
// untouched, which is what lets computeValue try this first and carry on with its other steps.
bool logicalLength(KeyKind kind, Frame* frame, const ComputedStyle& style, Pair& out)
{
    int which;
    int side;
    switch (kind) {
    case KeyKind::PaddingInlineStart:
    case KeyKind::PaddingInlineEnd:
        which = 0;
        side = inlineSide(frame, style, kind == KeyKind::PaddingInlineStart);
        break;
    case KeyKind::MarginInlineStart:
    case KeyKind::MarginInlineEnd:
        which = 2;
        side = inlineSide(frame, style, kind == KeyKind::MarginInlineStart);
        break;
    case KeyKind::BorderInlineStartWidth:
    case KeyKind::BorderInlineEndWidth:
        which = 1;
        side = inlineSide(frame, style, kind == KeyKind::BorderInlineStartWidth);
        break;
    // Block start and end map straight to top and bottom, with no look at the style; only the
    // inline kinds depend on the direction.
    case KeyKind::PaddingBlockStart:
    case KeyKind::PaddingBlockEnd:
        which = 0;
        side = kind == KeyKind::PaddingBlockStart ? BoxLengths::Top : BoxLengths::Bottom;
        break;
    case KeyKind::MarginBlockStart:
    case KeyKind::MarginBlockEnd:
        which = 2;
        side = kind == KeyKind::MarginBlockStart ? BoxLengths::Top : BoxLengths::Bottom;
        break;
    case KeyKind::BorderBlockStartWidth:
    case KeyKind::BorderBlockEndWidth:
        which = 1;
        side = kind == KeyKind::BorderBlockStartWidth ? BoxLengths::Top : BoxLengths::Bottom;
        break;
    default:
        return false;
    }
    // An inline element's edges are on the first fragment its block
    // container's lines made for it; before lines exist it reads auto.
    const FrameBox* edges = frame && frame->isFrameInline() ? firstInlineFragment(*frame) : box(frame);
    // The declared length plays no part here, unlike in the physical sides. With no box,
    // padding-left declared as 10px still reads 10px through lengthOrUsedValue, while
    // padding-inline-start reads auto.
    out = edges ? pxLength(usedSide(*edges, which, side)) : keyword(Pair::kAuto, 0);
    return true;
}

// Picks a side and whether the colour or the style of that side is wanted. Width is not handled
// here; the flow-relative border widths are answered earlier by logicalLength.
bool logicalBorder(KeyKind kind, Frame* frame, const ComputedStyle& style, Pair& out)
{
    int side;
    bool color;
    switch (kind) {
    case KeyKind::BorderBlockStartColor:
    case KeyKind::BorderBlockStartStyle:
        side = BorderData::Top;
        color = kind == KeyKind::BorderBlockStartColor;
        break;
    case KeyKind::BorderBlockEndColor:
    case KeyKind::BorderBlockEndStyle:
        side = BorderData::Bottom;
        color = kind == KeyKind::BorderBlockEndColor;
        break;
    case KeyKind::BorderInlineStartColor:
    case KeyKind::BorderInlineStartStyle:
        side = inlineSide(frame, style, true);
        color = kind == KeyKind::BorderInlineStartColor;
        break;
    case KeyKind::BorderInlineEndColor:
    case KeyKind::BorderInlineEndStyle:
        side = inlineSide(frame, style, false);
        color = kind == KeyKind::BorderInlineEndColor;
        break;
    default:
        return false;
    }
    // computeValue returns this result directly, so false here ends the read with nothing stored.
    // The physical border colours and styles differ: they are answered from the style even when
    // there is no box.
    if (!box(frame))
        return false;
    // Without a border record the side counts as opaque black with style 0, the same defaults the
    // physical border cases of computeValue use. A change to one set of defaults needs the other
    // changed with it.
    const BorderSide* border = borderSide(style, side);
    if (color)
        out = colorValue(border ? border->color : Color(0, 0, 0, 255));
    else
        out = keyword(Pair::kBorderStyle, border ? border->style() : 0);
    return true;
}

// top, right, bottom and left of a positioned box; none for the others.
Pair insetValue(KeyKind kind, Frame* frame, const ComputedStyle& style)
{
    // Three cases follow in order: no box or a static one answers from the style alone; a relative
    // one resolves its insets against the containing block's content size; what is left is treated
    // as absolutely positioned and measured against the padding box. The order matters, since the
    // later cases use frameBox without testing it again.
    FrameBox* frameBox = box(frame);
    uint32_t position = style.position();
    // An inset of a box it does not move reads as declared (auto unless
    // one was given).
    if (!frameBox || position == ComputedStyle::Static) {
        // The declared length is returned unresolved, so a percentage stays a percentage here,
        // whereas the cases below turn it into pixels.
        Length declared = kind == KeyKind::Top ? style.insetTop()
            : kind == KeyKind::Bottom          ? style.insetBottom()
            : kind == KeyKind::Left            ? style.insetLeft()
                                               : style.insetRight();
        return lengthValue(declared);
    }
    FrameBox* block = containingBlock(frameBox);
    bool vertical = kind == KeyKind::Top || kind == KeyKind::Bottom;
    bool start = kind == KeyKind::Top || kind == KeyKind::Left;
    if (position == ComputedStyle::Relative) {
        // Percentages need a base: the containing block's content height for top and bottom, its
        // content width for left and right. Without a containing block the base is 0, so a
        // percentage resolves against nothing.
        LayoutUnit base = block ? (vertical ? block->contentHeight() : block->contentWidth()) : LayoutUnit();
        Length first = vertical ? style.insetTop() : style.insetLeft();
        Length second = vertical ? style.insetBottom() : style.insetRight();
        float firstValue = 0;
        float secondValue = 0;
        // The start side is looked at first. With top 10px and bottom auto, top reads 10px and
        // bottom -10px. With only bottom 10px, bottom reads 10px and top -10px. When both are
        // declared each reads its own value, and when both are auto both stay at 0.
        if (first.type() != Length::Auto) {
            firstValue = first.toPixelValueForFrame(base, frame);
            secondValue = second.type() != Length::Auto ? second.toPixelValueForFrame(base, frame) : -firstValue;
        } else if (second.type() != Length::Auto) {
            secondValue = second.toPixelValueForFrame(base, frame);
            firstValue = -secondValue;
        }
        return pxLength(start ? firstValue : secondValue);
    }
    // Absolutely positioned: a declared inset is its value (a percentage of
    // the containing block's padding box), also when the sides and the size
    // overconstrain the box; an auto one is what the others leave of the
    // padding box around the margin box, and with both sides auto the
    // offsets of the margin box from the padding edges.
    if (!block)
        return keyword(Pair::kNone, 0);
    // Absolute insets are measured between the padding edges of the containing block, so room is
    // its padding box, not the content size used for relative boxes above.
    LayoutUnit room = vertical ? block->paddingBoxHeight() : block->paddingBoxWidth();
    Length own = kind == KeyKind::Top ? style.insetTop()
        : kind == KeyKind::Bottom     ? style.insetBottom()
        : kind == KeyKind::Left       ? style.insetLeft()
                                      : style.insetRight();
    Length opposite = kind == KeyKind::Top ? style.insetBottom()
        : kind == KeyKind::Bottom          ? style.insetTop()
        : kind == KeyKind::Left            ? style.insetRight()
                                           : style.insetLeft();
    // The box's own declared inset wins outright. A left of 50% in a padding box 300 wide reads
    // 150px, whatever right and width say.
    if (own.type() != Length::Auto)
        return pxLength(own.toPixelValueForFrame(room, frame));
    LayoutBoxExtent margin = frameBox->margin();
    // The border box plus the margins on the same axis: 80 wide with margins of 10 on both sides
    // makes 100.
    LayoutUnit marginBox = vertical ? frameBox->height() + margin.top + margin.bottom
                                    : frameBox->width() + margin.left + margin.right;
    // Negative margins can outweigh the box: 20 wide with -15 on both sides sums to -10. The size
    // is held at 0 so that the subtractions below do not hand the excess back as extra room.
    if (marginBox < LayoutUnit())
        marginBox = LayoutUnit();
    // This side is auto and the other is declared, so it takes what is left. With room 300, right
    // 20px and a margin box of 100, left reads 300 - 20 - 100 = 180px.
    if (opposite.type() != Length::Auto)
        return pxLength(room - LayoutUnit::fromFloat(opposite.toPixelValueForFrame(room, frame)) - marginBox);
    // Both sides are auto, so the answer comes from where layout put the box. The summed offset
    // starts outside the block's border and ends at the frame's own edge, so the block's border
    // and the frame's margin are taken off. An offset of 25 with a border of 5 and a margin of 10
    // leaves 10.
    LayoutUnit offset = vertical ? sumYUpTo(frameBox, block) : sumXUpTo(frameBox, block);
    LayoutBoxExtent border = block->border();
    LayoutUnit startOffset = offset - (vertical ? border.top : border.left) - (vertical ? margin.top : margin.left);
    if (start)
        return pxLength(startOffset);
    // The end side is the remainder, so start, margin box and end add up to room again: with room
    // 300, a start offset of 10 and a margin box of 100, it reads 190px.
    return pxLength(room - startOffset - marginBox);
}

// width and height: a px length as declared, else the used content size
// of the box (whatever was declared), auto without a box.
Pair sizeValue(bool width, Frame* frame, const ComputedStyle& style)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, width ? RareDataKind::Width : RareDataKind::Height);
    Length size = entry ? entry->payload : Length();
    // Only a px length is answered from the style. Percentages, auto and the other types need
    // layout, so they go on to the box below.
    if (size.type() == Length::Fixed)
        return pxLength(size.value());
    FrameBox* frameBox = box(frame);
    if (!frameBox)
        return keyword(Pair::kAuto, 0);
    // The content size leaves out padding and borders, so a box with padding reads narrower than
    // its frame width.
    return pxLength(width ? frameBox->contentWidth() : frameBox->contentHeight());
}

// min-width, min-height, max-width, max-height.
Pair minMaxValue(KeyKind kind, Frame* frame, const ComputedStyle& style)
{
    // The four properties differ only in the entry they read and in what auto turns into, so the
    // kind is reduced to a rare data kind and the isMax flag.
    RareDataKind rare = kind == KeyKind::MinWidth ? RareDataKind::MinWidth
        : kind == KeyKind::MinHeight              ? RareDataKind::MinHeight
        : kind == KeyKind::MaxWidth               ? RareDataKind::MaxWidth
                                                  : RareDataKind::MaxHeight;
    bool isMax = kind == KeyKind::MaxWidth || kind == KeyKind::MaxHeight;
    const ComputedStyleRareDataEntry* entry = entryOf(style, rare);
    Length length = entry ? entry->payload : Length();
    if (length.type() == Length::Auto) {
        // For a maximum, auto means there is no limit, which CSS writes as none. This test comes
        // before the minimum's rule, which looks at the parent frame.
        if (isMax)
            return keyword(Pair::kNone, 0);
        // auto stays auto where it has a meaning of its own: on flex and
        // grid items; elsewhere it computes to 0.
        FrameBox* frameBox = box(frame);
        // Whether the box is an item depends on its parent frame, not on its own style. An
        // automatic min-width reads auto inside a flex or grid container and 0px inside a plain
        // block. With no box there is no parent to ask, and the answer is 0px too.
        Frame* parent = frameBox ? frameBox->parent() : nullptr;
        bool item = parent && (parent->isFrameFlexibleBox() || parent->isFrameGridBox());
        return item ? keyword(Pair::kAuto, 0) : pxLength(0.f);
    }
    // Other lengths are reported unresolved: a max-width given as a percentage is written as that
    // percentage, not as the pixels it came to in layout.
    return lengthValue(length);
}

Pair lineHeightValue(Frame* frame, const ComputedStyle& style)
{
    const Length& lineHeight = style.lineHeight();
    // The keyword normal has no type of its own in the style: it is kept as a percentage of -100.
    // A real line height is not negative, so the two cannot be confused, but the test must come
    // before the value is used as a length.
    bool normal = lineHeight.type() == Length::Percent && lineHeight.value() == -100;
    if (normal || !frame)
        return keyword(Pair::kNormal, 0);
    // The pixels come from the line layout code and not from the stored length, which may be a
    // factor or a percentage. That code needs a frame, hence the test above.
    return pxLength(LineFormattingContext::lineHeight(*frame));
}

Pair verticalAlignValue(const ComputedStyle& style)
{
    // Keyword 8: the length kept beside the keywords.
    if (style.verticalAlign() == 8) {
        // The keyword and its length are stored apart, so the keyword can in principle be present
        // without the entry. A length of 0px is reported in that case.
        const ComputedStyleRareDataEntry* entry = entryOf(style, RareDataKind::VerticalAlignLength);
        return lengthValue(entry ? entry->payload : Length(0, Length::Fixed));
    }
    return keyword(Pair::kVerticalAlign, style.verticalAlign());
}

// ---- Layered lists ----------------------------------------------------------------

Pair imageValue(const StyleImageValue* image)
{
    // A url is looked for before a gradient. An image that is missing, or that has neither, reads
    // none, and inside a list that none still fills its place so the later layers keep their
    // positions.
    if (image && image->url())
        return objectPair(Pair::kUrl, image->url());
    if (image && image->gradient())
        return objectPair(Pair::kGradient, image->gradient()->toCSSValue());
    return keyword(Pair::kNone, 0);
}

// One item per image layer, item i taken at i modulo the property's own
// count; the default alone without layers.
bool layerValue(KeyKind kind, const BackgroundLayerList* layers, Pair& out)
{
    // The number of images sets the number of items for the list properties, as CSS prescribes.
    // With three images and two sizes, the sizes are written for items 0, 1, 0. With no image the
    // single default is answered, whatever the other lists hold.
    size_t count = layers ? layers->imageCount() : 0;
    // An own count of 0 cannot be used as a modulus, so item 0 is asked for instead. The accessors
    // therefore have to cope with index 0 while their own list is empty.
    auto each = [&](const std::function<Pair(size_t)>& item, uint32_t ownCount) {
        CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
        for (size_t i = 0; i < count; ++i)
            list->append(item(ownCount ? i % ownCount : 0));
        return listPair(list);
    };
    switch (kind) {
    case KeyKind::BackgroundImage:
    case KeyKind::MaskImage:
        out = count ? each([&](size_t i) { return imageValue(layers->image(i)); }, layers->imageCount())
                    : keyword(Pair::kNone, 0);
        return true;
    case KeyKind::BackgroundSize:
    case KeyKind::MaskSize:
        // A layer's size is either one keyword or two lengths. The lengths go into an inner list
        // split by a space, and that list is one item of the outer comma list, so two layers can
        // read "10px 20px, 30px 40px".
        out = count ? each(
                  [&](size_t i) {
                      if (!layers->hasSizeLengths(i))
                          return keyword(Pair::kBackgroundSize, static_cast<uint32_t>(layers->sizeKeyword(i)));
                      LengthSize size = layers->sizeLengths(i);
                      CSSStyleValueList* pair = CSSStyleValueList::create(CSSStyleValueList::Space);
                      pair->append(lengthValue(size.width));
                      pair->append(lengthValue(size.height));
                      return listPair(pair);
                  },
                  layers->sizeCount())
                    : keyword(Pair::kAuto, 0);
        return true;
    case KeyKind::BackgroundAttachment:
        out = count ? each([&](size_t i) { return keyword(Pair::kBackgroundAttachment, layers->attachment(i)); },
                  layers->attachmentCount())
                    : keyword(Pair::kBackgroundAttachment, 0);
        return true;
    case KeyKind::BackgroundClip:
        out = count ? each([&](size_t i) { return keyword(Pair::kBox, layers->clip(i)); }, layers->clipCount())
                    : keyword(Pair::kBox, 0);
        return true;
    case KeyKind::BackgroundOrigin:
        // Clip and origin share the kBox keyword numbers but not their default: clip falls back to
        // 0 and origin to 1.
        out = count ? each([&](size_t i) { return keyword(Pair::kBox, layers->origin(i)); }, layers->originCount())
                    : keyword(Pair::kBox, 1);
        return true;
    case KeyKind::BackgroundRepeatX:
    case KeyKind::MaskRepeatX:
        // Repeat differs from the other lists when there are no images: if the list still has
        // layers, the first layer's repeat is reported, and only without layers does it fall back
        // to 0. The layer count and the image count are separate numbers here.
        out = count ? each([&](size_t i) { return keyword(Pair::kRepeatStyle, layers->repeatX(i)); },
                  layers->repeatXCount())
                    : keyword(Pair::kRepeatStyle, layers && layers->layerCount() ? layers->repeatX(0) : 0);
        return true;
    case KeyKind::BackgroundRepeatY:
    case KeyKind::MaskRepeatY:
        out = count ? each([&](size_t i) { return keyword(Pair::kRepeatStyle, layers->repeatY(i)); },
                  layers->repeatYCount())
                    : keyword(Pair::kRepeatStyle, layers && layers->layerCount() ? layers->repeatY(0) : 0);
        return true;
    case KeyKind::BackgroundPositionX:
    case KeyKind::MaskPositionX:
        out = count ? each([&](size_t i) { return lengthValue(layers->positionX(i)); }, layers->positionXCount())
                    : lengthValue(Length(0, Length::Percent));
        return true;
    case KeyKind::BackgroundPositionY:
    case KeyKind::MaskPositionY:
        out = count ? each([&](size_t i) { return lengthValue(layers->positionY(i)); }, layers->positionYCount())
                    : lengthValue(Length(0, Length::Percent));
        return true;
    case KeyKind::MaskType:
        // One keyword for the whole element rather than an item per layer, so the image count is
        // not consulted.
        out = keyword(Pair::kMaskType, layers ? layers->maskType() : 0);
        return true;
    default:
        return false;
    }
}

Pair timeValue(const CSSTime& time)
{
    // The list is a throwaway: appendTime already knows how to pack a time into a pair, so the
    // time is appended and the finished pair is taken back out.
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    list->appendTime(time);
    return list->at(0);
}

// A null function is replaced by the default one, so the pair holds an object. transitionValue
// relies on this and passes null when the element has no transitions.
Pair timingValue(TimingFunction* function)
{
    return objectPair(Pair::kTimingFunction, function ? function : defaultTimingFunction());
}

// Writes one list item per transition, or one item with the initial value when there are none.
// False means the kind is not a transition property; out is written only on success, so the caller
// can go on to the next helper.
bool transitionValue(KeyKind kind, const ComputedStyle& style, Pair& out)
{
    const TransitionList* transitions = style.transitions();
    uint64_t count = transitions ? transitions->items.size() : 0;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    // The entries are stored whole, but each property may have been given fewer values than there
    // are entries. With three entries and a duration count of 2 the durations come from entries 0,
    // 1, 0. An own count of 0 means no wrapping: entry i is read itself. layerValue differs here
    // and takes item 0.
    auto item = [&](uint64_t i, uint64_t ownCount) -> const TransitionEntry& {
        return transitions->items[ownCount ? i % ownCount : i];
    };
    // The loop has to run at least once even with no entries. That pass adds the initial value
    // (0ms, the "all" property, the default function), and it is also the pass in which a foreign
    // kind reaches the default case and returns false.
    for (uint64_t i = 0; i < (count ? count : 1); ++i) {
        switch (kind) {
        case KeyKind::TransitionDelay:
            list->append(timeValue(count ? item(i, transitions->delayCount).delay : CSSTime(CSSTime::Ms, 0)));
            break;
        case KeyKind::TransitionDuration:
            list->append(timeValue(count ? item(i, transitions->durationCount).duration : CSSTime(CSSTime::Ms, 0)));
            break;
        case KeyKind::TransitionProperty:
            list->append(keyword(Pair::kPropertyKind,
                count ? item(i, transitions->propertyCount).property : TransitionEntry::kAllProperties));
            break;
        case KeyKind::TransitionTimingFunction:
            list->append(timingValue(count ? item(i, transitions->timingFunctionCount).timingFunction : nullptr));
            break;
        default:
            return false;
        }
    }
    out = listPair(list);
    return true;
}

// Works like transitionValue, with the same wrapping of short value lists and the same single pass
// when there are no animations. A new animation property needs its own count and its own initial
// value in the switch.
bool animationValue(KeyKind kind, const ComputedStyle& style, Pair& out)
{
    const AnimationList* animations = style.animations();
    uint64_t count = animations ? animations->items.size() : 0;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    auto item = [&](uint64_t i, uint64_t ownCount) -> const AnimationItem& {
        return animations->items[ownCount ? i % ownCount : i];
    };
    for (uint64_t i = 0; i < (count ? count : 1); ++i) {
        switch (kind) {
        case KeyKind::AnimationName: {
            String* name = count ? item(i, animations->nameCount).name : nullptr;
            // A missing name and an empty one both read none, so an animation without a name still
            // holds its place among the items.
            list->append(text(Pair::kQuotedString, name && name->length() ? name : String::fromASCII("none")));
            break;
        }
        case KeyKind::AnimationDuration:
            list->append(timeValue(count ? item(i, animations->durationCount).duration : CSSTime(CSSTime::Ms, 0)));
            break;
        case KeyKind::AnimationTimingFunction:
            // Without animations this stores a keyword pair of its own kind. transitionValue
            // instead stores the default function object, so the two defaults are not the same
            // kind of pair.
            list->append(count ? timingValue(item(i, animations->timingFunctionCount).timingFunction)
                               : keyword(Pair::kTimingFunctionKeyword, 0));
            break;
        case KeyKind::AnimationDelay:
            list->append(timeValue(count ? item(i, animations->delayCount).delay : CSSTime(CSSTime::Ms, 0)));
            break;
        case KeyKind::AnimationIterationCount:
            list->append(number(count ? item(i, animations->iterationCountCount).iterationCount : 1));
            break;
        case KeyKind::AnimationDirection:
            list->append(keyword(Pair::kAnimationDirection, count ? item(i, animations->directionCount).direction : 0));
            break;
        case KeyKind::AnimationPlayState:
            list->append(keyword(Pair::kAnimationPlayState, count ? item(i, animations->playStateCount).playState : 0));
            break;
        case KeyKind::AnimationFillMode:
            list->append(keyword(Pair::kAnimationFillMode, count ? item(i, animations->fillModeCount).fillMode : 0));
            break;
        default:
            return false;
        }
    }
    out = listPair(list);
    return true;
}

// ---- Shadows, counters, border image, corners ----------------------------------------

Pair shadowColor(const ShadowData& shadow, const ComputedStyle& style)
{
    // A shadow written without a colour takes the element's text colour at the time of the read,
    // so its value changes when color does.
    return colorValue(shadow.hasColor ? shadow.color : style.color());
}

// Builds a comma list of space lists, one for each shadow. The colour comes first and then x, y
// and blur, the order in which browsers write computed shadows.
Pair textShadowValue(const ComputedStyle& style)
{
    size_t count = style.textShadowCount();
    if (!count)
        return keyword(Pair::kNone, 0);
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    for (size_t i = 0; i < count; ++i) {
        const ShadowData& shadow = *style.textShadowAt(i);
        CSSStyleValueList* one = CSSStyleValueList::create(CSSStyleValueList::Space);
        one->append(shadowColor(shadow, style));
        one->append(lengthValue(shadow.offsetX));
        one->append(lengthValue(shadow.offsetY));
        one->append(lengthValue(shadow.blur));
        list->append(listPair(one));
    }
    return listPair(list);
}

Pair boxShadowValue(const ComputedStyle& style)
{
    // A missing record and a record with no shadows both mean that nothing is drawn, so both read
    // none and not an empty list.
    const auto* shadows = style.rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    if (!shadows || shadows->shadows.isEmpty())
        return keyword(Pair::kNone, 0);
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    for (const ShadowData& shadow : shadows->shadows) {
        CSSStyleValueList* one = CSSStyleValueList::create(CSSStyleValueList::Space);
        one->append(shadowColor(shadow, style));
        // The four lengths go into a list of their own nested behind the colour, with the spread
        // included even when it is 0. The word inset is added last and only for an inner shadow.
        CSSStyleValueList* lengths = CSSStyleValueList::create(CSSStyleValueList::Space);
        lengths->append(lengthValue(shadow.offsetX));
        lengths->append(lengthValue(shadow.offsetY));
        lengths->append(lengthValue(shadow.blur));
        lengths->append(lengthValue(shadow.spread));
        one->append(listPair(lengths));
        if (shadow.inset)
            one->append(plain("inset"));
        list->append(listPair(one));
    }
    return listPair(list);
}

// Serves both counter-reset and counter-increment. Names and numbers alternate in one flat list,
// so two directives read "a 1 b 2". The number is written for each directive, including one that
// was declared without it.
Pair counterValue(const ComputedStyle& style, RareDataKind kind)
{
    const auto* directives = style.rareRecord<CounterDirectives>(kind);
    if (!directives || directives->directives.isEmpty())
        return keyword(Pair::kNone, 0);
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (const CounterDirective& directive : directives->directives) {
        list->append(text(Pair::kPlainString, directive.name));
        list->append(integer(directive.value));
    }
    return listPair(list);
}

Pair borderImageSides(const BorderImageLength* sides, bool fill)
{
    // Stored left, right, top, bottom; written top, right, bottom, left.
    static const int order[4] = { 2, 1, 3, 0 };
    // The order table holds stored indexes in the order of writing. If left, right, top, bottom
    // are stored as 1, 2, 3, 4, then indexes 2, 1, 3, 0 write 3 2 4 1, which is top, right,
    // bottom, left. The four sides are written out even when they are equal.
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (int side : order) {
        const BorderImageLength& length = sides[side];
        // A side is either a bare number or a length, told apart by isNumber. The test has to come
        // first because the two are kept in different members.
        list->append(length.isNumber ? number(static_cast<float>(length.number)) : lengthValue(length.length));
    }
    // The fill word follows the four sides. borderImageValue passes the stored flag for the slice
    // and false for the outset and the width, which have no such word.
    if (fill)
        list->append(plain("fill"));
    return listPair(list);
}

bool borderImageValue(KeyKind kind, const ComputedStyle& style, Pair& out)
{
    const auto* border = style.rareRecord<BorderData>(RareDataKind::Border);
    const BorderImageData* image = border ? border->image : nullptr;
    // Repeats one default for the four sides, so a style without a border image gives the same
    // four-item shape as one that has it.
    auto fourOf = [&](const Pair& item) {
        CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
        for (int i = 0; i < 4; ++i)
            list->append(item);
        return listPair(list);
    };
    switch (kind) {
    case KeyKind::BorderImageOutset:
        out = image ? borderImageSides(image->outset, false) : fourOf(pxLength(0.f));
        return true;
    case KeyKind::BorderImageSlice:
        out = image ? borderImageSides(image->slice, image->fill) : fourOf(lengthValue(Length(1, Length::Percent)));
        return true;
    case KeyKind::BorderImageWidth:
        out = image ? borderImageSides(image->widths, false) : fourOf(number(1));
        return true;
    case KeyKind::BorderImageRepeat:
        // Equal directions are written once and differing ones as two keywords, horizontal first.
        // The missing image is tested first, which protects the two reads of image in the same
        // condition and leads to the single default keyword 0.
        if (!image || image->repeatX == image->repeatY) {
            out = keyword(Pair::kBorderImageRepeat, image ? static_cast<uint32_t>(image->repeatX) : 0);
        } else {
            CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
            list->append(keyword(Pair::kBorderImageRepeat, static_cast<uint32_t>(image->repeatX)));
            list->append(keyword(Pair::kBorderImageRepeat, static_cast<uint32_t>(image->repeatY)));
            out = listPair(list);
        }
        return true;
    case KeyKind::BorderImageSource:
        // An image record may exist without a source, for instance when only its slice was set, so
        // the record, the pointer and the length are tested in turn before the url is used.
        out = image && image->source && image->source->length() ? objectPair(Pair::kUrl, image->source)
                                                                : keyword(Pair::kNone, 0);
        return true;
    default:
        return false;
    }
}

// A px length, or a percentage with its fraction, of a stored radius.
Pair radiusValue(const Length& length)
{
    if (length.type() == Length::Percent)
        return lengthValue(length);
    if (length.type() == Length::Calc)
        return lengthValue(length);
    // With percentages and calc handled above, the number is taken as pixels.
    return pxLength(length.value());
}

Pair cornerValue(const ComputedStyle& style, int corner)
{
    const auto* radii = style.rareRecord<BorderRadii>(RareDataKind::BorderRadii);
    // The scan covers the radii of the whole box and not just the corner asked for. A calc counts
    // as set because its result is not known here. The flag stays false without a record, so this
    // also keeps the code below from reading through a null pointer.
    bool any = false;
    if (radii) {
        for (const Length& radius : radii->radii)
            any = any || radius.type() == Length::Calc || radius.value() != 0;
    }
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    if (!any) {
        // With nothing set on the box, the corner reads a single 0px. If some other corner is set,
        // a zero corner goes through radiusValue instead, so a 0 given as a percentage stays a
        // percentage.
        list->append(pxLength(0.f));
        return listPair(list);
    }
    // The radii are stored in pairs, horizontal then vertical, with corners numbered clockwise
    // from the top left. Corner 2, the bottom right, therefore reads entries 4 and 5.
    const Length& horizontal = radii->radii[corner * 2];
    const Length& vertical = radii->radii[corner * 2 + 1];
    list->append(radiusValue(horizontal));
    // The vertical radius is written only when it differs, so a round corner reads "10px" and an
    // elliptical one "10px 20px".
    if (!horizontal.equals(vertical))
        list->append(radiusValue(vertical));
    return listPair(list);
}

Pair borderSpacingValue(const ComputedStyle& style)
{
    Length horizontal = style.borderSpacingHorizontal();
    Length vertical = style.borderSpacingVertical();
    // Equal spacings collapse to one length; otherwise the horizontal one is written first and the
    // vertical one second.
    if (horizontal.equals(vertical))
        return lengthValue(horizontal);
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    list->append(lengthValue(horizontal));
    list->append(lengthValue(vertical));
    return listPair(list);
}

// ---- Transforms, content, grid, fonts ---------------------------------------------

Pair transformValue(Frame* frame, const ComputedStyle& style)
{
    FrameBox* frameBox = box(frame);
    // A frame that is not a box, such as an inline one, has no width or height of its own to
    // resolve against, so the nearest block container's box supplies them. With no frame at all
    // the answer is none.
    if (frame && !frameBox)
        frameBox = nearestBlockContainer(frame);
    if (!frameBox || !style.hasTransforms(frame))
        return keyword(Pair::kNone, 0);
    // The whole transform list is folded into one matrix. The box's width and height go in because
    // percentages in a translation and in the origin refer to them, so this read depends on a
    // finished layout.
    SkMatrix matrix = style.transformMatrix(frameBox->width(), frameBox->height(), frame, true);
    CSSStyleValueList* arguments = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    // The CSS matrix() order is a, b, c, d, e, f, while Skia names the parts by axis: b is skewY
    // and c is skewX. A quarter turn clockwise has scaleX 0, skewY 1, skewX -1, scaleY 0 and so
    // reads 0, 1, -1, 0, 0, 0. Swapping the two skews would turn the rotation the other way.
    const float values[6] = { matrix.getScaleX(), matrix.getSkewY(), matrix.getSkewX(), matrix.getScaleY(),
        matrix.getTranslateX(), matrix.getTranslateY() };
    // The comparison is also true for negative zero, which rotations and sign changes can produce.
    // Writing a plain 0 in its place keeps a minus sign out of the text.
    for (float value : values)
        arguments->appendNumber(value == 0 ? 0.f : value);
    CSSTransformFunctionList* functions = CSSTransformFunctionList::create();
    functions->append(CSSTransformFunctionList::Matrix, arguments);
    return objectPair(Pair::kTransformList, functions);
}

Pair twoLengths(const Length& first, const Length& second)
{
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    list->append(lengthValue(first));
    list->append(lengthValue(second));
    return listPair(list);
}

Pair contentValue(const ComputedStyle& style)
{
    const auto* content = style.rareRecord<ContentData>(RareDataKind::Content);
    if (!content)
        return keyword(Pair::kNone, 0);
    // The items are joined without a separator of the list's own.
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::NoSeparator);
    for (const ContentItem& item : content->items) {
        switch (item.kind) {
        case ContentItem::Text:
        case ContentItem::Image: {
            // A one-word cell holding the string.
            String* string = item.payload ? *static_cast<String* const*>(item.payload) : nullptr;
            // Texts and images share the same storage and differ only in the kind written, quoted
            // text or url. The payload points at a cell that holds the string pointer, so it is
            // followed twice; a null payload ends up as the empty string through text().
            list->append(text(item.kind == ContentItem::Text ? Pair::kQuotedString : Pair::kUrl, string));
            break;
        }
        case ContentItem::Counter: {
            const auto* counter = static_cast<const ContentCounter*>(item.payload);
            // The break leaves the switch, not the loop: a counter item without data is skipped
            // and the items after it are still written.
            if (!counter)
                break;
            // The style name is needed for the text of the counter. A counter without a style, or
            // with an unnamed one, is reported with the name none.
            String* styleName = counter->style && counter->style->name ? counter->style->name : String::fromASCII("none");
            list->append(objectPair(Pair::kCounter, CSSCounterValue::create(counter->name, counter->separator, styleName)));
            break;
        }
        case ContentItem::Quote:
            // For a quote the payload is not an address at all: the keyword number itself is
            // stored in the pointer's bits. It must be cast back and not followed.
            list->append(keyword(Pair::kQuote, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item.payload))));
            break;
        default:
            break;
        }
    }
    return listPair(list);
}

// The entry's record is the line's text itself, a String. Without an entry null is passed on and
// text() makes it the empty string, so grid-row still gets two items and grid-area four.
Pair gridLineText(const ComputedStyle& style, RareDataKind kind)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    auto* line = entry ? static_cast<String*>(entry->record()) : nullptr;
    return text(Pair::kQuotedString, line);
}

// The text follows the order of kinds exactly, joined by slashes, so the caller's list has to be
// in the order the shorthand is written.
Pair gridLines(const ComputedStyle& style, std::initializer_list<RareDataKind> kinds)
{
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::SlashSpace);
    for (RareDataKind kind : kinds)
        list->append(gridLineText(style, kind));
    return listPair(list);
}

Pair gridColumnsValue(Frame* frame)
{
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    // The columns are read from the laid-out grid frame and not from the declared track list. The
    // type test guards the cast, and an element that is not a grid container gets an empty list.
    if (frame && frame->isFrameGridBox()) {
        const auto& tracks = static_cast<FrameGridBox*>(frame)->columnTracks();
        // The first entry is the grid's leading track, not a column.
        for (size_t i = 1; i < tracks.size(); ++i)
            list->append(pxLength(tracks[i].baseSize));
    }
    return listPair(list);
}

Pair fontFamilyValue(const ComputedStyle& style)
{
    const FontFamilyList* families = style.fontFamily();
    if (!families || !families->count)
        return text(Pair::kPlainString, String::emptyString);
    // One family is stored as plain text by itself. Several go into a list whose separator type
    // also takes care of the quoting, so the two paths hand the names on in different forms.
    if (families->count == 1)
        return text(Pair::kPlainString, families->families[0]);
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpaceQuoted);
    for (uint64_t i = 0; i < families->count; ++i)
        list->append(text(Pair::kPlainString, families->families[i]));
    return listPair(list);
}

Pair willChangeValue(const ComputedStyle& style)
{
    const WillChangeData* data = style.willChange();
    if (!data)
        return keyword(Pair::kAuto, 0);
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    // The two words contents and scroll-position are kept as flags beside the list of property
    // names. They are therefore written first, whatever place they had in the declaration.
    if (data->contents)
        list->append(plain("contents"));
    if (data->scrollPosition)
        list->append(plain("scroll-position"));
    for (String* name : data->properties)
        list->append(text(Pair::kPlainString, name));
    return listPair(list);
}

// Reports a gap that was given in pixels. A missing entry and a gap of another type both read
// none.
Pair gapValue(const ComputedStyle& style, RareDataKind kind)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    if (entry && entry->payload.type() == Length::Fixed)
        return pxLength(entry->payload.value());
    return keyword(Pair::kNone, 0);
}

Pair flexBasisValue(const ComputedStyle& style)
{
    const auto* basis = style.rareRecord<FlexBasisData>(RareDataKind::FlexBasis);
    // A missing record and an unset one are the same thing, keyword 0, and content is keyword 1.
    // The length is looked at only after both, because it carries the value just in the remaining
    // form.
    if (!basis || basis->form == FlexBasisData::Unset)
        return keyword(Pair::kFlexBasis, 0);
    if (basis->form == FlexBasisData::Content)
        return keyword(Pair::kFlexBasis, 1);
    return lengthValue(basis->length);
}

} // namespace ComputedValueSteps

// Finds the helper that knows the kind: flow-relative lengths and borders first, then the layered,
// transition, animation and border image lists, then one large switch. The frame is read as it
// stands, so layout must be up to date before the call when the property depends on it. A new
// property needs a case here, or the read stores nothing.
bool ComputedStyleCSSStyleDeclaration::computeValue(
    KeyKind kind, Element* element, const ComputedStyle& style, Frame* frame, CSSStyleValuePair& out)
{
    using namespace ComputedValueSteps;
    using namespace ComputedValueText;
    (void)element;
    const ComputedStyleSharedData* shared = style.sharedData();
    auto side = [&](int which) { return borderSide(style, which); };
    // The two small lambdas below store the pair and return true, so that a case can both write
    // out and report success in a single return statement.
    auto kw = [&](uint8_t valueKind, uint32_t value) {
        out = keyword(valueKind, value);
        return true;
    };
    auto set = [&](const Pair& pair) {
        out = pair;
        return true;
    };
    // Ties a style record to the matching used extent. The group and the which number must agree:
    // Margin goes with 2 and Padding with 0. A style without the record gives a fixed 0, so the
    // side reads 0px from the style and the box is not consulted.
    auto boxLength = [&](RareDataKind group, int which, int boxSide) {
        return set(lengthOrUsedValue(
            style, frame,
            [group, boxSide](const ComputedStyle& s) {
                const auto* record = s.rareRecord<BoxLengths>(group);
                return record ? record->sides[boxSide] : Length(0, Length::Fixed);
            },
            [which, boxSide, frame](const FrameBox&) { return usedSide(frame, which, boxSide); }));
    };
    // The same for border widths, whose sides live in the border record. The side number serves
    // both as a BorderData index and, in usedSide, as a BoxLengths side, so the two sets must keep
    // numbering the four sides alike.
    auto borderWidth = [&](int boxSide) {
        return set(lengthOrUsedValue(
            style, frame,
            [boxSide](const ComputedStyle& s) {
                const BorderSide* found = borderSide(s, boxSide);
                return found ? found->width : Length(0, Length::Fixed);
            },
            [boxSide, frame](const FrameBox&) { return usedSide(frame, 1, boxSide); }));
    };

    if (logicalLength(kind, frame, style, out))
        return true;
    switch (kind) {
    case KeyKind::BorderBlockStartColor:
    case KeyKind::BorderBlockEndColor:
    case KeyKind::BorderInlineStartColor:
    case KeyKind::BorderInlineEndColor:
    case KeyKind::BorderBlockStartStyle:
    case KeyKind::BorderBlockEndStyle:
    case KeyKind::BorderInlineStartStyle:
    case KeyKind::BorderInlineEndStyle:
        // The result is returned as it is and not used to try further helpers, because for these
        // kinds false means that there is no box and nothing to store.
        return logicalBorder(kind, frame, style, out);
    default:
        break;
    }
    // Relies on the mask kinds lying together in KeyKind between MaskImage and MaskType. A mask
    // property numbered outside that range would be looked up in the background layers instead.
    bool mask = kind >= KeyKind::MaskImage && kind <= KeyKind::MaskType;
    if (layerValue(kind, mask ? style.maskLayers() : style.backgroundData(), out))
        return true;
    // The order of the three does not matter, since each accepts its own kinds and leaves out
    // untouched otherwise. The mask and background kinds have already been settled by layerValue
    // above.
    if (transitionValue(kind, style, out) || animationValue(kind, style, out) || borderImageValue(kind, style, out))
        return true;

    switch (kind) {
    // ---- Keywords ----
    case KeyKind::Direction:
        return kw(Pair::kDirection, style.direction());
    case KeyKind::BoxDecorationBreak:
        return kw(Pair::kBoxDecorationBreak, wordOf(style, RareDataKind::BoxDecorationBreak, 0));
    case KeyKind::WhiteSpace:
        return kw(Pair::kWhiteSpace, style.whiteSpace());
    case KeyKind::WordWrap:
    case KeyKind::OverflowWrap:
        // Two names for one property, so both read the same stored value.
        return kw(Pair::kOverflowWrap, style.wordWrap());
    case KeyKind::Position:
        return kw(Pair::kPosition, style.position());
    case KeyKind::TextDecorationStyle:
        return kw(Pair::kTextDecorationStyle, wordOf(style, RareDataKind::TextDecorationStyle, 0));
    case KeyKind::TextUnderlinePosition:
        // Bits 11 to 13 of the shared flags. The positions used with sharedBits must match the
        // layout of the flag word: bit 3 for hyphens, bits 4 and 5 for kerning, bits 8 to 10 for
        // word-break.
        return kw(Pair::kTextUnderlinePosition, sharedBits(style, 11, 3));
    case KeyKind::Display:
        return kw(Pair::kDisplay, style.display());
    case KeyKind::Float:
        return kw(Pair::kFloat, style.floating());
    case KeyKind::Clear:
        return kw(Pair::kClear, style.clear());
    case KeyKind::BorderTopStyle:
        // The side is null when the style has no border record; keyword 0 is the style then. The
        // other three sides follow the same rule.
        return kw(Pair::kBorderStyle, side(BorderData::Top) ? side(BorderData::Top)->style() : 0);
    case KeyKind::BorderRightStyle:
        return kw(Pair::kBorderStyle, side(BorderData::Right) ? side(BorderData::Right)->style() : 0);
    case KeyKind::BorderBottomStyle:
        return kw(Pair::kBorderStyle, side(BorderData::Bottom) ? side(BorderData::Bottom)->style() : 0);
    case KeyKind::BorderLeftStyle:
        return kw(Pair::kBorderStyle, side(BorderData::Left) ? side(BorderData::Left)->style() : 0);
    case KeyKind::BorderCollapse:
        return kw(Pair::kBorderCollapse, style.borderCollapse());
    case KeyKind::BoxOrient:
        return kw(Pair::kBoxOrient, style.boxOrient());
    case KeyKind::CaptionSide:
        return kw(Pair::kCaptionSide, style.captionSide());
    case KeyKind::EmptyCells:
        return kw(Pair::kEmptyCells, style.emptyCells());
    case KeyKind::TextAlign:
        // The stored alignment 5 is reported as keyword 4; the other values pass through
        // unchanged.
        return kw(Pair::kTextAlign, style.textAlign() == 5 ? 4 : style.textAlign());
    case KeyKind::TextTransform:
        return kw(Pair::kTextTransform, style.textTransform());
    case KeyKind::Visibility:
        return kw(Pair::kVisibility, style.visibility() ? 2 : 0);
    case KeyKind::ObjectFit: {
        const auto* fit = style.rareRecord<ObjectFitData>(RareDataKind::ObjectFit);
        return kw(Pair::kObjectFit, fit ? static_cast<uint32_t>(fit->objectFit) : 0);
    }
    case KeyKind::OverflowX:
        return kw(Pair::kOverflow, style.overflowX());
    case KeyKind::OverflowY:
        return kw(Pair::kOverflow, style.overflowY());
    case KeyKind::VerticalAlign:
        return set(verticalAlignValue(style));
    case KeyKind::TableLayout:
        return kw(Pair::kTableLayout, style.tableLayout());
    case KeyKind::UnicodeBidi:
        return kw(Pair::kUnicodeBidi, style.unicodeBidi());
    case KeyKind::BoxSizing:
        return kw(Pair::kBoxSizing, style.boxSizing());
    case KeyKind::FillRule:
        return kw(Pair::kFillRule, style.fillRule());
    case KeyKind::StrokeLinecap:
        return kw(Pair::kStrokeLineCap, static_cast<uint32_t>(style.strokeLineCap()));
    case KeyKind::StrokeLinejoin:
        return kw(Pair::kStrokeLineJoin, static_cast<uint32_t>(style.strokeLineJoin()));
    case KeyKind::FlexDirection:
        return kw(Pair::kFlexDirection, style.flexDirection());
    case KeyKind::FlexWrap:
        return kw(Pair::kFlexWrap, style.flexWrap());
    case KeyKind::JustifyContent:
        return kw(Pair::kJustifyContent, style.justifyContent());
    case KeyKind::AlignItems:
        return kw(Pair::kAlignItems, style.alignItems());
    case KeyKind::AlignSelf:
        // align-self is written with the keyword numbers of align-items, so both properties share
        // one table.
        return kw(Pair::kAlignItems, style.alignSelf());
    case KeyKind::AlignContent:
        return kw(Pair::kAlignContent, style.alignContent());
    case KeyKind::OutlineStyle: {
        const auto* outline = style.rareRecord<OutlineData>(RareDataKind::Outline);
        return kw(Pair::kBorderStyle, outline ? outline->style : 0);
    }
    case KeyKind::FontWeight:
        return kw(Pair::kFontWeight, style.fontWeight());
    case KeyKind::FontStyle:
        return kw(Pair::kFontStyle, style.fontStyle());
    case KeyKind::FontKerning:
        return kw(Pair::kFontKerning, sharedBits(style, 4, 2));
    case KeyKind::ListStylePosition:
        return kw(Pair::kListStylePosition, static_cast<uint32_t>(style.listStylePosition()));
    case KeyKind::UserSelect:
        return kw(Pair::kUserSelect, wordOf(style, RareDataKind::UserSelect, 0));
    case KeyKind::ImageRendering:
        return kw(Pair::kImageRendering, style.imageRendering());
    case KeyKind::Hyphens:
        return kw(Pair::kHyphens, sharedBits(style, 3, 1));
    case KeyKind::LineBreak:
        // The fallback is 1 here and not 0 as in the other keywords read through wordOf.
        return kw(Pair::kLineBreak, wordOf(style, RareDataKind::LineBreak, 1));
    case KeyKind::WordBreak:
        return kw(Pair::kWordBreak, sharedBits(style, 8, 3));
    case KeyKind::Appearance:
        return kw(Pair::kAppearance, style.appearance());
    case KeyKind::PointerEvents:
        return kw(Pair::kPointerEvents, style.pointerEvents());
    case KeyKind::Resize:
        return kw(Pair::kResize, style.resize());

    // ---- Colours ----
    case KeyKind::Color:
    case KeyKind::OutlineColor:
        return set(colorValue(style.color()));
    case KeyKind::BackgroundColor: {
        const BackgroundData* background = style.backgroundData();
        // With no background record the colour is black with alpha 0, that is, transparent. The
        // border colours below fall back to alpha 255 instead, which is opaque black.
        return set(colorValue(background ? background->color : Color(0, 0, 0, 0)));
    }
    case KeyKind::TextDecorationColor:
        return set(colorValue(style.textDecorationColor()));
    case KeyKind::BorderTopColor:
        return set(colorValue(side(BorderData::Top) ? side(BorderData::Top)->color : Color(0, 0, 0, 255)));
    case KeyKind::BorderRightColor:
        return set(colorValue(side(BorderData::Right) ? side(BorderData::Right)->color : Color(0, 0, 0, 255)));
    case KeyKind::BorderBottomColor:
        return set(colorValue(side(BorderData::Bottom) ? side(BorderData::Bottom)->color : Color(0, 0, 0, 255)));
    case KeyKind::BorderLeftColor:
        return set(colorValue(side(BorderData::Left) ? side(BorderData::Left)->color : Color(0, 0, 0, 255)));
    case KeyKind::CaretColor:
        // Without the shared block there is no caret colour to read, so the caret takes the text
        // colour.
        return set(colorValue(shared ? style.caretColor() : style.color()));
    case KeyKind::Fill:
        return set(paintValue(style.fill()));
    case KeyKind::Stroke:
        return set(paintValue(style.stroke()));
    case KeyKind::StopColor:
        return set(paintValue(style.stopColor()));

    // ---- Numbers ----
    case KeyKind::Opacity:
        return set(number(floatOf(style, RareDataKind::Opacity, 1)));
    case KeyKind::StrokeOpacity:
        return set(number(style.strokeOpacity()));
    case KeyKind::FillOpacity:
        return set(number(style.fillOpacity()));
    case KeyKind::StopOpacity:
        return set(number(style.stopOpacity()));
    case KeyKind::StrokeMiterlimit:
        return set(number(style.strokeMiterLimit()));
    case KeyKind::FlexGrow:
        return set(number(floatOf(style, RareDataKind::FlexGrow, 0)));
    case KeyKind::FlexShrink:
        return set(number(floatOf(style, RareDataKind::FlexShrink, 1)));
    case KeyKind::Order:
        // The word is unsigned while order may be negative; the cast restores the sign, so a
        // stored 0xffffffff reads -1.
        return set(integer(static_cast<int32_t>(wordOf(style, RareDataKind::Order, 0))));
    case KeyKind::ZIndex:
        // A z-index of 0 and no z-index are different things: the first reads 0 and the second
        // auto. The number alone cannot tell them apart, hence the separate test.
        return style.hasZIndex() ? set(integer(style.zIndex())) : kw(Pair::kAuto, 0);
    case KeyKind::LineClamp: {
        // none without a clamp, else the number of lines.
        uint32_t lines = wordOf(style, RareDataKind::LineClamp, 0);
        return lines ? set(integer(static_cast<int32_t>(lines))) : kw(Pair::kNone, 0);
    }

    // ---- Lengths of the style ----
    case KeyKind::FontSize:
        // Font size and the two spacings are taken as plain pixel numbers. text-indent and
        // stroke-width, below, may be percentages and so go through lengthValue, which keeps the
        // type.
        return set(pxLength(style.fontSize().value()));
    case KeyKind::WordSpacing:
        return set(pxLength(style.wordSpacing().value()));
    case KeyKind::LetterSpacing:
        return set(pxLength(style.letterSpacing().value()));
    case KeyKind::TextIndent:
        return set(lengthValue(style.textIndent()));
    case KeyKind::StrokeWidth:
        return set(lengthValue(style.strokeWidth()));
    case KeyKind::OutlineWidth: {
        const auto* outline = style.rareRecord<OutlineData>(RareDataKind::Outline);
        // The record holds style, width and offset together. Without it the width reads 2px and
        // the offset 0px.
        return set(outline ? lengthValue(outline->width) : pxLength(2.f));
    }
    case KeyKind::OutlineOffset: {
        const auto* outline = style.rareRecord<OutlineData>(RareDataKind::Outline);
        return set(outline ? lengthValue(outline->offset) : pxLength(0.f));
    }
    case KeyKind::X:
        return set(lengthValue(style.svgGeometry(RareDataKind::X)));
    case KeyKind::Y:
        return set(lengthValue(style.svgGeometry(RareDataKind::Y)));
    case KeyKind::X1:
        return set(lengthValue(style.svgGeometry(RareDataKind::X1)));
    case KeyKind::Y1:
        return set(lengthValue(style.svgGeometry(RareDataKind::Y1)));
    case KeyKind::X2:
        return set(lengthValue(style.svgGeometry(RareDataKind::X2)));
    case KeyKind::Y2:
        return set(lengthValue(style.svgGeometry(RareDataKind::Y2)));
    case KeyKind::R:
        return set(lengthValue(style.svgGeometry(RareDataKind::R)));
    case KeyKind::Rx:
        return set(lengthValue(style.svgGeometry(RareDataKind::Rx)));
    case KeyKind::Ry:
        return set(lengthValue(style.svgGeometry(RareDataKind::Ry)));
    case KeyKind::Cx:
        return set(lengthValue(style.svgGeometry(RareDataKind::Cx)));
    case KeyKind::Cy:
        return set(lengthValue(style.svgGeometry(RareDataKind::Cy)));
    case KeyKind::Fx:
    case KeyKind::Fy:
    case KeyKind::Fr:
        // Kept by no style: auto.
        return kw(Pair::kAuto, 0);
    case KeyKind::ColumnGap:
        return set(gapValue(style, RareDataKind::ColumnGap));
    case KeyKind::RowGap:
        return set(gapValue(style, RareDataKind::RowGap));
    case KeyKind::FlexBasis:
        return set(flexBasisValue(style));
    case KeyKind::LineHeight:
        return set(lineHeightValue(frame, style));

    // ---- Box sides and sizes ----
    case KeyKind::MarginTop:
        return boxLength(RareDataKind::Margin, 2, BoxLengths::Top);
    case KeyKind::MarginRight:
        return boxLength(RareDataKind::Margin, 2, BoxLengths::Right);
    case KeyKind::MarginBottom:
        return boxLength(RareDataKind::Margin, 2, BoxLengths::Bottom);
    case KeyKind::MarginLeft:
        return boxLength(RareDataKind::Margin, 2, BoxLengths::Left);
    case KeyKind::PaddingTop:
        return boxLength(RareDataKind::Padding, 0, BoxLengths::Top);
    case KeyKind::PaddingRight:
        return boxLength(RareDataKind::Padding, 0, BoxLengths::Right);
    case KeyKind::PaddingBottom:
        return boxLength(RareDataKind::Padding, 0, BoxLengths::Bottom);
    case KeyKind::PaddingLeft:
        return boxLength(RareDataKind::Padding, 0, BoxLengths::Left);
    case KeyKind::BorderTopWidth:
        return borderWidth(BorderData::Top);
    case KeyKind::BorderRightWidth:
        return borderWidth(BorderData::Right);
    case KeyKind::BorderBottomWidth:
        return borderWidth(BorderData::Bottom);
    case KeyKind::BorderLeftWidth:
        return borderWidth(BorderData::Left);
    case KeyKind::Top:
    case KeyKind::Bottom:
    case KeyKind::Left:
    case KeyKind::Right:
        return set(insetValue(kind, frame, style));
    case KeyKind::Width:
        return set(sizeValue(true, frame, style));
    case KeyKind::Height:
        return set(sizeValue(false, frame, style));
    case KeyKind::MinWidth:
    case KeyKind::MinHeight:
    case KeyKind::MaxWidth:
    case KeyKind::MaxHeight:
        return set(minMaxValue(kind, frame, style));

    // ---- References and strings ----
    case KeyKind::Cursor:
        // Cursors have no computed value yet: every read says so.
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        return set(plain("auto"));
    case KeyKind::All:
        return set(text(Pair::kQuotedString, String::emptyString));
    case KeyKind::ListStyleImage: {
        String* url = style.listStyleImageURL();
        return url && url->length() ? set(objectPair(Pair::kUrl, url)) : kw(Pair::kNone, 0);
    }
    case KeyKind::ListStyleType: {
        CounterStyle* counterStyle = style.listStyleType();
        // A list style that is missing or has no name is reported as disc.
        String* name = counterStyle && counterStyle->name ? counterStyle->name : String::fromASCII("disc");
        return set(text(Pair::kPlainString, name));
    }
    case KeyKind::Clip: {
        const auto* clip = style.rareRecord<ClipRect>(RareDataKind::Clip);
        if (!clip)
            return kw(Pair::kAuto, 0);
        CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
        for (const Length& clipSide : clip->sides)
            list->append(lengthValue(clipSide));
        return set(listPair(list));
    }
    case KeyKind::ClipPath:
        return set(objectPair(Pair::kUrl, style.clipPathURL() ? style.clipPathURL() : String::emptyString));
    case KeyKind::GridRowStart:
        return set(gridLineText(style, RareDataKind::GridRowStart));
    case KeyKind::GridRowEnd:
        return set(gridLineText(style, RareDataKind::GridRowEnd));
    case KeyKind::GridColumnStart:
        return set(gridLineText(style, RareDataKind::GridColumnStart));
    case KeyKind::GridColumnEnd:
        return set(gridLineText(style, RareDataKind::GridColumnEnd));
    case KeyKind::GridTemplateAreas: {
        const auto* areas = style.rareRecord<GridTemplateAreas>(RareDataKind::GridTemplateAreas);
        // The pair refers to the style's own record and makes no copy of it, so the record has to
        // stay alive for as long as the pair is used. The track list of grid-template-rows below
        // is passed in the same way.
        return areas ? set(objectPair(Pair::kGridTemplateAreas, areas)) : kw(Pair::kNone, 0);
    }
    case KeyKind::GridTemplateRows: {
        const auto* rows = style.rareRecord<GridTrackList>(RareDataKind::GridTemplateRows);
        return rows ? set(objectPair(Pair::kGridTrackList, rows)) : kw(Pair::kNone, 0);
    }
    case KeyKind::GridTemplateColumns:
        // The columns come from the laid-out grid, in pixels, while the rows above are written
        // from the track list in the style. Only the columns therefore depend on the frame.
        return set(gridColumnsValue(frame));
    case KeyKind::TextOverflow: {
        const auto* overflow = style.rareRecord<TextOverflowData>(RareDataKind::TextOverflow);
        Pair pair;
        pair.valueKind = Pair::kTextOverflow;
        pair.value = overflow ? overflow->value : CSSTextOverflowValue::clip;
        return set(pair);
    }
    case KeyKind::D: {
        String* path = style.pathData();
        return path && path->length() ? set(objectPair(Pair::kPath, path)) : kw(Pair::kNone, 0);
    }

    // ---- Lists and composites ----
    case KeyKind::TextShadow:
        return set(textShadowValue(style));
    case KeyKind::BoxShadow:
        return set(boxShadowValue(style));
    case KeyKind::CounterReset:
        return set(counterValue(style, RareDataKind::CounterReset));
    case KeyKind::CounterIncrement:
        return set(counterValue(style, RareDataKind::CounterIncrement));
    case KeyKind::BorderTopLeftRadius:
        return set(cornerValue(style, 0));
    case KeyKind::BorderTopRightRadius:
        return set(cornerValue(style, 1));
    case KeyKind::BorderBottomRightRadius:
        return set(cornerValue(style, 2));
    case KeyKind::BorderBottomLeftRadius:
        return set(cornerValue(style, 3));
    case KeyKind::BorderSpacing:
        return set(borderSpacingValue(style));
    case KeyKind::Transform:
        return set(transformValue(frame, style));
    case KeyKind::TransformOrigin: {
        const auto* cell = style.rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin);
        // The record is a cell that points at the real data, and either of the two may be missing,
        // so both are tested before x and y are read.
        if (!cell || !cell->data)
            return kw(Pair::kNone, 0);
        return set(twoLengths(cell->data->x, cell->data->y));
    }
    case KeyKind::ObjectPosition: {
        const auto* fit = style.rareRecord<ObjectFitData>(RareDataKind::ObjectFit);
        if (!fit)
            return kw(Pair::kNone, 0);
        return set(twoLengths(fit->objectPositionX, fit->objectPositionY));
    }
    case KeyKind::Content:
        return set(contentValue(style));
    case KeyKind::Filter: {
        const ComputedStyleRareDataEntry* entry = entryOf(style, RareDataKind::Filter);
        const auto* list = entry ? static_cast<const FilterFunctionList*>(entry->record()) : nullptr;
        if (!list)
            return kw(Pair::kNone, 0);
        // This helper fills out itself, the list included, which is why the case returns true
        // without going through set.
        FilterFunctions::toCSSValueList(*list, out);
        return true;
    }
    case KeyKind::TextDecorationLine: {
        const ComputedStyleRareDataEntry* entry = entryOf(style, RareDataKind::TextDecorationLine);
        // The record is already a finished value list and is handed over as it is. Without one an
        // empty list is stored, so the property still has a value of the same kind.
        if (entry && entry->record())
            return set(objectPair(Pair::kValueList, entry->record()));
        return set(listPair(CSSStyleValueList::create(CSSStyleValueList::Space)));
    }
    case KeyKind::GridGap: {
        CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
        // Row gap first, then column gap, the order of the shorthand. A gap that is missing or not
        // in pixels adds nothing, so the list can hold two, one or no lengths.
        for (RareDataKind gap : { RareDataKind::RowGap, RareDataKind::ColumnGap }) {
            const ComputedStyleRareDataEntry* entry = entryOf(style, gap);
            if (entry && entry->payload.type() == Length::Fixed)
                list->append(pxLength(entry->payload.value()));
        }
        return set(listPair(list));
    }
    case KeyKind::GridRow:
        return set(gridLines(style, { RareDataKind::GridRowStart, RareDataKind::GridRowEnd }));
    case KeyKind::GridColumn:
        return set(gridLines(style, { RareDataKind::GridColumnStart, RareDataKind::GridColumnEnd }));
    case KeyKind::GridArea:
        // The shorthand runs row start, column start, row end, column end. Both starts come before
        // both ends, so this is not grid-row followed by grid-column.
        return set(gridLines(style, { RareDataKind::GridRowStart, RareDataKind::GridColumnStart,
            RareDataKind::GridRowEnd, RareDataKind::GridColumnEnd }));
    case KeyKind::WillChange:
        return set(willChangeValue(style));
    case KeyKind::FontFamily:
        return set(fontFamilyValue(style));
    default:
        // src and the shorthands' own numbers: nothing to store.
        return false;
    }
}

} // namespace Quendril
