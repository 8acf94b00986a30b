// The box model and positioning properties: paddings and margins (physical
// and logical), offsets, sizes and their limits, position, display, float,
// clear, overflow, z-index, vertical-align, visibility, box-sizing and the
// overflow-wrap pair. All but visibility and the overflow-wrap pair are not
// inherited: inherit copies the parent's value and marks the parent node's
// style; initial and unset write the initial value.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace BoxPropertyCases {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// The CSS-wide keyword of a pair: 0 initial, 1 inherit, 2 unset; -1 none.
int wideKeyword(const Pair& pair)
{
    // The test relies on the three CSS-wide kinds being the lowest value kinds. The kind itself is
    // returned, so callers can switch on it with the Pair constants and leave -1, an ordinary
    // value, to their default case.
    return pair.valueKind <= Pair::kUnset ? pair.valueKind : -1;
}

// The caller picks the fallback that suits its property: zero pixels for paddings and margins, a
// default-constructed Length for offsets and sizes. A value that cannot be converted therefore
// still overwrites what an earlier declaration wrote.
Length convertedOr(const Pair& pair, const Length& fallback)
{
    Length length;
    return Pair::valueToLength(pair, length) ? length : fallback;
}

void logIntrinsicSize() { QUENDRIL_LOG_WARN("UNIMPLEMENTED! "); }

// Padding and margin sides in the order of the physical keys.
void setPhysicalSide(ComputedStyle& style, bool margin, int side, const Length& value)
{
    // Left is the default case, so a side outside the four constants would land on the left side.
    // Callers must pass a BoxLengths side.
    switch (side) {
    case BoxLengths::Top:
        return margin ? style.setMarginTop(value) : style.setPaddingTop(value);
    case BoxLengths::Right:
        return margin ? style.setMarginRight(value) : style.setPaddingRight(value);
    case BoxLengths::Bottom:
        return margin ? style.setMarginBottom(value) : style.setPaddingBottom(value);
    default:
        return margin ? style.setMarginLeft(value) : style.setPaddingLeft(value);
    }
}

// Every path ends in one write through setPhysicalSide, with margin choosing between the two
// families. Inherit reads application.parentStyle directly, so a parent style must be set before
// this runs with that keyword.
void applyPhysicalSide(PropertyApplication& application, const Pair& pair, bool margin, int side)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        return setPhysicalSide(style, margin, side, Length(0, Length::Fixed));
    case Pair::kInherit:
        setPhysicalSide(style, margin, side,
            margin ? application.parentStyle->marginSide(side) : application.parentStyle->paddingSide(side));
        return markExplicitInheritance(application);
    default:
        return setPhysicalSide(style, margin, side, convertedOr(pair, Length(0, Length::Fixed)));
    }
}

// A logical side has a rare-data record of its own, chosen by kind. Nothing here maps it to a
// physical side, so padding-inline-start and padding-left can both be set on one style without
// overwriting each other.
void applyLogicalSide(PropertyApplication& application, const Pair& pair, RareDataKind kind)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        return style.setLogicalLength(kind, Length(0, Length::Fixed));
    case Pair::kInherit: {
        auto* own = style.ensureRecord<LogicalLengthData>(kind);
        // The fields are copied into the style's own record instead of sharing the parent's, so a
        // later write to this side cannot change the parent. The set flag and both markers travel
        // with the value.
        if (auto* parent = application.parentStyle->rareRecord<LogicalLengthData>(kind)) {
            own->isSet = parent->isSet;
            own->value = parent->value;
            own->markers[0] = parent->markers[0];
            own->markers[1] = parent->markers[1];
        } else {
            // The record may already carry a value from an earlier declaration. Resetting each
            // field makes inherit from a parent without the record replace that value instead of
            // keeping it.
            own->isSet = 0;
            own->value = Length();
            own->markers[0] = own->markers[1] = 0;
        }
        return markExplicitInheritance(application);
    }
    default:
        return style.setLogicalLength(kind, convertedOr(pair, Length(0, Length::Fixed)));
    }
}

// The four offsets share one InsetBox record and only sides[side] is written, so applying top
// leaves right, bottom and left as they were.
void applyInset(PropertyApplication& application, const Pair& pair, int side)
{
    Length value;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        // value stays a default-constructed Length, which serves as the initial offset. It is
        // still written below, so initial undoes an earlier top or left.
        break;
    case Pair::kInherit: {
        const auto* parent = application.parentStyle->rareRecord<InsetBox>(RareDataKind::Inset);
        // A parent without the record has had no offset set, which reads the same as the initial
        // value.
        value = parent ? parent->sides[side] : Length();
        markExplicitInheritance(application);
        break;
    }
    default:
        value = convertedOr(pair, Length());
        break;
    }
    application.style->ensureRecord<InsetBox>(RareDataKind::Inset)->sides[side] = value;
}

// How a size property treats an intrinsic-size keyword.
enum class IntrinsicSizes { WidthKeywords, Warn, Convert };

// The value is worked out first and written once at the end. The early returns in the default case
// skip that write, so the size from an earlier declaration stays in force.
void applySize(PropertyApplication& application, const Pair& pair, RareDataKind kind, IntrinsicSizes intrinsic)
{
    Length value;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        break;
    case Pair::kInherit:
        value = application.parentStyle->rareLength(kind);
        markExplicitInheritance(application);
        break;
    default:
        // The mode matters for size keywords only. With Convert, as min-height uses, a keyword
        // goes on to convertedOr like any other value; with the other two modes it never gets
        // there.
        if (pair.valueKind == Pair::kSizeKeyword && intrinsic != IntrinsicSizes::Convert) {
            // The declaration is logged and dropped. With height: 10px followed by a size keyword
            // for height, the style keeps 10px.
            if (intrinsic == IntrinsicSizes::Warn) {
                logIntrinsicSize();
                return;
            }
            // width: fit-content is kept; the other keywords are ignored.
            if (pair.keywordValue() != 3)
                return;
            value = Length(0, Length::FitContent);
            break;
        }
        // max-width: none and max-height: none read as auto (no limit).
        value = convertedOr(pair, Length());
        break;
    }
    *application.style->ensureLength(kind) = value;
}

// A keyword stored in a bit field, with the parent's value for inherit.
template <typename Get, typename Set>
void applyFlag(PropertyApplication& application, const Pair& pair, uint32_t initial, Get get, Set set, bool mark = true)
{
    // get and set are pointers to ComputedStyle members, so one function serves every keyword
    // property of this kind: set is called on the style being built, get on the parent's style.
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        return (style.*set)(initial);
    case Pair::kInherit:
        (style.*set)((application.parentStyle->*get)());
        if (mark)
            markExplicitInheritance(application);
        return;
    default:
        // The keyword number goes to the setter unmasked and unchecked, so the numbering used in
        // the pair has to agree with the one the style's field uses.
        return (style.*set)(pair.keywordValue());
    }
}

// Two pieces of state must move together: the number and the flag that tells an integer from auto.
// z-index: 0 stores 0 with the flag set, while auto clears the flag, so the number alone cannot
// tell them apart.
void applyZIndex(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInherit:
        // The parent's number with its auto-or-integer state: a parent's
        // integer z-index must not read as auto here.
        style.setZIndex(application.parentStyle->zIndex());
        style.setHasZIndex(application.parentStyle->hasZIndex());
        return markExplicitInheritance(application);
    default:
        // initial and unset have no case of their own. Their kinds are not kInteger, so they pass
        // this test and take the same path as auto.
        if (pair.valueKind == Pair::kInteger) {
            style.setZIndex(pair.intValue());
            style.setHasZIndex(true);
            return;
        }
        // initial, unset and auto.
        if (style.findRareData(RareDataKind::ZIndex))
            style.setZIndex(0);
        // The test above means that auto writes a number only over an existing z-index entry. A
        // style that never had one just gets its flag cleared.
        style.setHasZIndex(false);
        return;
    }
}

// The value is either a keyword or a length. Keyword 8 stands for the length form, and the length
// itself then sits in the VerticalAlignLength entry; the two have to be written together.
void applyVerticalAlign(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        // Resetting the keyword is enough. A length stored earlier may remain in the rare data,
        // but the inherit case below reads it only when the keyword is 8.
        return style.setVerticalAlign(0);
    case Pair::kInherit: {
        uint32_t keyword = application.parentStyle->verticalAlign();
        style.setVerticalAlign(keyword);
        // The length is copied only in the length form. For any other keyword the parent's entry
        // may be absent or left over from an earlier declaration.
        if (keyword == 8)
            *style.ensureLength(RareDataKind::VerticalAlignLength)
                = application.parentStyle->rareLength(RareDataKind::VerticalAlignLength);
        return markExplicitInheritance(application);
    }
    default:
        break;
    }
    if (pair.valueKind == Pair::kVerticalAlign)
        return style.setVerticalAlign(pair.keywordValue());
    // A value that is neither a keyword nor convertible ends up as 0, the same as initial, instead
    // of leaving the earlier value.
    Length length;
    if (!Pair::valueToLength(pair, length))
        return style.setVerticalAlign(0);
    // vertical-align: 4px stores keyword 8 here and the 4px in the length entry on the next line.
    style.setVerticalAlign(8);
    *style.ensureLength(RareDataKind::VerticalAlignLength) = length;
}

// visibility is inherited, so unset joins inherit instead of initial. Neither marks the parent,
// unlike the properties above that are not inherited.
void applyVisibility(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return style.setVisibility(0);
    case Pair::kInherit:
    case Pair::kUnset:
        // A parent's collapse is hidden here.
        return style.setVisibility(application.parentStyle->visibility() ? 2 : 0);
    default:
        return style.setVisibility(pair.keywordValue());
    }
}

// word-wrap and overflow-wrap both arrive here and write the same field, so whichever is applied
// last decides. As the property is inherited, unset takes the parent's value and no mark is made.
void applyWordWrap(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return style.setWordWrap(0);
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setWordWrap(application.parentStyle->wordWrap());
    default:
        // Only the lowest bit of the keyword is kept: 0 stores 0 and 1 stores 1, while a keyword
        // of 2 would also store 0.
        return style.setWordWrap(pair.keywordValue() & 1);
    }
}

} // namespace BoxPropertyCases

// Control goes from the key to one helper, and each case adds what the helper cannot know: the
// side, the record kind, the intrinsic-size mode or the accessors. A key outside this group falls
// to the default and leaves the style untouched.
void applyBoxProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace BoxPropertyCases;
    switch (pair.key()) {
    case Key::PaddingTop:
        return applyPhysicalSide(application, pair, false, BoxLengths::Top);
    case Key::PaddingRight:
        return applyPhysicalSide(application, pair, false, BoxLengths::Right);
    case Key::PaddingBottom:
        return applyPhysicalSide(application, pair, false, BoxLengths::Bottom);
    case Key::PaddingLeft:
        return applyPhysicalSide(application, pair, false, BoxLengths::Left);
    case Key::MarginTop:
        return applyPhysicalSide(application, pair, true, BoxLengths::Top);
    case Key::MarginRight:
        return applyPhysicalSide(application, pair, true, BoxLengths::Right);
    case Key::MarginBottom:
        return applyPhysicalSide(application, pair, true, BoxLengths::Bottom);
    case Key::MarginLeft:
        return applyPhysicalSide(application, pair, true, BoxLengths::Left);
    case Key::PaddingBlockStart:
        return applyLogicalSide(application, pair, RareDataKind::PaddingBlockStart);
    case Key::PaddingBlockEnd:
        return applyLogicalSide(application, pair, RareDataKind::PaddingBlockEnd);
    case Key::PaddingInlineStart:
        return applyLogicalSide(application, pair, RareDataKind::PaddingInlineStart);
    case Key::PaddingInlineEnd:
        return applyLogicalSide(application, pair, RareDataKind::PaddingInlineEnd);
    case Key::MarginBlockStart:
        return applyLogicalSide(application, pair, RareDataKind::MarginBlockStart);
    case Key::MarginBlockEnd:
        return applyLogicalSide(application, pair, RareDataKind::MarginBlockEnd);
    case Key::MarginInlineStart:
        return applyLogicalSide(application, pair, RareDataKind::MarginInlineStart);
    case Key::MarginInlineEnd:
        return applyLogicalSide(application, pair, RareDataKind::MarginInlineEnd);
    case Key::Top:
        return applyInset(application, pair, BoxLengths::Top);
    case Key::Right:
        return applyInset(application, pair, BoxLengths::Right);
    case Key::Bottom:
        return applyInset(application, pair, BoxLengths::Bottom);
    case Key::Left:
        return applyInset(application, pair, BoxLengths::Left);
    // width is the one size that can store a fit-content length. The next four cases log a size
    // keyword and drop it, and min-height passes it to the conversion.
    case Key::Width:
        return applySize(application, pair, RareDataKind::Width, IntrinsicSizes::WidthKeywords);
    case Key::Height:
        return applySize(application, pair, RareDataKind::Height, IntrinsicSizes::Warn);
    case Key::MaxWidth:
        return applySize(application, pair, RareDataKind::MaxWidth, IntrinsicSizes::Warn);
    case Key::MinWidth:
        return applySize(application, pair, RareDataKind::MinWidth, IntrinsicSizes::Warn);
    case Key::MaxHeight:
        return applySize(application, pair, RareDataKind::MaxHeight, IntrinsicSizes::Warn);
    case Key::MinHeight:
        return applySize(application, pair, RareDataKind::MinHeight, IntrinsicSizes::Convert);
    case Key::WordWrap:
    case Key::OverflowWrap:
        return applyWordWrap(application, pair);
    // From here on, applyFlag receives 0 as the initial value each time. The fields behind these
    // accessors must therefore number their initial keyword 0.
    case Key::Position:
        return applyFlag(application, pair, 0, &ComputedStyle::position, &ComputedStyle::setPosition);
    case Key::Display:
        return applyFlag(application, pair, 0, &ComputedStyle::display, &ComputedStyle::setDisplay);
    case Key::Float:
        return applyFlag(application, pair, 0, &ComputedStyle::floating, &ComputedStyle::setFloating);
    case Key::Clear:
        return applyFlag(application, pair, 0, &ComputedStyle::clear, &ComputedStyle::setClear);
    case Key::OverflowX:
        return applyFlag(application, pair, 0, &ComputedStyle::overflowX, &ComputedStyle::setOverflowX);
    case Key::OverflowY:
        // Marked like overflow-x: a copy of a non-inherited value must be
        // redone when the parent's style changes.
        return applyFlag(application, pair, 0, &ComputedStyle::overflowY, &ComputedStyle::setOverflowY);
    case Key::BoxSizing:
        return applyFlag(application, pair, 0, &ComputedStyle::boxSizing, &ComputedStyle::setBoxSizing);
    case Key::ZIndex:
        return applyZIndex(application, pair);
    case Key::VerticalAlign:
        return applyVerticalAlign(application, pair);
    case Key::Visibility:
        return applyVisibility(application, pair);
    default:
        return;
    }
}

} // namespace Quendril
