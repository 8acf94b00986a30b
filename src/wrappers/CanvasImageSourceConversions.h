// The canvas image source of the 2D canvas bindings: an image element, an
// SVG image element, a canvas element or an ImageBitmap, told apart by the
// brand checks of the value's native object.
#pragma once

#include "core/html/canvas/CanvasImageSource.h"
#include "kestrone/ValueRef.h"

namespace Quendril {

// The first of the four kinds whose brand check the value's native object
// passes, with that object; kind 0 (None) and no object for every other
// value. Never throws and runs no script.
CanvasImageSource toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
// The object's wrapper, undefined for kind 0.
Kestrone::ValueRef* toValueRefFromHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmap(
    Kestrone::ExecutionStateRef*, const CanvasImageSource&);
// Whether the conversion above gives one of the four kinds.
bool isHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmap(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

} // namespace Quendril
