// One style pass over one tree scope: the resolver whose rules are matched,
// the ancestor filter kept in step with the walk, and the pool of styles the
// pass recycles. Contexts of one pass share its pool.
#pragma once

#include "core/style/AncestorHashStack.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class ComputedStyle;
class Element;
class Node;
class StyleResolver;

// Styles that a pass replaced and nothing else holds, zeroed and ready to
// be handed out again in the same pass.
class ComputedStylePool : public Collected {
public:
    // The last pooled style, made a fresh record; a new record when empty.
    ComputedStyle* take();
    // Zeroes the style and keeps it. The caller guarantees that nothing
    // refers to it any more.
    void recycle(ComputedStyle*);

    size_t size() const { return m_styles.size(); }
    // Records allocated by take since the pool was made (for benchmarks).
    uint64_t newStyleCount() const { return m_newStyles; }

    // The text style made in this pass for the children of a parent whose
    // style is shared: the text of every other parent with that style
    // takes it too. A shared style is never recycled, so its address
    // cannot come back as another style within the pass.
    // The last few such parent styles are kept, so that alternating kinds
    // of parents (two classes of list items) find theirs.
    ComputedStyle* textStyleFor(const ComputedStyle* parentStyle) const
    {
        for (size_t i = 0; i < kTextStyleSlots; ++i) {
            if (parentStyle && m_textParentStyles[i] == parentStyle)
                return m_textStyles[i];
        }
        return nullptr;
    }
    void setTextStyleFor(ComputedStyle* parentStyle, ComputedStyle* textStyle)
    {
        m_textParentStyles[m_nextTextSlot] = parentStyle;
        m_textStyles[m_nextTextSlot] = textStyle;
        m_nextTextSlot = (m_nextTextSlot + 1) % kTextStyleSlots;
    }

    // Elements styled afresh in this pass under a parent whose style is
    // shared: a cousin under another parent of that style may take theirs.
    // The last few are kept, newest last.
    static constexpr size_t kCousinSlots = 8;
    size_t cousinCount() const { return m_cousinCount; }
    Element* cousinAt(size_t index) const { return m_cousins[(m_nextCousin + kCousinSlots - 1 - index) % kCousinSlots]; }
    void addCousin(Element* element)
    {
        m_cousins[m_nextCousin] = element;
        m_nextCousin = (m_nextCousin + 1) % kCousinSlots;
        if (m_cousinCount < kCousinSlots)
            ++m_cousinCount;
    }

private:
    std::vector<ComputedStyle*, GCAllocator<ComputedStyle*>> m_styles;
    uint64_t m_newStyles { 0 };
    static constexpr size_t kTextStyleSlots = 4;
    ComputedStyle* m_textParentStyles[kTextStyleSlots] {};
    ComputedStyle* m_textStyles[kTextStyleSlots] {};
    size_t m_nextTextSlot { 0 };
    Element* m_cousins[kCousinSlots] {};
    size_t m_nextCousin { 0 };
    size_t m_cousinCount { 0 };
};

class StyleResolveContext {
public:
    // For one element outside a walk: its tree scope's resolver, and its
    // DOM ancestors pushed root first (the parent ends on top). Without a
    // pool a new one is made.
    explicit StyleResolveContext(Element*, ComputedStylePool* = nullptr);
    // For a walk that starts at a scope's root: an empty stack.
    explicit StyleResolveContext(StyleResolver*, ComputedStylePool* = nullptr);

    StyleResolveContext(const StyleResolveContext&) = delete;
    StyleResolveContext& operator=(const StyleResolveContext&) = delete;

    StyleResolver* resolver() const { return m_resolver; }
    AncestorHashStack& ancestors() { return m_ancestors; }
    ComputedStylePool* pool() const { return m_pool; }

    ComputedStyle* takeStyle();
    void recycleStyle(ComputedStyle*);
    // Recycles the style node held before (old) when nothing can still
    // refer to it: not the node's current style, no frame made with it, no
    // transition or animation list that running effects may read.
    void recycleReplacedStyle(Node*, ComputedStyle* old);
    // Recycles a pseudo-element style that owner (an element's replaced
    // style) cached and a new one replaced, dropping it from owner's
    // cache: unless the pseudo element that held it (holder, null when
    // none did) still has it or has a frame made with it, or the style has
    // a transition or animation list.
    void recycleReplacedPseudoStyle(ComputedStyle* owner, ComputedStyle* pseudo, Node* holder);

    // Resolves and commits the element's style when force is set or the
    // element needs it; returns the change mask (0: left alone).
    uint32_t resolveElementIfNeeded(Element*, ComputedStyle* parentStyle, bool force);
    // Stores the new style, compares it with the old one and raises what
    // the difference asks for; returns the change mask.
    uint32_t commitElementStyle(Element*, ComputedStyle* newStyle);
    // The transition and animation steps of a commit, between the compare
    // and the store (the contract is in core/animation/AnimationController.h):
    // running tasks end, stop or go on, new ones start, and every task of
    // the element writes its value into newStyle. Returns the change mask
    // of the animated style (mask when nothing animates).
    uint32_t updateAnimations(Element*, ComputedStyle* old, ComputedStyle* newStyle, uint32_t mask, uint8_t* changed);
    // Applies the animations of newStyle that do not run yet (all of them
    // for an element shown anew); true when a task started.
    bool startAnimations(Element*, ComputedStyle* old, ComputedStyle* newStyle);
    // Drops the styles below node (an element that is not displayed).
    void clearSubtreeStyles(Node*);
    // Whether a transition or animation task of the element runs (its
    // steps write into the element's style).
    static bool hasAnimationTasks(const Element*);

    // The change mask bits.
    enum Change : uint32_t {
        InheritedChanged = 0x1,
        NeedsFrameRebuild = 0x2,
        NeedsLayout = 0x4,
        NeedsStackingContextRebuild = 0x8,
        NeedsStackingContextUpdate = 0x10,
        NeedsRepaint = 0x20,
    };

    // Block, list-item, inline-list-item, inline-block, table, inline-table,
    // table-cell, flex, inline-flex, grid, inline-grid.
    static bool isContainerDisplay(uint32_t display);
    // Asks the element's browsing context for a frame-tree rebuild and a
    // layout.
    static void raiseFrameFlags(Node*);
    // Whether a container's frame stands in the frame tree, so that a new
    // child below it needs marking to get frames: linked in, or kept
    // through its parent's rebuild (unlinked until the next build links it
    // in again, with its children as they are).
    static bool hasShownFrame(Node* container);

private:
    StyleResolver* m_resolver;
    AncestorHashStack m_ancestors;
    ComputedStylePool* m_pool;
};

} // namespace Quendril
