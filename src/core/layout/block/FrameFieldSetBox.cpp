#include "core/layout/block/FrameFieldSetBox.h"

#include "core/dom/Element.h"

#include <algorithm>

namespace Quendril {

FrameBox* FrameFieldSetBox::renderedLegend() const
{
    Frame* first = firstChild();
    if (!first || !first->isFrameBlockBox() || first->isFloating() || first->isAbsolutelyPositioned())
        return nullptr;
    Node* owner = first->node();
    if (!owner || !owner->isElement() || !owner->isHTMLLegendElement())
        return nullptr;
    return static_cast<FrameBox*>(first);
}

bool FrameFieldSetBox::isRenderedLegend(const Frame* frame)
{
    Frame* up = frame ? frame->parent() : nullptr;
    return up && up->frameClass() == FrameClass::FrameFieldSetBox
        && static_cast<FrameFieldSetBox*>(up)->renderedLegend() == frame;
}

LayoutUnit FrameFieldSetBox::placeLegend(LayoutUnit contentHeight)
{
    m_borderTop = LayoutUnit();
    m_gapLeft = m_gapRight = LayoutUnit();
    FrameBox* legend = renderedLegend();
    if (!legend)
        return contentHeight;
    LayoutUnit border = this->border().top;
    LayoutBoxExtent margin = legend->margin();
    LayoutUnit legendHeight = legend->height() + margin.top + margin.bottom;
    // A legend taller than the border reaches from the box's top and the
    // border runs through its middle; a thinner one is centred in the
    // border.
    LayoutUnit legendTop;
    if (legendHeight > border)
        m_borderTop = LayoutUnit::fromRaw((legendHeight - border).raw() / 2);
    else
        legendTop = LayoutUnit::fromRaw((border - legendHeight).raw() / 2);
    legend->setY(legendTop + margin.top);
    m_gapLeft = legend->x();
    m_gapRight = legend->x() + legend->width();

    // The content after the legend starts below it, or below the border
    // and the padding when the border reaches lower: it rises by the
    // smaller of the two heights, and the padding no longer lies above
    // the legend.
    LayoutUnit rise = std::min(border, legendHeight);
    for (Frame* child = legend->nextSibling(); child; child = child->nextSibling()) {
        if (!child->isFrameBox())
            continue;
        auto* box = static_cast<FrameBox*>(child);
        box->setY(box->y() - rise);
    }
    return std::max(LayoutUnit(), contentHeight - rise);
}

} // namespace Quendril
