/*
 * Grows the transition and animation lists on demand, filling new entries with defaults, and
 * decides whether an animation entry takes effect. Growing never shortens a list or touches the
 * per-longhand counts.
 */
#include "core/style/AnimationList.h"

#include "core/style/StyleUtil.h"
#include "platform/memory/PowerOfTwo.h"
#include "platform/text/String.h"

namespace Quendril {

void TransitionList::growEntries(uint64_t count)
{
    if (items.size() >= count)
        return;
    if (items.capacity() < count)
        items.reserve(powerOfTwoAbove(count));
    while (items.size() < count)
        items.append(TransitionEntry());
}

void AnimationList::growEntries(uint64_t count)
{
    if (items.size() >= count)
        return;
    // The entries move as they are, keyframe buffers included; the old
    // array goes to the collector with nothing freed through it.
    if (items.capacity() < count)
        items.reserve(powerOfTwoAbove(count));
    while (items.size() < count) {
        AnimationItem item;
        item.name = String::emptyString;
        item.timingFunction = defaultTimingFunction();
        items.append(item);
    }
}

bool AnimationList::isActiveAt(uint64_t index) const
{
    if (index >= items.size())
        return false;
    const AnimationItem& item = items[index];
    if (!item.name || item.name->isEmpty() || item.name->equalsWithoutCase("none"))
        return false;
    // Also keeps the modulo below from dividing by zero.
    if (!durationCount)
        return false;
    // With two durations, entry 3 uses the one at 3 % 2 = 1. The remainder never exceeds index, so
    // it stays within the items.
    const CSSTime& duration = items[index % durationCount].duration;
    return duration.toTimeValue() != 0 && !item.keyframes.isEmpty();
}

} // namespace Quendril
