// A grid box paints its children in order-modified document order: by
// their order value, tree order among equals. Each item paints whole, like
// an inline block (BlockPainting.cpp).
#include "core/layout/grid/FrameGridBox.h"

#include "core/layout/flex/FlexStyle.h"
#include "core/paint/PaintingContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"

#include <algorithm>
#include <vector>

namespace Quendril {

void FrameGridBox::paintChildren(PaintingContext& context)
{
    std::vector<FrameBox*> children;
    bool reordered = false;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameBox())
            continue;
        auto* box = static_cast<FrameBox*>(child);
        reordered |= box->style() && FlexStyle::order(*box->style());
        children.push_back(box);
    }
    if (reordered) {
        std::stable_sort(children.begin(), children.end(), [](const FrameBox* a, const FrameBox* b) {
            return (a->style() ? FlexStyle::order(*a->style()) : 0) < (b->style() ? FlexStyle::order(*b->style()) : 0);
        });
    }
    for (FrameBox* box : children) {
        context.canvas.translate(box->x(), box->y());
        box->paintContent(context);
        context.canvas.translate(-box->x(), -box->y());
    }
}

} // namespace Quendril
