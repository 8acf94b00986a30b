#include "core/layout/replaced/FrameButtonBox.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/replaced/FormControlText.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

namespace {

// Block, list-item, table, the table-internal kinds, flex, grid and the
// legacy box.
bool isButtonBlockChildDisplay(uint32_t display)
{
    return display == 1 || display == 2 || display == 5 || (display >= 7 && display <= 15) || display == 17
        || display == 19;
}

} // namespace

void FrameButtonBox::centerContentVertically(LayoutContext& context)
{
    Frame* first = firstChild();
    if (!first || !isButtonBlockChildDisplay(first->display()) || first->isFloating() || first->isAbsolutelyPositioned()) {
        FormControlText::centreLinesVertically(*this);
        return;
    }
    LayoutUnit measured = context.registeredContentHeight(this);
    if (measured.raw() == 0x7fffffc0)
        return;
    LayoutUnit offset = LayoutUnit::fromRaw((contentHeight() - measured).raw() / 2);
    if (offset.raw() < 1)
        return;
    // Block boxes move, and so do block-level replaced boxes in the flow (an
    // icon button's display: block image or svg).
    for (Frame* child = first; child; child = child->nextSibling()) {
        if (child->isFrameBlockBox()
            || (child->isFrameBox() && !child->isFloating() && !child->isAbsolutelyPositioned())) {
            auto* box = static_cast<FrameBox*>(child);
            box->setY(box->y() + offset);
        }
    }
}

} // namespace Quendril
