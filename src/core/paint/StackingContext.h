// A stacking context: the box that owns it, the context it paints inside,
// and the contexts painted inside it, kept in lists of equal z-index in
// ascending z-index order. Painting walks these records; which of them
// become composited layers is decided on the flag byte.
#pragma once

#include "core/paint/PaintDamageCollector.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class Canvas;
class Compositor;
class Frame;
class FrameBox;
class LayerTiles;
struct TileSpan;
struct PaintRecord;
class StackingContext;

// What the properties pass reads from the view.
struct LayerPassInput {
    // The view's records of the last rendering (which contexts were
    // composited then).
    const LayerTable* previous { nullptr };
    // (0, 0, inner width, inner height) of the view in layout units.
    LayoutRect viewport;
    // The compositor's renderer mode (filter support).
    int32_t rendererMode { 0 };
    // Test switches: the root context becomes a layer on every page, as on
    // a page that scrolls; or no context becomes one, on any page.
    bool forceRootLayer { false };
    bool noLayers { false };
};

// What it hands back: the layers to paint and composite, in painting
// order, and whether the pass had to run a second time.
struct LayerPassResult {
    std::vector<StackingContext*, GCAllocator<StackingContext*>> layers;
    bool restarted { false };
    // The view must paint: a context became or stopped being composited.
    bool needsPainting { false };
    // Where (in view coordinates) the parent's pixels change because a
    // context moved into or out of a layer of its own.
    LayoutRect damage;
    // Nothing short of a full repaint shows the change (the root left
    // its layer, a raster scale changed).
    bool needsFullRepaint { false };
};

// Thrown by the properties pass when a fixed-position context meets
// existing layers (or a layer appears after one); the pass runs once more
// treating fixed-position contexts as layer candidates.
enum class RecomputeStackContextReason : int32_t { FixedAmongLayers = 0 };
struct ComputeStackingContextContext;

class StackingContext : public Collected {
public:
    enum Flag : uint8_t {
        // Painted as a separate composited layer.
        Composited = 1u << 0,
        // The visible rectangle below is current.
        VisibleRectValid = 1u << 2,
        // The owner or an ancestor context's owner has a filter.
        FilterAffected = 1u << 3,
        // Why the context was made a layer (0 it was not; see layerReason).
        LayerFlagsMask = 7u << 4,
    };

    struct ZOrderList {
        int32_t zIndex;
        std::vector<StackingContext*, GCAllocator<StackingContext*>> contexts;
    };

    // A context for owner inside parent (null for a root context); entered
    // into the parent's list for the owner's z-index (0 for auto).
    static StackingContext* create(FrameBox* owner, StackingContext* parent);

    FrameBox* owner() const { return m_owner; }
    StackingContext* parent() const { return m_parent; }
    int32_t zIndex() const { return m_zIndex; }
    uint8_t flags() const { return m_flags; }
    void setFlags(uint8_t flags) { m_flags = flags; }
    bool isComposited() const { return m_flags & Composited; }
    bool hasLayerFlags() const { return m_flags & (Composited | LayerFlagsMask); }
    // 0 none; 1 its own (a candidate); 2 it reaches outside the layer it
    // paints into; 3 it overlaps a layer painted before it (or it is a
    // document's root context among layers); 5 a scrolled box.
    uint8_t layerReason() const { return (m_flags >> 4) & 7; }
    void setLayerReason(uint8_t reason) { m_flags = static_cast<uint8_t>((m_flags & ~LayerFlagsMask) | ((reason & 7) << 4)); }
    void setComposited(bool on) { m_flags = static_cast<uint8_t>(on ? m_flags | Composited : m_flags & ~Composited); }

    // The owner's visual overflow in view coordinates at the last
    // properties pass.
    const LayoutRect& layerRect() const { return m_rect; }
    // What the context and the contexts painted into it cover, in the
    // owner's coordinates (whole CSS pixels): the area of its tiles.
    LayoutRect visibleRect();
    // The scale the layer's tiles are rasterised at (1 to 4).
    float rasterScale() const { return m_rasterScale; }
    LayerTiles* tiles() const { return m_tiles; }
    void setTiles(LayerTiles* tiles) { m_tiles = tiles; }

    // The child lists, lowest z-index first.
    const std::vector<ZOrderList, GCAllocator<ZOrderList>>& zOrderLists() const { return m_lists; }
    // Whether this context is other or one of its ancestors.
    bool isAncestorOrSelfOf(const StackingContext* other) const;

    // The owner's transform as last painted (the identity without one) and
    // its origin in the owner's coordinates.
    const SkMatrix& cachedTransform() const { return m_transform; }
    void setCachedTransform(const SkMatrix& matrix) { m_transform = matrix; }
    LayoutPoint transformOrigin() const;
    // The transform origin the box's style gives, in its own coordinates
    // (its centre without one).
    static LayoutPoint transformOriginOf(const FrameBox&);
    // Recomputes the cached transform from the owner's style: the identity
    // without transforms, the invalid matrix for one that cannot be
    // inverted or has an entry above 65535.
    void computeTransform();
    // Whether the cached transform hides everything (it cannot be inverted).
    bool hasSingularTransform() const;

    // The properties pass before painting: each context's transform, the
    // layer candidates and reasons (restarting once when a fixed-position
    // context turns up among layers), then the composited decision against
    // the previous rendering and the layer list with raster scales.
    static void updateLayers(StackingContext* root, const LayerPassInput&, LayerPassResult&);
    // Only each context's transform (documents painted without layers).
    static void updateLayers(StackingContext* root);

    // Whether a box that establishes a stacking context also groups the
    // contexts of its descendants (a positioned box with z-index auto does
    // not); clipping counts only when withClipping is set.
    static bool groupsDescendants(const Frame&, bool withClipping);
    // The position of a box in its document: its offsets summed up the tree.
    static LayoutPoint documentOffsetOf(const FrameBox&);
    // Whether the plain offset from the parent's owner places the context of
    // owner right: no fixed box on the way up, and every ancestor that clips
    // its overflow paints its clip around its own children (it groups them).
    static bool placedByOffset(const FrameBox& owner);

    // Paints the context with the canvas at its owner's origin: background
    // and borders, negative z-index children, the owner's content and
    // outline, then the other children, each in list order.
    void paint(Canvas&, PaintRecord&);
    // The offset from this context's owner coordinates to child's owner
    // coordinates.
    LayoutPoint childOffset(const StackingContext* child) const;
    // The frame hit at (x, y) in the owner's coordinates, searched in the
    // reverse of painting order, or null.
    Frame* hitTest(LayoutUnit x, LayoutUnit y) const;

    // Composite mode. Paints the tiles of this composited context that the
    // view damage (view coordinates) touches or that are missing, and gives
    // back those outside the viewport; true when a tile was painted.
    bool updateTiles(const LayoutRect& viewDamage, const LayoutRect& viewport, float deviceScale);
    // Composite mode, a rendering with nothing else to paint: paints the
    // missing tiles in sight and, ahead of the scrolling, one more row or
    // column in each direction scrollDirections holds (FrameDocument's
    // flags) unless beyondBudget; gives back the tiles outside that range.
    // Paints only unseen tiles, so answers false.
    bool fillVisibleTiles(const LayoutRect& viewport, float deviceScale, uint8_t scrollDirections, bool beyondBudget);
    // The rectangle (view coordinates) outside which the layer's tiles are
    // given back: for a context in a document shown in an iframe, the
    // iframe box's overflow rectangle; otherwise the view's viewport.
    LayoutRect viewportRect(const LayoutRect& viewViewport) const;
    // The rectangle tiles are culled to, by the same rule.
    LayoutRect tileCullRect(const LayoutRect& viewViewport) const;
    // The number of tiles painted so far (for tests and benchmarks).
    static uint64_t paintedTileCount();
    // Draws the tiles onto the compositor under the context's accumulated
    // transform, ancestor clips and opacity.
    void composite(Compositor&);
    // Composites the view's layers in order (the compositor at the view
    // origin). The bars of a document shown in an iframe, whose root is a
    // layer, go over the last layer of that document.
    static void compositeLayers(const std::vector<StackingContext*, GCAllocator<StackingContext*>>&, Compositor&);
    // Paints the owner's content and its non-composited descendants in the
    // owner's coordinates (its own opacity and transform are the
    // compositor's).
    void paintLayerContent(Canvas&, PaintRecord&);
    // Composites what the context paints after this call, until the
    // canvas state is restored, through its owner's mask layers.
    void paintMask(Canvas&);
    // The scroll bars painted with the context (canvas at the owner's
    // origin): an iframe document's viewport bars for its root context
    // (unless the iframe says scrolling=no), else the bars of an owner that
    // clips and scrolls, when the context is not composited.
    void paintScrollbars(Canvas&);
    // The same bars of a composited context, drawn on the compositor over
    // its tiles (compositor at the owner's origin).
    void compositeScrollbars(Compositor&);
    // The root context of a document shown in an iframe.
    bool isSubDocumentRoot() const;
    // Whether the owner is an iframe's box.
    bool ownerIsIFrame() const;
    // For an iframe's context, the root context of the document it shows
    // (null without one).
    StackingContext* subDocumentRoot() const;
    // The context this one paints inside: its parent, or, for the root of a
    // document shown in an iframe, the iframe's context.
    StackingContext* paintParent() const;
    // The box of the iframe that shows the frame's document, or null in the
    // view's own document (or when the iframe has no box).
    static FrameBox* hostIFrameBoxOf(const Frame&);
    // Maps the owner's coordinates to the view's: its accumulated transform
    // in its own document, then the placement of that document in each
    // iframe that shows it.
    SkMatrix transformToView() const;
    // Maps the viewport coordinates of the frame's document to the view's:
    // the identity in the view's own document; for a document shown in an
    // iframe, the iframe's content box under the iframe's own mapping.
    static SkMatrix documentToView(const Frame&);
    // The pixel count of the largest mask image made so far (for the
    // memory tests).
    static uint64_t largestMaskImagePixels();

private:
    StackingContext(FrameBox* owner, StackingContext* parent);
    void addChild(StackingContext*);
    void paintChild(StackingContext* child, Canvas&, PaintRecord&);
    void paintBody(Canvas&, PaintRecord&);
    static void computeProperties(StackingContext*, ComputeStackingContextContext&);
    // Takes the context and those inside it (through the documents of
    // iframes) out of composite mode; with a result, the view damage of
    // each one that was composited.
    static void clearLayerFlags(StackingContext*, LayerPassResult*);
    // Sets FilterAffected when the owner or an ancestor context's owner has
    // a filter that does something; answers it.
    bool computeFilterAffected();
    void decideComposited(ComputeStackingContextContext&, LayerPassResult&);
    void collectLayers(float runningScale, LayerPassResult&);
    LayoutRect computeVisibleRect();
    // The tile set for the layer's current size and scale, the matrices
    // between the owner's and the view's coordinates, and the one from the
    // owner's document to the owner; false when the layer paints no tiles.
    bool prepareTiles(const LayoutRect& viewport, float deviceScale, SkMatrix& toView, SkMatrix& fromView,
        SkMatrix& fromDocument);
    LayoutRect tileInOwner(uint32_t row, uint32_t column) const;
    // The block of tiles around what is in sight (inside both inView and
    // cull, view coordinates); false when nothing is in sight.
    bool tilesNearSight(const LayoutRect& inView, const LayoutRect& cull, const SkMatrix& fromView, TileSpan& near) const;
    // Whether the compositor filters this layer, drawn from tiles of
    // width x height CSS pixels at scale tile pixels a CSS pixel.
    bool filtersOnCompositor(uint32_t width, uint32_t height, float scale) const;
    // Sets the compositor, standing at the view origin, to the owner's
    // coordinates: the clips that apply to the owner, its mapping to the
    // view, and a group for the opacity of the contexts it is painted
    // inside (bounds in the owner's coordinates); false, with nothing
    // changed, when it shows nothing.
    bool beginCompositeScope(Compositor&, const LayoutRect& bounds, bool& layer) const;
    static void endCompositeScope(Compositor&, bool layer);
    // Paints the clip part (tile coordinates) of a tile, making its surface
    // when it has none.
    void paintTile(size_t index, const LayoutRect& tile, const LayoutRect& clip, const SkMatrix& fromDocument, float deviceScale);

    FrameBox* m_owner;
    StackingContext* m_parent;
    int32_t m_zIndex { 0 };
    uint8_t m_flags { 0 };
    // The renderer mode of the last properties pass (whose compositor may
    // filter the layer).
    int8_t m_rendererMode { 1 };
    SkMatrix m_transform;
    LayoutRect m_rect;
    LayoutRect m_visibleRect;
    float m_rasterScale { 1.0f };
    LayerTiles* m_tiles { nullptr };
    std::vector<ZOrderList, GCAllocator<ZOrderList>> m_lists;
};

} // namespace Quendril
