/*
 * Fills a block with line boxes, one line at a time, around the floats beside it. beginLine opens
 * a box, resets the state of the line and measures its space; finishLine settles height, floats
 * and positions, and starts over when a float gets in the way; breakLine finishes a line and opens
 * new ones until no deferred item is left. Items that found no room wait in deferredItems, floats
 * in pendingFloats, and both are tried again on later lines. lineSpaceRecords lists the space
 * found at growing distances below the line's top. The block's last line box is the one being
 * filled, so beginLine has to run before the other steps.
 */
#include "core/layout/inline/LineFormattingContext.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

#include <algorithm>

namespace Quendril {

LineFormattingContext::LineFormattingContext(FrameBlockBox& block, LayoutContext& context, bool containersOnly)
    : block(&block)
    , layoutContext(&context)
{
    // Leaves before anything is measured or discarded, so the block keeps the line boxes it has.
    if (containersOnly)
        return;
    FrameBox* root = context.rootFrame();
    blockOffsetX = sumXUpTo(&block, root);
    blockOffsetY = sumYUpTo(&block, root);
    LayoutBoxExtent padding = block.padding();
    LayoutBoxExtent border = block.border();
    // contentLeft and contentRight count from the root frame, as floats do, while lineTop and
    // lineLeft count from the block. With the block at 100, padding 10 and border 2, contentLeft
    // is 112 and an unnarrowed lineLeft is 12.
    contentLeft = (blockOffsetX + padding.left) + border.left;
    contentRight = contentLeft + block.contentWidth();
    lineTop = padding.top + border.top;
    ComputedStyle* style = block.style();
    rightToLeft = style && style->direction() == 1;
    blockHasFirstLineStyle = style && style->hasPseudoStyleRules(ComputedStyle::FirstLine);
    // A marker is shown only where lines do not wrap and what passes the
    // content edge is hidden.
    if (style && block.overflowX() == ComputedStyle::OverflowHidden && !InlineItem::allowsWrapping(style)) {
        auto* overflow = style->rareRecord<TextOverflowData>(RareDataKind::TextOverflow);
        // When set, mergeTextBoxes leaves the word boxes of a line separate.
        hasTextOverflow = overflow && overflow->value != CSSTextOverflowValue::clip;
    }
    block.discardLineBoxes();
    // Needs the offsets, content edges and lineTop set above, since it measures the line at once.
    // It also has to follow the discard, which would otherwise take the new box too.
    beginLine();
    if (!block.isAnonymous() || context.isFirstLineChildOfParent(&block)) {
        firstLinePending = true;
        if (style) {
            Length indent = style->textIndent();
            FrameBox* containing = containingBlock(&block);
            // A percentage indent is taken of the containing block's content width; the block's
            // own width stands in when there is no containing block.
            LayoutUnit base = containing ? containing->contentWidth() : block.contentWidth();
            float pixels = indent.toPixelValueForFrame(base, &block);
            textIndent = LayoutUnit::fromFloat(pixels);
        }
    }
}

LineFormattingContext::~LineFormattingContext()
{
    // A page of text would otherwise leave two boxes a word (the word and
    // the space after it) as garbage for the next collection.
    for (FrameBox* box : mergedTextBoxes) {
        // One placed on a line again is left to the collector.
        if (!box->parent())
            delete box;
    }
}

LineBox* LineFormattingContext::lastLineBox() const
{
    // Null while the block has no line box; the methods below use the result without testing it.
    uint64_t count = block->lineBoxCount();
    return count ? block->lineBoxAt(count - 1) : nullptr;
}

bool LineFormattingContext::onFirstLine() const
{
    // A replayed line is compared by identity, as the block may already hold all its lines. While
    // lines are being built, a pending break means that the next item belongs to the second line
    // although its box is not open yet.
    if (replayedLine)
        return block->lineBoxCount() && block->lineBoxAt(0) == replayedLine;
    return block->lineBoxCount() == 1 && !lineBreakPending;
}

// ---- Opening a line and its space ------------------------------------------------------------

void LineFormattingContext::beginLine()
{
    auto* line = new LineBox(*block);
    line->clearFlag(Frame::NeedsRepaint);
    // The box must be appended before computeLineSpace, which writes to the last line box, and the
    // records cleared, so that the new line gets its own record at offset 0.
    block->appendLineBox(line);
    lineSpaceRecords.clear();
    computeLineSpace(LayoutUnit(), LayoutUnit());
    lineWidthUsed = LayoutUnit();
    // Counts the floats waiting before this line defers anything: placePendingFloats may place
    // that many even once items are deferred. If items are waiting already, the earlier count
    // stands.
    if (deferredItems.empty())
        floatsToRetry = pendingFloats.size();
    lineBreakPending = false;
    lastItemIsSpace = true;
    spacesAllowWrap = false;
    brokeAtSoftHyphen = false;
    // Marks where this line's floats begin in the context's list, so that shiftFloatsOnLine
    // updates those and not the floats of earlier lines.
    floatCountAtLineStart = layoutContext->floatCount();
}

void LineFormattingContext::computeLineSpace(LayoutUnit offsetY, LayoutUnit height)
{
    // Bit 1 stands for a float on the left, bit 2 for one on the right. The free range starts as
    // the whole content box and is narrowed by availableLineRange.
    lineSpaceFlags = 0;
    LayoutUnit freeLeft = contentLeft;
    LayoutUnit freeRight = contentRight;
    layoutContext->availableLineRange((blockOffsetY + lineTop) + offsetY, height, freeLeft, freeRight);
    if (freeLeft > contentLeft) {
        lineLeft = freeLeft - blockOffsetX;
        lineSpaceFlags |= 1;
    } else {
        lineLeft = contentLeft - blockOffsetX;
    }
    LayoutUnit right = contentRight;
    if (freeRight < contentRight) {
        lineSpaceFlags |= 2;
        right = freeRight;
    }
    // Comes to right - blockOffsetX - lineLeft. With blockOffsetX 100, contentLeft 112, right 412
    // and a float ending at 162, lineLeft is 62 and the width is 300 - (100 - 50) = 250.
    lineWidthAvailable = (right - contentLeft) - (blockOffsetX + (lineLeft - contentLeft));
    LineBox* line = lastLineBox();
    line->setX(lineLeft);
    line->setY(lineTop);
    line->setWidth(lineWidthAvailable);
    // Records stay in strictly growing order of offset. Measuring again at a recorded offset
    // changes the line but leaves its record as it was.
    if (!lineSpaceRecords.empty() && lineSpaceRecords.back().offsetY >= offsetY)
        return;
    LineSpaceRecord record;
    record.floatSides = lineSpaceFlags;
    record.offsetY = offsetY;
    record.left = lineLeft;
    record.width = lineWidthAvailable;
    lineSpaceRecords.push_back(record);
}

void LineFormattingContext::recordLineSpaceAt(LayoutUnit offsetY)
{
    // The line's content still starts at its top, so its left edge and width are put back after
    // measuring lower down. What stays is the new record, where following floats go, and
    // lineSpaceFlags.
    LayoutUnit savedLeft = lineLeft;
    LayoutUnit savedWidth = lineWidthAvailable;
    computeLineSpace(offsetY, LayoutUnit());
    lineLeft = savedLeft;
    lineWidthAvailable = savedWidth;
    LineBox* line = lastLineBox();
    line->setX(savedLeft);
    line->setWidth(savedWidth);
}

void LineFormattingContext::applyClearance(Frame& breaker)
{
    // A distance of 0 means there is nothing to clear. Otherwise the new record makes placeFloat
    // put the next float that far below the line's top.
    LayoutUnit distance = layoutContext->clearance(blockOffsetY + lineTop, clearOf(&breaker));
    if (distance.raw())
        recordLineSpaceAt(distance);
}

// ---- Floats on a line --------------------------------------------------------------------------

void LineFormattingContext::placeFloat(FrameBox& floating)
{
    LayoutBoxExtent margin = floating.margin();
    // A float with no height and no net vertical margin is neither put on the line nor registered,
    // but placePendingFloats still takes it off the queue.
    if (!floating.height().raw() && !(margin.top + margin.bottom).raw())
        return;
    LineSpaceRecord& record = lineSpaceRecords.back();
    LayoutUnit marginWidth = InlineItem::marginBoxWidth(floating);
    ComputedStyle* style = floating.style();
    bool isLeft = !style || style->floating() != ComputedStyle::FloatRight;
    if (isLeft) {
        record.floatSides |= 1;
        LayoutUnit before = record.leftFloatsWidth;
        record.leftFloatsWidth += marginWidth;
        LayoutUnit oldLineLeft = lineLeft;
        // Only a float at the line's top narrows the line; one at a lower offset just uses up
        // width in its record. On the left it must also be at least one pixel wide, which is 64
        // raw units.
        if (!record.offsetY.raw() && marginWidth.raw() >= 64) {
            lineLeft = record.left + record.leftFloatsWidth;
            lineWidthAvailable = (record.width - record.leftFloatsWidth) - record.rightFloatsWidth;
        }
        // Positions are relative to the line box, which has just moved past the float. With
        // record.left 12 and a float 50 wide without margins, lineLeft becomes 62 and x is 12 - 62
        // = -50. Floats already on the line are then shifted by the same -50; this one is not
        // appended yet, so it is not moved twice.
        floating.setX(((record.left + before) + margin.left) - lineLeft);
        if (lineLeft != oldLineLeft)
            shiftFloatsOnLine(oldLineLeft - lineLeft);
    } else {
        record.floatSides |= 2;
        record.rightFloatsWidth += marginWidth;
        if (!record.offsetY.raw() && marginWidth.raw() > 0)
            lineWidthAvailable = (record.width - record.leftFloatsWidth) - record.rightFloatsWidth;
        LayoutUnit m = max(margin.left, LayoutUnit());
        if (margin.right.raw() < 0) {
            // Computed in 64 bits, since negating the lowest raw value would overflow 32, and
            // clamped before it is narrowed. A right margin of -120 on a width of 100 gives 20; a
            // margin of -30 gives -70, and m stays as it was.
            int64_t wanted = -int64_t(margin.right.raw()) - floating.width().raw();
            m = wanted > LayoutUnit::kMax ? LayoutUnit::fromRaw(0x7fffffff)
                                          : max(m, LayoutUnit::fromRaw(static_cast<int32_t>(std::max<int64_t>(wanted, LayoutUnit::kMin))));
        }
        floating.setX((((record.left + record.width) - record.rightFloatsWidth) + m) - lineLeft);
    }
    floating.setY(record.offsetY + margin.top);
    LineBox* line = lastLineBox();
    line->appendChild(&floating);
    layoutContext->addFloat(&floating);
}

void LineFormattingContext::placePendingFloats()
{
    // Floats go strictly in queue order: the first one that cannot be placed stops the loop, so no
    // later float overtakes it.
    while (!pendingFloats.empty() && (deferredItems.empty() || floatsToRetry)) {
        FrameBox* floating = pendingFloats.front();
        // Clearing comes before y is computed, because it may add the lower record whose offset y
        // uses.
        if (clearOf(floating) && !clearIsSatisfied(lineSpaceRecords.back().floatSides, *floating))
            applyClearance(*floating);
        LayoutUnit y = (blockOffsetY + lastLineBox()->y()) + lineSpaceRecords.back().offsetY;
        // A float may not start higher than one placed before it, so it waits for a lower line.
        if (y < layoutContext->lastFloatTop())
            break;
        if (!itemFits(*floating, InlineItem::marginBoxWidth(*floating)))
            break;
        placeFloat(*floating);
        pendingFloats.erase(pendingFloats.begin());
        if (floatsToRetry)
            --floatsToRetry;
    }
}

void LineFormattingContext::shiftFloatsOnLine(LayoutUnit delta)
{
    LineBox* line = lastLineBox();
    // Expects lineLeft to be changed already and delta to be the old value minus the new one,
    // which keeps the floats where they were on the page.
    line->setX(lineLeft);
    for (uint64_t i = 0; i < line->itemCount(); ++i) {
        FrameBox* child = line->itemAt(i);
        if (child->isFloating() && !child->isAbsolutelyPositioned())
            child->setX(child->x() + delta);
    }
    layoutContext->updateFloatsFrom(floatCountAtLineStart);
}

bool LineFormattingContext::lineOverlapsFloat()
{
    LineBox* line = lastLineBox();
    for (uint64_t i = 0; i < line->itemCount(); ++i) {
        FrameBox* child = line->itemAt(i);
        if (child->isFloating())
            continue;
        // Tests the items one by one, because the line box spans the whole available width and can
        // touch a float where it has no content.
        if (layoutContext->intersectsFloats((blockOffsetX + lineLeft) + child->x(), blockOffsetY + lineTop,
                child, contentLeft, contentRight))
            return true;
    }
    return false;
}

// ---- Items moved off and back onto a line -----------------------------------------------------

void LineFormattingContext::collectDeferredItems()
{
    LineBox* line = lastLineBox();
    BoxVector taken;
    for (uint64_t i = 0; i < line->itemCount();) {
        FrameBox* child = line->itemAt(i);
        if (child->isFloating()) {
            ++i;
            continue;
        }
        // Takes back the count that replayDeferredItems adds again when it puts the box on a line.
        if (child->isAbsolutelyPositioned())
            addOpenChild(line, -1);
        child->setX(LayoutUnit());
        child->setY(LayoutUnit());
        line->removeItemAt(i);
        taken.push_back(child);
    }
    // What was on the line comes before what was already deferred, so it goes in at the front.
    deferredItems.insert(deferredItems.begin(), taken.begin(), taken.end());
    // An item without a recorded order gets the largest key: last in the ascending sort, first in
    // the descending one.
    auto key = [this](FrameBox* box) { return hasItemOrder(box) ? itemOrderOf(box) : UINT64_MAX; };
    if (containerNeedsReordering(block)) {
        // A finished line was put in visual order: its items go back in the
        // order they were placed in, to be reordered with the next line.
        std::stable_sort(deferredItems.begin(), deferredItems.end(),
            [&](FrameBox* a, FrameBox* b) { return key(a) < key(b); });
    } else if (rightToLeft) {
        auto later = [&](FrameBox* a, FrameBox* b) { return key(a) > key(b); };
        std::sort(deferredItems.begin(), deferredItems.end(), later);
    }
}

void LineFormattingContext::replayDeferredItems()
{
    while (!deferredItems.empty()) {
        FrameBox* item = deferredItems.front();
        // A space at the start of a line is dropped for good, not kept for a later line.
        if (InlineItem::isSingleSpace(item) && !lineWidthUsed.raw()) {
            deferredItems.erase(deferredItems.begin());
            continue;
        }
        // Takes no width, so it is never tested for fit. It is counted as an open child even when
        // it is not appended, which keeps inlineBoxIsEmpty from treating its parent as empty.
        if (item->isAbsolutelyPositioned()) {
            deferredItems.erase(deferredItems.begin());
            ComputedStyle* style = item->style();
            if (style && InlineItem::keepsPlaceholder(style->originalDisplay()))
                currentParent->appendChild(item);
            addOpenChild(currentParent, 1);
            continue;
        }
        if (itemFits(*item, InlineItem::marginBoxWidth(*item))) {
            deferredItems.erase(deferredItems.begin());
            appendToLine(*item);
            continue;
        }
        // The part that fits goes on this line. The item is not erased, so it stays at the front
        // of the queue for the next one.
        if (canSplitTextBox(*item)) {
            InlineTextBox* head = splitTextBoxToFit(*static_cast<InlineTextBox*>(item));
            appendToLine(*head);
        }
        break;
    }
}

void LineFormattingContext::setCurrentParent(InlineBoxLayoutParentBox& box)
{
    currentParent = &box;
    bidiFlags = 0;
    bidiMode = 0;
    // A container without an entry keeps the zeros set above, not the values of the previous
    // parent.
    if (!bidiInfoByContainer.empty()) {
        auto found = bidiInfoByContainer.find(bidiContainerOf(box));
        if (found != bidiInfoByContainer.end()) {
            bidiFlags = found->second.flags;
            bidiMode = found->second.mode;
        }
    }
    ComputedStyle* style = box.isLineBox() ? block->style() : box.style();
    keepWordsWhole = !style || !style->wordWrap();
}

// ---- Finishing, breaking and advancing ---------------------------------------------------------

void LineFormattingContext::finishLine(Frame* breaker, bool isLast)
{
    // Each retry either moves the line below a float edge or narrows it, and
    // the floats it waits for are finite, so the loop ends; the guard only
    // makes sure of it.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        LineBox* line = lastLineBox();
        // The height comes first, as it decides which float edges lie within the line.
        computeVerticalProperties(*line, breaker);
        LayoutUnit h = line->height();
        bool retried = false;
        if ((lineSpaceRecords.front().floatSides) && h.raw() > 0 && !pendingFloats.empty()) {
            LayoutUnit b = layoutContext->nextFloatChange(blockOffsetY + lineTop, LayoutUnit());
            // The space beside the line changes partway down it, so a waiting float may fit there.
            // With a height of 40 and a float ending 15 below the top, b is 15: a record is added
            // at 15 and the line refilled. The test on the last offset stops the next pass from
            // doing this again for the same 15.
            if (b.raw() && b < h && lineSpaceRecords.back().offsetY < b) {
                recordLineSpaceAt(b);
                placePendingFloats();
                collectDeferredItems();
                retried = true;
            }
        }
        if (!retried) {
            // Stripping lowers lineWidthUsed, so it comes before the waiting floats are tried and
            // before alignment shares out the free width.
            stripTrailingSpaces(*line);
            placePendingFloats();
            placeInlineBoxesVertically(*line, LayoutUnit());
            finalizeLineBox();
            registerFinishedLine(breaker);
            if (!layoutContext->intersectsFloats(blockOffsetX + lineLeft, blockOffsetY + lineTop, line,
                    contentLeft, contentRight)
                || !lineOverlapsFloat())
                break;
            collectDeferredItems();
            LayoutUnit oldLeft = lineLeft;
            // beginLine measured with height 0 and could miss a float that starts further down, so
            // the line is measured again over its real height and refilled.
            computeLineSpace(LayoutUnit(), h);
            if (lineLeft != oldLeft)
                shiftFloatsOnLine(oldLeft - lineLeft);
        }
        lineWidthUsed = LayoutUnit();
        replayDeferredItems();
    }
    // Both steps wait for the last attempt, since a refill needs the separate word boxes.
    // Positioned boxes go first: they are compared with the order of the line's first leaf, whose
    // box the merge may replace with a text frame.
    placePositionedBoxes();
    mergeTextBoxes(*lastLineBox());
    // Orders are compared only among items still waiting (deferred, to be
    // positioned, floats) and those of the line being filled: with none
    // waiting, the finished lines' entries go, so a block holding a whole
    // book keeps a line's worth of them, not one per word.
    if (deferredItems.empty() && positionedBoxes.empty() && pendingFloats.empty())
        itemOrder.clear();
    lineTop += lineAdvance(breaker, !isLast || !deferredItems.empty());
    // The last line left something over, so more lines are opened; the third argument says that
    // this one is finished already.
    if (isLast && (!deferredItems.empty() || !pendingFloats.empty()))
        breakLine(nullptr, true, true);
}

void LineFormattingContext::breakLine(Frame* breaker, bool isLast, bool lineFinished)
{
    if (!lineFinished) {
        finishLine(breaker, isLast);
        // A line that used less than one pixel passes its indent on to the next, unless a break
        // ended it. This is tested before beginLine resets the width.
        if (lineWidthUsed.raw() >= 64 || breaker)
            textIndent = LayoutUnit();
    } else if (breaker || lineWidthUsed.raw() > 0) {
        textIndent = LayoutUnit();
    }
    // Every pass places at least one deferred item (a fresh line that no
    // float narrows takes any item) or advances below a float.
    for (int guard = 0; guard < 1000000; ++guard) {
        beginLine();
        // When the old line box was the parent, the new one takes over; an open inline fragment
        // stays the parent.
        if (currentParent->isLineBox())
            setCurrentParent(*lastLineBox());
        placePendingFloats();
        replayDeferredItems();
        if (deferredItems.empty())
            break;
        finishLine(nullptr, isLast);
        if (lineWidthUsed.raw() > 0)
            textIndent = LayoutUnit();
        // For the last line, finishLine has already opened lines for whatever was left, so going
        // on here would finish them twice.
        if (isLast)
            return;
    }
    if (isLast)
        finishLine(nullptr, true);
}

LayoutUnit LineFormattingContext::lineAdvance(Frame* breaker, bool keepHeight)
{
    LineBox* line = lastLineBox();
    LayoutUnit h = line->height();
    LayoutUnit y = blockOffsetY + lineTop;
    if (lineSpaceRecords.back().floatSides) {
        if (breaker) {
            // A break that clears stretches its line down to the end of the cleared floats, so the
            // next line starts below them.
            h = max(h, layoutContext->clearance(y, clearOf(breaker)));
            line->setHeight(h);
        } else if (!lineWidthUsed.raw()) {
            // A line that took nothing moves down to where the space beside the floats changes, so
            // that the next try meets a different width.
            h = layoutContext->nextFloatChange(y, h);
        }
    }
    if (keepHeight || h.raw() || pendingFloats.empty())
        return h;
    // Reached by an empty last line with floats still waiting. They may not start above
    // lastFloatTop, so the line top moves there: from 200 to 230 is an advance of 30.
    LayoutUnit advance = layoutContext->lastFloatTop() - y;
    // A float held back by floats beside the block (outside its content box)
    // waits for the next one of them to end.
    if (advance.raw() <= 0) {
        LayoutUnit next = layoutContext->nextFloatChange(y, LayoutUnit());
        if (next.raw() > 0)
            return next;
    }
    return advance;
}

void LineFormattingContext::registerFinishedLine(Frame* breaker)
{
    LineBox* line = replayedLine ? replayedLine : lastLineBox();
    bool hasInFlow = false;
    for (uint64_t i = 0; i < line->itemCount() && !hasInFlow; ++i)
        hasInFlow = !InlineItem::isOutOfFlow(*line->itemAt(i));
    // A line with just floats or positioned boxes gives the block no baseline, unless a break
    // ended it.
    if (!hasInFlow && !breaker)
        return;
    // Reported once for the block, at its first line that counts; empty lines before it leave the
    // flag set.
    if (firstLinePending) {
        layoutContext->noteLineChild(block);
        firstLinePending = false;
    }
    layoutContext->recordLineBaseline(block, line, boxVerticalMetrics(line).ascent);
}

// ---- Tables -----------------------------------------------------------------------------------------

uint64_t LineFormattingContext::itemOrderOf(const Frame* frame) const
{
    auto found = itemOrder.find(frame);
    // An unknown frame sorts after every recorded one.
    return found == itemOrder.end() ? UINT64_MAX : found->second;
}

void LineFormattingContext::addOpenChild(const Frame* frame, int64_t delta)
{
    uint64_t& count = openChildCount[frame];
    // Stops at 0 rather than wrapping: a count of 1 with delta -2 becomes 0, and 3 with -1 becomes
    // 2.
    count = delta < 0 && count < uint64_t(-delta) ? 0 : count + delta;
}

uint64_t LineFormattingContext::openChildCountOf(const Frame* frame) const
{
    auto found = openChildCount.find(frame);
    return found == openChildCount.end() ? 0 : found->second;
}

uint32_t& LineFormattingContext::edgeState(const FrameBox& fragment)
{
    auto found = inlineEdgeState.find(&fragment);
    if (found != inlineEdgeState.end())
        return *found->second;
    // A fragment seen for the first time starts with no edges committed or given. The map keeps
    // the address of the new element, so edgeStates must not move its elements as it grows.
    edgeStates.push_back(0);
    inlineEdgeState[&fragment] = &edgeStates.back();
    return edgeStates.back();
}

} // namespace Quendril
