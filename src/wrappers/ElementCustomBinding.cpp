// The scrolling members' arguments: the coordinates of the ScrollToOptions
// dictionary of scroll, scrollTo and scrollBy, and scrollIntoView's boolean
// or ScrollIntoViewOptions argument. The scroll happens at once whatever the
// behavior member says; it is only checked.
#include "core/dom/Element.h"
#include "core/dom/ScrollOptions.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cmath>

namespace Quendril {

namespace {

// "", "auto", "instant" or "smooth"; anything else is a TypeError.
void checkScrollBehavior(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    if (value->isUndefined())
        return;
    String* text = Bindings::toNativeString(state, value);
    if (!text->isEmpty() && !text->equals("auto") && !text->equals("instant") && !text->equals("smooth"))
        Bindings::throwTypeError(state, "the provided value for ScrollBehavior is not valid");
}

// A logical position: undefined and "" give the fallback.
uint8_t scrollLogicalPosition(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, uint8_t fallback)
{
    if (value->isUndefined())
        return fallback;
    String* text = Bindings::toNativeString(state, value);
    if (text->isEmpty())
        return fallback;
    static const char* const names[] = { "start", "center", "end", "nearest" };
    for (uint8_t i = 0; i < 4; ++i) {
        if (text->equals(names[i]))
            return i;
    }
    Bindings::throwTypeError(state, "the provided value for ScrollLogicalPosition is not valid");
}

} // namespace

// A coordinate of the ScrollToOptions dictionary: ToNumber, NaN counting
// as 0.
double toScrollOffset(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    double number = value->toNumber(state);
    return std::isnan(number) ? 0 : number;
}

// No argument aligns as true; a boolean picks the start (true) or end
// (false) of the block axis; an object is the options dictionary (block and
// inline default to center); any other value goes through ToBoolean.
Kestrone::ValueRef* scrollIntoViewElementCustom(
    Kestrone::ExecutionStateRef* state, Element* element, size_t argc, Kestrone::ValueRef** argv)
{
    if (!argc) {
        element->scrollIntoView(true);
        return Kestrone::ValueRef::createUndefined();
    }
    Kestrone::ValueRef* argument = argv[0];
    if (!argument->isObject()) {
        element->scrollIntoView(argument->toBoolean(state));
        return Kestrone::ValueRef::createUndefined();
    }
    Kestrone::ObjectRef* object = argument->asObject();
    Kestrone::ValueRef* block = object->get(state, Bindings::asciiString("block"));
    Kestrone::ValueRef* inlineValue = object->get(state, Bindings::asciiString("inline"));
    Kestrone::ValueRef* behavior = object->get(state, Bindings::asciiString("behavior"));
    ScrollIntoViewOptions options;
    options.block = scrollLogicalPosition(state, block, ScrollIntoViewOptions::Center);
    options.inlineAlignment = scrollLogicalPosition(state, inlineValue, ScrollIntoViewOptions::Center);
    checkScrollBehavior(state, behavior);
    element->scrollIntoView(options);
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
