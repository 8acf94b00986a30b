// The transition and animation lists of a computed style (rare kinds 34 and
// 35): one entry per comma-separated value, and per longhand the number of
// values its latest application wrote. Readers repeat shorter lists
// cyclically.
#pragma once

#include "core/css/values/CSSTime.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class String;
class TimingFunction;
struct KeyframeData;

struct TransitionEntry {
    // The property id of "all".
    static constexpr uint32_t kAllProperties = 139;

    TransitionEntry() = default;

    uint32_t property { kAllProperties };
    // Null: none given.
    TimingFunction* timingFunction { nullptr };
    CSSTime duration { CSSTime::Ms, 0 };
    CSSTime delay { CSSTime::Ms, 0 };
};

class TransitionList : public Collected {
public:
    GCVector<TransitionEntry> items;
    uint64_t propertyCount { 0 };
    uint64_t durationCount { 0 };
    uint64_t timingFunctionCount { 0 };
    uint64_t delayCount { 0 };

    // Makes entries up to count - 1 exist; new ones get the defaults.
    void growEntries(uint64_t count);
};

struct AnimationItem {
    // "none" and the empty string name no animation.
    String* name { nullptr };
    CSSTime duration { CSSTime::Ms, 0 };
    CSSTime delay { CSSTime::Ms, 0 };
    TimingFunction* timingFunction { nullptr };
    // Infinite is +infinity.
    float iterationCount { 1 };
    // 0 normal, 1 reverse, 2 alternate, 3 alternate-reverse.
    uint32_t direction { 0 };
    // 0 running, 1 paused.
    uint32_t playState { 0 };
    // 0 none, 1 forwards, 2 backwards, 3 both.
    uint32_t fillMode { 0 };
    // The keyframes found for the name; the style resolver fills them.
    GCVector<KeyframeData*> keyframes;
};

class AnimationList : public Collected {
public:
    GCVector<AnimationItem> items;
    uint64_t nameCount { 0 };
    uint64_t durationCount { 0 };
    uint64_t timingFunctionCount { 0 };
    uint64_t delayCount { 0 };
    uint64_t iterationCountCount { 0 };
    uint64_t directionCount { 0 };
    uint64_t playStateCount { 0 };
    uint64_t fillModeCount { 0 };

    // Makes entries up to count - 1 exist: new ones have the empty name,
    // 0ms duration and delay, a new ease curve and iteration count 1. An
    // entry that moves to a larger array keeps its keyframes: the moved
    // buffers stay with the entries that hold them and are never freed
    // through the old array.
    void growEntries(uint64_t count);
    // Whether entry index takes effect: a name other than "" and "none",
    // a non-zero duration (durations repeat cyclically; none is 0) and
    // keyframes found.
    bool isActiveAt(uint64_t index) const;
};

} // namespace Quendril
