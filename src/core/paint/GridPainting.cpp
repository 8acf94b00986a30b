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
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameBox())
            children.push_back(static_cast<FrameBox*>(child));
    }
    FlexStyle::sortByOrder(children);
    for (FrameBox* box : children) {
        context.canvas.translate(box->x(), box->y());
        box->paintContent(context);
        context.canvas.translate(-box->x(), -box->y());
    }
}

} // namespace Quendril
