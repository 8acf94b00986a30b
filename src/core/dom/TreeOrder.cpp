#include "core/dom/TreeOrder.h"

#include "core/dom/Node.h"

namespace Quendril {

namespace {

unsigned depthOf(const Node* node)
{
    unsigned depth = 0;
    for (; node; node = node->parentNode())
        ++depth;
    return depth;
}

} // namespace

Node* TreeOrder::commonAncestor(Node* a, Node* b, Node** childOfA, Node** childOfB)
{
    unsigned depthA = depthOf(a);
    unsigned depthB = depthOf(b);
    Node* stepA = nullptr;
    Node* stepB = nullptr;
    for (; depthA > depthB; --depthA) {
        stepA = a;
        a = a->parentNode();
    }
    for (; depthB > depthA; --depthB) {
        stepB = b;
        b = b->parentNode();
    }
    while (a != b) {
        stepA = a;
        stepB = b;
        a = a->parentNode();
        b = b->parentNode();
    }
    if (childOfA)
        *childOfA = stepA;
    if (childOfB)
        *childOfB = stepB;
    return a;
}

bool TreeOrder::precedes(const Node* first, const Node* second)
{
    Node* branchOfFirst;
    Node* branchOfSecond;
    commonAncestor(const_cast<Node*>(first), const_cast<Node*>(second), &branchOfFirst, &branchOfSecond);
    // An ancestor comes before its descendants.
    if (!branchOfFirst)
        return true;
    if (!branchOfSecond)
        return false;
    // The branches are siblings: searched from the first one both ways at
    // once, so a wide family costs the distance between them.
    const Node* forward = branchOfFirst->nextSibling();
    const Node* backward = branchOfFirst->previousSibling();
    while (forward || backward) {
        if (forward == branchOfSecond)
            return true;
        if (backward == branchOfSecond)
            return false;
        forward = forward ? forward->nextSibling() : nullptr;
        backward = backward ? backward->previousSibling() : nullptr;
    }
    return false;
}

} // namespace Quendril
