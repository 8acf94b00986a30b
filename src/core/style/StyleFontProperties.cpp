// The font properties: font-size, font-weight, font-style, font-kerning and
// font-family. All are inherited: inherit and unset copy the parent's
// value, initial writes the initial one. Only the declared values are
// stored; the font itself is chosen after the cascade.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleFontValues.h"
#include "core/style/StyleResolver.h"
#include "core/util/AtomicString.h"

#include <vector>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FontPropertyCases {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// Gives the kind of a global keyword, or -1, which matches no case and so sends callers to their
// default branch. The comparison relies on the global keywords having the lowest kind numbers,
// none above kUnset.
int wideKeyword(const Pair& pair)
{
    return pair.valueKind <= Pair::kUnset ? pair.valueKind : -1;
}

// The pixels follow the resolver's default size: medium is 16 for a default of 16, and 20 for a
// default of 20 (16 * 20 / 16).
Length keywordSize(const PropertyApplication& application, FontSizeKeyword keyword)
{
    return Length(keywordFontSize(application.resolver.defaultFontSize(), keyword), Length::Fixed);
}

void applyFontSize(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setFontSize(application.parentStyle->fontSize());
    case Pair::kInitial:
        return style.setFontSize(keywordSize(application, FontSizeKeyword::Medium));
    default:
        break;
    }
    if (pair.valueKind == Pair::kFontSize) {
        uint32_t keyword = pair.keywordValue();
        // 0 to 6 are the FontSizeKeyword numbers, so the cast is valid only within this range.
        if (keyword <= 6)
            return style.setFontSize(keywordSize(application, static_cast<FontSizeKeyword>(keyword)));
        // 7 has no column in the size table and is derived from the largest one: with a default of
        // 16, 32 * 1.5 gives 48 pixels.
        if (keyword == 7) {
            Length largest = keywordSize(application, FontSizeKeyword::XXLarge);
            return style.setFontSize(Length(largest.value() * 1.5f, Length::Fixed));
        }
        // 8 and 9 are opposite steps from the parent's size, not from the default: a parent of
        // 12px gives 14.4px for 8 and 10px for 9. Higher numbers leave the size as it is.
        if (keyword == 8)
            return style.setFontSize(application.parentStyle->fontSize().multipliedBy(1.2f));
        if (keyword == 9)
            return style.setFontSize(application.parentStyle->fontSize().dividedBy(1.2f));
        return;
    }
    Length length;
    // A value that is no length falls back to medium instead of keeping the size already in the
    // style.
    if (!Pair::valueToLength(pair, length))
        return style.setFontSize(keywordSize(application, FontSizeKeyword::Medium));
    // The range test needs the viewport units to stay consecutive in Length's types, with Vw first
    // and Vmax last.
    if (length.type() >= Length::Vw && length.type() <= Length::Vmax)
        style.setFontSizeUsesViewportUnits();
    style.setFontSize(length);
}

void applyFontWeight(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setFontWeight(application.parentStyle->fontWeight());
    case Pair::kInitial:
        return style.setFontWeight(0);
    default:
        break;
    }
    // The keyword numbers double as stored weights except for these four. 2 and 3 step from the
    // parent's weight: from a stored 0 (400), bolder gives 1 (700) and lighter gives 4 (100).
    switch (uint32_t keyword = pair.keywordValue()) {
    case 2:
        return style.setFontWeight(bolderWeight(application.parentStyle->fontWeight()));
    case 3:
        return style.setFontWeight(lighterWeight(application.parentStyle->fontWeight()));
    // 7 (400) and 10 (700) are folded into 0 and 1 so that each weight has one stored number. The
    // step tables map 7 and 10 to themselves, so bolder and lighter would have no effect on an
    // unfolded one.
    case 7:
        return style.setFontWeight(0);
    case 10:
        return style.setFontWeight(1);
    default:
        return style.setFontWeight(keyword);
    }
}

// Kerning sits in bits 4 and 5 of the shared flags; a style without shared data reads as 0, the
// initial value.
uint32_t fontKerning(const ComputedStyle& style)
{
    return style.sharedData() ? (style.sharedData()->m_flags >> 4) & 3 : 0;
}

void applyFontKerning(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    uint32_t value = 0;
    switch (wideKeyword(pair)) {
    case Pair::kInherit:
    case Pair::kUnset:
        value = fontKerning(*application.parentStyle);
        break;
    case Pair::kInitial:
        break;
    default:
        // Numbers above 1 all become 2, which keeps the value within its two bits.
        value = pair.keywordValue() <= 1 ? pair.keywordValue() : 2;
        break;
    }
    // Comparing first spares a style whose kerning does not change from needing shared data of its
    // own.
    if (fontKerning(style) == value)
        return;
    ComputedStyleSharedData* shared = style.ensureUniqueSharedData();
    // Only bits 4 and 5 are replaced, so the other flags survive: a value of 2 clears 0x30 and
    // then sets 0x20.
    shared->m_flags = (shared->m_flags & ~(3u << 4)) | (value << 4);
}

void applyFontFamily(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (wideKeyword(pair)) {
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setFontFamily(application.parentStyle->fontFamily());
    case Pair::kInitial:
        return style.setFontFamily(application.resolver.defaultFontFamilies());
    default:
        break;
    }
    // The item's value must hold a String pointer; the kind is not looked at here, so callers
    // choose which pairs to pass.
    auto name = [](const Pair& item) {
        return AtomicString::createAtomicString(reinterpret_cast<String*>(static_cast<uintptr_t>(item.value)));
    };
    // A single name becomes a list of one, so the style holds a FontFamilyList either way.
    if (pair.valueKind == Pair::kIdentifier || pair.valueKind == Pair::kPlainString
        || pair.valueKind == Pair::kQuotedString) {
        String* family = name(pair);
        return style.setFontFamily(FontFamilyList::create(&family, 1));
    }
    if (pair.valueKind != Pair::kValueList)
        return;
    const auto& list = *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
    std::vector<String*> families;
    families.reserve(list.size());
    // The list's order is kept, because font-family names are tried from first to last.
    for (uint64_t i = 0; i < list.size(); ++i)
        families.push_back(name(list.at(i)));
    style.setFontFamily(FontFamilyList::create(families.data(), families.size()));
}

} // namespace FontPropertyCases

void applyFontProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace FontPropertyCases;
    ComputedStyle& style = *application.style;
    switch (pair.key()) {
    case Key::FontSize:
        return applyFontSize(application, pair);
    case Key::FontWeight:
        return applyFontWeight(application, pair);
    case Key::FontStyle:
        switch (wideKeyword(pair)) {
        case Pair::kInherit:
        case Pair::kUnset:
            return style.setFontStyle(application.parentStyle->fontStyle());
        case Pair::kInitial:
            return style.setFontStyle(0);
        default:
            // The mask limits the stored style to 0 to 3.
            return style.setFontStyle(pair.keywordValue() & 3);
        }
    case Key::FontKerning:
        return applyFontKerning(application, pair);
    case Key::FontFamily:
        return applyFontFamily(application, pair);
    default:
        return;
    }
}

} // namespace Quendril
