// Symbol: the function that makes symbols, the well-known symbols as its
// fixed properties, Symbol.for and Symbol.keyFor, and on Symbol.prototype
// toString, valueOf, the description getter, [Symbol.toPrimitive] and the tag.
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Makes symbol values and installs the functions through which script reaches them. The
// constructor creates a symbol from an optional description, while the registry functions go
// through the VM instance to map between keys and symbols. Prototype functions first pass their
// receiver to thisSymbolValue, which turns a primitive or a wrapper object into the Symbol they
// then read. Installation keeps the constructor in m_symbol, which doubles as the mark that the
// work has been done.
Value builtinSymbolConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    // A set newTarget means the call came through new, which is refused; a plain call goes on to
    // create the symbol.
    if (newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "illegal constructor Symbol");
    // Symbol's length is 0: the description is read only when passed.
    Value given = Builtins::argument(argc, argv, 0);
    // Null stands for no description, so Symbol() and Symbol(undefined) take the same path, while
    // Symbol(null) is described as "null". The conversion can run script and throw, in which case
    // no symbol is made.
    String* description = given.isUndefined() ? nullptr : given.toString(state);
    return Value(Symbol::create(description));
}

Value builtinSymbolFor(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // Undefined gets no special treatment here, unlike in the constructor: Symbol.for(undefined)
    // uses the key "undefined". argv[0] is read without consulting argc, so the caller must supply
    // at least one slot.
    return Value(Symbol::fromGlobalSymbolRegistry(state.context()->vmInstance(), argv[0].toString(state)));
}

Value builtinSymbolKeyFor(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // Wrapper objects are rejected as well, because nothing is unwrapped here; the check is also
    // what makes the cast below valid.
    if (!argv[0].isSymbol())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Symbol", false, "keyFor", "%s: illegal first argument");
    return Symbol::keyFor(state.context()->vmInstance(), static_cast<Symbol*>(argv[0].asPointerValue()));
}

Symbol* thisSymbolValue(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (thisValue.isSymbol())
        return static_cast<Symbol*>(thisValue.asPointerValue());
    if (thisValue.isObject() && thisValue.asPointerValue()->isSymbolObject())
        return static_cast<SymbolObject*>(thisValue.asPointerValue())->primitiveValue();
    // No return follows, so this call must not come back.
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "Symbol", true, functionName, "%s: this value is not a Symbol");
}

Value builtinSymbolToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisSymbolValue(state, thisValue, "toString")->symbolDescriptiveString());
}

Value builtinSymbolValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisSymbolValue(state, thisValue, "valueOf"));
}

// The hint is ignored: a symbol wrapper converts to its symbol.
Value builtinSymbolToPrimitive(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisSymbolValue(state, thisValue, "[Symbol.toPrimitive]"));
}

Value builtinSymbolDescriptionGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisSymbolValue(state, thisValue, "description")->descriptionValue();
}

} // namespace

void GlobalObject::installSymbol(ExecutionState& state)
{
    if (m_symbol)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Symbol, builtinSymbolConstructor, 0);
    // Recorded before the prototype is fetched, so a nested call during the steps below would stop
    // at the guard instead of building a second constructor.
    m_symbol = constructor;

    Object* prototype = m_context->symbolPrototype(state);
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineMethod(state, prototype, strings.toString, builtinSymbolToString, 0);
    Builtins::defineMethod(state, prototype, strings.valueOf, builtinSymbolValueOf, 0);
    Builtins::defineAccessor(state, prototype, ObjectPropertyName(strings.description),
        Builtins::createFunction(state, strings.getDescription, builtinSymbolDescriptionGetter, 0), nullptr);
    // Not writable, so that a symbol wrapper's conversion cannot be replaced by assignment.
    Builtins::defineSymbolMethod(state, prototype, vm->toPrimitiveSymbol(), AtomicString(state, "[Symbol.toPrimitive]"),
        builtinSymbolToPrimitive, 1, Builtins::toStringTagAttributes);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()), Value(strings.Symbol.string()),
        Builtins::toStringTagAttributes);

// The name is used twice, as property text and as part of the accessor: iterator becomes
// "iterator" and vm->iteratorSymbol(). A symbol added to the list therefore needs a VMInstance
// accessor of that form.
#define KESTRONE_DEFINE_WELL_KNOWN_SYMBOL(name)                                                                     \
    Builtins::defineValue(state, constructor, ObjectPropertyName(AtomicString(state, #name)), Value(vm->name##Symbol()), \
        Builtins::fixedAttributes);
    KESTRONE_FOR_EACH_WELL_KNOWN_SYMBOL(KESTRONE_DEFINE_WELL_KNOWN_SYMBOL)
#undef KESTRONE_DEFINE_WELL_KNOWN_SYMBOL
    Builtins::defineMethod(state, constructor, AtomicString(state, "for"), builtinSymbolFor, 1);
    Builtins::defineMethod(state, constructor, AtomicString(state, "keyFor"), builtinSymbolKeyFor, 1);

    Builtins::publishGlobal(state, this, strings.Symbol, Value(constructor));
}

} // namespace Kestrone
