/*
 * Stores the runs of text on a finished line in as few words as possible, and keeps the lists of
 * items that line boxes and inline fragments hold. Text readers go through one decoding order
 * (text frame, record, collapsed space, node data), and the code that stores a run must leave the
 * class bits, the node slot and the space flag agreeing with that order. Containers hold items in
 * two words of their own until these overflow into a collected array, so a pointer to the slots
 * lasts only until the next change. Fragments add their edges to their own geometry and to the
 * fragments around them, which needs the parent links set first.
 */
#include "core/layout/inline/InlineLayoutBoxes.h"

#include "core/dom/CharacterData.h"
#include "core/layout/inline/FrameText.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <initializer_list>

namespace Quendril {

namespace {

    // The limit is inclusive and applies to both offsets: a run ending at 65534 keeps its offsets,
    // one ending at 65535 becomes a view.
    constexpr uint64_t kInlineRangeLimit = 0xfffe;

    // The flags a text item carries from line layout: the run's direction
    // and whether it sits on a first line.
    constexpr uint32_t kLineItemFlags = Frame::UsesFirstLineStyle | Frame::TextDirectionMask;

} // namespace

// A text page makes a line box and a text box per line: on 64-bit machines
// the text box takes the collector's 48-byte size class, the line 64.
static_assert(sizeof(void*) != 8 || sizeof(InlineTextBox) <= 48, "a text box fits 48 bytes");
static_assert(sizeof(void*) != 8 || sizeof(LineBox) <= 64, "a line box fits 64 bytes");
static_assert(sizeof(void*) != 8 || sizeof(InlineNonReplacedBox) <= 64, "a fragment fits 64 bytes");
static_assert(sizeof(void*) != 8 || sizeof(FrameText) <= 64, "a text frame with its geometry fits 64 bytes");

// An anonymous origin has no node to give, so the slot holds its style instead; setText relies on
// the base constructor having filled that slot. The box gets no parent or geometry here.
InlineTextBox::InlineTextBox(
    Frame& origin, String* text, uint64_t start, uint64_t end, bool firstLine)
    : InlineTextItem(FrameClass::InlineTextBox, origin.isAnonymous() ? nullptr : origin.node(),
        origin.isAnonymous() ? origin.style() : nullptr)
{
    setText(text, start, end);
    setFlag(UsesFirstLineStyle, firstLine);
}

// The run takes 21 bits: 13 from the class bits above the lowest three, and 8 from the child level
// byte. With class bits 0x28 and byte 5 this gives 5 | (5 << 13) = 40965, which is start 5 (the
// low 12 bits) and length 10 (the rest).
uint32_t InlineTextItem::packedRun() const
{
    return (static_cast<uint32_t>(classBits()) >> kPackedShift)
        | (static_cast<uint32_t>(childLevelByte()) << (16 - kPackedShift));
}

// The caller must have checked both limits, as a start over 4095 would spill into the length. The
// lowest three class bits, kRunInRecord among them, are kept. Start 5 and length 10 pack to 40965:
// the low 13 bits, 5, go to the class bits and the remaining 5 to the byte.
void InlineTextBox::setPackedRun(uint32_t start, uint32_t length)
{
    uint32_t packed = start | (length << kStartBits);
    uint16_t low = static_cast<uint16_t>((1u << kPackedShift) - 1);
    setClassBits(static_cast<uint16_t>((classBits() & low) | (packed << kPackedShift)));
    setChildLevelByte(static_cast<uint8_t>(packed >> (16 - kPackedShift)));
}

String* InlineTextItem::text() const
{
    if (isFrameText())
        return static_cast<const FrameText*>(this)->text();
    // This covers the long record too, since RunRecord extends TextRecord and both bits are set
    // together for it.
    if (hasRecord())
        return record()->text;
    if (isSpaceRun())
        return String::spaceString;
    // No string is kept for this form, so the run follows whatever data the node holds when it is
    // read.
    return static_cast<CharacterData*>(nodeSlot())->data();
}

uint64_t InlineTextItem::start() const
{
    if (isFrameText())
        return 0;
    if (hasRunRecord())
        return runRecord()->start;
    return packedRun() & kMaxPackedStart;
}

// In the view form this gives 0 while start() gives 1; callers that need real offsets use
// textRange().
uint64_t InlineTextItem::end() const
{
    if (isFrameText())
        return text()->length();
    if (hasRunRecord())
        return runRecord()->end;
    uint32_t packed = packedRun();
    return (packed & kMaxPackedStart) + (packed >> kStartBits);
}

const TextTruncation* InlineTextItem::truncation() const
{
    return !isFrameText() && hasRunRecord() ? runRecord()->cut : nullptr;
}

void InlineTextItem::textRange(uint64_t& from, uint64_t& to) const
{
    if (isFrameText()) {
        from = 0;
        to = text()->length();
        return;
    }
    if (hasRunRecord()) {
        from = runRecord()->start;
        to = runRecord()->end;
    } else {
        uint32_t packed = packedRun();
        from = packed & kMaxPackedStart;
        to = from + (packed >> kStartBits);
    }
    // A view's string holds just the run, so its range is the whole string and the stored 1 and 0
    // are not offsets.
    if (to < from) {
        from = 0;
        to = text()->length();
    }
}

// An empty range gives 0 rather than reading before its start.
char32_t InlineTextItem::lastCharacter() const
{
    uint64_t from, to;
    textRange(from, to);
    return to > from ? text()->charAt(to - 1) : 0;
}

bool InlineTextItem::hasVisibleText() const
{
    uint64_t from, to;
    textRange(from, to);
    return to > from && !text()->isAllSpaceOrNewline(from, to);
}

// Both tests compare string pointers, not characters: another string holding a single space is not
// a collapsed space.
bool InlineTextItem::isCollapsedSpace() const { return text() == String::spaceString; }

bool InlineTextItem::isForcedBreak() const { return text() == String::emptyString; }

// Picks the smallest form that can hold the run: packed bits with the text read from the node or
// implied by the space flag, packed bits with a text record, or a long record. It may be called
// again on a box in any form.
void InlineTextBox::setText(String* text, uint64_t start, uint64_t end)
{
    String* stored = text;
    uint32_t storedStart = static_cast<uint32_t>(start);
    uint32_t storedEnd = static_cast<uint32_t>(end);
    // A run from 70000 to 70010 becomes a ten-character string stored as 1 and 0. The narrowed
    // offsets above are replaced here, so no truncated value is kept.
    if (start > kInlineRangeLimit || end > kInlineRangeLimit) {
        // A view keeps 64-bit offsets; start 1 and end 0 mark the view form.
        stored = text->substring(start, end - start);
        storedStart = 1;
        storedEnd = 0;
    }
    // A box once cut keeps its long record.
    if (hasRunRecord() && runRecord()->cut) {
        RunRecord* run = runRecord();
        run->text = stored;
        run->start = storedStart;
        run->end = storedEnd;
        return;
    }
    // Taken before the node slot is overwritten: each form below either puts this value back in
    // the slot or keeps it in its record.
    void* slot = slotValue();
    setFlag(kCollapsedSpaceRun, false);
    // Start 4095 with length 511 still packs; start 4096 or length 512 does not. A view fails the
    // first test, so it always gets a long record.
    bool packs = storedStart <= storedEnd && storedStart <= kMaxPackedStart
        && storedEnd - storedStart <= kMaxPackedLength;
    if (!packs) {
        // A short text record has no room for the range, so only an existing long record is
        // reused.
        RunRecord* run = hasRunRecord() ? runRecord() : new RunRecord();
        run->slot = slot;
        run->text = stored;
        run->start = storedStart;
        run->end = storedEnd;
        run->cut = nullptr;
        setNodeSlot(run);
        setClassBit(kTextBoxSlotInRecord | kRunInRecord, true);
        return;
    }
    // setPackedRun leaves this bit alone; if it stayed set, start() and end() would read the slot
    // as a long record.
    setClassBit(kRunInRecord, false);
    setPackedRun(storedStart, storedEnd - storedStart);
    if (stored == String::spaceString && storedStart == 0 && storedEnd == 1) {
        setNodeSlot(slot);
        // text() looks for a record before the space flag, so the bit has to go for the flag to
        // count.
        setClassBit(kTextBoxSlotInRecord, false);
        setFlag(kCollapsedSpaceRun, true);
        return;
    }
    // An anonymous box's slot holds a style, which must not be read as a node; its text goes into
    // a record unless it is the collapsed space.
    Node* owner = isAnonymous() ? nullptr : static_cast<Node*>(slot);
    if (owner && owner->isCharacterData() && static_cast<CharacterData*>(owner)->data() == stored) {
        // The usual run: read from the node, no record.
        setNodeSlot(slot);
        setClassBit(kTextBoxSlotInRecord, false);
        return;
    }
    // A long record left from an earlier run can serve here; its range is ignored now that
    // kRunInRecord is clear.
    TextRecord* record = hasRecord() ? this->record() : new TextRecord();
    record->slot = slot;
    record->text = stored;
    setNodeSlot(record);
    setClassBit(kTextBoxSlotInRecord, true);
}

FrameText* InlineTextBox::wholeTextFrame() const
{
    // Cuts are kept only in long records, so the last test rules them out. It also rules out runs
    // over 511 characters, even when they cover the whole text.
    if (isAnonymous() || isView() || start() || hasRunRecord())
        return nullptr;
    Node* owner = node();
    Frame* frame = owner ? owner->frame() : nullptr;
    if (!frame || frame->frameClass() != FrameClass::FrameText)
        return nullptr;
    auto* text = static_cast<FrameText*>(frame);
    String* shown = text->text();
    // The strings must be the same object, and an empty text never qualifies.
    if (shown != this->text() || end() != shown->length() || !end())
        return nullptr;
    // A line or fragment as parent means the frame already stands as an item somewhere.
    Frame* parent = text->parent();
    if (!parent || parent->isInlineBoxLayoutParentBox())
        return nullptr;
    return text;
}

// The text and range are read through the old form, so the slot, the bits and the space flag
// change only after the record is filled.
InlineTextBox::RunRecord* InlineTextBox::ensureRunRecord()
{
    if (hasRunRecord())
        return runRecord();
    auto* run = new RunRecord();
    run->slot = slotValue();
    run->text = text();
    run->start = static_cast<uint32_t>(start());
    run->end = static_cast<uint32_t>(end());
    run->cut = nullptr;
    setNodeSlot(run);
    setClassBit(kTextBoxSlotInRecord | kRunInRecord, true);
    setFlag(kCollapsedSpaceRun, false);
    return run;
}

// Only the array is freed; the items themselves are not destroyed.
InlineBoxLayoutParentBox::~InlineBoxLayoutParentBox() { clearItems(); }

// The item must be an InlineTextBox, as the cast does not check.
InlineTextBox* InlineBoxLayoutParentBox::placeTextFrame(uint64_t index, FrameText& frame)
{
    auto* box = static_cast<InlineTextBox*>(itemAt(index));
    frame.setX(box->x());
    frame.setY(box->y());
    frame.setWidth(box->width());
    frame.setHeight(box->height());
    // Cleared first so that a direction left from an earlier placing does not mix with the box's.
    frame.clearFlag(kLineItemFlags);
    frame.setFlag(box->flags() & kLineItemFlags);
    // Written straight into the slot: the item count and the order of the others do not change.
    slots()[index] = &frame;
    frame.setParent(this);
    box->setParent(nullptr);
    return box;
}

InlineTextBox* InlineBoxLayoutParentBox::textBoxAt(uint64_t index)
{
    FrameBox* item = itemAt(index);
    if (item->isInlineTextBox())
        return static_cast<InlineTextBox*>(item);
    if (!item->isFrameText())
        return nullptr;
    auto* frame = static_cast<FrameText*>(item);
    String* text = frame->text();
    // The new box is built from the frame, then takes its geometry and line flags before those
    // flags are cleared on the frame below.
    auto* box = new InlineTextBox(*frame, text, 0, text->length(), frame->hasFlag(UsesFirstLineStyle));
    box->setFlag(frame->flags() & kLineItemFlags);
    box->setX(frame->x());
    box->setY(frame->y());
    box->setWidth(frame->width());
    box->setHeight(frame->height());
    box->setParent(this);
    slots()[index] = box;
    frame->setParent(frame->treeParent());
    frame->clearFlag(kLineItemFlags);
    return box;
}

// The field has two bits and holds 0 to 2; while an array is in use it stays 0 and the array's own
// count is the one read.
void InlineBoxLayoutParentBox::setPlaceCount(uint32_t count)
{
    setClassBits(static_cast<uint16_t>((classBits() & ~kPlaceCountMask) | (count << kPlaceCountShift)));
}

// The items' parent pointers are left as they are.
void InlineBoxLayoutParentBox::clearItems()
{
    if (hasItemArray()) {
        GC_FREE(itemArray());
        setClassBit(kItemsInArray, false);
    }
    // This word is also place[0], so it clears the first item in either form. The second word is
    // cleared only for a line box, because in a fragment it holds the origin or the edges record.
    m_words.array.items = nullptr;
    if (placeCapacity() > 1)
        m_words.place[1] = nullptr;
    setPlaceCount(0);
}

// The capacity must be at least the current count, as every item is copied.
void InlineBoxLayoutParentBox::moveItemsTo(uint32_t capacity)
{
    uint32_t count = static_cast<uint32_t>(itemCount());
    FrameBox* moved[2];
    FrameBox** from = slots();
    ItemArray* old = hasItemArray() ? itemArray() : nullptr;
    if (capacity <= placeCapacity()) {
        // Back in place: the old array goes.
        if (!old)
            return;
        // The items are copied out first because they lie in the array about to be freed, and the
        // first place shares its word with the pointer to that array.
        for (uint32_t i = 0; i < count; ++i)
            moved[i] = from[i];
        GC_FREE(old);
        setClassBit(kItemsInArray, false);
        m_words.array.items = nullptr;
        if (placeCapacity() > 1)
            m_words.place[1] = nullptr;
        for (uint32_t i = 0; i < count; ++i)
            m_words.place[i] = moved[i];
        setPlaceCount(count);
        return;
    }
    // The header and the items fill whole granules: 3, 5, 7, ... slots.
    uint32_t room = capacity | 1;
    auto* grown = static_cast<ItemArray*>(GC_MALLOC(sizeof(ItemArray) + room * sizeof(FrameBox*)));
    RELEASE_ASSERT(grown);
    grown->count = count;
    grown->capacity = room;
    // This must come before the array pointer is stored, since the source may be the in-place
    // words that the pointer overwrites.
    if (count)
        std::memcpy(grown->items(), from, count * sizeof(FrameBox*));
    if (old)
        GC_FREE(old);
    else if (placeCapacity() > 1)
        m_words.place[1] = nullptr;
    m_words.array.items = grown;
    setPlaceCount(0);
    setClassBit(kItemsInArray, true);
}

// A full line box grows from 2 items in place to 5 slots, then 11, then 23; a fragment goes from 1
// to 3, then 7. The old parent's own item list is not touched.
Frame* InlineBoxLayoutParentBox::appendChild(FrameBox* child)
{
    uint32_t count = static_cast<uint32_t>(itemCount());
    if (count == capacity()) {
        // Keeps the doubled count within 32 bits.
        RELEASE_ASSERT(count < 0x40000000u);
        moveItemsTo(count * 2);
    }
    slots()[count] = child;
    if (hasItemArray())
        itemArray()->count = count + 1;
    else
        setPlaceCount(count + 1);
    Frame* previous = child->parent();
    child->setParent(this);
    return previous;
}

void InlineBoxLayoutParentBox::removeItemAt(uint64_t index)
{
    uint32_t count = static_cast<uint32_t>(itemCount());
    // An index past the end is ignored.
    if (index >= count)
        return;
    FrameBox** items = slots();
    std::memmove(items + index, items + index + 1, (count - index - 1) * sizeof(FrameBox*));
    --count;
    // The collector reads the whole array: a slot past the count would keep
    // the removed box alive (a line's word boxes after they were merged).
    items[count] = nullptr;
    if (hasItemArray())
        itemArray()->count = count;
    else
        setPlaceCount(count);
    // A line merged from many word boxes into a few gives its room back
    // (items that fit go back in place).
    if (!hasItemArray())
        return;
    // Shrinking waits for a quarter and then leaves room for twice the count, so alternating adds
    // and removes do not reallocate each time: an array of 23 slots that drops to 5 items moves to
    // 11 slots.
    if (count <= placeCapacity())
        moveItemsTo(count);
    else if (count <= itemArray()->capacity / 4)
        moveItemsTo(count * 2);
}

void InlineBoxLayoutParentBox::shrinkToFit()
{
    if (!hasItemArray())
        return;
    uint32_t count = itemArray()->count;
    // The count is rounded up as moveItemsTo would do it, so 4 items in 5 slots stay where they
    // are, while 4 in 11 move to 5.
    if (count <= placeCapacity() || (count | 1) < itemArray()->capacity)
        moveItemsTo(count);
}

// Searches from the end and removes one match; an item that is not in the list changes nothing.
void InlineBoxLayoutParentBox::removeItem(FrameBox* item)
{
    FrameBox* const* items = this->items();
    for (uint64_t i = itemCount(); i-- > 0;) {
        if (items[i] == item) {
            removeItemAt(i);
            return;
        }
    }
}

// Unlike appendChild, this leaves the item's parent as it was, so the caller sets it. An index at
// or past the end appends.
void InlineBoxLayoutParentBox::insertItemAt(uint64_t index, FrameBox* item)
{
    Frame* parent = item->parent();
    appendChild(item);
    item->setParent(parent);
    uint64_t count = itemCount();
    if (index >= count - 1)
        return;
    // Read after the append, which may have moved the items. Inserting X at 1 into A B C first
    // gives A B C X; then B and C move up one, over X, and X is written at 1.
    FrameBox** items = slots();
    std::memmove(items + index + 1, items + index, (count - 1 - index) * sizeof(FrameBox*));
    items[index] = item;
}

// The line points to its block, but the block is not told of the line here.
LineBox::LineBox(Frame& block)
    : InlineBoxLayoutParentBox(FrameClass::LineBox, block.isAnonymous() ? nullptr : block.node(),
        block.isAnonymous() ? block.style() : nullptr)
{
    setParent(&block);
}

InlineNonReplacedBox::InlineNonReplacedBox(Frame& origin)
    : InlineBoxLayoutParentBox(FrameClass::InlineNonReplacedBox,
        origin.isAnonymous() ? nullptr : origin.node(),
        origin.isAnonymous() ? origin.style() : nullptr)
{
    setOwnWord(&origin);
    setFlag(origin.flags() & (LeftEdgesRemoved | RightEdgesRemoved));
}

// Only fragment widths change: the line box keeps its width, the items that follow keep their x,
// and this item's own parent pointer is not cleared.
void InlineTextItem::removeFromLine()
{
    Frame* parent = this->parent();
    for (Frame* up = parent; up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* fragment = static_cast<InlineNonReplacedBox*>(up);
        fragment->setWidth(fragment->width() - width());
    }
    if (parent && parent->isInlineBoxLayoutParentBox())
        static_cast<InlineBoxLayoutParentBox*>(parent)->removeItem(this);
}

// The origin is not looked at, so a record holding only an origin counts as zero.
bool InlineSavedEdges::isZero() const
{
    for (const LayoutBoxExtent* extent : { &padding, &border, &margin }) {
        if (extent->top.raw() || extent->right.raw() || extent->bottom.raw() || extent->left.raw())
            return false;
    }
    return true;
}

// The new fragment has no items or parent yet. It gets its own copy of the edges record, origin
// included, so later changes to one fragment's edges do not reach the other.
InlineNonReplacedBox* InlineNonReplacedBox::continuationOf(InlineNonReplacedBox& previous)
{
    auto* next = new InlineNonReplacedBox(*previous.origin());
    if (previous.boxModelData()) {
        next->setPadding(previous.padding());
        next->setBorder(previous.border());
        next->setMargin(previous.margin());
    }
    const InlineSavedEdges* edges = previous.savedEdges();
    if (edges && !edges->isZero())
        next->setSavedEdges(new InlineSavedEdges(*edges));
    return next;
}

// The record replaces the origin in the own word, so its origin must be set before this call or
// origin() would lose it.
void InlineNonReplacedBox::setSavedEdges(InlineSavedEdges* edges)
{
    setOwnWord(edges);
    setClassBit(kHasSavedEdges, true);
}

InlineSavedEdges* InlineNonReplacedBox::ensureSavedEdges()
{
    if (!savedEdges()) {
        auto* edges = new InlineSavedEdges;
        // Read while the own word still holds the origin.
        edges->origin = origin();
        setSavedEdges(edges);
    }
    return static_cast<InlineSavedEdges*>(ownWord());
}

void InlineNonReplacedBox::saveVerticalEdges()
{
    LayoutBoxExtent paddings = padding();
    LayoutBoxExtent borders = border();
    LayoutBoxExtent margins = margin();
    bool any = paddings.top.raw() || paddings.bottom.raw() || borders.top.raw() || borders.bottom.raw()
        || margins.top.raw() || margins.bottom.raw();
    // An existing record is updated even when all the edges are zero, so values copied from the
    // previous fragment do not linger.
    if (!any && !savedEdges())
        return;
    InlineSavedEdges* saved = ensureSavedEdges();
    saved->padding.top = paddings.top;
    saved->padding.bottom = paddings.bottom;
    saved->border.top = borders.top;
    saved->border.bottom = borders.bottom;
    saved->margin.top = margins.top;
    saved->margin.bottom = margins.bottom;
}

// Each call adds to the geometry again, so it must run once per side, after the fragment has been
// placed in its parents.
void InlineNonReplacedBox::applyEdges(bool left)
{
    LayoutBoxExtent paddings = padding();
    LayoutBoxExtent borders = border();
    LayoutBoxExtent margins = margin();
    LayoutUnit p = left ? paddings.left : paddings.right;
    LayoutUnit b = left ? borders.left : borders.right;
    LayoutUnit m = left ? margins.left : margins.right;
    if (boxModelData() && (p.raw() || b.raw() || m.raw()))
        ensureSavedEdges();
    // A record that exists takes this side's values even when they are zero, and even without a
    // box model.
    if (savedEdges()) {
        InlineSavedEdges* edges = ensureSavedEdges();
        (left ? edges->padding.left : edges->padding.right) = p;
        (left ? edges->border.left : edges->border.right) = b;
        (left ? edges->margin.left : edges->margin.right) = m;
    }
    if (!boxModelData())
        return;
    // A right margin moves nothing here; it counts only in the enclosing fragments' widths.
    if (left)
        setX(x() + m);
    setWidth(width() + (b + p));
    // Edges under a pixel are left out of the enclosing fragments; a
    // negative margin that outweighs the border and padding narrows them,
    // as it pulled the content that follows back.
    LayoutUnit all = (b + p) + m;
    // A raw value of 64 is one pixel. Border and padding of 4 pixels with a margin of -10 give
    // -384, so each outer fragment narrows by 6 pixels, while this one has still widened by 4.
    if (all.raw() >= 0 && all.raw() < 64)
        return;
    for (Frame* up = parent(); up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* outer = static_cast<InlineNonReplacedBox*>(up);
        outer->setWidth(outer->width() + all);
    }
}

} // namespace Quendril
