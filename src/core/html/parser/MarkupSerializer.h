// Writes a subtree back as HTML markup: elements with their attributes
// (double-quoted), text, comments, processing instructions and document
// types, with template contents in place of the template's own (empty)
// child list; void elements have no end tag and no children. The walk is
// iterative, so any depth of tree is written.
#pragma once

namespace Quendril {

class Node;
class String;

// outer: the node itself and its subtree; otherwise its children only.
String* serializeMarkup(const Node*, bool outer);

} // namespace Quendril
