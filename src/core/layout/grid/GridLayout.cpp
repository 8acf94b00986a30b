// The grid layout run: its record, the order of its steps, the named areas
// and the occupancy map placement works on.
#include "core/layout/grid/GridLayout.h"

#include "core/layout/grid/FrameGridBox.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"

#include <algorithm>

namespace Quendril {

namespace {

// A gap in px; any other unit counts as 0.
LayoutUnit pixelGap(const ComputedStyle* style, RareDataKind kind)
{
    if (!style || !style->findRareData(kind))
        return LayoutUnit();
    Length gap = style->rareLength(kind);
    return gap.type() == Length::Fixed ? LayoutUnit::fromFloat(gap.value()) : LayoutUnit();
}

// The number of tracks an item covers on one axis for the area test: its
// span, or the distance of its definite lines, at least 1.
uint64_t coveredTracks(uint64_t span, const GridLine& start, const GridLine& end)
{
    if (span)
        return span;
    uint64_t distance = end.lineOrZero() - start.lineOrZero();
    return distance ? distance : 1;
}

} // namespace

// The box must not be null, but its style may be: both gaps are then 0.
GridLayout::GridLayout(LayoutContext& context, FrameGridBox* box, LayoutUnit available)
    : layoutContext(context)
    , gridBox(box)
    , availableWidth(available)
{
    ComputedStyle* style = box->style();
    rowGap = pixelGap(style, RareDataKind::RowGap);
    columnGap = pixelGap(style, RareDataKind::ColumnGap);
}

void GridLayout::layout()
{
    layoutTracksAndItems();
    positionItems();
    applyJustifyContent();
    applyAlignItems();
    layoutOutOfFlowChildren();
}

// Placement comes first because an item's lines decide which tracks its contributions size.
// Flexing and stretching come last, as they hand out the width that the earlier steps leave.
void GridLayout::sizeColumns()
{
    buildNamedAreas();
    placeItems();
    computeColumnContributions();
    sizeColumnsFromItems();
    maximizeColumns();
    expandFlexibleColumns();
    stretchAutoColumns();
}

// Columns are finished before any row is measured, since an item's height depends on the width of
// its columns. The closing loop reads the extents of both axes, so it has to follow the sizing of
// both.
void GridLayout::layoutTracksAndItems()
{
    sizeColumns();
    computeRowContributions();
    shareFixedHeightAmongAutoRows();
    sizeRowsFromItems();
    expandFlexibleRows();
    for (GridItem& item : items)
        layoutItemInArea(item, false);
}

// 1.5 px becomes 96 raw units, and -0.01 px becomes 0. 33554432 px scales to 2147483648, which no
// longer fits and gives kMax.
LayoutUnit GridLayout::fromPixels(double pixels)
{
    double scaled = pixels * 64;
    if (scaled >= 2147483647.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    // The comparison is negated so that NaN, which fails both tests, ends here too instead of
    // reaching the integer cast, where its result would be undefined.
    if (!(scaled > -2147483648.0))
        return LayoutUnit::fromRaw(LayoutUnit::kMin);
    return LayoutUnit::fromRaw(static_cast<int32_t>(scaled));
}

LayoutUnit GridLayout::gapsBetween(uint64_t count, LayoutUnit gap)
{
    if (count < 2)
        return LayoutUnit();
    // Four tracks with a 10 px gap have three gaps: 3 * 640 = 1920 raw units, or 30 px. Capping
    // the count keeps the 64-bit product from overflowing before it is clamped.
    int64_t total = int64_t(gap.raw()) * int64_t(std::min<uint64_t>(count - 1, INT32_MAX));
    return LayoutUnit::fromRaw(
        static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(total, LayoutUnit::kMax), LayoutUnit::kMin)));
}

LayoutUnit GridLayout::extentOf(const std::vector<GridTrack>& tracks, uint64_t start, uint64_t end, LayoutUnit gap)
{
    start = std::max<uint64_t>(start, 1);
    end = std::min<uint64_t>(end, tracks.size());
    LayoutUnit extent;
    for (uint64_t i = start; i < end; ++i) {
        if (i > start)
            extent += gap;
        extent += tracks[i].baseSize;
    }
    return extent;
}

// The list size counts the leading track, so it equals the line after the last track.
LayoutUnit GridLayout::columnsExtent() const { return extentOf(columns, 1, columns.size(), columnGap); }

void GridLayout::buildNamedAreas()
{
    ComputedStyle* style = gridBox->style();
    auto* areas = style ? style->rareRecord<GridTemplateAreas>(RareDataKind::GridTemplateAreas) : nullptr;
    if (!areas)
        return;
    for (const auto& area : areas->areaMap()) {
        // front() needs at least one rectangle, and a null name has no text to use as a key.
        if (!area.first || area.second.empty())
            continue;
        namedAreas.emplace(area.first->toUTF8String(), area.second.front());
    }
}

// With rows.size() at 4, two rows from row 2 fit (2 + 2 = 4) but two from row 3 do not. addLines
// saturates, so a huge span fails this test instead of wrapping past it.
bool GridLayout::isAreaFree(const GridItem& item, uint64_t row, uint64_t column) const
{
    uint64_t columnCount = coveredTracks(item.columnSpan(), item.columnStart, item.columnEnd);
    uint64_t rowCount = coveredTracks(item.rowSpan(), item.rowStart, item.rowEnd);
    // The area must lie inside the track lists.
    if (!row || !column || addLines(row, rowCount) > rows.size()
        || addLines(column, columnCount) > columns.size())
        return false;
    for (uint64_t r = row; r < row + rowCount; ++r) {
        // The map grows only where markOccupied sets cells, so rows beyond its end are free.
        if (r >= m_occupancy.size())
            break;
        const std::vector<uint64_t>& bits = m_occupancy[r];
        for (uint64_t c = column; c < column + columnCount; ++c) {
            // Column 70 is bit 6 of word 1; a word the row does not have yet counts as free.
            uint64_t word = c / 64;
            if (word < bits.size() && (bits[word] >> (c % 64) & 1))
                return false;
        }
    }
    return true;
}

void GridLayout::markOccupied(const GridItem& item)
{
    if (!item.rowEnd.isDefinite || !item.columnEnd.isDefinite)
        return;
    // Ends are cut to the track lists, so cells outside the grid are never marked.
    uint64_t rowEnd = std::min<uint64_t>(item.rowEnd.line, rows.size());
    uint64_t columnEnd = std::min<uint64_t>(item.columnEnd.line, columns.size());
    uint64_t columnStart = item.columnStart.lineOrZero();
    if (columnStart >= columnEnd)
        return;
    for (uint64_t r = item.rowStart.lineOrZero(); r < rowEnd; ++r) {
        if (r >= m_occupancy.size())
            m_occupancy.resize(r + 1);
        std::vector<uint64_t>& bits = m_occupancy[r];
        // columnEnd is exclusive: 64 needs one word, while 65 needs a second one for column 64.
        if (bits.size() < (columnEnd + 63) / 64)
            bits.resize((columnEnd + 63) / 64);
        for (uint64_t c = columnStart; c < columnEnd; ++c)
            bits[c / 64] |= uint64_t(1) << (c % 64);
    }
}

void GridLayout::warnOnce(const char* message)
{
    // This compares pointers, not text, and the pointers are kept, so messages should be string
    // literals that outlive the run.
    if (std::find(m_warnings.begin(), m_warnings.end(), message) != m_warnings.end())
        return;
    m_warnings.push_back(message);
    QUENDRIL_LOG_WARN("%s", message);
}

} // namespace Quendril
