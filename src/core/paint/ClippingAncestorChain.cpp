/*
 * Walks from a frame up through its parents and notes for each ancestor whether its overflow clip
 * reaches the frame and whether its scrolling moves it. The walk carries a small state: whether it
 * is looking for the containing block of an absolute or fixed frame, whether that block was met,
 * and whether scrolling still carries through. An ancestor that clips restarts this state as if
 * the walk had begun there. The results stay in the chain until the next compute.
 */
#include "core/paint/ClippingAncestorChain.h"

#include "core/layout/Frame.h"
#include "core/layout/LayoutStyle.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"

namespace Quendril {

namespace {

bool chainIsFixed(const Frame* frame)
{
    const ComputedStyle* style = frame->style();
    return style && style->position() == ComputedStyle::Fixed;
}

// True for fixed frames too, so code that must tell the two apart also asks chainIsFixed.
bool chainIsAbsolute(const Frame* frame)
{
    const ComputedStyle* style = frame->style();
    return style && (style->position() == ComputedStyle::Absolute || style->position() == ComputedStyle::Fixed);
}

bool chainIsPositioned(const Frame* frame)
{
    const ComputedStyle* style = frame->style();
    return style && style->position() != ComputedStyle::Static;
}

bool chainIsRelative(const Frame* frame)
{
    const ComputedStyle* style = frame->style();
    return style && style->position() == ComputedStyle::Relative;
}

bool chainHasTransforms(const Frame* frame)
{
    const ComputedStyle* style = frame->style();
    return style && style->hasTransforms(frame);
}

bool chainClipsOverflow(const Frame* frame) { return frame->hasFlag(Frame::ClipsOverflow); }

void chainWarnWrongFrame() { QUENDRIL_LOG_WARN("Wrong frame is used for checking scrollable"); }

} // namespace

bool isScrollableFrame(Frame* frame)
{
    if (!frame || !frame->style()) {
        chainWarnWrongFrame();
        return false;
    }
    if (chainIsFixed(frame))
        return false;
    if (LayoutStyle::isInlineLevelDisplay(frame->style()->display()))
        return true;
    Frame* parent = frame->treeParent();
    // Replaced frames never hold other frames' documents yet, so no parent
    // is a frame host.
    if (parent && parent->style()) {
        if (!chainIsAbsolute(frame))
            return !chainIsAbsolute(parent);
        // From here frame is absolute, since fixed was answered above. A parent that is static and
        // has no transforms does not contain it, so its scrolling leaves the frame in place.
        if (chainIsFixed(parent))
            return false;
        if (parent->isFrameDocument())
            return true;
        if ((chainIsFixed(frame) || !chainIsPositioned(parent)) && !chainHasTransforms(parent))
            return false;
        return true;
    }
    return !chainIsAbsolute(frame);
}

// The pointer leads into m_entries, so the next compute invalidates it.
const ClippingAncestor* ClippingAncestorChain::find(const Frame* frame) const
{
    for (const ClippingAncestor& entry : m_entries) {
        if (entry.frame == frame)
            return &entry;
    }
    return nullptr;
}

void ClippingAncestorChain::record(Frame* frame, bool clips, bool scrolls)
{
    for (ClippingAncestor& entry : m_entries) {
        if (entry.frame == frame) {
            entry.clips = clips;
            entry.scrolls = scrolls;
            return;
        }
    }
    m_entries.push_back({ frame, clips, scrolls });
}

void ClippingAncestorChain::compute(Frame* frame)
{
    m_entries.clear();
    if (!frame) {
        chainWarnWrongFrame();
        return;
    }
    bool scrollable = isScrollableFrame(frame);
    bool inAbs = chainIsAbsolute(frame);
    // The frame whose containing block is sought; read only while inAbs is true.
    Frame* absFrame = inAbs ? frame : nullptr;
    bool cbFound = false;
    bool fixedSeen = false;
    Frame* previous = frame;

    enum Outcome { Plain, Clip, NoClip };
    for (Frame* ancestor = frame->parent(); ancestor; ancestor = ancestor->parent()) {
        // A line box only places what it holds: it carries its block's
        // style but neither clips, scrolls nor contains anything.
        if (ancestor->isLineBox()) {
            record(ancestor, false, false);
            continue;
        }
        Outcome outcome = Plain;
        if (!ancestor->style()) {
            outcome = NoClip;
        } else if (inAbs) {
            if (fixedSeen) {
                outcome = NoClip;
            } else if (chainIsFixed(ancestor)) {
                // previous is the starting frame or the last ancestor that clipped, not simply the
                // one below.
                bool previousFixed = previous->style() && chainIsFixed(previous);
                fixedSeen = true;
                outcome = !previousFixed && chainClipsOverflow(ancestor) ? Clip : NoClip;
            } else {
                // An absolute frame is contained by any positioned ancestor, a fixed one only by
                // the document or an ancestor with transforms.
                bool containingBlock = ancestor->isFrameDocument()
                    || (!chainIsFixed(absFrame) && chainIsPositioned(ancestor)) || chainHasTransforms(ancestor);
                if (!containingBlock) {
                    outcome = NoClip;
                } else {
                    // A relative containing block puts the walk back in normal flow. For an
                    // absolute frame in a static clipping block in a relative clipping block, the
                    // static one is recorded without a clip and the relative one with it.
                    if (!cbFound && chainIsRelative(ancestor))
                        inAbs = false;
                    else
                        cbFound = true;
                    outcome = Plain;
                }
            }
        } else if (chainIsAbsolute(ancestor)) {
            // An absolute ancestor still clips what flows inside it, but the ancestors above now
            // count relative to it.
            inAbs = true;
            absFrame = ancestor;
            outcome = chainClipsOverflow(ancestor) ? Clip : NoClip;
        }

        if (outcome == Plain && chainClipsOverflow(ancestor))
            outcome = Clip;
        switch (outcome) {
        case Plain:
            record(ancestor, false, scrollable && ancestor->isFrameBlockBox());
            if (scrollable)
                scrollable = !chainIsFixed(ancestor);
            break;
        case Clip:
            // What this ancestor clips is bound to its box, so from here on only its own position
            // matters.
            record(ancestor, true, !chainIsFixed(ancestor) && ancestor->isFrameBlockBox());
            inAbs = chainIsAbsolute(ancestor);
            absFrame = inAbs ? ancestor : nullptr;
            cbFound = false;
            fixedSeen = false;
            previous = ancestor;
            scrollable = !chainIsFixed(ancestor);
            break;
        case NoClip:
            // Below the containing block no scrolling moves the frame. scrollable then stays false
            // until an ancestor that clips sets it again.
            if (inAbs && !cbFound) {
                scrollable = false;
                record(ancestor, false, false);
            } else {
                record(ancestor, false, scrollable && ancestor->isFrameBlockBox());
                if (scrollable)
                    scrollable = !ancestor->style() || !chainIsFixed(ancestor);
            }
            break;
        }
    }
}

} // namespace Quendril
