// The root frame of a document: a block box whose node is the document
// itself and whose only child is the root element's frame. It holds the
// document's scroll position and the marks that make the next frame-tree
// build refresh list numbering, counters and quotes.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

namespace Quendril {

class Document;

class FrameDocument final : public FrameBlockBox {
public:
    explicit FrameDocument(Document*);

    // Sizes the frame to the window's viewport (kept in the document
    // style's width and height, which tells the next layout whether the
    // viewport changed) and lays the document out.
    void layout(LayoutContext&, LayoutWantToResolve) override;

    LayoutUnit scrollPositionX() const { return m_scrollPositionX; }
    LayoutUnit scrollPositionY() const { return m_scrollPositionY; }
    // Stores the position clamped to what the content allows, each axis in
    // [0, limit]; true when it moved. A move records its direction on the
    // axes it moved along, and the window's scroll bars show.
    bool setScrollPosition(LayoutUnit x, LayoutUnit y);
    // The directions of the last move along each axis: ScrolledUp or
    // ScrolledDown, ScrolledLeft or ScrolledRight (layers paint tiles ahead
    // of the scrolling).
    enum ScrollDirection : uint8_t { ScrolledUp = 0x08, ScrolledDown = 0x10, ScrolledLeft = 0x40, ScrolledRight = 0x80 };
    uint8_t scrollDirections() const { return m_scrollDirections; }
    // Clamps the stored position again after a layout.
    // (A position at the origin stays there whatever the content.)
    void clampScrollPosition()
    {
        if (m_scrollPositionX.raw() || m_scrollPositionY.raw())
            setScrollPosition(m_scrollPositionX, m_scrollPositionY);
    }

    // The frame at (x, y) in document coordinates: what the root stacking
    // context finds there, else the document frame itself; null before the
    // stacking contexts exist.
    Frame* hitTest(LayoutUnit x, LayoutUnit y);

    bool countersDirty() const { return m_countersDirty; }
    void setCountersDirty(bool dirty) { m_countersDirty = dirty; }
    bool quotesDirty() const { return m_quotesDirty; }
    void setQuotesDirty(bool dirty) { m_quotesDirty = dirty; }

private:
    LayoutUnit m_scrollPositionX;
    LayoutUnit m_scrollPositionY;
    uint8_t m_scrollDirections { 0 };
    bool m_countersDirty { false };
    bool m_quotesDirty { false };
};

} // namespace Quendril
