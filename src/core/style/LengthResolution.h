// Where relative lengths find their context: the font sizes and font of a
// node's style (its own or its parent's), the root's font size and the
// viewport of the node's window.
#pragma once

#include "core/style/Length.h"

namespace Quendril {

class Document;
class Font;
class Node;

// The context of a node: in own mode its element's style, in parent mode
// the parent element's (the document's style at the root). A node without
// a style gives the context's defaults; the viewport is that of the node's
// window.
LengthResolutionContext lengthResolutionContextForNode(const Node*, bool parentMode);

// The root font size of a document: the computed font size of its html
// element, else the web view's default size in px (16 without a view).
Length documentRootFontSize(Document*);

// Whole viewport pixels as layout units, saturating at the ends.
LayoutUnit viewportPixelsToLayoutUnits(int32_t pixels);

// The conversion arguments of a style whose font is font (null: half the
// font size for ex and ch) in the document's viewport.
FontRelativeConversion fontRelativeConversionFor(
    const Length& fontSize, const Length& rootFontSize, Font*, Document*);

} // namespace Quendril
