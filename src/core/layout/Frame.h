// The base of every frame: the frames of the frame tree (one per rendered
// element, run of text, line break or piece of generated content, and the
// anonymous boxes the box model needs) and the boxes layout makes for lines
// and inline fragments.
//
// A frame holds a flag word, its class (which answers the type queries and
// `name` from one generated table), a node slot and a parent slot. The
// classes of the frame tree add its sibling links (and, on frames that can
// hold children, the child links) as their first member of their own; the
// class table says where, and the boxes of inline layout carry none. The node slot holds the DOM
// node; for an anonymous frame it holds the frame's own style instead; for
// a text frame it may hold a generated-text record (first word 1) that
// replaces the node's text; a text box whose run its bits cannot hold moves
// the slot into a record of that run. The parent slot of a box may hold the box's
// BoxModelData record (first word 3), which then carries the parent.
#pragma once

#include "core/layout/FrameClassTable.h"
#include "platform/memory/Collected.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class ComputePreferredWidthContext;
class ComputedStyle;
class Document;
class LayoutContext;
class Node;
class String;
class VisibleRectContext;
enum LayoutWantToResolve : uint32_t;

// The record a text frame's node slot holds for generated or transformed
// text: kind 1 (never a virtual table pointer), the node it stands for and
// the text shown.
struct GeneratedTextRecord {
    uint64_t kind;
    Node* owner;
    String* text;

    static GeneratedTextRecord* create(Node* owner, String* text);
};

class Frame : public Collected {
public:
    enum Flag : uint32_t {
        NeedsLayout = 1u << 0,
        NeedsRepaint = 1u << 1,
        IsAnonymous = 1u << 2,
        EstablishesBlockFormattingContext = 1u << 3,
        NeedsCompositingLayer = 1u << 4,
        EstablishesStackingContext = 1u << 5,
        LeftEdgesRemoved = 1u << 6,
        RightEdgesRemoved = 1u << 7,
        IsFlexItem = 1u << 8,
        IsGridItem = 1u << 9,
        IsFrameText = 1u << 10,
        ContainsBlockLevelBox = 1u << 11,
        ContainsFloat = 1u << 12,
        ContainsBlockLevelReplaced = 1u << 13,
        ContainsInlineContent = 1u << 14,
        ClipsOverflow = 1u << 15,
        ChildCollapsedThroughClearance = 1u << 16,
        ScrollableOverflowWidthValid = 1u << 17,
        ScrollableOverflowHeightValid = 1u << 18,
        ScrollableOverflowDirty = 1u << 19,
        UsesFirstLineStyle = 1u << 20,
        TextDirectionMask = 3u << 21,
        // On inline layout boxes: the box is empty; on block boxes of the
        // frame tree: the anonymous block holding a block split out of an
        // inline element.
        IsEmptyInlineBox = 1u << 23,
        IsBlockInsideInline = 1u << 23,
        HasInlineStage0Content = 1u << 24,
        HasInlineStage1Content = 1u << 25,
        HasInlineStage2Content = 1u << 26,
        ContentWidthChanged = 1u << 27,
        HorizontalPaddingChanged = 1u << 28,
        ContentHeightChanged = 1u << 29,
        VerticalPaddingChanged = 1u << 30,
        // A rebuild root whose children were unlinked: the next build makes
        // its generated content (markers, ::before, ::after,
        // ::first-letter) again with its children.
        RebuildsGeneratedContent = 1u << 31,
    };

    // A frame for node, or, without a node, an anonymous frame with style.
    Frame(FrameClass, Node*, ComputedStyle*);
    virtual ~Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    FrameClass frameClass() const { return m_class; }
    // The class's name; fatal for classes without one.
    const char* name() const;

#define QUENDRIL_FRAME_QUERY(query, bit)                                                           \
    bool query() const { return kFrameClasses[static_cast<unsigned>(m_class)].queries & (bit); }
    QUENDRIL_FRAME_QUERIES(QUENDRIL_FRAME_QUERY)
#undef QUENDRIL_FRAME_QUERY
    bool isFrameText() const { return hasFlag(IsFrameText); }
    // A caption, row group, row, column box or cell (a table is none).
    bool isTablePart() const { return isFrameTableObjectBox() && !isFrameTableBox(); }
    bool isAnonymous() const { return hasFlag(IsAnonymous); }

    uint32_t flags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return m_flags & flag; }
    void setFlag(uint32_t flag) { m_flags |= flag; }
    void clearFlag(uint32_t flag) { m_flags &= ~flag; }
    void setFlag(uint32_t flag, bool on) { on ? setFlag(flag) : clearFlag(flag); }

    // The node: a generated-text record's owner for a text frame holding
    // one; null for an anonymous frame.
    Node* node() const;
    // An anonymous frame's own style, else its node's computed style.
    ComputedStyle* style() const;
    // Replaces an anonymous frame's style.
    void setAnonymousStyle(ComputedStyle*);
    // The owner document of the nearest frame up the tree with a node.
    Document* document() const;
    bool isRootElementFrame() const;

    // ---- Tree links ------------------------------------------------------------
    Frame* parent() const;
    void setParent(Frame*);
    // Null on the boxes inline layout makes, which hold no tree links, and
    // the child links on frames that never hold children (text, line
    // breaks).
    Frame* previousSibling() const;
    Frame* nextSibling() const { return siblingLinks() ? siblingLinks()->next : nullptr; }
    Frame* firstChild() const { return childLinks() ? childLinks()->first : nullptr; }
    Frame* lastChild() const;
    // Links child as the last child (fatal on a frame that holds no
    // children, or for a child without sibling links).
    void appendChild(Frame* child);
    // Links child before next (the end when next is null).
    void insertChildBefore(Frame* child, Frame* next);
    // Unlinks child, clearing its sibling links and parent.
    void removeChild(Frame* child);
    // The next frame in tree order below stayWithin (pre-order), or null.
    Frame* traverseNext(const Frame* stayWithin) const;
    // The nearest proper ancestor that is a box.
    Frame* ancestorBox() const;
    // The parent in the frame tree: for a box placed on a line, the block
    // of the line box or the inline element of the fragment it sits in.
    Frame* treeParent() const;

    // ---- Style tests (false without a style) --------------------------------------
    bool isPositioned() const;
    bool isAbsolutelyPositioned() const;
    bool isFloating() const;
    bool hasExplicitZIndex() const;
    bool isInFlow() const { return !isFloating() && !isAbsolutelyPositioned(); }
    // The computed display, none (21) without a style.
    uint32_t display() const;
    uint32_t overflowX() const;
    uint32_t overflowY() const;

    // ---- Flags from style ---------------------------------------------------------
    virtual void updateFlagsFromStyle();
    void updateClipsOverflow();
    // Rebuilds an anonymous frame's style from element's new style, keeping
    // its display.
    void updateAnonymousStyle(ComputedStyle* elementStyle, Node* element);
    // The style of an anonymous box, marker or generated text: the
    // inherited properties of parentStyle (its font included), initial
    // values for the others, the given display; completed for node.
    static ComputedStyle* createAnonymousStyle(
        ComputedStyle* parentStyle, Node* node, uint32_t display);

    // ---- Layout ---------------------------------------------------------------------
    // Lays the frame out in the pass; fatal for frames that are never laid
    // out on their own.
    virtual void layout(LayoutContext&, LayoutWantToResolve);
    // Whether the frame's top and bottom margins collapse through it.
    virtual bool isSelfCollapsing(LayoutContext&);
    // Whether every in-flow child (floats and absolutely positioned children
    // passed over) is self-collapsing.
    bool inFlowChildrenAreSelfCollapsing(LayoutContext&);
    // Adds what the frame contributes to a preferred-width computation.
    virtual void computePreferredWidth(ComputePreferredWidthContext&);
    // Re-enters the frame into the pass when its previous layout is kept:
    // here only the size-change flags of that layout are cleared; block
    // boxes re-enter their lines, children and positioned boxes.
    virtual void replayLayout(LayoutContext&);
    // Whether a formatting-context root must be laid out again for the
    // wanted dimensions (a kept layout is replayed otherwise): its flag,
    // the lengths of its style that the containing block's last change or
    // the viewport's change damaged, and anything below it that a kept
    // layout would miss. A damaged width also sets the flag, so that the
    // height is redone too.
    bool needsLayout(LayoutContext&, LayoutWantToResolve, const Frame* containingBlock);
    // Whether a block of inline content must lay its lines out again
    // rather than take them as they are: as needsLayout for the height,
    // but without the boxes around the block.
    bool needsLineLayout(LayoutContext&, const Frame* containingBlock);
    // Whether nothing the widths of the frame's content depend on changed
    // since its last layout: neither it nor any frame below it is marked
    // for layout, no viewport unit below it changed and no positioned box
    // below it is laid out against a block outside it. In the same walk,
    // the boxes of the subtree (the frame included) in whose own subtrees
    // nothing is marked and no viewport unit changed go into unchanged.
    bool collectUnchangedBoxes(LayoutContext&, std::vector<const Frame*>& unchanged) const;
    // Registers a relatively positioned box (or a block inside a
    // relatively positioned inline) for its offset once its containing
    // block finishes.
    void registerRelativePositioning(LayoutContext&);
    // Replaced boxes, legends and formatting-context roots keep clear of
    // floats; those without a set width (and not tables) narrow beside
    // them.
    bool avoidsFloats() const;
    bool shrinksToAvoidFloats() const;

    // ---- Painting ---------------------------------------------------------------------
    // Marks the paint stages the frame's content needs on the path up to
    // its stacking context, gives the frame a stacking context when its
    // style calls for one, and goes on below it (parents before children).
    // Fatal for frames that are never reached on their own.
    virtual void establishesStackingContextIfNeedsAndComputingPaintingFlags();
    // Adds what the frame and its content paint (or, in mode 0, reach) to
    // the context; fatal for frames that are never reached on their own.
    virtual void computeVisibleRect(VisibleRectContext&);
    // Opacity exactly 0, or a clip rectangle with all four edges 0.
    bool isInvisible() const;

protected:
    // The raw slots, for the classes that tag them.
    void* nodeSlot() const { return m_node; }
    // The node slot's value, read through a text box's record.
    void* slotValue() const;
    void setNodeSlot(void* slot);
    void* parentSlot() const { return m_parent; }
    void setParentSlot(void* slot) { m_parent = slot; }

    // What a block container's layout and painting ask on every step:
    // whether its children are block-level (judged by the first child's
    // style). Kept here once answered, in a byte the class leaves free:
    // 0 while unknown, else ChildrenInline or ChildrenBlockLevel. A child
    // linked or unlinked, or a child's style or node slot replaced, makes
    // it unknown again (a change of display, float or position rebuilds
    // the child's frame, which relinks it).
    enum ChildLevel : uint8_t { ChildLevelUnknown = 0, ChildrenInline = 1, ChildrenBlockLevel = 2 };
    ChildLevel cachedChildLevel() const { return static_cast<ChildLevel>(m_childLevel); }
    void cacheChildLevel(ChildLevel level) const { m_childLevel = level; }
    void forgetChildLevel() const { m_childLevel = ChildLevelUnknown; }

    // The child-level byte read raw: frames that hold no children (text
    // boxes) keep their own state in it.
    uint8_t childLevelByte() const { return m_childLevel; }
    void setChildLevelByte(uint8_t byte) { m_childLevel = byte; }

    // On a text box: the node slot holds a record whose first word is the
    // slot's own value (the node, or an anonymous box's style).
    static constexpr uint16_t kTextBoxSlotInRecord = 1u << 1;

    // Two bytes a class keeps its own small state in, in room the frame
    // leaves free (a block's margins read from its style, the item count
    // of a line kept in place).
    uint16_t classBits() const { return m_classBits; }
    void setClassBits(uint16_t bits) { m_classBits = bits; }
    bool hasClassBit(uint16_t bit) const { return m_classBits & bit; }
    void setClassBit(uint16_t bit, bool on)
    {
        m_classBits = static_cast<uint16_t>(on ? m_classBits | bit : m_classBits & ~bit);
    }

    // The frame-tree links, kept by the classes of the frame tree as their
    // first member of their own (where the class table says): the boxes of
    // inline layout have none and text only the sibling half, so neither
    // carries words it never uses. The first child's back link is the last
    // child (whose forward link is null), so a parent needs no last link.
    struct SiblingLinks {
        Frame* previous { nullptr };
        Frame* next { nullptr };
    };
    struct ChildLinks {
        Frame* first { nullptr };
    };
    struct LeafLinks {
        SiblingLinks siblings;
    };
    struct ContainerLinks {
        SiblingLinks siblings;
        ChildLinks children;
    };

private:
    const FrameClassInfo& classInfo() const { return kFrameClasses[static_cast<unsigned>(m_class)]; }
    void* linksAt(unsigned offset) const
    {
        return reinterpret_cast<char*>(const_cast<Frame*>(this)) + offset;
    }
    SiblingLinks* siblingLinks() const
    {
        unsigned offset = classInfo().linksOffset;
        return offset ? static_cast<SiblingLinks*>(linksAt(offset)) : nullptr;
    }
    ChildLinks* childLinks() const
    {
        const FrameClassInfo& info = classInfo();
        return info.childLinks ? &static_cast<ContainerLinks*>(linksAt(info.linksOffset))->children : nullptr;
    }

    uint32_t m_flags { 0 };
    FrameClass m_class;
    mutable uint8_t m_childLevel { ChildLevelUnknown };
    uint16_t m_classBits { 0 };
    void* m_node;
    void* m_parent { nullptr };
};

// Declares a frame class's links (Kind: LeafLinks or ContainerLinks) as its
// first member of its own, and checks that they sit where the class table
// says: right after Base.
#define QUENDRIL_FRAME_LINKS(Class, Kind, Base)                                                    \
    Kind m_links;                                                                                  \
    static constexpr bool linksFollowBase()                                                        \
    {                                                                                              \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")   \
            static_assert(offsetof(Class, m_links) == sizeof(Base), #Class "'s links follow " #Base); \
        _Pragma("GCC diagnostic pop") return true;                                                 \
    }

} // namespace Quendril
