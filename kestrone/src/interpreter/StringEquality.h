// Equality of two strings decided in the comparison handlers, without the
// call to the general comparison: libraries compare short strings all the
// time (`"undefined" == typeof x`, `toType(x) === "object"`), and for two
// strings the loose and the strict comparison agree.
#pragma once

#include "kestrone/Value.h"
#include "runtime/String.h"
#include "runtime/StringView.h"

#include <cstring>

namespace Kestrone {

// The units of a string with a special buffer when it is a view into a
// string held in a plain buffer (the literals of a script are views into its
// source); null for the other kinds, whose units need an access that may
// allocate. Out of line: the handlers keep only the plain case inline.
inline __attribute__((noinline)) const void* viewedStringUnits(String* string)
{
    if (!string->isStringView())
        return nullptr;
    auto* view = static_cast<StringView*>(string);
    String* source = view->source();
    if (source->hasSpecialBuffer())
        return nullptr;
    return static_cast<const char*>(source->bufferWord()) + view->start() * (source->has8BitContent() ? 1 : 2);
}

// True, with `equal` set, when both operands are strings whose equality is
// known from their lengths, or from their units when both keep them in a
// plain buffer or a view into one (above) and in one width; false leaves the
// pair to the general routine.
inline __attribute__((always_inline)) bool decideStringEquality(const Value& left, const Value& right, bool& equal)
{
    if (!left.isPointerValue() || !right.isPointerValue())
        return false;
    PointerValue* leftPointer = left.asPointerValue();
    PointerValue* rightPointer = right.asPointerValue();
    if (!leftPointer->isString() || !rightPointer->isString())
        return false;
    String* a = static_cast<String*>(leftPointer);
    String* b = static_cast<String*>(rightPointer);
    size_t length = a->length();
    if (length != b->length() || !length) {
        equal = !length && !b->length();
        return true;
    }
    if (a->has8BitContent() != b->has8BitContent())
        return false;
    const void* aUnits = a->hasSpecialBuffer() ? viewedStringUnits(a) : a->bufferWord();
    const void* bUnits = !aUnits ? nullptr : b->hasSpecialBuffer() ? viewedStringUnits(b) : b->bufferWord();
    if (!bUnits)
        return false;
    equal = !memcmp(aUnits, bUnits, a->has8BitContent() ? length : length * sizeof(char16_t));
    return true;
}

} // namespace Kestrone
