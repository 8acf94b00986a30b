// The frame of a grid container (display grid and inline-grid): a block box
// whose children are laid out as grid items on column and row tracks
// instead of in block or inline flow. Block layout calls layoutGrid in
// place of its content layout; every layout and preferred-width
// computation runs one GridLayout record (GridLayout.h).
#pragma once

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/grid/GridTrack.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class FrameGridBox final : public FrameBlockBox {
public:
    FrameGridBox(Node* node, ComputedStyle* style);

    void updateFlagsFromStyle() override;

    // The style width (height) is a px length.
    bool widthIsFixed() const { return m_widthIsFixed; }
    bool heightIsFixed() const { return m_heightIsFixed; }
    // The column tracks of the last layout, the leading track included.
    const GCVector<GridTrack>& columnTracks() const { return m_columnTracks; }

    // Whether the grid's auto columns stretch to the available width: in a
    // single-line column flexbox that stretches its items, always; else
    // when justify-content is normal or stretch.
    bool stretchesAutoColumns() const;

    // Lays the items and out-of-flow children out and sets the grid's
    // height; called by block layout once the grid's width is known.
    void layoutGrid(LayoutContext&);
    // The frame's own answer, or a grid item that still needs layout.
    bool isLayoutDamaged(LayoutContext&, LayoutWantToResolve, const Frame* containingBlock) const;
    void computePreferredWidth(ComputePreferredWidthContext&) override;
    // The children in order-modified document order (paint/GridPainting.cpp).
    void paintChildren(PaintingContext&) override;

private:
    void readFlagsFromStyle();

    bool m_widthIsFixed { false };
    bool m_heightIsFixed { false };
    GCVector<GridTrack> m_columnTracks;
};

} // namespace Quendril
