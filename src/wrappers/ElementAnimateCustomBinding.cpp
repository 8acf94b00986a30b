// Element.animate from a script: the KeyframeAnimationOptions dictionary,
// the keyframes (a sequence of objects whose own properties name CSS
// properties), and the Animation object every call answers.
#include "core/animation/Animation.h"
#include "core/animation/KeyframeAnimationOptions.h"
#include "core/dom/Element.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/memory/GCVector.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace Quendril {

namespace {

const char* const dictionaryName = "KeyframeAnimationOptions";

// A member that must be a finite number; the dictionary's error names no
// member.
double finiteMember(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    return value->isUndefined() ? 0 : Bindings::toFiniteDictionaryDouble(state, value, "", dictionaryName);
}

// An enumeration member: undefined leaves the default (null); the text must
// be empty or one of the names.
String* enumerationMember(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value,
    std::initializer_list<const char*> names, const char* error)
{
    if (value->isUndefined())
        return nullptr;
    String* text = Bindings::toNativeString(state, value);
    if (text->isEmpty())
        return text;
    for (const char* name : names) {
        if (text->equals(name))
            return text;
    }
    Bindings::throwTypeError(state, error);
}

// Every member is read before any is converted; a failing member ends the
// conversion. Undefined and null give the defaults of every member (delay,
// durations and iterationStart 0, one iteration, fill auto, direction
// normal, easing linear).
KeyframeAnimationOptions toKeyframeAnimationOptionsFromValueRef(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    KeyframeAnimationOptions options;
    if (value->isUndefinedOrNull())
        return options;
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate KeyframeAnimationOptions from non-object");
    Kestrone::ObjectRef* object = value->asObject();
    Kestrone::ValueRef* id = object->get(state, Bindings::asciiString("id"));
    Kestrone::ValueRef* delay = object->get(state, Bindings::asciiString("delay"));
    Kestrone::ValueRef* endDelay = object->get(state, Bindings::asciiString("endDelay"));
    Kestrone::ValueRef* fill = object->get(state, Bindings::asciiString("fill"));
    Kestrone::ValueRef* iterationStart = object->get(state, Bindings::asciiString("iterationStart"));
    Kestrone::ValueRef* iterations = object->get(state, Bindings::asciiString("iterations"));
    Kestrone::ValueRef* duration = object->get(state, Bindings::asciiString("duration"));
    Kestrone::ValueRef* direction = object->get(state, Bindings::asciiString("direction"));
    Kestrone::ValueRef* easing = object->get(state, Bindings::asciiString("easing"));

    options.id = id->isUndefined() ? String::emptyString : Bindings::toNativeString(state, id);
    options.delay = finiteMember(state, delay);
    options.endDelay = finiteMember(state, endDelay);
    options.fill = enumerationMember(state, fill, { "none", "forwards", "backwards", "both", "auto" },
        "the provided value for FillMode is not valid");
    options.iterationStart = finiteMember(state, iterationStart);
    if (!iterations->isUndefined())
        options.iterations = iterations->toNumber(state);
    if (!duration->isUndefined())
        options.duration = duration->toNumber(state);
    options.direction = enumerationMember(state, direction, { "normal", "reverse", "alternate", "alternate-reverse" },
        "the provided value for PlaybackDirection is not valid");
    if (!easing->isUndefined())
        options.easing = Bindings::toNativeString(state, easing);
    return options;
}

// One keyframe object: its own properties whose values are strings or
// numbers, as (name, value text). Other values, symbol keys and names that
// are no CSS property take no part (the element drops them).
ElementKeyframe keyframeOf(Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* object)
{
    ElementKeyframe keyframe;
    Kestrone::ValueVectorRef* keys = object->ownPropertyKeys(state);
    for (size_t i = 0; i < keys->size(); ++i) {
        Kestrone::ValueRef* key = keys->at(i);
        if (key->isSymbol())
            continue;
        Kestrone::ValueRef* value = object->getOwnProperty(state, key);
        if (!value->isString() && !value->isNumber())
            continue;
        keyframe.declarations.emplace_back(Bindings::toNativeString(state, key)->toUTF8String(),
            Bindings::toNativeString(state, value)->toUTF8String());
    }
    return keyframe;
}

} // namespace

// The options first, then the keyframes (a sequence, read element by
// element). Without options nothing starts and the keyframes' members are
// not read; with them the element starts the animation when it has a style
// and keyframes. Either way a new Animation answers.
Kestrone::ValueRef* animateElementCustom(Kestrone::ExecutionStateRef* state, Element* element,
    Kestrone::ValueRef* keyframesValue, Kestrone::ValueRef* optionsValue)
{
    bool hasOptions = !optionsValue->isUndefined();
    KeyframeAnimationOptions options;
    if (hasOptions)
        options = toKeyframeAnimationOptionsFromValueRef(state, optionsValue);
    GCVector<Kestrone::ValueRef*> elements;
    if (!keyframesValue->isUndefinedOrNull()) {
        int32_t length = Bindings::sequenceLength(state, keyframesValue);
        Bindings::reserveSequence(state, elements, length);
        for (int32_t index = 0; index < length; ++index)
            elements.append(Bindings::sequenceElement(state, keyframesValue, index));
    }
    auto* animation = new Animation(Bindings::executionContextOf(state));
    if (hasOptions) {
        std::vector<ElementKeyframe> keyframes;
        for (Kestrone::ValueRef* value : elements) {
            if (value->isObject())
                keyframes.push_back(keyframeOf(state, value->asObject()));
        }
        element->animate(keyframes, options);
    }
    return Bindings::wrapperResult(animation);
}

} // namespace Quendril
