// The state of one layout pass: a stack of block formatting contexts (each
// with its floats and the registries that layout inside it fills), the
// absolutely and relatively positioned boxes waiting for their containing
// block to finish, the margin-collapsing states of the blocks being laid
// out (each kept in its block's layout call), and four pass-wide flags. A
// context lives on the stack of whoever lays frames out and dies with
// everything in it at the end of the pass; frames never point into it.
//
// The frames the context refers to stay reachable through the frame tree
// for the whole pass (layout never unlinks a frame), so holding them in
// malloc'd containers hides nothing from the collector.
#pragma once

#include "core/util/ArenaAllocator.h"
#include "platform/geometry/LayoutUnit.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Quendril {

class FlexItemLayoutCache;
class Frame;
class FrameBlockBox;
class FrameBox;
class LineBox;
class LineBreakerIteratorPool;
class Quendril;

// Which dimensions a layout call resolves: 1 the width, 2 the height (the
// content layout included), 3 both.
enum LayoutWantToResolve : uint32_t {
    ResolveWidth = 1,
    ResolveHeight = 2,
    ResolveWidthAndHeight = 3,
};

// One registered float, in absolute coordinates (summed up to the root).
struct FloatingBox {
    FrameBox* box;
    bool isLeft;
    // The float may still move with its container's collapsing top margin.
    bool placedAtUnresolvedTop;
    LayoutUnit x;
    LayoutUnit y;
    // The margin box's top and bottom.
    LayoutUnit top;
    LayoutUnit bottom;
    // The inner edge of the margin box: right side of a left float, left
    // side of a right float.
    LayoutUnit edge;
};

// The margin-collapsing state of a block while its content is laid out
// (MarginCollapsingScope).
struct MarginCollapsingState {
    bool collapsesWithChildren { false };
    bool topAdjoinsFirstChild { false };
    bool bottomAdjoinsLastChild { false };
    bool atTop { false };
    LayoutUnit pendingTopPositive;
    LayoutUnit pendingTopNegative;
    LayoutUnit pendingBottomPositive;
    LayoutUnit pendingBottomNegative;
};

struct PreferredWidths {
    LayoutUnit maxPreferredWidth;
    LayoutUnit minPreferredWidth;
    // The answer owes something to the available width it was computed
    // for; otherwise it holds for any available width from neededWidth up
    // to that one.
    bool dependsOnAvailableWidth { false };
    LayoutUnit neededWidth;
};

// The key of a preferred-width answer: a box measured as the origin of a
// computation is measured by its content, as a child by its specified
// width, so the two answers are kept apart.
struct PreferredWidthKey {
    int32_t availableWidth;
    const FrameBox* box;
    bool asOrigin;
    bool operator==(const PreferredWidthKey& other) const
    {
        return availableWidth == other.availableWidth && box == other.box
            && asOrigin == other.asOrigin;
    }
};

// A preferred-width answer with its key, as a recording keeps it.
struct RecordedPreferredWidths {
    PreferredWidthKey key;
    PreferredWidths widths;
};

struct PreferredWidthKeyHash {
    size_t operator()(const PreferredWidthKey& key) const
    {
        uint64_t h = static_cast<uint32_t>(LayoutUnit::fromRaw(key.availableWidth).toInt()) + 0x9e3779b9u;
        h ^= reinterpret_cast<uintptr_t>(key.box) + 0x9e3779b9u + (h << 6) + (h >> 2);
        return static_cast<size_t>(h * 2 + key.asOrigin);
    }
};

// A flex base size measured in the pass (flexible box layout): it holds
// for the key (a container width); a conditional one only while the
// condition matches.
struct FlexSizeEntry {
    LayoutUnit size;
    bool conditional;
    bool condition;
    int32_t key;
};

struct ItemFirstLine {
    FrameBlockBox* block { nullptr };
    uint64_t lineIndex { 0 };
    LayoutUnit baseline;
};

// The registries an in-flow formatting-context root shares with the
// context around it; floating and absolutely positioned roots get their
// own.
struct FormattingContextRegistries {
    std::vector<Frame*> openAtomicInlineBoxes;
    tsl::robin_map<const Frame*, LayoutUnit> atomicInlineBaselines;
    tsl::robin_map<const Frame*, FrameBox*> firstLineChildOf;
    std::vector<FrameBox*> baselineItems;
    tsl::robin_map<const FrameBox*, ItemFirstLine> itemFirstLines;
    tsl::robin_map<PreferredWidthKey, PreferredWidths, PreferredWidthKeyHash> preferredWidthCache;
    // Per box and kind of measurement (the key's width 0): the answer
    // computed at the widest available width that owed nothing to it,
    // with that width.
    tsl::robin_map<PreferredWidthKey, std::pair<int32_t, PreferredWidths>, PreferredWidthKeyHash> preferredWidthRanges;
    tsl::robin_map<const FrameBox*, LayoutUnit> registeredContentHeights;
};

struct BlockFormattingContextEntry {
    bool isRoot { false };
    bool isInFlow { true };
    LayoutUnit carriedTopMarginPositive;
    LayoutUnit carriedTopMarginNegative;
    LayoutUnit carriedBottomMarginPositive;
    LayoutUnit carriedBottomMarginNegative;
    LayoutUnit lastFloatTop { LayoutUnit::fromRaw(LayoutUnit::kMin) };
    std::vector<FloatingBox> floats;
    FormattingContextRegistries* registries { nullptr };
    bool ownsRegistries { false };
};

class LayoutContext {
public:
    enum Flag : uint8_t {
        ViewportWidthChanged = 1u << 0,
        ViewportHeightChanged = 1u << 1,
        // A kept subtree is being replayed.
        ReplayingKeptLayout = 1u << 2,
        // Sizes are measured only: needsLayout stays set and positioned
        // descendants wait.
        MeasuringOnly = 1u << 3,
    };

    LayoutContext(Quendril*, FrameBox* rootFrame);
    ~LayoutContext();
    LayoutContext(const LayoutContext&) = delete;
    LayoutContext& operator=(const LayoutContext&) = delete;

    Quendril* quendril() const { return m_quendril; }
    // The engine's line-break iterators (a process-wide pool when the
    // context has no engine).
    LineBreakerIteratorPool& lineBreakerIteratorPool() const;
    FrameBox* rootFrame() const { return m_rootFrame; }
    ArenaAllocator& arena() { return m_arena; }

    bool hasFlag(Flag flag) const { return m_flags & flag; }
    void setFlag(Flag flag, bool on)
    {
        m_flags = static_cast<uint8_t>(on ? m_flags | flag : m_flags & ~flag);
    }

    // What the pass did: how many block boxes had their content laid out,
    // how many formatting-context roots kept their previous layout (a kept
    // subtree counts once) and how many other blocks of inline content
    // kept their lines. Read by tests and benchmarks.
    struct DamageCounts {
        uint64_t laidOut { 0 };
        uint64_t kept { 0 };
        uint64_t linesKept { 0 };
    };
    DamageCounts& damageCounts() { return m_damageCounts; }

    // ---- The stack of block formatting contexts -----------------------------------
    BlockFormattingContextEntry& currentEntry() { return *m_entries.back(); }
    size_t entryDepth() const { return m_entries.size(); }
    // Enters the formatting context of a root: an in-flow root gets a new
    // float list and shares the rest; a floating or absolutely positioned
    // root gets everything new.
    void pushBlockFormattingContext(const Frame* root);
    void popBlockFormattingContext();

    // ---- Floats of the current context ----------------------------------------------
    void addFloat(FrameBox*);
    size_t floatCount() { return currentEntry().floats.size(); }
    const FloatingBox& floatAt(size_t index) { return currentEntry().floats[index]; }
    void truncateFloats(size_t count);
    void updateFloatsFrom(size_t index);
    LayoutUnit lastFloatTop() { return currentEntry().lastFloatTop; }
    bool floatPlacedAtUnresolvedTop(int64_t index);
    // The distance from y down to the bottom of the lowest float that clear
    // (1 left, 2 right, 3 both) must pass, and that float's index; 0 and -1
    // without one.
    LayoutUnit clearance(LayoutUnit y, uint32_t clear, int64_t* index = nullptr);
    static bool floatOverlaps(LayoutUnit y, LayoutUnit height, const FloatingBox&);
    // The interval [left, right] that floats overlapping [y, y + height)
    // leave free.
    void availableLineRange(LayoutUnit y, LayoutUnit height, LayoutUnit& left, LayoutUnit& right);
    // The distance from y to the nearer bottom of the last overlapping left
    // and right floats; 0 when none overlaps.
    LayoutUnit nextFloatChange(LayoutUnit y, LayoutUnit height);
    bool intersectsFloats(LayoutUnit x, LayoutUnit y, const FrameBox*, LayoutUnit left, LayoutUnit right);

    // ---- Baselines and first lines --------------------------------------------------
    void openAtomicInlineBox(Frame*);
    void closeAtomicInlineBox(Frame*);
    // Called when a line of block is finished; baseline is measured from
    // the line box's top.
    void recordLineBaseline(FrameBlockBox* block, LineBox* line, LayoutUnit baseline);
    // Sets the baseline recorded for an open box (a line inside it).
    void setAtomicInlineBaseline(const Frame*, LayoutUnit);
    bool takeAtomicInlineBaseline(const Frame*, LayoutUnit& baseline);
    // A child moved by delta after its lines were recorded: every recorded
    // baseline of an open box moves with it, once.
    void shiftAtomicInlineBaselines(LayoutUnit delta);
    bool isFirstLineChildOfParent(const FrameBox*);
    void noteLineChild(FrameBox*);
    // While a box is on the request list, the first line recorded below it
    // becomes its first line box (its former one is forgotten).
    void requestFirstBaseline(FrameBox*);
    void removeFirstBaselineRequest(FrameBox*);
    // The first line box recorded for a box and its baseline offset.
    bool firstLineBox(const FrameBox*, ItemFirstLine&);

    // ---- Tables ------------------------------------------------------------------------
    // Notes a table whose row groups' rows are built in this pass; false
    // when it was noted already.
    bool addTableWithSectionRows(const Frame* table) { return m_tablesWithSectionRows.insert({ table, true }).second; }

    // ---- Caches ------------------------------------------------------------------------
    bool cachedPreferredWidths(const PreferredWidthKey&, PreferredWidths&);
    void storePreferredWidths(const PreferredWidthKey&, const PreferredWidths&);
    // While a recording is set, every answer a preferred-width computation
    // finds or stores is appended to it (see FrameFlexibleBox's kept
    // min-content widths). Answers the previous recording, to be put back.
    std::vector<RecordedPreferredWidths>* setPreferredWidthRecording(std::vector<RecordedPreferredWidths>* recording)
    {
        std::swap(recording, m_preferredWidthRecording);
        return recording;
    }
    std::vector<RecordedPreferredWidths>* preferredWidthRecording() const { return m_preferredWidthRecording; }
    void registerContentHeight(const FrameBox*, LayoutUnit);
    // Raw 0x7fffffc0 for a box that registered none.
    LayoutUnit registeredContentHeight(const FrameBox*);
    // The flex relayout set: boxes a flex container lays out again, whose
    // positioned descendants the container lays out afterwards.
    void deferPositionedLayout(FrameBox*);
    void stopDeferringPositionedLayout(FrameBox*);
    bool defersPositionedLayout(const FrameBox*) const;

    // ---- Flexible box layout (flex/FlexLayoutContext.cpp) ------------------------
    // The flex base sizes of the pass: the first entry of box for key that
    // is not conditional, or, with hasCondition, whose condition matches.
    bool cachedFlexSize(const FrameBox*, bool hasCondition, int32_t key, bool condition, LayoutUnit& size) const;
    void storeFlexSize(const FrameBox*, LayoutUnit size, bool conditional, bool condition, int32_t key);
    void forgetFlexSizes(const FrameBox*, int32_t key);
    // The first line of a box requested with requestFirstBaseline before
    // its layout, taken (and forgotten) after it.
    bool takeItemFirstLine(const FrameBox*, LineBox*& line, LayoutUnit& baseline);
    // The lowest first line box or definite style height below root
    // (measured from root's top); false when there is neither.
    bool lookupFirstLineOrDefiniteHeight(FrameBox* root, LayoutUnit& value);
    // The layouts of flex items made in the pass, for reuse.
    FlexItemLayoutCache& flexItemLayouts();
    // Counts the absolutely positioned boxes registered in the pass.
    uint64_t positionedRegistrationCount() const { return m_positionedRegistrations; }
    // The absolutely positioned boxes still waiting for their containing
    // blocks to lay them out: how many each of those blocks has.
    using PendingPositionedBoxes = std::vector<std::pair<const FrameBox*, size_t>>;
    PendingPositionedBoxes pendingPositionedBoxes() const;

    // ---- Margin collapsing ------------------------------------------------------------
    // Whether a float placed now inside block (its nearest block container)
    // may still move with block's top margin: the margin adjoins block's
    // content and nothing in flow has ended that yet. A block being laid
    // out answers from its state; one laid out earlier in the pass as it
    // finished, if floats asked while it was laid out (a kept subtree
    // places its floats again); any other block no.
    bool topMarginStillCollapsing(const FrameBox* block);

    // ---- Positioned boxes ---------------------------------------------------------------
    void registerAbsolutelyPositionedBox(FrameBox*);
    void layoutAbsolutelyPositionedBoxes(FrameBox* containingBlock);
    void registerRelativelyPositionedBox(FrameBox*, bool ownOffset);
    void applyRelativePositions(FrameBox* containingBlock);
    // For a box of a replayed layout that still carries its relative
    // offsets: moves it back by what applyRelativePositions would move it
    // (its own offset when it is relatively positioned, then those of the
    // relatively positioned inlines around it), so that the offsets are
    // applied once more when its containing block finishes. A box already
    // registered in this pass is left alone.
    void removeRelativeOffset(FrameBox*);
    size_t absolutelyPositionedCount(FrameBox* containingBlock) const;

private:
    void applyInlineAncestorOffsets(FrameBox*);

    Quendril* m_quendril;
    FrameBox* m_rootFrame;
    ArenaAllocator m_arena;
    std::vector<BlockFormattingContextEntry*> m_entries;
    std::map<FrameBox*, std::vector<FrameBox*>> m_positionedBoxes;
    struct RelativeRegistration {
        FrameBox* box;
        bool ownOffset;
    };
    std::map<FrameBox*, std::vector<RelativeRegistration>> m_relativePositionedBoxes;
    // The boxes in those lists, so that registering one is not a search
    // of its containing block's list (a box has one containing block).
    tsl::robin_map<const FrameBox*, bool> m_relativeRegistered;
    friend class MarginCollapsingScope;
    struct OpenBlockMargins {
        const FrameBox* box;
        MarginCollapsingState* state;
        bool askedByFloats;
    };
    // The blocks whose content is being laid out, innermost last: memory
    // for the depth of the tree, not for its size.
    std::vector<OpenBlockMargins> m_openBlockMargins;
    // The blocks floats asked about that finished with their top margin
    // still collapsing.
    tsl::robin_set<const FrameBox*> m_finishedWithCollapsingTop;
    std::vector<FrameBox*> m_deferredPositionedLayoutBoxes;
    std::vector<RecordedPreferredWidths>* m_preferredWidthRecording { nullptr };
    tsl::robin_map<const FrameBox*, std::vector<FlexSizeEntry>> m_flexItemSizeCache;
    std::unique_ptr<FlexItemLayoutCache> m_flexItemLayouts;
    uint64_t m_positionedRegistrations { 0 };
    tsl::robin_map<const Frame*, bool> m_tablesWithSectionRows;
    uint8_t m_flags { 0 };
    DamageCounts m_damageCounts;
};

// A block's margin-collapsing state for the layout of its content, kept in
// the frame of the layout call; the context reads it for the floats placed
// inside the block meanwhile.
class MarginCollapsingScope {
public:
    MarginCollapsingScope(LayoutContext&, const FrameBox*);
    ~MarginCollapsingScope();
    MarginCollapsingScope(const MarginCollapsingScope&) = delete;
    MarginCollapsingScope& operator=(const MarginCollapsingScope&) = delete;

    MarginCollapsingState state;

private:
    LayoutContext& m_context;
};

// Enters the formatting context of a root for the life of the scope;
// frames that establish none push nothing.
class BlockFormattingContextScope {
public:
    BlockFormattingContextScope(LayoutContext&, const Frame*);
    ~BlockFormattingContextScope();
    BlockFormattingContextScope(const BlockFormattingContextScope&) = delete;
    BlockFormattingContextScope& operator=(const BlockFormattingContextScope&) = delete;

private:
    LayoutContext& m_context;
    bool m_pushed;
};

} // namespace Quendril
