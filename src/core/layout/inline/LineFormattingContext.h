// The state of laying out one block's inline content line by line: the
// geometry of the current line (its left edge, top, available and used
// width), the floats and absolutely positioned boxes met while it is
// filled, the items that move to the next line, the word being built, and
// the per-box tables that finishing a line reads. One context lives on the
// stack of FrameBlockBox::layoutInline for one block.
//
// The operations are spread over several files: the lines themselves
// (LineFormattingContext.cpp), vertical alignment (VerticalAlignment.cpp),
// finishing a line (LineFinishing.cpp), placing items and breaking
// (InlineLayout.cpp), inline elements across lines (InlineBoxLayout.cpp)
// and the text boxes of a text frame (TextRunLayout.cpp).
#pragma once

#include "core/layout/inline/BidiText.h"
#include "platform/geometry/LayoutUnit.h"

#include <gc/gc_allocator.h>
#include <tsl/robin_map.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace Quendril {

class ComputedStyle;
class Font;
class Frame;
class FrameBlockBox;
class FrameBox;
class FrameInline;
class InlineBoxLayoutParentBox;
class InlineNonReplacedBox;
class InlineTextBox;
class LayoutContext;
class LineBox;
struct TextSegment;

// The space of the current line at one vertical offset inside it.
struct LineSpaceRecord {
    // Bit 0: a left float narrows the line; bit 1: a right one.
    uint32_t floatSides { 0 };
    // Below the line's top.
    LayoutUnit offsetY;
    // The floats put on the line at this offset.
    LayoutUnit leftFloatsWidth;
    LayoutUnit rightFloatsWidth;
    // The line's left edge (relative to the block's border box) and width.
    LayoutUnit left;
    LayoutUnit width;
};

// The result of vertical alignment of a line box or inline fragment: the
// extent above the baseline and (negative) below it.
struct BoxVerticalMetrics {
    LayoutUnit ascent;
    LayoutUnit descent;
};

// The bidirectional state of a container (the block, or an inline element
// with unicode-bidi embed or isolate): flags bit 0, a left-to-right run was
// seen; bit 1, a right-to-left one (a mixed run sets both); mode 1 when the
// container's direction is rtl.
struct BidiContainerInfo {
    uint64_t flags { 0 };
    uint32_t mode { 0 };

    bool needsReordering() const { return mode == 1 || (flags & 2); }
};

// Edge-state flags of an inline element, shared by all its fragments.
enum InlineEdgeFlags : uint32_t {
    StartEdgesCommitted = 1u << 0,
    EndEdgesCommitted = 1u << 1,
    LeftEdgesGiven = 1u << 2,
    RightEdgesGiven = 1u << 3,
};

class LineFormattingContext {
public:
    using BoxVector = std::vector<FrameBox*, gc_allocator<FrameBox*>>;

    // Opens the block's first line unless containersOnly (a context used
    // only for its tables).
    LineFormattingContext(FrameBlockBox&, LayoutContext&, bool containersOnly = false);
    ~LineFormattingContext();
    LineFormattingContext(const LineFormattingContext&) = delete;
    LineFormattingContext& operator=(const LineFormattingContext&) = delete;

    // ---- Lines ----------------------------------------------------------------------------
    void beginLine();
    void computeLineSpace(LayoutUnit offsetY, LayoutUnit height);
    void recordLineSpaceAt(LayoutUnit offsetY);
    void applyClearance(Frame& breaker);
    // Whether floats on the sides floatSides (bit 0 left, bit 1 right)
    // leave frame's clear satisfied; a clear of none answers false.
    static bool clearIsSatisfied(uint32_t floatSides, Frame&);
    void placeFloat(FrameBox&);
    void placePendingFloats();
    void shiftFloatsOnLine(LayoutUnit delta);
    bool lineOverlapsFloat();
    void collectDeferredItems();
    void replayDeferredItems();
    void setCurrentParent(InlineBoxLayoutParentBox&);
    void finishLine(Frame* breaker, bool isLast);
    void breakLine(Frame* breaker, bool isLast, bool lineFinished);
    LayoutUnit lineAdvance(Frame* breaker, bool keepHeight);
    void registerFinishedLine(Frame* breaker);
    LineBox* lastLineBox() const;

    // ---- Vertical alignment -------------------------------------------------------------
    // The used line height of a frame (of the block for a line box).
    static LayoutUnit lineHeight(Frame&);
    void computeVerticalProperties(InlineBoxLayoutParentBox&, bool endedByForcedBreak);
    void setBoxVerticalMetrics(FrameBox&, LayoutUnit ascent, LayoutUnit descent);
    BoxVerticalMetrics boxVerticalMetrics(const FrameBox*) const;

    // ---- Finishing a line ---------------------------------------------------------------
    FrameBox* stripTrailingSpaces(LineBox&);
    void placeInlineBoxesVertically(InlineBoxLayoutParentBox&, LayoutUnit shift);
    void keepLeftEdges(InlineBoxLayoutParentBox&);
    void keepRightEdges(InlineBoxLayoutParentBox&);
    LayoutUnit alignmentOffset() const;
    void finalizeLineBox();
    void placeChildrenHorizontally(InlineBoxLayoutParentBox&, LayoutUnit pen);
    void placePositionedBoxes();
    // Moves box from oldParent (a fragment of the line) to the line box
    // itself, keeping its place.
    void moveToLineBox(Frame* oldParent, FrameBox& box, LineBox& line);
    void mergeTextBoxes(InlineBoxLayoutParentBox&);
    bool lineHoldsOnlyEmptyInlineBoxes(LineBox&);
    bool inlineBoxIsEmpty(InlineBoxLayoutParentBox&);
    bool inlineBoxHasVisibleBox(InlineBoxLayoutParentBox&);

    // ---- Lines of a kept layout -----------------------------------------------------------
    // A kept block aligns its existing lines again without breaking them:
    // for each line it runs realignLineChildren, resetLineChildren,
    // computeVerticalProperties, registerFinishedLine and
    // placeInlineBoxesVertically, with replayedLine set.
    // Lays the atomic inline boxes and floats of parent out again (their
    // layouts may be kept in turn), aligns the fragments inside it again,
    // takes the relative offsets off the boxes that carry them and gives
    // absolutely positioned boxes their static position back, entering
    // both kinds into the pass.
    void realignLineChildren(InlineBoxLayoutParentBox&);
    // Puts the in-flow children of parent at y 0 for vertical alignment to
    // place them; relatively positioned floats are entered again.
    void resetLineChildren(InlineBoxLayoutParentBox&, LayoutContext&);
    // Registers the relatively positioned boxes of a finished line (inline
    // fragments at any depth, floats, replaced boxes; atomic inline blocks
    // register themselves when laid out).
    static void registerRelativeChildren(InlineBoxLayoutParentBox&, LayoutContext&);
    // The line a kept layout is aligning again; null while lines are filled.
    LineBox* replayedLine { nullptr };
    // Set while the last line of a kept layout is aligned again.
    bool onLastLine { false };

    // ---- Placing items --------------------------------------------------------------------
    void layoutInlineChildren(Frame& container);
    // The step of one child frame of the inline content.
    void layoutInlineFrame(Frame&);
    void placeItem(FrameBox& item);
    void commitPendingWord(Frame* breaker);
    bool itemFits(FrameBox& item, LayoutUnit width, bool breakAllowed = false);
    bool fitsInRemainingSpace(FrameBox& item, LayoutUnit width);
    bool meetsFloatOutsideContent(FrameBox& item, const LineSpaceRecord&);
    LayoutUnit closingEdgesAfterWord(Frame* breaker);
    bool canSplitTextBox(FrameBox& item);
    InlineTextBox* splitTextBoxToFit(InlineTextBox& item);
    void appendToLine(FrameBox& item);
    LayoutUnit wordSpacingFor(FrameBox& item, Frame& parent);
    void resolveSoftHyphen(bool lineEnds);
    void breakLineHere(Frame* breaker);
    void addFloat(FrameBox&);
    void addPositionedChild(FrameBox&, bool placeNow);
    void addPositionedBox(FrameBox&);
    bool dropEmptyLastLine();
    LayoutUnit contentHeight() const;
    void layoutAtomicInline(FrameBox&);
    // Lays an atomic inline box out on its line and records its baseline.
    void layoutAtomicInlineBox(FrameBox&);

    // ---- Text -------------------------------------------------------------------------------
    void layoutText(Frame& textFrame);
    void layoutTextSegment(const TextSegment&);
    void createTextBoxes(const TextSegment&);
    // Where the next item would start on the current line, from its start
    // edge (the indent, placed items, open edges and a pending word).
    LayoutUnit penPosition() const;
    // The font that measures text of frame on the current line.
    Font* measuringFont(Frame& frame, bool& isFirstLine);
    // The style text of frame is measured with: its ::first-line style on
    // the first line when the block has one, else its own.
    ComputedStyle* measuringStyle(Frame& frame, bool firstLine);
    bool onFirstLine() const;
    // After the last line, when hasTextOverflow: cuts the text boxes that
    // pass the block's content edge and gives them the marker.
    void truncateOverflowingText();

    // ---- Bidirectional ordering ----------------------------------------------------------
    // Resolves the direction of every text run and atomic inline of
    // container's inline content (and of the embed and isolate elements in
    // it, each as a container of its own). Nothing is recorded for a block
    // whose content can hold no right-to-left text and whose direction is ltr.
    void computeDirection(Frame& container, bool rtl);
    // The items of container in tree order: inline elements with
    // unicode-bidi normal are looked through; floats and absolutely
    // positioned frames are skipped. Embed and isolate elements are items,
    // and are appended to nested.
    static void collectBidiItems(Frame& container, std::vector<Frame*>& out, std::vector<Frame*>& nested);
    // Gives every pending neutral run and box its direction against the
    // strong direction d that follows them.
    void resolvePending(int d);
    // The direction of [start, end) of frame's text: that of the run that
    // holds it, 0 when none does.
    int runDirectionAt(const Frame& frame, uint64_t start, uint64_t end) const;
    // The container whose bidirectional state applies to items placed in
    // box: the block for a line box and for fragments of unicode-bidi
    // normal, else the fragment's inline element.
    const Frame* bidiContainerOf(const InlineBoxLayoutParentBox& box) const;
    bool containerNeedsReordering(const Frame* container) const;
    // Puts the items of parent in visual order for a line of direction
    // rtlBase: inline boxes of unicode-bidi normal are split into one
    // wrapper per child first.
    void reorderLine(InlineBoxLayoutParentBox& parent, bool rtlBase);
    void flattenInlineBoxes(InlineBoxLayoutParentBox& parent);
    int directionOf(FrameBox& item) const;
    static FrameBox* leafOf(FrameBox& item);

    tsl::robin_map<const Frame*, BidiRunList> runsOfFrame;
    tsl::robin_map<const Frame*, int> directionOfFrame;
    tsl::robin_map<const Frame*, BidiContainerInfo> bidiInfoByContainer;
    // The state of the current parent's container.
    uint64_t bidiFlags { 0 };
    uint32_t bidiMode { 0 };

    // ---- Inline elements across lines ---------------------------------------------------
    void layoutInlineElement(FrameInline&);
    void fillFragment(InlineNonReplacedBox&);
    void commitStartEdges(FrameBox& fragment);
    void commitEndEdge(FrameBox& fragment);
    void closeInlineBox(Frame* breaker, bool atEnd);
    void breakLineInsideInlineBox(Frame* breaker);
    uint32_t& edgeState(const FrameBox& fragment);

    // ---- Tables -------------------------------------------------------------------------------
    void setItemOrder(const Frame* frame) { itemOrder[frame] = nextItemOrder++; }
    bool hasItemOrder(const Frame* frame) const { return itemOrder.find(frame) != itemOrder.end(); }
    // The number, or the largest value without one.
    uint64_t itemOrderOf(const Frame* frame) const;
    void addOpenChild(const Frame* frame, int64_t delta);
    uint64_t openChildCountOf(const Frame* frame) const;

    LayoutUnit contentLeft;
    LayoutUnit contentRight;
    LayoutUnit blockOffsetX;
    LayoutUnit blockOffsetY;
    LayoutUnit lineLeft;
    LayoutUnit lineTop;
    LayoutUnit lineWidthUsed;
    LayoutUnit textIndent;
    LayoutUnit lineWidthAvailable;
    LayoutUnit pendingEdgeWidth;
    FrameBlockBox* block;
    LayoutContext* layoutContext;
    InlineBoxLayoutParentBox* currentParent { nullptr };
    bool lineBreakPending { false };
    bool lastItemIsSpace { false };
    // The collapsible spaces since the last item that is not one include
    // one whose own white-space wraps: a break may follow them.
    bool spacesAllowWrap { false };
    bool brokeAtSoftHyphen { false };
    bool keepWordsWhole { true };
    bool firstLinePending { false };
    bool hasTextOverflow { false };
    uint64_t nextItemOrder { 0 };
    uint64_t floatsToRetry { 0 };
    uint64_t floatCountAtLineStart { 0 };
    uint32_t lineSpaceFlags { 0 };
    tsl::robin_map<const FrameBox*, LayoutUnit> baselineOfBox;
    std::vector<LineSpaceRecord> lineSpaceRecords;
    BoxVector positionedBoxes;
    BoxVector pendingFloats;
    BoxVector deferredItems;
    BoxVector pendingWord;
    // The text boxes merged into the one before them on finished lines:
    // out of the frame tree, given back to the collector when the block's
    // lines are done (the line breaking may still hold them until then).
    BoxVector mergedTextBoxes;
    tsl::robin_map<const Frame*, uint64_t> itemOrder;
    tsl::robin_map<const Frame*, uint64_t> openChildCount;
    tsl::robin_map<const FrameBox*, uint32_t*> inlineEdgeState;
    // The shared edge-state words, one per inline element.
    std::deque<uint32_t> edgeStates;
    tsl::robin_map<const FrameBox*, BoxVerticalMetrics> verticalMetrics;
    // Whether the block has ::first-line rules at all.
    bool blockHasFirstLineStyle { false };
    // The block's direction is right to left.
    bool rightToLeft { false };

private:
    // The working state of resolving one container.
    struct BidiResolution {
        bool base { false };
        bool lastStrong { false };
        bool before { false };
        bool started { false };
        uint64_t seen { 0 };
        std::vector<const Frame*> pendingFrames;
        std::vector<BidiRun> pendingRuns;
        std::vector<const Frame*> pendingRunFrames;
    };
    void resolveContainer(Frame& container, bool rtl, std::vector<Frame*>& nested);
    BidiResolution m_bidi;

    void placeWordItem(FrameBox& item);
    bool placeItemOnce(FrameBox& item);
};

} // namespace Quendril
