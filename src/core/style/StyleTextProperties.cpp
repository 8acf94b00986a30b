// The text properties: color, direction, unicode-bidi, line-height,
// white-space, spacing, text-align, text-indent, text-transform,
// text-shadow, the text-decoration longhands, text-underline-position,
// caret-color, text-overflow, hyphens, line-break, word-break and
// line-clamp. Inherited ones copy the parent's value for inherit and unset
// without a mark; the others mark the parent node's style on inherit.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/NamedColors.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ShadowData.h"

#include <cstdint>
#include <vector>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace TextPropertyCases {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// Returns the kind itself for initial, inherit and unset and -1 for everything else, so a switch
// on it sends ordinary values to its default branch. This depends on the wide keywords having the
// lowest kind values, up to kUnset.
int wideKeyword(const Pair& pair)
{
    return pair.valueKind <= Pair::kUnset ? pair.valueKind : -1;
}

// The shared block's flag bits: 1-2 text-transform, 3 hyphens, 8-10
// word-break, 11-13 text-underline-position. A style without a block reads
// 0 for all of them.
uint32_t sharedBits(const ComputedStyle& style, unsigned shift, unsigned width)
{
    const ComputedStyleSharedData* shared = style.sharedData();
    // With shift 8 and width 3, flags of 0x500 give (0x500 >> 8) & 7 = 5.
    return shared ? (shared->m_flags >> shift) & ((1u << width) - 1) : 0;
}

// Writes only a different value, so that a style whose value matches keeps
// sharing its block.
void setSharedBits(ComputedStyle& style, unsigned shift, unsigned width, uint32_t value)
{
    // For shift 11 and width 3 the mask is 0x3800, and a value of 2 becomes 0x1000. Masking the
    // shifted value keeps one that is too wide from spilling into the bits of a neighbouring
    // property.
    uint32_t mask = ((1u << width) - 1) << shift;
    value = (value << shift) & mask;
    // A missing block counts as all zero bits, so writing 0 to a style without one does not create
    // it.
    if (((style.sharedData() ? style.sharedData()->m_flags : 0) & mask) == value)
        return;
    ComputedStyleSharedData* shared = style.ensureUniqueSharedData();
    shared->m_flags = (shared->m_flags & ~mask) | value;
}

// A named colour that is not currentColor.
Color namedColor(const Pair& pair) { return namedColorToColor(pair.keywordValue()); }

// currentColor arrives as a named colour like the others, so callers have to ask this before they
// pass the pair to namedColor.
bool isCurrentColor(const Pair& pair)
{
    return pair.valueKind == Pair::kNamedColor && pair.keywordValue() == kNamedColorCurrentColor;
}

void applyColor(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    // Cleared first so that an inherit or unset applied earlier leaves no trace once another
    // declaration follows. Only those two set it again; currentColor copies the same parent colour
    // but leaves the flag false.
    style.setColorInheritedExplicitly(false);
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return style.setColor(Color(0, 0, 0, 255));
    case Pair::kInherit:
    case Pair::kUnset:
        style.setColor(application.parentStyle->color());
        return style.setColorInheritedExplicitly(true);
    default:
        break;
    }
    if (pair.valueKind == Pair::kColor)
        return style.setColor(Color::fromPayload(pair.value));
    // On the color property itself currentColor cannot refer to the element's own colour, so it
    // takes the parent's.
    if (isCurrentColor(pair))
        return style.setColor(application.parentStyle->color());
    // A value of any other kind leaves the colour as it was.
    if (pair.valueKind == Pair::kNamedColor)
        style.setColor(namedColor(pair));
}

void applyLineHeight(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    // Normal is held as -100 percent. CSS does not allow a negative line-height, so this cannot be
    // mistaken for a value from a sheet.
    const Length normal(-100, Length::Percent);
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return style.setLineHeight(normal);
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setLineHeight(application.parentStyle->lineHeight());
    default:
        break;
    }
    // Kept as a factor and not multiplied out, so that a child inherits the factor: 1.5 inherited
    // by a child with a 20px font means 30px there, whatever the parent's font size.
    if (pair.valueKind == Pair::kNumber)
        return style.setLineHeight(Length(pair.floatValue(), Length::Number));
    Length length;
    // A value that does not convert to a length ends as normal too, replacing whatever was set
    // before.
    if (pair.valueKind == Pair::kNormal || !Pair::valueToLength(pair, length))
        return style.setLineHeight(normal);
    // A plain-number calc is a factor: computed at once.
    if (CalcSum* sum = length.calc()) {
        // calc(1 + 0.5) is stored as the number 1.5, just as if 1.5 had been written, and so is
        // inherited as a factor as well. A calc of another category stays a calc.
        if (sum->resultCategory() == kCalcNumber) {
            LayoutUnit zero;
            length = Length(sum->evaluate(&zero).toFloat(), Length::Number);
        }
    }
    style.setLineHeight(length);
}

// word-spacing and letter-spacing: lengths only, a percentage is ignored.
void applySpacing(PropertyApplication& application, const Pair& pair, Length (ComputedStyle::*get)() const,
    void (ComputedStyle::*set)(const Length&))
{
    ComputedStyle& style = *application.style;
    // The getter and setter come in as member pointers, so both properties follow the same rules:
    // initial and normal are a fixed zero, and inherit and unset copy the parent's length without
    // a mark.
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return (style.*set)(Length(0, Length::Fixed));
    case Pair::kInherit:
    case Pair::kUnset:
        return (style.*set)((application.parentStyle->*get)());
    default:
        break;
    }
    if (pair.valueKind == Pair::kNormal)
        return (style.*set)(Length(0, Length::Fixed));
    // The two ways of failing differ. A kind other than length or calc leaves the earlier spacing
    // in place, while a length or calc that does not convert sets the spacing to zero.
    if (pair.valueKind != Pair::kLength && pair.valueKind != Pair::kCalc)
        return;
    Length length;
    (style.*set)(Pair::valueToLength(pair, length) ? length : Length(0, Length::Fixed));
}

void applyTextIndent(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return style.setTextIndent(Length(0, Length::Fixed));
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setTextIndent(application.parentStyle->textIndent());
    default: {
        Length length;
        // Every ordinary value goes through the conversion, and one that fails it sets zero;
        // unlike in applySpacing, the earlier value is not kept.
        return style.setTextIndent(Pair::valueToLength(pair, length) ? length : Length(0, Length::Fixed));
    }
    }
}

void applyTextShadow(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return TextShadowVector::assign(style, nullptr, 0);
    case Pair::kInherit:
    case Pair::kUnset: {
        const ComputedStyle& parent = *application.parentStyle;
        // The parent's shadows are handed over as a pointer to the first one and a count, so they
        // have to lie next to each other in memory.
        return TextShadowVector::assign(style, parent.textShadowAt(0), parent.textShadowCount());
    }
    default:
        break;
    }
    // Anything that is not a list, such as none, clears the shadows an earlier declaration set.
    if (pair.valueKind != Pair::kValueList)
        return TextShadowVector::assign(style, nullptr, 0);
    // For a value list the pair's word holds the address of the list, so the kind must be checked
    // before this cast, here and for the nested lists below.
    const auto& list = *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
    std::vector<ShadowData> shadows;
    shadows.reserve(list.size());
    for (uint64_t i = 0; i < list.size(); ++i) {
        const Pair& item = list.at(i);
        // An item that is no list is left out and the rest keep their order.
        if (item.valueKind != Pair::kValueList)
            continue;
        const auto& components = *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(item.value));
        ShadowData shadow;
        // Starting values for components that may be missing. The transparent colour is only a
        // filler: hasColor tells whether a colour was given.
        shadow.offsetX = shadow.offsetY = shadow.blur = shadow.spread = Length(0, Length::Fixed);
        shadow.color = Color(0, 0, 0, 0);
        for (uint64_t j = 0; j < components.size(); ++j) {
            const Pair& component = components.at(j);
            // Components are told apart by kind and not by place, so a colour may come before or
            // after the lengths. The lengths come together as one nested list.
            switch (component.valueKind) {
            case Pair::kIdentifier:
                shadow.inset = true;
                break;
            case Pair::kColor:
                shadow.color = Color::fromPayload(component.value);
                shadow.hasColor = true;
                break;
            case Pair::kNamedColor:
                // currentColor has no colour of its own: without one the
                // shadow takes the element's colour.
                if (component.keywordValue() != kNamedColorCurrentColor) {
                    shadow.color = namedColor(component);
                    shadow.hasColor = true;
                }
                break;
            case Pair::kValueList:
                shadow.setLengthsFromValueList(
                    *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(component.value)));
                break;
            default:
                break;
            }
        }
        shadows.push_back(shadow);
    }
    // The new list replaces the old one in a single step once all items are read. If every item
    // was left out, the count is 0 and the style ends without shadows.
    TextShadowVector::assign(style, shadows.data(), shadows.size());
}

void applyTextDecorationLine(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInherit: {
        const ComputedStyleRareDataEntry* parent
            = application.parentStyle->findRareData(RareDataKind::TextDecorationLine);
        // A parent without an entry must leave this style without one too; otherwise a value from
        // an earlier declaration would survive the inherit.
        if (parent)
            style.replaceRareData(RareDataKind::TextDecorationLine, parent->record());
        else
            style.removeRareData(RareDataKind::TextDecorationLine);
        return markExplicitInheritance(application);
    }
    case Pair::kInitial:
    case Pair::kUnset: {
        // A new list holding none; a list held before stays as it was.
        CSSStyleValueList* none = CSSStyleValueList::create(CSSStyleValueList::Space);
        Pair keyword;
        keyword.valueKind = Pair::kTextDecorationLine;
        keyword.secondaryValueKind = 6;
        keyword.setKeywordValue(0);
        none->append(keyword);
        return style.replaceRareData(RareDataKind::TextDecorationLine, none);
    }
    default:
        // The word is stored as the record's address and the pair's kind is not tested here, so
        // the pair must carry a pointer.
        return style.replaceRareData(
            RareDataKind::TextDecorationLine, reinterpret_cast<void*>(static_cast<uintptr_t>(pair.value)));
    }
}

void setInlineWord(ComputedStyle& style, RareDataKind kind, uint64_t word)
{
    // The entry's length payload serves as plain storage for 64 bits. Such a word has to be read
    // back through inlineWord or a getter that knows its meaning, not as a length.
    style.ensureLength(kind)->setPayloadWord(word);
}

uint64_t inlineWord(const ComputedStyle& style, RareDataKind kind, uint64_t absent)
{
    const ComputedStyleRareDataEntry* entry = style.findRareData(kind);
    // The caller names the value that a missing entry stands for, since a style that never had the
    // property set holds no entry.
    return entry ? entry->payload.payloadWord() : absent;
}

void applyTextDecorationColor(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    // Opaque black is what initial and unset store; the other branches replace it.
    Color color(0, 0, 0, 255);
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        break;
    case Pair::kInherit:
        color = application.parentStyle->textDecorationColor();
        markExplicitInheritance(application);
        break;
    default:
        if (pair.valueKind == Pair::kColor)
            color = Color::fromPayload(pair.value);
        else if (isCurrentColor(pair))
            color = application.parentStyle->textDecorationColor();
        else if (pair.valueKind == Pair::kNamedColor)
            color = namedColor(pair);
        else
            return;
        break;
    }
    // Reached only with a colour to store. Kinds that are no colour have returned above, so the
    // colour of an earlier declaration stays.
    setInlineWord(style, RareDataKind::TextDecorationColor, color.toPayload());
}

// A non-inherited keyword held in an inline rare-data word.
void applyRareKeyword(PropertyApplication& application, const Pair& pair, RareDataKind kind, uint64_t initial)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        return setInlineWord(style, kind, initial);
    case Pair::kInherit:
        // The initial value doubles as the answer for a parent without an entry: line-break passes
        // 1, so inheriting from such a parent stores 1. The mark is still needed, as this property
        // does not inherit by itself.
        setInlineWord(style, kind, inlineWord(*application.parentStyle, kind, initial));
        return markExplicitInheritance(application);
    default:
        return setInlineWord(style, kind, pair.keywordValue());
    }
}

void applyCaretColor(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    const ComputedStyle& parent = *application.parentStyle;
    Color color(0, 0, 0, 255);
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        break;
    case Pair::kInherit:
    case Pair::kUnset:
        // A parent without a shared block holds no caret colour of its own, so its text colour is
        // inherited instead.
        color = parent.sharedData() ? parent.caretColor() : parent.color();
        break;
    default:
        if (pair.valueKind == Pair::kColor)
            color = Color::fromPayload(pair.value);
        else if (isCurrentColor(pair))
            color = parent.caretColor();
        else if (pair.valueKind == Pair::kNamedColor)
            color = namedColor(pair);
        else
            return;
        break;
    }
    // An equal colour is not written, which lets the block stay shared. A style without a block
    // gets one even if the colours compare equal, because children inheriting from a style with no
    // block would take its text colour.
    if (style.caretColor() != color || !style.sharedData())
        style.ensureUniqueSharedData()->m_caretColor = color;
}

void applyTextOverflow(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    uint64_t word = 1;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
    case Pair::kUnset:
        break;
    case Pair::kInherit: {
        auto* parent = application.parentStyle->rareRecord<TextOverflowData>(RareDataKind::TextOverflow);
        // 1 is the word for initial and unset, and also for a parent that has no record.
        word = parent ? parent->value : 1;
        markExplicitInheritance(application);
        break;
    }
    default:
        word = pair.value;
        break;
    }
    // The record is made if it is missing and written in every case, the default of 1 included.
    style.ensureRecord<TextOverflowData>(RareDataKind::TextOverflow)->value = word;
}

// An inherited keyword held in the shared block's flags.
void applySharedKeyword(PropertyApplication& application, const Pair& pair, unsigned shift, unsigned width,
    uint32_t value)
{
    ComputedStyle& style = *application.style;
    // The value argument counts only in the default branch. Callers work it out from the pair
    // before the call even for wide keywords, where it means nothing and is ignored. Initial is 0,
    // so this suits only properties whose initial keyword is 0.
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return setSharedBits(style, shift, width, 0);
    case Pair::kInherit:
    case Pair::kUnset:
        return setSharedBits(style, shift, width, sharedBits(*application.parentStyle, shift, width));
    default:
        return setSharedBits(style, shift, width, value);
    }
}

// The getter and setter types are template parameters because the properties served have differing
// signatures. A plain keyword goes to the setter unmasked, so a caller that needs it cut down must
// do that itself, as direction does.
template <typename Get, typename Set>
void applyInheritedFlag(PropertyApplication& application, const Pair& pair, uint32_t initial, Get get, Set set)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInitial:
        return (style.*set)(initial);
    case Pair::kInherit:
    case Pair::kUnset:
        return (style.*set)((application.parentStyle->*get)());
    default:
        return (style.*set)(pair.keywordValue());
    }
}

} // namespace TextPropertyCases

// Applies one declared value to the style, overwriting what an earlier call left for the same
// property. The style must be set on entry, and the parent style wherever a value is inherited. A
// key not listed here changes nothing.
void applyTextProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace TextPropertyCases;
    ComputedStyle& style = *application.style;
    // Negative means that the pair holds a value of its own and not a wide keyword; the cases
    // below test for that with wide < 0.
    int wide = wideKeyword(pair);
    switch (pair.key()) {
    case Key::Color:
        return applyColor(application, pair);
    case Key::Direction:
        // Only the lowest bit of the keyword is kept. The shared helper would pass the whole word
        // on, so ordinary values are handled before it.
        if (wide < 0)
            return style.setDirection(pair.keywordValue() & 1);
        return applyInheritedFlag(application, pair, 0, &ComputedStyle::direction, &ComputedStyle::setDirection);
    case Key::UnicodeBidi:
        // Not an inherited property: inherit copies the parent's value and marks it, while unset
        // falls through to 0 together with initial.
        if (wide == Pair::kInherit) {
            style.setUnicodeBidi(application.parentStyle->unicodeBidi());
            return markExplicitInheritance(application);
        }
        return style.setUnicodeBidi(wide < 0 ? pair.keywordValue() : 0);
    case Key::LineHeight:
        return applyLineHeight(application, pair);
    case Key::WhiteSpace:
        return applyInheritedFlag(application, pair, 5, &ComputedStyle::whiteSpace, &ComputedStyle::setWhiteSpace);
    case Key::WordSpacing:
        return applySpacing(application, pair, &ComputedStyle::wordSpacing, &ComputedStyle::setWordSpacing);
    case Key::LetterSpacing:
        return applySpacing(application, pair, &ComputedStyle::letterSpacing, &ComputedStyle::setLetterSpacing);
    case Key::TextIndent:
        return applyTextIndent(application, pair);
    case Key::TextAlign:
        if (wide == Pair::kInherit || wide == Pair::kUnset) {
            uint32_t parent = application.parentStyle->textAlign();
            // Not a plain copy: a parent's 5 becomes 4 in the child, while any other value, such
            // as 2, is taken as it is.
            return style.setTextAlign(parent == 5 ? 4 : parent);
        }
        return style.setTextAlign(wide < 0 ? pair.keywordValue() : 0);
    case Key::TextTransform:
        // Not inherited by default, but copied from the parent without a
        // mark on inherit; unset gives none.
        if (wide == Pair::kInherit)
            return setSharedBits(style, 1, 2, sharedBits(*application.parentStyle, 1, 2));
        // Two bits from bit 1 on: a keyword of 3 is stored as 0x6.
        return setSharedBits(style, 1, 2, wide < 0 ? pair.keywordValue() : 0);
    case Key::TextShadow:
        return applyTextShadow(application, pair);
    case Key::TextDecorationLine:
        return applyTextDecorationLine(application, pair);
    case Key::TextDecorationColor:
        return applyTextDecorationColor(application, pair);
    case Key::TextDecorationStyle:
        return applyRareKeyword(application, pair, RareDataKind::TextDecorationStyle, 0);
    case Key::TextUnderlinePosition:
        // Both keywords copy the parent's bits, but only the explicit inherit marks the parent.
        if (wide == Pair::kInherit || wide == Pair::kUnset) {
            setSharedBits(style, 11, 3, sharedBits(*application.parentStyle, 11, 3));
            if (wide == Pair::kInherit)
                markExplicitInheritance(application);
            return;
        }
        return setSharedBits(style, 11, 3, wide < 0 ? pair.keywordValue() : 0);
    case Key::CaretColor:
        return applyCaretColor(application, pair);
    case Key::TextOverflow:
        return applyTextOverflow(application, pair);
    case Key::Hyphens:
        // A single bit at position 3: auto is 0 and any other value gives the lowest bit of its
        // keyword.
        return applySharedKeyword(application, pair, 3, 1, pair.valueKind == Pair::kAuto ? 0 : pair.keywordValue() & 1);
    case Key::LineBreak:
        // auto has a kind of its own and no keyword to read, so it is dealt with here; it stores
        // 1, the same word as initial.
        if (pair.valueKind == Pair::kAuto)
            return setInlineWord(style, RareDataKind::LineBreak, 1);
        return applyRareKeyword(application, pair, RareDataKind::LineBreak, 1);
    case Key::WordBreak:
        return applySharedKeyword(application, pair, 8, 3, pair.keywordValue());
    case Key::LineClamp:
        if (pair.valueKind == Pair::kNone)
            return setInlineWord(style, RareDataKind::LineClamp, 0);
        if (pair.valueKind == Pair::kNumber) {
            // Huge or non-finite counts saturate instead of overflowing the
            // conversion.
            float count = pair.floatValue();
            // Stays 0 for NaN, which fails every comparison below, including the one with itself.
            // Fractions are cut towards zero, so 2.9 gives 2.
            int32_t lines = 0;
            // The bound is 2 to the power of 31, which a float holds exactly, whereas INT32_MAX
            // would be rounded up to it. A count of 3e9 therefore gives 2147483647.
            if (count >= 2147483648.0f)
                lines = INT32_MAX;
            else if (count <= -2147483648.0f)
                lines = INT32_MIN;
            else if (count == count)
                lines = static_cast<int32_t>(count);
            // Going through uint32_t keeps the upper half of the word zero: -1 is stored as
            // 0xFFFFFFFF and not as 64 set bits.
            return setInlineWord(style, RareDataKind::LineClamp, static_cast<uint32_t>(lines));
        }
        return;
    default:
        return;
    }
}

} // namespace Quendril
