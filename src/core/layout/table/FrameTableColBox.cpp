/*
 * Takes the span from a col or colgroup element, or 1 without one, and looks for column boxes
 * among direct children only, not deeper descendants.
 */
#include "core/layout/table/FrameTableColBox.h"

#include "core/html/HTMLTableElement.h"

namespace Quendril {

// Passing its own frame class keeps the cell constructor from reading cell spans.
FrameTableColBox::FrameTableColBox(Node* node, ComputedStyle* style)
    : FrameTableCellBox(FrameClass::FrameTableColBox, node, style)
{
}

uint32_t FrameTableColBox::span() const
{
    Node* owner = node();
    if (owner && owner->isHTMLTableColElement())
        return static_cast<HTMLTableColElement*>(owner)->span();
    return 1;
}

bool hasColumnBoxChild(const Frame* box)
{
    for (Frame* child = box->firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableColBox())
            return true;
    }
    return false;
}

} // namespace Quendril
