// The twelve list-valued transition and animation longhands: each fills one
// field of the style's TransitionList or AnimationList, one list entry per
// comma-separated value, and records how many values it wrote. The
// shorthands transition and animation arrive here as their longhands.
//
// A declaration replaces the property's whole list: its count drops to 0 and
// the values are written from entry 0 (entries beyond the new count keep
// their old values but are not read). `inherit` copies the parent's whole
// list of that property (every value, not only the first), so a child
// inherits "opacity 1s, color 2s" as two entries.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTime.h"
#include "core/css/values/CalcData.h"
#include "core/style/AnimationList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleUtil.h"
#include "core/style/TimingFunction.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstdint>

namespace Quendril {

namespace {

using Pair = CSSStyleValuePair;
using Key = CSSStyleValuePair::KeyKind;

// The order and the gapless run of these numbers matter: isTransitionKey and the entry check of
// applyAnimationProperty test ranges, with 199 to 202 for transitions and 203 to 210 for
// animations. A key placed outside its run would be dropped or sent to the wrong list.
enum : uint32_t {
    kTransitionDelay = 199,
    kTransitionDuration = 200,
    kTransitionProperty = 201,
    kTransitionTimingFunction = 202,
    kAnimationName = 203,
    kAnimationDuration = 204,
    kAnimationTimingFunction = 205,
    kAnimationDelay = 206,
    kAnimationIterationCount = 207,
    kAnimationDirection = 208,
    kAnimationPlayState = 209,
    kAnimationFillMode = 210,
};

// False only means "animation" because applyAnimationProperty has already turned away keys outside
// 199 to 210; for any other key the answer says nothing.
bool isTransitionKey(uint32_t key) { return key >= kTransitionDelay && key <= kTransitionTimingFunction; }

// The count field of a property (const for a const list).
template<typename List> auto& transitionCount(List& list, uint32_t key)
{
    // The timing function is the default case, so a key that is no transition key would silently
    // pick its count. Callers must pass 199 to 202. The result is a reference into the list, and
    // assigning to it changes the stored count.
    switch (key) {
    case kTransitionDelay:
        return list.delayCount;
    case kTransitionDuration:
        return list.durationCount;
    case kTransitionProperty:
        return list.propertyCount;
    default:
        return list.timingFunctionCount;
    }
}

template<typename List> auto& animationCount(List& list, uint32_t key)
{
    // Works like transitionCount, with the fill mode as the default case; callers must pass 203 to
    // 210.
    switch (key) {
    case kAnimationName:
        return list.nameCount;
    case kAnimationDuration:
        return list.durationCount;
    case kAnimationTimingFunction:
        return list.timingFunctionCount;
    case kAnimationDelay:
        return list.delayCount;
    case kAnimationIterationCount:
        return list.iterationCountCount;
    case kAnimationDirection:
        return list.directionCount;
    case kAnimationPlayState:
        return list.playStateCount;
    default:
        return list.fillModeCount;
    }
}

const char* propertyName(uint32_t key)
{
    // transition-property is logged under the name "transition"; the other keys use their own key
    // name.
    return key == kTransitionProperty ? "transition" : Pair::keyKindName(key);
}

void warnUnsupported(uint32_t key, const Pair& value)
{
    QUENDRIL_LOG_WARN("Unsupported css property: %s with %d", propertyName(key), static_cast<int>(value.valueKind));
}

// A time value: a time, or a calc whose result is a time (another calc
// gives 0 ms). False for other kinds.
bool readTime(const Pair& value, CSSTime& out)
{
    // out is written only when the result is true, so a caller's preset value survives a refused
    // kind.
    if (value.valueKind == Pair::kTime) {
        out = CSSTime::fromPayload(value.value, value.value2);
        return true;
    }
    if (value.valueKind == Pair::kCalc) {
        // The payload word holds a pointer to the calc tree. A null pointer takes the same 0 ms
        // path as a calc that is not a time, and still counts as a readable value.
        auto* calc = reinterpret_cast<const CalcSum*>(static_cast<uintptr_t>(value.value));
        if (calc && calc->resultCategory() == kCalcTime)
            out = calc->timeValue();
        else
            out = CSSTime(CSSTime::Ms, 0);
        return true;
    }
    return false;
}

TransitionEntry& transitionEntry(ComputedStyle& style, uint64_t index)
{
    // Creates the list on first use and grows it so that index is valid. Callers check the value
    // before they come here, so a refused value neither creates nor grows the list.
    TransitionList* list = style.ensureTransitions();
    list->growEntries(index + 1);
    return list->items[index];
}

AnimationItem& animationEntry(ComputedStyle& style, uint64_t index)
{
    // The same steps as transitionEntry, on the animation list.
    AnimationList* list = style.ensureAnimations();
    list->growEntries(index + 1);
    return list->items[index];
}

void raiseCount(uint64_t& count, uint64_t index)
{
    // Only raises the count, never lowers it. Values written at 0, 1 and 2 take it from 0 to 1, 2
    // and 3. A shorter new list therefore depends on applyAnimationProperty having set the count
    // to 0 first.
    if (count < index + 1)
        count = index + 1;
}

// ---- inherit: the parent's whole list of the property ------------------------------

// Copies the field of one property from one entry to another.
void copyField(TransitionEntry& to, const TransitionEntry& from, uint32_t key)
{
    switch (key) {
    case kTransitionProperty:
        to.property = from.property;
        break;
    case kTransitionDuration:
        to.duration = from.duration;
        break;
    case kTransitionDelay:
        to.delay = from.delay;
        break;
    default:
        // The source may hold a null timing function, since applyAnimationProperty clears the
        // pointers when a new declaration arrives. Replacing null with the default here keeps null
        // out of the inheriting style.
        to.timingFunction = from.timingFunction ? from.timingFunction : defaultTimingFunction();
        break;
    }
}

void copyField(AnimationItem& to, const AnimationItem& from, uint32_t key)
{
    switch (key) {
    case kAnimationName:
        to.name = from.name;
        break;
    case kAnimationDuration:
        to.duration = from.duration;
        break;
    case kAnimationDelay:
        to.delay = from.delay;
        break;
    case kAnimationTimingFunction:
        // Null is replaced by the default, as for transitions.
        to.timingFunction = from.timingFunction ? from.timingFunction : defaultTimingFunction();
        break;
    case kAnimationIterationCount:
        to.iterationCount = from.iterationCount;
        break;
    case kAnimationDirection:
        to.direction = from.direction;
        break;
    case kAnimationPlayState:
        to.playState = from.playState;
        break;
    default:
        to.fillMode = from.fillMode;
        break;
    }
}

// The initial entries: all, 0 ms, 0 ms, ease; the empty name, 0 ms, ease,
// 1 iteration, normal, running, no fill.
TransitionEntry initialEntry(const TransitionList*) { return TransitionEntry(); }

// The pointer parameter only selects the overload by its type and is never read, so inheritList
// can pass a null parent.
AnimationItem initialEntry(const AnimationList*)
{
    AnimationItem item;
    item.name = String::emptyString;
    return item;
}

// Both overloads choose the list by the type of the second argument, which is not read and may be
// null. This lets the inheritList template serve transitions and animations alike.
TransitionList* ensureList(ComputedStyle& style, const TransitionList*) { return style.ensureTransitions(); }
AnimationList* ensureList(ComputedStyle& style, const AnimationList*) { return style.ensureAnimations(); }

// The non-const overloads return a reference for raiseCount to write through; the const ones
// return a copy, used to read the parent.
uint64_t& countOf(TransitionList& list, uint32_t key) { return transitionCount(list, key); }
uint64_t countOf(const TransitionList& list, uint32_t key) { return transitionCount(list, key); }
uint64_t& countOf(AnimationList& list, uint32_t key) { return animationCount(list, key); }
uint64_t countOf(const AnimationList& list, uint32_t key) { return animationCount(list, key); }

// The parent's values of the property, every one of them; the initial
// value once when the parent has none.
template<typename List> void inheritList(PropertyApplication& application, const List* parent, uint32_t key)
{
    ComputedStyle& style = *application.style;
    // The entries are shared by all properties of the list, so their number can exceed this
    // property's count. With three delays and one duration the parent has three entries, yet only
    // one duration is inherited. Taking the smaller of the two numbers also keeps the copy loop
    // inside the parent's entries.
    uint64_t count = parent ? parent->items.size() : 0;
    uint64_t parentCount = parent ? countOf(*parent, key) : 0;
    if (parentCount < count)
        count = parentCount;
    List* own = ensureList(style, parent);
    // At least one entry is needed, because without parent values the initial value is written to
    // entry 0.
    own->growEntries(count ? count : 1);
    if (!count)
        copyField(own->items[0], initialEntry(parent), key);
    for (uint64_t i = 0; i < count; ++i)
        copyField(own->items[i], parent->items[i], key);
    // Two inherited values raise the count to 2 through index 1. No parent values give index 0 and
    // a count of 1, which covers the initial entry written above.
    raiseCount(countOf(*own, key), count ? count - 1 : 0);
}

// ---- One value at one index -------------------------------------------------------

void applyTransitionValue(PropertyApplication& application, uint32_t key, const Pair& value, uint64_t index)
{
    ComputedStyle& style = *application.style;
    // `unset` is treated as `initial` for every transition longhand; it does not look at the
    // parent.
    bool initial = value.valueKind == Pair::kInitial || value.valueKind == Pair::kUnset;
    switch (key) {
    case kTransitionProperty:
        if (initial) {
            transitionEntry(style, index).property = TransitionEntry::kAllProperties;
        } else if (value.valueKind == Pair::kPropertyKind) {
            // 0 for none and for names that are no animatable property.
            transitionEntry(style, index).property = value.keywordValue();
        } else {
            warnUnsupported(key, value);
            return;
        }
        break;
    case kTransitionDuration:
    case kTransitionDelay: {
        // The preset 0 ms is the initial value, so `initial` and `unset` skip readTime and store
        // it as it stands.
        CSSTime time(CSSTime::Ms, 0);
        if (!initial && !readTime(value, time)) {
            warnUnsupported(key, value);
            return;
        }
        TransitionEntry& entry = transitionEntry(style, index);
        (key == kTransitionDuration ? entry.duration : entry.delay) = time;
        break;
    }
    default: {
        // The function is settled before the entry is touched, so an unsupported kind leaves the
        // list as it was. A kTimingFunction value carries a pointer, which the entry stores
        // without copying the object.
        TimingFunction* function;
        if (initial)
            function = knownTimingFunction(0);
        else if (value.valueKind == Pair::kTimingFunctionKeyword)
            function = knownTimingFunction(value.keywordValue());
        else if (value.valueKind == Pair::kTimingFunction)
            function = reinterpret_cast<TimingFunction*>(static_cast<uintptr_t>(value.value));
        else {
            warnUnsupported(key, value);
            return;
        }
        transitionEntry(style, index).timingFunction = function;
        break;
    }
    }
    // Reached only after a value was written; the refusing branches return earlier and so leave
    // the count alone.
    raiseCount(transitionCount(*style.ensureTransitions(), key), index);
}

void applyAnimationValue(PropertyApplication& application, uint32_t key, const Pair& value, uint64_t index)
{
    ComputedStyle& style = *application.style;
    bool initial = value.valueKind == Pair::kInitial || value.valueKind == Pair::kUnset;
    // Used as `return fail()`, which logs and leaves the function before the count is raised.
    auto fail = [&] { warnUnsupported(key, value); };
    switch (key) {
    case kAnimationName:
        if (initial)
            animationEntry(style, index).name = String::fromASCII("none");
        else if (value.valueKind == Pair::kQuotedString)
            animationEntry(style, index).name = reinterpret_cast<String*>(static_cast<uintptr_t>(value.value));
        else
            return fail();
        break;
    case kAnimationDuration:
    case kAnimationDelay: {
        // Preset to the initial 0 ms, as in applyTransitionValue.
        CSSTime time(CSSTime::Ms, 0);
        if (!initial && !readTime(value, time))
            return fail();
        AnimationItem& item = animationEntry(style, index);
        (key == kAnimationDuration ? item.duration : item.delay) = time;
        break;
    }
    case kAnimationTimingFunction: {
        TimingFunction* function;
        if (initial)
            function = knownTimingFunction(0);
        else if (value.valueKind == Pair::kTimingFunctionKeyword)
            function = knownTimingFunction(value.keywordValue());
        else if (value.valueKind == Pair::kTimingFunction)
            function = reinterpret_cast<TimingFunction*>(static_cast<uintptr_t>(value.value));
        else
            return fail();
        animationEntry(style, index).timingFunction = function;
        break;
    }
    case kAnimationIterationCount:
        if (initial)
            animationEntry(style, index).iterationCount = 1;
        else if (value.valueKind == Pair::kNumber)
            animationEntry(style, index).iterationCount = value.floatValue();
        else
            return fail();
        break;
    case kAnimationDirection:
    case kAnimationPlayState:
    case kAnimationFillMode: {
        // Each of the three keys accepts only its own value kind, so a fill mode keyword given to
        // the direction is refused and not stored as a number. The initial value is 0 for all
        // three.
        Pair::ValueKind expected = key == kAnimationDirection ? Pair::kAnimationDirection
            : key == kAnimationPlayState                      ? Pair::kAnimationPlayState
                                                              : Pair::kAnimationFillMode;
        uint32_t number = 0;
        if (!initial) {
            if (value.valueKind != expected)
                return fail();
            number = value.keywordValue();
        }
        AnimationItem& item = animationEntry(style, index);
        (key == kAnimationDirection ? item.direction : key == kAnimationPlayState ? item.playState : item.fillMode) = number;
        break;
    }
    // Returning here matters because animationCount would treat an unknown key as the fill mode
    // and raise the wrong count.
    default:
        return;
    }
    raiseCount(animationCount(*style.ensureAnimations(), key), index);
}

void applyValue(PropertyApplication& application, uint32_t key, const Pair& value, uint64_t index)
{
    if (isTransitionKey(key))
        applyTransitionValue(application, key, value, index);
    else
        applyAnimationValue(application, key, value, index);
}

} // namespace

void applyAnimationProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    // Keys outside the twelve longhands leave before anything is reset. After this check a key
    // that is no transition key must be an animation key.
    uint32_t key = pair.keyKind;
    if (key < kTransitionDelay || key > kAnimationFillMode)
        return;
    ComputedStyle& style = *application.style;
    // A new declaration replaces the property's list.
    if (isTransitionKey(key)) {
        // Asks for the existing list and does not create one: a style without transitions has
        // nothing to reset.
        if (TransitionList* list = style.transitions()) {
            uint64_t& count = transitionCount(*list, key);
            // Timing functions are also set to null, unlike the other transition fields. This has
            // to run before the count drops to 0, since the count bounds the loop; the size check
            // keeps it inside the entries.
            if (key == kTransitionTimingFunction) {
                for (uint64_t i = 0; i < count && i < list->items.size(); ++i)
                    list->items[i].timingFunction = nullptr;
            }
            count = 0;
        }
    } else if (AnimationList* list = style.animations()) {
        animationCount(*list, key) = 0;
    }
    // inherit may come alone or as the one member of a list.
    const CSSStyleValueList* list = pair.valueKind == Pair::kValueList
        ? reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value))
        : nullptr;
    // Only a list of exactly one member counts as inherit. In a longer list an inherit member
    // reaches applyValue, which refuses it with a warning.
    bool inherit = pair.valueKind == Pair::kInherit || (list && list->size() == 1 && list->at(0).valueKind == Pair::kInherit);
    if (inherit) {
        // The mark is set even when there is no parent or the parent has no list, in which case
        // inheritList writes the initial value.
        markExplicitInheritance(application);
        const ComputedStyle* parent = application.parentStyle;
        if (isTransitionKey(key))
            inheritList(application, parent ? parent->transitions() : nullptr, key);
        else
            inheritList(application, parent ? parent->animations() : nullptr, key);
        return;
    }
    if (list) {
        // The position in the list is the entry index. An empty list writes nothing, so a count
        // reset above stays at 0.
        for (uint64_t i = 0; i < list->size(); ++i)
            applyValue(application, key, list->at(i), i);
        return;
    }
    // A single value outside a list becomes entry 0 and brings the count to 1.
    applyValue(application, key, pair, 0);
}

} // namespace Quendril
