// One resolved keyframe of an animation, and the operations that build a
// keyframe list. A list is kept in offset order once built; every keyframe
// of a list animates the same properties (a keyframe that leaves one out
// holds a placeholder pair for it: property 0, value kind none, which
// stands for the element's own value).
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTime.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class TimingFunction;

struct KeyframeData : public Collected {
    // 0 to 1.
    double offset { 0 };
    // The time from this keyframe to the next (milliseconds), filled once
    // the animation's duration is known.
    CSSTime segmentDuration { CSSTime::Ms, 0 };
    // The easing from this keyframe to the next.
    TimingFunction* timingFunction { nullptr };
    // Parallel vectors: the declared value of each animated property (or
    // a placeholder) and the property itself.
    GCVector<CSSStyleValuePair> values;
    GCVector<uint32_t> properties;

    // A copy of source: its offset, time, timing function and properties;
    // with values its values too, else one placeholder per property.
    static KeyframeData* copyFrom(const KeyframeData& source, bool withValues);
    // The placeholder pair.
    static CSSStyleValuePair placeholder();
    // The index of property in properties, or -1.
    int64_t indexOf(uint32_t property) const;
};

using KeyframeVector = GCVector<KeyframeData*>;

// The keyframe at exactly this offset; otherwise a new one appended to the
// list: a copy of the last keyframe without values (placeholders), or, for
// an empty list, one without properties and with the timing function
// given.
KeyframeData* keyframeAt(KeyframeVector&, double offset, TimingFunction* defaultTimingFunction);

namespace KeyframeList {
// Writes pair (its key is the property) into target, a keyframe of list:
// replaces the property's value, or adds the property to every keyframe of
// the list (target gets the value, the others a placeholder), so that all
// keyframes keep one property set.
void setValue(KeyframeVector&, KeyframeData* target, const CSSStyleValuePair&);
} // namespace KeyframeList

} // namespace Quendril
