/*
 * Carries a script call into native code and back: the receiver is matched to a native object,
 * arguments are counted and converted, and the native result is turned into a script value. A
 * failed check ends in state->throwException, which the helpers rely on not to return, so the code
 * after a check may assume that it held. Conversions can run script through getters and ToNumber
 * or ToString, which makes the order of reads part of the behavior. Iteration, event-handler and
 * attribute-reflection helpers build on the same conversions. The only state kept here between
 * calls is the cache of event-type atoms.
 */
#include "wrappers/BindingSupport.h"

#include "Quendril.h"
#include "binding/KestroneBindingInstance.h"
#include "binding/ScriptStringConversion.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventListener.h"
#include "core/dom/EventTarget.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/StaticNames.h"
#include "core/html/parser/HTMLIntegerParsing.h"
#include "core/page/Location.h"
#include "core/page/Window.h"
#include "core/url/URLParser.h"
#include "core/util/AtomicString.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Quendril {
namespace Bindings {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::ValueRef;

// Measures the message with strlen, so it must be null-terminated. Callers such as
// toEnforcedUint32 go straight on to use the checked value, which is only right because this does
// not return.
void throwTypeError(ExecutionStateRef* state, const char* message)
{
    state->throwException(Kestrone::TypeErrorObjectRef::create(
        state, Kestrone::StringRef::createFromUTF8(message, strlen(message))));
}

void throwRangeError(ExecutionStateRef* state, const char* message)
{
    state->throwException(Kestrone::ErrorObjectRef::create(
        state, Kestrone::ErrorCode::RangeError, Kestrone::StringRef::createFromUTF8(message, strlen(message))));
}

void throwIllegalInvocation(ExecutionStateRef* state) { throwTypeError(state, "Illegal invocation"); }

void logUnimplemented(const char* member) { QUENDRIL_LOG_WARN("UNIMPLEMENTED! %s", member); }

namespace {

// The required count arrives as text and is pasted in unchanged. With "2" and 1 given, the result
// is "needs 2 parameter, but only 1 present."; both argument-count errors end with this tail.
std::string argumentCountDetail(const char* required, size_t given)
{
    return std::string("needs ") + required + " parameter, but only " + std::to_string(given) + " present.";
}

} // namespace

void throwArgumentCount(
    ExecutionStateRef* state, const char* operation, const char* interface, const char* required, size_t given)
{
    std::string message = std::string("Failed to execute '") + operation + "' on '" + interface
        + "': " + argumentCountDetail(required, given);
    throwTypeError(state, message.c_str());
}

void throwConstructArgumentCount(ExecutionStateRef* state, const char* interface, const char* required, size_t given)
{
    std::string message
        = std::string("Failed to construct '") + interface + "': " + argumentCountDetail(required, given);
    throwTypeError(state, message.c_str());
}

void throwNoMatchingOverload(ExecutionStateRef* state, const char* operation, const char* interface)
{
    std::string message = std::string("Failed to execute '") + operation + "' on '" + interface
        + "': No function was found that matched the signature provided.";
    throwTypeError(state, message.c_str());
}

// The variant of checkedNative that answers false instead of throwing. The null test must come
// first, because the check is called through the native pointer.
bool hasBrand(ValueRef* value, BrandCheck check)
{
    ScriptWrappable* native = nativeObjectFromValue(value);
    return native && (native->*check)();
}

ScriptWrappable* windowNative(ExecutionStateRef* state, ValueRef* value)
{
    // The global object is substituted before the brand check, so it has to pass isWindow like an
    // explicit receiver.
    if (value->isUndefinedOrNull())
        value = state->context()->globalObject();
    return checkedNative(state, value, &ScriptWrappable::isWindow);
}

bool mayAccess(ExecutionStateRef* state, Window* window)
{
    // A refusal arrives as a C++ throw of a DOMException pointer and is rethrown as a script
    // exception. Other exception types pass through uncaught.
    try {
        return Window::checkWindowAccess(state, window);
    } catch (DOMException* exception) {
        state->throwException(exceptionValue(exception));
    }
}

bool mayAccess(ExecutionStateRef* state, Location* location)
{
    // Access is judged from the global object of the calling script, not from the window that owns
    // the location.
    ScriptWrappable* caller = nativeObjectFromObject(state->callerGlobalObject());
    Document* document = location->document();
    // With no calling window, or a location without a document, there is nothing to compare, so
    // the answer is false and no exception is raised.
    if (!caller || !caller->isWindow() || !document)
        return false;
    Document* callerDocument = static_cast<Window*>(caller)->document();
    // The same document passes without asking canAccess. A caller without a document fails both
    // tests, since document is not null here, and reaches the SecurityError below.
    if (callerDocument == document || (callerDocument && callerDocument->canAccess(document)))
        return true;
    state->throwException(exceptionValue(new DOMException(
        static_cast<Window*>(caller)->executionContext(), DOMException::SecurityError)));
}

int32_t sequenceLength(ExecutionStateRef* state, ValueRef* value)
{
    if (value->isUndefined())
        return 0;
    // Undefined has already returned 0, so null and primitives are what end up here.
    if (!value->isObject())
        throwIllegalInvocation(state);
    // Reading "length" and converting it can run script, so it is done once, and callers loop to
    // the returned count even if the object changes meanwhile.
    double length = value->asObject()->get(state, asciiString("length"))->toNumber(state);
    if (std::isnan(length) || length <= 0)
        return 0;
    // Compared before truncation: 1048576 passes, while 1048576.5 and Infinity throw. Whatever
    // passes fits an int32_t, so the cast below cannot overflow, and 2.7 becomes 2.
    if (length > sequenceLimit) {
        std::string message = "The sequence has more than " + std::to_string(sequenceLimit) + " elements.";
        throwRangeError(state, message.c_str());
    }
    return static_cast<int32_t>(length);
}

GCVector<String*> stringSequence(ExecutionStateRef* state, ValueRef* value)
{
    GCVector<String*> strings;
    int32_t length = sequenceLength(state, value);
    reserveSequence(state, strings, length);
    // A missing index reads as undefined and is converted like any value: { length: 2, 0: "a" }
    // gives "a" and "undefined".
    for (int32_t index = 0; index < length; ++index)
        strings.append(toNativeString(state, sequenceElement(state, value, index)));
    return strings;
}

bool isSequenceObject(ExecutionStateRef* state, ValueRef* value)
{
    if (!value->isObject())
        return false;
    // Only the direct prototype is examined, not the chain above it. An object with a null
    // prototype is no sequence.
    ObjectRef* prototype = value->asObject()->getPrototypeObject(state);
    return prototype && (prototype->isArrayPrototypeObject() || prototype->isTypedArrayPrototypeObject());
}

// Expects an object. The conversion loops meet this because sequenceLength throws for other values
// and gives 0 for undefined, so their loops never start.
ValueRef* sequenceElement(ExecutionStateRef* state, ValueRef* value, int32_t index)
{
    return value->asObject()->get(state, ValueRef::createInt32(index));
}

ValueRef* wrapperArray(ExecutionStateRef* state, ScriptWrappable* const* natives, uint64_t count)
{
    Kestrone::ArrayObjectRef* array = Kestrone::ArrayObjectRef::create(state);
    // The 64-bit counter is passed as a double because it may exceed the 32-bit integer
    // constructors. A null native becomes a null element through wrapperResult, and a count of 0
    // gives an empty array.
    for (uint64_t index = 0; index < count; ++index)
        array->set(state, ValueRef::createDouble(static_cast<double>(index)), wrapperResult(natives[index]));
    return array;
}

ValueRef* stringArrayResult(ExecutionStateRef* state, String* const* strings, uint64_t count)
{
    Kestrone::ArrayObjectRef* array = Kestrone::ArrayObjectRef::create(state);
    // A null entry becomes an empty string, not null, because stringResult makes the element.
    for (uint64_t index = 0; index < count; ++index)
        array->set(state, ValueRef::createDouble(static_cast<double>(index)), stringResult(strings[index]));
    return array;
}

Kestrone::StringRef* asciiString(const char* text) { return Kestrone::StringRef::createFromASCII(text, strlen(text)); }

String* toNativeString(ExecutionStateRef* state, ValueRef* value)
{
    return stringFromScriptString(value->toString(state));
}

double toFiniteDouble(ExecutionStateRef* state, ValueRef* value, const char* operation, const char* interface)
{
    double number = value->toNumber(state);
    // Tested after ToNumber, so an error thrown by the conversion itself comes first. The string
    // "1e400" converts to Infinity and is refused here; "12" gives 12.
    if (!std::isfinite(number)) {
        std::string message = std::string("Failed to execute '") + operation + "' on '" + interface
            + "': The provided double value is non-finite";
        throwTypeError(state, message.c_str());
    }
    return number;
}

double toFiniteDictionaryDouble(ExecutionStateRef* state, ValueRef* value, const char* member, const char* dictionary)
{
    double number = value->toNumber(state);
    if (!std::isfinite(number)) {
        std::string message = std::string("Failed to set the '") + member + "' property on '" + dictionary
            + "': The provided double value is non-finite";
        throwTypeError(state, message.c_str());
    }
    return number;
}

uint32_t toEnforcedUint32(ExecutionStateRef* state, ValueRef* value)
{
    double number = value->toNumber(state);
    if (!std::isfinite(number))
        throwTypeError(state, "Value is not of type 'unsigned long'.");
    // Truncation comes before the range test, so -0.9 is accepted as 0 and 4294967295.9 as
    // 4294967295, while -1 and 4294967296 throw.
    number = std::trunc(number);
    if (number < 0 || number > 4294967295.0)
        throwTypeError(state, "Value is outside the 'unsigned long' value range.");
    return static_cast<uint32_t>(number);
}

uint64_t toUnsignedLongLong(ExecutionStateRef* state, ValueRef* value)
{
    double number = std::trunc(value->toNumber(state));
    // NaN needs its own test because it compares false with everything and would otherwise reach
    // the cast.
    if (std::isnan(number) || number <= 0)
        return 0;
    // The bound is 2^64, since a double cannot hold UINT64_MAX exactly. Casting a value this large
    // would be undefined behavior, so Infinity and 2^64 are answered here.
    if (number >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(number);
}

int64_t toLongLong(ExecutionStateRef* state, ValueRef* value)
{
    double number = std::trunc(value->toNumber(state));
    if (std::isnan(number))
        return 0;
    // The bound is 2^63, one above INT64_MAX, because a double cannot hold INT64_MAX exactly.
    // Clamping before the cast keeps the cast defined; infinities end at the two limits as well.
    if (number >= 9223372036854775808.0)
        return INT64_MAX;
    if (number <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(number);
}

ValueRef* stringResult(String* string)
{
    return createScriptString(string ? string : String::fromASCII("", 0));
}

ValueRef* nullableStringResult(String* string)
{
    return string ? static_cast<ValueRef*>(createScriptString(string)) : ValueRef::createNull();
}

ValueRef* anyResult(ValueRef* value) { return value ? value : ValueRef::createUndefined(); }

// Falls back to undefined when the exception has no wrapper, so callers always have a value to
// throw.
ValueRef* exceptionValue(DOMException* exception)
{
    ObjectRef* wrapper = exception->scriptObject();
    return wrapper ? static_cast<ValueRef*>(wrapper) : ValueRef::createUndefined();
}

// The overloads differ on a missing result: a null native gives script null here, while a null
// ValueRef gives undefined.
ValueRef* anyResult(ScriptWrappable* object)
{
    return wrapperResult(object);
}

ExecutionContext* executionContextOf(ExecutionStateRef* state)
{
    KestroneBindingInstance* instance = KestroneBindingInstance::fromState(state);
    return instance ? instance->scriptExecutionContext() : nullptr;
}

Document* documentOf(ExecutionStateRef* state)
{
    ExecutionContext* context = executionContextOf(state);
    return context ? context->document() : nullptr;
}

ValueRef* constructedWrapper(ExecutionStateRef* state, ScriptWrappable* native, ObjectRef* newTarget, WebInterface interface)
{
    ObjectRef* wrapper = native ? native->scriptObject() : nullptr;
    // Covers both a constructor that produced no native and a native without a wrapper.
    if (!wrapper)
        throwTypeError(state, "Illegal constructor");
    KestroneBindingInstance* instance = KestroneBindingInstance::fromState(state);
    // The prototype is read and replaced only for a subclass. With class Sub extending the
    // interface, new Sub() arrives with newTarget Sub, and the wrapper gets Sub.prototype. A plain
    // construction keeps the prototype it has.
    if (instance && newTarget != instance->interfaceObject(static_cast<unsigned>(interface))) {
        ValueRef* prototype = newTarget->get(state, asciiString("prototype"));
        wrapper->setOrdinaryPrototype(state, prototype->isObject() ? prototype : ValueRef::createNull());
    }
    return wrapper;
}

// The downcast is unchecked: a non-null instance must really be a KestroneBindingInstance.
Kestrone::FunctionObjectRef* interfaceObjectOf(ScriptBindingInstance* instance, WebInterface interface)
{
    return instance ? static_cast<KestroneBindingInstance*>(instance)->interfaceObject(static_cast<unsigned>(interface))
                    : nullptr;
}

ValueRef* callArrayPrototypeFunction(ExecutionStateRef* state, ValueRef* thisValue, const char* name)
{
    ObjectRef* object = thisValue->toObject(state);
    ObjectRef* arrayPrototype = state->context()->globalObject()->arrayPrototype(state);
    // Looked up on the Array.prototype of the running context as an own property, so a function
    // that script has put there is the one called. It is called without arguments.
    ValueRef* function = arrayPrototype->getOwnProperty(state, asciiString(name));
    return function->call(state, object, 0, nullptr);
}

ValueRef* valueIteratorForEach(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv,
    const char* message)
{
    // Checked before the iterator is requested, so a bad callback fails without running any
    // iteration code.
    if (!argc || !argv[0]->isCallable())
        throwTypeError(state, message);
    ValueRef* callback = argv[0];
    ValueRef* receiver = argc == 2 ? argv[1] : thisValue;
    ObjectRef* object = thisValue->toObject(state);
    ValueRef* iteratorFunction = object->get(state, state->context()->vmInstance()->iteratorSymbol());
    ObjectRef* iterator = iteratorFunction->call(state, thisValue, 0, nullptr)->toObject(state);
    // The next method is read once and reused for every step, so replacing it during the walk has
    // no effect.
    ValueRef* next = iterator->get(state, asciiString("next"));
    for (int32_t index = 0;; ++index) {
        ObjectRef* result = next->call(state, iterator, 0, nullptr)->toObject(state);
        if (result->get(state, asciiString("done"))->toBoolean(state))
            break;
        // The callback sees value, running index and the original receiver: a list of "a" and "b"
        // leads to calls with ("a", 0, list) and ("b", 1, list).
        ValueRef* arguments[] = { result->get(state, asciiString("value")), ValueRef::createInt32(index), thisValue };
        callback->call(state, receiver, 3, arguments);
    }
    return ValueRef::createUndefined();
}

ValueRef* eventHandlerCallback(EventListener* listener)
{
    ValueRef* callback = listener ? listener->callback() : nullptr;
    return callback ? callback : ValueRef::createNull();
}

// The null for a non-object value is what makes setEventHandler clear the listener, so assigning
// null, a number or a string removes the handler.
EventListener* toEventHandler(ValueRef* value)
{
    return value->isObject() ? EventListener::create(value, true) : nullptr;
}

ValueRef* replaceAttribute(ExecutionStateRef* state, ValueRef* thisValue, const char* name, ValueRef* value)
{
    // A missing or primitive receiver cannot hold the property, so the set is then ignored without
    // an error.
    if (thisValue && thisValue->isObject())
        thisValue->asObject()->defineDataProperty(
            state, Kestrone::StringRef::createFromASCII(name, strlen(name)), value, true, true, true);
    return ValueRef::createUndefined();
}

namespace {

// The atom of the event type a generated handler property names ("click"
// for onclick). The text is a literal of the bindings, at one address for
// the program's life, so a small table by that address answers a read of
// the property (a library's trigger reads it on every target of the path)
// without measuring, hashing and probing the text again. Entries name their
// table by its serial, as the interning cache does; the table is scanned.
String* eventTypeAtom(const char* type)
{
    struct Entry {
        const char* text;
        String* atom;
        uint64_t tableSerial;
    };
    constexpr size_t slots = 64;
    // Allocated on the first call and kept for the life of the program. The collector hands the
    // block out zeroed, so an unused entry has a null text and matches no literal.
    static Entry* entries = static_cast<Entry*>(GC_MALLOC_UNCOLLECTABLE(slots * sizeof(Entry)));
    AtomicStringTable& table = AtomicStringTable::current();
    uintptr_t address = reinterpret_cast<uintptr_t>(type);
    // Mixes two shifts of the address and keeps six bits for the 64 slots. Address 0x1000 gives
    // 0x200 xor 0x8, which is 0x208, and so slot 8.
    Entry& entry = entries[((address >> 3) ^ (address >> 9)) & (slots - 1)];
    // Compares addresses, not characters. A reused buffer holding new text would therefore get the
    // old atom, which is why callers must pass literals. The serial keeps an atom of one table
    // from being handed out under another.
    if (entry.text == type && entry.tableSerial == table.serial())
        return entry.atom;
    String* atom = AtomicString::createAtomicString(table, type);
    // Literals that share a slot replace each other; the loser is only looked up in the atom table
    // again on its next use.
    entry = { type, atom, table.serial() };
    return atom;
}

} // namespace

ValueRef* eventHandlerResult(EventTarget* target, const char* type)
{
    return eventHandlerCallback(target->attributeEventListener(eventTypeAtom(type)));
}

void setEventHandler(EventTarget* target, const char* type, ValueRef* value)
{
    // The atom is taken once, so setting and clearing address the listener under the same name
    // that eventHandlerResult reads.
    String* name = eventTypeAtom(type);
    if (EventListener* listener = toEventHandler(value))
        target->setAttributeEventListener(name, listener);
    else
        target->clearAttributeEventListener(name);
}

namespace {

// The pair after position (which advances), from the lists or the live
// source; false at the end.
bool nextPair(const IterationPairs& pairs, uint64_t& position, String** name, String** value)
{
    // A live source takes precedence over the lists and keeps its own place, so position stays
    // untouched in that case.
    if (pairs.next)
        return pairs.next(pairs.source, name, value);
    // Only names is measured, so values must be at least as long. At the end position stays put,
    // and further calls keep answering false.
    if (position >= pairs.names.size())
        return false;
    *name = pairs.names[position];
    *value = pairs.values[position];
    ++position;
    return true;
}

// The state of one pair iterator, in collected memory that the iterator
// object points to.
struct PairIteration {
    // Held by value, because the reference passed to pairIterator need not outlive that call while
    // the iterator does.
    IterationPairs pairs;
    // Index of the next pair in the lists; it remains 0 when a live source is walked.
    uint64_t next;
    PairIterationKind kind;
};

// Called by the iterator object once per step, with the PairIteration as data. The bool in the
// result means done, so the end is undefined with true and each pair carries false.
Kestrone::GenericIteratorObjectRef::StepResult pairIterationStep(ExecutionStateRef* state, void* data)
{
    auto* iteration = static_cast<PairIteration*>(data);
    String* nameText = nullptr;
    String* valueText = nullptr;
    if (!nextPair(iteration->pairs, iteration->next, &nameText, &valueText))
        return { ValueRef::createUndefined(), true };
    ValueRef* name = createScriptString(nameText);
    ValueRef* value = createScriptString(valueText);
    switch (iteration->kind) {
    case PairIterationKind::Keys:
        return { name, false };
    case PairIterationKind::Values:
        return { value, false };
    // Leaves the switch to build the two-element array below, which the other kinds return without
    // allocating.
    case PairIterationKind::Entries:
        break;
    }
    Kestrone::ArrayObjectRef* pair = Kestrone::ArrayObjectRef::create(state);
    pair->set(state, ValueRef::createUint32(0), name);
    pair->set(state, ValueRef::createUint32(1), value);
    return { pair, false };
}

} // namespace

ValueRef* pairIterator(ExecutionStateRef* state, const IterationPairs& pairs, PairIterationKind kind)
{
    // Constructed in place in collector memory, so nothing here deletes it. The same pointer comes
    // back to pairIterationStep as data, which must cast it to this exact type.
    auto* iteration = new (GC_MALLOC(sizeof(PairIteration))) PairIteration { pairs, 0, kind };
    return Kestrone::GenericIteratorObjectRef::create(state, pairIterationStep, iteration);
}

ValueRef* pairForEach(ExecutionStateRef* state, ValueRef* thisValue, const IterationPairs& pairs, size_t argc,
    ValueRef** argv, const char* message)
{
    if (!argc || !argv[0]->isCallable())
        throwTypeError(state, message);
    ValueRef* receiver = argc == 2 ? argv[1] : thisValue;
    uint64_t position = 0;
    String* name = nullptr;
    String* value = nullptr;
    while (nextPair(pairs, position, &name, &value)) {
        // The value comes before the name, the reverse of an entry from pairIterator: the pair
        // ("a", "1") calls back with ("1", "a", thisValue).
        ValueRef* arguments[] = { createScriptString(value), createScriptString(name), thisValue };
        argv[0]->call(state, receiver, 3, arguments);
    }
    return ValueRef::createUndefined();
}

bool isInheritedProperty(ExecutionStateRef* state, ObjectRef* self, ValueRef* key)
{
    // Starts above self, so a property that only the object itself has does not count. The walk
    // ends at the null prototype.
    for (ObjectRef* object = self->getPrototypeObject(state); object; object = object->getPrototypeObject(state)) {
        if (object->hasOwnProperty(state, key))
            return true;
    }
    return false;
}

Kestrone::ExposableObjectEnumerationCallbackResultVector propertyEnumeration(
    uint32_t length, String* const* names, size_t nameCount)
{
    Kestrone::ExposableObjectEnumerationCallbackResultVector entries(length + nameCount);
    for (size_t i = 0; i < length + nameCount; ++i) {
        // Indexes fill the front and names follow, shifted by length. With length 2 and the name
        // "x", the keys are 0, 1 and "x", the last read from names[0].
        entries[i].key = i < length ? ValueRef::createUint32(static_cast<uint32_t>(i))
                                    : static_cast<ValueRef*>(createScriptString(names[i - length]));
        entries[i].isWritable = false;
        entries[i].isEnumerable = true;
        entries[i].isConfigurable = false;
    }
    return entries;
}

QualifiedName staticAttributeName(ExecutionStateRef* state, QualifiedName StaticNames::*member, const char* text)
{
    // One engine instance serves every context: its names are found without
    // going through the calling context.
    (void)state;
    // Falls back to building a name from text when no engine, or no table of static names, exists;
    // text must therefore spell the same attribute as member.
    Quendril* engine = Quendril::current();
    if (engine && engine->staticNames())
        return engine->staticNames()->*member;
    return plainName(text);
}

void setReflectedBoolean(Element* element, const QualifiedName& name, bool value)
{
    // For a boolean attribute presence alone means true, so false has to remove it; writing any
    // text would still read as true.
    if (value)
        element->setAttribute(name, String::emptyString);
    else
        element->removeAttribute(name);
}

void setReflectedNullableString(Element* element, const QualifiedName& name, String* value)
{
    // Only null removes the attribute; an empty string is still written as a present attribute.
    if (value)
        element->setAttribute(name, value);
    else
        element->removeAttribute(name);
}

String* reflectedURL(Element* element, const QualifiedName& name)
{
    String* value = element->getAttribute(name);
    if (!value)
        return String::emptyString;
    Document* document = element->ownerDocument();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    // The context's base URL wins; a document without a context falls back to its own URL, and
    // with neither the text is parsed without a base.
    ResourceURL* base = context ? context->baseURL() : (document ? document->url() : nullptr);
    // Read as scripts read URLs: the parsed URL, or the text as written when
    // it makes none.
    ResourceURL* url = URLParser::parse(ExecutionContext::encodeQuery(context, value), base ? base->urlString() : nullptr);
    // The fallback is the attribute text itself, not the query-encoded form that was handed to the
    // parser.
    return url && url->urlString() ? url->urlString() : value;
}

int32_t reflectedLong(Element* element, const QualifiedName& name, int32_t defaultValue)
{
    String* text = element->getAttribute(name);
    int32_t value = defaultValue;
    // The parser's answer decides, not the content of value, so whatever a failed parse may leave
    // in value is never returned.
    if (text && parseHTMLInteger(*text, value))
        return value;
    return defaultValue;
}

void setReflectedLong(Element* element, const QualifiedName& name, int32_t value)
{
    // The text holds only digits and perhaps a minus sign, which is why the ASCII constructor
    // suffices: -5 is written as "-5".
    std::string text = std::to_string(value);
    element->setAttribute(name, String::fromASCII(text.data(), text.size()));
}

uint32_t reflectedUnsignedLong(Element* element, const QualifiedName& name, uint32_t defaultValue)
{
    // The default of -1 folds absent, unparsable and negative text into one case: "7" reads as 7,
    // while "-7" and "abc" both give defaultValue.
    int32_t value = reflectedLong(element, name, -1);
    return value >= 0 ? static_cast<uint32_t>(value) : defaultValue;
}

void setReflectedUnsignedLong(Element* element, const QualifiedName& name, uint32_t value, uint32_t defaultValue)
{
    // Larger values would turn negative in the signed cast, so the default is written instead:
    // 3000000000 with a default of 1 stores "1".
    setReflectedLong(element, name, static_cast<int32_t>(value <= 2147483647u ? value : defaultValue));
}

} // namespace Bindings
} // namespace Quendril
