#include "core/paint/LayoutRepaintTracker.h"

#include "core/dom/Node.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

#include <algorithm>
#include <limits>

namespace Quendril {

namespace {

bool trackerMakesStackingContext(const Frame& frame) { return frame.hasFlag(Frame::EstablishesStackingContext); }

uintptr_t trackerNodeKey(const Frame* frame) { return frame ? damageKey(frame->node()) : 0; }

// Whether the box paints anything of its own that a move must repaint.
bool trackerHasVisibleContent(const FrameBox& box)
{
    if (box.isFrameReplaced() || box.isInlineTextBox() || box.isInlineBoxLayoutParentBox() || box.isFrameSVGBox())
        return true;
    return hasVisibleBoxDecorations(box);
}

// A float of pixels to layout units: truncated toward zero, saturated.
int32_t trackerUnitsFromFloat(float units)
{
    if (!(units < 2147483648.0f))
        return std::numeric_limits<int32_t>::max();
    if (!(units > -2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(units);
}

uint64_t trackerTextKey(const InlineTextBox& box)
{
    uint64_t key = box.isView() ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(box.text()))
                                : (box.start() << 32) | (box.end() & 0xffffffffu);
    // The run's characters join the key: an edit that keeps the offsets and
    // the geometry of the run ("Box 7" to "Box 8") still changes what it
    // paints, and must not count as unchanged.
    const String* text = box.text();
    if (!text)
        return key;
    uint64_t hash = String::hashSeed;
    for (uint64_t i = box.textStart(); i < box.textEnd() && i < text->length(); ++i)
        hash = hash * 131 + static_cast<uint64_t>(text->charAt(i));
    return key ^ (hash * 0x9E3779B97F4A7C15ull);
}

} // namespace

void LayoutRepaintTracker::reset()
{
    RectMap().swap(m_previous);
    RectMap().swap(m_next);
    std::vector<LineItemListEntry>().swap(m_previousLines);
    std::vector<LineItemListEntry>().swap(m_nextLines);
    DamageMap().swap(m_damage);
    std::vector<TrackedClip>().swap(m_clips);
}

bool LayoutRepaintTracker::collectRepaintRects(Frame* root)
{
    m_next.clear();
    m_nextLines.clear();
    m_clips.clear();
    m_changed = false;
    if (root)
        visitFrame(root, root);
    for (const auto& entry : m_previous) {
        const FrameRectRecord& record = entry.second;
        if (record.visited)
            continue;
        m_changed = true;
        addDamage(m_damage, record.containerNode, record.rect);
    }
    for (const LineItemListEntry& entry : m_previousLines) {
        if (entry.consumed)
            continue;
        m_changed = true;
        LayoutRect all;
        for (const LineItemRect& item : entry.items)
            all = LayoutRect::unite(all, item.rect);
        if (all.width.raw())
            addDamage(m_damage, entry.containerNode, all);
    }
    m_previous.swap(m_next);
    m_next.clear();
    m_previousLines.swap(m_nextLines);
    m_nextLines.clear();
    return m_changed;
}

LayoutRect LayoutRepaintTracker::clipToTrackedClips(LayoutRect rect, const Frame* container) const
{
    for (const TrackedClip& clip : m_clips) {
        if (clip.container == container)
            rect = LayoutRect::intersect(rect, clip.clip);
    }
    return rect;
}

void LayoutRepaintTracker::recordBox(FrameBox& box, Frame* container)
{
    uintptr_t node = damageKey(box.node());
    LayoutPoint offset = box.isFrameDocument() ? LayoutPoint() : offsetInAncestor(box, container, true);
    LayoutRect rect { offset.x, offset.y, box.width(), box.height() };
    uintptr_t containerNode = trackerNodeKey(container);
    auto previous = m_previous.find(node);
    FrameRectRecord* old = previous == m_previous.end() ? nullptr : &previous->second;
    if (old && old->visited) {
        // A later frame of a node already met (a block split around an
        // inline one): only the first is recorded, so this one has no
        // previous rectangle to compare with; its area is repainted.
        if (trackerHasVisibleContent(box))
            addDamage(m_damage, containerNode, rect);
        return;
    }
    if (trackerMakesStackingContext(box) && &box != container) {
        if (old && old->rect == rect) {
            old->visited = true;
        } else {
            m_changed = true;
            if (old) {
                // The context's content moved with it: its whole own area,
                // in its own coordinates, is damaged.
                LayoutRect both = LayoutRect::unite(old->rect, { box.x(), box.y(), box.width(), box.height() });
                addDamage(m_damage, node, { LayoutUnit(), LayoutUnit(), both.width, both.height });
                old->visited = true;
            }
            if (trackerHasVisibleContent(box))
                box.setFlag(Frame::NeedsRepaint);
        }
    } else {
        if (!m_clips.empty())
            rect = clipToTrackedClips(rect, container);
        if (old && old->rect == rect) {
            old->visited = true;
        } else {
            m_changed = true;
            LayoutRect damage = rect;
            if (old) {
                damage = LayoutRect::unite(old->rect, rect);
                old->visited = true;
            }
            if (trackerHasVisibleContent(box))
                addDamage(m_damage, containerNode, damage);
        }
    }
    m_next.emplace(node, FrameRectRecord { rect, containerNode, false });
}

void LayoutRepaintTracker::visitFrame(Frame* frame, Frame* container)
{
    if (frame->isFrameBox() && frame->isInvisible())
        return;
    Frame* childContainer = container;
    bool pushedClip = false;
    if (frame->isFrameBox()) {
        auto* box = static_cast<FrameBox*>(frame);
        if (!frame->isAnonymous())
            recordBox(*box, container);
        if (trackerMakesStackingContext(*frame))
            childContainer = frame;
        if (frame->isFrameBlockBox() && !static_cast<FrameBlockBox*>(frame)->childrenAreBlockLevel())
            trackLineItems(*box, childContainer);
        if (frame->hasFlag(Frame::ClipsOverflow) && !frame->isFrameDocument()) {
            LayoutPoint offset = childContainer == frame ? LayoutPoint() : offsetInAncestor(*box, childContainer, true);
            m_clips.push_back({ childContainer, { offset.x, offset.y, box->width(), box->height() } });
            pushedClip = true;
        }
    }
    for (Frame* child = frame->firstChild(); child; child = child->nextSibling())
        visitFrame(child, childContainer);
    if (pushedClip)
        m_clips.pop_back();
}

void LayoutRepaintTracker::trackLineItems(FrameBox& box, Frame* container)
{
    auto& block = static_cast<FrameBlockBox&>(box);
    uintptr_t blockKey = reinterpret_cast<uintptr_t>(&block);
    LineItemListEntry* old = nullptr;
    for (LineItemListEntry& entry : m_previousLines) {
        if (entry.block == blockKey && !entry.consumed) {
            old = &entry;
            break;
        }
    }
    std::vector<LineItemRect> items;
    for (uint64_t i = 0; i < block.lineBoxCount(); ++i)
        collectLineItems(*block.lineBoxAt(i), old ? &old->items : nullptr, items, container);
    uintptr_t containerNode = trackerNodeKey(container);
    if (old) {
        LayoutRect damage;
        size_t count = std::max(old->items.size(), items.size());
        for (size_t i = 0; i < count; ++i) {
            bool inOld = i < old->items.size();
            bool inNew = i < items.size();
            if (inOld && inNew) {
                if (!(old->items[i] == items[i])) {
                    damage = LayoutRect::unite(damage, old->items[i].rect);
                    damage = LayoutRect::unite(damage, items[i].rect);
                }
            } else {
                damage = LayoutRect::unite(damage, inOld ? old->items[i].rect : items[i].rect);
            }
        }
        if (!m_clips.empty())
            damage = clipToTrackedClips(damage, container);
        if (damage.width.raw()) {
            m_changed = true;
            addDamage(m_damage, containerNode, damage);
        }
        old->consumed = true;
    }
    m_nextLines.push_back({ std::move(items), blockKey, containerNode, false });
}

void LayoutRepaintTracker::collectLineItems(InlineBoxLayoutParentBox& parent,
    const std::vector<LineItemRect>* old, std::vector<LineItemRect>& items, Frame* container)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* item = parent.itemAt(i);
        if (!item)
            continue;
        bool appended = false;
        if (item->isInlineTextBox()) {
            auto* text = static_cast<InlineTextBox*>(item);
            LayoutPoint position = offsetInAncestor(*text, container, true);
            const ComputedStyle* style = text->style();
            float size = style ? style->fontSize().value() : 0;
            // Glyphs may ink a little beyond their advance.
            float grow = size * 0.0625f * 1.5f;
            int32_t x = trackerUnitsFromFloat((position.x.toFloat() - grow) * 64);
            int32_t width = trackerUnitsFromFloat((text->width().toFloat() + 2 * grow) * 64);
            items.push_back({ { LayoutUnit::fromRaw(x), position.y, LayoutUnit::fromRaw(width), text->height() },
                trackerTextKey(*text) });
            appended = true;
        } else if (item->isInlineNonReplacedBox()) {
            LayoutPoint position = offsetInAncestor(*item, container, true);
            items.push_back({ { position.x, position.y, item->width(), item->height() }, 0 });
            appended = true;
        }
        if (appended) {
            size_t index = items.size() - 1;
            if (old && index < old->size() && (*old)[index] == items[index])
                item->clearFlag(Frame::NeedsRepaint);
        }
        if (item->isInlineBoxLayoutParentBox())
            collectLineItems(*static_cast<InlineBoxLayoutParentBox*>(item), old, items, container);
    }
}

} // namespace Quendril
