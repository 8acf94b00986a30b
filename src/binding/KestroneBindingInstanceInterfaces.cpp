// The interface objects of a binding instance: building them from the
// generated descriptors, caching them by interface number, the window
// globals that expose them, and the wrappers whose prototypes they hold.
#include "binding/InterfaceDescriptor.h"
#include "binding/KestroneBindingInstance.h"
#include "binding/ScriptWrappable.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"

#include <gc.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace Quendril {

using Kestrone::Evaluator;
using Kestrone::ExecutionStateRef;
using Kestrone::FunctionObjectRef;
using Kestrone::ObjectRef;
using Kestrone::StringRef;
using Kestrone::ValueRef;

namespace {

// The engine's descriptor flags of an accessor: enumerable and configurable,
// or (unforgeable) enumerable and not configurable.
constexpr uint32_t accessorEnumerableConfigurable = 0x04 | 0x08;
constexpr uint32_t accessorEnumerableNotConfigurable = 0x04 | 0x40;

// Makes an engine string from a zero-terminated ASCII name, measured with strlen. Each call
// creates the string afresh, so code that runs once per wrapper uses the atoms kept in
// UnforgeableMember instead.
StringRef* asciiKey(const char* text)
{
    return StringRef::createFromASCII(text, strlen(text));
}

// Stands in for the constructor of an interface whose descriptor has none. It ignores its last
// parameter, so a plain call and a call with new both throw; the throw leaves the function, which
// is why no value is returned.
ValueRef* illegalConstructorCallback(ExecutionStateRef* state, ValueRef*, size_t, ValueRef**, bool)
{
    state->throwException(Kestrone::TypeErrorObjectRef::create(state, asciiKey("Illegal constructor")));
}

// Makes the functions for attributes, operations and iteration methods. The final false makes them
// non-constructors, so new on one of them throws a TypeError; interface objects are created
// directly in buildInterfaceObject because they need the opposite.
FunctionObjectRef* createFunction(ExecutionStateRef* state, Kestrone::AtomicStringRef* name,
    FunctionObjectRef::NativeFunctionPointer callback, size_t length, bool isStrict = true)
{
    return FunctionObjectRef::create(
        state, FunctionObjectRef::NativeFunctionInfo(name, callback, length, isStrict, false));
}

FunctionObjectRef* createFunction(ExecutionStateRef* state, const char* name,
    FunctionObjectRef::NativeFunctionPointer callback, size_t length, bool isStrict = true)
{
    return createFunction(
        state, Kestrone::AtomicStringRef::create(state->context(), name), callback, length, isStrict);
}

// The accessor functions have the empty name, the one atom that needs no
// look-up.
void defineAttribute(ExecutionStateRef* state, ObjectRef* target, const InterfaceAttribute& attribute, uint32_t flags)
{
    Kestrone::AtomicStringRef* empty = Kestrone::AtomicStringRef::emptyAtomicString();
    // A read-only attribute has a null setter in its descriptor and gets a null setter here, so an
    // assignment throws in strict code and is ignored in sloppy code. The getter reports length 0
    // and the setter length 1.
    Kestrone::AccessorPropertyDescriptor descriptor {
        createFunction(state, empty, attribute.getter, 0),
        attribute.setter ? createFunction(state, empty, attribute.setter, 1) : nullptr,
        flags,
    };
    target->defineAccessorProperty(state, asciiKey(attribute.name), descriptor);
}

// Places the operations as writable, enumerable and configurable data properties. The prototype
// parameter is wherever instance operations belong: buildInterfaceObject passes the interface's
// prototype, defineGlobalMembers passes the global object. Static operations go to interfaceObject
// in both cases.
void defineOperations(ExecutionStateRef* state, ObjectRef* prototype, ObjectRef* interfaceObject,
    const InterfaceDescriptor* descriptor)
{
    for (size_t i = 0; i < descriptor->operationCount; ++i) {
        const InterfaceOperation& operation = descriptor->operations[i];
        // On a prototype a script could replace or shadow the operation, so createWrapperObject
        // puts unforgeable ones on each wrapper instead.
        if (operation.unforgeable)
            continue;
        ObjectRef* target = operation.isStatic ? interfaceObject : prototype;
        target->defineDataProperty(state, asciiKey(operation.name),
            createFunction(state, operation.name, operation.function, operation.length, operation.isStrict), true,
            true, true);
    }
}

// The record behind one window global's accessor.
struct LazyGlobal {
    // Must stay the first member: the engine hands the accessor callbacks a pointer to this field,
    // and they cast it back to the whole record.
    Kestrone::NativeDataAccessorPropertyData data;
    KestroneBindingInstance* instance;
    unsigned number;
};

ValueRef* lazyGlobalGetter(
    ExecutionStateRef* state, ObjectRef* holder, ValueRef*, Kestrone::NativeDataAccessorPropertyData* data)
{
    auto* global = reinterpret_cast<LazyGlobal*>(data);
    // When building fails the read gives undefined and the accessor is left in place, so the next
    // read tries to build again.
    if (!global->instance->interfaceObject(global->number))
        return ValueRef::createUndefined();
    // This need not be the interface object. If a script assigns 5 to the global before reading
    // it, lazyGlobalSetter stores 5 here, and the first read returns 5 and settles the property to
    // 5.
    ValueRef* value = global->instance->interfaceCacheEntry(global->number).globalValue;
    // Made once, the global becomes the plain data property it always
    // showed: later reads (`Node.ELEMENT_NODE` in a loop) take the global
    // variable caches instead of this call.
    holder->settleNativeDataAccessorProperty(state, asciiKey(interfaceDescriptor(global->number)->name), value);
    return value;
}

// An assignment first makes the interface object (so later wrappers still
// find it), then replaces only the global's value.
bool lazyGlobalSetter(
    ExecutionStateRef*, ObjectRef*, ValueRef*, Kestrone::NativeDataAccessorPropertyData* data, ValueRef* value)
{
    auto* global = reinterpret_cast<LazyGlobal*>(data);
    // The order matters: a successful first build writes the interface object into globalValue, so
    // building after the store would overwrite the value the script assigned.
    global->instance->interfaceObject(global->number);
    const_cast<KestroneBindingInstance::InterfaceObjectCacheEntry&>(
        global->instance->interfaceCacheEntry(global->number))
        .globalValue
        = value;
    return true;
}

} // namespace

// Runs inside the evaluator that interfaceObject starts, so an exception abandons the half-built
// object and nothing is cached. The prototype chain is linked before the members are added,
// because the unscopables step reads the parent through it. Every return gives a function, which
// the caller relies on when it converts the result.
ValueRef* KestroneBindingInstance::buildInterfaceObject(
    ExecutionStateRef* state, KestroneBindingInstance* instance, const InterfaceDescriptor* descriptor)
{
    Kestrone::GlobalObjectRef* global = state->context()->globalObject();
    Kestrone::VMInstanceRef* vm = state->context()->vmInstance();
    Kestrone::AtomicStringRef* name = Kestrone::AtomicStringRef::create(state->context(), descriptor->name);
    // The engine's builtin-constructor form fixes "prototype" to undefined;
    // an embedder constructor gets its prototype object (with the
    // "constructor" link back) on first request instead.
    FunctionObjectRef* interfaceObject = descriptor->constructor
        ? FunctionObjectRef::create(state,
            FunctionObjectRef::NativeFunctionInfo(name, descriptor->constructor, descriptor->constructorLength))
        : FunctionObjectRef::create(state, FunctionObjectRef::NativeFunctionInfo(name, illegalConstructorCallback, 0));
    ValueRef* prototypeValue = interfaceObject->getFunctionPrototype(state);
    if (!prototypeValue->isObject())
        return interfaceObject;
    ObjectRef* prototype = prototypeValue->asObject();
    // As a builtin constructor's: the prototype cannot be replaced.
    interfaceObject->defineDataProperty(state, asciiKey("prototype"), prototype, false, false, false);
    // A negative parent index marks a root interface. Otherwise the parent is fetched through the
    // cache, which builds it first if needed; the recursion climbs until it meets a built ancestor
    // or a root.
    if (descriptor->parent >= 0) {
        FunctionObjectRef* parent = instance->interfaceObject(static_cast<unsigned>(descriptor->parent));
        if (parent) {
            prototype->setPrototype(state, parent->getFunctionPrototype(state));
            // Linking the constructors as well as the prototypes lets static operations of the
            // parent be reached through the child's interface object.
            interfaceObject->setPrototype(state, parent);
        }
    } else if (descriptor->prototypeKind == InterfacePrototypeKind::Error) {
        // Instances of such an interface satisfy instanceof Error and inherit Error.prototype's
        // members. The kind is looked at only for an interface without a parent; a child gets the
        // same chain through its parent.
        prototype->setPrototype(state, global->errorPrototype(state));
    } else {
        prototype->setPrototype(state, global->objectPrototype(state));
    }
    // A legacy factory keeps just its constructor, its prototype and the chain set above. It gets
    // no string tag, constants, iteration methods or members of its own.
    if (descriptor->flags & InterfaceFlagLegacyFactory)
        return interfaceObject;
    // Object.prototype.toString reads this tag, so a wrapper prints as "[object Name]" with the
    // interface's name. It is configurable but neither writable nor enumerable.
    prototype->defineDataProperty(state, vm->toStringTagSymbol(), name->string(), false, false, true);
    // The flag asks for the object even when the interface lists no names of its own.
    if (descriptor->unscopableCount || (descriptor->flags & InterfaceFlagUnscopables)) {
        ObjectRef* unscopables = ObjectRef::create(state);
        // An interface's own object inherits the names of its ancestors'
        // (with (element) must not reach Element's unscopable members
        // through an HTML element's empty object).
        if (ObjectRef* parentPrototype = prototype->getPrototypeObject(state)) {
            ValueRef* inherited = parentPrototype->get(state, vm->unscopablesSymbol());
            if (inherited->isObject())
                unscopables->setPrototype(state, inherited);
        }
        // A with statement skips a name whose entry here is truthy, and the lookup goes on to the
        // enclosing scope.
        for (size_t i = 0; i < descriptor->unscopableCount; ++i)
            unscopables->defineDataProperty(
                state, asciiKey(descriptor->unscopables[i]), ValueRef::createBoolean(true), true, true, true);
        prototype->defineDataProperty(state, vm->unscopablesSymbol(), unscopables, false, false, true);
    }
    if (descriptor->iterable) {
        // The order is a contract with the descriptor: iterable points to four callbacks, and
        // index i must implement names[i].
        static const char* const names[] = { "entries", "keys", "values", "forEach" };
        // Chooses what for...of walks: index 0 (entries) for a pair iterable, index 2 (values) for
        // the rest.
        const size_t defaultIterator = (descriptor->flags & InterfaceFlagPairIterable) ? 0 : 2;
        FunctionObjectRef* iterator = nullptr;
        for (size_t i = 0; i < 4; ++i) {
            FunctionObjectRef* function = createFunction(state, names[i], descriptor->iterable[i], i == 3 ? 1 : 0);
            prototype->defineDataProperty(state, asciiKey(names[i]), function, true, true, true);
            if (i == defaultIterator)
                iterator = function;
        }
        // Symbol.iterator holds the same function object as entries or values, not a second one,
        // so comparing the two with === gives true.
        prototype->defineDataProperty(state, vm->iteratorSymbol(), iterator, true, true, true);
    }
    // Constants go on both objects, so they can be read from the interface object and from an
    // instance. They are enumerable but cannot be written or reconfigured.
    for (ObjectRef* target : { static_cast<ObjectRef*>(prototype), static_cast<ObjectRef*>(interfaceObject) }) {
        for (size_t i = 0; i < descriptor->constantCount; ++i) {
            int64_t value = descriptor->constants[i].value;
            // Constants may run from the lowest int32 to the highest uint32. 4294967295 is above
            // INT32_MAX and takes the unsigned path, keeping its value; a cast to int32_t would
            // turn it into -1. A value such as -1 or 8 takes the signed path.
            ValueRef* number = value > INT32_MAX ? ValueRef::createUint32(static_cast<uint32_t>(value))
                                                 : ValueRef::createInt32(static_cast<int32_t>(value));
            target->defineDataProperty(state, asciiKey(descriptor->constants[i].name), number, false, true, false);
        }
    }
    // The window's members live on the global object itself.
    if (descriptor->flags & InterfaceFlagGlobal)
        return interfaceObject;
    // Unforgeable attributes are left out here because they must be own properties of each
    // wrapper; unforgeableMembersOf collects them.
    for (size_t i = 0; i < descriptor->attributeCount; ++i) {
        if (!descriptor->attributes[i].unforgeable)
            defineAttribute(state, prototype, descriptor->attributes[i], accessorEnumerableConfigurable);
    }
    defineOperations(state, prototype, interfaceObject, descriptor);
    return interfaceObject;
}

// The one place that fills interfaceObject in the cache. A failed build stores nothing and returns
// null, so a later call tries again. It may be called while another interface is being built,
// which is how parents are resolved.
FunctionObjectRef* KestroneBindingInstance::interfaceObject(unsigned number)
{
    if (number >= webInterfaceCount)
        return nullptr;
    // The cache is a fixed array, so this reference stays valid while the build below re-enters
    // this method and fills other entries.
    InterfaceObjectCacheEntry& entry = m_interfaceCache[number];
    if (entry.interfaceObject)
        return entry.interfaceObject;
    const InterfaceDescriptor* descriptor = interfaceDescriptor(number);
    if (!descriptor)
        return nullptr;
    Evaluator::EvaluatorResult result = Evaluator::execute(m_context, buildInterfaceObject, this, descriptor);
    // The stack trace is not used here, so its memory is released at once instead of waiting for a
    // collection.
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    if (!result.isSuccessful())
        return nullptr;
    // A parent built while this one was being built may have filled nothing
    // here; only the first result counts.
    if (!entry.interfaceObject) {
        // Both fields start out as the same object. They part only when a script assigns to the
        // global: wrappers keep using interfaceObject, while reads of the global follow
        // globalValue.
        entry.interfaceObject = result.result->asFunctionObject();
        entry.globalValue = entry.interfaceObject;
    }
    return entry.interfaceObject;
}

// Defines the accessors without building any interface object, so the cost of each interface is
// paid on first use.
void KestroneBindingInstance::installInterfaceGlobals(ExecutionStateRef* state)
{
    // One block holds all the records, so the single pointer in m_lazyGlobals keeps every one of
    // them alive. The engine is given addresses inside the block, so it must not be moved or freed
    // while the global object is in use.
    auto* records = static_cast<LazyGlobal*>(GC_MALLOC(sizeof(LazyGlobal) * windowGlobalCount));
    m_lazyGlobals = records;
    Kestrone::GlobalObjectRef* global = state->context()->globalObject();
    for (unsigned i = 0; i < windowGlobalCount; ++i) {
        LazyGlobal& record = records[i];
        record.data = { true, false, true, lazyGlobalGetter, lazyGlobalSetter };
        record.instance = this;
        record.number = windowGlobalInterfaces[i];
        // The descriptor is used without a null check, so every number in windowGlobalInterfaces
        // must belong to an interface that has one. The getter relies on the same rule.
        global->defineNativeDataAccessorProperty(
            state, asciiKey(interfaceDescriptor(record.number)->name), &record.data);
    }
}

// Handles only the members this descriptor lists and does not climb to its parent. The interface
// object is fetched first because static operations go on it; if it cannot be built, nothing is
// defined on the target.
void KestroneBindingInstance::defineGlobalMembers(ExecutionStateRef* state, ObjectRef* target, unsigned number)
{
    const InterfaceDescriptor* descriptor = interfaceDescriptor(number);
    FunctionObjectRef* object = interfaceObject(number);
    if (!descriptor || !object)
        return;
    // The unforgeable members come last and stay.
    for (size_t i = 0; i < descriptor->attributeCount; ++i) {
        if (!descriptor->attributes[i].unforgeable)
            defineAttribute(state, target, descriptor->attributes[i], accessorEnumerableConfigurable);
    }
    defineOperations(state, target, object, descriptor);
    for (size_t i = 0; i < descriptor->attributeCount; ++i) {
        if (descriptor->attributes[i].unforgeable)
            defineAttribute(state, target, descriptor->attributes[i], accessorEnumerableNotConfigurable);
    }
}

const KestroneBindingInstance::UnforgeableMembers* KestroneBindingInstance::unforgeableMembersOf(
    ExecutionStateRef* state, KestroneBindingInstance* instance, const InterfaceDescriptor* descriptor)
{
    // The descriptor's number indexes the cache without a range check, so it must be below
    // webInterfaceCount. The reference survives the recursion below, which writes only to the
    // ancestors' entries.
    const UnforgeableMembers*& cached
        = instance->m_interfaceCache[static_cast<unsigned>(descriptor->number)].unforgeableMembers;
    if (cached)
        return cached;
    // The interface's attributes, then its operations, then the members of
    // its parent's list: an inherited accessor (an event's isTrusted) is the
    // one of the interface that declares it.
    const InterfaceDescriptor* parent
        = descriptor->parent >= 0 ? interfaceDescriptor(static_cast<unsigned>(descriptor->parent)) : nullptr;
    const UnforgeableMembers* inherited = parent ? unforgeableMembersOf(state, instance, parent) : nullptr;
    // This count sizes the allocation, so it must cover everything the fill loops store. The
    // struct already contains one member: a count of 3 adds room for 2 more, and a count of 0 adds
    // none, where a bare count - 1 would wrap around to a huge size.
    size_t count = inherited ? inherited->count : 0;
    for (size_t i = 0; i < descriptor->attributeCount; ++i)
        count += descriptor->attributes[i].unforgeable;
    for (size_t i = 0; i < descriptor->operationCount; ++i)
        count += descriptor->operations[i].unforgeable;
    // Collected memory that the cache entry keeps: the collector sees the
    // names and functions through it.
    auto* members = static_cast<UnforgeableMembers*>(
        GC_MALLOC(sizeof(UnforgeableMembers) + (count ? count - 1 : 0) * sizeof(UnforgeableMember)));
    Kestrone::ContextRef* context = state->context();
    Kestrone::AtomicStringRef* empty = Kestrone::AtomicStringRef::emptyAtomicString();
    size_t filled = 0;
    for (size_t i = 0; i < descriptor->attributeCount; ++i) {
        const InterfaceAttribute& attribute = descriptor->attributes[i];
        if (!attribute.unforgeable)
            continue;
        UnforgeableMember& member = members->members[filled++];
        member.name = Kestrone::AtomicStringRef::create(context, attribute.name)->string();
        member.accessor = {
            createFunction(state, empty, attribute.getter, 0),
            attribute.setter ? createFunction(state, empty, attribute.setter, 1) : nullptr,
            accessorEnumerableNotConfigurable,
        };
        // A null operation marks the member as an attribute; createWrapperObject tests this field
        // to decide which kind of property to define.
        member.operation = nullptr;
    }
    for (size_t i = 0; i < descriptor->operationCount; ++i) {
        const InterfaceOperation& operation = descriptor->operations[i];
        if (!operation.unforgeable)
            continue;
        UnforgeableMember& member = members->members[filled++];
        member.name = Kestrone::AtomicStringRef::create(context, operation.name)->string();
        member.accessor = {};
        // Only the address is kept, so the descriptor's operation table must outlive the cache.
        member.operation = &operation;
    }
    // Copies the parent's entries together with their function pointers. With one own member and
    // two inherited ones, the own member takes slot 0, the inherited ones take slots 1 and 2, and
    // filled ends at 3.
    for (size_t i = 0; inherited && i < inherited->count; ++i)
        members->members[filled++] = inherited->members[i];
    members->count = filled;
    // Stored only once the list is complete, so an exception while creating a function leaves the
    // entry null and the next wrapper starts over. An empty list is stored too, which spares
    // interfaces without such members the repeated walk.
    cached = members;
    return members;
}

// Runs inside the evaluator started by createWrapper. Without a descriptor the result is an
// ordinary object that carries only the holder. An interface with its own property lookup gets an
// object whose property operations go through the descriptor's callbacks.
ValueRef* KestroneBindingInstance::createWrapperObject(
    ExecutionStateRef* state, KestroneBindingInstance* instance, ScriptWrappable* holder,
    const InterfaceDescriptor* descriptor)
{
    // The generated lookups leave every name found on the prototype chain to
    // it (an index aside), so reads of those names may be cached.
    ObjectRef* wrapper = descriptor && descriptor->getOwnProperty
        ? Kestrone::ExposableObjectRef::create(state, descriptor->getOwnProperty, descriptor->defineOwnProperty,
            descriptor->enumeration, descriptor->deleteOwnProperty, true)
        : ObjectRef::create(state);
    // The link from the script object back to its native holder. It is set before any property is
    // defined, since on a wrapper with callbacks such a definition may already reach them.
    wrapper->setExtraData(holder);
    FunctionObjectRef* interfaceObject
        = descriptor ? instance->interfaceObject(static_cast<unsigned>(descriptor->number)) : nullptr;
    if (interfaceObject) {
        // Caching is sound because buildInterfaceObject made "prototype" neither writable nor
        // configurable, so every later wrapper would read the same value.
        ValueRef*& prototype = instance->m_interfaceCache[static_cast<unsigned>(descriptor->number)].wrapperPrototype;
        if (!prototype)
            prototype = interfaceObject->getFunctionPrototype(state);
        wrapper->setOrdinaryPrototype(state, prototype);
    }
    if (descriptor) {
        const UnforgeableMembers* unforgeables = unforgeableMembersOf(state, instance, descriptor);
        for (size_t i = 0; i < unforgeables->count; ++i) {
            const UnforgeableMember& member = unforgeables->members[i];
            if (const InterfaceOperation* operation = member.operation) {
                // The function is new for each wrapper, so the same operation taken from two
                // wrappers compares unequal. The property is enumerable, but a script can neither
                // overwrite nor delete it.
                wrapper->defineDataProperty(state, member.name,
                    createFunction(state, operation->name, operation->function, operation->length, operation->isStrict),
                    false, true, false);
            } else {
                // The getter and setter come from the shared list, so this costs one property
                // definition per wrapper and creates no functions.
                wrapper->defineAccessorProperty(state, member.name, member.accessor);
            }
        }
    }
    return wrapper;
}

// Gives null when creating the wrapper threw, for example while defining a member, so callers have
// to allow for a missing wrapper. The exception itself is dropped and not reported.
ObjectRef* KestroneBindingInstance::createWrapper(ScriptWrappable* holder, WebInterface interface)
{
    const InterfaceDescriptor* descriptor = interfaceDescriptor(static_cast<unsigned>(interface));
    Evaluator::EvaluatorResult result = Evaluator::execute(m_context, createWrapperObject, this, holder, descriptor);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    return result.isSuccessful() ? result.result->asObject() : nullptr;
}

} // namespace Quendril
