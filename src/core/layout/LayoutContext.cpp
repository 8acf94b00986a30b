/*
 * Holds the state that the frames of one layout pass share. A stack of block formatting contexts
 * keeps each context's floats, measured from the root frame, and points to registries for
 * baselines, first lines and cached widths and heights. In-flow contexts share the registries of
 * the one around them, while out-of-flow contexts get their own. Positioned boxes wait in lists
 * keyed by containing block until layout of that block asks for them. The scope classes push on
 * construction and pop the top on destruction, so they must be nested strictly.
 */
#include "core/layout/LayoutContext.h"

#include "Quendril.h"
#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/flex/FlexItemLayoutCache.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/util/LineBreakerIteratorPool.h"

#include <algorithm>
#include <new>

namespace Quendril {

namespace {

    // The block-level container displays whose margin-collapsing state a
    // float looks at.
    bool isBlockContainerForFloats(const Frame* frame)
    {
        // Table parts are ruled out before the display test, so a float inside a cell looks
        // further up for its block container.
        if (frame->isFrameTableSectionBox() || frame->isFrameTableRowBox()
            || frame->isFrameTableCellBox() || frame->isFrameTableColBox())
            return false;
        return LayoutStyle::isBlockLevelDisplay(frame->display());
    }

} // namespace

LayoutContext::LayoutContext(Quendril* quendril, FrameBox* rootFrame)
    : m_quendril(quendril)
    , m_rootFrame(rootFrame)
{
    // The bottom entry stays for the context's whole life, so currentEntry has something to return
    // even before any scope opens. It owns the first set of registries.
    auto* entry = new (m_arena.allocate(sizeof(BlockFormattingContextEntry))) BlockFormattingContextEntry;
    entry->isRoot = true;
    entry->isInFlow = true;
    entry->registries = new (m_arena.allocate(sizeof(FormattingContextRegistries))) FormattingContextRegistries;
    entry->ownsRegistries = true;
    m_entries.push_back(entry);
    // The map that gains an entry per parent of a block with lines: filled
    // up to seven eighths before it grows, not half, so that a large page's
    // pass holds half the buckets.
    entry->registries->firstLineChildOf.max_load_factor(0.875f);
}

LayoutContext::~LayoutContext()
{
    // Entries are built with placement new in the arena, so their destructors have to be run by
    // hand; popping does that, the bottom entry included.
    while (!m_entries.empty())
        popBlockFormattingContext();
}

// Opens a context with an empty float list, so floats outside it are not seen inside. A null root,
// or one without a style, counts as in flow.
void LayoutContext::pushBlockFormattingContext(const Frame* root)
{
    BlockFormattingContextEntry& enclosing = currentEntry();
    auto* entry = new (m_arena.allocate(sizeof(BlockFormattingContextEntry))) BlockFormattingContextEntry;
    bool inFlow = !root || !root->style() || root->isInFlow();
    entry->isInFlow = inFlow;
    if (inFlow) {
        // Sharing lets lines inside an in-flow context reach the baseline requests and open inline
        // boxes registered outside it.
        entry->registries = enclosing.registries;
    } else {
        // Out-of-flow content gets fresh registries, so its lines cannot supply a baseline to the
        // boxes around it.
        entry->registries
            = new (m_arena.allocate(sizeof(FormattingContextRegistries))) FormattingContextRegistries;
        entry->ownsRegistries = true;
    }
    m_entries.push_back(entry);
}

void LayoutContext::popBlockFormattingContext()
{
    BlockFormattingContextEntry* entry = m_entries.back();
    m_entries.pop_back();
    // Borrowed registries must be left alone, since an entry lower in the stack still uses them.
    // Stack order ensures that the owner is popped after its borrowers.
    if (entry->ownsRegistries)
        entry->registries->~FormattingContextRegistries();
    entry->~BlockFormattingContextEntry();
}

// ---- Floats ----------------------------------------------------------------------------------

void LayoutContext::addFloat(FrameBox* box)
{
    // The box must already have its final size and position, as updateFloatsFrom reads both once
    // the entry is in the list.
    FloatingBox entry {};
    entry.box = box;
    ComputedStyle* style = box->style();
    entry.isLeft = style && style->floating() == ComputedStyle::FloatLeft;
    for (Frame* frame = box->parent(); frame; frame = frame->parent()) {
        if (frame->isAnonymous())
            continue;
        if (!isBlockContainerForFloats(frame))
            continue;
        // Asks only the nearest block container that is not anonymous. The question has a side
        // effect: it marks an open block, so that its MarginCollapsingScope remembers the answer
        // when it closes.
        entry.placedAtUnresolvedTop = topMarginStillCollapsing(static_cast<FrameBox*>(frame));
        break;
    }
    currentEntry().floats.push_back(entry);
    updateFloatsFrom(currentEntry().floats.size() - 1);
}

void LayoutContext::truncateFloats(size_t count)
{
    std::vector<FloatingBox>& floats = currentEntry().floats;
    if (count < floats.size())
        floats.resize(count);
}

// Measures again the floats from index to the end, as is needed after boxes they sit in have
// moved. The positions are copies, so until this runs the other float queries use the old ones.
void LayoutContext::updateFloatsFrom(size_t index)
{
    std::vector<FloatingBox>& floats = currentEntry().floats;
    for (size_t i = index; i < floats.size(); ++i) {
        FloatingBox& entry = floats[i];
        FrameBox* box = entry.box;
        LayoutBoxExtent margin = box->margin();
        entry.x = sumXUpTo(box, m_rootFrame);
        entry.y = sumYUpTo(box, m_rootFrame);
        // The top and bottom are those of the margin box: y 100, height 50 and margins of 10 above
        // and 5 below give 90 and 155. The edge is the side that faces the content: the right
        // margin edge of a left float, the left margin edge of a right one.
        entry.top = entry.y - margin.top;
        entry.bottom = (entry.y + box->height()) + margin.bottom;
        entry.edge = entry.isLeft ? (entry.x + box->width()) + margin.right : entry.x - margin.left;
    }
    if (!floats.empty())
        currentEntry().lastFloatTop = floats.back().top;
}

bool LayoutContext::floatPlacedAtUnresolvedTop(int64_t index)
{
    // Accepts the -1 that clearance reports when it finds no float.
    if (index < 0 || static_cast<size_t>(index) >= floatCount())
        return false;
    return currentEntry().floats[static_cast<size_t>(index)].placedAtUnresolvedTop;
}

// Returns how far y must move to pass the lowest float on the sides named by clear: bit 1 is left,
// bit 2 is right, so 3 is both. With y 50, a left float ending at 80 and a right one at 120, clear
// 1 gives 30 and clear 3 gives 70. The result is negative when the floats end above y, and zero
// when none match, so only the index tells no float from a float that ends exactly at y.
LayoutUnit LayoutContext::clearance(LayoutUnit y, uint32_t clear, int64_t* index)
{
    if (index)
        *index = -1;
    if (clear < 1 || clear > 3)
        return LayoutUnit();
    const std::vector<FloatingBox>& floats = currentEntry().floats;
    int64_t best = -1;
    // Both: the left float wins a tie, so left floats are searched first.
    for (int pass = 0; pass < 2; ++pass) {
        bool left = pass == 0;
        if ((left && !(clear & 1)) || (!left && !(clear & 2)))
            continue;
        for (size_t i = 0; i < floats.size(); ++i) {
            if (floats[i].isLeft != left)
                continue;
            // The strict comparison keeps the earlier float when two end at the same height.
            if (best < 0 || floats[i].bottom > floats[static_cast<size_t>(best)].bottom)
                best = static_cast<int64_t>(i);
        }
    }
    if (best < 0)
        return LayoutUnit();
    if (index)
        *index = best;
    return floats[static_cast<size_t>(best)].bottom - y;
}

bool LayoutContext::floatOverlaps(LayoutUnit y, LayoutUnit height, const FloatingBox& entry)
{
    // Ranges are half open, so a box that starts exactly at a float's bottom does not overlap it.
    // A height of zero is tested as a point, because the first form would miss a float that starts
    // exactly at y.
    if (height.raw())
        return entry.top < y + height && y < entry.bottom;
    return entry.top <= y && y < entry.bottom;
}

// The caller sets left and right to its own band first, and this only narrows them. Floats from
// both sides may cross, leaving right smaller than left, so a width taken from them can be
// negative.
void LayoutContext::availableLineRange(LayoutUnit y, LayoutUnit height, LayoutUnit& left, LayoutUnit& right)
{
    for (const FloatingBox& entry : currentEntry().floats) {
        if (!floatOverlaps(y, height, entry))
            continue;
        if (entry.isLeft)
            left = max(left, entry.edge);
        else
            right = min(right, entry.edge);
    }
}

// Gives the distance to the next height where more room may open. Of the floats that overlap, the
// last registered on each side counts, and the nearer bottom of the two wins: y 50 with bottoms at
// 80 and 120 gives 30. An overlapping float ends below y, so the distance is positive, and zero
// means that nothing overlaps.
LayoutUnit LayoutContext::nextFloatChange(LayoutUnit y, LayoutUnit height)
{
    const std::vector<FloatingBox>& floats = currentEntry().floats;
    const FloatingBox* lastLeft = nullptr;
    const FloatingBox* lastRight = nullptr;
    for (const FloatingBox& entry : floats) {
        if (!floatOverlaps(y, height, entry))
            continue;
        (entry.isLeft ? lastLeft : lastRight) = &entry;
    }
    if (lastLeft && lastRight)
        return min(lastLeft->bottom, lastRight->bottom) - y;
    if (lastLeft)
        return lastLeft->bottom - y;
    if (lastRight)
        return lastRight->bottom - y;
    return LayoutUnit();
}

bool LayoutContext::intersectsFloats(
    LayoutUnit x, LayoutUnit y, const FrameBox* box, LayoutUnit left, LayoutUnit right)
{
    LayoutUnit freeLeft = left;
    LayoutUnit freeRight = right;
    availableLineRange(y, box->height(), freeLeft, freeRight);
    // A side counts only if a float narrowed it. A box that merely sticks out of its own band is
    // therefore not reported as hitting a float.
    return (freeLeft != left && x < freeLeft) || (freeRight != right && x + box->width() > freeRight);
}

// ---- Baselines and first lines ------------------------------------------------------------

void LayoutContext::openAtomicInlineBox(Frame* box)
{
    currentEntry().registries->openAtomicInlineBoxes.push_back(box);
}

void LayoutContext::closeAtomicInlineBox(Frame* box)
{
    std::vector<Frame*>& open = currentEntry().registries->openAtomicInlineBoxes;
    // Searches from the back so that the latest opening of the box is the one closed. The base of
    // the following reverse iterator points to the same element, which is the form erase needs. A
    // box that is not open is ignored.
    auto found = std::find(open.rbegin(), open.rend(), box);
    if (found != open.rend())
        open.erase(std::next(found).base());
}

// Offers a new line to everything waiting for a baseline: the open atomic inline boxes first, then
// the items that asked for their first line. The baseline argument is measured from the line's
// top.
void LayoutContext::recordLineBaseline(FrameBlockBox* block, LineBox* line, LayoutUnit baseline)
{
    FormattingContextRegistries& registries = *currentEntry().registries;
    for (Frame* open : registries.openAtomicInlineBoxes) {
        ComputedStyle* style = open->style();
        // Keyword alignments other than baseline (1-7) take no baseline.
        if (style && style->verticalAlign() >= 1 && style->verticalAlign() <= 7)
            continue;
        LayoutUnit offset = sumYUpTo(line, open);
        if (open->isFrameFlexibleBox() || open->isFrameGridBox() || open->isFrameTableCellBox()) {
            // Insert leaves an existing record alone, so flexible boxes, grids and table cells
            // keep the baseline of their first line.
            registries.atomicInlineBaselines.insert({ open, offset + baseline });
        } else if (open->display() == ComputedStyle::InlineBlock) {
            // Assignment overwrites, so an inline-block ends up with the baseline of its last
            // line.
            registries.atomicInlineBaselines[open] = offset + baseline;
        }
    }
    for (FrameBox* item : registries.baselineItems) {
        bool wanted = item->hasFlag(Frame::IsFlexItem)
            || (item->isFrameTableCellBox() && !block->isFrameTableCaptionBox());
        // Only the first line after a request is kept; later lines find the record and pass by.
        if (!wanted || registries.itemFirstLines.count(item))
            continue;
        uint64_t index = 0;
        for (uint64_t i = 0; i < block->lineBoxCount(); ++i) {
            if (block->lineBoxAt(i) == line) {
                index = i;
                break;
            }
        }
        registries.itemFirstLines[item] = { block, index, baseline };
    }
}

void LayoutContext::setAtomicInlineBaseline(const Frame* box, LayoutUnit baseline)
{
    currentEntry().registries->atomicInlineBaselines[box] = baseline;
}

// Hands over the baseline and forgets it, so a second call returns false unless a new one was
// recorded. On false the output argument is left as it was.
bool LayoutContext::takeAtomicInlineBaseline(const Frame* box, LayoutUnit& baseline)
{
    auto& baselines = currentEntry().registries->atomicInlineBaselines;
    auto found = baselines.find(box);
    if (found == baselines.end())
        return false;
    baseline = found->second;
    baselines.erase(found);
    return true;
}

void LayoutContext::shiftAtomicInlineBaselines(LayoutUnit delta)
{
    FormattingContextRegistries& registries = *currentEntry().registries;
    // Without an open box, the records belong to boxes that are already closed, and a move of the
    // content being laid out does not change their inner offsets.
    if (registries.openAtomicInlineBoxes.empty())
        return;
    // Each recorded offset is measured from its own box's top, which a move
    // inside all the open boxes shifts by delta once, however many are open.
    for (auto entry = registries.atomicInlineBaselines.begin();
         entry != registries.atomicInlineBaselines.end(); ++entry)
        entry.value() = entry->second + delta;
}

bool LayoutContext::isFirstLineChildOfParent(const FrameBox* box)
{
    auto& map = currentEntry().registries->firstLineChildOf;
    auto found = map.find(box->parent());
    // While no child is noted for the parent, every child counts as the first. Once noteLineChild
    // has run, only the noted one does.
    return found == map.end() || found->second == box;
}

void LayoutContext::noteLineChild(FrameBox* box)
{
    // Insert does nothing when the parent has an entry, so the first child noted stays.
    currentEntry().registries->firstLineChildOf.insert({ box->parent(), box });
}

void LayoutContext::requestFirstBaseline(FrameBox* box)
{
    FormattingContextRegistries& registries = *currentEntry().registries;
    // Drops the record of an earlier layout, which would otherwise stop recordLineBaseline from
    // storing the new first line.
    registries.itemFirstLines.erase(box);
    registries.baselineItems.push_back(box);
}

void LayoutContext::removeFirstBaselineRequest(FrameBox* box)
{
    std::vector<FrameBox*>& items = currentEntry().registries->baselineItems;
    // Removes only the latest request, which lets requests for the same box nest. The recorded
    // line stays and can still be read through firstLineBox.
    auto found = std::find(items.rbegin(), items.rend(), box);
    if (found != items.rend())
        items.erase(std::next(found).base());
}

bool LayoutContext::firstLineBox(const FrameBox* box, ItemFirstLine& line)
{
    auto& lines = currentEntry().registries->itemFirstLines;
    auto found = lines.find(box);
    if (found == lines.end())
        return false;
    line = found->second;
    return true;
}

// ---- Caches -----------------------------------------------------------------------------------

bool LayoutContext::cachedPreferredWidths(const PreferredWidthKey& key, PreferredWidths& widths)
{
    FormattingContextRegistries& registries = *currentEntry().registries;
    // An exact match comes first, as it is valid even for widths that depend on the available
    // width.
    auto found = registries.preferredWidthCache.find(key);
    if (found != registries.preferredWidthCache.end()) {
        widths = found->second;
        return true;
    }
    // An answer that owed nothing to a wider available width holds down to
    // the width it needed.
    auto range = registries.preferredWidthRanges.find({ 0, key.box, key.asOrigin });
    if (range == registries.preferredWidthRanges.end())
        return false;
    const PreferredWidths& kept = range->second.second;
    // The kept answer serves from the larger of its two widths up to the widest available width it
    // was stored for. Stored at 500 with a needed width of 120 and a maximum of 300, it answers
    // 300 to 500, but not 299 or 501.
    int32_t needed = std::max(kept.neededWidth.raw(), kept.maxPreferredWidth.raw());
    if (key.availableWidth < needed || key.availableWidth > range->second.first)
        return false;
    widths = kept;
    return true;
}

void LayoutContext::storePreferredWidths(const PreferredWidthKey& key, const PreferredWidths& widths)
{
    FormattingContextRegistries& registries = *currentEntry().registries;
    registries.preferredWidthCache[key] = widths;
    // A result that depends on the available width holds for that exact width only, so it never
    // enters the range map.
    if (widths.dependsOnAvailableWidth)
        return;
    // The 0 takes the place of the available width in the key, so all widths of a box share one
    // range entry. An existing entry is replaced only by a result from a wider width, which
    // extends the range upwards.
    auto inserted = registries.preferredWidthRanges.try_emplace({ 0, key.box, key.asOrigin }, key.availableWidth, widths);
    if (!inserted.second && inserted.first->second.first < key.availableWidth)
        inserted.first.value() = { key.availableWidth, widths };
}

void LayoutContext::registerContentHeight(const FrameBox* box, LayoutUnit height)
{
    currentEntry().registries->registeredContentHeights[box] = height;
}

LayoutUnit LayoutContext::registeredContentHeight(const FrameBox* box)
{
    auto& heights = currentEntry().registries->registeredContentHeights;
    auto found = heights.find(box);
    // A box without a record gets a very large height, not zero, so the caller can tell it from a
    // box registered as empty.
    return found == heights.end() ? LayoutUnit::fromRaw(LayoutUnit::kMaxWholePixels) : found->second;
}

void LayoutContext::deferPositionedLayout(FrameBox* box) { m_deferredPositionedLayoutBoxes.push_back(box); }

void LayoutContext::stopDeferringPositionedLayout(FrameBox* box)
{
    // Removes one entry, so a box deferred twice stays deferred until this has been called twice.
    auto found = std::find(m_deferredPositionedLayoutBoxes.begin(), m_deferredPositionedLayoutBoxes.end(), box);
    if (found != m_deferredPositionedLayoutBoxes.end())
        m_deferredPositionedLayoutBoxes.erase(found);
}

bool LayoutContext::defersPositionedLayout(const FrameBox* box) const
{
    return std::find(m_deferredPositionedLayoutBoxes.begin(), m_deferredPositionedLayoutBoxes.end(), box)
        != m_deferredPositionedLayoutBoxes.end();
}

// ---- Margin collapsing ---------------------------------------------------------------------

bool LayoutContext::topMarginStillCollapsing(const FrameBox* block)
{
    // Answers for a block whose layout is still running from its live state, searching the
    // innermost first. A block that has finished is looked up in the set its scope filled on
    // closing.
    for (auto open = m_openBlockMargins.rbegin(); open != m_openBlockMargins.rend(); ++open) {
        if (open->box != block)
            continue;
        // Noted even when the answer is no, because the state may differ by the time the block
        // closes.
        open->askedByFloats = true;
        return open->state->topAdjoinsFirstChild && open->state->atTop;
    }
    return m_finishedWithCollapsingTop.count(block);
}

MarginCollapsingScope::MarginCollapsingScope(LayoutContext& context, const FrameBox* block)
    : m_context(context)
{
    // The list keeps a pointer to this scope's own state, so the entry is valid only while the
    // scope lives.
    m_context.m_openBlockMargins.push_back({ block, &state, false });
}

MarginCollapsingScope::~MarginCollapsingScope()
{
    // Takes the last entry without checking that it is its own, which holds only if scopes close
    // in the reverse order of opening.
    LayoutContext::OpenBlockMargins open = m_context.m_openBlockMargins.back();
    m_context.m_openBlockMargins.pop_back();
    // Remembers a block only if a float asked about it and its top is still collapsing. Otherwise
    // any answer left from an earlier layout of the same block is erased, so that it does not
    // outlive the state it described.
    if (open.askedByFloats && state.topAdjoinsFirstChild && state.atTop)
        m_context.m_finishedWithCollapsingTop.insert(open.box);
    else if (!m_context.m_finishedWithCollapsingTop.empty())
        m_context.m_finishedWithCollapsingTop.erase(open.box);
}

// ---- Positioned boxes -----------------------------------------------------------------------

void LayoutContext::registerAbsolutelyPositionedBox(FrameBox* box)
{
    m_positionedBoxes[containingBlockForPositionedLayout(box)].push_back(box);
    // Counts registrations, not waiting boxes: layoutAbsolutelyPositionedBoxes empties the lists
    // without lowering it.
    ++m_positionedRegistrations;
}

// A copy of the list sizes, so it stays as it was while later registrations go on.
LayoutContext::PendingPositionedBoxes LayoutContext::pendingPositionedBoxes() const
{
    PendingPositionedBoxes pending;
    for (const auto& entry : m_positionedBoxes)
        pending.emplace_back(entry.first, entry.second.size());
    return pending;
}

size_t LayoutContext::absolutelyPositionedCount(FrameBox* containingBlock) const
{
    auto found = m_positionedBoxes.find(containingBlock);
    return found == m_positionedBoxes.end() ? 0 : found->second.size();
}

void LayoutContext::layoutAbsolutelyPositionedBoxes(FrameBox* containingBlock)
{
    // Laying a box out may register more boxes, for other containing blocks
    // or for this one: a fixed box inside an absolutely positioned or fixed
    // box whose containing block is also the viewport's. Take the list
    // first and lay out what the round registered in the next one.
    for (;;) {
        auto found = m_positionedBoxes.find(containingBlock);
        if (found == m_positionedBoxes.end())
            return;
        std::vector<FrameBox*> boxes = std::move(found->second);
        m_positionedBoxes.erase(found);
        for (FrameBox* box : boxes)
            box->layout(*this, ResolveWidthAndHeight);
    }
}

void LayoutContext::registerRelativelyPositionedBox(FrameBox* box, bool ownOffset)
{
    std::vector<RelativeRegistration>& list = m_relativePositionedBoxes[containingBlockForPositionedLayout(box)];
    // A box is listed once however often it registers, since a second entry would move it twice.
    // The ownOffset of the first registration stands.
    if (!m_relativeRegistered.emplace(box, true).second)
        return;
    list.push_back({ box, ownOffset });
}

void LayoutContext::applyRelativePositions(FrameBox* containingBlock)
{
    auto found = m_relativePositionedBoxes.find(containingBlock);
    if (found == m_relativePositionedBoxes.end())
        return;
    std::vector<RelativeRegistration> list = std::move(found->second);
    m_relativePositionedBoxes.erase(found);
    for (const RelativeRegistration& registration : list) {
        // Cleared as the offsets go on, so that a later layout can register the box again and
        // removeRelativeOffset knows that there is something to take off.
        m_relativeRegistered.erase(registration.box);
        // A relatively positioned box inside a relatively positioned inline
        // moves by both offsets.
        if (registration.ownOffset)
            FrameBlockBox::applyRelativePosition(*this, registration.box);
        applyInlineAncestorOffsets(registration.box);
    }
}

void LayoutContext::removeRelativeOffset(FrameBox* box)
{
    m_relativePositionedBoxes[containingBlockForPositionedLayout(box)];
    // A box still waiting in a list has not been moved yet, so there is no offset to remove.
    if (m_relativeRegistered.find(box) != m_relativeRegistered.end())
        return;
    // Both offsets come off: registering the box again applies both, so
    // taking off only one of them would leave a relatively positioned box
    // inside a relatively positioned inline moved twice by its own.
    LayoutUnit x0 = box->x();
    LayoutUnit y0 = box->y();
    ComputedStyle* style = box->style();
    // Finds the offset by applying it a second time and measuring the move. A box at 50 with an
    // offset of 10 goes to 60, so dx is 10 and the box is set to 40, where it was before the first
    // move.
    if (style && style->position() == ComputedStyle::Relative)
        FrameBlockBox::applyRelativePosition(*this, box);
    applyInlineAncestorOffsets(box);
    LayoutUnit dx = box->x() - x0;
    LayoutUnit dy = box->y() - y0;
    box->setX(x0 - dx);
    box->setY(y0 - dy);
}

void LayoutContext::applyInlineAncestorOffsets(FrameBox* box)
{
    // A box placed inside an inline box fragment moves with the fragment,
    // which carries the offset of its own element already.
    Frame* holder = box->parent();
    if (holder && holder->isInlineNonReplacedBox())
        return;
    Node* node = box->node();
    Node* parent = node ? node->parentNode() : nullptr;
    // Follows the node tree, not the frame tree, and adds up the offsets of directly nested
    // relative inlines. The first parent that is anything else ends the walk.
    while (parent && parent->isElement()) {
        Frame* frame = parent->frame();
        if (!frame || !frame->isFrameInline() || !frame->style()
            || frame->style()->position() != ComputedStyle::Relative)
            break;
        FrameBlockBox::applyInlineRelativePosition(*this, frame, box);
        parent = parent->parentNode();
    }
}

// ---- The scope ----------------------------------------------------------------------------------

BlockFormattingContextScope::BlockFormattingContextScope(LayoutContext& context, const Frame* frame)
    : m_context(context)
    , m_pushed(frame->hasFlag(Frame::EstablishesBlockFormattingContext))
{
    // The flag is read once and kept in m_pushed, so the destructor pops exactly when this pushed,
    // even if layout changes the frame's flag in between.
    if (m_pushed)
        m_context.pushBlockFormattingContext(frame);
}

BlockFormattingContextScope::~BlockFormattingContextScope()
{
    if (m_pushed)
        m_context.popBlockFormattingContext();
}

LineBreakerIteratorPool& LayoutContext::lineBreakerIteratorPool() const
{
    if (m_quendril) {
        if (LineBreakerIteratorPool* pool = m_quendril->lineBreakerIteratorPool())
            return *pool;
    }
    // Created on the first call that finds no pool on the instance, then shared by every context
    // and kept until the process ends.
    static LineBreakerIteratorPool* fallback = new LineBreakerIteratorPool();
    return *fallback;
}

} // namespace Quendril
