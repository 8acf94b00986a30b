// The text boxes of a text frame: each segment of the text breaker is cut
// into sub-segments (U+00A0 alone, every character alone under word-break
// break-all), each becomes a text box placed on the line, and a break
// opportunity after a sub-segment (a hyphen, a character of a script
// written without spaces, break-all) ends the word being built.
#include "core/layout/inline/LineFormattingContext.h"

#include "Quendril.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FirstLineStyle.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/layout/inline/TextBreaker.h"
#include "core/layout/inline/TextRun.h"
#include "core/util/LineBreakerIteratorPool.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

    class LineSegmentReceiver final : public TextSegmentReceiver {
    public:
        LineSegmentReceiver(LineFormattingContext& lines, Frame& frame)
            : m_lines(lines)
            , m_frame(frame)
        {
        }
        Font* measuringFont(bool& isFirstLine) override { return m_lines.measuringFont(m_frame, isFirstLine); }
        void receiveSegment(const TextSegment& segment) override { m_lines.layoutTextSegment(segment); }

    private:
        LineFormattingContext& m_lines;
        Frame& m_frame;
    };

} // namespace

ComputedStyle* LineFormattingContext::measuringStyle(Frame& frame, bool firstLine)
{
    if (firstLine && blockHasFirstLineStyle) {
        // Text inside an inline element is measured in that element's
        // first-line style, the one it is painted in.
        Frame* parent = frame.treeParent();
        bool inInline = frame.isFrameText() && parent && parent->isFrameInline();
        return firstLineStyleFor(&frame, inInline ? &frame : block, nullptr);
    }
    return frame.style();
}

Font* LineFormattingContext::measuringFont(Frame& frame, bool& isFirstLine)
{
    isFirstLine = onFirstLine();
    ComputedStyle* style = measuringStyle(frame, isFirstLine);
    return style ? style->font() : nullptr;
}

void LineFormattingContext::layoutText(Frame& frame)
{
    LineSegmentReceiver receiver(*this, frame);
    TextBreaker::breakText(layoutContext->lineBreakerIteratorPool(), static_cast<FrameText&>(frame), receiver);
    // New text (a counter's value) marks its frame; once on lines it no
    // longer keeps the blocks around it from keeping theirs.
    if (!layoutContext->hasFlag(LayoutContext::MeasuringOnly))
        frame.clearFlag(Frame::NeedsLayout);
}

void LineFormattingContext::layoutTextSegment(const TextSegment& segment)
{
    if (lineBreakPending)
        breakLineHere(nullptr);
    if (segment.kind != Word) {
        commitPendingWord(segment.frame);
        if (segment.kind == CollapsibleSpace) {
            // A break after a space is the space's own: one in a wrapping
            // element lets the next word wrap even where that word may not.
            bool wraps = InlineItem::allowsWrapping(segment.frame->style());
            spacesAllowWrap = (lastItemIsSpace && spacesAllowWrap) || wraps;
            if (lastItemIsSpace)
                return;
        }
    }
    Frame& frame = *segment.frame;
    String* text = static_cast<FrameText&>(frame).text();
    ComputedStyle* ownStyle = frame.style();
    uint32_t wordBreak = TextRun::wordBreak(ownStyle);
    std::vector<TextSegment> pieces;
    TextRun::cutIntoSubSegments(segment, *text, wordBreak == TextRun::WordBreakBreakAll, pieces);
    ComputedStyle* style = measuringStyle(frame, segment.isFirstLine);
    Font* font = style ? style->font() : nullptr;
    for (TextSegment& piece : pieces) {
        // A segment that is one piece keeps the breaker's width, measured
        // with the same font unless a ::first-line style may differ.
        bool reuse = pieces.size() == 1 && !blockHasFirstLineStyle;
        if (piece.kind == PreservedSpaces && text->charAt(piece.start) == '\t')
            piece.width = TextRun::tabWidth(font, penPosition());
        else
            piece.width = reuse ? segment.width : TextRun::subSegmentWidth(font, piece, text);
        createTextBoxes(piece);
        if (piece.end <= piece.start)
            continue;
        // Text that may not wrap (white-space: nowrap or pre) has no break
        // after a hyphen or between ideographs: its word runs on to the
        // next space, so the whole of it moves to a new line when it does
        // not fit.
        TextRun::BreakAfter after = TextRun::breakAfter(text->charAt(piece.end - 1), wordBreak);
        if (after.opportunity && InlineItem::allowsWrapping(ownStyle)) {
            commitPendingWord(segment.frame);
            if (after.hyphen)
                brokeAtSoftHyphen = after.softHyphen;
        }
    }
}

LayoutUnit LineFormattingContext::penPosition() const
{
    LayoutUnit pen = textIndent + lineWidthUsed + pendingEdgeWidth;
    for (FrameBox* box : pendingWord)
        pen += InlineItem::marginBoxWidth(*box);
    return pen;
}

void LineFormattingContext::createTextBoxes(const TextSegment& segment)
{
    Frame& frame = *segment.frame;
    String* text = static_cast<FrameText&>(frame).text();
    bool reordering = bidiMode == 1 || (bidiFlags & 2);
    auto makeBox = [&](String* boxText, uint64_t start, uint64_t end, LayoutUnit width, int direction) {
        auto* box = new InlineTextBox(frame, boxText, start, end, segment.isFirstLine);
        box->setFlag((static_cast<uint32_t>(direction) << 21) & Frame::TextDirectionMask);
        box->setParent(currentParent);
        box->setWidth(width);
        box->setHeight(InlineItem::fontMetrics(frame.style()).height);
        placeItem(*box);
    };
    if (segment.kind == Word) {
        if (!reordering) {
            makeBox(text, segment.start, segment.end, segment.width, BidiLeftToRight);
            return;
        }
        // A word that crosses run boundaries becomes one box per run, each
        // measured on its own.
        std::vector<uint64_t> cuts;
        auto found = runsOfFrame.find(&frame);
        if (found != runsOfFrame.end()) {
            // The runs are sorted and disjoint: only those from the one
            // holding the segment's start on can end or start inside it.
            const BidiRunList& runs = found->second;
            auto run = std::upper_bound(runs.begin(), runs.end(), segment.start,
                [](uint64_t position, const BidiRun& candidate) { return position < candidate.start; });
            if (run != runs.begin())
                --run;
            for (; run != runs.end() && run->start < segment.end; ++run) {
                if (run->start > segment.start)
                    cuts.push_back(run->start);
                if (run->end > segment.start && run->end < segment.end)
                    cuts.push_back(run->end);
            }
        }
        if (cuts.empty()) {
            makeBox(text, segment.start, segment.end, segment.width,
                runDirectionAt(frame, segment.start, segment.end));
            return;
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        cuts.push_back(segment.end);
        ComputedStyle* style = measuringStyle(frame, segment.isFirstLine);
        Font* font = style ? style->font() : nullptr;
        uint64_t a = segment.start;
        for (uint64_t b : cuts) {
            StringView part(text, a, b);
            makeBox(text, a, b, font ? font->textWidth(part) : LayoutUnit(), runDirectionAt(frame, a, b));
            a = b;
        }
        return;
    }
    int direction = reordering ? runDirectionAt(frame, segment.start, segment.start + 1) : BidiLeftToRight;
    if (segment.kind == CollapsibleSpace)
        makeBox(String::spaceString, 0, 1, segment.width, direction);
    else if (segment.kind == PreservedNewline)
        makeBox(String::emptyString, 0, 0, segment.width, direction);
    else
        makeBox(text, segment.start, segment.end, segment.width, direction);
}

} // namespace Quendril
