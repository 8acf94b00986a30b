/*
 * Builds a realm and hands out the parts of it that the object model asks for later. The
 * constructor copies the VM's shared structures, then makes the global object and fills it with
 * builtins. Exceptions go to the sandbox that the VM currently has, so code that may throw has to
 * run inside one. Global-name records and some prototypes are made on first request and then kept,
 * so later callers get the same object.
 */
#include "runtime/Context.h"

#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/SandBox.h"
#include "runtime/StaticStrings.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StringObject.h"
#include "runtime/builtins/BuiltinGlobalFunctions.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <gc/gc_typed.h>
#include <cstdlib>
#include <new>

namespace Kestrone {

std::atomic<size_t> Context::s_madeCount { 0 };

// The null prototype fields mean "not made yet", and the accessors test for that.
Context::Context(VMInstance* instance)
    : m_instance(instance)
    , m_staticStrings(&instance->staticStrings())
    , m_toStringRecursionList(&instance->toStringRecursionList())
    , m_defaultStructureForObject(instance->rootStructure())
    , m_defaultStructureForStringObject(instance->stringObjectStructure())
    , m_objectPrototype(nullptr)
    , m_stringPrototype(nullptr)
    , m_symbolPrototype(nullptr)
    , m_stringIteratorPrototype(nullptr)
{
    // The map is built in collected memory because a plain heap block would not be scanned, and
    // the records it points to could be freed.
    void* memory = GC_MALLOC(sizeof(GlobalVariableCacheMap));
    KESTRONE_RELEASE_ASSERT(memory);
    m_globalVariableCache = new (memory) GlobalVariableCacheMap();
    m_globalVariableCache->max_load_factor(0.5f);

    // Counted before any state of this realm exists, so code run while a second realm is being set
    // up already sees a count of two.
    s_madeCount.fetch_add(1, std::memory_order_relaxed);
    ExecutionState state(this);
    // The field stays null until the GlobalObject constructor returns. Builtins are installed by a
    // separate call so that they can reach the global object through the context.
    m_globalObject = new GlobalObject(state);
    m_globalThisValue = m_globalObject;
    m_globalObject->initializeBuiltins(state);
    installGlobalFunctions(state, m_globalObject);
}

void Context::throwException(ExecutionState& state, const Value& value)
{
    if (SandBox* sandBox = m_instance->currentSandBox())
        sandBox->throwException(state, value);
    logError("there is no sandbox but exception occurred");
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void Context::recordException(ExecutionState& state, const Value& value)
{
    if (SandBox* sandBox = m_instance->currentSandBox())
        return sandBox->recordException(state, value);
    logError("there is no sandbox but exception occurred");
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void Context::setGlobalThisValue(Object* object)
{
    m_globalThisValue = object;
    // Defining the property may throw, and a throw with no sandbox stops the process.
    SandBox sandBox(this);
    sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            Context* context = state.context();
            // Only the value is given, so an existing globalThis keeps its attributes.
            context->globalObject()->defineOwnProperty(state, ObjectPropertyName(context->staticStrings().globalThis),
                ObjectPropertyDescriptor(Value(static_cast<Object*>(data)), 0));
            return Value();
        },
        object);
}

// Hash and equality use the address, so the name must be the atomic string: an equal string at
// another address would get its own record. Records are allocated apart from the map, so a rehash
// leaves the addresses held by byte code valid.
GlobalVariableCacheRecord* Context::findOrCreateGlobalVariableCache(String* atomicName)
{
    auto found = m_globalVariableCache->find(atomicName);
    if (found != m_globalVariableCache->end())
        return found->second;
    // The name, the structures and the slot word are traced. A structure
    // must stay alive while the record compares against it: once freed, its
    // address could come back as another structure of the global object and
    // make a stale slot look valid.
    static GC_descr descriptor = [] {
        // One bit per word of the record: word 0 (lexicalIndex) and words 5 and 6 (accessorSlot,
        // accessorLexicalCount) are plain numbers and stay unmarked.
        GC_word bitmap[1] = { 0 };
        GC_set_bit(bitmap, 1);
        GC_set_bit(bitmap, 2);
        GC_set_bit(bitmap, 3);
        GC_set_bit(bitmap, 4);
        return GC_make_descriptor(bitmap, sizeof(GlobalVariableCacheRecord) / sizeof(GC_word));
    }();
    auto* record = static_cast<GlobalVariableCacheRecord*>(
        GC_malloc_explicitly_typed(sizeof(GlobalVariableCacheRecord), descriptor));
    KESTRONE_RELEASE_ASSERT(record);
    *record = GlobalVariableCacheRecord { ~size_t(0), atomicName, nullptr, nullptr, nullptr, 0, 0 };
    m_globalVariableCache->insert({ atomicName, record });
    return record;
}

Object* Context::objectPrototype(ExecutionState& state)
{
    if (!m_objectPrototype)
        m_objectPrototype = ObjectPrototypeObject::createImmutablePrototypeObject(state);
    return m_objectPrototype;
}

void Context::installString()
{
    // Fails if a string prototype is requested while the global object is still being constructed.
    KESTRONE_RELEASE_ASSERT(m_globalObject);
    // In this realm, whichever realm's code asked first.
    ExecutionState state(this);
    m_globalObject->installString(state);
}

Object* Context::symbolPrototype(ExecutionState& state)
{
    if (!m_symbolPrototype) {
        auto* prototype = new PrototypeObject(state, objectPrototype(state));
        prototype->convertToNonTransitionStructure(state);
        m_symbolPrototype = prototype;
    }
    return m_symbolPrototype;
}

} // namespace Kestrone
