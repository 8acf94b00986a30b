/*
 * Builds keyframe lists whose keyframes all carry the same properties at the same indices.
 * keyframeAt finds or appends a keyframe, and setValue then fills it, widening every keyframe when
 * a property is new.
 */
#include "core/style/KeyframeData.h"

namespace Quendril {

CSSStyleValuePair KeyframeData::placeholder()
{
    CSSStyleValuePair pair;
    pair.setKey(CSSStyleValuePair::KeyKind::None);
    pair.valueKind = CSSStyleValuePair::kNone;
    pair.secondaryValueKind = CSSStyleValuePair::kNone;
    return pair;
}

KeyframeData* KeyframeData::copyFrom(const KeyframeData& source, bool withValues)
{
    auto* copy = new KeyframeData;
    copy->offset = source.offset;
    copy->segmentDuration = source.segmentDuration;
    copy->timingFunction = source.timingFunction;
    copy->properties.reserve(source.properties.size());
    copy->values.reserve(source.properties.size());
    for (uint64_t i = 0; i < source.properties.size(); ++i) {
        copy->properties.append(source.properties[i]);
        // Missing source values also become placeholders, so the copy's two vectors end up equally
        // long.
        copy->values.append(withValues && i < source.values.size() ? source.values[i] : placeholder());
    }
    return copy;
}

int64_t KeyframeData::indexOf(uint32_t property) const
{
    for (uint64_t i = 0; i < properties.size(); ++i) {
        if (properties[i] == property)
            return static_cast<int64_t>(i);
    }
    return -1;
}

KeyframeData* keyframeAt(KeyframeVector& list, double offset, TimingFunction* defaultTimingFunction)
{
    for (KeyframeData* keyframe : list) {
        // Offsets match only when exactly equal, so callers must compute the same offset the same
        // way.
        if (keyframe->offset == offset)
            return keyframe;
    }
    KeyframeData* keyframe;
    if (list.isEmpty()) {
        keyframe = new KeyframeData;
        keyframe->timingFunction = defaultTimingFunction;
    } else {
        // Any keyframe would supply the shared properties; the last also passes on its timing
        // function, and the default is ignored.
        keyframe = KeyframeData::copyFrom(*list.last(), false);
    }
    keyframe->offset = offset;
    // Appending ignores order: asking for 0.5 in a list of 0 and 1 puts it after 1.
    list.append(keyframe);
    return keyframe;
}

void KeyframeList::setValue(KeyframeVector& list, KeyframeData* target, const CSSStyleValuePair& pair)
{
    uint32_t property = static_cast<uint32_t>(pair.key());
    int64_t index = target->indexOf(property);
    if (index >= 0) {
        target->values[static_cast<uint64_t>(index)] = pair;
        return;
    }
    // All keyframes share one property set: a property target lacks is new
    // to every keyframe.
    for (KeyframeData* keyframe : list) {
        // Both vectors grow together to stay parallel. The target must be in the list, or its
        // value is lost.
        keyframe->properties.append(property);
        keyframe->values.append(keyframe == target ? pair : KeyframeData::placeholder());
    }
}

} // namespace Quendril
