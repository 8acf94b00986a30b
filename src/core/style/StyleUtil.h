// Small operations on style values shared by the computed style, the style
// resolver, animation and the HTML elements: keyword texts, the default
// timing function and the walk over the tree scopes of a subtree.
#pragma once

#include <cstdint>

namespace Quendril {

class ComputedStyle;
class Element;
class Length;
class Node;
class ShadowRoot;
class String;
class TimingFunction;

// The keyword texts of the computed font-weight (0 normal, 1 bold, 2 bolder,
// 3 lighter, 4 to 12 "100" to "900"), font-style (0 normal, 1 italic,
// 2 oblique) and text-transform (0 none, 1 capitalize, 2 uppercase,
// 3 lowercase), a new String per call. Another code is a programming error
// and aborts.
String* fontWeightToString(uint32_t weight);
String* fontStyleToString(uint32_t style);
String* textTransformToString(uint32_t transform);

// A new ease curve on every call.
TimingFunction* defaultTimingFunction();

// Calls visit for every shadow root in the subtree of node: node itself when
// it is one, then, depth first, those of its children before the shadow
// root of an element and that root's own subtree. The walk keeps its own
// stack, so a tree of any depth is safe; visit must not change the tree.
void forEachShadowRootInSubtree(Node*, void (*visit)(ShadowRoot*, void* context), void* context);

// Store the horizontal or vertical position of background (or mask) layer
// index, creating the style's layer list and growing it so that the layer
// exists; the position's count becomes at least index + 1.
void setBackgroundLayerPositionX(ComputedStyle*, const Length&, uint32_t index);
void setBackgroundLayerPositionY(ComputedStyle*, const Length&, uint32_t index);
void setMaskLayerPositionX(ComputedStyle*, const Length&, uint32_t index);
void setMaskLayerPositionY(ComputedStyle*, const Length&, uint32_t index);
// Marks the sheets of every shadow root's resolver in the subtree of node
// as changed, so that each of those tree scopes rebuilds its rules.
void markStyleResolversDirtyInSubtree(Node*);

// The node's parent when that is an element, else null: the step of the
// descendant and child relations of selector matching.
Element* parentElementForRelation(const Node*);

} // namespace Quendril
