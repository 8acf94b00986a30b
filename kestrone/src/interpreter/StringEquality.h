// Equality of two strings decided in the comparison handlers, without the
// call to the general comparison: libraries compare short strings all the
// time (`"undefined" == typeof x`, `toType(x) === "object"`), and for two
// strings the loose and the strict comparison agree.
#pragma once

#include "kestrone/Value.h"
#include "runtime/String.h"

#include <cstring>

namespace Kestrone {

// True, with `equal` set, when both operands are strings whose equality is
// known from their lengths, or from their units when both have them in place
// (String::unitsInPlace: a plain buffer, an inline kind's buffer word, a view
// into either) and in one width; false leaves the pair to the general
// routine.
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
    const void* aUnits = a->unitsInPlace();
    const void* bUnits = aUnits ? b->unitsInPlace() : nullptr;
    if (!bUnits)
        return false;
    equal = !memcmp(aUnits, bUnits, a->has8BitContent() ? length : length * sizeof(char16_t));
    return true;
}

} // namespace Kestrone
