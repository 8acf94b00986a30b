// The grid properties: grid-template-columns and grid-template-rows (track
// lists copied from the value), the four placement lines (their texts, as
// the value parser joined them), grid-row, grid-column and grid-area (the
// line texts of their lists), grid-gap (the two gaps) and
// grid-template-areas (a deep copy of the named areas). None is inherited,
// and the global keywords store nothing: grid layout reads what is here
// and interprets the texts and tracks itself.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/style/GridStyleData.h"

namespace Quendril {

namespace GridPropertyCases {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

const CSSStyleValueList* valueList(const Pair& pair)
{
    return pair.valueKind == Pair::kValueList ? reinterpret_cast<const CSSStyleValueList*>(pair.value) : nullptr;
}

void storeLineText(ComputedStyle& style, RareDataKind kind, uint64_t textPointer)
{
    style.replaceRareData(kind, reinterpret_cast<void*>(textPointer));
}

void applyTemplate(ComputedStyle& style, const Pair& pair, RareDataKind kind)
{
    if (pair.valueKind != Pair::kGridTrackList)
        return;
    const auto* list = reinterpret_cast<const GridTrackList*>(pair.value);
    GridTrackList* entry = style.ensureRecord<GridTrackList>(kind);
    if (list)
        entry->tracks = list->tracks;
    else
        entry->tracks.clear();
}

void applyLine(ComputedStyle& style, const Pair& pair, RareDataKind kind)
{
    if (pair.valueKind == Pair::kPlainString || pair.valueKind == Pair::kQuotedString)
        storeLineText(style, kind, pair.value);
}

// grid-row, grid-column and grid-area: their list's items in the order of
// kinds.
void applyLineList(ComputedStyle& style, const Pair& pair, const RareDataKind* kinds, uint64_t count)
{
    const CSSStyleValueList* list = valueList(pair);
    if (!list)
        return;
    for (uint64_t i = 0; i < count && i < list->size(); ++i)
        storeLineText(style, kinds[i], list->at(i).value);
}

void applyGridGap(ComputedStyle& style, const Pair& pair)
{
    const CSSStyleValueList* list = valueList(pair);
    if (!list || !list->size() || list->size() > 2)
        return;
    Length row;
    Length column;
    if (!Pair::valueToLength(list->at(0), row))
        return;
    column = row;
    if (list->size() == 2 && !Pair::valueToLength(list->at(1), column))
        return;
    *style.ensureLength(RareDataKind::RowGap) = row;
    *style.ensureLength(RareDataKind::ColumnGap) = column;
}

void applyTemplateAreas(ComputedStyle& style, const Pair& pair)
{
    if (auto* existing = style.rareRecord<GridTemplateAreas>(RareDataKind::GridTemplateAreas))
        existing->clear();
    if (pair.valueKind != Pair::kGridTemplateAreas || !pair.value)
        return;
    style.setGridTemplateAreas(*reinterpret_cast<const GridTemplateAreas*>(pair.value));
}

} // namespace GridPropertyCases

void applyGridProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace GridPropertyCases;
    static constexpr RareDataKind rowLines[] = { RareDataKind::GridRowStart, RareDataKind::GridRowEnd };
    static constexpr RareDataKind columnLines[] = { RareDataKind::GridColumnStart, RareDataKind::GridColumnEnd };
    static constexpr RareDataKind areaLines[] = { RareDataKind::GridRowStart, RareDataKind::GridColumnStart,
        RareDataKind::GridRowEnd, RareDataKind::GridColumnEnd };
    ComputedStyle& style = *application.style;
    switch (pair.key()) {
    case Key::GridTemplateColumns:
        return applyTemplate(style, pair, RareDataKind::GridTemplateColumns);
    case Key::GridTemplateRows:
        return applyTemplate(style, pair, RareDataKind::GridTemplateRows);
    case Key::GridRowStart:
        return applyLine(style, pair, RareDataKind::GridRowStart);
    case Key::GridRowEnd:
        return applyLine(style, pair, RareDataKind::GridRowEnd);
    case Key::GridColumnStart:
        return applyLine(style, pair, RareDataKind::GridColumnStart);
    case Key::GridColumnEnd:
        return applyLine(style, pair, RareDataKind::GridColumnEnd);
    case Key::GridRow:
        return applyLineList(style, pair, rowLines, 2);
    case Key::GridColumn:
        return applyLineList(style, pair, columnLines, 2);
    case Key::GridArea:
        return applyLineList(style, pair, areaLines, 4);
    case Key::GridGap:
        return applyGridGap(style, pair);
    case Key::GridTemplateAreas:
        return applyTemplateAreas(style, pair);
    default:
        return;
    }
}

} // namespace Quendril
