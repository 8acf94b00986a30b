/*
 * Divides a composited layer into a grid of tiles and keeps the surfaces of those that have been
 * painted. create fixes the grid, and the later calls here change nothing but the list of painted
 * tiles. That list stays sorted by row-major tile number, with one entry per tile, because lookups
 * search it by halves. A surface is given back in two steps: its native buffer is detached, then
 * the surface is released.
 */
#include "core/paint/LayerTiles.h"

#include "platform/canvas/CanvasSurface.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// The number of tiles along an axis of `extent` CSS pixels, so that each
// tile's scaled edge stays within limit, and the tile edge in CSS pixels.
void splitAxis(uint32_t extent, float rasterScale, double limit, uint32_t& count, uint32_t& tile)
{
    // 1000 pixels at scale 2 with a limit of 128 need ceil(15.625) = 16 tiles of ceil(62.5) = 63
    // pixels, 126 when scaled. An extent of 0 still yields one tile of edge 1.
    double scaled = static_cast<double>(extent) * rasterScale;
    double needed = std::ceil(scaled / limit);
    count = static_cast<uint32_t>(std::max(1.0, std::min(needed, 1048576.0)));
    tile = static_cast<uint32_t>(std::ceil(static_cast<double>(extent) / count));
    tile = std::max<uint32_t>(tile, 1);
    // The rounding up of the tile edge may leave the last column empty.
    count = std::max<uint32_t>(1, (extent + tile - 1) / tile);
}

} // namespace

LayerTiles* LayerTiles::create(uint32_t width, uint32_t height, float rasterScale, float deviceScale, bool singleTile)
{
    auto* tiles = new LayerTiles;
    tiles->m_width = width;
    tiles->m_height = height;
    tiles->m_rasterScale = rasterScale;
    if (singleTile) {
        tiles->m_tileWidth = width;
        tiles->m_tileHeight = height;
    } else {
        // A device scale of 1.5 gives ceil(85.33) = 86; a scale of zero or less counts as 1.
        double limit = std::ceil(kTileSize / static_cast<double>(deviceScale > 0 ? deviceScale : 1.0f));
        splitAxis(width, rasterScale, limit, tiles->m_columns, tiles->m_tileWidth);
        splitAxis(height, rasterScale, limit, tiles->m_rows, tiles->m_tileHeight);
    }
    return tiles;
}

bool LayerTiles::fits(uint32_t width, uint32_t height, float rasterScale) const
{
    return m_width == width && m_height == height && m_rasterScale == rasterScale;
}

LayoutRect LayerTiles::tileRect(uint32_t row, uint32_t column) const
{
    uint32_t x = column * m_tileWidth, y = row * m_tileHeight;
    // Clamping x to the width keeps the unsigned subtraction from wrapping. At width 1000 and edge
    // 63, column 15 starts at 945 and is 55 wide.
    uint32_t w = std::min(m_tileWidth, m_width - std::min(m_width, x));
    uint32_t h = std::min(m_tileHeight, m_height - std::min(m_height, y));
    return { LayoutUnit::fromInt(static_cast<int32_t>(x)), LayoutUnit::fromInt(static_cast<int32_t>(y)),
        LayoutUnit::fromInt(static_cast<int32_t>(w)), LayoutUnit::fromInt(static_cast<int32_t>(h)) };
}

LayerTiles::PaintedTiles::const_iterator LayerTiles::paintedAtOrAfter(size_t index) const
{
    return std::lower_bound(m_painted.begin(), m_painted.end(), index,
        [](const PaintedTile& tile, size_t wanted) { return tile.index < wanted; });
}

CanvasSurface* LayerTiles::surface(size_t index) const
{
    auto found = paintedAtOrAfter(index);
    return found != m_painted.end() && found->index == index ? found->surface : nullptr;
}

void LayerTiles::setSurface(size_t index, CanvasSurface* surface)
{
    // The search yields a const iterator; its distance from the start gives a mutable one.
    // Inserting there keeps the list sorted.
    auto at = m_painted.begin() + (paintedAtOrAfter(index) - m_painted.cbegin());
    bool held = at != m_painted.end() && at->index == index;
    if (!surface) {
        if (held)
            m_painted.erase(at);
        return;
    }
    if (held)
        at->surface = surface;
    else
        m_painted.insert(at, { index, surface });
}

void LayerTiles::releaseSurface(size_t index)
{
    CanvasSurface* surface = this->surface(index);
    if (!surface)
        return;
    // The slot is emptied first, so the grid no longer points at the surface when it is released.
    setSurface(index, nullptr);
    surface->detachNativeBuffer();
    CanvasSurface::release(surface);
}

void LayerTiles::releaseSurfaces()
{
    PaintedTiles painted;
    painted.swap(m_painted);
    for (const PaintedTile& tile : painted) {
        tile.surface->detachNativeBuffer();
        CanvasSurface::release(tile.surface);
    }
}

bool LayerTiles::spanOf(const LayoutRect& rect, Span& span) const
{
    // A single tile made for an empty layer has edges of 0, which cell would divide by.
    if (!m_tileWidth || !m_tileHeight || !m_rows || !m_columns)
        return false;
    double left = std::floor(rect.x.toDouble()), top = std::floor(rect.y.toDouble());
    double right = std::ceil((rect.x + rect.width).toDouble()), bottom = std::ceil((rect.y + rect.height).toDouble());
    if (!(right > left && bottom > top) || right < 0 || bottom < 0 || left > m_width || top > m_height)
        return false;
    auto cell = [](double at, uint32_t edge, uint32_t count, bool before) {
        // With an edge of 63, a rectangle from 130 to 200 gives 2 - 1 = 1 and 3 + 1 = 4, so
        // columns 1 to 4, before the clamp to the grid.
        double index = std::floor(at / edge) + (before ? -1 : 1);
        return static_cast<uint32_t>(std::max(0.0, std::min(index, static_cast<double>(count - 1))));
    };
    span.firstColumn = cell(left, m_tileWidth, m_columns, true);
    span.lastColumn = cell(right, m_tileWidth, m_columns, false);
    span.firstRow = cell(top, m_tileHeight, m_rows, true);
    span.lastRow = cell(bottom, m_tileHeight, m_rows, false);
    return true;
}

void LayerTiles::releaseSurfacesOutside(const Span& span)
{
    // Tiles are copied in their old order, so the new list is still sorted.
    PaintedTiles kept;
    for (const PaintedTile& tile : m_painted) {
        uint32_t row = static_cast<uint32_t>(tile.index / m_columns);
        uint32_t column = static_cast<uint32_t>(tile.index % m_columns);
        if (span.holds(row, column)) {
            kept.push_back(tile);
            continue;
        }
        tile.surface->detachNativeBuffer();
        CanvasSurface::release(tile.surface);
    }
    m_painted.swap(kept);
}

} // namespace Quendril
