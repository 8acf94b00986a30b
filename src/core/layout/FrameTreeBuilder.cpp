// The walk of the frame tree builder: buildTree, buildFrames, createFrame,
// the block-in-inline split, and the DOM-side operations (rebuild roots,
// unlinking, clearing). Insertion is in FrameInsertion.cpp, generated
// content in GeneratedContent.cpp, the counters and quotes pass in
// CounterContext.cpp.
#include "core/layout/FrameTreeBuilder.h"

#include "core/dom/CharacterData.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/FormControlAttributes.h"
#include "core/layout/CounterContext.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameFieldSetBox.h"
#include "core/layout/flex/FrameFlexibleBox.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/replaced/FormControlText.h"
#include "core/layout/replaced/FrameButtonBox.h"
#include "core/layout/replaced/FrameInputBox.h"
#include "core/layout/replaced/FrameReplacedEmbeds.h"
#include "core/layout/replaced/FrameReplacedImage.h"
#include "core/layout/replaced/FrameSelectBox.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCaptionBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/page/WebView.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    Element* frameTreeParentElement(const Node* node)
    {
        Node* parent = node->parentForFrameTree();
        return parent && parent->isElement() ? static_cast<Element*>(parent) : nullptr;
    }

    // An option shows its label (its label attribute, else its text) as
    // generated text; its text children make no frames of their own.
    void updateOptionLabel(FrameBlockBox* box, Element* option)
    {
        String* label = FormControlAttributes::optionLabel(option);
        if (label->isEmpty())
            FormControlText::remove(box);
        else
            FormControlText::replace(box, option, label);
    }

    bool isInputOfTypeHidden(Node* node)
    {
        if (!node->isHTMLInputElement())
            return false;
        String* type = static_cast<Element*>(node)->getAttribute("type");
        return type && type->equalsWithoutCase("hidden");
    }

} // namespace

FrameTreeBuilder::FrameTreeBuilder(FrameBlockBox* parentBox) { setParentBox(parentBox); }

void FrameTreeBuilder::setParentBox(FrameBlockBox* box)
{
    m_parentBox = box;
    m_parentIsFlex = box && box->isFrameFlexibleBox();
    m_parentIsGrid = box && box->isFrameGridBox();
}

void FrameTreeBuilder::buildTree(Document* document)
{
    auto* documentFrame = static_cast<FrameDocument*>(document->frame());
    if (!documentFrame || !documentFrame->isFrameDocument())
        return;
    Element* root = document->documentElement();
    bool madeCounters = false;
    bool madeQuotes = false;
    if (root && root->computedStyle()
        && root->computedStyle()->display() != ComputedStyle::DisplayNone) {
        FrameTreeBuilder builder(documentFrame);
        builder.buildFrames(root, false);
        madeCounters = builder.hasCounters();
        madeQuotes = builder.hasQuotes();
    }
    if (root)
        root->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);
    document->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);

    bool countersDirty = documentFrame->countersDirty();
    documentFrame->setCountersDirty(false);
    bool quotesDirty = false;
    if (!countersDirty) {
        quotesDirty = documentFrame->quotesDirty();
        documentFrame->setQuotesDirty(false);
    }
    if (!countersDirty && !quotesDirty && !madeCounters && !madeQuotes)
        return;
    CounterContext context;
    uint64_t quoteDepth = 0;
    CounterContext::updateCountersAndQuotes(documentFrame, context, quoteDepth);
}

void FrameTreeBuilder::markContainersForLayout(Frame* frame)
{
    // The blocks whose lines or children take the new frame, up to the
    // block being built, lay out again: none may keep its lines.
    for (Frame* up = frame->parent(); up; up = up->parent()) {
        if (up->isFrameBlockBox())
            up->setFlag(Frame::NeedsLayout);
        if (up == m_parentBox)
            break;
    }
    if (m_parentBox)
        m_parentBox->setFlag(Frame::NeedsLayout);
}

Frame* FrameTreeBuilder::buildFrames(Node* node, bool force)
{
    bool wasInInline = m_inInline;
    ComputedStyle* nodeStyle = node->computedStyle();
    if ((m_parentIsFlex || m_parentIsGrid) && !node->isCharacterData() && nodeStyle
        && node->isElement())
        nodeStyle->adjustDisplayIfNeeded(static_cast<Element*>(node), true);

    Frame* frame = nullptr;
    bool rebuild = false;
    if (node->hasFlag(Node::KeepsFramesThroughRebuild)) {
        // Kept through its parent's rebuild: linked in again where it
        // belongs, unless the walk makes everything anew or it now stands
        // inside an inline.
        node->clearFlag(Node::KeepsFramesThroughRebuild);
        Frame* kept = node->frame();
        if (force || m_inInline || !kept) {
            clearFrames(node);
            node->setFlag(Node::NeedsFrameRebuild);
        } else {
            if (Frame* old = kept->parent())
                old->removeChild(kept);
            insertFrame(m_parentBox, kept, node);
            markContainersForLayout(kept);
        }
    }
    if (!force && !node->hasFlag(Node::NeedsFrameRebuild)) {
        frame = node->frame();
        if (!frame)
            return nullptr;
        // An svg element's subtree is the SVG builder's: a marked
        // descendant is rebuilt there, and the svg frame lays out again.
        if (frame->isFrameSVGSVGBox() && node->hasFlag(Node::DescendantNeedsFrameRebuild)) {
            buildSVGFrameTree(static_cast<Element*>(node), nullptr, false);
            for (Frame* up = frame; up; up = up->parent())
                up->setFlag(Frame::NeedsLayout);
        }
        if (frame->isFrameInputBox()) {
            if (node->hasFlag(Node::DescendantNeedsFrameRebuild))
                static_cast<FrameInputBox*>(frame)->updateShownText();
            node->clearFlag(Node::DescendantNeedsFrameRebuild);
        }
        // A rebuild root makes its generated content again along with its
        // children: unlinking them took its markers and pseudo frames too.
        if (frame->hasFlag(Frame::RebuildsGeneratedContent)) {
            frame->clearFlag(Frame::RebuildsGeneratedContent);
            rebuild = true;
        }
    } else {
        rebuild = true;
        if (node->frame())
            clearFrames(node);
        if (node->hasFlag(Node::NeedsFrameRebuild))
            force = true;
        frame = createFrame(node, force);
        if (!frame) {
            // The parent lays out again without the frame. An inline's
            // lines are laid out by the block around it, which is marked
            // instead: nothing lays an inline out to clear its mark.
            if (Element* parent = frameTreeParentElement(node)) {
                Frame* marked = parent->frame();
                while (marked && marked->isFrameInline() && marked->parent())
                    marked = marked->parent();
                if (marked)
                    marked->setFlag(Frame::NeedsLayout);
            }
            return nullptr;
        }
        // A text node's frame is given to it once inserted: white space the
        // insertion drops (between blocks, in tables) keeps no frame. Such a
        // node answers as one without a frame: a later change rebuilds it
        // through its parent.
        bool textFrame = frame->isFrameText() && node->isCharacterData();
        if (!textFrame)
            node->setFrame(frame);
        node->clearFlag(Node::NeedsFrameRebuild);
        if (frame->isInFlow() && LayoutStyle::isBlockLevelDisplay(frame->display())
            && !frame->isTablePart() && m_inInline)
            splitInlinesAroundBlock(frame, node);
        if (!frame->parent()) {
            insertFrame(m_parentBox, frame, node);
            markContainersForLayout(frame);
            if (frame->isFrameText() && frame->style() && frame->style()->textTransform()
                && node->isCharacterData())
                static_cast<FrameText*>(frame)->applyTextTransform(
                    static_cast<CharacterData*>(node)->data());
        }
        if (textFrame && frame->parent())
            node->setFrame(frame);
        if (textFrame && !frame->parent()) {
            // Nothing refers to the dropped frame: its block goes back to
            // the collector at once instead of waiting as garbage (a page
            // of blocks drops one per newline between them).
            delete frame;
            return nullptr;
        }
    }
    if (!frame->parent())
        return nullptr;

    bool isBeforeOrAfter = node->isPseudoElement()
        && (static_cast<PseudoElement*>(node)->pseudoKind() == ComputedStyle::Before
            || static_cast<PseudoElement*>(node)->pseudoKind() == ComputedStyle::After);
    bool noChildWalk = frame->isFrameReplaced() || frame->isFrameLineBreak()
        || frame->isFrameInputBox() || frame->isFrameText() || frame->isFrameOptionBox()
        || (frame->isFrameTableColBox() && frame->display() == ComputedStyle::TableColumn)
        || isBeforeOrAfter;

    Frame* tableContext = nullptr;
    // A text frame standing on a line has the line as its parent.
    Frame* parent = frame->isFrameText() ? frame->treeParent() : frame->parent();
    if (parent->isAnonymous() && (parent->isTablePart() || parent->isFrameTableBox())) {
        tableContext = parent;
    } else if (parent->isAnonymous() && parent->isFrameBlockBox()
        && !parent->isFrameTableObjectBox()) {
        Frame* grandparent = parent->parent();
        if (grandparent && grandparent->isAnonymous() && grandparent->isFrameTableCellBox())
            tableContext = grandparent;
    }
    FrameBlockBox* rememberedParentBox = m_parentBox;
    m_anonymousTableContext = nullptr;

    if (frame->isFrameBlockBox())
        setParentBox(static_cast<FrameBlockBox*>(frame));
    // Only open inline elements are looked up (the parent of a frame being
    // inserted, the ancestors a block splits): the entry goes when the
    // element's frames are built, so the map holds the inline nesting, not
    // every inline element of the page.
    bool ownsInlineEntry = false;
    if (frame->isFrameInline()) {
        m_inInline = true;
        if (node->isElement())
            ownsInlineEntry = m_inlineFrames.emplace(static_cast<Element*>(node), frame).second;
    } else {
        m_inInline = false;
    }

    Element* element = node->isElement() ? static_cast<Element*>(node) : nullptr;
    if (rebuild && element) {
        insertInsideListMarker(element);
        buildPseudoElementFrames(element, ComputedStyle::Before);
    }

    if (frame->isFrameInputBox() && rebuild)
        static_cast<FrameInputBox*>(frame)->updateShownText();
    if (frame->isFrameOptionBox()) {
        if (rebuild || node->hasFlag(Node::DescendantNeedsFrameRebuild))
            updateOptionLabel(static_cast<FrameBlockBox*>(frame), static_cast<Element*>(node));
        for (Node* child = node->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree()) {
            if (!child->isText())
                buildFrames(child, force);
        }
        node->clearFlag(Node::DescendantNeedsFrameRebuild);
    }

    if (!noChildWalk && (force || node->hasFlag(Node::DescendantNeedsFrameRebuild))) {
        if (frame->isFrameDocument() || frame->hasFlag(Frame::EstablishesBlockFormattingContext)) {
            frame->setFlag(Frame::NeedsLayout);
            if (frame->isFrameTableCellBox() || frame->isFrameTableCaptionBox()) {
                for (Frame* up = frame->parent(); up; up = up->parent()) {
                    if (up->isFrameTableBox()) {
                        up->setFlag(Frame::NeedsLayout);
                        break;
                    }
                }
            }
        }
        for (Node* child = node->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree())
            buildFrames(child, force);
        // The shadow root's mark and the host's own: a host whose mark stayed
        // set would have its children walked in every later build.
        if (element && element->shadowRoot())
            element->shadowRoot()->clearFlag(Node::DescendantNeedsFrameRebuild);
        node->clearFlag(Node::DescendantNeedsFrameRebuild);
    } else if (isBeforeOrAfter) {
        if (const ContentData* content
            = node->computedStyle() ? LayoutStyle::content(*node->computedStyle()) : nullptr) {
            for (uint64_t i = 0; i < content->items.size(); ++i)
                buildContentItem(static_cast<PseudoElement*>(node), content->items[i]);
        }
    }

    if (rebuild && element)
        buildPseudoElementFrames(element, ComputedStyle::After);
    if (tableContext)
        m_anonymousTableContext = tableContext;
    if (frame->isFrameBlockBox())
        setParentBox(rememberedParentBox);
    attachContinuations(node);
    m_inInline = wasInInline;
    if (rebuild && element) {
        buildPseudoElementFrames(element, ComputedStyle::FirstLetter);
        insertOutsideListMarker(element);
    }
    if (ownsInlineEntry)
        m_inlineFrames.erase(static_cast<Element*>(node));
    return frame;
}

void FrameTreeBuilder::splitInlinesAroundBlock(Frame* block, Node* node)
{
    block->setFlag(Frame::IsBlockInsideInline);
    Element* parentElement = frameTreeParentElement(node);
    Frame* containingBlock = parentElement ? parentElement->frame() : nullptr;
    while (
        containingBlock && (containingBlock->isAnonymous() || !containingBlock->isFrameBlockBox()))
        containingBlock = containingBlock->parent();

    Frame* outermost = nullptr;
    for (Element* ancestor = parentElement; ancestor; ancestor = frameTreeParentElement(ancestor)) {
        Frame* ancestorFrame = ancestor->frame();
        if (ancestorFrame && ancestorFrame->isFrameBlockBox())
            break;
        auto entry = m_inlineFrames.find(ancestor);
        if (entry == m_inlineFrames.end())
            continue;
        Frame* previous = entry->second;
        auto* continuation = new FrameInline(ancestor, nullptr);
        ComputedStyle* style = ancestor->computedStyle();
        if (!style || !LayoutStyle::decorationBreakClones(*style)) {
            continuation->setFlag(
                Frame::LeftEdgesRemoved, previous->hasFlag(Frame::LeftEdgesRemoved));
            continuation->setFlag(
                Frame::RightEdgesRemoved, previous->hasFlag(Frame::RightEdgesRemoved));
            if (style && style->direction()) {
                previous->setFlag(Frame::LeftEdgesRemoved);
                continuation->setFlag(Frame::RightEdgesRemoved);
            } else {
                continuation->setFlag(Frame::LeftEdgesRemoved);
                previous->setFlag(Frame::RightEdgesRemoved);
            }
        }
        if (outermost)
            continuation->appendChild(outermost);
        outermost = continuation;
        entry->second = continuation;
    }
    if (outermost)
        m_continuations[node] = outermost;
    if (containingBlock)
        setParentBox(static_cast<FrameBlockBox*>(containingBlock));
    m_inInline = false;
}

void FrameTreeBuilder::attachContinuations(Node* node)
{
    auto entry = m_continuations.find(node);
    if (entry == m_continuations.end())
        return;
    Frame* outermost = entry->second;
    m_continuations.erase(entry);
    FrameBlockBox* anonymous = createAnonymousBlockBox(m_parentBox, node, ComputedStyle::Block);
    insertFrame(m_parentBox, anonymous, node);
    anonymous->appendChild(outermost);
}

Frame* FrameTreeBuilder::createFrame(Node* node, bool force)
{
    (void)force;
    ComputedStyle* style = node->computedStyle();
    uint32_t display = style ? style->display() : static_cast<uint32_t>(ComputedStyle::DisplayNone);
    if (display == ComputedStyle::DisplayNone) {
        node->clearFlag(Node::NeedsFrameRebuild);
        clearFrames(node);
        return nullptr;
    }
    if (LayoutStyle::isTableDisplay(display) && style->visibility() == 2)
        return nullptr;
    // An svg element outside SVG content starts an SVG subtree, which the
    // SVG builder makes whole; other SVG elements render only inside one.
    if (node->isSVGElement()) {
        if (!node->isSVGSVGElement())
            return nullptr;
        return buildSVGFrameTree(static_cast<Element*>(node), nullptr, true);
    }
    if (node->isHTMLCanvasElement())
        return new FrameReplacedCanvas(node, nullptr);
    if (node->isHTMLImageElement())
        return new FrameReplacedImage(node, nullptr);
    if (node->isHTMLIFrameElement()) {
        Frame* frame = new FrameReplacedIFrame(node, nullptr);
        frame->Frame::updateFlagsFromStyle();
        frame->setFlag(Frame::EstablishesStackingContext);
        return frame;
    }
    if (node->isHTMLObjectElement())
        return new FrameReplacedObject(node, nullptr);
    if (node->isHTMLBRElement())
        return new FrameLineBreak(node, nullptr);
    if (node->isHTMLSelectElement())
        return new FrameSelectBox(node, nullptr);
    if (node->isHTMLOptGroupElement())
        return new FrameOptGroupBox(node, nullptr);
    if (node->isHTMLOptionElement())
        return new FrameOptionBox(node, nullptr);
    switch (display) {
    case ComputedStyle::WebkitBox:
    case ComputedStyle::WebkitInlineBox:
    case ComputedStyle::Flex:
    case ComputedStyle::InlineFlex:
        return new FrameFlexibleBox(node, nullptr);
    case ComputedStyle::Grid:
    case ComputedStyle::InlineGrid:
        return new FrameGridBox(node, nullptr);
    case ComputedStyle::Table:
    case ComputedStyle::InlineTable:
        return new FrameTableBox(node, nullptr);
    case ComputedStyle::TableCaption:
        return new FrameTableCaptionBox(node, nullptr);
    case ComputedStyle::TableRowGroup:
    case ComputedStyle::TableHeaderGroup:
    case ComputedStyle::TableFooterGroup:
        return new FrameTableSectionBox(node, nullptr);
    case ComputedStyle::TableRow:
        return new FrameTableRowBox(node, nullptr);
    case ComputedStyle::TableColumnGroup:
    case ComputedStyle::TableColumn:
        return new FrameTableColBox(node, nullptr);
    case ComputedStyle::TableCell:
        return new FrameTableCellBox(node, nullptr);
    default:
        break;
    }
    if (node->isHTMLButtonElement())
        return new FrameButtonBox(node, nullptr);
    if (node->isHTMLInputElement() || node->isHTMLTextAreaElement()) {
        if (isInputOfTypeHidden(node))
            return nullptr;
        return new FrameInputBox(node, nullptr);
    }
    if (display == ComputedStyle::Block || display == ComputedStyle::ListItem
        || display == ComputedStyle::InlineBlock)
        return node->isHTMLFieldSetElement() ? new FrameFieldSetBox(node, nullptr) : new FrameBlockBox(node, nullptr);
    if (display != ComputedStyle::Inline && display != ComputedStyle::InlineListItem)
        RELEASE_ASSERT_NOT_REACHED();
    if (node->isText()) {
        if (Document* document = node->ownerDocument()) {
            if (WebView* view = document->webView())
                view->setNeedsRendering();
        }
        return new FrameText(node, nullptr);
    }
    if (node->isComment()) {
        clearFrames(node);
        return nullptr;
    }
    return new FrameInline(node, nullptr);
}

void FrameTreeBuilder::clearFrames(Node* node)
{
    if (!node->frame())
        return;
    node->setFrame(nullptr);
    for (Node* child = node->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree())
        clearFrames(child);
}

namespace {

// Whether a child's frames may stay through the rebuild of root's
// children: a plain in-flow block of a plain block container, standing
// right below it (or in an anonymous block of it), or a plain block item of
// a flex container. Its place among the new children and its layout are
// worked out again; what is inside stays.
bool mayKeepChildFrames(const Frame& root, Node& child)
{
    bool flexRoot = root.frameClass() == FrameClass::FrameFlexibleBox;
    if ((root.frameClass() != FrameClass::FrameBlockBox && !flexRoot) || root.isAnonymous() || !child.isElement()
        || child.hasFlag(Node::NeedsFrameRebuild) || child.parentForFrameTree() != root.node()
        || !root.node()->isElement() || static_cast<Element*>(root.node())->shadowRoot())
        return false;
    // The root's first letter and list marker are made again with its
    // children, and may sit inside the first of them.
    ComputedStyle* rootStyle = root.style();
    if (!rootStyle || rootStyle->hasPseudoStyleRules(ComputedStyle::FirstLetter)
        || rootStyle->display() == ComputedStyle::ListItem)
        return false;
    Frame* frame = child.frame();
    if (!frame || frame->frameClass() != FrameClass::FrameBlockBox || frame->isAnonymous()
        || frame->hasFlag(Frame::IsBlockInsideInline) || frame->hasFlag(Frame::IsFlexItem) != flexRoot
        || frame->hasFlag(Frame::IsGridItem) || frame->isFloating() || frame->isAbsolutelyPositioned())
        return false;
    ComputedStyle* style = frame->style();
    if (!style || style != child.computedStyle() || style->originalDisplay() != ComputedStyle::Block)
        return false;
    Frame* parent = frame->parent();
    return parent && (parent == &root || (parent->isAnonymous() && parent->parent() == &root));
}

} // namespace

void FrameTreeBuilder::rebuildChildFrames(Frame* root)
{
    Node* node = root->node();
    bool keptAny = false;
    for (Node* child = node ? node->firstChildForFrameTree() : nullptr; child; child = child->nextSiblingForFrameTree()) {
        if (mayKeepChildFrames(*root, *child)) {
            child->setFlag(Node::KeepsFramesThroughRebuild);
            keptAny = true;
        }
    }
    while (Frame* child = root->firstChild())
        root->removeChild(child);
    root->setFlag(Frame::RebuildsGeneratedContent | Frame::NeedsLayout);
    if (!node)
        return;
    for (Node* child = node->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree()) {
        if (child->hasFlag(Node::KeepsFramesThroughRebuild))
            continue;
        child->setFlag(Node::NeedsFrameRebuild);
        clearFrames(child);
    }
    // Counters and quotes inside a kept subtree may follow a new child:
    // they are counted again after the build. The frames made anew have no
    // record of where they were painted: the root's whole area is painted
    // again, which covers their old places.
    if (keptAny) {
        root->setFlag(Frame::NeedsRepaint);
        if (Document* document = node->document()) {
            Frame* top = document->frame();
            if (top && top->isFrameDocument())
                static_cast<FrameDocument*>(top)->setCountersDirty(true);
        }
    }
    for (Node* up = node; up; up = up->parentForFrameTree())
        up->setFlag(Node::DescendantNeedsFrameRebuild);
    for (Frame* frame = root; frame; frame = frame->parent()) {
        uint32_t display = frame->display();
        if (frame->hasFlag(Frame::EstablishesBlockFormattingContext)
            || LayoutStyle::isFlexOrGridContainerDisplay(display) || frame->isFrameDocument()) {
            bool already = frame->hasFlag(Frame::NeedsLayout);
            frame->setFlag(Frame::NeedsLayout);
            if (already)
                break;
        }
    }
}

Frame* FrameTreeBuilder::findRebuildRoot(Frame* frame)
{
    // Up the frame tree, not the layout: a box placed on a line has the
    // line box or an inline fragment as its parent, which would be taken
    // for the block and leave the block's own children in place.
    for (; frame; frame = frame->treeParent()) {
        if (frame->isAnonymous() || frame->hasFlag(Frame::IsBlockInsideInline))
            continue;
        if (frame->isFrameTableCellBox() || frame->isFrameInputBox() || frame->isFrameSVGBox()
            || frame->isFrameSVGSVGBox())
            return frame;
        if (frame->isFrameDocument())
            return nullptr;
        ComputedStyle* style = frame->style();
        if (!style)
            continue;
        uint32_t original = style->originalDisplay();
        if (original == ComputedStyle::Block || original == ComputedStyle::ListItem
            || original == ComputedStyle::Table
            || (original >= ComputedStyle::TableRowGroup && original <= ComputedStyle::TableCaption)
            || LayoutStyle::isFlexOrGridContainerDisplay(original))
            return frame;
    }
    return nullptr;
}

} // namespace Quendril
