/*
 * Measures how wide boxes would like to be: a minimum set by the widest unbreakable piece and a
 * maximum set by the widest line, both under a given available width. Each box gets its own
 * context; a child's is made from its parent's with the child's edges taken off, and its result
 * comes back as a contribution. Inline content is fed piece by piece into one context, which
 * simulates lines through lineWidth and the pending fields. Words are held back in deferredWidth,
 * so the content's end has to flush them before the last line is counted. Results are merged by
 * maximum and cached per box and available width.
 */
#include "core/layout/PreferredWidth.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/TextRun.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

namespace {

    // Absolute, font- and viewport-relative lengths and calc without
    // percentages count in edges; auto and percentages count as 0.
    float edgePixels(const Frame* frame, const Length& length)
    {
        if (!isLengthDefiniteWithoutBase(length))
            return 0;
        return length.toPixelValueForFrame(LayoutUnit(), frame);
    }

    // Adds border, padding and margin of one side. The fma with factor 1 is a plain sum, and the
    // total goes back to LayoutUnit after each term. Negative margins reduce it: border 1, padding
    // 4 and margin -3 give 2.
    LayoutUnit edgesOfSide(const Frame* frame, int side)
    {
        ComputedStyle* style = frame->style();
        if (!style)
            return LayoutUnit();
        auto* paddingGroup = style->rareRecord<PaddingBox>(RareDataKind::Padding);
        auto* marginGroup = style->rareRecord<MarginBox>(RareDataKind::Margin);
        auto* borderGroup = style->rareRecord<BorderData>(RareDataKind::Border);
        // A border side counts only when its style is neither none nor
        // hidden, as in layout.
        bool borders = borderGroup && borderGroup->sides[side].takesRoom();
        LayoutUnit result = LayoutUnit::fromFloat(borders ? edgePixels(frame, borderGroup->sides[side].width) : 0);
        if (paddingGroup)
            result = LayoutUnit::fromFloat(std::fma(1.0f, result.toFloat(), edgePixels(frame, paddingGroup->sides[side])));
        if (marginGroup)
            result = LayoutUnit::fromFloat(std::fma(1.0f, result.toFloat(), edgePixels(frame, marginGroup->sides[side])));
        return result;
    }

    bool isRightToLeft(const Frame* frame)
    {
        ComputedStyle* style = frame->style();
        return style && style->direction() == 1;
    }

    // nowrap (1) and pre (2) keep a line whole.
    bool allowsWrapping(const Frame* frame)
    {
        ComputedStyle* style = frame->style();
        return !style || (style->whiteSpace() != 1 && style->whiteSpace() != 2);
    }

    bool isLeftFloat(const Frame* frame)
    {
        ComputedStyle* style = frame->style();
        return style && style->floating() == ComputedStyle::FloatLeft;
    }

    // Text is measured in the text frame's own font; preferred widths know
    // no first line.
    class PreferredWidthSegmentReceiver final : public TextSegmentReceiver {
    public:
        PreferredWidthSegmentReceiver(ComputePreferredWidthContext& context, Frame& frame)
            : m_context(context)
            , m_frame(frame)
        {
        }
        Font* measuringFont(bool& isFirstLine) override
        {
            isFirstLine = false;
            ComputedStyle* style = m_frame.style();
            return style ? style->font() : nullptr;
        }
        void receiveSegment(const TextSegment& segment) override { m_context.addTextSegment(segment); }

    private:
        // Both references are borrowed; the receiver lives on the stack of
        // FrameText::computePreferredWidth for one breakText call.
        ComputePreferredWidthContext& m_context;
        Frame& m_frame;
    };


    // The word spacing that the segment's blank white space and no-break
    // spaces add: their count times the word-spacing of the text frame's
    // parent.
    LayoutUnit wordSpacingWidth(const TextSegment& segment)
    {
        if (segment.start >= segment.end || !segment.frame)
            return LayoutUnit();
        Frame* parent = segment.frame->treeParent();
        ComputedStyle* style = parent ? parent->style() : nullptr;
        if (!style)
            return LayoutUnit();
        Length spacing = style->wordSpacing();
        // Zero spacing returns before the text is scanned.
        if (spacing.isFixed() && spacing.value() == 0.0f)
            return LayoutUnit();
        String* text = static_cast<FrameText*>(segment.frame)->text();
        if (!text)
            return LayoutUnit();
        uint64_t count = 0;
        for (uint64_t i = segment.start; i < segment.end; ++i) {
            char32_t c = text->charAt(i);
            // Newlines are left out, while a no-break space counts even inside a word. With a
            // spacing of 2px, a segment holding three such characters adds 6px.
            if (c == 0xa0 || (TextBreaker::isWhiteSpace(c) && !TextBreaker::isNewline(c)))
                ++count;
        }
        if (!count)
            return LayoutUnit();
        float pixels = spacing.toPixelValueForFrame(LayoutUnit(), parent);
        return LayoutUnit::fromFloat(static_cast<float>(count) * pixels);
    }

} // namespace

ComputePreferredWidthContext::ComputePreferredWidthContext(LayoutContext& context, FrameBox* root, LayoutUnit available)
    : layoutContext(context)
    , box(root)
    , originBox(root)
    , availableWidth(max(LayoutUnit(), available))
{
}

// The child shares the layout context and the origin box but has its own line state. Its available
// width is the parent's less the child's edges, never below zero: 300 with edges of 20 gives 280,
// and 10 with the same edges gives 0. The parent pointer is borrowed, so the parent context must
// outlive this one.
ComputePreferredWidthContext::ComputePreferredWidthContext(ComputePreferredWidthContext& parentContext, FrameBox* child)
    : layoutContext(parentContext.layoutContext)
    , parent(&parentContext)
    , box(child)
    , originBox(parentContext.originBox)
    , availableWidth(max(LayoutUnit(), parentContext.availableWidth - horizontalEdgesWidth(child)))
{
}

void ComputePreferredWidthContext::computeWithCache()
{
    // Being the origin box is part of the key because FrameBlockBox ignores a specified width on
    // that box alone, so one box can have two results at the same available width.
    PreferredWidthKey key { availableWidth.raw(), box, box == originBox };
    PreferredWidths cached;
    std::vector<RecordedPreferredWidths>* recording = layoutContext.preferredWidthRecording();
    if (layoutContext.cachedPreferredWidths(key, cached)) {
        maxPreferredWidth = max(maxPreferredWidth, cached.maxPreferredWidth);
        minPreferredWidth = max(minPreferredWidth, cached.minPreferredWidth);
        dependsOnAvailableWidth = dependsOnAvailableWidth || cached.dependsOnAvailableWidth;
        neededWidth = max(neededWidth, cached.neededWidth);
        // Hits are recorded as well as computed results, so the recording holds what was used and
        // not merely what was new.
        if (recording)
            recording->push_back({ key, cached });
        return;
    }
    box->computePreferredWidth(*this);
    // The stored maximum is raised to the minimum, but this context's own maxPreferredWidth is
    // not; childContribution therefore takes the larger of the two again.
    LayoutUnit widest = max(maxPreferredWidth, minPreferredWidth);
    neededWidth = max(neededWidth, widest);
    PreferredWidths found { widest, minPreferredWidth, dependsOnAvailableWidth, neededWidth };
    layoutContext.storePreferredWidths(key, found);
    if (recording)
        recording->push_back({ key, found });
}

PreferredWidthContribution ComputePreferredWidthContext::childContribution(FrameBox* child)
{
    LayoutUnit edges = horizontalEdgesWidth(child);
    ComputePreferredWidthContext childContext(*this, child);
    childContext.computeWithCache();
    // The child was offered this context's width less its edges.
    dependsOnAvailableWidth = dependsOnAvailableWidth || childContext.dependsOnAvailableWidth;
    // The child's needed width is in terms of its content, so its edges are added to express it in
    // this context's: 100 with edges of 20 becomes 120.
    neededWidth = max(neededWidth, childContext.neededWidth + edges);
    ComputePreferredWidthContext& owner = floatOwner();
    uint32_t clear = clearOf(child);
    // Bit 1 clears left floats and bit 2 right floats. This has to come before the child's own
    // width is added below, or a clearing float would erase itself from the total.
    if (clear & 1)
        owner.leftFloatsWidth = LayoutUnit();
    if (clear & 2)
        owner.rightFloatsWidth = LayoutUnit();
    PreferredWidthContribution result;
    result.max = edges + max(childContext.maxPreferredWidth, childContext.minPreferredWidth);
    result.min = edges + childContext.minPreferredWidth;
    if (child->isFloating()) {
        if (isLeftFloat(child))
            owner.leftFloatsWidth += result.max;
        else
            owner.rightFloatsWidth += result.max;
    }
    return result;
}

// Floats inside nested blocks add up in one place: the nearest context, this one included, whose
// box establishes a block formatting context. If no context in the chain has such a box, this one
// is used.
ComputePreferredWidthContext& ComputePreferredWidthContext::floatOwner()
{
    for (ComputePreferredWidthContext* context = this; context; context = context->parent) {
        if (context->box->hasFlag(Frame::EstablishesBlockFormattingContext))
            return *context;
    }
    return *this;
}

// The test leaves a trace either way: a failure marks the result as dependent on the available
// width, and a success raises neededWidth to the width then in use. With 100 available and 60
// used, 40 still fits and makes neededWidth at least 100, while 41 does not.
bool ComputePreferredWidthContext::fitsOnLine(LayoutUnit width)
{
    LayoutUnit used = lineWidth + pendingStartEdges + pendingTextIndent;
    if (availableWidth - used < width) {
        dependsOnAvailableWidth = true;
        return false;
    }
    neededWidth = max(neededWidth, used + width);
    return true;
}

// A float that clears a side cannot join a line already holding a float of that side. Clear left
// (1) still fits beside a right float (2), whereas clearing both needs a line without floats.
bool ComputePreferredWidthContext::floatFitsBesideLineFloats(const Frame* floating) const
{
    uint32_t clear = clearOf(floating);
    if (!clear)
        return true;
    if (clear == 1)
        return !(lineFloats & 1);
    if (clear == 2)
        return !(lineFloats & 2);
    return !lineFloats;
}

// Ends a line that stops by itself, so it counts at its own width less the trailing space.
// lineWidth is not reset; the caller sets the start of the next line.
void ComputePreferredWidthContext::closeLine()
{
    lineWidth -= trailingSpaceWidth;
    maxPreferredWidth = max(maxPreferredWidth, lineWidth);
    trailingSpaceWidth = LayoutUnit();
    atLineStart = true;
    // The indent belongs to the first line, so it is dropped once content has used part of it; an
    // untouched indent waits for the first content.
    if (textIndentUsed)
        pendingTextIndent = LayoutUnit();
}

// Ends a line because more content did not fit. Such a line counts as at least the available
// width: with 200 available, a line of 150 that ends in a 5px space records 200 here, where
// closeLine would record 145. As there, the caller sets lineWidth next.
void ComputePreferredWidthContext::wrapLine()
{
    dependsOnAvailableWidth = true;
    lineWidth -= trailingSpaceWidth;
    maxPreferredWidth = max(maxPreferredWidth, max(availableWidth, lineWidth));
    trailingSpaceWidth = LayoutUnit();
    atLineStart = true;
    if (textIndentUsed)
        pendingTextIndent = LayoutUnit();
}

void ComputePreferredWidthContext::breakLine(bool keepAvailableWidth)
{
    if (!keepAvailableWidth)
        flushDeferredWidth();
    LayoutUnit line = lineWidth - trailingSpaceWidth;
    if (keepAvailableWidth)
        dependsOnAvailableWidth = true;
    maxPreferredWidth = keepAvailableWidth ? max(maxPreferredWidth, max(line, availableWidth))
                                           : max(maxPreferredWidth, line);
    // trailingSpaceWidth has been taken off but not reset, so the caller must zero it or it would
    // be subtracted twice.
    lineWidth = line;
}

// Puts the words held back by addItem on the line as one piece, so that text segments with no
// space between them wrap together. With 100 available and 70 used, two held segments of 20 do not
// fit as 40, so the old line counts as 100 and a new one starts at 40.
void ComputePreferredWidthContext::flushDeferredWidth()
{
    if (!deferredWidth.raw())
        return;
    // An empty line takes the piece whatever its width, since wrapping would gain nothing;
    // fitsOnLine is then not called.
    if ((!lineFloats && !lineWidth.raw()) || fitsOnLine(deferredWidth)) {
        lineWidth += deferredWidth;
    } else {
        wrapLine();
        lineWidth = deferredWidth;
        breakPending = false;
    }
    deferredWidth = LayoutUnit();
}

// Folds the waiting indent into the first content widths. A positive indent is added at once: 30
// and a width of 20 give 50. A negative one swallows widths until it is used up: with -30, a width
// of 20 returns 0 and leaves -10, and a following 25 returns 15.
LayoutUnit ComputePreferredWidthContext::applyTextIndent(LayoutUnit width)
{
    if (!pendingTextIndent.raw())
        return width;
    textIndentUsed = true;
    if (pendingTextIndent.raw() < 0 && -pendingTextIndent >= width) {
        pendingTextIndent += width;
        return LayoutUnit();
    }
    LayoutUnit result = width + pendingTextIndent;
    pendingTextIndent = LayoutUnit();
    return result;
}

// Places one item on the current line. Floats and preserved newlines are settled first; the other
// items go through a chain of cases in which the first that accepts the item sets placed, so the
// order of the cases matters.
void ComputePreferredWidthContext::addItem(Frame* frame, LayoutUnit width, TextSegmentKind kind)
{
    // Resets the line state except lineWidth, which each use below sets right afterwards.
    auto startNewLine = [this]() {
        breakLine(true);
        trailingSpaceWidth = LayoutUnit();
        atLineStart = true;
        if (textIndentUsed)
            pendingTextIndent = LayoutUnit();
        breakPending = false;
    };
    if (frame->isFloating()) {
        // A float that must clear a float on this line starts a new one. lineFloats is emptied
        // here, and addFloat then sets the bit of the new float.
        if (!floatFitsBesideLineFloats(frame)) {
            flushDeferredWidth();
            closeLine();
            lineWidth = width;
            lineFloats = 0;
            breakPending = false;
        } else if (!lineFloats && !lineWidth.raw()) {
            lineWidth = width;
        } else if (fitsOnLine(width)) {
            lineWidth += width;
        } else {
            startNewLine();
            lineWidth = width;
        }
        return;
    }
    if (kind == TextSegmentKind::PreservedNewline) {
        flushDeferredWidth();
        closeLine();
        lineWidth = LayoutUnit();
        breakPending = false;
        return;
    }
    bool placed = false;
    // Without wrapping the line simply grows, with no fit test, so the result does not come to
    // depend on the available width here.
    if (!allowsWrapping(frame)) {
        lineWidth += width;
        placed = true;
    }
    if (!placed) {
        // Content whose nearest block is a table cell is added without a fit test as well. The
        // cell test comes before the block test, so a cell is recognised even if it is also a
        // block box.
        for (const Frame* up = frame; up; up = up->parent()) {
            if (up->isFrameTableCellBox()) {
                lineWidth += width;
                placed = true;
                break;
            }
            if (up->isFrameBlockBox())
                break;
        }
    }
    // A text word waits in deferredWidth, because the next segment may continue it without a
    // break. Once an indent has been used on a line without floats, words are placed directly
    // instead.
    if (!placed && kind == TextSegmentKind::Word && frame->isFrameText() && !(textIndentUsed && !lineFloats)) {
        deferredWidth += width;
        placed = true;
    }
    if (!placed && ((!lineFloats && !lineWidth.raw()) || fitsOnLine(width))) {
        lineWidth += width;
        placed = true;
    }
    if (!placed) {
        if (kind == TextSegmentKind::CollapsibleSpace) {
            breakPending = true;
            lineWidth += width;
            return;
        }
        startNewLine();
        lineWidth = LayoutUnit();
        // Preserved spaces that did not fit leave the new line empty; a word starts it with its
        // own width.
        if (kind != TextSegmentKind::Word)
            return;
        lineWidth = width;
    }
    // Callers add the pending start edges to a word's width, so they are spent once it is placed.
    if (kind == TextSegmentKind::Word)
        pendingStartEdges = LayoutUnit();
}

void ComputePreferredWidthContext::addFloat(Frame* frame, LayoutUnit width)
{
    addItem(frame, width, TextSegmentKind::Word);
    // The bit is set after addItem, which compares the float with those already on the line and
    // may empty lineFloats.
    lineFloats |= isLeftFloat(frame) ? 1 : 2;
}

void ComputePreferredWidthContext::addTextSegment(const TextSegment& segment)
{
    // An earlier space overflowed the line, and this segment is the content that makes the wrap
    // real.
    if (breakPending) {
        wrapLine();
        lineWidth = LayoutUnit();
        breakPending = false;
    }
    auto kind = static_cast<TextSegmentKind>(segment.kind);
    // Anything but a word ends the run of held words, which must be on the line before the space
    // or newline is added.
    if (kind != Word) {
        flushDeferredWidth();
        // atLineStart is also set after each collapsible space, so in a run of them, even across
        // inline frames, just the first takes room.
        if (kind == CollapsibleSpace && atLineStart)
            return;
    }
    LayoutUnit width = segment.width + wordSpacingWidth(segment);
    // The flush above matters here: lineWidth has to include the words before the tab, or the tab
    // stop would be measured from the wrong place. The width is computed anew, so word spacing is
    // added again.
    if (kind == PreservedSpaces && segment.frame->isFrameText()) {
        // Tabs reach to the next tab stop from where they start.
        String* text = static_cast<FrameText*>(segment.frame)->text();
        ComputedStyle* style = segment.frame->style();
        width = TextRun::preservedSpacesWidth(
            style ? style->font() : nullptr, *text, segment.start, segment.end, lineWidth + pendingStartEdges);
        width += wordSpacingWidth(segment);
    }
    if (kind == CollapsibleSpace) {
        // Remembered so that it can be taken off if the line ends here; the next word or box sets
        // it back to zero.
        trailingSpaceWidth = width;
        atLineStart = true;
        addItem(segment.frame, width, kind);
        return;
    }
    if (kind == Word) {
        // Applying the indent uses it up, so it is done once and the result serves both the
        // minimum and the line.
        width = applyTextIndent(width);
        minPreferredWidth = max(minPreferredWidth, width);
    }
    trailingSpaceWidth = LayoutUnit();
    atLineStart = false;
    addItem(segment.frame, pendingStartEdges + width, kind);
}

// Start edges pile up over nested inlines until a word or box takes them along, which keeps an
// opening edge on the same line as the content after it.
void ComputePreferredWidthContext::addStartEdges(Frame* inlineBox) { pendingStartEdges += startEdgesWidth(inlineBox); }

void ComputePreferredWidthContext::addInlineChildren(Frame* container)
{
    for (Frame* child = container->firstChild(); child; child = child->nextSibling()) {
        // Out-of-flow boxes take no room on a line.
        if (child->isAbsolutelyPositioned())
            continue;
        if (!child->isFrameBlockBox()) {
            // Frames that are not block boxes write straight into this context, so text in nested
            // inlines goes on with the same line.
            child->computePreferredWidth(*this);
            if (child->isFrameReplaced()) {
                LayoutUnit edges = horizontalEdgesWidth(child);
                minPreferredWidth = max(minPreferredWidth, minPreferredWidth + edges);
                addItem(child, edges, TextSegmentKind::Word);
            }
            continue;
        }
        // A block box among inline content is measured in a context of its own and then placed as
        // one word. The overdue wrap and the held words have to be settled before that, because
        // they come first on the line.
        if (breakPending) {
            wrapLine();
            lineWidth = LayoutUnit();
            breakPending = false;
        }
        flushDeferredWidth();
        PreferredWidthContribution contribution = childContribution(static_cast<FrameBox*>(child));
        if (child->isFloating()) {
            minPreferredWidth = max(minPreferredWidth, contribution.min);
            addFloat(child, contribution.max);
            continue;
        }
        // The indent applies to the minimum and the maximum alike, but applyTextIndent uses it up,
        // so it is saved and put back in between. With an indent of 10, widths of 40 and 90 become
        // 50 and 100.
        LayoutUnit indent = pendingTextIndent;
        minPreferredWidth = max(minPreferredWidth, applyTextIndent(contribution.min));
        pendingTextIndent = indent;
        LayoutUnit width = applyTextIndent(contribution.max);
        trailingSpaceWidth = LayoutUnit();
        atLineStart = false;
        addItem(child, pendingStartEdges + width, TextSegmentKind::Word);
    }
}

LayoutUnit ComputePreferredWidthContext::leftEdgesWidth(const Frame* frame) { return edgesOfSide(frame, BoxLengths::Left); }

LayoutUnit ComputePreferredWidthContext::rightEdgesWidth(const Frame* frame) { return edgesOfSide(frame, BoxLengths::Right); }

// Each edge is tested by itself rather than as a sum: a padding of 5 and a margin of -5 cancel out
// in width but still count as edges.
bool ComputePreferredWidthContext::hasHorizontalEdges(const Frame* frame)
{
    ComputedStyle* style = frame->style();
    if (!style)
        return false;
    auto* paddingGroup = style->rareRecord<PaddingBox>(RareDataKind::Padding);
    auto* marginGroup = style->rareRecord<MarginBox>(RareDataKind::Margin);
    auto* borderGroup = style->rareRecord<BorderData>(RareDataKind::Border);
    for (int side : { BoxLengths::Left, BoxLengths::Right }) {
        if (borderGroup && borderGroup->sides[side].takesRoom() && edgePixels(frame, borderGroup->sides[side].width))
            return true;
        if (paddingGroup && edgePixels(frame, paddingGroup->sides[side]))
            return true;
        if (marginGroup && edgePixels(frame, marginGroup->sides[side]))
            return true;
    }
    return false;
}

// The start side follows the frame's own direction, not its parent's: the right side for
// right-to-left, otherwise the left.
LayoutUnit ComputePreferredWidthContext::startEdgesWidth(const Frame* frame)
{
    return isRightToLeft(frame) ? rightEdgesWidth(frame) : leftEdgesWidth(frame);
}

LayoutUnit ComputePreferredWidthContext::endEdgesWidth(const Frame* frame)
{
    return isRightToLeft(frame) ? leftEdgesWidth(frame) : rightEdgesWidth(frame);
}

// ---- The frame classes' contributions --------------------------------------------------

void Frame::computePreferredWidth(ComputePreferredWidthContext&) { RELEASE_ASSERT_NOT_REACHED(); }

// The breaker cuts the text into segments and the receiver passes each to addTextSegment, so the
// result is left in the context's line state and its last word may still be held back.
void FrameText::computePreferredWidth(ComputePreferredWidthContext& context)
{
    PreferredWidthSegmentReceiver receiver(context, *this);
    TextBreaker::breakText(context.layoutContext.lineBreakerIteratorPool(), *this, receiver);
}

void FrameInline::computePreferredWidth(ComputePreferredWidthContext& context)
{
    context.addStartEdges(this);
    context.addInlineChildren(this);
    // Start edges that no child took, as in an empty inline, are placed as an item of their own.
    // Zero or negative ones stay pending for the content that follows.
    if (context.pendingStartEdges.raw() > 0)
        context.addItem(this, context.pendingStartEdges, TextSegmentKind::Word);
    // The end edges join the line at once without a fit test, even while the inline's last word is
    // still held in deferredWidth.
    context.lineWidth += ComputePreferredWidthContext::endEdgesWidth(this);
}

void FrameLineBreak::computePreferredWidth(ComputePreferredWidthContext& context)
{
    bool skipToReset = false;
    // Does the work of flushDeferredWidth but notes whether the words wrapped. In that case
    // wrapLine has already counted the finished line, and control goes straight to the reset
    // below.
    if (context.deferredWidth.raw()) {
        if ((!context.lineWidth.raw() && !context.lineFloats) || context.fitsOnLine(context.deferredWidth)) {
            context.lineWidth += context.deferredWidth;
            context.deferredWidth = LayoutUnit();
        } else {
            context.wrapLine();
            context.lineWidth = context.deferredWidth;
            context.deferredWidth = LayoutUnit();
            context.breakPending = false;
            skipToReset = true;
        }
    }
    if (!skipToReset && context.breakPending) {
        uint32_t clear = clearOf(this);
        bool acts = clear && context.floatFitsBesideLineFloats(this);
        // With a wrap already pending, a plain line break leaves the state alone: the next content
        // performs that wrap, so the two do not make two lines.
        if (!acts)
            return;
        context.lineWidth -= context.trailingSpaceWidth;
        context.dependsOnAvailableWidth = true;
        context.maxPreferredWidth = max(context.maxPreferredWidth, max(context.availableWidth, context.lineWidth));
    } else if (!skipToReset) {
        context.flushDeferredWidth();
        context.lineWidth -= context.trailingSpaceWidth;
        context.maxPreferredWidth = max(context.maxPreferredWidth, context.lineWidth);
    }
    context.lineWidth = LayoutUnit();
    // Unlike closeLine, this drops the indent even when no content has used it, so it does not
    // pass to the line after a forced break.
    context.pendingTextIndent = LayoutUnit();
    context.trailingSpaceWidth = LayoutUnit();
    context.atLineStart = true;
    context.breakPending = false;
}

void FrameBlockBox::computePreferredWidth(ComputePreferredWidthContext& context)
{
    if (!hasInlineContent())
        return;
    LayoutContext& layoutContext = context.layoutContext;
    FrameBox* block = containingBlock(this);
    PreferredWidthBoxModelSnapshot snapshot(this);
    // Has to run before contentWidthForSpecifiedWidth, which reads the padding and border. Without
    // a containing block other than itself, the box resolves against a width of zero.
    resolveBoxModel(layoutContext, block && block != this ? block->contentWidth() : LayoutUnit());
    ComputedStyle* style = this->style();
    Length width = style ? style->rareLength(RareDataKind::Width) : Length();
    // A definite width stands in for the content, which is then not measured. The origin box is
    // excepted, so its content is measured even when its style gives a width.
    if (isLengthDefiniteWithoutBase(width) && this != context.originBox) {
        LayoutUnit specified = contentWidthForSpecifiedWidth(width);
        context.minPreferredWidth = max(context.minPreferredWidth, specified);
        context.maxPreferredWidth = max(context.maxPreferredWidth, specified);
    } else if (childrenAreBlockLevel()) {
        LayoutUnit widest;
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (!child->isFrameBox())
                continue;
            PreferredWidthContribution contribution = context.childContribution(static_cast<FrameBox*>(child));
            bool outOfFlow = child->isFloating() || child->isAbsolutelyPositioned();
            if (child->hasFlag(EstablishesBlockFormattingContext)) {
                if (!outOfFlow) {
                    uint32_t clear = clearOf(child);
                    if (clear & 1)
                        context.leftFloatsWidth = LayoutUnit();
                    if (clear & 2)
                        context.rightFloatsWidth = LayoutUnit();
                    // A child with its own formatting context sits beside the floats, so their
                    // widths are added after its clear is applied. Where this box owns the floats,
                    // a left float of 80 before a child of 200 gives 280.
                    widest = max(widest, contribution.max + context.leftFloatsWidth + context.rightFloatsWidth);
                } else {
                    widest = max(widest, contribution.max);
                }
            } else {
                // A named in-flow block ends the floats' effect on later siblings, while an
                // anonymous block leaves the float widths standing.
                if (!child->isAnonymous() && (!child->style() || !outOfFlow)) {
                    context.leftFloatsWidth = LayoutUnit();
                    context.rightFloatsWidth = LayoutUnit();
                }
                widest = max(widest, contribution.max);
            }
            context.minPreferredWidth = max(context.minPreferredWidth, contribution.min);
        }
        context.maxPreferredWidth = max(context.maxPreferredWidth, widest);
    } else {
        // An anonymous block takes the indent just when it holds its parent's first line;
        // otherwise each anonymous piece of a split block would be indented again.
        if (!isAnonymous() || layoutContext.isFirstLineChildOfParent(this)) {
            Length indent = style ? style->textIndent() : Length(0, Length::Fixed);
            context.pendingTextIndent = LayoutUnit::fromFloat(indent.toPixelValueForFrame(context.availableWidth, this));
            // A percentage indent was resolved against the available width, so the result changes
            // with it.
            if (!isLengthDefiniteWithoutBase(indent))
                context.dependsOnAvailableWidth = true;
            context.addInlineChildren(this);
            if (context.textIndentUsed)
                layoutContext.noteLineChild(this);
        } else {
            context.addInlineChildren(this);
        }
        // No line end follows the last content, so the final line is counted here. Without the
        // flush, a last word still in deferredWidth would be lost.
        context.flushDeferredWidth();
        context.lineWidth -= context.trailingSpaceWidth;
        context.maxPreferredWidth = max(context.maxPreferredWidth, context.lineWidth);
        // Text that cannot wrap has no narrower form, so the minimum rises to the full line.
        if (!allowsWrapping(this))
            context.minPreferredWidth = max(context.minPreferredWidth, context.maxPreferredWidth);
    }
    context.applyMinMaxConstraint();
}

void ComputePreferredWidthContext::applyMinMaxConstraint()
{
    // The min and max constraint: a definite max-width may lower the
    // maximum, min-width raises both.
    ComputedStyle* style = box->style();
    // Taken before either width changes, so the maximum is constrained from the unconstrained
    // minimum.
    LayoutUnit total = max(minPreferredWidth, maxPreferredWidth);
    LayoutUnit constrained = box->applyMinMaxWidth(layoutContext, total, LayoutUnit(), true);
    const ComputedStyleRareDataEntry* maxEntry = style ? style->findRareData(RareDataKind::MaxWidth) : nullptr;
    bool definiteMax = maxEntry && isLengthDefiniteWithoutBase(maxEntry->payload);
    // With a max-width of 100px, a maximum of 250 and a minimum of 120 both become 100. A
    // percentage max-width is not definite here and so never lowers either.
    if (definiteMax && constrained < maxPreferredWidth)
        maxPreferredWidth = constrained;
    else
        maxPreferredWidth = max(maxPreferredWidth, constrained);
    // A definite max-width caps the minimum too: content wider than it
    // overflows the box instead of widening its container.
    LayoutUnit constrainedMin = box->applyMinMaxWidth(layoutContext, minPreferredWidth, LayoutUnit(), true);
    if (definiteMax && constrainedMin < minPreferredWidth)
        minPreferredWidth = constrainedMin;
    else
        minPreferredWidth = max(minPreferredWidth, constrainedMin);
}

LayoutUnit FrameBlockBox::contentWidthForSpecifiedWidth(const Length& width) const
{
    LayoutUnit result = LayoutUnit::fromFloat(width.toPixelValueForFrame(LayoutUnit(), this));
    ComputedStyle* style = this->style();
    // A nonzero box-sizing means that the width includes padding and border, which are taken off
    // down to zero at most: 100 with paddings of 10 and borders of 1 on both sides leaves 78.
    if (style && style->boxSizing()) {
        LayoutBoxExtent pad = padding();
        LayoutBoxExtent bor = border();
        result = max(LayoutUnit(), result - (pad.left + pad.right) - (bor.right + bor.left));
    }
    return result;
}

// Returns true when a definite width has settled both preferred widths, and false with the context
// untouched. Unlike computePreferredWidth it neither resolves the box model nor excepts the origin
// box, so padding and border must be resolved beforehand for box-sizing to come out right.
bool FrameBlockBox::addSpecifiedPreferredWidth(ComputePreferredWidthContext& context) const
{
    ComputedStyle* style = this->style();
    Length width = style ? style->rareLength(RareDataKind::Width) : Length();
    if (!isLengthDefiniteWithoutBase(width))
        return false;
    LayoutUnit specified = contentWidthForSpecifiedWidth(width);
    context.minPreferredWidth = max(context.minPreferredWidth, specified);
    context.maxPreferredWidth = max(context.maxPreferredWidth, specified);
    return true;
}

} // namespace Quendril
