// The counters and quotes pass that runs after a frame-tree build: one walk
// over the frame tree in order that keeps the CSS counters (counter-reset,
// counter-increment) with their scopes, the ordinals of ol and ul lists and
// the quote depth, and gives every counter, marker and quote text frame its
// text. Arithmetic on counters and ordinals saturates at the 32-bit limits.
#pragma once

#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quendril {

class Frame;
class FrameCounterText;
class FrameQuoteText;
class Node;
class String;

class CounterContext {
public:
    static void updateCountersAndQuotes(Frame* root, CounterContext&, uint64_t& quoteDepth);
    static void updateFrameQuoteText(uint64_t& quoteDepth, FrameQuoteText*);

    void enterFrame(Frame*);
    void leaveFrame(Frame*);
    void resetCounter(Node* owner, String* name, int32_t value);
    // The number of the list item whose marker frame is given; 0 outside
    // every list.
    int32_t listItemOrdinal(Frame*);
    void updateCounterText(FrameCounterText*);

    static int32_t saturatingAdd(int32_t, int32_t);

private:
    struct Scope {
        Node* owner;
        std::vector<String*, GCAllocator<String*>> names;
    };
    using Values = std::vector<int32_t>;

    std::vector<Scope, GCAllocator<Scope>> m_scopes;
    std::unordered_map<String*, Values, std::hash<String*>, std::equal_to<String*>,
        GCAllocator<std::pair<String* const, Values>>>
        m_counters;
    std::vector<int32_t> m_ordinals;
    std::vector<bool> m_reversed;
};

} // namespace Quendril
