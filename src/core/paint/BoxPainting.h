// The painters of a box's decorations that are not members of FrameBox: the
// background layers, borders, gradient tiles and shadow pieces, with the
// canvas helpers they share. Geometry stays in LayoutUnits until the canvas
// call; every painter brackets its canvas work with save and restore and
// appends to the canvas's current path without beginning a new one.
#pragma once

#include "platform/canvas/CanvasState.h"
#include "platform/canvas/Color.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>

namespace Quendril {

class BackgroundLayerList;
struct BorderSide;
class Canvas;
class ComputedStyle;
class Element;
class Frame;
class FrameBox;
class GradientData;
class NativeImageData;

// A box's background colour and image layers; exactly one of box and
// element is given (element: the root background, drawn with the geometry
// of the html element's frame).
void paintBackground(Canvas&, FrameBox* box, Element* element);
// Layer index of a background or mask list: its image (or gradient, when
// image is null) sized by the layer's size, placed by its position in
// positioning and repeated as the layer says, drawn clipped to area. The
// intrinsic size is the image's (a gradient's: its box's padding box).
void paintImageLayer(Canvas&, FrameBox*, const BackgroundLayerList&, uint32_t index, NativeImageData*, GradientData*,
    float intrinsicWidth, float intrinsicHeight, const FloatRect& area, const FloatRect& positioning, ImageFilterQuality);
// False for the html element, and for the body while the html element has
// no background: their backgrounds are the root background.
bool boxPaintsOwnBackground(const FrameBox&);
// The border of box around rect (LayoutUnits, canvas coordinates).
void paintBorders(FrameBox& box, Canvas&, const LayoutRect& rect);
// Four sides (top, right, bottom, left; colours already used ones) of the
// given widths, inside rect.
void paintBorderSides(Canvas&, const LayoutRect& rect, const LayoutBoxExtent& widths, const BorderSide sides[4]);
// The nine pieces of the style's border image around rect.
void paintBorderImage(FrameBox& box, Canvas&, const LayoutRect& rect, NativeImageData* image);
// The border as four filled regions between the rounded outlines.
void paintRoundedBorders(FrameBox& box, Canvas&, const LayoutRect& rect);

// The tiles of a gradient layer. x, y: the chosen tile's position in the
// painting area, whose origin is the canvas origin; extents: the area's
// size on a repeating axis, the tile's on the other.
void paintGradientBackgroundTiles(Canvas&, FrameBox* box, GradientData*, float tileWidth,
    float tileHeight, bool repeatX, bool repeatY, ImageFilterQuality, float x, float y,
    float extentX, float extentY);

// How far a box's painting reaches beyond its border box, in its own
// coordinates: the border box united with its outline ring, outer
// shadows, blur filter and border-image outsets.
LayoutRect visualOverflowRect(const FrameBox&);
// The border box grown by the border-image outsets.
LayoutRect borderImageOutsetRect(const FrameBox&);
// The rectangle enclosing the rectangle mapped by the matrix.
LayoutRect transformLayoutRect(const LayoutRect&, const SkMatrix&);
// The matrix from the frame's coordinates up its ancestors (CSS pixels):
// mode 0 to the view, 1 to the owner of the nearest composited layer
// (the identity for a composited frame), 2 to its document frame, 3 to the
// nearest composited layer above the frame.
SkMatrix computeAccumulatedTransform(const Frame&, int mode);
// The style paints something of its own for the box: a background (its
// colour only when withBackgroundColor), an outline, a visible shadow, a
// filter, or a border.
bool hasBoxDecorations(const ComputedStyle*, const FrameBox&, bool withBackgroundColor);
// The same, for a visible box with a style.
bool hasVisibleBoxDecorations(const FrameBox&);

// Fills the rectangle with the fill paint (adding it to the current path
// and filling the whole path); under a pure translation the rectangle is
// snapped to device pixels first.
void fillLayoutRect(Canvas&, const LayoutRect&);
// Adds the style's text-decoration lines, in its decoration colour (its
// text colour when it sets none), to the canvas's decoration state.
void addTextDecorations(Canvas&, const ComputedStyle*);
// While the canvas is invisible its fills keep their paths for a later
// paint; a hidden box's painters drop them here, so that the next visible
// fill (a visible child's background) does not paint the hidden shapes.
void dropPathsOfInvisiblePainting(Canvas&);
// Adds the closed rectangle to the current path.
void addRectPath(Canvas&, const FloatRect&);
// The dark shade of the three-dimensional border styles.
Color darkenColor(const Color&);
// The eight border pieces of a shadow drawn from its top-left corner image
// of s x s pixels into destination.
void drawShadowNinePatch(Canvas&, NativeImageData* corner, unsigned s, const FloatRect& destination);
// The style's image-rendering value as the filter of image draws.
ImageFilterQuality imageFilterQualityOf(const ComputedStyle*);
// Rounds a LayoutUnit to a whole pixel (halves up), kept as LayoutUnits.
LayoutUnit snapToPixel(LayoutUnit);
// The rectangle snapped to whole pixels: rounded edges.
LayoutRect snapRectToPixels(const LayoutRect&);
LayoutRect toLayoutRect(const FloatRect&);
FloatRect toFloatRect(const LayoutRect&);
// The rectangle rounded out to whole device pixels of a canvas drawing
// scale pixels per unit. A clip for repainting is taken so: an edge inside
// a pixel would clear part of it and paint the rest, blending what was
// cleared into a pixel the painting covers in full.
FloatRect toFloatRectOnDevicePixels(const LayoutRect&, float scale);

} // namespace Quendril
