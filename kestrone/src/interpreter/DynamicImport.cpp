/*
 * Runs `import()` and `import.meta` for bytecode. A call turns its arguments into a load request
 * for the platform and returns a promise at once, while a second, internal promise tracks the
 * load. The load's outcome is stored in that internal promise object, which is then settled with
 * itself as the value, so its reactions read the script or the error from its fields. The
 * fulfilled reaction links and evaluates the module and settles the caller's promise; the rejected
 * one passes the error on. The fields must therefore be filled before the internal promise
 * settles.
 */
#include "interpreter/DynamicImport.h"

#include "api/HandleConversion.h"
#include "bytecode/ByteCodeBlock.h"
#include "interpreter/ModuleRecord.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeFunctionObjectWithSlots.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/PlatformBridge.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"

namespace Kestrone {

namespace {

// The slots of the reactions: the call's promise and its resolving functions.
enum Slot : size_t { PromiseSlot = 0, ResolveSlot = 1, RejectSlot = 2, SlotCount = 3 };

AtomicString name(ExecutionState& state, const char* text)
{
    return AtomicString(state, text);
}

// Never returns, and checkImportAttributes() relies on that: its casts after a failed kind check
// are reached only by values of the right kind.
[[noreturn]] void throwAttributeError(ExecutionState& state, ErrorCode code, String* subject, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, subject, false, String::emptyString(), message);
}

// The module kind the options of import() ask for: the `with` object, or
// the older `assert` one, may only say { type: "json" }.
ImportAssertionType checkImportAttributes(ExecutionState& state, const Value& options)
{
    if (options.isUndefined())
        return ImportAssertionType::None;
    if (!options.isObject())
        throwAttributeError(state, ErrorCode::TypeError, String::fromASCII("import", 6), "%s: this value is not an object");
    Object* object = static_cast<Object*>(options.asPointerValue());
    // `with` wins whenever it is not undefined: an empty `with` object hides an `assert` one, and
    // a null `with` is a TypeError, not a fallback. These reads can run getters, whose exceptions
    // call() turns into a rejection.
    Value attributes = object->get(state, ObjectPropertyName(name(state, "with"))).value(state, options);
    if (attributes.isUndefined())
        attributes = object->get(state, ObjectPropertyName(name(state, "assert"))).value(state, options);
    if (attributes.isUndefined())
        return ImportAssertionType::None;
    if (!attributes.isObject())
        throwAttributeError(state, ErrorCode::TypeError, String::fromASCII("import", 6), "%s: this value is not an object");
    Object* attributeObject = static_cast<Object*>(attributes.asPointerValue());
    bool isJSON = false;
    for (const Value& key : attributeObject->ownPropertyKeys(state)) {
        // Symbol keys are ignored, not refused.
        if (!key.isString())
            continue;
        ObjectPropertyName keyName(state, key);
        // Looked up afresh for each key, since reading an earlier attribute may have run a getter
        // that removed this one or made it non-enumerable.
        ObjectGetResult own = attributeObject->getOwnProperty(state, keyName);
        if (!own.hasValue() || !own.isEnumerable())
            continue;
        // Examples: { type: "json" } gives JSON, { type: "css" } a RangeError, { lang: "x" } a
        // TypeError, and an object without enumerable string keys gives None.
        if (!key.asString()->equalsASCII("type", 4))
            throwAttributeError(state, ErrorCode::TypeError, key.asString(), "unsupported import assertion key: %s");
        Value type = attributeObject->get(state, keyName).value(state, attributes);
        if (!type.isString())
            throwAttributeError(state, ErrorCode::TypeError, String::fromASCII("type", 4), "unsupported import assertion key: %s");
        if (!type.asString()->equalsASCII("json", 4))
            throwAttributeError(state, ErrorCode::RangeError, type.asString(), "unsupported import assertion type: %s");
        isJSON = true;
    }
    return isJSON ? ImportAssertionType::JSON : ImportAssertionType::None;
}

// Both reactions of a load are made from the same capability, so whichever one runs settles the
// promise that import() returned.
NativeFunctionObjectWithSlots* reaction(ExecutionState& state, NativeFunctionPointer callback, const PromiseCapability& capability)
{
    auto* function = new NativeFunctionObjectWithSlots(state, callback, 1, SlotCount);
    function->setSlot(PromiseSlot, Value(capability.promise));
    function->setSlot(ResolveSlot, capability.resolve);
    function->setSlot(RejectSlot, capability.reject);
    return function;
}

// Hands the failure to the call's promise and then returns normally, so the reaction itself does
// not fail as well. The reason is copied because the call takes a pointer to mutable arguments.
Value rejectWith(ExecutionState& state, NativeFunctionObjectWithSlots* self, const Value& reason)
{
    Value argument = reason;
    Object::call(state, self->slot(RejectSlot), Value(), 1, &argument);
    return Value();
}

// The module evaluated: the call's promise gets the namespace (slot 0 of
// this reaction holds it).
Value namespaceReady(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    NativeFunctionObjectWithSlots* self = NativeFunctionObjectWithSlots::callee(state);
    Value ns = self->slot(PromiseSlot);
    // This is the ordinary resolve function, so a namespace that exports a function named `then`
    // is treated as a thenable.
    Object::call(state, self->slot(ResolveSlot), Value(), 1, &ns);
    return Value();
}

Value loadFulfilled(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    NativeFunctionObjectWithSlots* self = NativeFunctionObjectWithSlots::callee(state);
    // The argument is the loading promise itself, because completeLoad() fulfils it with itself;
    // the cast depends on that.
    auto* loaded = static_cast<DynamicImportPromiseObject*>(static_cast<Object*>(argv[0].asPointerValue()));
    (void)argc;
    ModuleRecord* module = loaded->loadedScript->moduleRecord();
    KESTRONE_RELEASE_ASSERT(module);
    try {
        // Linking must succeed before the namespace is taken and evaluation starts. Failures
        // arrive either as abrupt completions or as thrown values, and both paths end in
        // rejectWith().
        ModuleRecord::Completion linked = module->link(state);
        if (linked.abrupt)
            return rejectWith(state, self, linked.value);
        Object* ns = module->namespaceObject(state);
        ModuleRecord::Completion evaluated = module->evaluate(state);
        if (evaluated.abrupt)
            return rejectWith(state, self, evaluated.value);
        // The evaluation's promise settles now or when an asynchronous
        // module of the graph finishes.
        auto* onEvaluated = new NativeFunctionObjectWithSlots(state, namespaceReady, 1, SlotCount);
        onEvaluated->setSlot(PromiseSlot, Value(ns));
        onEvaluated->setSlot(ResolveSlot, self->slot(ResolveSlot));
        // The call's own reject function serves directly as the rejection handler, so an
        // evaluation error reaches the caller unchanged.
        static_cast<PromiseObject*>(static_cast<Object*>(evaluated.value.asPointerValue()))->then(state, Value(onEvaluated), self->slot(RejectSlot));
    } catch (const Value& thrown) {
        return rejectWith(state, self, thrown);
    }
    return Value();
}

Value loadRejected(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    NativeFunctionObjectWithSlots* self = NativeFunctionObjectWithSlots::callee(state);
    return rejectWith(state, self, static_cast<DynamicImportPromiseObject*>(static_cast<Object*>(argv[0].asPointerValue()))->error);
}

} // namespace

DynamicImportPromiseObject::DynamicImportPromiseObject(ExecutionState& state)
    : PromiseObject(state)
{
}

// Climbs from the running code to the outermost enclosing code, whose script is the referrer. For
// a function inside a function of a module that is two steps up. Null when the block has no info.
Script* DynamicImport::referringScript(ByteCodeBlock* block)
{
    CodeBlockInfo* info = block->codeBlock()->info();
    while (info && info->parent)
        info = info->parent;
    return info ? info->script() : nullptr;
}

Value DynamicImport::call(ExecutionState& state, ByteCodeBlock* block, size_t argc, Value* argv)
{
    Script* referrer = referringScript(block);
    GlobalObject* global = state.context()->globalObject();
    // Made before the arguments are converted, so that an exception from a conversion rejects this
    // promise instead of being thrown at the caller.
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, global->promise(state));
    String* specifier;
    ImportAssertionType type;
    try {
        // A missing specifier is converted like undefined, giving the text "undefined".
        specifier = (argc ? argv[0] : Value()).toString(state);
        type = checkImportAttributes(state, argc > 1 ? argv[1] : Value());
    } catch (const Value& thrown) {
        Value error = thrown;
        Object::call(state, capability.reject, Value(), 1, &error);
        return Value(capability.promise);
    }
    auto* loading = new DynamicImportPromiseObject(state);
    loading->referrer = referrer;
    // Attached before the platform receives the promise: should the load settle before the
    // platform call returns, a rejection already has its handler.
    loading->then(state, Value(reaction(state, loadFulfilled, capability)), Value(reaction(state, loadRejected, capability)));
    Global::platform()->importModuleDynamically(toRef<ContextRef>(state.context()), toRef<ScriptRef>(referrer),
        toRef<StringRef>(specifier), static_cast<size_t>(type), toRef<PromiseObjectRef>(static_cast<PromiseObject*>(loading)));
    return Value(capability.promise);
}

// Valid only within module code, as the script and its module record are used unchecked.
Value DynamicImport::importMeta(ExecutionState& state, ByteCodeBlock* block)
{
    Script* script = referringScript(block);
    return Value(script->moduleRecord()->importMetaObject(state));
}

void DynamicImport::completeLoad(
    Context* context, Script* referrer, DynamicImportPromiseObject* promise, Script* loaded, ErrorCode code, String* message)
{
    // Carries the arguments through the callback's data pointer, since the callback captures
    // nothing. A null message becomes the empty string.
    struct Load {
        Script* referrer;
        DynamicImportPromiseObject* promise;
        Script* loaded;
        ErrorCode code;
        String* message;
    } load { referrer, promise, loaded, code, message ? message : String::emptyString() };
    // The first run only decides the outcome: a missing script, or a module that already ran and
    // failed, throws here, and the sandbox catches the error. A repeated import of a failed module
    // thus rejects with its stored error.
    SandBox check(context);
    SandBoxResult checked = check.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            auto* load = static_cast<Load*>(data);
            if (!load->loaded)
                state.context()->throwException(state, Value(ErrorObject::createError(state, load->code, load->message, true)));
            ModuleRecord* module = load->loaded->moduleRecord();
            if (module && load->loaded->isExecuted() && module->hasEvaluationError())
                state.context()->throwException(state, module->evaluationError());
            return Value();
        },
        &load);
    promise->referrer = referrer;
    if (loaded) {
        promise->loadedScript = loaded;
        ModuleRecord* module = loaded->moduleRecord();
        if (module && !module->loadedNotified()) {
            // Marked before the platform is told, so that another load of this module completing
            // during the callback does not notify twice.
            module->setLoadedNotified();
            Global::platform()->didLoadModule(toRef<ContextRef>(context), toRef<ScriptRef>(referrer), toRef<ScriptRef>(loaded));
        }
    }
    bool failed = !checked.error.isEmpty();
    if (failed)
        promise->error = checked.error;
    // Settling comes last, once the script and the error are stored. The promise is fulfilled
    // directly, because resolving a promise with itself would reject it with a TypeError.
    SandBox settle(context);
    settle.run(
        [](ExecutionState& state, void* data, void* failed) -> Value {
            auto* promise = static_cast<DynamicImportPromiseObject*>(data);
            if (*static_cast<bool*>(failed))
                promise->reject(state, Value(promise));
            else
                promise->fulfill(state, Value(promise));
            return Value();
        },
        promise, &failed);
}

} // namespace Kestrone
