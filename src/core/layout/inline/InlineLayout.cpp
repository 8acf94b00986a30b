// The inline layout driver: walks a block's inline-level children, places
// every box they make on the current line, keeps the pieces of one word
// together, breaks lines where an item does not fit (or splits it under
// overflow-wrap break-word), and handles soft hyphens, forced breaks,
// atomic inline-level boxes, and floats and absolutely positioned boxes met
// in the flow.
#include "core/layout/inline/LineFormattingContext.h"

#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameCounterText.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/layout/inline/TextRun.h"
#include "core/layout/table/FrameTableBox.h"
#include "platform/text/StringBuilder.h"

#include <algorithm>

namespace Quendril {

namespace {

    // The pieces of a word wait in the word; absolutely positioned boxes
    // and floats count no width.
    LayoutUnit pendingWordWidth(const LineFormattingContext::BoxVector& word)
    {
        // An inline element opened inside the word counts its margins as
        // they are: a negative one pulls the rest of the word back.
        auto pieceWidth = [](const FrameBox& piece) {
            if (!piece.isInlineNonReplacedBox())
                return InlineItem::marginBoxWidth(piece);
            LayoutBoxExtent margin = piece.margin();
            return piece.width() + (margin.left + margin.right);
        };
        LayoutUnit width = pieceWidth(*word.front());
        for (size_t i = 1; i < word.size(); ++i) {
            if (!InlineItem::isOutOfFlow(*word[i]))
                width += pieceWidth(*word[i]);
        }
        // An inline element opened before the word and closed inside it
        // puts its end margin, border and padding between two pieces that
        // cannot be parted: they take room on the word's line too.
        for (size_t i = 0; i + 1 < word.size(); ++i) {
            for (Frame* up = word[i]->parent(); up && up->isInlineNonReplacedBox(); up = up->parent()) {
                bool stillOpen = false;
                for (Frame* next = word[i + 1]->parent(); next && !stillOpen; next = next->parent())
                    stillOpen = next == up;
                if (stillOpen)
                    break;
                if (std::find(word.begin(), word.end(), up) != word.end())
                    continue;
                auto* fragment = static_cast<FrameBox*>(up);
                ComputedStyle* style = fragment->style();
                width += style && style->direction() == 1 ? fragment->marginBorderPaddingLeft()
                                                          : fragment->marginBorderPaddingRight();
            }
        }
        return width;
    }

    // Gives the text boxes below a fragment their regular style's width and
    // height again (they were measured for the first line).
    void remeasureTextBoxes(FrameBox& box)
    {
        if (InlineItem::isOutOfFlow(box))
            return;
        if (InlineNonReplacedBox* fragment = InlineItem::asFragment(&box)) {
            fragment->clearFlag(Frame::UsesFirstLineStyle);
            for (uint64_t i = 0; i < fragment->itemCount(); ++i)
                remeasureTextBoxes(*fragment->itemAt(i));
            return;
        }
        InlineTextItem* text = InlineItem::asText(&box);
        if (!text)
            return;
        text->clearFlag(Frame::UsesFirstLineStyle);
        ComputedStyle* style = text->style();
        Font* font = style ? style->font() : nullptr;
        if (text->isCollapsedSpace()) {
            text->setWidth(LayoutUnit::fromFloat(font ? font->spaceWidth : 0.0f));
        } else if (font && !text->isForcedBreak()) {
            StringView view(text->text(), text->textStart(), text->textEnd());
            text->setWidth(font->textWidth(view));
        }
        text->setHeight(InlineItem::fontMetrics(style).height);
    }

} // namespace

// ---- The driver ------------------------------------------------------------------------------------

LayoutUnit FrameBlockBox::layoutInline(LayoutContext& context)
{
    BlockFormattingContextEntry& entry = context.currentEntry();
    entry.carriedTopMarginPositive = entry.carriedTopMarginNegative = LayoutUnit();
    entry.carriedBottomMarginPositive = entry.carriedBottomMarginNegative = LayoutUnit();
    if (!hasInlineContent()) {
        discardLineBoxes();
        return LayoutUnit();
    }
    LineFormattingContext lines(*this, context);
    lines.computeDirection(*this, lines.rightToLeft);
    lines.setCurrentParent(*lines.lastLineBox());
    lines.layoutInlineChildren(*this);
    if (!lines.pendingWord.empty())
        lines.commitPendingWord(nullptr);
    if (!lines.dropEmptyLastLine())
        lines.finishLine(nullptr, true);
    if (lines.hasTextOverflow)
        lines.truncateOverflowingText();
    finishLineBoxes(context);
    return lines.contentHeight();
}

void FrameBlockBox::finishLineBoxes(LayoutContext& context)
{
    uint32_t kept = 0;
    LineBox** lines = lineBoxes();
    uint64_t count = lineBoxCount();
    for (uint64_t i = 0; i < count; ++i) {
        LineBox* line = lines[i];
        if (!line->itemCount() && !line->height().raw())
            continue;
        lines[kept++] = line;
        LineFormattingContext::registerRelativeChildren(*line, context);
    }
    keepFirstLineBoxes(kept);
}

LayoutUnit LineFormattingContext::contentHeight() const
{
    LayoutBoxExtent padding = block->padding();
    LayoutBoxExtent border = block->border();
    LayoutUnit top = padding.top + border.top;
    bool found = false;
    LayoutUnit bottom;
    for (uint64_t i = block->lineBoxCount(); i-- > 0;) {
        LineBox* line = block->lineBoxAt(i);
        if (line->height().raw()) {
            bottom = line->y() + line->height();
            found = true;
            break;
        }
    }
    if (block->hasFlag(Frame::EstablishesBlockFormattingContext)) {
        if (!found)
            bottom = LayoutUnit();
        bottom = max(bottom, layoutContext->clearance(blockOffsetY, 3));
    } else if (!found) {
        return LayoutUnit();
    }
    if (bottom.raw() <= 0)
        return LayoutUnit();
    return max(LayoutUnit(), bottom - top);
}

bool LineFormattingContext::dropEmptyLastLine()
{
    LineBox* line = lastLineBox();
    stripTrailingSpaces(*line);
    if (!lineHoldsOnlyEmptyInlineBoxes(*line))
        return false;
    if (pendingFloats.empty() && deferredItems.empty() && !openChildCountOf(line)) {
        block->removeLastLineBox();
        return true;
    }
    line->clearItems();
    return false;
}

// ---- Walking the children ---------------------------------------------------------------------------

void LineFormattingContext::layoutInlineChildren(Frame& container)
{
    for (Frame* child = container.firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameBox() && child->isAbsolutelyPositioned()) {
            if (lineBreakPending)
                breakLineHere(nullptr);
            addPositionedChild(*static_cast<FrameBox*>(child), pendingWord.empty());
            continue;
        }
        layoutInlineFrame(*child);
    }
}

void LineFormattingContext::layoutInlineFrame(Frame& frame)
{
    if (frame.isFrameText()) {
        layoutText(frame);
    } else if (frame.isFrameLineBreak()) {
        commitPendingWord(&frame);
        breakLineHere(&frame);
    } else if (frame.isFrameInline()) {
        layoutInlineElement(static_cast<FrameInline&>(frame));
    } else if (frame.isFrameBox()) {
        layoutAtomicInline(static_cast<FrameBox&>(frame));
    }
}

void LineFormattingContext::layoutAtomicInline(FrameBox& box)
{
    if (lineBreakPending)
        breakLineHere(nullptr);
    commitPendingWord(&box);
    if (box.isFrameReplaced() || box.isFloating()) {
        box.setParent(currentParent);
        box.layout(*layoutContext, ResolveWidthAndHeight);
        if (box.isFloating())
            addFloat(box);
        else
            placeItem(box);
        return;
    }
    box.setParent(currentParent);
    layoutAtomicInlineBox(box);
    placeItem(box);
}

void LineFormattingContext::layoutAtomicInlineBox(FrameBox& box)
{
    layoutContext->openAtomicInlineBox(&box);
    box.layout(*layoutContext, ResolveWidthAndHeight);
    LayoutUnit baseline;
    bool recorded = layoutContext->takeAtomicInlineBaseline(&box, baseline);
    if (box.isFrameTableBox())
        baseline = static_cast<FrameTableBox&>(box).baseline(*layoutContext);
    else if (!recorded || box.overflowX() != ComputedStyle::OverflowVisible)
        baseline = box.height();
    layoutContext->closeAtomicInlineBox(&box);
    baselineOfBox[&box] = baseline;
}

// ---- Placing one box -------------------------------------------------------------------------------

void LineFormattingContext::placeItem(FrameBox& first)
{
    // A retry after a break works on the same item (or its remainder): a
    // fresh line that no float narrows accepts any item, so this ends.
    FrameBox* item = &first;
    for (int guard = 0; item && guard < 1000000; ++guard) {
        InlineTextBox* text = InlineItem::asTextBox(item);
        if (keepWordsWhole && text && text->hasVisibleText()) {
            pendingWord.push_back(item);
            return;
        }
        if (text && text->isForcedBreak()) {
            ComputedStyle* style = text->style();
            if (style && style->whiteSpace() == 6 && (lineBreakPending || currentParent->itemCount()))
                breakLineHere(nullptr);
            else
                lineBreakPending = true;
        } else if (!itemFits(*item, InlineItem::marginBoxWidth(*item))) {
            if (text && text->isCollapsedSpace()) {
                lineBreakPending = true;
                return;
            }
            if (canSplitTextBox(*item)) {
                if (!lineWidthUsed.raw()) {
                    InlineTextBox* head = splitTextBoxToFit(*text);
                    appendToLine(*head);
                    setItemOrder(head);
                }
                breakLineHere(nullptr);
                continue;
            }
            breakLineHere(nullptr);
            // On a line that floats narrow it may still wait for a wider
            // one; on a full-width line it stays and overflows.
            if (fitsInRemainingSpace(*item, InlineItem::marginBoxWidth(*item)) || (lineSpaceFlags & 3))
                continue;
        }
        appendToLine(*item);
        setItemOrder(item);
        return;
    }
}

bool LineFormattingContext::itemFits(FrameBox& item, LayoutUnit width, bool breakAllowed)
{
    InlineBoxLayoutParentBox* parent = item.parent() && item.parent()->isInlineBoxLayoutParentBox()
        ? static_cast<InlineBoxLayoutParentBox*>(item.parent())
        : currentParent;
    ComputedStyle* ownerStyle = parent && !parent->isLineBox() ? parent->style() : block->style();
    bool floating = item.isFloating();
    bool canBreak = floating || breakAllowed || InlineItem::allowsWrapping(ownerStyle);
    const LineSpaceRecord& record = floating ? lineSpaceRecords.back() : lineSpaceRecords.front();
    if (canBreak && (record.floatSides || lineWidthUsed.raw() || canSplitTextBox(item)
            || (floating && meetsFloatOutsideContent(item, record))))
        return fitsInRemainingSpace(item, width);
    return true;
}

bool LineFormattingContext::fitsInRemainingSpace(FrameBox& item, LayoutUnit width)
{
    if (!item.isFloating()) {
        LayoutUnit free = TextRun::freeSpace(lineWidthAvailable, lineWidthUsed, pendingEdgeWidth, textIndent);
        LayoutUnit need = width + wordSpacingFor(item, *currentParent);
        if (need <= free)
            return true;
        InlineTextItem* text = InlineItem::asText(&item);
        if (text && !text->hasVisibleText() && !text->isCollapsedSpace() && !text->isForcedBreak()) {
            // A preserved run of spaces shrinks to the room left.
            text->setWidth(text->width() - (width - free));
            return true;
        }
        return false;
    }
    const LineSpaceRecord& record = lineSpaceRecords.back();
    if (!lineWidthUsed.raw() && record.width == contentRight - contentLeft && !record.leftFloatsWidth.raw()
        && !record.rightFloatsWidth.raw() && !meetsFloatOutsideContent(item, record))
        return true;
    // The float's margin box must fit: a negative margin lets it sit beside
    // a float that fills the line, a positive one needs room of its own.
    LayoutUnit free = (record.width - record.leftFloatsWidth) - record.rightFloatsWidth;
    if (record.offsetY.raw())
        return width <= free;
    return width <= (free - lineWidthUsed) - pendingEdgeWidth;
}

// Floats of the formatting context beside the line but outside this block's
// content box narrow none of its lines, yet a wide float must not run into
// them: a left float that has a left float beside it stays inside the content
// box, and it may not reach past a right float's edge (the mirror holds for a
// right float). Such a float is then tested against the content width.
bool LineFormattingContext::meetsFloatOutsideContent(FrameBox& item, const LineSpaceRecord& record)
{
    LayoutUnit outerLeft = LayoutUnit::fromRaw(INT32_MIN);
    LayoutUnit outerRight = LayoutUnit::fromRaw(INT32_MAX);
    layoutContext->availableLineRange((blockOffsetY + lineTop) + record.offsetY, LayoutUnit(), outerLeft, outerRight);
    bool leftBeside = outerLeft.raw() != INT32_MIN;
    bool rightBeside = outerRight.raw() != INT32_MAX;
    LayoutUnit width = InlineItem::marginBoxWidth(item);
    ComputedStyle* style = item.style();
    if (style && style->floating() == ComputedStyle::FloatRight)
        return rightBeside || (leftBeside && contentRight - width < outerLeft);
    return leftBeside || (rightBeside && contentLeft + width > outerRight);
}

bool LineFormattingContext::canSplitTextBox(FrameBox& item)
{
    InlineTextBox* text = InlineItem::asTextBox(&item);
    return text && TextRun::canSplit(*text->text(), text->textStart(), text->textEnd(), keepWordsWhole);
}

InlineTextBox* LineFormattingContext::splitTextBoxToFit(InlineTextBox& item)
{
    LayoutUnit free = TextRun::freeSpace(lineWidthAvailable, lineWidthUsed, pendingEdgeWidth, textIndent);
    bool firstLine = item.hasFlag(Frame::UsesFirstLineStyle);
    ComputedStyle* style = item.style();
    if (firstLine && blockHasFirstLineStyle)
        style = measuringStyle(item, true);
    Font* font = style ? style->font() : nullptr;
    String* text = item.text();
    uint64_t start = item.textStart();
    uint64_t end = item.textEnd();
    TextRun::Cut cut = TextRun::cutToFit(font, text, start, end, free, item.width());
    auto* head = new InlineTextBox(item, text, start, cut.cut, firstLine);
    head->setFlag(item.flags() & Frame::TextDirectionMask);
    head->setParent(currentParent);
    head->setWidth(cut.headWidth);
    head->setHeight(item.height());
    item.setText(text, cut.cut, end);
    item.setWidth(cut.tailWidth);
    return head;
}

void LineFormattingContext::appendToLine(FrameBox& item)
{
    currentParent->appendChild(&item);
    if (currentParent->isInlineNonReplacedBox()) {
        currentParent->setWidth(currentParent->width() + InlineItem::marginBoxWidth(item));
        commitStartEdges(*currentParent);
    }
    lineWidthUsed += InlineItem::marginBoxWidth(item) + wordSpacingFor(item, *currentParent);
    // An outside list marker takes no room and hangs before the line: a
    // space after it still starts the line and collapses away.
    if (!InlineItem::isOutsideListMarker(item))
        lastItemIsSpace = InlineItem::isSingleSpace(&item);
}

LayoutUnit LineFormattingContext::wordSpacingFor(FrameBox& item, Frame& parent)
{
    InlineTextItem* text = InlineItem::asText(&item);
    if (!text || !text->textLength())
        return LayoutUnit();
    if (text->hasVisibleText() && text->text()->charAt(text->textStart()) != 0xa0)
        return LayoutUnit();
    ComputedStyle* style = parent.isLineBox() ? block->style() : parent.style();
    if (!style)
        return LayoutUnit();
    Length spacing = style->wordSpacing();
    if (spacing.isFixed() && spacing.value() == 0.0f)
        return LayoutUnit();
    return LayoutUnit::fromFloat(spacing.toPixelValueForFrame(LayoutUnit(), &parent));
}

// ---- Words -------------------------------------------------------------------------------------------

// The end margin, border and padding of the inline elements that close
// right after the pending word (the ones the break does not lie in): no break
// can come between the word and them, so they take room on its line.
LayoutUnit LineFormattingContext::closingEdgesAfterWord(Frame* breaker)
{
    LayoutUnit edges;
    Frame* breakerParent = breaker ? breaker->parent() : nullptr;
    for (Frame* up = pendingWord.back()->parent(); up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* fragment = static_cast<InlineNonReplacedBox*>(up);
        if (breakerParent && breakerParent->isFrameInline() && breakerParent == fragment->origin())
            break;
        // A fragment opened inside the word counts among its pieces.
        if (std::find(pendingWord.begin(), pendingWord.end(), fragment) != pendingWord.end())
            continue;
        ComputedStyle* style = fragment->style();
        edges += style && style->direction() == 1 ? fragment->marginBorderPaddingLeft()
                                                  : fragment->marginBorderPaddingRight();
    }
    return edges;
}

void LineFormattingContext::commitPendingWord(Frame* breaker)
{
    // A word that does not fit moves to a new line once; there it fits or
    // sits alone on a fresh line, so the second round places it.
    for (int round = 0; round < 1000000; ++round) {
        if (pendingWord.empty()) {
            resolveSoftHyphen(false);
            return;
        }
        FrameBox* first = pendingWord.front();
        LayoutUnit width = pendingWordWidth(pendingWord) + closingEdgesAfterWord(breaker);
        if (itemFits(*first, width, lastItemIsSpace && spacesAllowWrap)) {
            resolveSoftHyphen(false);
            auto* firstParent = static_cast<InlineBoxLayoutParentBox*>(first->parent());
            setCurrentParent(*firstParent);
            BoxVector word;
            word.swap(pendingWord);
            auto closeUnlessShared = [&](FrameBox* item, bool afterLast) {
                while (currentParent->isInlineNonReplacedBox()) {
                    auto* open = static_cast<InlineNonReplacedBox*>(currentParent);
                    bool stays = false;
                    if (item) {
                        InlineNonReplacedBox* parentFragment = InlineItem::asFragment(item->parent());
                        stays = parentFragment && parentFragment->origin() == open->origin();
                    } else if (afterLast && breaker) {
                        Frame* breakerParent = breaker->parent();
                        stays = breakerParent && breakerParent->isFrameInline() && breakerParent == open->origin();
                    }
                    if (stays)
                        break;
                    closeInlineBox(nullptr, true);
                    setCurrentParent(*static_cast<InlineBoxLayoutParentBox*>(open->parent()));
                }
            };
            for (FrameBox* item : word) {
                closeUnlessShared(item, false);
                if (InlineNonReplacedBox* fragment = InlineItem::asFragment(item)) {
                    currentParent->appendChild(fragment);
                    if (currentParent->isLineBox())
                        setItemOrder(fragment);
                    setCurrentParent(*fragment);
                } else if (item->isAbsolutelyPositioned()) {
                    addPositionedBox(*item);
                    ComputedStyle* style = item->style();
                    if (style && InlineItem::keepsPlaceholder(style->originalDisplay()))
                        currentParent->appendChild(item);
                    addOpenChild(currentParent, 1);
                } else {
                    appendToLine(*item);
                    setItemOrder(item);
                }
            }
            closeUnlessShared(nullptr, true);
            return;
        }
        // The word starts a new line.
        if (block->lineBoxCount() == 1 && !lineBreakPending && blockHasFirstLineStyle) {
            for (FrameBox* item : pendingWord)
                remeasureTextBoxes(*item);
        }
        resolveSoftHyphen(true);
        auto* firstParent = static_cast<InlineBoxLayoutParentBox*>(first->parent());
        setCurrentParent(*firstParent);
        breakLineHere(nullptr);
        // The break may have continued the open fragments on the new line.
        first->setParent(currentParent);
    }
}

void LineFormattingContext::resolveSoftHyphen(bool lineEnds)
{
    if (!brokeAtSoftHyphen)
        return;
    Frame* parent = pendingWord.empty() ? currentParent : pendingWord.front()->parent();
    auto* holder = parent && parent->isInlineBoxLayoutParentBox() ? static_cast<InlineBoxLayoutParentBox*>(parent) : nullptr;
    InlineTextBox* box = holder && holder->itemCount() ? InlineItem::asTextBox(holder->itemAt(holder->itemCount() - 1)) : nullptr;
    brokeAtSoftHyphen = false;
    if (!box || box->lastCharacter() != 0xad)
        return;
    StringBuilder builder;
    builder.appendSubString(box->text(), box->textStart(), box->textEnd() - 1);
    if (lineEnds)
        builder.appendChar(0x2010);
    String* rebuilt = builder.finalize();
    box->setText(rebuilt, 0, rebuilt->length());
    ComputedStyle* style = box->style();
    if (box->hasFlag(Frame::UsesFirstLineStyle) && blockHasFirstLineStyle)
        style = measuringStyle(*box, true);
    Font* font = style ? style->font() : nullptr;
    LayoutUnit old = box->width();
    box->setWidth(font ? font->textWidth(*rebuilt) : LayoutUnit());
    lineWidthUsed += box->width() - old;
}

void LineFormattingContext::breakLineHere(Frame* breaker)
{
    if (currentParent->isLineBox())
        breakLine(breaker, false, false);
    else
        breakLineInsideInlineBox(breaker);
}

// ---- Floats and positioned boxes in the flow -------------------------------------------------------

bool LineFormattingContext::clearIsSatisfied(uint32_t floatSides, Frame& frame)
{
    switch (clearOf(&frame)) {
    case 1:
        return !(floatSides & 1);
    case 2:
        return !(floatSides & 2);
    case 3:
        return !floatSides;
    default:
        return false;
    }
}

void LineFormattingContext::addFloat(FrameBox& box)
{
    if (pendingFloats.empty()) {
        uint32_t clear = clearOf(&box);
        uint32_t sides = lineSpaceRecords.back().floatSides;
        if (clear && !clearIsSatisfied(sides, box))
            applyClearance(box);
        LayoutUnit y = (blockOffsetY + lastLineBox()->y()) + lineSpaceRecords.back().offsetY;
        if (y >= layoutContext->lastFloatTop() && itemFits(box, InlineItem::marginBoxWidth(box))) {
            placeFloat(box);
            return;
        }
    }
    pendingFloats.push_back(&box);
}

void LineFormattingContext::addPositionedChild(FrameBox& box, bool placeNow)
{
    if (!placeNow) {
        box.setParent(currentParent);
        pendingWord.push_back(&box);
        return;
    }
    addPositionedBox(box);
    ComputedStyle* style = box.style();
    if (style && InlineItem::keepsPlaceholder(style->originalDisplay()))
        currentParent->appendChild(&box);
    addOpenChild(currentParent, 1);
}

void LineFormattingContext::addPositionedBox(FrameBox& box)
{
    if (box.parent() != currentParent && !box.parent()->isInlineBoxLayoutParentBox())
        box.setParent(currentParent);
    layoutContext->registerAbsolutelyPositionedBox(&box);
    setItemOrder(&box);
    positionedBoxes.push_back(&box);
}

} // namespace Quendril
