// The tiles of one composited layer: a grid of canvas surfaces over the
// layer's visible rectangle, tiles numbered in row-major order. A layer that
// fits the viewport gets one tile; a larger one a grid of tiles of at most
// 128 device pixels per edge, so that only what shows is ever held in
// memory. Only the painted tiles are kept (sorted by number): a long page's
// grid has tens of thousands of tiles of which a few dozen hold pixels.
#pragma once

#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class CanvasSurface;

class LayerTiles : public Collected {
public:
    // The process-wide tile edge in device pixels.
    static constexpr uint32_t kTileSize = 128;

    // A grid for a layer of width x height CSS pixels rasterised at
    // rasterScale on a view of deviceScale: one tile when singleTile, else
    // tiles whose scaled edge stays within ceil(128 / deviceScale).
    static LayerTiles* create(uint32_t width, uint32_t height, float rasterScale, float deviceScale, bool singleTile);

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t tileWidth() const { return m_tileWidth; }
    uint32_t tileHeight() const { return m_tileHeight; }
    uint32_t columns() const { return m_columns; }
    uint32_t rows() const { return m_rows; }
    float rasterScale() const { return m_rasterScale; }
    // The number of tiles in the grid, painted or not.
    size_t count() const { return static_cast<size_t>(m_columns) * m_rows; }

    // Whether the set was made for this size and scale.
    bool fits(uint32_t width, uint32_t height, float rasterScale) const;
    // Whether the compositor filters the tiles (they are painted without
    // their filters), and the blur radius in tile pixels it draws them
    // with. Tiles painted one way are never composited the other.
    bool filtersOnCompositor() const { return m_filtersOnCompositor; }
    float compositorBlur() const { return m_compositorBlur; }
    void setCompositorFilters(bool on, float blurRadius)
    {
        m_filtersOnCompositor = on;
        m_compositorBlur = on ? blurRadius : 0;
    }
    // The tile's rectangle in CSS pixels from the layer's origin (the last
    // row and column are cut at the layer's edge).
    LayoutRect tileRect(uint32_t row, uint32_t column) const;
    // The tile's pixels, null for a tile not painted (or given back).
    CanvasSurface* surface(size_t index) const;
    // Keeps surface as the tile's pixels (null: forgets the tile's, without
    // giving them back).
    void setSurface(size_t index, CanvasSurface* surface);
    // Gives one tile's pixels back and empties its slot.
    void releaseSurface(size_t index);
    // Gives every tile's pixels back; the grid stays.
    void releaseSurfaces();

    // A block of the grid: rows first..last and columns first..last.
    struct Span {
        uint32_t firstRow { 0 }, lastRow { 0 }, firstColumn { 0 }, lastColumn { 0 };
        bool holds(uint32_t row, uint32_t column) const
        {
            return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
        }
    };
    // Every tile of the grid.
    Span all() const { return { 0, m_rows - 1, 0, m_columns - 1 }; }
    // The tiles that meet rect (CSS pixels from the layer's origin), and one
    // more on each side for rounding; false when no tile can.
    bool spanOf(const LayoutRect& rect, Span& span) const;
    // Gives back the pixels of the painted tiles outside span.
    void releaseSurfacesOutside(const Span& span);
    // Calls visit(row, column, surface) for each painted tile, in order.
    template<typename Visit>
    void forEachPainted(Visit visit) const
    {
        for (const PaintedTile& tile : m_painted)
            visit(static_cast<uint32_t>(tile.index / m_columns), static_cast<uint32_t>(tile.index % m_columns),
                tile.surface);
    }

private:
    LayerTiles() = default;

    struct PaintedTile {
        size_t index;
        CanvasSurface* surface;
    };
    using PaintedTiles = std::vector<PaintedTile, GCAllocator<PaintedTile>>;
    // The first painted tile numbered index or above.
    PaintedTiles::const_iterator paintedAtOrAfter(size_t index) const;

    PaintedTiles m_painted;
    uint32_t m_width { 0 };
    uint32_t m_height { 0 };
    uint32_t m_tileWidth { 0 };
    uint32_t m_tileHeight { 0 };
    uint32_t m_columns { 1 };
    uint32_t m_rows { 1 };
    float m_rasterScale { 1.0f };
    float m_compositorBlur { 0 };
    bool m_filtersOnCompositor { false };
};

} // namespace Quendril
