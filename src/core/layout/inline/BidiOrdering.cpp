// Bidirectional resolution of a block's inline content before its lines are
// built: every text frame is cut into runs by ICU's analysis, strong runs
// keep their direction, and neutral runs and atomic inlines take theirs from
// the strong runs around them. Inline elements with unicode-bidi embed or
// isolate are resolved as containers of their own. The results decide where
// words are cut into boxes (TextRunLayout.cpp) and how finished lines are
// reordered (LineReordering.cpp).
#include "core/layout/inline/LineFormattingContext.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

    enum UnicodeBidi : uint32_t { BidiNormal = 0, BidiEmbed = 1, BidiIsolate = 2 };

    uint32_t unicodeBidiOf(const Frame& frame)
    {
        ComputedStyle* style = frame.style();
        return style ? style->unicodeBidi() : BidiNormal;
    }

    bool runsRightToLeft(const Frame& frame)
    {
        ComputedStyle* style = frame.style();
        return style && style->direction() == 1;
    }

    // white-space pre, pre-line and pre-wrap keep newlines.
    bool keepsNewlines(const Frame& frame)
    {
        ComputedStyle* style = frame.style();
        uint32_t value = style ? style->whiteSpace() : 0;
        return value == 2 || value == 4 || value == 6;
    }

    enum class WalkStep { Next, Descend, Stop };

    // Visits the children of container in tree order, and the children of
    // a child for which visit answers Descend in its place, until visit
    // answers Stop. An explicit stack: inline elements may nest deeply.
    template<typename Visit>
    void walkInlineContent(Frame& container, Visit&& visit)
    {
        std::vector<Frame*> resume;
        Frame* child = container.firstChild();
        while (child || !resume.empty()) {
            if (!child) {
                child = resume.back();
                resume.pop_back();
                continue;
            }
            Frame* next = child->nextSibling();
            WalkStep step = visit(*child);
            if (step == WalkStep::Stop)
                return;
            if (step == WalkStep::Descend) {
                resume.push_back(next);
                next = child->firstChild();
            }
            child = next;
        }
    }

    // Whether anything in container's inline content may need
    // bidirectional work: right-to-left text, or an embed or isolate
    // element of direction rtl.
    bool contentMayNeedBidi(Frame& container)
    {
        bool found = false;
        walkInlineContent(container, [&](Frame& child) {
            if (child.isFrameText()) {
                String* text = static_cast<FrameText&>(child).text();
                found = text && BidiText::mayHoldRightToLeft(*text);
                return found ? WalkStep::Stop : WalkStep::Next;
            }
            if (!child.isFrameInline() || child.isFloating() || child.isAbsolutelyPositioned())
                return WalkStep::Next;
            found = unicodeBidiOf(child) != BidiNormal && runsRightToLeft(child);
            return found ? WalkStep::Stop : WalkStep::Descend;
        });
        return found;
    }

} // namespace

void LineFormattingContext::collectBidiItems(Frame& container, std::vector<Frame*>& out, std::vector<Frame*>& nested)
{
    walkInlineContent(container, [&](Frame& child) {
        if (child.isFloating() || child.isAbsolutelyPositioned())
            return WalkStep::Next;
        if (child.isFrameInline()) {
            if (unicodeBidiOf(child) == BidiNormal)
                return WalkStep::Descend;
            nested.push_back(&child);
        }
        out.push_back(&child);
        return WalkStep::Next;
    });
}

void LineFormattingContext::computeDirection(Frame& container, bool rtl)
{
    if (!rtl && !contentMayNeedBidi(container))
        return;
    // Embed and isolate elements are resolved as containers of their own;
    // a work list keeps deep nesting off the call stack. No container reads
    // another's results, so the order does not matter.
    std::vector<std::pair<Frame*, bool>> work { { &container, rtl } };
    std::vector<Frame*> nested;
    while (!work.empty()) {
        auto [next, nextRtl] = work.back();
        work.pop_back();
        nested.clear();
        resolveContainer(*next, nextRtl, nested);
        for (Frame* inner : nested)
            work.emplace_back(inner, runsRightToLeft(*inner));
    }
    // Readers look positions up by binary search; a frame's runs never
    // overlap.
    for (auto it = runsOfFrame.begin(); it != runsOfFrame.end(); ++it) {
        BidiRunList& runs = it.value();
        std::sort(runs.begin(), runs.end(), [](const BidiRun& a, const BidiRun& b) { return a.start < b.start; });
    }
}

void LineFormattingContext::resolveContainer(Frame& container, bool rtl, std::vector<Frame*>& nested)
{
    std::vector<Frame*> items;
    collectBidiItems(container, items, nested);
    m_bidi = BidiResolution();
    m_bidi.base = m_bidi.lastStrong = m_bidi.before = rtl;
    BidiRunList runs;
    for (Frame* item : items) {
        if (item->isFrameText()) {
            String* text = static_cast<FrameText*>(item)->text();
            if (!text)
                continue;
            runs.clear();
            BidiText::computeTextRuns(text, m_bidi.base, runs);
            bool newlines = keepsNewlines(*item);
            for (const BidiRun& run : runs) {
                if (run.direction == BidiNeutral) {
                    if (BidiText::isAllDigits(*text, run.start, run.end)) {
                        // Digits read in the direction of the strong text
                        // before them: the neutrals between take it too.
                        resolvePending(m_bidi.lastStrong);
                        continue;
                    }
                    if (newlines && BidiText::isLineSeparatorSpace(*text, run.start)) {
                        resolvePending(m_bidi.base);
                        m_bidi.started = true;
                        continue;
                    }
                    if (m_bidi.pendingRuns.empty())
                        m_bidi.before = m_bidi.lastStrong;
                    m_bidi.pendingRuns.push_back(run);
                    m_bidi.pendingRunFrames.push_back(item);
                    continue;
                }
                runsOfFrame[item].push_back(run);
                m_bidi.seen |= run.direction == BidiLeftToRight ? 1 : run.direction == BidiRightToLeft ? 2 : 3;
                // The pending items resolve against this strong run.
                resolvePending(run.direction != BidiLeftToRight);
                m_bidi.started = true;
            }
        } else if (item->isFrameInline() && unicodeBidiOf(*item) == BidiEmbed) {
            resolvePending(runsRightToLeft(*item));
            m_bidi.started = true;
        } else if (item->isFrameLineBreak()) {
            resolvePending(m_bidi.base);
            m_bidi.started = true;
        } else if (item->isFrameBox() || item->isFrameInline()) {
            // Atomic inlines and isolated elements are neutral objects.
            if (!m_bidi.started) {
                directionOfFrame[item] = m_bidi.base;
            } else {
                if (m_bidi.pendingFrames.empty())
                    m_bidi.before = m_bidi.lastStrong;
                m_bidi.pendingFrames.push_back(item);
            }
        }
    }
    resolvePending(m_bidi.base);
    BidiContainerInfo info;
    info.flags = m_bidi.seen;
    info.mode = m_bidi.base;
    bidiInfoByContainer.emplace(&container, info);
}

void LineFormattingContext::resolvePending(int d)
{
    bool resolved = m_bidi.base ? (d != 0 || m_bidi.before) : (m_bidi.before && d == 1);
    for (const Frame* frame : m_bidi.pendingFrames)
        directionOfFrame[frame] = resolved;
    for (size_t i = 0; i < m_bidi.pendingRuns.size(); ++i) {
        BidiRun pending = m_bidi.pendingRuns[i];
        pending.direction = resolved;
        runsOfFrame[m_bidi.pendingRunFrames[i]].push_back(pending);
    }
    m_bidi.pendingFrames.clear();
    m_bidi.pendingRuns.clear();
    m_bidi.pendingRunFrames.clear();
    m_bidi.lastStrong = d != 0;
}

int LineFormattingContext::runDirectionAt(const Frame& frame, uint64_t start, uint64_t end) const
{
    auto found = runsOfFrame.find(&frame);
    if (found == runsOfFrame.end())
        return BidiLeftToRight;
    const BidiRunList& runs = found->second;
    auto after = std::upper_bound(
        runs.begin(), runs.end(), start, [](uint64_t position, const BidiRun& run) { return position < run.start; });
    if (after == runs.begin())
        return BidiLeftToRight;
    const BidiRun& run = *(after - 1);
    return run.start <= start && end <= run.end ? run.direction : BidiLeftToRight;
}

const Frame* LineFormattingContext::bidiContainerOf(const InlineBoxLayoutParentBox& box) const
{
    // The nearest enclosing embed or isolate element, else the block.
    for (const Frame* up = &box; up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* fragment = static_cast<const InlineNonReplacedBox*>(up);
        if (unicodeBidiOf(*fragment) != BidiNormal)
            return fragment->origin();
    }
    return block;
}

bool LineFormattingContext::containerNeedsReordering(const Frame* container) const
{
    auto found = bidiInfoByContainer.find(container);
    return found != bidiInfoByContainer.end() && found->second.needsReordering();
}

} // namespace Quendril
