// The explicit tracks of a grid: grid-template-columns and
// grid-template-rows turned into track lists, repeat() with a count
// unrolled, repeat() with auto-fill or auto-fit unrolled for columns by the
// available width. Columns resolve every definite length; rows honour only
// px, and any definition the grid does not honour becomes an implicit auto
// track.
#include "core/layout/grid/GridLayout.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/style/ComputedStyle.h"

#include <cmath>

namespace Quendril {

namespace {

// LayoutUnit counts in 1/64 pixel.
constexpr LayoutUnit kOnePixel = LayoutUnit::fromRaw(64);

// The pixel conversion is reused for fr values, so 1.5fr gives a raw factor of 96.
LayoutUnit fromFlexValue(double value) { return GridLayout::fromPixels(value); }

} // namespace

// A default track is a plain auto track, so the early returns that set nothing mean auto, while
// isImplicit marks a definition that is sized as auto because it is not honoured.
GridTrack GridLayout::trackFromSize(const GridTrackSize& size, bool isColumn)
{
    GridTrack track;
    switch (size.kind()) {
    case GridTrackSize::LengthKind: {
        const GridTrackBreadth& breadth = static_cast<const GridTrackSizeLength&>(size).breadth();
        if (breadth.kind == GridTrackBreadth::Flex) {
            track.type = GridTrackType::Flexible;
            track.flexFactor = fromFlexValue(breadth.flex).raw();
            return track;
        }
        const Length& length = breadth.length;
        if (length.isAuto())
            return track;
        if (isColumn) {
            bool percentage = length.hasPercentage();
            bool definite = isLengthDefiniteWithoutBase(length) || (percentage && !GridLayout::isIndefinite(availableWidth));
            if (definite) {
                // A percentage of a zero width gives an auto track, not a fixed one of size 0.
                if (percentage && !availableWidth.raw())
                    return track;
                track.type = GridTrackType::Fixed;
                // 25% of a 400 pixel width gives 100. The growth limit is set equal to it, which
                // leaves no room between the two.
                track.baseSize = LayoutUnit::fromFloat(length.toPixelValueForFrame(availableWidth, gridBox));
                track.growthLimit = track.baseSize;
                return track;
            }
        } else if (length.type() == Length::Fixed) {
            track.type = GridTrackType::Fixed;
            track.baseSize = LayoutUnit::fromFloat(length.value());
            track.growthLimit = track.baseSize;
            return track;
        }
        // Reached by a percentage against an indefinite width and by row lengths that are not in
        // px.
        track.isImplicit = true;
        return track;
    }
    case GridTrackSize::MinMax: {
        const auto& minMax = static_cast<const GridTrackSizeMinMax&>(size);
        track.type = GridTrackType::MinMax;
        track.minBreadth = minMax.min();
        track.maxBreadth = minMax.max();
        // A px minimum sets the base size; any other leaves it 0. appendAutoRepeat adds up base
        // sizes when it measures a repetition of several tracks.
        if (track.minBreadth.kind == GridTrackBreadth::LengthKind && track.minBreadth.length.type() == Length::Fixed)
            track.baseSize = LayoutUnit::fromFloat(track.minBreadth.length.value());
        return track;
    }
    case GridTrackSize::MinContent:
        track.type = GridTrackType::MinContent;
        return track;
    case GridTrackSize::MaxContent:
        track.type = GridTrackType::MaxContent;
        return track;
    // appendTemplate unrolls repeats itself, so one arrives here when it is nested in another
    // repeat.
    case GridTrackSize::FixedRepeat:
        track.isImplicit = true;
        return track;
    default:
        warnOnce("Unknown GridTrackSizeType.");
        track.isImplicit = true;
        return track;
    }
}

namespace {

// Appends the tracks of one template to a list.
class TrackListBuilder {
public:
    // The list must already hold the leading track, as the counts below allow for it.
    TrackListBuilder(GridLayout& grid, std::vector<GridTrack>& tracks, bool isColumn, uint64_t itemCount)
        : m_grid(grid)
        , m_tracks(tracks)
        , m_isColumn(isColumn)
        , m_itemCount(itemCount)
    {
    }

    void appendTemplate(const GridTrackSizeVector& sizes)
    {
        for (GridTrackSize* size : sizes) {
            if (!size)
                continue;
            if (size->kind() == GridTrackSize::FixedRepeat)
                appendFixedRepeat(static_cast<const GridTrackSizeFixedRepeat&>(*size));
            else if (size->kind() == GridTrackSize::AutoRepeat)
                appendAutoRepeat(static_cast<const GridTrackSizeAutoRepeat&>(*size));
            else
                append(m_grid.trackFromSize(*size, m_isColumn));
        }
    }

private:
    // The leading track counts in size(), so this comparison lets in kMaxRepeatedTracks tracks
    // besides it.
    bool isFull() const { return m_tracks.size() > GridLayout::kMaxRepeatedTracks; }
    void append(const GridTrack& track)
    {
        if (!isFull())
            m_tracks.push_back(track);
    }
    bool holdsTracks() const { return m_tracks.size() > 1; }
    // The width one more repetition needs: its own, with a gap before it
    // when tracks precede; at least one pixel, so that filling ends.
    LayoutUnit repetitionNeed(LayoutUnit size) const
    {
        LayoutUnit need = holdsTracks() ? size + m_grid.columnGap : size;
        return max(need, kOnePixel);
    }

    void appendFixedRepeat(const GridTrackSizeFixedRepeat& repeat)
    {
        // Testing isFull here ends a huge count early; a count of zero or less adds nothing.
        for (int32_t i = 0; i < repeat.count() && !isFull(); ++i) {
            for (GridTrackSize* size : repeat.tracks()) {
                if (size)
                    append(m_grid.trackFromSize(*size, m_isColumn));
            }
        }
    }

    void appendAutoRepeat(const GridTrackSizeAutoRepeat& repeat)
    {
        // Automatic repeats in a row template add no tracks.
        if (!m_isColumn)
            return;
        const GridTrackSizeVector& inner = repeat.tracks();
        // An indefinite width gives the single repetition.
        LayoutUnit available = GridLayout::isIndefinite(m_grid.availableWidth) ? LayoutUnit() : m_grid.availableWidth;
        // A lone minmax() has its own path because its repetitions depend on the item count and
        // the fill mode.
        if (inner.size() == 1 && inner[0] && inner[0]->kind() == GridTrackSize::MinMax) {
            appendRepeatedMinMax(static_cast<const GridTrackSizeMinMax&>(*inner[0]),
                repeat.fillMode() == GridTrackSizeAutoRepeat::AutoFill, available);
            return;
        }
        std::vector<GridTrack> unit;
        LayoutUnit width;
        for (GridTrackSize* size : inner) {
            if (!size)
                continue;
            unit.push_back(m_grid.trackFromSize(*size, true));
            // Auto, flexible and content-sized tracks have a base size of 0 and so add nothing to
            // the width.
            width += unit.back().baseSize;
        }
        if (unit.empty())
            return;
        width += GridLayout::gapsBetween(unit.size(), m_grid.columnGap);
        bool appended = false;
        LayoutUnit remaining = available;
        // With one 100 pixel track to repeat, none before it, a gap of 10 and 320 available, the
        // repetitions need 100, 110 and 110, which gives three tracks.
        while (remaining.raw() > 0 && !isFull()) {
            LayoutUnit need = repetitionNeed(width);
            if (need > remaining)
                break;
            remaining -= need;
            for (const GridTrack& track : unit)
                append(track);
            appended = true;
        }
        // When nothing fitted, a template without other tracks still gets one repetition; one that
        // has tracks gets none.
        if (!appended && !holdsTracks()) {
            for (const GridTrack& track : unit)
                append(track);
        }
    }

    void appendRepeatedMinMax(const GridTrackSizeMinMax& size, bool autoFill, LayoutUnit available)
    {
        GridTrack track = m_grid.trackFromSize(size, true);
        float minimum = size.min().kind == GridTrackBreadth::Flex
            ? 0
            : size.min().length.toPixelValueForFrame(available, m_grid.gridBox);
        LayoutUnit repetition;
        // With a flexible maximum the minimum alone decides, so minmax(200px, 1fr) needs 200.
        // Otherwise the larger of the two counts, so minmax(100px, 150px) needs 150.
        if (size.max().kind == GridTrackBreadth::Flex) {
            repetition = minimum >= 0 ? LayoutUnit::fromFloat(minimum) : LayoutUnit();
        } else {
            float maximum = size.max().length.toPixelValueForFrame(available, m_grid.gridBox);
            repetition = LayoutUnit::fromFloat(std::max(minimum, maximum));
        }
        LayoutUnit remaining = available;
        // This pass stops at one track per item, counting tracks that precede the repeat; size() -
        // 1 leaves out the leading track. Auto-fill then goes on below while the width lasts. In
        // 1000 pixels without gaps, minmax(200px, 1fr) and two items give two tracks with auto-fit
        // and five with auto-fill.
        while (remaining.raw() > 0 && m_tracks.size() - 1 < m_itemCount && !isFull()) {
            LayoutUnit need = repetitionNeed(repetition);
            if (need > remaining)
                break;
            remaining -= need;
            append(track);
        }
        if (autoFill && remaining.raw() > 0) {
            while (!isFull()) {
                LayoutUnit need = repetitionNeed(repetition);
                if (need > remaining)
                    break;
                remaining -= need;
                append(track);
            }
        }
        if (!holdsTracks())
            append(track);
    }

    GridLayout& m_grid;
    std::vector<GridTrack>& m_tracks;
    bool m_isColumn;
    uint64_t m_itemCount;
};

} // namespace

// Both lists must be empty on entry, since they are appended to without a clear and the leading
// track has to sit at index 0 for line numbers to serve as indexes. The repeats read
// availableWidth and columnGap, so these must be set before.
void GridLayout::buildTracks(uint64_t itemCount)
{
    ComputedStyle* style = gridBox->style();
    auto* columnTemplate = style ? style->rareRecord<GridTrackList>(RareDataKind::GridTemplateColumns) : nullptr;
    auto* rowTemplate = style ? style->rareRecord<GridTrackList>(RareDataKind::GridTemplateRows) : nullptr;
    columns.push_back(GridTrack::leading());
    // Without a template there is one implicit column. Rows get no such fallback: placement adds
    // them as items need them.
    if (columnTemplate)
        TrackListBuilder(*this, columns, true, itemCount).appendTemplate(columnTemplate->tracks);
    else
        columns.push_back(GridTrack::implicit());
    rows.push_back(GridTrack::leading());
    if (rowTemplate)
        TrackListBuilder(*this, rows, false, itemCount).appendTemplate(rowTemplate->tracks);
}

} // namespace Quendril
