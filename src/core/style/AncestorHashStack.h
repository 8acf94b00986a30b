// The ancestor filter of the style walk: a counting Bloom filter over the
// names (local name, id, classes) of the elements on the current ancestor
// chain. A rule whose ancestor compounds name something certainly absent
// cannot match, and is passed over before any tree walk. Collisions only
// let rules through; a rule that could match is never turned away while the
// stack holds exactly the element's ancestors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class Element;
class Node;
class StyleRule;

class AncestorHashStack {
public:
    static constexpr size_t counterCount = 4096;
    static constexpr size_t inlineHashCount = 16;

    AncestorHashStack();

    // Appends an entry for node; an element's names go into the counters.
    void push(Node*);
    // Takes the top entry's names out of the counters and drops it.
    void pop();

    bool isEmpty() const { return m_entries.empty(); }
    size_t depth() const { return m_entries.size(); }
    Node* top() const { return m_entries.empty() ? nullptr : m_entries.back().node; }

    // Whether a name hash may be on the chain: both of its counters are
    // non-zero.
    bool mayContain(uint32_t hash) const
    {
        return m_counters[hash & 0xfff] && m_counters[(hash >> 16) & 0xfff];
    }
    // Whether every ancestor hash of the rule may be present.
    bool mayMatch(const StyleRule&) const;

    uint8_t counter(size_t index) const { return m_counters[index]; }

private:
    // The hashes of one pushed node: inline while there are at most 16,
    // then all of them in the overflow vector.
    struct Entry {
        Node* node;
        size_t count;
        uint32_t inlineHashes[inlineHashCount];
        std::vector<uint32_t> overflow;
        const uint32_t* hashes() const { return count <= inlineHashCount ? inlineHashes : overflow.data(); }
    };

    void collectElementHashes(Element*, Entry&);
    void addHash(Entry&, uint32_t hash);
    void increment(size_t index)
    {
        if (m_counters[index] != 255)
            ++m_counters[index];
    }
    // A saturated counter may have lost increments: it stays at 255.
    void decrement(size_t index)
    {
        if (m_counters[index] != 255)
            --m_counters[index];
    }

    // The nodes are reachable through the tree while they are on the stack
    // (the walk does not change the tree), so malloc'd storage is enough.
    std::vector<Entry> m_entries;
    uint8_t m_counters[counterCount] {};
};

} // namespace Quendril
