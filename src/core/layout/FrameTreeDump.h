// The text form of a frame tree, for tests and `vexa-snapshot
// --dump-frames`: one line per frame in tree order, indented two spaces
// per level: the class name; the node ("tag#id", "#text", "::before",
// "::marker"..., nothing for an anonymous frame); the set flags among
// anonymous, leftEdgesRemoved, rightEdgesRemoved,
// establishesBlockFormattingContext, establishesStackingContext and
// isBlockInsideInline; a text frame's text, quoted and escaped. Nothing in
// it depends on the run (no addresses, no geometry).
//
// The layout form (tests and `vexa-snapshot --dump-layout`) writes the same
// lines for the boxes after layout, each ending in the border box "x y width
// height" in CSS pixels from the root's origin (the viewport's for the
// document frame), printed exactly: a LayoutUnit is a whole number of 1/64
// px, so at most six decimals, never an exponent. A block whose inline
// content is laid out shows its line boxes, inline fragments and text boxes
// in place of its inline frames; until then those frames are written as in
// the frame tree, and frames that are not boxes (inline elements, text,
// line breaks) end without a rectangle.
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Quendril {

class Frame;

// Writes the lines of root's tree one by one.
void writeFrameTree(const Frame* root, const std::function<void(const char*, size_t)>& write);
std::string dumpFrameTree(const Frame* root);

void writeLayoutTree(const Frame* root, const std::function<void(const char*, size_t)>& write);
std::string dumpLayoutTree(const Frame* root);

// A length in CSS pixels, exactly: "0", "-8", "0.015625", "33554431.984375".
std::string layoutUnitText(LayoutUnit);

} // namespace Quendril
