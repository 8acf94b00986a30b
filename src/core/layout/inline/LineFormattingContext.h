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
    void mergeTextBoxes(InlineBoxLayoutParentBox&);
    bool lineHoldsOnlyEmptyInlineBoxes(LineBox&);
    bool inlineBoxIsEmpty(InlineBoxLayoutParentBox&);
    bool inlineBoxHasVisibleBox(InlineBoxLayoutParentBox&);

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

    // ---- Text -------------------------------------------------------------------------------
    void layoutText(Frame& textFrame);
    void layoutTextSegment(const TextSegment&);
    void createTextBoxes(const TextSegment&);
    // The font that measures text of frame on the current line.
    Font* measuringFont(Frame& frame, bool& isFirstLine);
    // The style text of frame is measured with: its ::first-line style on
    // the first line when the block has one, else its own.
    ComputedStyle* measuringStyle(Frame& frame, bool firstLine);
    bool onFirstLine() const;
    // After the last line, when hasTextOverflow: cuts the text boxes that
    // pass the block's content edge and gives them the marker.
    void truncateOverflowingText();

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
    void placeWordItem(FrameBox& item);
    bool placeItemOnce(FrameBox& item);
};

} // namespace Quendril
