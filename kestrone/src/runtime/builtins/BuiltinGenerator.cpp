// The generator, async function and async generator families: their
// constructors (functions from strings), %GeneratorFunction.prototype%,
// %GeneratorPrototype% with next, return and throw, %AsyncFunction.prototype%,
// %AsyncGeneratorFunction.prototype% and %AsyncGeneratorPrototype%. None has
// a global name; each is installed when a function of its kind is first made.
#include "runtime/AsyncGeneratorObject.h"
#include "runtime/Context.h"
#include "runtime/DynamicFunctionSource.h"
#include "runtime/ExecutionState.h"
#include "runtime/GeneratorObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Neither writable nor enumerable, but configurable: a script cannot assign to such a property,
// though it can still delete or redefine it. The links between constructors and prototypes here
// use it instead of the writable `methodAttributes`.
constexpr uint32_t configurableOnly = ObjectPropertyDescriptor::NonWritablePresent
    | ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent;

// Makes an empty prototype object whose [[Prototype]] is `prototype`. The structure is converted
// before the object is returned, so the properties the installers add later go onto the converted
// structure.
Object* newPrototype(ExecutionState& state, Object* prototype)
{
    auto* object = new PrototypeObject(state, prototype);
    object->convertToNonTransitionStructure(state, true);
    return object;
}

// The shared constructor body: the arguments before the last are the
// parameters, the last the body; the prototype comes from new.target (the
// constructor itself when called without new).
Value createDynamic(ExecutionState& state, size_t argc, Value* argv, Object* newTarget, bool generator, bool async,
    Builtins::SlotAccessor fallback)
{
    // With three arguments, argv[0] and argv[1] are the parameters and argv[2] is the body; with
    // one, it is the body and there are no parameters. The test of argc matters although argv
    // holds at least one value: for an empty call that value is undefined, which must not become
    // the body, so an empty string takes its place.
    size_t parameterCount = argc ? argc - 1 : 0;
    Value body = argc ? argv[argc - 1] : Value(String::emptyString());
    ScriptFunctionObject* function = DynamicFunctionSource::createFunction(state,
        state.context()->staticStrings().anonymous.string(), parameterCount, argv, body,
        DynamicFunctionSource::Kind { false, generator, async }, false);
    // A plain call passes a null newTarget and `new` on the constructor itself passes the running
    // callee; both keep the prototype that createFunction gave. Another new.target, such as a
    // subclass, is asked for its "prototype". That read can run user code, so it comes after the
    // source has been compiled: an error thrown by createFunction leaves before it.
    if (newTarget && newTarget != state.nativeCallee()) {
        Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, fallback);
        function->setPrototype(state, Value(prototype));
    }
    return Value(function);
}

// The two flags select the kind, here a generator that is not async. The accessor is passed
// uncalled, because the realm it must run on is known only once new.target has been examined.
Value builtinGeneratorFunction(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    return createDynamic(state, argc, argv, newTarget, true, false, &GlobalObject::generatorFunctionPrototype);
}

// Async without generator. The fallback prototype has to match the flags, or a function made
// through a foreign new.target would inherit from the wrong family.
Value builtinAsyncFunction(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    return createDynamic(state, argc, argv, newTarget, false, true, &GlobalObject::asyncFunctionPrototype);
}

// Both flags set select an async generator, with the fallback of that third family.
Value builtinAsyncGeneratorFunction(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    return createDynamic(state, argc, argv, newTarget, true, true, &GlobalObject::asyncGeneratorFunctionPrototype);
}

// argv[0] is read without testing argc because the method is installed with length 1, which
// guarantees one value, undefined if none was passed. `thisValue` is handed on unchecked, so
// generatorResume has to deal with a receiver that is not a generator.
Value builtinGeneratorNext(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return GeneratorObject::generatorResume(state, thisValue, argv[0]);
}

// Return and throw share one resume path and differ in the ResumeKind alone; argv[0] is the value
// to return here and the value to throw in the next function.
Value builtinGeneratorReturn(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return GeneratorObject::generatorResumeAbrupt(state, thisValue, argv[0], GeneratorObject::ResumeKind::Return);
}

Value builtinGeneratorThrow(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return GeneratorObject::generatorResumeAbrupt(state, thisValue, argv[0], GeneratorObject::ResumeKind::Throw);
}

// Unlike the synchronous methods, the three async ones do not resume the generator directly: each
// puts a completion of its own type in the queue through the same call, and answers what that call
// gives back. The receiver is again passed on unchecked.
Value builtinAsyncGeneratorNext(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return AsyncGeneratorObject::asyncGeneratorEnqueue(
        state, thisValue, AsyncGeneratorObject::CompletionType::Normal, argv[0]);
}

Value builtinAsyncGeneratorReturn(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return AsyncGeneratorObject::asyncGeneratorEnqueue(
        state, thisValue, AsyncGeneratorObject::CompletionType::Return, argv[0]);
}

Value builtinAsyncGeneratorThrow(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return AsyncGeneratorObject::asyncGeneratorEnqueue(
        state, thisValue, AsyncGeneratorObject::CompletionType::Throw, argv[0]);
}

// A constructor whose [[Prototype]] is Function and whose "prototype" is a
// new prototype object under Function.prototype, linked back (configurable
// only) and tagged.
NativeFunctionObject* makeFunctionFamily(ExecutionState& state, GlobalObject* global, const char* name,
    NativeFunctionPointer function, Object*& prototypeSlot)
{
    // The constructor has length 1, which `createDynamic` relies on for argv, and `function`
    // decides which kind it makes.
    NativeFunctionObject* constructor = Builtins::createConstructor(state, AtomicString(state, name), function, 1);
    constructor->setPrototype(state, Value(global->function(state)));
    Object* prototype = newPrototype(state, global->functionPrototype(state));
    // The slot is a local variable of the installer, which copies it to its own field after this
    // returns. The constructor is the return value, so both halves of the pair reach the caller.
    prototypeSlot = prototype;
    // "prototype" is the first own property of a builtin constructor, so its value is written by
    // position, leaving its attributes as they were. `linkConstructorAndPrototype` does the same
    // write but would make the back link writable, hence the separate definition that follows.
    constructor->setValueAt(0, Value(prototype));
    Builtins::defineValue(state, prototype, ObjectPropertyName(state.context()->staticStrings().constructor),
        Value(constructor), configurableOnly);
    return constructor;
}

} // namespace

// Builds three linked objects: the constructor, its "prototype" (the parent of generator
// functions) and that object's own "prototype" (the ancestor of generator objects).
void GlobalObject::installGeneratorFunction(ExecutionState& state)
{
    // The constructor field doubles as the installed mark, so a repeated call leaves the existing
    // objects and their identity alone.
    if (m_generatorFunction)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    Object* functionPrototype = nullptr;
    NativeFunctionObject* constructor
        = makeFunctionFamily(state, this, "GeneratorFunction", builtinGeneratorFunction, functionPrototype);
    m_generatorFunctionPrototype = functionPrototype;
    m_generatorFunction = constructor;
    Builtins::defineAccessor(state, functionPrototype, ObjectPropertyName(strings.caller), m_functionCallerAccessor,
        m_functionCallerAccessor);
    Builtins::defineAccessor(state, functionPrototype, ObjectPropertyName(strings.arguments), m_functionCallerAccessor,
        m_functionCallerAccessor);
    // The inner prototype inherits from the iterator prototype, which is fetched through its
    // accessor.
    Object* prototype = newPrototype(state, iteratorPrototype(state));
    m_generatorPrototype = prototype;
    Builtins::defineValue(state, functionPrototype, ObjectPropertyName(strings.prototype), Value(prototype), configurableOnly);
    Builtins::defineValue(state, functionPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(String::fromASCII("GeneratorFunction", 17)), Builtins::toStringTagAttributes);
    // "constructor" of the inner prototype is the outer prototype, not the constructor function:
    // generator objects are made by calling a generator function, not by GeneratorFunction itself.
    Builtins::defineValue(
        state, prototype, ObjectPropertyName(strings.constructor), Value(functionPrototype), configurableOnly);
    // The length of 1 given to each of the three methods is what lets their natives read argv[0]
    // unconditionally.
    Builtins::defineMethod(state, prototype, AtomicString(state, "next"), builtinGeneratorNext, 1);
    Builtins::defineMethod(state, prototype, AtomicString(state, "return"), builtinGeneratorReturn, 1);
    Builtins::defineMethod(state, prototype, AtomicString(state, "throw"), builtinGeneratorThrow, 1);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(String::fromASCII("Generator", 9)), Builtins::toStringTagAttributes);
}

// This family ends at the function prototype. Calling an async function gives a promise, so there
// is no object of its own kind that would need a second prototype with methods.
void GlobalObject::installAsyncFunction(ExecutionState& state)
{
    if (m_asyncFunction)
        return;
    VMInstance* vm = m_context->vmInstance();
    Object* functionPrototype = nullptr;
    NativeFunctionObject* constructor
        = makeFunctionFamily(state, this, "AsyncFunction", builtinAsyncFunction, functionPrototype);
    m_asyncFunctionPrototype = functionPrototype;
    m_asyncFunction = constructor;
    Builtins::defineValue(state, functionPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(String::fromASCII("AsyncFunction", 13)), Builtins::toStringTagAttributes);
}

// Same shape as the generator family, with the async natives and with the async iterator prototype
// as the parent of the inner prototype.
void GlobalObject::installAsyncGeneratorFunction(ExecutionState& state)
{
    if (m_asyncGeneratorFunction)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    Object* functionPrototype = nullptr;
    NativeFunctionObject* constructor
        = makeFunctionFamily(state, this, "AsyncGeneratorFunction", builtinAsyncGeneratorFunction, functionPrototype);
    m_asyncGeneratorFunctionPrototype = functionPrototype;
    m_asyncGeneratorFunction = constructor;
    Builtins::defineValue(state, functionPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(String::fromASCII("AsyncGeneratorFunction", 22)), Builtins::toStringTagAttributes);
    // Inheriting from the async iterator prototype is what makes these objects usable in `for
    // await`, as that prototype supplies the Symbol.asyncIterator method.
    Object* prototype = newPrototype(state, asyncIteratorPrototype(state));
    m_asyncGeneratorPrototype = prototype;
    Builtins::defineValue(state, functionPrototype, ObjectPropertyName(strings.prototype), Value(prototype), configurableOnly);
    Builtins::defineValue(
        state, prototype, ObjectPropertyName(strings.constructor), Value(functionPrototype), configurableOnly);
    Builtins::defineMethod(state, prototype, AtomicString(state, "next"), builtinAsyncGeneratorNext, 1);
    Builtins::defineMethod(state, prototype, AtomicString(state, "return"), builtinAsyncGeneratorReturn, 1);
    Builtins::defineMethod(state, prototype, AtomicString(state, "throw"), builtinAsyncGeneratorThrow, 1);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(String::fromASCII("AsyncGenerator", 14)), Builtins::toStringTagAttributes);
}

} // namespace Kestrone
