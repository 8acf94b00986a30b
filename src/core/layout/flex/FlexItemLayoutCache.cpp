/*
 * Lays a flex item out, or puts back the sizes and baseline of an earlier layout that had equal
 * inputs. A request gathers its inputs with inputsOf and looks the item up in m_items; on a match
 * the stored box model is written to the item and its subtree is left alone. On a miss
 * forgetAncestorStates runs, item->layout does the work, and the outcome is appended as the item's
 * newest results. The state index is what changes must protect: it may point at a result only
 * while the item's subtree still shows that layout.
 */
#include "core/layout/flex/FlexItemLayoutCache.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexItemLayoutHelpers {

    // A null style and a style without the entry both give a default Length, so an unset property
    // compares equal from one layout to the next.
    Length styleValue(const ComputedStyle* style, RareDataKind kind)
    {
        const ComputedStyleRareDataEntry* entry = style ? style->findRareData(kind) : nullptr;
        return entry ? entry->payload : Length();
    }

} // namespace FlexItemLayoutHelpers

using namespace FlexItemLayoutHelpers;

bool FlexItemLayoutCache::Inputs::operator==(const Inputs& other) const
{
    return want == other.want && width == other.width && height == other.height && minWidth == other.minWidth
        && maxWidth == other.maxWidth && minHeight == other.minHeight && maxHeight == other.maxHeight
        && containingWidth == other.containingWidth && containingHeight == other.containingHeight
        && containingHeightDefinite == other.containingHeightDefinite && borderBoxWidth == other.borderBoxWidth
        && padding == other.padding && border == other.border;
}

// The cast below needs a block box; layout checks that through reusable before it calls this.
FlexItemLayoutCache::Inputs FlexItemLayoutCache::inputsOf(FrameBox* item, LayoutWantToResolve want)
{
    Inputs inputs;
    inputs.want = want;
    const ComputedStyle* style = item->style();
    inputs.width = styleValue(style, RareDataKind::Width);
    inputs.height = styleValue(style, RareDataKind::Height);
    inputs.minWidth = styleValue(style, RareDataKind::MinWidth);
    inputs.maxWidth = styleValue(style, RareDataKind::MaxWidth);
    inputs.minHeight = styleValue(style, RareDataKind::MinHeight);
    inputs.maxHeight = styleValue(style, RareDataKind::MaxHeight);
    inputs.containingWidth = static_cast<FrameBlockBox*>(item)->containingBlockWidth();
    inputs.containingHeightDefinite = item->isContainingBlockHeightDefinite();
    // With an indefinite height the field keeps its default, so the comparison rests on the flag
    // and not on a height without meaning.
    if (inputs.containingHeightDefinite)
        inputs.containingHeight = item->containingBlockHeight();
    // When the width phase is asked for, these three are results and not inputs. They stay at
    // their defaults so that what an earlier layout left on the item cannot spoil a match.
    if (!(want & ResolveWidth)) {
        inputs.borderBoxWidth = item->width();
        inputs.padding = item->padding();
        inputs.border = item->border();
    }
    return inputs;
}

// Drops only the state. The stored results remain for size probes, which do not depend on what the
// subtree shows.
void FlexItemLayoutCache::forgetAncestorStates(const FrameBox* item)
{
    if (m_items.empty())
        return;
    for (const Frame* up = item->parent(); up; up = up->parent()) {
        auto found = m_items.find(static_cast<const FrameBox*>(up));
        if (found != m_items.end())
            found.value().state = -1;
    }
}

bool FlexItemLayoutCache::layout(LayoutContext& context, FrameBox* item, LayoutWantToResolve want, bool sizeOnly,
    bool wantsBaseline, LayoutUnit& baseline)
{
    bool measuring = context.hasFlag(LayoutContext::MeasuringOnly);
    // Replaced items are cheap to lay out and read more than these inputs.
    bool reusable = item->isFrameBlockBox() && context.currentEntry().registries->openAtomicInlineBoxes.empty();
    Inputs inputs;
    if (reusable) {
        inputs = inputsOf(item, want);
        auto found = m_items.find(item);
        if (found != m_items.end()) {
            ItemLayouts& layouts = found.value();
            const Results* match = nullptr;
            auto usable = [&](const Results& results) {
                return results.inputs == inputs && (!wantsBaseline || results.baselineKnown);
            };
            if (sizeOnly) {
                // Any kept layout will do for a probe, whatever the subtree shows now; the newest
                // is tried first. The state is not changed by a hit, because the subtree is not
                // touched.
                for (auto results = layouts.results.rbegin(); results != layouts.results.rend() && !match; ++results) {
                    if (usable(*results))
                        match = &*results;
                }
            } else if (layouts.state >= 0) {
                const Results& shown = layouts.results[layouts.state];
                // A measurement leaves the subtree unfinished: it stands in
                // only for another measurement.
                if (usable(shown) && (measuring || !shown.measured))
                    match = &shown;
            }
            if (match) {
                item->setWidth(match->width);
                item->setHeight(match->height);
                item->setPadding(match->padding);
                item->setBorder(match->border);
                item->setMargin(match->margin);
                baseline = match->baseline;
                // After a measurement or a probe the flag stays as it is, since the item still has
                // to be laid out for good.
                if (!measuring && !sizeOnly)
                    item->clearFlag(Frame::NeedsLayout);
                if (want & ResolveHeight)
                    item->registerRelativePositioning(context);
                return match->hasBaseline;
            }
        }
    }

    // Must also happen for items that are not reusable: their layout changes the ancestors'
    // subtrees just the same.
    forgetAncestorStates(item);
    uint64_t registrations = context.positionedRegistrationCount();
    LayoutContext::PendingPositionedBoxes pending = context.pendingPositionedBoxes();
    if (wantsBaseline)
        context.requestFirstBaseline(item);
    item->layout(context, want);
    bool hasBaseline = false;
    baseline = LayoutUnit();
    if (wantsBaseline) {
        LineBox* line = nullptr;
        LayoutUnit offset;
        if (context.takeItemFirstLine(item, line, offset)) {
            hasBaseline = true;
            baseline = offset + sumYUpTo(line, item);
        }
        context.removeFirstBaselineRequest(item);
    }
    if (!reusable)
        return hasBaseline;
    // Looked up only now, not before item->layout: nested flex items may have added entries
    // meanwhile, and an insertion can move the map's values.
    ItemLayouts& layouts = m_items[item];
    // The count is the cheap test, the list the exact one. A box registered and also placed inside
    // the item changes the count but leaves the list equal, so that layout is still kept.
    if (registrations != context.positionedRegistrationCount() && context.pendingPositionedBoxes() != pending) {
        layouts.state = -1;
        return hasBaseline;
    }
    Results results;
    results.inputs = inputs;
    results.width = item->width();
    results.height = item->height();
    results.padding = item->padding();
    results.border = item->border();
    results.margin = item->margin();
    // The baseline of a measurement is not kept: the item's content may
    // not be in place.
    results.baselineKnown = wantsBaseline && !measuring;
    results.hasBaseline = hasBaseline;
    results.measured = measuring;
    results.baseline = baseline;
    // With four results kept, a fifth layout drops index 0, shifts the others down and lands at
    // index 3. The state is set after the shift, so it names the new entry.
    if (layouts.results.size() >= kKeptPerItem)
        layouts.results.erase(layouts.results.begin());
    layouts.results.push_back(results);
    layouts.state = static_cast<int32_t>(layouts.results.size() - 1);
    return hasBaseline;
}

} // namespace Quendril
