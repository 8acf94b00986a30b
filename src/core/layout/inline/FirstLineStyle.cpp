/*
 * Finds the style that content on a first formatted line takes when ::first-line rules are in use.
 * firstLineStyleFor is the outer entry: it asks the style resolver whether such rules exist, then
 * hands over to firstLineStyleForBlock, which treats blocks and inline elements differently. Both
 * paths locate the block owning the rules with firstLineBlock and get its style from
 * blockPseudoStyle; an inline element then has its own values merged in. Built styles are cached
 * on the style they were built under, so a later query finds them there. Null means that no
 * first-line style applies, and firstLineStyleFor turns it into the frame's own style.
 */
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

    // Climbs from the frame's node to the nearest element, so a frame made for a text node answers
    // with the element around it. Null when the frame has no node or no element lies above it.
    Element* elementOfFrame(const Frame* frame)
    {
        Node* node = frame->node();
        while (node && !node->isElement())
            node = node->parentNode();
        return static_cast<Element*>(node);
    }

} // namespace

// Climbs from box towards the root for as long as box begins its parent, because only then do the
// two share a first line. With a div holding a p as its first child, the p answers if it has rules
// itself, otherwise the div is tried; a second p stops at the sibling test and gets null.
FrameBlockBox* firstLineBlock(Frame* box)
{
    while (box) {
        ComputedStyle* style = box->style();
        if (!box->isAnonymous() && !box->isFrameDocument() && style
            && style->hasPseudoStyleRules(ComputedStyle::FirstLine) && box->isFrameBlockBox())
            return static_cast<FrameBlockBox*>(box);
        Frame* parent = box->parent();
        // An inline-level box that is not one of the inline frame classes, such as an inline
        // block, may use its own rules, tested above, but does not take those of the blocks around
        // it.
        if (LayoutStyle::isInlineLevelDisplay(box->display()) && !box->isInlineBox()
            && !box->isFrameInline() && !box->isFrameText())
            return nullptr;
        if (box->isFloating() || box->isAbsolutelyPositioned() || !parent
            || !parent->isFrameBlockBox() || endsFirstLineSearch(parent))
            return nullptr;
        Frame* first = parent->firstChild();
        if (!first)
            return nullptr;
        // An anonymous first child that starts with white-space text is passed over, so white
        // space before the first real child does not cost that child its place on the parent's
        // first line.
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
    // Only the two first-line kinds use the caches below; every other kind is resolved by the
    // block's style directly.
    if (kind != ComputedStyle::FirstLine && kind != ComputedStyle::FirstLineInherited)
        return blockStyle->pseudoStyle(element, kind, parentStyle, nullptr, nullptr);
    if (!blockStyle->hasPseudoStyleRules(kind))
        return nullptr;
    ComputedStyle* origin = parentStyle ? parentStyle : blockStyle;
    // The cache depends on what the rules are laid over. Over the block's own style, the result is
    // one of the block's pseudo styles. Over another style, it is stored on that style under
    // blockStyle as key, since one block's rules can be combined with the styles of several nested
    // blocks.
    if (origin == blockStyle) {
        if (ComputedStyle* cached = blockStyle->cachedPseudoStyle(ComputedStyle::FirstLine))
            return cached;
    } else if (ComputedStyle* cached = origin->cachedFirstLineStyleUnder(blockStyle)) {
        return cached;
    }
    ComputedStyle* style = element->computePseudoElementStyle(ComputedStyle::FirstLine, origin, nullptr, nullptr);
    style->setPseudoKind(kind);
    if (origin == blockStyle)
        blockStyle->addPseudoStyle(style);
    else
        origin->addFirstLineStyleUnder(blockStyle, style);
    return style;
}

namespace {

    bool sameColor(const Color& a, const Color& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }

    // An inline element on the first line: the line's rules over the
    // element's own style. What the element only inherits from its block
    // (colour, font, line height) comes from the line, as the line wraps
    // the element; what it sets itself stays.
    ComputedStyle* inlineFirstLineStyle(FrameBlockBox* lineBlock, ComputedStyle* blockLine, ComputedStyle* around,
        ComputedStyle* inlineStyle)
    {
        ComputedStyle* blockStyle = lineBlock->style();
        if (ComputedStyle* cached = inlineStyle->cachedFirstLineStyleUnder(blockStyle))
            return cached;
        auto* element = static_cast<Element*>(lineBlock->node());
        ComputedStyle* style
            = element->computePseudoElementStyle(ComputedStyle::FirstLine, inlineStyle, nullptr, nullptr);
        // A value counts as the element's own when it differs from that of around, the style of
        // the enclosing block. If the block is black and the line blue, a black inline element
        // turns blue while a green one stays green.
        bool ownColor = !sameColor(inlineStyle->color(), around->color());
        style->setColor(ownColor ? inlineStyle->color() : blockLine->color());
        // The font is taken as a group: a difference in any of these five values keeps the
        // element's size, family and font together, so that parts of two fonts are not mixed.
        bool ownFont = !(inlineStyle->fontSize() == around->fontSize())
            || inlineStyle->fontFamily() != around->fontFamily() || inlineStyle->font() != around->font()
            || inlineStyle->fontWeight() != around->fontWeight() || inlineStyle->fontStyle() != around->fontStyle();
        ComputedStyle* fontSource = ownFont ? inlineStyle : blockLine;
        style->setFontSize(fontSource->fontSize());
        style->setFontFamily(fontSource->fontFamily());
        style->setFont(fontSource->font());
        bool ownLineHeight = !(inlineStyle->lineHeight() == around->lineHeight());
        style->setLineHeight(ownLineHeight ? inlineStyle->lineHeight() : blockLine->lineHeight());
        style->setPseudoKind(ComputedStyle::FirstLineInherited);
        inlineStyle->addFirstLineStyleUnder(blockStyle, style);
        return style;
    }

} // namespace

ComputedStyle* firstLineStyleForBlock(Frame* frame, Element* element)
{
    // Only the step from an inline box to its origin repeats the loop; every other path returns.
    while (frame) {
        if (frame->isFrameBlockBox() && !endsFirstLineSearch(frame)) {
            // The line's rules come from the block that owns the first
            // line; they apply over this block's own style.
            FrameBlockBox* block = firstLineBlock(frame);
            ComputedStyle* origin = element ? element->computedStyle() : frame->style();
            return block ? blockPseudoStyle(block, ComputedStyle::FirstLine, origin) : nullptr;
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
            // A frame whose parent belongs to the same element gets no style of its own here, and
            // neither does an element with ::first-letter rules.
            if (!inlineElement || !inlineStyle || (parent && parent->node() == inlineElement)
                || inlineStyle->hasPseudoStyleRules(ComputedStyle::FirstLetter))
                return nullptr;
            // The nearest block ancestor with a node decides alone. Anonymous blocks without a
            // node are passed over, and if that ancestor yields no line style the search does not
            // go on to outer ones.
            for (Frame* up = parent; up; up = up->parent()) {
                if (!up->isFrameBlockBox() || !up->node())
                    continue;
                FrameBlockBox* lineBlock = endsFirstLineSearch(up) ? nullptr : firstLineBlock(up);
                ComputedStyle* around = up->style();
                ComputedStyle* blockLine
                    = lineBlock && around ? blockPseudoStyle(lineBlock, ComputedStyle::FirstLine, around) : nullptr;
                return blockLine ? inlineFirstLineStyle(lineBlock, blockLine, around, inlineStyle) : nullptr;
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
    // The nearest node at or above the frame supplies the resolver, since an anonymous frame may
    // have no node; the document is the fallback. The frame itself must not be null.
    for (Frame* up = frame; up && !resolver; up = up->parent()) {
        if (Node* node = up->node())
            resolver = node->styleResolver();
    }
    if (!resolver) {
        if (Document* document = frame->document())
            resolver = document->styleResolver();
    }
    if (resolver && resolver->usesFirstLineRules()) {
        // A text frame cannot own a first line, so its tree parent stands in. A null block is
        // fine, as the lookup then answers null.
        if (block && block->isFrameText())
            block = block->treeParent();
        if (ComputedStyle* style = firstLineStyleForBlock(block, element))
            return style;
    }
    return frame->style();
}

} // namespace Quendril
