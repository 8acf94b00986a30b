#pragma once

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

} // namespace TreeOrder

} // namespace Quendril
