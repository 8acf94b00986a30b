#include "core/dom/TreeOrder.h"

#include "core/dom/Node.h"

#include <cstdint>
#include <vector>

namespace Quendril {

uint64_t TreeOrder::childListVersion = 0;

namespace {

// The positions of the children of a few wide families, learnt while no
// child list anywhere has changed since: sorting nodes gathered from one
// family (a script library ordering what it collected) asks about the same
// siblings again and again, and each answer would walk between them. The
// nodes are only compared by address: while the version stands, each one
// is still the child it was (a node gets children only by a change that
// moves the version on). Engine thread only.
class FamilyPositions {
public:
    // The positions of `first` and `second`, children of `parent`, when
    // their family is known; false otherwise.
    bool find(const Node* parent, const Node* first, const Node* second, uint32_t& firstAt, uint32_t& secondAt)
    {
        uint64_t version = TreeOrder::childListVersion;
        for (Family& family : m_families) {
            if (family.parent != parent || family.version != version)
                continue;
            firstAt = family.positionOf(first);
            secondAt = family.positionOf(second);
            return true;
        }
        return false;
    }

    // Learns the positions of the children of `parent`, in place of the
    // family learnt longest ago.
    void learn(const Node* parent)
    {
        Family& family = m_families[m_next];
        m_next = (m_next + 1) % familyCount;
        family.parent = parent;
        family.version = TreeOrder::childListVersion;
        size_t count = 0;
        for (const Node* child = parent->firstChild(); child; child = child->nextSibling())
            ++count;
        size_t capacity = 16;
        while (capacity < 2 * count)
            capacity <<= 1;
        family.slots.assign(capacity, Slot { nullptr, 0 });
        uint32_t position = 0;
        for (const Node* child = parent->firstChild(); child; child = child->nextSibling()) {
            size_t slot = family.slotOf(child);
            while (family.slots[slot].node)
                slot = (slot + 1) & (capacity - 1);
            family.slots[slot] = Slot { child, position++ };
        }
    }

private:
    struct Slot {
        const Node* node;
        uint32_t position;
    };
    struct Family {
        const Node* parent = nullptr;
        uint64_t version = 0;
        std::vector<Slot> slots;

        size_t slotOf(const Node* node) const
        {
            uint64_t word = reinterpret_cast<uintptr_t>(node);
            return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1);
        }
        uint32_t positionOf(const Node* node) const
        {
            for (size_t slot = slotOf(node);; slot = (slot + 1) & (slots.size() - 1)) {
                if (slots[slot].node == node)
                    return slots[slot].position;
                if (!slots[slot].node)
                    return UINT32_MAX;
            }
        }
    };
    static constexpr size_t familyCount = 4;
    Family m_families[familyCount];
    size_t m_next = 0;
};

FamilyPositions& familyPositions()
{
    static FamilyPositions* positions = new FamilyPositions;
    return *positions;
}

// Siblings further apart than this have their family's positions learnt.
constexpr unsigned wideFamilyDistance = 16;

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
    // Siblings need no walk up their chains.
    if (first->parentNode() && first->parentNode() == second->parentNode())
        return siblingPrecedes(first, second);
    Node* branchOfFirst;
    Node* branchOfSecond;
    commonAncestor(const_cast<Node*>(first), const_cast<Node*>(second), &branchOfFirst, &branchOfSecond);
    // An ancestor comes before its descendants.
    if (!branchOfFirst)
        return true;
    if (!branchOfSecond)
        return false;
    return siblingPrecedes(branchOfFirst, branchOfSecond);
}

bool TreeOrder::siblingPrecedes(const Node* first, const Node* second)
{
    // Their positions when the family is known, otherwise searched from the
    // first one both ways at once, so a family costs the distance between
    // them (and one far apart has its positions learnt for the next
    // question).
    const Node* parent = first->parentNode();
    FamilyPositions& positions = familyPositions();
    uint32_t firstAt;
    uint32_t secondAt;
    if (positions.find(parent, first, second, firstAt, secondAt))
        return firstAt < secondAt;
    const Node* forward = first->nextSibling();
    const Node* backward = first->previousSibling();
    for (unsigned distance = 1; forward || backward; ++distance) {
        if (forward == second || backward == second) {
            if (distance > wideFamilyDistance)
                positions.learn(parent);
            return forward == second;
        }
        forward = forward ? forward->nextSibling() : nullptr;
        backward = backward ? backward->previousSibling() : nullptr;
    }
    return false;
}

} // namespace Quendril
