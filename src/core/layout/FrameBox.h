// A frame with box geometry: its border-box position relative to its
// parent's border box and its size, in LayoutUnits; and its padding, border
// widths and margins, kept in a BoxModelData record made when a side first
// gets a value other than 0. While the record exists the box's parent slot
// points at it and the record carries the parent.
#pragma once

#include "core/layout/Frame.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstddef>
#include <functional>

namespace Quendril {

class Canvas;
class CanvasSurface;
class Compositor;
class Length;
class StackingContext;
struct FloatRect;
struct PaintingContext;
struct ResolvedShadow;

// What absolute positioning needs on one axis: the containing block's
// padding-box size, the offset of the box's parent from its padding edge
// and the two insets resolved (0 when auto).
struct AbsoluteAxisGeometry {
    LayoutUnit containingBlockSize;
    LayoutUnit parentOffset;
    LayoutUnit startInset;
    LayoutUnit endInset;
};

// Shrinks eight radii (px; top-left horizontal, vertical, top-right, ...)
// by one common factor so that each side's pair fits the rectangle.
void fitBorderRadii(const LayoutRect&, float radii[8]);

struct BoxModelData {
    // Always 3: the parent slot tells a record from a parent by it (a
    // MarginRecord's is 4).
    uint64_t kind;
    Frame* parent;
    LayoutBoxExtent padding;
    LayoutBoxExtent border;
    LayoutBoxExtent margin;
    void* stackingContext;
};

// The smaller record of a plain block box whose only sides are margins
// (a paragraph, a heading, a list): no padding, borders, stacking context
// or kept scroll extent. Padding, a border or a stacking context replace it
// with the full record, margins carried over. A plain block whose margins
// are what its style's fixed lengths give needs not even this record: a
// class bit says to read them from the style.
struct MarginRecord {
    // Always 4.
    uint64_t kind;
    Frame* parent;
    LayoutBoxExtent margin;
};

class FrameBox : public Frame {
public:
    LayoutUnit x() const { return m_x; }
    LayoutUnit y() const { return m_y; }
    LayoutUnit width() const { return m_width; }
    LayoutUnit height() const { return m_height; }
    void setX(LayoutUnit value) { m_x = value; }
    void setY(LayoutUnit value) { m_y = value; }
    void setWidth(LayoutUnit value) { m_width = value; }
    void setHeight(LayoutUnit value) { m_height = value; }

    // The record, or null while every side is 0 (or only margins are set
    // and a margin record holds them).
    BoxModelData* boxModelData() const;
    // The record, made (zeroed, with the margins kept so far) when the box
    // has none.
    BoxModelData* ensureBoxModelData();
    // A record of either form: some side was set to a value other than 0.
    bool hasBoxModelRecord() const { return boxModelData() || marginRecord() || hasClassBit(kMarginsFromStyle); }
    LayoutBoxExtent padding() const;
    LayoutBoxExtent border() const;
    LayoutBoxExtent margin() const;
    // Writing 0 to a box without a record makes none.
    void setPadding(const LayoutBoxExtent&);
    void setBorder(const LayoutBoxExtent&);
    void setMargin(const LayoutBoxExtent&);

    // The border box minus padding and borders (each pair summed first).
    LayoutUnit contentWidth() const;
    LayoutUnit contentHeight() const;
    LayoutUnit paddingBoxWidth() const;
    LayoutUnit paddingBoxHeight() const;
    LayoutUnit marginBorderPaddingLeft() const;
    LayoutUnit marginBorderPaddingRight() const;
    // The box's position in ancestor's coordinates with the scroll offsets
    // of the block boxes between them taken off (and ancestor's own with
    // includeAncestorScroll). ancestor is one of the box's ancestors.
    LayoutPoint offsetFromAncestor(const Frame* ancestor, bool includeAncestorScroll) const;

    // A flex or grid container's child becomes an item: nothing when it is
    // one already or is an anonymous block of white space only.
    void markAsFlexItem();
    void markAsGridItem();
    // Asked of a box appended to a grid box: any box but an anonymous
    // block of white-space-only text (or of nothing) qualifies.
    bool qualifiesAsGridItem() const;

    // ---- Flexible boxes (flex/FrameBoxFlexQueries.cpp) -----------------------------
    // Asked of a box appended to a flexible box: any box but an anonymous
    // block qualifies; an anonymous block when it holds a child that is
    // neither absolutely or fixed positioned nor white-space-only text.
    bool qualifiesAsFlexItem() const;
    // The axes of a flexible box container: whether its main axis is
    // horizontal (row) or vertical (column), whether its horizontal axis
    // runs left to right and its vertical axis top to bottom.
    bool isRowDirection() const;
    bool isColumnDirection() const;
    bool isLtrDirection() const;
    bool isTopToBottomDirection() const;
    // The border box made from a content size (padding and borders added).
    void setContentWidth(LayoutUnit);
    void setContentHeight(LayoutUnit);
    LayoutUnit verticalPadding() const;
    // The border-box height with the vertical margins, not below 0.
    LayoutUnit marginBoxHeight() const;
    // A height as a content height: under border-box sizing less vertical
    // padding and borders, not below 0.
    LayoutUnit toContentHeight(LayoutUnit height) const;
    // Calls visit on this box and, unless it answered false, on every box
    // below it in tree order.
    void iterateChildBoxes(const std::function<bool(FrameBox*)>& visit);

    // ---- Containing block sizes -------------------------------------------------------
    // Whether percentage heights of this box have a definite base.
    bool isContainingBlockHeightDefinite() const;
    // The content height that percentage heights of this box resolve
    // against (the padding-box height for a positioned box).
    LayoutUnit containingBlockHeight(bool skipAutoHeights = false) const;
    bool hasBorderRadius() const;
    // The eight radius lengths that apply to this box (0 px on removed
    // edges).
    void borderRadii(Length radii[8]) const;

    // ---- Background geometry (animation start values) -------------------------------
    // The positioning area of background layer `layer` of the style (by its
    // origin box and attachment: the viewport for fixed, the scrolled
    // content for local) and the image size drawn in it (cover, contain,
    // explicit lengths or the intrinsic size), in px.
    struct BackgroundGeometry {
        float areaWidth { 0 };
        float areaHeight { 0 };
        float imageWidth { 0 };
        float imageHeight { 0 };
    };
    BackgroundGeometry computeBackgroundSize(const ComputedStyle&, size_t layer) const;
    // The intrinsic size of the layer's image in px (0 for a dimension it
    // does not define or while it is not decoded); a gradient's is the
    // padding box.
    void backgroundImageIntrinsicSize(const ComputedStyle&, size_t layer, float& width, float& height) const;
    // A calc length evaluated against the containing block's content width
    // (height), as {px}; other lengths come back unchanged.
    Length resolveCalcWidthAgainstContainingBlock(const Length&) const;
    Length resolveCalcHeightAgainstContainingBlock(const Length&) const;

    // ---- Box model -------------------------------------------------------------------
    // Padding, border widths and margins from the style, percentages of
    // the base; auto margins become 0 until they are resolved.
    void resolveBoxModel(LayoutContext&, LayoutUnit percentageBase);
    // A content width (height) constrained by min and max; intrinsic: a
    // preferred-width computation, which ignores percentages.
    LayoutUnit applyMinMaxWidth(LayoutContext&, LayoutUnit width, LayoutUnit percentageBase, bool intrinsic);
    LayoutUnit applyMinMaxHeight(LayoutContext&, LayoutUnit height, LayoutUnit percentageBase, bool baseDefinite);
    // The height of an in-flow box from its style and content height.
    void computeInFlowHeight(LayoutContext&, LayoutUnit contentHeight);
    // The base of a percentage height whose containing block's height is
    // not definite: a pixel max-height smaller than contentHeight up the
    // chain of percentage heights (and percentage max-heights), times
    // their factors. False when the height stays auto.
    bool percentageBaseFromMaxHeight(LayoutUnit contentHeight, LayoutUnit& base) const;

    // ---- Positioning ------------------------------------------------------------------
    AbsoluteAxisGeometry absoluteHorizontalGeometry(LayoutContext&, const FrameBox* containingBlock) const;
    AbsoluteAxisGeometry absoluteVerticalGeometry(LayoutContext&, const FrameBox* containingBlock) const;
    // Writes the auto margins from the room shared with the border box.
    void resolveHorizontalAutoMargins(LayoutUnit available, bool rightToLeft);
    void resolveVerticalAutoMargins(LayoutUnit available);
    // Places an absolutely positioned box of known height by its top and
    // bottom insets (neither: where it stands; both: auto margins share the
    // room).
    void placeAbsolutelyVertically(LayoutContext&, FrameBox* containingBlock);

    // ---- Stacking contexts and paint stages ---------------------------------------
    void establishesStackingContextIfNeedsAndComputingPaintingFlags() override;
    // Marks the box's kind of content (block-level, float, replaced, inline)
    // on it and on each ancestor up to the nearest stacking-context frame.
    void propagatePaintContentFlags();
    // The box's stacking context, or null.
    StackingContext* stackingContext() const;
    void clearStackingContext();
    // Paints the box for the context's stage; every concrete box class
    // provides it (fatal here).
    virtual void paintContent(PaintingContext&);
    // Paints each frame-tree child box at its position.
    virtual void paintChildren(PaintingContext&);
    // The four stages of a stacking context's owner: block-level boxes,
    // floats, block-level replaced boxes, inline content.
    void paintContentsInStages(Canvas&);
    // Compositing a layer that the box owns: a surface the compositor draws
    // over the box's content box as it is (a canvas's own pixels; null by
    // default), the step that readies it first, and content the box draws
    // onto the compositor itself after its tiles (nothing by default).
    virtual CanvasSurface* directCompositingSurface() const { return nullptr; }
    virtual void prepareDirectCompositing(Compositor&) { }
    virtual void compositeReplacedContent(Compositor&) { }
    // Opens the box on the context and adds its own rectangle.
    void computeVisibleRect(VisibleRectContext&) override;
    // Adds the box's visual overflow (mode 0: its border box grown by
    // border-image outsets) and its shadows when they count; true when the
    // walk should go on into the box's content.
    bool contributeVisibleRect(VisibleRectContext&);

    // ---- Box decorations (painting) ---------------------------------------------
    // Outer shadows, then clipped to the rounded border box the background,
    // the inset shadows and the borders; the canvas is at the box's corner.
    virtual void paintBackgroundAndBorders(Canvas&);
    virtual void paintBoxShadow(Canvas&);
    virtual void paintInsetBoxShadow(Canvas&);
    // In pixels, in the box's own coordinates: 0 the border box, 1 the
    // padding box, 2 the content box; other types are fatal.
    virtual FloatRect makeRect(int type) const;
    // Appends the rounded outline of rect to the canvas's path (nothing
    // without a radius). inner takes the border widths off the radii;
    // spread grows (or with inner shrinks) them.
    void buildBorderRadiusPath(Canvas&, const LayoutRect&, bool inner, float spread) const;
    void clipToBorderRadius(Canvas&, const LayoutRect&, bool inner, float spread) const;
    // The same rounded shape on a compositor (the compositor's arc runs
    // with decreasing angle), and the clip to it.
    void buildBorderRadiusPathForCompositor(Compositor&, const LayoutRect&, bool inner, float spread) const;
    void clipCompositorToBorderRadius(Compositor&, const LayoutRect&, bool inner, float spread) const;
    void paintOutline(Canvas&);

    // ---- Accumulated transforms (painting) --------------------------------------
    // The matrix from the box's coordinates (CSS pixels) up its ancestors:
    // positions, the scroll offsets that move it, and stacking-context
    // transforms. To the view with the window's scroll taken off; to the
    // owner of the nearest composited layer (the identity for a box that is
    // itself composited); to its document frame; to the nearest composited
    // layer above the box (its own layer not counted).
    SkMatrix accumulatedTransform() const;
    SkMatrix accumulatedPaintTransform() const;
    SkMatrix accumulatedTransformToDocument() const;
    SkMatrix accumulatedTransformToLayer() const;
    // The box's visual overflow (the root box: its scrollable overflow) in
    // view coordinates; empty under a transform that cannot be inverted.
    LayoutRect absoluteOverflowRect() const;
    // Clips to the bounds of both rectangles minus the box's shape.
    void clipOutBoxForShadow(Canvas&, const FloatRect& box, const FloatRect& shadow) const;
    // Whether a blurred shadow of rect may be drawn from one corner image,
    // and that corner's radius.
    bool shadowNinePatchRadius(const FloatRect&, const ResolvedShadow&, float& cornerRadius) const;
    // The radii in pixels grouped by edge: TL.h, TR.h, TL.v, BL.v, TR.v,
    // BR.v, BL.h, BR.h.
    void resolveBorderRadii(float width, float height, float radii[8]) const;

protected:
    FrameBox(FrameClass frameClass, Node* node, ComputedStyle* style)
        : Frame(frameClass, node, style)
    {
    }
    // Makes the record (zeroed, holding the current parent).
    virtual BoxModelData* createBoxModelData();
    static void initializeRecord(BoxModelData*, Frame* parent);

    // The class bit of a plain block whose margins are read from its style.
    static constexpr uint16_t kMarginsFromStyle = 1u << 0;

private:
    MarginRecord* marginRecord() const;
    // The margins the style gives when each side is unset or a fixed
    // length (as resolveBoxModel makes them); false for a percentage, calc
    // or auto side.
    bool fixedMarginsFromStyle(LayoutBoxExtent&) const;

private:
    LayoutUnit m_x;
    LayoutUnit m_y;
    LayoutUnit m_width;
    LayoutUnit m_height;
};

} // namespace Quendril
