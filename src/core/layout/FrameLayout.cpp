// The layout operations every frame answers: the defaults of the frame
// base, the float and self-collapsing questions, and the registration of
// relatively positioned boxes.
#include "core/layout/Frame.h"

#include "core/dom/Element.h"
#include "core/dom/Node.h"
#include "core/layout/FrameBox.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/FrameText.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

namespace Quendril {

// Reaching the base version aborts, so a frame class that is laid out through this call has to
// override it.
void Frame::layout(LayoutContext&, LayoutWantToResolve) { RELEASE_ASSERT_NOT_REACHED(); }

// A frame class without an override counts as content: one such in-flow child makes
// inFlowChildrenAreSelfCollapsing answer false.
bool Frame::isSelfCollapsing(LayoutContext&) { return false; }

void Frame::replayLayout(LayoutContext&)
{
    clearFlag(ContentWidthChanged | HorizontalPaddingChanged | ContentHeightChanged | VerticalPaddingChanged);
}

bool Frame::avoidsFloats() const
{
    if (isFrameReplaced() || hasFlag(EstablishesBlockFormattingContext))
        return true;
    // The owner may be null, and the element check has to come before the cast.
    Node* owner = node();
    return owner && owner->isElement() && static_cast<Element*>(owner)->localName()->equals("legend");
}

bool Frame::shrinksToAvoidFloats() const
{
    ComputedStyle* own = style();
    // A frame without a style is treated as having an auto width.
    bool autoWidth = !own || own->rareLength(RareDataKind::Width).isAuto();
    return autoWidth && !isFrameReplaced() && !isFrameTableBox();
}

void Frame::registerRelativePositioning(LayoutContext& context)
{
    if (!isFrameBox())
        return;
    auto* box = static_cast<FrameBox*>(this);
    ComputedStyle* own = style();
    // The box's own relative position wins and returns at once, so one call registers a box at
    // most once; the flag is true here and false when only the parent inline is relative.
    if (own && own->position() == ComputedStyle::Relative) {
        context.registerRelativelyPositionedBox(box, true);
        return;
    }
    // The parent is looked up through the DOM, not the frame tree: a block split out of an inline
    // is inserted into the containing block, so its frame parent is no longer that inline.
    Node* owner = node();
    Node* parentNode = owner ? owner->parentNode() : nullptr;
    Frame* parentFrame = parentNode && parentNode->isElement() ? parentNode->frame() : nullptr;
    if (parentFrame && parentFrame->isFrameInline() && parentFrame->style()
        && parentFrame->style()->position() == ComputedStyle::Relative)
        context.registerRelativelyPositionedBox(box, false);
}

bool FrameText::isSelfCollapsing(LayoutContext&)
{
    String* own = text();
    return !own || own->isAllSpaceOrNewline();
}

// Floats and absolutely positioned children are skipped, so a frame with no children, or with only
// those, answers true.
bool Frame::inFlowChildrenAreSelfCollapsing(LayoutContext& context)
{
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFloating() || child->isAbsolutelyPositioned())
            continue;
        if (!child->isSelfCollapsing(context))
            return false;
    }
    return true;
}

// Recurses through nested inlines by way of the children's own overrides; horizontal edges settle
// the answer as false before any child is visited.
bool FrameInline::isSelfCollapsing(LayoutContext& context)
{
    return !ComputePreferredWidthContext::hasHorizontalEdges(this) && inFlowChildrenAreSelfCollapsing(context);
}

} // namespace Quendril
