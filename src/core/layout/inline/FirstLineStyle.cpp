#include "core/layout/inline/FirstLineStyle.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // Table parts and tables, flexible and grid boxes end the upward search.
    bool endsFirstLineSearch(const Frame* frame)
    {
        return frame->isFrameTableBox() || frame->isFrameTableSectionBox()
            || frame->isFrameTableRowBox() || frame->isFrameTableColBox()
            || frame->isFrameFlexibleBox() || frame->isFrameGridBox();
    }

    Element* elementOfFrame(const Frame* frame)
    {
        Node* node = frame->node();
        while (node && !node->isElement())
            node = node->parentNode();
        return static_cast<Element*>(node);
    }

} // namespace

FrameBlockBox* firstLineBlock(Frame* box)
{
    while (box) {
        ComputedStyle* style = box->style();
        if (!box->isAnonymous() && !box->isFrameDocument() && style
            && style->hasPseudoStyleRules(ComputedStyle::FirstLine) && box->isFrameBlockBox())
            return static_cast<FrameBlockBox*>(box);
        Frame* parent = box->parent();
        if (LayoutStyle::isInlineLevelDisplay(box->display()) && !box->isInlineBox()
            && !box->isFrameInline() && !box->isFrameText())
            return nullptr;
        if (box->isFloating() || box->isAbsolutelyPositioned() || !parent
            || !parent->isFrameBlockBox() || endsFirstLineSearch(parent))
            return nullptr;
        Frame* first = parent->firstChild();
        if (!first)
            return nullptr;
        if (first->isAnonymous() && first->firstChild() && first->firstChild()->isFrameText()
            && static_cast<FrameText*>(first->firstChild())->text()->isAllSpaceOrNewline())
            first = first->nextSibling();
        if (box != first)
            return nullptr;
        box = parent;
    }
    return nullptr;
}

ComputedStyle* blockPseudoStyle(FrameBlockBox* block, unsigned kind, ComputedStyle* parentStyle)
{
    Node* node = block->node();
    if (!node || !node->isElement())
        return nullptr;
    auto* element = static_cast<Element*>(node);
    ComputedStyle* blockStyle = block->style();
    if (!blockStyle)
        return nullptr;
    if (kind != ComputedStyle::FirstLine && kind != ComputedStyle::FirstLineInherited)
        return blockStyle->pseudoStyle(element, kind, parentStyle, nullptr, nullptr);
    if (ComputedStyle* cached = blockStyle->cachedPseudoStyle(kind))
        return cached;
    if (!blockStyle->hasPseudoStyleRules(kind))
        return nullptr;
    ComputedStyle* parent = parentStyle ? parentStyle : blockStyle;
    ComputedStyle* style
        = element->computePseudoElementStyle(ComputedStyle::FirstLine, parent, nullptr, nullptr);
    if (kind == ComputedStyle::FirstLineInherited) {
        // The inline element's own inherited values stay; the line's
        // non-inherited ones are taken.
        style->setColor(parent->color());
        style->setFontSize(parent->fontSize());
        style->setFontFamily(parent->fontFamily());
        style->setLineHeight(parent->lineHeight());
        style->setFont(parent->font());
    }
    style->setPseudoKind(kind);
    blockStyle->addPseudoStyle(style);
    return style;
}

ComputedStyle* firstLineStyleForBlock(Frame* frame, Element* element)
{
    while (frame) {
        if (frame->isFrameBlockBox() && !endsFirstLineSearch(frame)) {
            FrameBlockBox* block = firstLineBlock(frame);
            return block ? blockPseudoStyle(block, ComputedStyle::FirstLine,
                       element ? element->computedStyle() : nullptr)
                         : nullptr;
        }
        if (frame->isAnonymous())
            return nullptr;
        if (frame->isInlineNonReplacedBox()) {
            frame = static_cast<InlineNonReplacedBox*>(frame)->origin();
            continue;
        }
        if (frame->isFrameInline()) {
            Element* inlineElement = elementOfFrame(frame);
            Frame* parent = frame->parent();
            ComputedStyle* inlineStyle = inlineElement ? inlineElement->computedStyle() : nullptr;
            if (!inlineElement || (parent && parent->node() == inlineElement)
                || (inlineStyle && inlineStyle->hasPseudoStyleRules(ComputedStyle::FirstLetter)))
                return nullptr;
            for (Frame* up = parent; up; up = up->parent()) {
                if (up->isFrameBlockBox() && up->node())
                    return blockPseudoStyle(static_cast<FrameBlockBox*>(up),
                        ComputedStyle::FirstLineInherited, inlineStyle);
            }
            return nullptr;
        }
        return nullptr;
    }
    return nullptr;
}

ComputedStyle* firstLineStyleFor(Frame* frame, Frame* block, Element* element)
{
    StyleResolver* resolver = nullptr;
    for (Frame* up = frame; up && !resolver; up = up->parent()) {
        if (Node* node = up->node())
            resolver = node->styleResolver();
    }
    if (!resolver) {
        if (Document* document = frame->document())
            resolver = document->styleResolver();
    }
    if (resolver && resolver->usesFirstLineRules()) {
        if (block && block->isFrameText())
            block = block->parent();
        if (ComputedStyle* style = firstLineStyleForBlock(block, element))
            return style;
    }
    return frame->style();
}

} // namespace Quendril
