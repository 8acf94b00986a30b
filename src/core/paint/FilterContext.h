// Paints part of a stacking context through the filters of its owner and of
// its filtered ancestor contexts, in software: while the scope lives the
// caller paints into an offscreen image; at its end each filter function
// runs over the image's pixels and the image is drawn back onto the canvas.
//
// The image covers only what can show: the canvas's clip (which holds the
// damage of the pass or the tile being painted) within the owner's visual
// overflow, grown by the filter margin so that a blur still reads the
// pixels beside the edge. An element many screens tall therefore costs one
// screen of pixels. An image that cannot be allocated skips the filters:
// the content is painted straight onto the canvas.
#pragma once

#include "platform/canvas/Color.h"

#include <cstdint>

namespace Quendril {

class Canvas;
class NativeImageData;
class StackingContext;

class FilterContext {
public:
    // current is the caller's canvas variable: it points to the offscreen
    // canvas while the scope lives. Nothing happens unless active.
    FilterContext(Canvas*& current, StackingContext&, bool active);
    ~FilterContext();
    FilterContext(const FilterContext&) = delete;
    FilterContext& operator=(const FilterContext&) = delete;

    // 2 x 1.8 x the largest blur radius of the filter lists, at most 500.
    static float marginOf(const StackingContext&);
    // How far (pixels squared) the blurs of the filter lists spread the
    // painting together, for a compositor that blurs a layer in one go:
    // blurs in a row add their variances.
    static double blurVarianceOf(const StackingContext&);
    // How far (CSS pixels) the blurs of the filter lists spread the
    // context's painting beyond its own bounds, with painting's box passes
    // or with the compositor's blur, whichever reaches further; at most 500.
    static float blurReachOf(const StackingContext&);
    // The pixel count of the largest offscreen image made so far (for the
    // memory tests).
    static uint64_t largestImagePixels();

private:
    Canvas*& m_current;
    Canvas* m_outer { nullptr };
    StackingContext& m_context;
    NativeImageData* m_image { nullptr };
    Canvas* m_canvas { nullptr };
    FloatRect m_area;
};

} // namespace Quendril
