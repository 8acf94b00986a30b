// The flex values of a computed style that live in rare-data entries, as
// flexible box layout reads them: each answers the initial value when the
// style has no entry.
#pragma once

#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

#include <cstdint>

namespace Quendril {

namespace FlexStyle {

    inline int32_t order(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::Order);
        return entry ? static_cast<int32_t>(static_cast<uint32_t>(entry->payload.payloadWord())) : 0;
    }

    inline bool hasFlexGrow(const ComputedStyle& style) { return style.findRareData(RareDataKind::FlexGrow); }
    // 0 without an entry.
    inline float flexGrow(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::FlexGrow);
        return entry ? entry->payload.value() : 0;
    }

    inline bool hasFlexShrink(const ComputedStyle& style) { return style.findRareData(RareDataKind::FlexShrink); }
    // 1 without an entry.
    inline float flexShrink(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::FlexShrink);
        return entry ? entry->payload.value() : 1;
    }

    // Unset without an entry.
    inline const FlexBasisData& flexBasis(const ComputedStyle& style)
    {
        static const FlexBasisData unset;
        auto* record = style.rareRecord<FlexBasisData>(RareDataKind::FlexBasis);
        return record ? *record : unset;
    }

    // column-gap; normal (and no entry) is 0 px.
    inline Length columnGap(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::ColumnGap);
        return entry ? entry->payload : Length(0, Length::Fixed);
    }

} // namespace FlexStyle

} // namespace Quendril
