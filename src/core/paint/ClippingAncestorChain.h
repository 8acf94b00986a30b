// For one frame, which of its ancestors clip it (their overflow clip
// applies to it) and which of them move it when they scroll. Overflow
// clips do not simply follow the parent chain: an absolutely positioned
// frame escapes the clips of ancestors that are not its containing block,
// and a fixed frame escapes everything up to the document unless a
// transformed ancestor captures it.
#pragma once

#include <vector>

namespace Quendril {

class Frame;

struct ClippingAncestor {
    Frame* frame;
    bool clips;
    bool scrolls;
};

class ClippingAncestorChain {
public:
    ClippingAncestorChain() { m_entries.reserve(32); }

    // Empties the chain and fills it with frame's ancestors, nearest first;
    // frame itself is not entered.
    void compute(Frame* frame);

    const std::vector<ClippingAncestor>& entries() const { return m_entries; }
    // The entry of frame, or null when it is not in the chain.
    const ClippingAncestor* find(const Frame*) const;

private:
    // Overwrites the flags of frame's first entry, or appends one.
    void record(Frame*, bool clips, bool scrolls);

    std::vector<ClippingAncestor> m_entries;
};

// Whether frame moves with the scrolling of the content it sits in.
bool isScrollableFrame(Frame*);

} // namespace Quendril
