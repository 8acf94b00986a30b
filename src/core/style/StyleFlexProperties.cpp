// The flexible box properties and the two gaps: flex-direction, flex-wrap,
// justify-content, align-items and align-content (keyword bit fields),
// align-self (a set flag and the align-items numbers), order, flex-grow and
// flex-shrink (inline rare-data words), flex-basis (a record) and
// row-gap and column-gap (inline Lengths). None is inherited: inherit
// copies the parent's value and marks the parent node's style (the gaps
// excepted, which copy without a mark).
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

#include <cstring>

namespace Quendril {

namespace FlexPropertyCases {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// The keyword bit fields: their getter, setter and initial number.
struct KeywordField {
    uint32_t (ComputedStyle::*get)() const;
    void (ComputedStyle::*set)(uint32_t);
    uint32_t initial;
};

void applyKeywordField(PropertyApplication& application, const Pair& pair, const KeywordField& field)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        return (style.*field.set)(field.initial);
    case Pair::kInherit:
        (style.*field.set)((application.parentStyle->*field.get)());
        return markExplicitInheritance(application);
    default:
        return (style.*field.set)(pair.keywordValue());
    }
}

uint64_t wordOf(const ComputedStyle& style, RareDataKind kind, uint64_t absent)
{
    const ComputedStyleRareDataEntry* entry = style.findRareData(kind);
    return entry ? entry->payload.payloadWord() : absent;
}

void setWord(ComputedStyle& style, RareDataKind kind, uint64_t word) { style.ensureLength(kind)->setPayloadWord(word); }

uint64_t floatWord(float number)
{
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

// order (an integer), flex-grow and flex-shrink (numbers, stored unclamped).
void applyNumberWord(PropertyApplication& application, const Pair& pair, RareDataKind kind, uint64_t initial)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        return setWord(style, kind, initial);
    case Pair::kInherit:
        setWord(style, kind, wordOf(*application.parentStyle, kind, initial));
        return markExplicitInheritance(application);
    case Pair::kInteger:
        return setWord(style, kind, static_cast<uint32_t>(pair.intValue()));
    case Pair::kNumber:
        return setWord(style, kind, floatWord(pair.floatValue()));
    default:
        return;
    }
}

void applyAlignSelf(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
    case Pair::kAuto:
        // The value bits stay: the fix-up replaces them with the parent's
        // align-items.
        return style.setAlignSelfAuto();
    case Pair::kInherit: {
        // The parent's computed align-self: auto stays auto (it then reads
        // the same parent's align-items), a set value is copied.
        const ComputedStyle& parent = *application.parentStyle;
        if (parent.alignSelfSet())
            style.setAlignSelf(parent.alignSelf());
        else
            style.setAlignSelfAuto();
        return markExplicitInheritance(application);
    }
    default:
        return style.setAlignSelf(pair.keywordValue());
    }
}

void setFlexBasis(ComputedStyle& style, int32_t form, const Length& length)
{
    auto* record = style.ensureRecord<FlexBasisData>(RareDataKind::FlexBasis);
    record->form = form;
    record->length = length;
}

void applyFlexBasis(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
    case Pair::kAuto:
        return setFlexBasis(style, FlexBasisData::Unset, Length());
    case Pair::kInherit: {
        auto* parent = application.parentStyle->rareRecord<FlexBasisData>(RareDataKind::FlexBasis);
        setFlexBasis(style, parent ? parent->form : FlexBasisData::Unset, parent ? parent->length : Length());
        return markExplicitInheritance(application);
    }
    case Pair::kFlexBasis:
        // The keyword auto is a set auto length; content measures the
        // content whatever the width says.
        return setFlexBasis(style, pair.keywordValue() == 1 ? FlexBasisData::Content : FlexBasisData::SetLength, Length());
    default: {
        Length length;
        if (!Pair::valueToLength(pair, length))
            length = Length(0, Length::Fixed);
        return setFlexBasis(style, FlexBasisData::SetLength, length);
    }
    }
}

void applyGap(PropertyApplication& application, const Pair& pair, RareDataKind kind)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kNormal:
        *style.ensureLength(kind) = Length(0, Length::Fixed);
        return;
    case Pair::kInherit:
        // The parent is not marked; a parent without a gap gives auto.
        *style.ensureLength(kind) = application.parentStyle->findRareData(kind)
            ? application.parentStyle->rareLength(kind)
            : Length();
        return;
    case Pair::kLength:
    case Pair::kPercentage:
    case Pair::kCalc: {
        Length length;
        *style.ensureLength(kind) = Pair::valueToLength(pair, length) ? length : Length(0, Length::Fixed);
        return;
    }
    default:
        // unset and anything else leave the style as it is.
        return;
    }
}

} // namespace FlexPropertyCases

void applyFlexProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace FlexPropertyCases;
    static const KeywordField direction { &ComputedStyle::flexDirection, &ComputedStyle::setFlexDirection, 0 };
    static const KeywordField wrap { &ComputedStyle::flexWrap, &ComputedStyle::setFlexWrap, 0 };
    static const KeywordField justify { &ComputedStyle::justifyContent, &ComputedStyle::setJustifyContent, 0 };
    static const KeywordField alignItems { &ComputedStyle::alignItems, &ComputedStyle::setAlignItems, 6 };
    static const KeywordField alignContent { &ComputedStyle::alignContent, &ComputedStyle::setAlignContent, 5 };
    switch (pair.key()) {
    case Key::FlexDirection:
        return applyKeywordField(application, pair, direction);
    case Key::FlexWrap:
        return applyKeywordField(application, pair, wrap);
    case Key::JustifyContent:
        return applyKeywordField(application, pair, justify);
    case Key::AlignItems:
        return applyKeywordField(application, pair, alignItems);
    case Key::AlignContent:
        return applyKeywordField(application, pair, alignContent);
    case Key::AlignSelf:
        return applyAlignSelf(application, pair);
    case Key::Order:
        return applyNumberWord(application, pair, RareDataKind::Order, 0);
    case Key::FlexGrow:
        return applyNumberWord(application, pair, RareDataKind::FlexGrow, floatWord(0));
    case Key::FlexShrink:
        return applyNumberWord(application, pair, RareDataKind::FlexShrink, floatWord(1));
    case Key::FlexBasis:
        return applyFlexBasis(application, pair);
    case Key::ColumnGap:
        return applyGap(application, pair, RareDataKind::ColumnGap);
    case Key::RowGap:
        return applyGap(application, pair, RareDataKind::RowGap);
    default:
        return;
    }
}

} // namespace Quendril
