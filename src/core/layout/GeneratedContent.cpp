// Generated content of the frame tree builder: the frames of ::before and
// ::after with the items of their content list, ::first-letter, and list
// markers. Generated text nodes and markers name their pseudo element (or
// host) as parent but are never among its children, so scripts and DOM
// walks do not see them.
#include "core/layout/FrameTreeBuilder.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/Text.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameCounterText.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/FrameQuoteText.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/CounterStyle.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // A text node of generated content: the string, a style inheriting from
    // parentStyle, the parent pointer, outside every child list.
    Text* makeGeneratedTextNode(
        Node* parent, ComputedStyle* parentStyle, String* text, ComputedStyle* style = nullptr)
    {
        Document* document = parent->ownerDocument();
        Text* node = document->createTextNode(text);
        // With no style given, one is made from parentStyle with inline display. A given style is
        // used as it is, and parentStyle is then not read.
        if (!style)
            style = Frame::createAnonymousStyle(parentStyle, parent, ComputedStyle::Inline);
        node->setComputedStyle(style);
        node->computeStyle(nullptr, style, nullptr);
        node->setGeneratedContentParent(parent);
        // Callers make this node's frame themselves, so the marks that ask a build for one are
        // taken off.
        node->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);
        return node;
    }

    bool styleShowsMarker(const ComputedStyle& style, int32_t position)
    {
        // Position 0 is outside and 1 is inside, so a list item passes for at most one of the two
        // marker insertions.
        if (style.display() != ComputedStyle::ListItem || style.listStylePosition() != position)
            return false;
        // A style without shared data counts as disc and still shows a marker; a null type or the
        // none system shows nothing.
        CounterStyle* type = style.sharedData() ? style.listStyleType() : CounterStyle::disc();
        return type && type->system != CounterStyle::SystemNone;
    }

    // True for inside and outside markers. Counter text from a content list has the same frame
    // class, so the kind has to tell them apart.
    bool isListMarkerText(const Frame* frame)
    {
        return frame->isFrameCounterText()
            && static_cast<const FrameCounterText*>(frame)->kind()
            != FrameCounterText::CounterContent;
    }

} // namespace

// ::before and ::after are built from a pseudo element the host already has. ::first-letter makes
// its own and splits a text frame found in the tree, so the host's content must have its frames
// before that call.
void FrameTreeBuilder::buildPseudoElementFrames(Element* host, uint32_t kind)
{
    if (host->isPseudoElement())
        return;
    ComputedStyle* hostStyle = host->computedStyle();
    if (!hostStyle || !hostStyle->hasPseudoStyleRules(kind))
        return;
    if (kind == ComputedStyle::Before || kind == ComputedStyle::After) {
        PseudoElement* pseudo = host->pseudoElement(kind);
        if (!pseudo || !pseudo->parentNode())
            return;
        // This style only decides whether there is anything to build; buildContentItem reads the
        // pseudo element's own computed style instead.
        ComputedStyle* pseudoStyle
            = hostStyle->pseudoStyle(host, kind, hostStyle, nullptr, nullptr);
        if (!pseudoStyle || pseudoStyle->display() == ComputedStyle::DisplayNone
            || !LayoutStyle::content(*pseudoStyle))
            return;
        // The content list is a rare data record, so an own style without rare data has no items
        // to build.
        ComputedStyle* own = pseudo->computedStyle();
        if (own && own->rareDataCount())
            buildFrames(pseudo, true);
        return;
    }
    if (kind != ComputedStyle::FirstLetter)
        return;
    Frame* textFrame = firstLetterTextFrame(host);
    if (!textFrame)
        return;
    auto* pseudo = new PseudoElement(host, ComputedStyle::FirstLetter);
    Frame* parent = textFrame->treeParent();
    // The text frame's style is passed here, not the host's as for ::before, because the letter
    // may sit in a nested inline: in a p that starts with a b element, it follows the b.
    ComputedStyle* pseudoStyle
        = hostStyle->pseudoStyle(host, kind, textFrame->style(), nullptr, nullptr);
    // Nothing has been linked yet, so returning here leaves the text frame whole.
    if (!pseudoStyle || pseudoStyle->display() == ComputedStyle::DisplayNone)
        return;
    pseudo->setComputedStyle(pseudoStyle);
    pseudo->computeStyle(nullptr, pseudoStyle, nullptr);
    Frame* box = pseudoStyle->floating() != ComputedStyle::FloatNone
        ? static_cast<Frame*>(new FrameBlockBox(pseudo, nullptr))
        : static_cast<Frame*>(new FrameInline(pseudo, nullptr));
    pseudo->setFrame(box);
    // The old text frame stays linked until both new frames stand before it, as it marks the place
    // for each insertion.
    parent->insertChildBefore(box, textFrame);

    // The text is cut in two: for "Hello" with a first-letter length of 1, the letter box gets "H"
    // and the rest frame gets "ello". If the letter is the whole text, the rest is an empty string
    // and still gets a frame.
    String* text = static_cast<FrameText*>(textFrame)->text();
    size_t length = firstLetterLength(text);
    Text* letterNode = makeGeneratedTextNode(pseudo, pseudoStyle, text->substring(0, length));
    auto* letter = new FrameText(letterNode, nullptr);
    letterNode->setFrame(letter);
    box->appendChild(letter);

    Node* textNode = textFrame->node();
    // The rest keeps the style of the DOM text, so only the letter changes its look.
    Text* restNode
        = makeGeneratedTextNode(host, nullptr, text->substring(length, text->length() - length),
            textNode ? textNode->computedStyle() : textFrame->style());
    auto* rest = new FrameText(restNode, nullptr);
    restNode->setFrame(rest);
    parent->insertChildBefore(rest, textFrame);
    parent->removeChild(textFrame);
    // The DOM text keeps its frame, which remembers where it was.
    textFrame->setParent(parent);
}

Frame* FrameTreeBuilder::firstLetterTextFrame(Element* host)
{
    Frame* block = host->frame();
    // A grid container's first line is not its items'.
    if (!block || !block->isFrameBlockBox() || block->isFrameGridBox())
        return nullptr;
    // The frame after frame's subtree inside block.
    auto after = [block](Frame* frame) {
        Frame* next = nullptr;
        // Climbs until an ancestor has a next sibling: for a marker that is the last child of an
        // inner block, that is the inner block's sibling. Reaching block gives null, which ends
        // the search.
        for (Frame* up = frame; up && up != block && !next; up = up->treeParent())
            next = up->nextSibling();
        return next;
    };
    for (Frame* frame = block->firstChild(); frame;) {
        // A marker and what it holds are passed over, and so are the items
        // of a grid, which are not on the line the first letter opens.
        if (isListMarkerText(frame) || frame->isFrameGridBox()
            || (frame->node() && frame->node()->isPseudoElement()
                && static_cast<PseudoElement*>(frame->node())->pseudoKind() == 7)) {
            frame = after(frame);
            continue;
        }
        // Text with a first-letter length of 0 does not end the search; the walk goes on to the
        // next text frame.
        if (frame->isFrameText() && firstLetterLength(static_cast<FrameText*>(frame)->text()))
            return frame;
        frame = frame->traverseNext(block);
    }
    return nullptr;
}

void FrameTreeBuilder::buildContentItem(PseudoElement* pseudo, const ContentItem& item)
{
    ComputedStyle* pseudoStyle = pseudo->computedStyle();
    switch (item.kind) {
    case ContentItem::Text: {
        // For text the payload points to a String pointer, hence the extra dereference.
        Text* node
            = makeGeneratedTextNode(pseudo, pseudoStyle, *static_cast<String**>(item.payload));
        auto* frame = new FrameText(node, nullptr);
        node->setFrame(frame);
        insertFrame(m_parentBox, frame, node);
        break;
    }
    case ContentItem::Counter: {
        Text* node = makeGeneratedTextNode(pseudo, pseudoStyle, String::emptyString);
        auto* frame = new FrameCounterText(node, FrameCounterText::CounterContent);
        // The item is kept on the text node's style, not the pseudo element's, so each counter
        // text carries just its own item. The text itself stays empty until the pass after the
        // build.
        node->computedStyle()->ensureRecord<ContentData>(RareDataKind::Content)->items.append(item);
        node->setFrame(frame);
        insertFrame(m_parentBox, frame, node);
        m_hasCounters = true;
        break;
    }
    case LayoutStyle::kContentQuote: {
        Text* node = makeGeneratedTextNode(pseudo, pseudoStyle, String::emptyString);
        // Here the payload is the quote kind itself stored in the pointer, so it is converted and
        // must not be dereferenced.
        auto quoteKind = static_cast<int32_t>(reinterpret_cast<intptr_t>(item.payload));
        auto* frame = new FrameQuoteText(node, quoteKind);
        LayoutStyle::addContentQuote(*node->computedStyle(), quoteKind);
        node->setFrame(frame);
        insertFrame(m_parentBox, frame, node);
        m_hasQuotes = true;
        break;
    }
    default:
        break;
    }
}

PseudoElement* FrameTreeBuilder::createListMarker(Element* host, int32_t position)
{
    ComputedStyle* markerStyle
        = Frame::createAnonymousStyle(host->computedStyle(), host, ComputedStyle::InlineBlock);
    auto* marker = new PseudoElement(host, 7);
    marker->setComputedStyle(markerStyle);
    marker->computeStyle(nullptr, markerStyle, nullptr);
    marker->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);
    auto* box = new FrameBlockBox(marker, nullptr);
    marker->setFrame(box);

    // The text has a style apart from the marker box, so the white-space setting below does not
    // reach the box.
    ComputedStyle* textStyle
        = Frame::createAnonymousStyle(markerStyle, marker, ComputedStyle::Inline);
    textStyle->setWhiteSpace(2);
    Text* text = makeGeneratedTextNode(marker, markerStyle, String::emptyString, textStyle);
    // The position doubles as the counter text's kind; isListMarkerText later recognises the
    // marker by it.
    auto* counter = new FrameCounterText(text, position);
    text->setFrame(counter);
    box->appendChild(counter);
    return marker;
}

void FrameTreeBuilder::insertInsideListMarker(Element* host)
{
    ComputedStyle* style = host->computedStyle();
    if (!style || !styleShowsMarker(*style, 1) || !host->frame())
        return;
    PseudoElement* marker = createListMarker(host, FrameCounterText::InsideMarker);
    m_hasCounters = true;
    // An inside marker is inserted like other inline content, at the builder's current parent box,
    // which must therefore be the one for the host's content.
    insertFrame(m_parentBox, marker->frame(), marker);
}

void FrameTreeBuilder::insertOutsideListMarker(Element* host)
{
    ComputedStyle* style = host->computedStyle();
    Frame* hostFrame = host->frame();
    if (!style || !styleShowsMarker(*style, 0) || !hostFrame)
        return;
    PseudoElement* marker = createListMarker(host, FrameCounterText::OutsideMarker);
    // The marker takes no room on the line: its text hangs to the left of
    // the line start (the counters pass sets the text-indent).
    *marker->computedStyle()->ensureLength(RareDataKind::Width) = Length(0, Length::Fixed);
    m_hasCounters = true;
    Frame* box = marker->frame();
    // The search needs blocks that already have children, so the host's subtree must be built
    // first. In an li holding a p with text, the marker becomes the p's first child and shares its
    // first line.
    if (FrameBlockBox* container = findMarkerContainer(hostFrame)) {
        container->insertChildBefore(box, container->firstChild());
        return;
    }
    // No block has line content, as in an empty li, so the marker gets an anonymous block of its
    // own, placed first; this keeps an inline-level box from standing directly among block-level
    // children.
    FrameBlockBox* anonymous = createAnonymousBlockBox(hostFrame, host, ComputedStyle::Block);
    anonymous->appendChild(box);
    hostFrame->insertChildBefore(anonymous, hostFrame->firstChild());
}

FrameBlockBox* FrameTreeBuilder::findMarkerContainer(Frame* root)
{
    // The walk starts with root itself, so an li with direct inline content is its own container.
    for (Frame* frame = root; frame; frame = frame->traverseNext(root)) {
        // A block without children has no line to hang the marker on, so the search moves on to a
        // later one.
        if (frame->isAbsolutelyPositioned() || !frame->isFrameBlockBox() || !frame->firstChild())
            continue;
        auto* block = static_cast<FrameBlockBox*>(frame);
        if (!block->childrenAreBlockLevel())
            return block;
    }
    return nullptr;
}

} // namespace Quendril
