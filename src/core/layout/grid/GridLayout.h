// One grid layout run over a grid container: it turns the templates into
// column and row tracks, places the items on grid lines, sizes the tracks
// (columns from the items' preferred widths, rows from their heights laid
// out at their column widths), lays every item out in its area, positions
// and aligns the items and lays out the out-of-flow children. The grid's
// own layout runs it with its content width; its preferred-width
// computation runs it and reads columnsExtent.
//
// Track lists start with a leading zero-size track, so that track i lies
// between grid lines i and i + 1.
#pragma once

#include "core/layout/grid/GridItem.h"
#include "core/layout/grid/GridTrack.h"
#include "core/style/GridStyleData.h"
#include "platform/geometry/LayoutUnit.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quendril {

class ComputedStyle;
class Frame;
class FrameBox;
class FrameGridBox;
class LayoutContext;

// Margins, borders and paddings of one axis, or of both.
struct GridAxisSums {
    LayoutUnit horizontal;
    LayoutUnit vertical;
};

class GridLayout {
public:
    // Lines above this cannot be given as definite lines.
    static constexpr uint64_t kMaxDefiniteLine = 64;
    // The most tracks a repetition may add to one axis.
    static constexpr uint64_t kMaxRepeatedTracks = 10000;

    GridLayout(LayoutContext&, FrameGridBox*, LayoutUnit availableWidth);

    // The whole run: afterwards every item has its size and position and
    // the grid its height.
    void layout();
    // Only what the columns need: placement and column sizing (a
    // preferred-width computation reads columnsExtent after it).
    void sizeColumns();
    // The extent of all columns with the column gap; 0 without columns.
    LayoutUnit columnsExtent() const;

    LayoutContext& layoutContext;
    FrameGridBox* gridBox;
    LayoutUnit availableWidth;
    std::vector<GridTrack> columns;
    std::vector<GridTrack> rows;
    std::vector<GridItem> items;
    // The first rectangle of every area name of grid-template-areas.
    std::unordered_map<std::string, GridAreaRect> namedAreas;
    LayoutUnit rowGap;
    LayoutUnit columnGap;
    std::vector<FrameBox*> outOfFlowChildren;
    // A preferred-width run: the columns do not stretch or flex into the
    // available width.
    bool measuresPreferredWidths { false };

    // ---- Named areas and occupancy -------------------------------------------------------
    void buildNamedAreas();
    // Whether the cells an item would cover from (row, column) are inside
    // the track lists and not yet taken.
    bool isAreaFree(const GridItem&, uint64_t row, uint64_t column) const;
    void markOccupied(const GridItem&);
    void clearOccupancy() { m_occupancy.clear(); }

    // ---- Tracks (GridTrackDefinition.cpp) --------------------------------------------------
    void buildTracks(uint64_t itemCount);
    GridTrack trackFromSize(const GridTrackSize&, bool isColumn);

    // ---- Placement (GridPlacement.cpp) -----------------------------------------------------
    void placeItems();
    // The in-flow children with the grid-item flag as items, in order
    // order; absolutely and fixed positioned ones go to outOfFlowChildren.
    std::vector<GridItem> collectItems();
    // Resolves an item's lines from its style's placement texts.
    void resolveLinesFromStyle(GridItem&);
    static void resolveDefinitePositionValues(GridItem&);
    // Grows the row (column) list to reach the item's definite end line;
    // false rejects an item with a line beyond the limit.
    bool addImplicitRows(GridItem&);
    bool addImplicitTracks(const GridLine& start, const GridLine& end, std::vector<GridTrack>&, const char* limitWarning);
    bool addImplicitColumns(GridItem&);
    void placeRowLockedItems(std::vector<GridItem*>& autoItems);
    void placeAutoItems(std::vector<GridItem*>& autoItems);
    // Places the auto items again after the columns grew, up to the
    // current one, whose new place becomes the cursor.
    void reflowAutoItems(std::vector<GridItem*>& autoItems, size_t currentIndex, uint64_t& cursorRow,
        uint64_t& cursorColumn);

    // ---- Track sizing (GridTrackSizing.cpp) ------------------------------------------------
    void computeColumnContributions();
    void sizeColumnsFromItems();
    void maximizeColumns();
    void expandFlexibleColumns();
    void stretchAutoColumns();
    void computeRowContributions();
    void shareFixedHeightAmongAutoRows();
    void sizeRowsFromItems();
    void expandFlexibleRows();

    // ---- Item layout (GridItemLayout.cpp) --------------------------------------------------
    // Lays an item out with its area's used sizes forced into its style
    // (measuring: at its column width, its height left to its content).
    void layoutItemInArea(GridItem&, bool measuring);
    static bool itemNeedsRelayout(const FrameBox*, const ComputedStyle&, bool ignoreHeight);
    // The margins (both axes), and margins with borders and paddings, of a
    // style, counting only lengths that need no percentage base.
    GridAxisSums styleMarginSums(const ComputedStyle&) const;
    GridAxisSums styleBoxExtras(const ComputedStyle&) const;

    // ---- Positioning (GridPositioning.cpp) -------------------------------------------------
    void positionItems();
    void applyJustifyContent();
    void applyAlignItems();
    void layoutOutOfFlowChildren();

    // A pixel value in 1/64 units, truncated toward zero and saturated.
    static LayoutUnit fromPixels(double pixels);
    // The gaps between count tracks, saturated.
    static LayoutUnit gapsBetween(uint64_t count, LayoutUnit gap);
    // A line plus a count, saturated.
    static uint64_t addLines(uint64_t line, uint64_t count) { return line > UINT64_MAX - count ? UINT64_MAX : line + count; }
    // The largest LayoutUnit marks an available width as indefinite.
    static bool isIndefinite(LayoutUnit width) { return width.raw() >= LayoutUnit::kMaxWholePixels; }
    // The extent of the tracks from line start up to line end with the gap.
    static LayoutUnit extentOf(const std::vector<GridTrack>&, uint64_t start, uint64_t end, LayoutUnit gap);

    // A warning of the run: logged once per run whatever the number of
    // items it concerns.
    void warnOnce(const char* message);

private:
    void layoutTracksAndItems();

    // One bit row per row track, 64 columns per word; grows with the
    // tracks.
    std::vector<std::vector<uint64_t>> m_occupancy;
    std::vector<const char*> m_warnings;
    // The items placed by their own lines, during placement.
    std::vector<GridItem*> m_definiteItems;
};

} // namespace Quendril
