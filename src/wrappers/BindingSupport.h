// What every generated binding unit calls: the receiver and argument checks,
// the argument-count and conversion errors, the conversions of strings and
// numbers, results, native exceptions, and constructed wrappers.
#pragma once

#include "binding/ScriptWrappable.h"
#include "kestrone/ObjectRef.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Quendril {

class DOMException;
class Document;
class Element;
class EventListener;
class EventTarget;
class ExecutionContext;
class Location;
class QualifiedName;
class ScriptBindingInstance;
class StaticNames;
class String;
class Window;

namespace Bindings {

typedef bool (ScriptWrappable::*BrandCheck)() const;

[[noreturn]] void throwTypeError(Kestrone::ExecutionStateRef*, const char* message);
[[noreturn]] void throwRangeError(Kestrone::ExecutionStateRef*, const char* message);
// TypeError "Illegal invocation".
[[noreturn]] void throwIllegalInvocation(Kestrone::ExecutionStateRef*);
// Logs "UNIMPLEMENTED! INTERFACE.MEMBER" for a member whose native is missing.
void logUnimplemented(const char* member);
// "Failed to execute 'OPERATION' on 'INTERFACE': needs N parameter, but
// only M present."
[[noreturn]] void throwArgumentCount(Kestrone::ExecutionStateRef*, const char* operation, const char* interface,
    const char* required, size_t given);
// "Failed to construct 'INTERFACE': needs N parameter, but only M present."
[[noreturn]] void throwConstructArgumentCount(
    Kestrone::ExecutionStateRef*, const char* interface, const char* required, size_t given);

// "Failed to execute 'OPERATION' on 'INTERFACE': No function was found that
// matched the signature provided." (an overloaded operation's dispatcher).
[[noreturn]] void throwNoMatchingOverload(Kestrone::ExecutionStateRef*, const char* operation, const char* interface);

// Whether the value is an object whose native object passes the check.
bool hasBrand(Kestrone::ValueRef*, BrandCheck);
// The native object behind a receiver or an interface argument that passes
// the brand check; otherwise "Illegal invocation".
// Inline, so that each binding's check is a direct call of its brand test.
inline ScriptWrappable* checkedNative(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, BrandCheck check)
{
    ScriptWrappable* native = nativeObjectFromValue(value);
    if (__builtin_expect(!native || !(native->*check)(), 0))
        throwIllegalInvocation(state);
    return native;
}
template<typename T>
T* receiverOf(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, BrandCheck check)
{
    return static_cast<T*>(checkedNative(state, value, check));
}
template<typename T>
T* argumentOf(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, BrandCheck check)
{
    return static_cast<T*>(checkedNative(state, value, check));
}
// The window's members also take an undefined or null receiver as the
// window of the running context.
ScriptWrappable* windowNative(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
template<typename T>
T* windowReceiver(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    return static_cast<T*>(windowNative(state, value));
}

// The most elements a sequence conversion reads; a longer sequence throws a
// RangeError before anything is allocated.
constexpr int32_t sequenceLimit = 1 << 20;
// The element count of a sequence argument or member: 0 for undefined; for an
// object its "length" as a saturated 32-bit integer (NaN and negatives 0);
// "Illegal invocation" for null and every other value, which is never read
// as an object. A count above sequenceLimit throws a RangeError.
// May the calling script's window reach this window, or this location's
// document? False without a calling window (the member answers undefined);
// a refusal throws the SecurityError DOMException's object.
bool mayAccess(Kestrone::ExecutionStateRef*, Window*);
bool mayAccess(Kestrone::ExecutionStateRef*, Location*);

int32_t sequenceLength(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
Kestrone::ValueRef* sequenceElement(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, int32_t index);
// Room for the elements, or a RangeError when the collector has none.
template<typename T>
void reserveSequence(Kestrone::ExecutionStateRef* state, GCVector<T>& vector, int32_t length)
{
    if (length > 0 && !vector.tryReserve(static_cast<uint64_t>(length)))
        throwRangeError(state, "Out of memory for the sequence.");
}
// A sequence of platform objects: each element in index order must pass the
// brand check; the first that does not stops the conversion.
template<typename T>
GCVector<T*> sequenceOf(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, BrandCheck check)
{
    GCVector<T*> natives;
    int32_t length = sequenceLength(state, value);
    reserveSequence(state, natives, length);
    for (int32_t index = 0; index < length; ++index)
        natives.append(static_cast<T*>(checkedNative(state, sequenceElement(state, value, index), check)));
    return natives;
}
// A sequence of numbers, each element through ToNumber (then narrowed to T).
template<typename T>
GCVector<T> numberSequence(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    GCVector<T> numbers;
    int32_t length = sequenceLength(state, value);
    reserveSequence(state, numbers, length);
    for (int32_t index = 0; index < length; ++index)
        numbers.append(static_cast<T>(sequenceElement(state, value, index)->toNumber(state)));
    return numbers;
}
// A sequence of strings, each element through ToString.
GCVector<String*> stringSequence(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
// Whether a union's sequence member takes the value: an object whose
// prototype is Array.prototype or a typed-array prototype (iterables and
// other array-likes are not sequences).
bool isSequenceObject(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
// A new array of the natives' wrappers, in order.
Kestrone::ValueRef* wrapperArray(Kestrone::ExecutionStateRef*, ScriptWrappable* const* natives, uint64_t count);
template<typename T>
Kestrone::ValueRef* sequenceResult(Kestrone::ExecutionStateRef* state, GCVector<T*> natives)
{
    static_assert(std::is_base_of<ScriptWrappable, T>::value, "a sequence result holds platform objects");
    GCVector<ScriptWrappable*> wrappables;
    wrappables.reserve(natives.size());
    for (T* native : natives)
        wrappables.append(native);
    return wrapperArray(state, wrappables.begin(), wrappables.size());
}

// A new array of strings, in order.
Kestrone::ValueRef* stringArrayResult(Kestrone::ExecutionStateRef*, String* const* strings, uint64_t count);
template<typename T>
Kestrone::ValueRef* numberSequenceResult(Kestrone::ExecutionStateRef* state, const GCVector<T>& numbers)
{
    Kestrone::ArrayObjectRef* array = Kestrone::ArrayObjectRef::create(state);
    for (uint64_t index = 0; index < numbers.size(); ++index)
        array->set(state, Kestrone::ValueRef::createDouble(static_cast<double>(index)),
            Kestrone::ValueRef::createDouble(static_cast<double>(numbers[index])));
    return array;
}

Kestrone::StringRef* asciiString(const char*);
// ECMAScript ToString.
String* toNativeString(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
// ToNumber; NaN and infinities throw the non-finite TypeError of an
// operation argument or of a dictionary member.
double toFiniteDouble(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, const char* operation, const char* interface);
double toFiniteDictionaryDouble(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, const char* member, const char* dictionary);
// ToNumber that must be a whole number of the unsigned 32-bit range once
// truncated: NaN and infinities throw "Value is not of type 'unsigned
// long'.", numbers outside the range "Value is outside the 'unsigned long'
// value range." (TypeErrors).
uint32_t toEnforcedUint32(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
// ToNumber truncated into 64 unsigned bits: NaN and negatives 0, too large
// all ones.
uint64_t toUnsignedLongLong(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
// ToNumber truncated toward zero into 64 signed bits: NaN 0, values beyond
// the range clamped to its ends.
int64_t toLongLong(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

// Results: a missing string is empty (or null for a nullable one), a missing
// object null, a missing value undefined.
Kestrone::ValueRef* stringResult(String*);
Kestrone::ValueRef* nullableStringResult(String*);
// Inline: most attribute getters answer a node's wrapper, which its word
// holds once made.
inline Kestrone::ValueRef* wrapperResult(ScriptWrappable* native)
{
    Kestrone::ObjectRef* wrapper = native ? native->scriptObject() : nullptr;
    return wrapper ? static_cast<Kestrone::ValueRef*>(wrapper) : Kestrone::ValueRef::createNull();
}
Kestrone::ValueRef* anyResult(Kestrone::ValueRef*);
// An object result that a native hands out as one of several interfaces.
Kestrone::ValueRef* anyResult(ScriptWrappable*);

// The script value a native exception is thrown as: its wrapper (the
// DOMException object, or the native error of codes above 100).
Kestrone::ValueRef* exceptionValue(DOMException*);

// The execution context of the running script.
ExecutionContext* executionContextOf(Kestrone::ExecutionStateRef*);
// The document of the running script's window (the caller's document);
// null without one.
Document* documentOf(Kestrone::ExecutionStateRef*);
// The wrapper of a newly constructed object; when new.target is not the
// interface object (a subclass), its "prototype" (null when that is not an
// object) becomes the wrapper's prototype.
Kestrone::ValueRef* constructedWrapper(
    Kestrone::ExecutionStateRef*, ScriptWrappable*, Kestrone::ObjectRef* newTarget, WebInterface);
Kestrone::FunctionObjectRef* interfaceObjectOf(ScriptBindingInstance*, WebInterface);

// Value iteration: calls Array.prototype's function of that name, read at
// each call, on ToObject(this); forEach walks this[Symbol.iterator]().
Kestrone::ValueRef* callArrayPrototypeFunction(Kestrone::ExecutionStateRef*, Kestrone::ValueRef* thisValue, const char* name);
Kestrone::ValueRef* valueIteratorForEach(Kestrone::ExecutionStateRef*, Kestrone::ValueRef* thisValue, size_t argc,
    Kestrone::ValueRef** argv, const char* message);

// Event-handler attributes: the callback of the target's attribute listener
// of the event type, or null; an object value (callable or not) becomes the
// type's attribute listener, any other value removes it. `type` is a
// string literal (its address names its atom for the program's life).
Kestrone::ValueRef* eventHandlerResult(EventTarget*, const char* type);
Kestrone::ValueRef* eventHandlerCallback(EventListener*);
EventListener* toEventHandler(Kestrone::ValueRef*);
void setEventHandler(EventTarget*, const char* type, Kestrone::ValueRef*);

// [Replaceable] attributes: a set defines an own data property of the
// attribute's name on the receiver (writable, enumerable, configurable),
// which from then on hides the attribute.
Kestrone::ValueRef* replaceAttribute(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef* thisValue, const char* name, Kestrone::ValueRef* value);

// Pair iteration: a snapshot of (name, value) pairs that a native hands out,
// kept in collected arrays (the vectors live on the stack or in collected
// memory, so the strings stay visible to the collector).
struct IterationPairs {
    GCVector<String*> names;
    GCVector<String*> values;
    // A live walk instead of the two lists: next hands out the source's
    // following pair, or answers false at its end.
    Collected* source { nullptr };
    bool (*next)(Collected* source, String** name, String** value) { nullptr };
};
enum class PairIterationKind { Entries = 0, Keys = 1, Values = 2 };
// A new iterator over the pairs: [name, value] arrays, names or values.
Kestrone::ValueRef* pairIterator(Kestrone::ExecutionStateRef*, const IterationPairs&, PairIterationKind);
// Calls argv[0] with (value, name, thisValue) per pair; its this value is
// argv[1] when exactly two arguments are given, else thisValue. Throws the
// message as a TypeError when argv[0] is missing or not callable.
Kestrone::ValueRef* pairForEach(Kestrone::ExecutionStateRef*, Kestrone::ValueRef* thisValue, const IterationPairs&,
    size_t argc, Kestrone::ValueRef** argv, const char* message);

// Indexed and named properties of exposable wrappers.
// What ValueRef::tryToUseAsArrayIndex answers for a key that is no index.
constexpr uint32_t notAnArrayIndex = 0xFFFFFFFFu;
// Whether an object on the wrapper's prototype chain (from its prototype
// on) has the key as an own property: such names are left to the prototype.
bool isInheritedProperty(Kestrone::ExecutionStateRef*, Kestrone::ObjectRef* self, Kestrone::ValueRef* key);
// The entries of an enumeration: the indexes 0 ... length - 1 as numbers,
// then the names as strings, each not writable, enumerable, not
// configurable.
Kestrone::ExposableObjectEnumerationCallbackResultVector propertyEnumeration(
    uint32_t length, String* const* names, size_t nameCount);

// Reflected content attributes. The static qualified name of an attribute
// (the engine's static names of the running context; a plain name of the
// text when the context has no engine instance).
QualifiedName staticAttributeName(Kestrone::ExecutionStateRef*, QualifiedName StaticNames::*member, const char* text);
// A boolean reflection: true sets the empty value, false removes.
void setReflectedBoolean(Element*, const QualifiedName&, bool);
// A nullable string: null removes the attribute.
void setReflectedNullableString(Element*, const QualifiedName&, String*);
// A URL: "" when absent, else the value resolved against the base URL of
// the element's document (the value itself when it does not resolve).
String* reflectedURL(Element*, const QualifiedName&);
// A long: the value parsed as an HTML integer, the default when absent or
// not a number; setting writes the number's text.
int32_t reflectedLong(Element*, const QualifiedName&, int32_t defaultValue);
void setReflectedLong(Element*, const QualifiedName&, int32_t);
// An unsigned long: as a long, but values outside 0 ... 2147483647 read,
// and are written, as the default.
uint32_t reflectedUnsignedLong(Element*, const QualifiedName&, uint32_t defaultValue);
void setReflectedUnsignedLong(Element*, const QualifiedName&, uint32_t, uint32_t defaultValue);

} // namespace Bindings
} // namespace Quendril
