// The text form of a frame tree, for tests and `vexa-snapshot
// --dump-frames`: one line per frame in tree order, indented two spaces
// per level: the class name; the node ("tag#id", "#text", "::before",
// "::marker"..., nothing for an anonymous frame); the set flags among
// anonymous, leftEdgesRemoved, rightEdgesRemoved,
// establishesBlockFormattingContext, establishesStackingContext and
// isBlockInsideInline; a text frame's text, quoted and escaped. Nothing in
// it depends on the run (no addresses, no geometry).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Quendril {

class Frame;

// Writes the lines of root's tree one by one.
void writeFrameTree(const Frame* root, const std::function<void(const char*, size_t)>& write);
std::string dumpFrameTree(const Frame* root);

} // namespace Quendril
