// What the Intl service objects share.
//
// Collator and NumberFormat instances are plain objects whose internal slots
// are own properties of a slot holder: a prototype-less object that the
// instance's rare data designates (its internal slot). The ICU handle is the
// slot holder's extra data, closed by a finalizer on the slot holder. The
// bound functions that the `compare` and `format` getters make designate the
// same slot holder, so they keep the ICU handle alive and pass the receiver
// checks themselves. DateTimeFormat, PluralRules, Locale, RelativeTimeFormat,
// DisplayNames and ListFormat instances are objects of their own classes,
// each answering its own type test; their ICU handles are closed by a
// finalizer on the object.
#pragma once

#include "kestrone/Value.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <string>

namespace Kestrone {

class ExecutionState;
class Object;
class String;

namespace Intl {

// The slot holder an object designates, or null.
Object* slotHolderOf(Object* object);
// Gives the object rare data and a slot holder when it has none.
Object* ensureSlotHolder(ExecutionState& state, Object* object);
// The receiver check: the slot holder of an object (not an array) that
// carries the class marker (an own property of the slot holder); else the
// TypeError "Method called on incompatible receiver".
Object* brandedSlotHolder(ExecutionState& state, const Value& receiver, const char* marker);

// Slots: writable, enumerable, configurable data properties unless `fixed`
// (then neither writable, enumerable nor configurable).
void defineSlot(ExecutionState& state, Object* holder, const char* name, const Value& value, bool fixed = false);
// The slot's value, or undefined.
Value readSlot(ExecutionState& state, Object* holder, const char* name);
bool hasSlot(ExecutionState& state, Object* holder, const char* name);

// A result property of resolvedOptions or a part object (writable,
// enumerable, configurable); a refused definition is a TypeError.
void defineDataProperty(ExecutionState& state, Object* target, const char* name, const Value& value);

// The TypeError "Intl.X needs N+ version of ICU" when ICU's major version is
// below `minimum`.
void checkICUVersion(ExecutionState& state, int minimum, const char* message);

// The text an ICU function writes into a UTF-16 buffer: a 32-unit buffer
// first and, on U_BUFFER_OVERFLOW_ERROR, once more at the reported size.
// `fill` is called as fill(buffer, capacity, &status) and answers the length.
template <typename Fill>
std::u16string fetchICUText(Fill fill, RuntimeICUBinder::UErrorCode& status)
{
    using namespace RuntimeICUBinder;
    std::u16string buffer(32, u'\0');
    status = U_ZERO_ERROR;
    int32_t length = fill(&buffer[0], static_cast<int32_t>(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
        buffer.assign(static_cast<size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = fill(&buffer[0], length, &status);
    }
    if (U_FAILURE(status) || length < 0)
        return std::u16string();
    buffer.resize(std::min(static_cast<size_t>(length), buffer.size()));
    return buffer;
}

// The options argument of a constructor: undefined gives an empty object
// without a prototype (every option then takes its fallback without a
// visible read), any other value goes through ToObject.
Object* optionsObject(ExecutionState& state, const Value& options);

// Strings for an ICU call: a String's UTF-8 bytes.
std::string utf8Of(String* string);

// A new string over UTF-16 units.
String* stringFromUnits(const std::u16string& units);
// A string's UTF-16 units.
std::u16string unitsOf(String* string);

} // namespace Intl
} // namespace Kestrone
