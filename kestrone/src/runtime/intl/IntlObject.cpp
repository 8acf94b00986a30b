/*
 * Keeps an Intl instance's internal slots as own properties of a separate holder object, so they
 * do not appear among the instance's own properties. ensureSlotHolder attaches the holder through
 * the instance's rare data, defineSlot fills it, and brandedSlotHolder later recovers it from a
 * receiver for readSlot and hasSlot. The remaining helpers gate on the ICU version, prepare
 * options and results, and convert strings.
 */
#include "runtime/intl/IntlObject.h"

#include "runtime/ArrayObject.h"
#include "runtime/AtomicString.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLocaleResolution.h"

namespace Kestrone {
namespace Intl {

Object* slotHolderOf(Object* object)
{
    // A lookup creates nothing: an object without rare data yields null.
    ObjectRareData* rare = object->rareData();
    return rare ? static_cast<Object*>(rare->internalSlot()) : nullptr;
}

Object* ensureSlotHolder(ExecutionState& state, Object* object)
{
    ObjectRareData* rare = object->ensureRareData();
    // An existing holder is kept, so a repeated call returns the same one with its slots intact.
    if (!rare->internalSlot())
        rare->setInternalSlot(new Object(state, nullptr));
    return static_cast<Object*>(rare->internalSlot());
}

Object* brandedSlotHolder(ExecutionState& state, const Value& receiver, const char* marker)
{
    if (!receiver.isObject() || ArrayObject::isArrayObject(receiver.asPointerValue()))
        throwIncompatibleReceiver(state);
    Object* holder = slotHolderOf(static_cast<Object*>(receiver.asPointerValue()));
    // The marker tells services apart, since a holder alone does not show which one filled it.
    if (!holder || !holder->hasOwnProperty(state, ObjectPropertyName(AtomicString(state, marker))))
        throwIncompatibleReceiver(state);
    return holder;
}

void defineSlot(ExecutionState& state, Object* holder, const char* name, const Value& value, bool fixed)
{
    holder->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, name)),
        ObjectPropertyDescriptor(value, fixed ? Builtins::fixedAttributes : Builtins::dataPropertyAttributes));
}

Value readSlot(ExecutionState& state, Object* holder, const char* name)
{
    // The holder has no prototype, so a missing name gives undefined, not an inherited value.
    return holder->get(state, ObjectPropertyName(AtomicString(state, name))).value(state, Value(holder));
}

bool hasSlot(ExecutionState& state, Object* holder, const char* name)
{
    return holder->hasOwnProperty(state, ObjectPropertyName(AtomicString(state, name)));
}

void defineDataProperty(ExecutionState& state, Object* target, const char* name, const Value& value)
{
    ObjectPropertyName key(AtomicString(state, name));
    if (!target->defineOwnProperty(state, key, ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes)))
        Object::throwCannotDefineError(state, key);
}

void checkICUVersion(ExecutionState& state, int minimum, const char* message)
{
    using namespace RuntimeICUBinder;
    // ICU is asked once, on the first call; version 69.1 gives 69, which passes a minimum of 67.
    static int major = [] {
        uint8_t version[4] = {};
        call<ICU::u_getVersion>(version);
        return static_cast<int>(version[0]);
    }();
    if (major < minimum)
        throwError(state, ErrorCode::TypeError, message);
}

Object* optionsObject(ExecutionState& state, const Value& options)
{
    // Only undefined gets the empty object; null reaches toObject and throws a TypeError.
    return options.isUndefined() ? new Object(state, nullptr) : options.toObject(state);
}

std::string utf8Of(String* string)
{
    return string->toUTF8StdString();
}

String* stringFromUnits(const std::u16string& units)
{
    // The explicit size keeps embedded zero units.
    return String::createUTF16(units.data(), units.size());
}

std::u16string unitsOf(String* string)
{
    size_t length = string->length();
    std::u16string units(length, u'\0');
    StringBufferAccess access = string->bufferAccess();
    for (size_t i = 0; i < length; i++)
        units[i] = access.charAt(i);
    // Release follows the last charAt, which reads through this access.
    access.release();
    return units;
}

} // namespace Intl
} // namespace Kestrone
