/*
 * Maps numeric property ids to the places in a computed style where their values live, and expands
 * transition entries into the longhands they start. Much of the dispatch is arithmetic on
 * consecutive ids, so renumbering or reordering a group in the header changes which side or record
 * is touched. Readers and writers come in pairs: a reader falls back to a default when the record
 * is absent, and the writer creates the record and sets whatever flag the reader tests. They
 * answer false for an id they don't handle. Nothing is kept between calls; all state is in the
 * style passed in.
 */
#include "core/animation/AnimatedProperties.h"

#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

#include <initializer_list>

namespace Quendril {
namespace AnimatedProperties {

namespace {

// The border side (top, right, bottom, left) of a side colour, width or
// side shorthand; -1 for other properties.
int borderSideOf(uint32_t property)
{
    // The ids of each border group are consecutive in the order top, right, bottom, left, so the
    // distance from the first one is the side index: kBorderBottomColor is 64, and 64 - 62 gives
    // 2. The range test must come first, because the ids are unsigned and a smaller one would wrap
    // around.
    if (property >= kBorderTopColor && property <= kBorderLeftColor)
        return static_cast<int>(property - kBorderTopColor);
    if (property >= kBorderTopWidth && property <= kBorderLeftWidth)
        return static_cast<int>(property - kBorderTopWidth);
    if (property >= kBorderTop && property <= kBorderLeft)
        return static_cast<int>(property - kBorderTop);
    return -1;
}

// The rare kind of an inline length property; Order (0) for others.
RareDataKind inlineLengthKind(uint32_t property)
{
    // Order doubles as the "not an inline length" answer, which lengthOf and setLength test for
    // before they touch an entry. The offsets top, right, bottom and left are absent because they
    // share one Inset record and are handled separately.
    switch (property) {
    case kWidth:
        return RareDataKind::Width;
    case kHeight:
        return RareDataKind::Height;
    case kMaxWidth:
        return RareDataKind::MaxWidth;
    case kMinWidth:
        return RareDataKind::MinWidth;
    case kMaxHeight:
        return RareDataKind::MaxHeight;
    case kMinHeight:
        return RareDataKind::MinHeight;
    case kX:
        return RareDataKind::X;
    case kY:
        return RareDataKind::Y;
    case kX1:
        return RareDataKind::X1;
    case kY1:
        return RareDataKind::Y1;
    case kX2:
        return RareDataKind::X2;
    case kY2:
        return RareDataKind::Y2;
    case kR:
        return RareDataKind::R;
    case kRx:
        return RareDataKind::Rx;
    case kRy:
        return RareDataKind::Ry;
    case kCx:
        return RareDataKind::Cx;
    case kCy:
        return RareDataKind::Cy;
    default:
        return RareDataKind::Order;
    }
}

} // namespace

size_t transitionLonghands(uint32_t entry, uint32_t* out)
{
    // Writes from the start of out without a bounds check, so the caller's buffer needs room for
    // kMaxLonghands entries and no list below may be longer than that.
    auto list = [out](std::initializer_list<uint32_t> longhands) {
        size_t count = 0;
        for (uint32_t longhand : longhands)
            out[count++] = longhand;
        return count;
    };
    switch (entry) {
    // The longest expansion: its eight longhands fill kMaxLonghands exactly, so adding one here
    // means raising that constant too.
    case kBorder:
        return list({ kBorderTopWidth, kBorderRightWidth, kBorderBottomWidth, kBorderLeftWidth, kBorderTopColor,
            kBorderRightColor, kBorderBottomColor, kBorderLeftColor });
    case kBorderTop:
    case kBorderRight:
    case kBorderBottom:
    case kBorderLeft:
        // The side offset carries over from the shorthand to both groups: kBorderRight is 213,
        // offset 1, which gives 79 (right width) and 63 (right colour).
        return list({ kBorderTopWidth + (entry - kBorderTop), kBorderTopColor + (entry - kBorderTop) });
    case kBorderWidth:
        return list({ kBorderTopWidth, kBorderRightWidth, kBorderBottomWidth, kBorderLeftWidth });
    case kBorderColor:
        return list({ kBorderTopColor, kBorderRightColor, kBorderBottomColor, kBorderLeftColor });
    case kBackground:
        return list({ kBackgroundColor, kBackgroundPositionX, kBackgroundPositionY, kBackgroundSize });
    case kBackgroundPosition:
        return list({ kBackgroundPositionX, kBackgroundPositionY });
    case kTextDecoration:
        return list({ kTextDecorationColor });
    case kMargin:
        return list({ kMarginTop, kMarginRight, kMarginBottom, kMarginLeft });
    case kPadding:
        return list({ kPaddingTop, kPaddingRight, kPaddingBottom, kPaddingLeft });
    // Of the font's parts only the size is expanded; lengthOf and setLength likewise treat kFont
    // as the font size.
    case kFont:
        return list({ kFontSize });
    case kOutline:
        return list({ kOutlineColor });
    case kOpacity:
    case kTransform:
    case kVisibility:
    case kColor:
    case kBackgroundColor:
    case kTextDecorationColor:
    case kOutlineColor:
    case kCaretColor:
    case kBackgroundSize:
    case kBackgroundPositionX:
    case kBackgroundPositionY:
    case kFontSize:
        return list({ entry });
    default:
        // Longhands whose ids form ranges stand for themselves. The range from kTop to kMinHeight
        // (37 to 46) takes in the four offsets as well as the sizes and their limits.
        if ((entry >= kBorderTopColor && entry <= kBorderLeftColor) || (entry >= kBorderTopWidth && entry <= kBorderLeftWidth)
            || (entry >= kPaddingTop && entry <= kPaddingLeft) || (entry >= kMarginTop && entry <= kMarginLeft)
            || (entry >= kTop && entry <= kMinHeight))
            return list({ entry });
        // kAll ends here, and so do the geometry ids from kX to kCy, which therefore start nothing
        // when named in a transition entry.
        return 0;
    }
}

bool entryCovers(uint32_t entry, uint32_t property)
{
    // Tested before expanding, so an entry covers itself even when transitionLonghands gives
    // nothing for it, and a shorthand also covers its own id.
    if (entry == property)
        return true;
    uint32_t longhands[kMaxLonghands];
    size_t count = transitionLonghands(entry, longhands);
    for (size_t i = 0; i < count; ++i) {
        if (longhands[i] == property)
            return true;
    }
    return false;
}

bool isColorProperty(uint32_t property)
{
    switch (property) {
    case kColor:
    case kBackgroundColor:
    case kTextDecorationColor:
    case kBorderTopColor:
    case kBorderRightColor:
    case kBorderBottomColor:
    case kBorderLeftColor:
    case kOutlineColor:
    case kCaretColor:
    case kTextDecoration:
        return true;
    default:
        return false;
    }
}

bool isLengthProperty(uint32_t property)
{
    // The range from kX to kCy counts as lengths here although transitionLonghands returns 0 for
    // it, so the two functions accept different sets. Background size is left out and has its own
    // classifier below.
    return property == kBackgroundPositionX || property == kBackgroundPositionY
        || (property >= kPaddingTop && property <= kPaddingLeft) || (property >= kMarginTop && property <= kMarginLeft)
        || (property >= kTop && property <= kMinHeight) || (property >= kBorderTopWidth && property <= kBorderLeftWidth)
        || (property >= kX && property <= kCy) || property == kFontSize || property == kFont;
}

bool isLengthSizeProperty(uint32_t property) { return property == kBackgroundSize; }

bool colorOf(const ComputedStyle& style, uint32_t property, Color& out)
{
    switch (property) {
    case kColor:
        out = style.color();
        return true;
    case kBackgroundColor: {
        const BackgroundData* background = style.backgroundData();
        // Three cases in order: no background record shows transparent, a record marked as current
        // colour follows the text colour, and otherwise the stored colour counts.
        out = !background ? Color::transparent() : background->colorIsCurrentColor ? style.color() : background->color;
        return true;
    }
    case kTextDecorationColor:
        // The presence of the rare entry is what marks a colour as set; without it the decoration
        // takes the text colour.
        out = style.findRareData(RareDataKind::TextDecorationColor) ? style.textDecorationColor() : style.color();
        return true;
    case kBorderTopColor:
    case kBorderRightColor:
    case kBorderBottomColor:
    case kBorderLeftColor: {
        const auto* border = style.rareRecord<BorderData>(RareDataKind::Border);
        // The current colour is handed to usedColor so that the side can be resolved against it; a
        // style with no border record at all shows the current colour directly.
        out = border ? border->sides[borderSideOf(property)].usedColor(style.color()) : style.color();
        return true;
    }
    case kOutlineColor: {
        const auto* outline = style.rareRecord<OutlineData>(RareDataKind::Outline);
        out = outline && outline->hasColor ? outline->color : style.color();
        return true;
    }
    case kCaretColor:
        out = style.sharedData() ? style.caretColor() : style.color();
        return true;
    default:
        return false;
    }
}

bool setColor(ComputedStyle& style, uint32_t property, const Color& color)
{
    switch (property) {
    case kColor:
        style.setColor(color);
        return true;
    case kBackgroundColor: {
        BackgroundData* background = style.ensureBackgroundData();
        background->color = color;
        // Without clearing this flag colorOf would go on answering the text colour and ignore the
        // colour just stored.
        background->colorIsCurrentColor = false;
        return true;
    }
    case kTextDecorationColor:
        // The colour is packed into the payload word of the entry instead of being stored as a
        // length. Creating the entry also makes colorOf stop falling back to the text colour.
        style.ensureLength(RareDataKind::TextDecorationColor)->setPayloadWord(color.toPayload());
        return true;
    case kBorderTopColor:
        style.setBorderTopColor(color);
        return true;
    case kBorderRightColor:
        style.setBorderRightColor(color);
        return true;
    case kBorderBottomColor:
        style.setBorderBottomColor(color);
        return true;
    case kBorderLeftColor:
        style.setBorderLeftColor(color);
        return true;
    case kOutlineColor: {
        auto* outline = style.ensureRecord<OutlineData>(RareDataKind::Outline);
        outline->color = color;
        // colorOf ignores the stored colour until this is set.
        outline->hasColor = 1;
        return true;
    }
    case kCaretColor:
        style.ensureUniqueSharedData()->m_caretColor = color;
        return true;
    default:
        return false;
    }
}

bool lengthOf(const ComputedStyle& style, uint32_t property, uint64_t layer, Length& out)
{
    // Padding and margin ids run top, right, bottom, left, so the offset from the first is the
    // side index passed on: kPaddingLeft is 24, and 24 - 21 gives 3.
    if (property >= kPaddingTop && property <= kPaddingLeft) {
        out = style.paddingSide(static_cast<int>(property - kPaddingTop));
        return true;
    }
    if (property >= kMarginTop && property <= kMarginLeft) {
        out = style.marginSide(static_cast<int>(property - kMarginTop));
        return true;
    }
    switch (property) {
    case kTop:
        out = style.insetTop();
        return true;
    case kBottom:
        out = style.insetBottom();
        return true;
    case kLeft:
        out = style.insetLeft();
        return true;
    case kRight:
        out = style.insetRight();
        return true;
    case kFontSize:
    case kFont:
        out = style.fontSize();
        return true;
    case kBackgroundPositionX:
    case kBackgroundPositionY: {
        const BackgroundData* background = style.backgroundData();
        uint32_t count = !background ? 0
            : property == kBackgroundPositionX ? background->positionXCount()
                                               : background->positionYCount();
        // Answering 0% for an empty list also keeps the modulo below from dividing by zero.
        if (!count) {
            out = Length(0, Length::Percent);
            return true;
        }
        // Layers beyond the list repeat it from the start: with two positions, layer 3 reads index
        // 1.
        size_t index = static_cast<size_t>(layer % count);
        out = property == kBackgroundPositionX ? background->positionX(index) : background->positionY(index);
        return true;
    }
    default:
        break;
    }
    int side = borderSideOf(property);
    // borderSideOf also answers for the colour ids, 62 to 65. The second test turns those away, as
    // they lie below kBorderTopWidth (78), while the side shorthands 212 to 215 pass and read a
    // width.
    if (side >= 0 && property >= kBorderTopWidth) {
        const auto* border = style.rareRecord<BorderData>(RareDataKind::Border);
        // A side of style none or hidden shows no width.
        out = border && border->sides[side].takesRoom() ? border->sides[side].width : Length(0, Length::Fixed);
        return true;
    }
    RareDataKind kind = inlineLengthKind(property);
    if (kind != RareDataKind::Order) {
        out = style.findRareData(kind) ? style.rareLength(kind) : Length();
        // The calc placeholder of a new entry reads as auto.
        if (out.isCalc() && !out.calc())
            out = Length();
        return true;
    }
    return false;
}

bool setLength(ComputedStyle& style, uint32_t property, uint64_t layer, const Length& value, Element* element)
{
    switch (property) {
    case kPaddingTop:
        style.setPaddingTop(value);
        return true;
    case kPaddingRight:
        style.setPaddingRight(value);
        return true;
    case kPaddingBottom:
        style.setPaddingBottom(value);
        return true;
    case kPaddingLeft:
        style.setPaddingLeft(value);
        return true;
    case kMarginTop:
        style.setMarginTop(value);
        return true;
    case kMarginRight:
        style.setMarginRight(value);
        return true;
    case kMarginBottom:
        style.setMarginBottom(value);
        return true;
    case kMarginLeft:
        style.setMarginLeft(value);
        return true;
    case kTop:
    case kRight:
    case kBottom:
    case kLeft: {
        // The offset ids run top, bottom, left, right, unlike the padding, margin and border
        // groups, so this table translates them to box sides: kLeft is 39, index 2, which is
        // BoxLengths::Left. Using the id difference directly as a side would depend on the two
        // orders matching.
        static const int sides[] = { BoxLengths::Top, BoxLengths::Bottom, BoxLengths::Left, BoxLengths::Right };
        style.ensureRecord<InsetBox>(RareDataKind::Inset)->sides[sides[property - kTop]] = value;
        return true;
    }
    case kFontSize:
    case kFont:
        style.setFontSize(value);
        // Must follow setFontSize, since the font is picked from the size the style holds at that
        // moment.
        style.loadFont(element, false);
        return true;
    case kBackgroundPositionX:
    case kBackgroundPositionY: {
        BackgroundData* background = style.ensureBackgroundData();
        // Layers up to this one exist, and the position list covers it.
        uint32_t count = property == kBackgroundPositionX ? background->positionXCount() : background->positionYCount();
        // Fills the gap between the list's end and the target layer with what lengthOf answered
        // for those layers before. With two positions and layer 5, layers 2, 3 and 4 get positions
        // 0, 1 and 0, and then 5 gets the value. An empty list is filled with 0%. The count stays
        // the one taken before the loop, so the repeats come from the original positions. A layer
        // already inside the list skips the loop and is simply overwritten.
        for (uint32_t k = count; k < layer; ++k) {
            Length fill = k && count ? (property == kBackgroundPositionX ? background->positionX(k % count)
                                                                         : background->positionY(k % count))
                                     : Length(0, Length::Percent);
            if (property == kBackgroundPositionX)
                background->setPositionX(fill, k);
            else
                background->setPositionY(fill, k);
        }
        if (property == kBackgroundPositionX)
            background->setPositionX(value, static_cast<size_t>(layer));
        else
            background->setPositionY(value, static_cast<size_t>(layer));
        return true;
    }
    default:
        break;
    }
    int side = borderSideOf(property);
    // As in lengthOf, the colour ids are kept out by the second test, and a side shorthand writes
    // that side's width.
    if (side >= 0 && property >= kBorderTopWidth) {
        switch (side) {
        case BorderData::Top:
            style.setBorderTopWidth(value);
            break;
        case BorderData::Right:
            style.setBorderRightWidth(value);
            break;
        case BorderData::Bottom:
            style.setBorderBottomWidth(value);
            break;
        // borderSideOf returns at most 3, so only the left side is left for this case.
        default:
            style.setBorderLeftWidth(value);
            break;
        }
        return true;
    }
    RareDataKind kind = inlineLengthKind(property);
    // Reached by the sizes and the geometry lengths, which have an entry of their own each. The
    // entry is created if missing and then overwritten whole, so its initial content doesn't
    // matter.
    if (kind != RareDataKind::Order) {
        *style.ensureLength(kind) = value;
        return true;
    }
    return false;
}

float opacityOf(const ComputedStyle& style)
{
    // The number is read straight from the entry's payload, where setOpacity puts it as a Length
    // of type Number.
    const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::Opacity);
    return entry ? entry->payload.value() : 1.0f;
}

// The value is stored as given, without clamping, so a caller whose easing overshoots the range 0
// to 1 has to limit it if that matters.
void setOpacity(ComputedStyle& style, float opacity) { *style.ensureLength(RareDataKind::Opacity) = Length(opacity, Length::Number); }

} // namespace AnimatedProperties
} // namespace Quendril
