/*
 * Limits which options of a select get a box, using a counter on the select's frame that its
 * options share. The select sets the counter to 0 and runs block layout; each option reached from
 * there finds the select by walking up the tree, compares the counter with the display size, and
 * then either lays itself out or makes itself empty. The reset must come first, or a second layout
 * would find the list already full.
 */
#include "core/layout/replaced/FrameSelectBox.h"

#include "core/dom/Element.h"
#include "core/html/FormControlAttributes.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/replaced/FormControlText.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

bool isFormOrInlineFrame(const Node* node)
{
    if (!node || !node->isElement())
        return false;
    String* name = static_cast<const Element*>(node)->localName();
    return name->equals("form") || name->equals("iframe");
}

} // namespace

void FrameSelectBox::layout(LayoutContext& context, LayoutWantToResolve want)
{
    m_laidOutOptionCount = 0;
    FrameBlockBox::layout(context, want);
}

FrameSelectBox* FrameOptionBox::enclosingSelectBox() const
{
    for (Frame* up = parent(); up; up = up->parent()) {
        if (isFormOrInlineFrame(up->node()))
            return nullptr;
        if (up->isFrameSelectBox())
            return static_cast<FrameSelectBox*>(up);
    }
    return nullptr;
}

void FrameOptionBox::makeEmpty(LayoutContext& context)
{
    discardLineBoxes();
    setWidth(LayoutUnit());
    setHeight(LayoutUnit());
    // A measuring pass keeps the flag, so the option still counts as needing its real layout.
    if (!context.hasFlag(LayoutContext::MeasuringOnly))
        clearFlag(NeedsLayout);
}

void FrameOptionBox::layout(LayoutContext& context, LayoutWantToResolve want)
{
    Node* owner = node();
    auto* option = owner && owner->isElement() ? static_cast<Element*>(owner) : nullptr;
    // The label may have changed since the frames were built.
    if (option) {
        String* label = FormControlAttributes::optionLabel(option);
        if (label->isEmpty())
            FormControlText::remove(this);
        else
            FormControlText::replace(this, option, label);
    }
    if (option && FormControlAttributes::isOptionDisabled(option)) {
        makeEmpty(context);
        return;
    }
    if (Element* select = option ? FormControlAttributes::selectOfOption(option) : nullptr) {
        int32_t size = FormControlAttributes::selectDisplaySize(select);
        FrameSelectBox* box = enclosingSelectBox();
        if (box) {
            // With size 4, the options that find counts 0 to 3 are shown and the next one fails 4
            // < 4.
            bool shown = size == 1 ? FormControlAttributes::isOptionSelected(option) && !box->laidOutOptionCount()
                                   : box->laidOutOptionCount() < size;
            if (!shown) {
                makeEmpty(context);
                return;
            }
            // A pass for width alone takes no place in the list.
            if (want & ResolveHeight)
                box->countLaidOutOption();
        }
    }
    FrameBlockBox::layout(context, want);
}

} // namespace Quendril
