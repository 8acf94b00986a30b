// The text frame of a list marker (kind 0 outside, 1 inside) or of a
// counter() or counters() item of generated content (kind 2). Its text is
// generated: the counters pass after each frame-tree build sets it.
#pragma once

#include "core/layout/inline/FrameText.h"

#include <cstdint>

namespace Quendril {

class CounterStyle;
struct ContentCounter;

class FrameCounterText final : public FrameText {
public:
    enum Kind : int32_t { OutsideMarker = 0, InsideMarker = 1, CounterContent = 2 };

    FrameCounterText(Node* textNode, int32_t kind);

    int32_t kind() const { return m_kind; }
    // The counter item of a kind-2 frame: the last content item of its text
    // node's style.
    const ContentCounter* counterContent() const;
    // Kind 2: the item's style; markers: the list-style-type of the frame's
    // style (disc without list data).
    CounterStyle* counterStyle() const;
    // Kind 2: the counter text of v; markers: the marker text of v.
    void setValue(int32_t);
    // Kind 2: the counters() text of the values (bottom first); markers:
    // the marker text of the last value.
    void setValues(const int32_t* values, size_t count);

private:
    int32_t m_kind;
};

} // namespace Quendril
