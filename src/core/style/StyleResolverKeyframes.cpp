// The keyframes of a style's animations: from the @keyframes rule an
// animation names, or from the keyframes a script passed to
// Element.animate. Both are built the same way (buildKeyframes).
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/StyleRule.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/dom/Element.h"
#include "core/style/AnimationList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/KeyframeData.h"
#include "core/style/StyleResolver.h"
#include "core/style/StyleUtil.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

using Pair = CSSStyleValuePair;

constexpr uint32_t kDisplayKey = 54;
// This key lies inside the ignored range 199 to 210 below, so buildKeyframes has to look for it
// before it calls ignoredInKeyframe, or a keyframe's own timing function would be dropped.
constexpr uint32_t kKeyframeTimingFunctionKey = 205;
constexpr uint32_t kTransitionAndAnimationFirst = 199;
constexpr uint32_t kTransitionAndAnimationLast = 210;
constexpr uint32_t kTransitionShorthand = 241;
constexpr uint32_t kAnimationShorthand = 242;

// Properties a keyframe cannot set: display and the transition and
// animation properties themselves.
bool ignoredInKeyframe(uint32_t key)
{
    // The range is inclusive at both ends. Keys from KeyKind::Custom upwards are refused too, so a
    // custom property declared inside a keyframe never reaches the keyframe's values.
    return key == kDisplayKey || (key >= kTransitionAndAnimationFirst && key <= kTransitionAndAnimationLast)
        || key == kTransitionShorthand || key == kAnimationShorthand || key >= static_cast<uint32_t>(Pair::KeyKind::Custom);
}

TimingFunction* timingFunctionOfValue(const Pair& value, TimingFunction* fallback)
{
    // A list counts by its first entry, since a keyframe has a single timing function; an empty
    // list gives the fallback.
    if (value.valueKind == Pair::kValueList) {
        auto* list = reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(value.value));
        return list->size() ? timingFunctionOfValue(list->at(0), fallback) : fallback;
    }
    if (value.valueKind == Pair::kTimingFunctionKeyword)
        return knownTimingFunction(value.keywordValue());
    // The pair carries the object's address in its integer value, so the keyframe ends up pointing
    // to the same TimingFunction as the declaration, not to a copy.
    if (value.valueKind == Pair::kTimingFunction)
        return reinterpret_cast<TimingFunction*>(static_cast<uintptr_t>(value.value));
    return fallback;
}

// The first animation timing function of the parent element's style.
TimingFunction* parentTimingFunction(Element* element, TimingFunction* fallback)
{
    Element* parent = element ? element->parentElement() : nullptr;
    const ComputedStyle* style = parent ? parent->computedStyle() : nullptr;
    const AnimationList* list = style ? style->animations() : nullptr;
    // Any gap on the way (no parent element, no style, no animations, no function on the first
    // item) ends in the fallback, so the caller needs no checks of its own.
    if (!list || list->items.isEmpty() || !list->items[0].timingFunction)
        return fallback;
    return list->items[0].timingFunction;
}

} // namespace

StyleRuleKeyframes* StyleResolver::findKeyframesRule(String* name) const
{
    if (!name || !m_ruleSet)
        return nullptr;
    for (StyleRuleKeyframes* rule : m_ruleSet->keyframesRules()) {
        if (rule->name() && rule->name()->equals(name))
            return rule;
    }
    return nullptr;
}

// Works in two stages: each rule's pairs are gathered once and written into the keyframe of each
// of its keys, then the finished list is sorted, given its ends and timed. That order matters, as
// the ends are judged from the first and last entries and the segment times need every neighbour
// in place.
KeyframeVector StyleResolver::buildKeyframes(Element* element, const StyleRuleKeyframeVector& rules,
    TimingFunction* defaultFunction, double durationMs, bool substitute)
{
    KeyframeVector list;
    // Collected memory: the pairs point to objects that a substituted
    // declaration alone keeps alive.
    GCVector<Pair> pairs;
    for (StyleRuleKeyframe* rule : rules) {
        if (!rule || rule->keys().empty() || !rule->declaration())
            continue;
        // The rule's values once (var() substituted), then written into the
        // keyframe of each of its keys. A key met before merges into the
        // keyframe already there.
        pairs.clear();
        // Starts afresh for each rule, so a timing function declared in one keyframe rule does not
        // leak into the next.
        TimingFunction* function = defaultFunction;
        const CSSStyleDeclaration& declaration = *rule->declaration();
        for (uint32_t i = 0; i < declaration.length(); ++i) {
            const Pair& pair = declaration.pairAt(i);
            uint32_t key = static_cast<uint32_t>(pair.key());
            if (key == kKeyframeTimingFunctionKey) {
                function = pair.valueKind == Pair::kInherit ? parentTimingFunction(element, defaultFunction)
                                                            : timingFunctionOfValue(pair, defaultFunction);
                continue;
            }
            if (ignoredInKeyframe(key) || key == 0)
                continue;
            if (pair.valueKind == Pair::kVariableReference) {
                if (!substitute)
                    continue;
                // The substitution reads m_lastCustomPropertyMap, which resolveAnimationKeyframes
                // sets around its calls. A reference that cannot be resolved gives an empty
                // declaration, and the loop below then adds nothing.
                CSSStyleDeclaration* resolved = substituteVariables(element, pair, pair.important);
                for (uint32_t j = 0; j < resolved->length(); ++j) {
                    const Pair& part = resolved->pairAt(j);
                    uint32_t partKey = static_cast<uint32_t>(part.key());
                    // One reference may give several pairs, so each is filtered again as if it had
                    // been written in the keyframe directly.
                    if (partKey && !ignoredInKeyframe(partKey) && part.valueKind != Pair::kVariableReference)
                        pairs.append(part);
                }
                continue;
            }
            pairs.append(pair);
        }
        // A rule for "0%, 50%" runs this twice and writes the same pairs into both keyframes.
        for (double key : rule->keys()) {
            KeyframeData* keyframe = keyframeAt(list, key, defaultFunction);
            for (const Pair& pair : pairs)
                KeyframeList::setValue(list, keyframe, pair);
            // When several rules name the same key, the last of them decides the timing function.
            keyframe->timingFunction = function;
        }
    }
    // Everything below reads list[0] and list.last(), which need at least one keyframe.
    if (list.isEmpty())
        return list;
    // Offset order; equal offsets were merged above.
    std::stable_sort(list.begin(), list.end(),
        [](const KeyframeData* a, const KeyframeData* b) { return a->offset < b->offset; });
    // The ends the rule leaves out show the element's own values.
    if (list[0]->offset != 0) {
        // With a single keyframe at 0.5, this step and the next give the offsets 0, 0.5 and 1,
        // both ends being made from the one at 0.5.
        KeyframeData* first = KeyframeData::copyFrom(*list[0], false);
        first->offset = 0;
        first->timingFunction = defaultFunction;
        list.insert(0, first);
    }
    if (list.last()->offset != 1) {
        KeyframeData* last = KeyframeData::copyFrom(*list.last(), false);
        last->offset = 1;
        last->timingFunction = defaultFunction;
        list.append(last);
    }
    if (durationMs > 0) {
        // Each keyframe holds the time to the next one: offsets 0, 0.25 and 1 over 2000 ms give
        // 500 and 1500. The last keyframe starts no segment and gets no time.
        for (uint64_t i = 1; i < list.size(); ++i)
            list[i - 1]->segmentDuration = CSSTime(CSSTime::Ms, (list[i]->offset - list[i - 1]->offset) * durationMs);
    }
    return list;
}

void StyleResolver::resolveAnimationKeyframes(Element* element, ComputedStyle* style)
{
    AnimationList* list = style ? style->animations() : nullptr;
    if (!list)
        return;
    // var() in a keyframe reads the custom properties of the style being
    // committed, then its ancestors'.
    const ComputedStyleRareDataEntry* custom = style->findRareData(RareDataKind::CustomProperties);
    m_lastCustomPropertyMap
        = custom && custom->record() ? static_cast<CustomPropertyMap*>(custom->record()) : nullptr;
    for (uint64_t i = 0; i < list->nameCount && i < list->items.size(); ++i) {
        AnimationItem& item = list->items[i];
        if (!item.name || item.name->isEmpty() || item.name->equalsWithoutCase("none"))
            continue;
        StyleRuleKeyframes* rule = findKeyframesRule(item.name);
        if (!rule)
            continue;
        // Shorter lists repeat: with three names and two timing functions the third animation
        // takes items[0], as 2 % 2 is 0. The test of the count also keeps the modulo from dividing
        // by zero; the duration below works the same way.
        TimingFunction* function = list->timingFunctionCount
            ? list->items[i % list->timingFunctionCount].timingFunction
            : defaultTimingFunction();
        double duration
            = list->durationCount ? list->items[i % list->durationCount].duration.toTimeValue() : 0;
        item.keyframes = buildKeyframes(element, rule->keyframes(), function ? function : defaultTimingFunction(),
            duration, true);
    }
    // Reset so that a later var() lookup does not read this element's properties. A return added
    // inside the loop would have to do this as well.
    m_lastCustomPropertyMap = nullptr;
}

void StyleResolver::addElementKeyframes(Element* element, ComputedStyle* style, const StyleRuleKeyframeVector& rules)
{
    AnimationList* list = style ? style->animations() : nullptr;
    // Besides bounding the index, this rules out a nameCount of 0, for which nameCount - 1 would
    // wrap round.
    if (!list || !list->nameCount || list->nameCount > list->items.size())
        return;
    AnimationItem& item = list->items[list->nameCount - 1];
    TimingFunction* function = item.timingFunction ? item.timingFunction : defaultTimingFunction();
    item.keyframes = buildKeyframes(element, rules, function, item.duration.toTimeValue(), false);
}

} // namespace Quendril
