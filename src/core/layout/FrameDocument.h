// The root frame of a document: a block box whose node is the document
// itself and whose only child is the root element's frame. It holds the
// document's scroll position and the marks that make the next frame-tree
// build refresh list numbering, counters and quotes.
#pragma once

#include "core/layout/FrameBlockBox.h"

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

    bool countersDirty() const { return m_countersDirty; }
    void setCountersDirty(bool dirty) { m_countersDirty = dirty; }
    bool quotesDirty() const { return m_quotesDirty; }
    void setQuotesDirty(bool dirty) { m_quotesDirty = dirty; }

private:
    LayoutUnit m_scrollPositionX;
    LayoutUnit m_scrollPositionY;
    bool m_countersDirty { false };
    bool m_quotesDirty { false };
};

} // namespace Quendril
