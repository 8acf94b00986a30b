// A layer's tile grid keeps only its painted tiles: each tile reads back the
// surface set for it, whatever order tiles are painted and given back in,
// and the grid's size does not depend on how many hold pixels.
#include "core/dom/DOMTestSupport.h"

#include "core/paint/LayerTiles.h"
#include "platform/canvas/CanvasSurface.h"

#include <vector>

using namespace DOMTest;

namespace {

// The engine runs (its collector) for the surfaces.
class LayerTilesTest : public DOMFixture {
protected:
    static CanvasSurface* smallSurface() { return CanvasSurfaceSimple::create(1, 4, 4, 1); }
};

TEST_F(LayerTilesTest, EachTileReadsBackItsOwnSurfaceWhateverTheOrder)
{
    // 800 x 40000 CSS pixels: 7 columns of 128 (the last cut), 313 rows.
    LayerTiles* tiles = LayerTiles::create(800, 40000, 1, 1, false);
    ASSERT_EQ(tiles->columns(), 7u);
    ASSERT_EQ(tiles->rows(), 313u);
    const size_t count = tiles->count();
    EXPECT_EQ(count, 7u * 313u);
    // Painted out of order, at both ends of the grid and side by side.
    const size_t painted[] = { 900, 3, count - 1, 0, 901, 450, 899, 4 };
    std::vector<CanvasSurface*> surfaces;
    for (size_t index : painted) {
        surfaces.push_back(smallSurface());
        tiles->setSurface(index, surfaces.back());
    }
    for (size_t i = 0; i < surfaces.size(); ++i)
        EXPECT_EQ(tiles->surface(painted[i]), surfaces[i]) << "tile " << painted[i];
    for (size_t index : { size_t(1), size_t(2), size_t(5), size_t(451), size_t(898), size_t(902), count - 2 })
        EXPECT_EQ(tiles->surface(index), nullptr) << "tile " << index;

    // A tile painted again keeps the new surface; the others stay.
    CanvasSurface* again = smallSurface();
    CanvasSurface* replaced = tiles->surface(450);
    tiles->setSurface(450, again);
    EXPECT_EQ(tiles->surface(450), again);
    CanvasSurface::release(replaced);
    EXPECT_EQ(tiles->surface(449), nullptr);
    EXPECT_EQ(tiles->surface(451), nullptr);

    // Giving one back empties only its slot, also when it was already empty.
    tiles->releaseSurface(900);
    tiles->releaseSurface(1);
    EXPECT_EQ(tiles->surface(900), nullptr);
    EXPECT_EQ(tiles->surface(899), surfaces[6]);
    EXPECT_EQ(tiles->surface(901), surfaces[4]);
    EXPECT_EQ(tiles->surface(count - 1), surfaces[2]);

    // Giving all back leaves the grid as it was made.
    tiles->releaseSurfaces();
    for (size_t index : painted)
        EXPECT_EQ(tiles->surface(index), nullptr) << "tile " << index;
    EXPECT_EQ(tiles->count(), count);
    tiles->setSurface(5, again = smallSurface());
    EXPECT_EQ(tiles->surface(5), again);
    tiles->releaseSurfaces();
}

TEST_F(LayerTilesTest, AnAreaSpansTheTilesItMeetsAndOneMoreEachWay)
{
    // 800 x 40000: 7 columns of 115 (800 / 7 rounded up), 313 rows of 128.
    LayerTiles* tiles = LayerTiles::create(800, 40000, 1, 1, false);
    ASSERT_EQ(tiles->tileWidth(), 115u);
    ASSERT_EQ(tiles->tileHeight(), 128u);
    struct Case {
        int x, y, width, height;
        bool meets;
        uint32_t firstRow, lastRow, firstColumn, lastColumn;
    } cases[] = {
        { 0, 0, 800, 600, true, 0, 5, 0, 6 },           // the top of the page: rows 0-4, one more below
        { 200, 20000, 100, 300, true, 155, 159, 0, 3 }, // mid-page: rows 156-158, columns 1-2
        { 0, 39900, 800, 600, true, 310, 312, 0, 6 },   // past the end: cut at the last row
        { 0, -1000, 800, 500, false, 0, 0, 0, 0 },      // wholly above, more than a tile away
        { 0, 41000, 800, 600, false, 0, 0, 0, 0 },      // wholly below
    };
    for (const Case& c : cases) {
        TileSpan span;
        LayoutRect area { LayoutUnit::fromInt(c.x), LayoutUnit::fromInt(c.y), LayoutUnit::fromInt(c.width),
            LayoutUnit::fromInt(c.height) };
        ASSERT_EQ(tiles->tilesMeeting(area, span), c.meets) << c.x << "," << c.y;
        if (!c.meets)
            continue;
        EXPECT_EQ(span.firstRow, c.firstRow) << c.y;
        EXPECT_EQ(span.lastRow, c.lastRow) << c.y;
        EXPECT_EQ(span.firstColumn, c.firstColumn) << c.x;
        EXPECT_EQ(span.lastColumn, c.lastColumn) << c.x;
    }

    // Tiles outside a span give their pixels back; those inside keep them.
    const size_t inside = 157 * 7 + 2, outside[] = { 0, 100 * 7 + 2, 157 * 7 + 6, tiles->count() - 1 };
    CanvasSurface* kept = smallSurface();
    tiles->setSurface(inside, kept);
    for (size_t index : outside)
        tiles->setSurface(index, smallSurface());
    tiles->releaseSurfacesOutside({ 155, 159, 0, 3 });
    EXPECT_EQ(tiles->surface(inside), kept);
    for (size_t index : outside)
        EXPECT_EQ(tiles->surface(index), nullptr) << "tile " << index;

    // The painted tiles are visited by number, with their row and column.
    tiles->setSurface(3 * 7 + 5, smallSurface());
    std::vector<std::pair<uint32_t, uint32_t>> visited;
    tiles->forEachPaintedTile([&](uint32_t row, uint32_t column, CanvasSurface* surface) {
        EXPECT_EQ(surface, tiles->surface(static_cast<size_t>(row) * 7 + column));
        visited.emplace_back(row, column);
    });
    EXPECT_EQ(visited, (std::vector<std::pair<uint32_t, uint32_t>> { { 3, 5 }, { 157, 2 } }));
    tiles->releaseSurfaces();
}

} // namespace
