// The boxes inline layout makes: a text box per run of text on a line, a
// fragment per inline element per line, and the line boxes themselves.
// They live outside the frame tree (no tree links of their own); a parent
// box holds its items in a collected array that it frees when destroyed.
#pragma once

#include "core/layout/FrameBox.h"

namespace Quendril {

class Font;
class FrameText;
class String;

// What text-overflow left of a text box cut at the block's edge: the part
// of the box's run that stays visible (a prefix when the marker follows
// it, a suffix when the marker precedes it), the marker and the shown
// part's width. A box that not even the marker fits in draws nothing.
struct TextTruncation : public Collected {
    bool fullyHidden { false };
    bool markerAtEnd { false };
    uint64_t shownStart { 0 };
    uint64_t shownEnd { 0 };
    String* marker { nullptr };
    LayoutUnit shownWidth;
};

// A run of text placed on a line, as the readers of a finished line see
// it (line finishing, bidi reordering, painting, hit testing, client
// rectangles, repaint tracking): the run's text and range, what the run
// is, and the cut text-overflow made. Every line item for which
// InlineItem::asText answers is one: the text box inline layout makes per
// run (InlineTextBox, which also stores and changes the run), or a text
// frame whose whole text is the one run it has (FrameText, standing as its
// own item: its run is all of its text, never cut).
class InlineTextItem : public FrameBox {
public:
    // Runs that reach past 0xfffe are stored as a view of their own.
    String* text() const;
    uint64_t start() const;
    uint64_t end() const;
    // The run as a range of text(): [start, end), or the whole of text()
    // in the view form.
    bool isView() const { return end() < start(); }
    // The range of text() the run shows, [from, to), its two ends read at
    // once.
    void textRange(uint64_t& from, uint64_t& to) const;
    uint64_t textStart() const
    {
        uint64_t from, to;
        textRange(from, to);
        return from;
    }
    uint64_t textEnd() const
    {
        uint64_t from, to;
        textRange(from, to);
        return to;
    }
    uint64_t textLength() const
    {
        uint64_t from, to;
        textRange(from, to);
        return to - from;
    }
    char32_t lastCharacter() const;
    // The run holds a character other than space and U+0009 to U+000D.
    bool hasVisibleText() const;
    // A collapsed space (the engine's one-space string) and the box of a
    // preserved newline (the empty string).
    bool isCollapsedSpace() const;
    bool isForcedBreak() const;
    // Takes the item off its line: the fragments around it shrink by its
    // width and its parent lets it go.
    void removeFromLine();

    // The cut, or null for a run that was never cut.
    const TextTruncation* truncation() const;
    bool isFullyHidden() const
    {
        const TextTruncation* cut = truncation();
        return cut && cut->fullyHidden;
    }

protected:
    using FrameBox::FrameBox;

    // A page makes a text box per run of text on a line, so the box keeps
    // no words beyond the frame's and its geometry (48 bytes). The usual
    // run, a short range of its text node's data, is read from the node
    // and packed in the bits the frame leaves free: the start in 12 bits,
    // the length in 9. Any other run moves the node slot into a record
    // (kTextBoxSlotInRecord): the text alone when the range still packs,
    // the text, the range and the cut (kRunInRecord) otherwise. A collapsed
    // space (the engine's one-space string, a box or two per line of most
    // pages) needs no record either: a frame flag says the run is that
    // string, packed as 0 to 1.
    struct TextRecord : public Collected {
        void* slot;
        String* text;
    };
    struct RunRecord : public TextRecord {
        uint32_t start;
        uint32_t end;
        TextTruncation* cut;
    };
    static constexpr uint16_t kRunInRecord = 1u << 2;
    // The frame flag of a run that is the one-space string. The bit is
    // IsEmptyInlineBox's, which only inline non-replaced boxes use, and
    // IsBlockInsideInline's, which only blocks of the frame tree use.
    static constexpr uint32_t kCollapsedSpaceRun = 1u << 23;
    bool isSpaceRun() const { return hasFlag(kCollapsedSpaceRun); }
    static constexpr unsigned kPackedShift = 3;
    static constexpr unsigned kStartBits = 12;
    static constexpr uint32_t kMaxPackedStart = (1u << kStartBits) - 1;
    static constexpr uint32_t kMaxPackedLength = (1u << 9) - 1;

    bool hasRecord() const { return hasClassBit(kTextBoxSlotInRecord); }
    bool hasRunRecord() const { return hasClassBit(kRunInRecord); }
    TextRecord* record() const { return static_cast<TextRecord*>(nodeSlot()); }
    RunRecord* runRecord() const { return static_cast<RunRecord*>(nodeSlot()); }
    uint32_t packedRun() const;
};

// The box inline layout makes for a run of text on a line, and what
// changes its run: the word boxes merged at line finishing, a box split
// to fit, a cut for text-overflow or line-clamp.
class InlineTextBox final : public InlineTextItem {
public:
    // A run of origin's text; the box takes origin's node and style.
    InlineTextBox(Frame& origin, String* text, uint64_t start, uint64_t end, bool firstLine);

    // Stores a new run by the same rule as the constructor.
    void setText(String* text, uint64_t start, uint64_t end);
    // The frame whose whole text the run is, so that the frame may stand on
    // the line in the box's place: the text frame of the box's node (not
    // generated content) showing the same string, which the run covers
    // from its first character to its last, not cut and not a view, and
    // which is not placed on a line already. Null otherwise.
    FrameText* wholeTextFrame() const;

    // Cuts the box so that its shown text and marker fit in width -
    // overflow; the cut text is a prefix followed by the marker when
    // markerAtEnd, else the marker followed by a suffix. When not even the
    // marker fits the box is hidden for good. font measures the text and
    // the marker.
    void truncateWithMarker(Font*, String* marker, bool markerAtEnd, LayoutUnit overflow);

private:
    void setPackedRun(uint32_t start, uint32_t length);
    // Moves the run into a record of the long form (once).
    RunRecord* ensureRunRecord();
};

class InlineBoxLayoutParentBox : public FrameBox {
public:
    ~InlineBoxLayoutParentBox() override;

    uint64_t itemCount() const { return hasItemArray() ? itemArray()->count : placeCount(); }
    FrameBox* itemAt(uint64_t index) const { return items()[index]; }
    FrameBox* const* items() const { return hasItemArray() ? itemArray()->items() : m_words.place; }
    // Appends child and makes this box its parent; returns the old parent.
    Frame* appendChild(FrameBox* child);
    // Frees the item array.
    void clearItems();
    // Removes one item, keeping the order of the others (the item's parent
    // is left alone).
    void removeItemAt(uint64_t index);
    void removeItem(FrameBox*);
    void insertItemAt(uint64_t index, FrameBox*);
    // Gives back the array's room beyond what the count needs (a finished
    // line whose word boxes were merged keeps no slack).
    void shrinkToFit();
    // Puts frame in the place of item index, a text box whose run is all of
    // frame's text (InlineTextBox::wholeTextFrame): the frame takes the
    // box's geometry, direction and first-line flag and this box as its
    // parent; the box leaves the line (its parent cleared) and is returned.
    InlineTextBox* placeTextFrame(uint64_t index, FrameText& frame);
    // Item index as a text box whose run may be changed: a text frame
    // standing as its own item is first replaced by a new text box of its
    // whole text, and goes back to its tree parent. Null for other items.
    InlineTextBox* textBoxAt(uint64_t index);

protected:
    InlineBoxLayoutParentBox(FrameClass frameClass, Node* node, ComputedStyle* style)
        : FrameBox(frameClass, node, style)
    {
    }

    // The class bits this box uses (the lowest belongs to FrameBox): the
    // items are in an array; the number of items kept in place; and one
    // for the fragment's own word.
    static constexpr uint16_t kItemsInArray = 1u << 1;
    static constexpr uint16_t kPlaceCountShift = 2;
    static constexpr uint16_t kPlaceCountMask = 3u << kPlaceCountShift;
    static constexpr uint16_t kFirstFreeClassBit = 1u << 4;

    // The second word, when the class keeps only one item in place (a
    // fragment keeps its origin there).
    void* ownWord() const { return m_words.array.own; }
    void setOwnWord(void* word) { m_words.array.own = word; }

private:
    // More items than fit in place: the count and capacity, then the items
    // (capacities fill the collector's 16-byte granules).
    struct ItemArray {
        uint32_t count;
        uint32_t capacity;
        FrameBox** items() { return reinterpret_cast<FrameBox**>(this + 1); }
    };
    bool hasItemArray() const { return classBits() & kItemsInArray; }
    ItemArray* itemArray() const { return m_words.array.items; }
    uint32_t placeCount() const { return (classBits() & kPlaceCountMask) >> kPlaceCountShift; }
    void setPlaceCount(uint32_t);
    // A line box keeps two items in place, a fragment one (its second word
    // is its own).
    uint32_t placeCapacity() const { return isLineBox() ? 2 : 1; }
    FrameBox** slots() { return hasItemArray() ? itemArray()->items() : m_words.place; }
    uint32_t capacity() const { return hasItemArray() ? itemArray()->capacity : placeCapacity(); }
    // Moves the items into an array of at least capacity slots, or back in
    // place when they fit there.
    void moveItemsTo(uint32_t capacity);

    // Most lines hold one or two items and most fragments one: they are
    // kept in place of an array, which saves the array's block and keeps
    // both boxes at 64 bytes.
    union Words {
        FrameBox* place[2];
        struct {
            ItemArray* items;
            void* own;
        } array;
    } m_words { { nullptr, nullptr } };
};

class LineBox final : public InlineBoxLayoutParentBox {
public:
    // A line of block.
    explicit LineBox(Frame& block);
};

// The margins, borders and padding a fragment has taken into its geometry:
// the top and bottom ones when its line is filled, the left and right ones
// when its line is finished and the fragment keeps them. Made only for a
// fragment that has such an edge; a continuation fragment starts from a
// copy of it.
struct InlineSavedEdges : public Collected {
    Frame* origin { nullptr };
    LayoutBoxExtent padding;
    LayoutBoxExtent border;
    LayoutBoxExtent margin;

    bool isZero() const;
};

class InlineNonReplacedBox final : public InlineBoxLayoutParentBox {
public:
    // The fragment of origin (a FrameInline) on one line.
    explicit InlineNonReplacedBox(Frame& origin);
    // The fragment on the next line of the element previous is a fragment
    // of: the same origin, with a copy of its padding, borders and margins.
    static InlineNonReplacedBox* continuationOf(InlineNonReplacedBox& previous);

    Frame* origin() const
    {
        const InlineSavedEdges* edges = savedEdges();
        return edges ? edges->origin : static_cast<Frame*>(ownWord());
    }
    // Null until the fragment takes an edge.
    const InlineSavedEdges* savedEdges() const
    {
        return classBits() & kHasSavedEdges ? static_cast<InlineSavedEdges*>(ownWord()) : nullptr;
    }
    // Copies the top and bottom edges of the resolved box model into the
    // record (made when one of them is not 0; zeros without a box model).
    void saveVerticalEdges();

    // Adds the left (right) margin, border and padding to the fragment's
    // geometry: the width takes the border and padding, x moves past the
    // left margin, and every enclosing fragment grows by all three. A
    // fragment without a box model changes nothing.
    void applyLeftEdges() { applyEdges(true); }
    void applyRightEdges() { applyEdges(false); }

    // A fragment with a stacking context of its own paints its items when
    // that context reaches its inline content.
    void paintChildren(PaintingContext&) override;

private:
    // The own word holds the edges record (which holds the origin) rather
    // than the origin.
    static constexpr uint16_t kHasSavedEdges = kFirstFreeClassBit;

    void applyEdges(bool left);
    InlineSavedEdges* ensureSavedEdges();
    void setSavedEdges(InlineSavedEdges*);
};

} // namespace Quendril
