#pragma once

#include <cstdint>

namespace Quendril {

class Node;

// Tree-order questions answered through ancestor chains instead of walks
// of the whole tree: their cost is the nodes' depth and the distance
// between the branches where their chains meet.
namespace TreeOrder {

// The nearest common ancestor of a and b (null for two trees) and, when
// asked for, the ancestors of a and b (or the nodes themselves) whose parent
// it is; such a child is null when its node is the common ancestor.
Node* commonAncestor(Node* a, Node* b, Node** childOfA = nullptr, Node** childOfB = nullptr);

// Whether first comes before second in tree order; two different nodes of
// one tree.
bool precedes(const Node* first, const Node* second);

// Whether first comes before second; two different children of one parent.
bool siblingPrecedes(const Node* first, const Node* second);

// Counts the changes of every child list (any insertion or removal of a
// child anywhere): what was learnt of sibling order stays true while it
// stays the same. Engine thread only.
extern uint64_t childListVersion;
inline void childListChanged() { ++childListVersion; }

} // namespace TreeOrder

} // namespace Quendril
