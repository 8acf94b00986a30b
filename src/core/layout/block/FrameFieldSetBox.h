// The frame of a fieldset element: a block box whose rendered legend (its
// first child, when that is a legend element in the flow) stands on the top
// border instead of inside it. The legend shrinks to its content's width;
// the content after it starts below the legend or the border, whichever
// reaches lower; the top border runs through the legend's middle with a gap
// where the legend stands, and the background starts at the border.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

namespace Quendril {

class FrameFieldSetBox final : public FrameBlockBox {
public:
    FrameFieldSetBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameFieldSetBox, node, style)
    {
    }

    // The legend that stands on the border, or null.
    FrameBox* renderedLegend() const;
    // Whether frame is the rendered legend of its parent fieldset.
    static bool isRenderedLegend(const Frame*);

    // After the children were laid out in the flow: moves the legend onto
    // the top border and the content after it up. Answers the content
    // height left.
    LayoutUnit placeLegend(LayoutUnit contentHeight);

    void paintBackgroundAndBorders(Canvas&) override;

private:
    // Set by placeLegend: how far below the box's top its border starts,
    // and the legend's left and right edges (the gap in the top border);
    // an empty gap when there is no legend.
    LayoutUnit m_borderTop;
    LayoutUnit m_gapLeft;
    LayoutUnit m_gapRight;
};

} // namespace Quendril
