// The SVG frame-tree builder: the frames of an svg element and of the SVG
// subtree below it, one frame per rendered SVG element of the class that
// belongs to the element, linked in DOM order below the svg element's frame.
// The layout core's builder hands every outer svg element here; from there
// the walk is this file's own. Rebuilding is incremental: an element marked
// needs-frame-rebuild is made again with everything below it, and an
// element marked descendant-needs-frame-rebuild only has its children
// visited.
#include "core/dom/Element.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/svg/FrameSVGBox.h"
#include "core/layout/svg/FrameSVGContentBoxes.h"
#include "core/layout/svg/FrameSVGResourceBoxes.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/layout/svg/FrameSVGShapes.h"
#include "core/style/BackgroundLayerList.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/Text.h"
#include "core/dom/Document.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "core/svg/SVGElement.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

// A positioned tspan: its style has an x or a y.
bool svgIsPositionedTSpan(const Node* node)
{
    if (!node->isSVGElement() || !static_cast<const Element*>(node)->isSVGTSpanElement())
        return false;
    ComputedStyle* style = node->computedStyle();
    return style
        && (style->svgGeometry(RareDataKind::X).type() != Length::Auto
            || style->svgGeometry(RareDataKind::Y).type() != Length::Auto);
}

// The style of a text's anonymous block: inherited from the element, a
// block that never wraps.
ComputedStyle* svgTextBlockStyle(Element* element)
{
    ComputedStyle* style = Frame::createAnonymousStyle(element->computedStyle(), element, ComputedStyle::Block);
    style->setWhiteSpace(1);
    return style;
}

// Appends a run of text to block: a detached text node of the element's
// document whose style takes the block's, coloured with the fill.
void svgAppendTextRun(FrameBlockBox* block, Element* element, String* text)
{
    ComputedStyle* blockStyle = block->style();
    ComputedStyle* runStyle = Frame::createAnonymousStyle(blockStyle, element, ComputedStyle::Inline);
    const SVGPaint* fill = blockStyle ? blockStyle->fill() : nullptr;
    Color color = ComputedStyle::opaqueBlackPaint()->color;
    if (fill && fill->kind == SVGPaint::CurrentColor)
        color = blockStyle->color();
    else if (fill)
        color = fill->color;
    if (fill && blockStyle)
        color.alpha = static_cast<uint8_t>(static_cast<float>(color.alpha) * std::clamp(blockStyle->fillOpacity(), 0.0f, 1.0f));
    runStyle->setColor(color);
    Text* node = element->ownerDocument()->createTextNode(text ? text : String::emptyString);
    node->setComputedStyle(runStyle);
    node->computeStyle(nullptr, runStyle, nullptr);
    node->setGeneratedContentParent(element);
    node->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);
    auto* run = new FrameText(node, nullptr);
    node->setFrame(run);
    block->appendChild(run);
}

FrameBlockBox* svgAppendTextBlock(FrameSVGTextBox* frame, Element* element)
{
    auto* block = new FrameBlockBox(nullptr, svgTextBlockStyle(element));
    frame->appendChild(block);
    return block;
}

// A new frame of the element's class; null for elements that SVG does not
// render (gradients, stops, markers, scripts, styles, titles, ...). Text
// and tspan frames get their blocks of runs in svgBuildTextStructure.
Frame* svgCreateFrame(Element* element)
{
    if (element->isSVGSVGElement())
        return new FrameSVGSVGBox(element, nullptr);
    if (element->isSVGRectElement())
        return new FrameSVGRectBox(element);
    // An a element has no class of its own; it groups like g.
    if (element->isSVGGElement() || element->isSVGSwitchElement() || isSVGAnchorElement(element))
        return new FrameSVGBox(element);
    if (element->isSVGPathElement())
        return new FrameSVGPathBox(element);
    if (element->isSVGPolygonElement())
        return new FrameSVGPolygonBox(element);
    if (element->isSVGPolylineElement())
        return new FrameSVGPolylineBox(element);
    if (element->isSVGCircleElement())
        return new FrameSVGCircleBox(element);
    if (element->isSVGEllipseElement())
        return new FrameSVGEllipseBox(element);
    if (element->isSVGLineElement())
        return new FrameSVGLineBox(element);
    if (element->isSVGDefsElement() || element->isSVGAnimateElement() || isSVGPatternElement(element))
        return new FrameSVGInvisibleBox(element);
    if (element->isSVGClipPathElement())
        return new FrameSVGClipPathBox(element);
    if (element->isSVGUseElement())
        return new FrameSVGUseBox(element);
    if (element->isSVGImageElement())
        return new FrameSVGImageBox(element);
    if (element->isSVGTextElement() || element->isSVGTSpanElement())
        return new FrameSVGTextBox(element);
    if (element->isSVGMaskElement())
        return new FrameSVGMaskBox(element);
    return nullptr;
}

// Whether the element's SVG children get frames.
bool svgBuildsChildFrames(const Element* element)
{
    return element->isSVGSVGElement() || element->isSVGGElement() || element->isSVGDefsElement()
        || element->isSVGClipPathElement() || element->isSVGMaskElement() || element->isSVGSwitchElement()
        || element->isSVGAnimateElement() || element->isSVGUseElement() || isSVGAnchorElement(element)
        || isSVGPatternElement(element);
}

Element* svgPreviousElementSibling(Node* node)
{
    for (Node* sibling = node->previousSibling(); sibling; sibling = sibling->previousSibling()) {
        if (sibling->isElement())
            return static_cast<Element*>(sibling);
    }
    return nullptr;
}

// Links frame below parent where DOM order puts it: after the frame of the
// nearest earlier sibling element that has one in parent, else first.
void svgLinkInDOMOrder(Frame* parent, Frame* frame, Element* element)
{
    Frame* reference = parent->firstChild();
    for (Element* sibling = svgPreviousElementSibling(element); sibling; sibling = svgPreviousElementSibling(sibling)) {
        Frame* siblingFrame = sibling->frame();
        if (siblingFrame && siblingFrame->parent() == parent) {
            reference = siblingFrame->nextSibling();
            break;
        }
    }
    parent->insertChildBefore(frame, reference);
}

void svgVisitChildren(Element* element, Frame* frame, bool rebuild)
{
    // A use element shows the copy in its shadow root, never its own
    // children.
    Node* first = element->firstChild();
    if (element->isSVGUseElement()) {
        ShadowRoot* root = element->shadowRoot();
        first = root ? root->firstChild() : nullptr;
    }
    for (Node* child = first; child; child = child->nextSibling()) {
        if (child->isSVGElement())
            FrameTreeBuilder::buildSVGFrameTree(static_cast<Element*>(child), frame, rebuild);
    }
}

// The runs of a text element (positioned tspans get frames of their own
// after the block), or the one run of a tspan.
void svgBuildTextStructure(Element* element, FrameSVGTextBox* frame)
{
    FrameBlockBox* block = svgAppendTextBlock(frame, element);
    if (element->isSVGTSpanElement()) {
        svgAppendTextRun(block, element, element->textContent());
        return;
    }
    for (Node* child = element->firstChild(); child; child = child->nextSibling()) {
        if (svgIsPositionedTSpan(child)) {
            if (Frame* tspan = FrameTreeBuilder::buildSVGFrameTree(static_cast<Element*>(child), nullptr, true))
                frame->appendChild(tspan);
            continue;
        }
        if (child->isText() || child->isElement())
            svgAppendTextRun(block, element, child->textContent());
    }
}

} // namespace

Frame* FrameTreeBuilder::buildSVGFrameTree(Element* element, Frame* parentFrame, bool rebuild)
{
    ComputedStyle* style = element->computedStyle();
    if (!style || style->display() == ComputedStyle::DisplayNone) {
        if (Frame* old = element->frame()) {
            if (parentFrame && old->parent() == parentFrame)
                parentFrame->removeChild(old);
        }
        clearFrames(element);
        element->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);
        return nullptr;
    }
    rebuild = rebuild || element->hasFlag(Node::NeedsFrameRebuild);
    if (rebuild) {
        if (Frame* old = element->frame()) {
            // A frame still linked below the parent would be painted twice.
            if (Frame* oldParent = old->parent(); oldParent && oldParent == parentFrame)
                oldParent->removeChild(old);
            clearFrames(element);
        }
        Frame* frame = svgCreateFrame(element);
        if (frame && frame->isFrameSVGBox() && (element->isSVGTextElement() || element->isSVGTSpanElement()))
            svgBuildTextStructure(element, static_cast<FrameSVGTextBox*>(frame));
        auto* box = frame && frame->isFrameSVGBox() ? static_cast<FrameSVGBox*>(frame) : nullptr;
        String* clipPath = style->clipPathURL();
        if (clipPath && clipPath->length()) {
            // Resolves and caches the target for painting.
            static_cast<SVGElement*>(element)->clipPathElement();
            if (box)
                box->setHasClipPath(true);
        }
        BackgroundLayerList* masks = style->maskLayers();
        if (box && masks && masks->layerCount() && masks->image(0))
            box->setHasMask(true);
        element->clearFlag(Node::NeedsFrameRebuild);
        if (frame) {
            // An svg inside SVG content is placed by its x and y, in a group
            // as directly in another svg.
            if (frame->isFrameSVGSVGBox() && parentFrame
                && (parentFrame->isFrameSVGSVGBox() || parentFrame->isFrameSVGBox()))
                static_cast<FrameSVGSVGBox*>(frame)->setNested(true);
            if (parentFrame)
                svgLinkInDOMOrder(parentFrame, frame, element);
            element->setFrame(frame);
            if (svgBuildsChildFrames(element))
                svgVisitChildren(element, frame, true);
            element->clearFlag(Node::DescendantNeedsFrameRebuild);
            return frame;
        }
        rebuild = false;
    }
    Frame* frame = element->frame();
    if (frame && svgBuildsChildFrames(element) && (rebuild || element->hasFlag(Node::DescendantNeedsFrameRebuild)))
        svgVisitChildren(element, frame, rebuild);
    element->clearFlag(Node::DescendantNeedsFrameRebuild);
    return frame;
}

} // namespace Quendril
