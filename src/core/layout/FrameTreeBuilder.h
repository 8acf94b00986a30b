// Turns the styled DOM of a document into its frame tree, and keeps the tree
// up to date incrementally: the DOM marks nodes (needsFrame: make the frame
// and everything below again; childNeedsFrame: walk the children) and
// unlinks the children of a rebuild root; the next build makes frames for
// marked nodes and reuses every other frame. The insertion rules add the
// anonymous boxes the box model needs; generated content (::before, ::after,
// ::first-letter, list markers) is built in the same walk; counter, marker
// and quote texts are set by a pass after it.
//
// One builder lives on the stack for one build.
#pragma once

#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace Quendril {

class ComputedStyle;
class Document;
class Element;
class Frame;
class FrameBlockBox;
class Node;
class PseudoElement;
struct ContentItem;

class FrameTreeBuilder {
public:
    explicit FrameTreeBuilder(FrameBlockBox* parentBox);

    // The build of one rendering, from the document's frame.
    static void buildTree(Document*);
    // Unlinks the children of a rebuild root, marks its child nodes
    // needsFrame and its node and the node's ancestors childNeedsFrame.
    static void rebuildChildFrames(Frame*);
    // The frame whose children are rebuilt when frame's subtree changes, or
    // null (then the document frame).
    static Frame* findRebuildRoot(Frame*);
    // Drops the frames of node and of its flat-tree descendants.
    static void clearFrames(Node*);
    // The frames of an SVG element and of the SVG subtree below it, linked
    // below parentFrame (null for an outer svg element, whose frame the
    // caller inserts), made again when rebuild is set or the element is
    // marked. The element's frame, or null when it has none
    // (svg/SVGFrameTreeBuilder.cpp).
    static Frame* buildSVGFrameTree(Element*, Frame* parentFrame, bool rebuild);

    void setParentBox(FrameBlockBox*);
    FrameBlockBox* parentBox() const { return m_parentBox; }
    bool hasCounters() const { return m_hasCounters; }
    bool hasQuotes() const { return m_hasQuotes; }

    // N's frame after (re)building it and what is below it; null when N
    // ends without a frame in the tree.
    Frame* buildFrames(Node*, bool force);
    Frame* createFrame(Node*, bool force);

    // ---- Insertion and anonymous boxes ------------------------------------------
    void insertFrame(Frame* parent, Frame* child, Node*);
    // Marks the blocks that take a newly linked frame for layout.
    void markContainersForLayout(Frame*);
    void insertFlexItem(Frame* parent, Frame* child, Node*);
    void insertGridItem(Frame* parent, Frame* child, Node*);
    void insertTablePart(Frame* parent, Frame* tableContext, Frame* child, Node*);
    Frame* createAnonymousTableParent(Frame* parent, Frame* tableContext, Frame* child, Node*);
    static bool isProperTableChild(Frame* child, Frame* parent);
    static Frame* findProperTableAncestor(Frame* child, Frame* start);
    static bool isIgnorableWhitespace(Frame* container, Frame* child);
    // Whether the white-space-only text node goes with the table parts
    // around it (inTablePart: its parent is a table or a table part)
    // rather than staying as content. Frames with no text node go.
    static bool isWhitespaceBetweenTableParts(Node*, bool inTablePart);
    // Whether the nearest sibling of node that makes a box, white space
    // passed over, is a table part; exists tells whether there is one.
    static bool whitespaceNeighbourIsTablePart(Node*, bool following, bool& exists);
    // A new anonymous frame of the class for the frame it belongs to (its
    // inherited properties) and the node being built, with the display.
    static FrameBlockBox* createAnonymousBlockBox(Frame* owner, Node*, uint32_t display);
    static FrameBlockBox* createAnonymousTableBox(Frame* owner, Node*, uint32_t display);
    static FrameBlockBox* createAnonymousTableColBox(Frame* owner, Node*, uint32_t display);
    static FrameBlockBox* createAnonymousTableSectionBox(Frame* owner, Node*, uint32_t display);
    static FrameBlockBox* createAnonymousTableRowBox(Frame* owner, Node*, uint32_t display);
    static FrameBlockBox* createAnonymousTableCellBox(Frame* owner, Node*, uint32_t display);
    static FrameBlockBox* wrapInAnonymousBlock(
        Frame* parent, Node*, uint32_t display, Frame* child);

    // ---- Generated content ------------------------------------------------------------
    // ::first-letter (2), ::before (3) or ::after (4) of host.
    void buildPseudoElementFrames(Element* host, uint32_t kind);
    void buildContentItem(PseudoElement*, const ContentItem&);
    // A marker pseudo element for host, its box holding one empty counter
    // text (position 0 outside, 1 inside).
    static PseudoElement* createListMarker(Element* host, int32_t position);
    void insertInsideListMarker(Element* host);
    void insertOutsideListMarker(Element* host);
    // The first block at or below frame that holds line content.
    static FrameBlockBox* findMarkerContainer(Frame*);
    // The first text frame below host's block frame that has a first letter.
    static Frame* firstLetterTextFrame(Element* host);

private:
    void splitInlinesAroundBlock(Frame* block, Node*);
    void attachContinuations(Node*);

    using InlineFrameMap = std::unordered_map<const Element*, Frame*, std::hash<const Element*>,
        std::equal_to<const Element*>, GCAllocator<std::pair<const Element* const, Frame*>>>;

    bool m_inInline { false };
    bool m_parentIsFlex { false };
    bool m_parentIsGrid { false };
    bool m_hasCounters { false };
    bool m_hasQuotes { false };
    FrameBlockBox* m_parentBox { nullptr };
    Frame* m_anonymousTableContext { nullptr };
    InlineFrameMap m_inlineFrames;
    // The continuations made for the block being built, innermost first,
    // keyed by its node; attached after its subtree.
    std::unordered_map<const Node*, Frame*, std::hash<const Node*>, std::equal_to<const Node*>,
        GCAllocator<std::pair<const Node* const, Frame*>>>
        m_continuations;
};

} // namespace Quendril
