#include "runtime/ScriptFunctionObject.h"
#include "runtime/VMInstance.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/Compiler.h"
#include "heap/ObjectMarking.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/AsyncGeneratorObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/ExecutionPauser.h"
#include "runtime/FrameFunctionEnvironmentRecord.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/GeneratorObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/PromiseObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectStructure.h"
#include "runtime/PlainCallFrame.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include "kestrone/HeapStress.h"

#include <algorithm>
#include <gc.h>
#include <new>
#include <typeinfo>

namespace Kestrone {

namespace {

bool isConstructorCode(const CodeBlockInfo* info)
{
    // One test of the flags' words (they are bits of the same record).
    return !(info->isArrowFunctionExpression | info->isMethod | info->isGenerator | info->isAsync
        | info->isClassMethod | info->isClassStaticMethod);
}

constexpr size_t prototypeSlot = ScriptFunctionObject::prototypePropertySlot;

// The values of a remembered structure: "length", "name" and, for a
// constructor, "prototype" (its object made when first read).
inline __attribute__((always_inline)) void fillRememberedValues(
    StoredValue* values, const CodeBlockInfo* codeBlock, bool constructor)
{
    values[0] = StoredValue(Value(static_cast<int32_t>(codeBlock->functionLength)));
    values[1] = StoredValue(Value(codeBlock->nameValue().string()));
    if (constructor)
        values[prototypeSlot] = StoredValue(Value(Value::EmptyValue));
}

Value readPrototype(ExecutionState& state, Object* holder, const Value& receiver, const StoredValue& slot);
bool writePrototype(
    ExecutionState& state, Object* holder, const Value& receiver, StoredValue& slot, const Value& value);

// A constructor's "prototype" is a writable, non-enumerable, non-configurable
// data property to scripts. Most functions of a loaded library never have
// theirs read, so its object is made on the first read: until then the slot
// holds the empty value. (A redefinition that changes the attributes makes
// a record of its own with the same getter and setter.)
NativeAccessorPropertyData prototypeAccessorData
    = { NativeAccessorPropertyData::writable, readPrototype, writePrototype };

// The index of the own "prototype" property of a constructor (the fixed slot
// unless "length" or "name" was deleted).
size_t prototypeIndex(ExecutionState& state, Object* function)
{
    const AtomicString& name = state.context()->staticStrings().prototype;
    ObjectStructure* structure = function->structure();
    if (structure->propertyCount() > prototypeSlot) {
        const StructureEntry& entry = structure->propertyAt(prototypeSlot);
        if (entry.key.isAtom() && entry.key.string() == name.string())
            return prototypeSlot;
    }
    ObjectStructure::FindResult found = structure->findProperty(ObjectPropertyName(name).toStructureKey(state));
    KESTRONE_RELEASE_ASSERT(found.found());
    return found.index;
}

Value readPrototype(ExecutionState& state, Object* holder, const Value&, const StoredValue& slot)
{
    auto* function = static_cast<ScriptFunctionObject*>(holder);
    if (!slot.toValue().isEmpty()) {
        function->settlePrototype();
        return slot.toValue();
    }
    return function->materializePrototype(state, prototypeIndex(state, holder));
}

bool writePrototype(ExecutionState&, Object* holder, const Value&, StoredValue& slot, const Value& value)
{
    slot.set(value);
    static_cast<ScriptFunctionObject*>(holder)->settlePrototype();
    return true;
}

} // namespace

const void* ScriptFunctionObject::readClassTag()
{
    ScriptFunctionObject probe(ClassTagOnly);
    probe.m_structure = nullptr;
    probe.m_prototypeOrRareData = nullptr;
    probe.m_values = nullptr;
    return *reinterpret_cast<const void* const*>(&probe);
}

const void* const ScriptFunctionObject::s_classTag = ScriptFunctionObject::readClassTag();

static_assert(sizeof(ScriptFunctionObject) <= 56, "a plain closure and its three values take 80 bytes");

size_t ScriptFunctionObject::rememberedValueCount(Context* context, const CodeBlockInfo* codeBlock, bool constructor)
{
    // Not generators: their "prototype" is set up differently.
    if (codeBlock->isGenerator)
        return 0;
    Context::FunctionStructures& known = context->functionStructures();
    if (constructor)
        return known.constructor ? 3 : 0;
    return known.plain ? 2 : 0;
}

inline __attribute__((always_inline)) ScriptFunctionObject* ScriptFunctionObject::makeInFrame(
    ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& lexicalThis)
{
    Context* context = state.context();
    ObjectStructure* constructorShape = context->functionStructures().constructor;
    Object* functionPrototype = context->globalObject()->functionPrototypeIfMade();
    if (__builtin_expect(!constructorShape || !functionPrototype || !isConstructorCode(codeBlock), 0))
        return makeSlowly(state, codeBlock, outer, lexicalThis);
    // The closure nearly every function expression makes (a loop's
    // callback): the fields and the three values of the remembered
    // structure written straight into one block, as makeSlowly leaves them.
    HeapStress::countAllocation();
    void* memory = ObjectMarking::allocateFromList(sizeof(ScriptFunctionObject) + 3 * sizeof(StoredValue));
    KESTRONE_RELEASE_ASSERT(memory);
    auto* values = reinterpret_cast<StoredValue*>(static_cast<char*>(memory) + sizeof(ScriptFunctionObject));
    fillRememberedValues(values, codeBlock, true);
    return new (memory) ScriptFunctionObject(codeBlock, outer, constructorShape, functionPrototype, values);
}

ScriptFunctionObject* ScriptFunctionObject::make(
    ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& lexicalThis)
{
    return makeInFrame(state, codeBlock, outer, lexicalThis);
}

ScriptFunctionObject* ScriptFunctionObject::makeSlowly(
    ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& lexicalThis)
{
    bool constructor = isConstructorCode(codeBlock);
    size_t count = rememberedValueCount(state.context(), codeBlock, constructor);
    size_t thisRoom = codeBlock->isArrowFunctionExpression ? sizeof(Value) : 0;
    HeapStress::countAllocation();
    void* memory = ObjectMarking::allocate(sizeof(ScriptFunctionObject) + thisRoom + count * sizeof(StoredValue));
    KESTRONE_RELEASE_ASSERT(memory);
    char* fieldsEnd = static_cast<char*>(memory) + sizeof(ScriptFunctionObject);
    if (thisRoom)
        new (fieldsEnd) Value(lexicalThis);
    auto* values = count ? reinterpret_cast<StoredValue*>(fieldsEnd + thisRoom) : nullptr;
    return new (memory) ScriptFunctionObject(state, codeBlock, outer, values, constructor);
}

const char* ScriptFunctionObject::blockValuesPlace(const Object* closure)
{
    auto* function = static_cast<const ScriptFunctionObject*>(closure);
    return reinterpret_cast<const char*>(closure) + sizeof(ScriptFunctionObject)
        + (function->m_codeBlock->isArrowFunctionExpression ? sizeof(Value) : 0);
}

ScriptFunctionObject::ScriptFunctionObject(ExecutionState& state, CodeBlockInfo* codeBlock,
    LexicalEnvironment* outer, StoredValue* blockValues, bool constructor)
    : Object(state, functionPrototypeOfKind(state, codeBlock))
    , m_codeBlock(codeBlock)
    , m_outer(outer)
{
    Context* context = state.context();
    Context::FunctionStructures& known = context->functionStructures();
    ObjectStructure*& shape = constructor ? known.constructor : known.plain;
    if (blockValues) {
        // The same properties with the same attributes as the way below,
        // in the remembered structures.
        fillRememberedValues(blockValues, codeBlock, constructor);
        adoptLiteralProperties(shape, blockValues);
        return;
    }
    // Not generators: their "prototype" is set up differently below.
    bool remembered = !codeBlock->isGenerator;
    StaticStrings& strings = context->staticStrings();
    const uint32_t fixed = ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
        | ObjectPropertyDescriptor::ConfigurablePresent;
    directDefineOwnProperty(state, ObjectPropertyName(strings.length),
        ObjectPropertyDescriptor(Value(static_cast<int32_t>(codeBlock->functionLength)), fixed));
    directDefineOwnProperty(
        state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(codeBlock->nameValue().string()), fixed));
    if (constructor) {
        // "prototype": its object is made when first read.
        ObjectStructure::noteObjectChange(m_structure);
        m_structure = m_structure->addProperty(
            ObjectPropertyName(strings.prototype).toStructureKey(state), StructureAttributes(&prototypeAccessorData));
        appendValue(Value(Value::EmptyValue));
        // Shared structures only (a private one may change in place).
        if (remembered && m_structure->isTransitionStructure())
            shape = m_structure;
    } else if (codeBlock->isGenerator) {
        // A generator function's "prototype" is the prototype of the
        // generators it makes; it has no "constructor".
        GlobalObject* global = state.context()->globalObject();
        auto* prototype = new Object(state,
            codeBlock->isAsync ? global->asyncGeneratorPrototype(state) : global->generatorPrototype(state));
        directDefineOwnProperty(state, ObjectPropertyName(strings.prototype),
            ObjectPropertyDescriptor(Value(prototype),
                ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                    | ObjectPropertyDescriptor::NonConfigurablePresent));
    } else if (remembered && m_structure->isTransitionStructure()) {
        shape = m_structure;
    }
}

Value ScriptFunctionObject::materializePrototype(ExecutionState&, size_t index)
{
    // A fresh object of the function's realm whose "constructor" is the
    // function.
    Context* context = m_codeBlock->context;
    ExecutionState realmState(context);
    ObjectStructure*& known = context->functionStructures().prototypeObject;
    Object* prototype;
    if (known) {
        // Its one value inside its own block (methods added later go to a
        // values array as usual).
        prototype = Object::createWithInlineValues(realmState, context->objectPrototype(realmState), 1);
        prototype->addPropertyWithStructure(known, 0, Value(this));
    } else {
        prototype = new Object(realmState);
        prototype->directDefineOwnProperty(realmState, ObjectPropertyName(context->staticStrings().constructor),
            ObjectPropertyDescriptor(Value(this),
                ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                    | ObjectPropertyDescriptor::ConfigurablePresent));
        // Shared structures only (a private one may change in place).
        if (prototype->structure()->isTransitionStructure())
            known = prototype->structure();
    }
    m_values[index] = StoredValue(Value(prototype));
    settlePrototype();
    return Value(prototype);
}

void ScriptFunctionObject::settlePrototype()
{
    Context::FunctionStructures& known = m_codeBlock->context->functionStructures();
    if (!known.constructor || m_structure != known.constructor)
        return;
    if (!known.settledConstructor) {
        // The remembered keys and attributes, "prototype" (the last) as
        // writable, non-enumerable, non-configurable data: the structure a
        // constructor got when its object was made with it.
        ObjectStructure* structure = m_codeBlock->context->defaultStructureForObject();
        size_t count = known.constructor->propertyCount();
        for (size_t i = 0; i + 1 < count; i++) {
            const StructureEntry& entry = known.constructor->propertyAt(i);
            structure = structure->addProperty(entry.key, entry.attributes);
        }
        StructureAttributes data = ObjectPropertyDescriptor(Value(),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::NonConfigurablePresent)
                                       .toObjectStructurePropertyDescriptor();
        structure = structure->addProperty(known.constructor->propertyAt(count - 1).key, data);
        // Shared structures only (a private one may change in place).
        if (!structure->isTransitionStructure())
            return;
        known.settledConstructor = structure;
    }
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = known.settledConstructor;
}

Object* ScriptFunctionObject::functionPrototypeOfKind(ExecutionState& state, CodeBlockInfo* codeBlock)
{
    GlobalObject* global = state.context()->globalObject();
    if (__builtin_expect(codeBlock->isGenerator || codeBlock->isAsync, 0)) {
        if (!codeBlock->isGenerator)
            return global->asyncFunctionPrototype(state);
        return codeBlock->isAsync ? global->asyncGeneratorFunctionPrototype(state)
                                  : global->generatorFunctionPrototype(state);
    }
    return global->functionPrototype(state);
}

Context* ScriptFunctionObject::getFunctionRealm(ExecutionState&)
{
    return m_codeBlock->context;
}

bool ScriptFunctionObject::isConstructor() const
{
    return isConstructorCode(m_codeBlock);
}

Value ScriptFunctionObject::prototypeProperty(ExecutionState& state)
{
    // Nearly every function keeps a shared structure of a transition chain
    // with "prototype" a plain value in its slot: read here without a
    // virtual call or a frame of its own (instanceof and `new` come here
    // for every test and construct). The type's identity is compared by the
    // address of its type information; another answer only means the
    // lookup below.
    ObjectStructure* own = structure();
    // A constructor whose prototype object was made (or set) has its realm's
    // settled structure: "prototype" a plain value in its slot.
    if (own == m_codeBlock->context->functionStructures().settledConstructor)
        return valueAt(prototypeSlot);
    if (__builtin_expect(&typeid(*own) == &typeid(ObjectStructureWithTransition), 1)) {
        auto* shared = static_cast<ObjectStructureWithTransition*>(own);
        if (shared->propertyCount() > prototypeSlot) {
            const StructureEntry& entry = shared->propertyList()[prototypeSlot];
            if (entry.key.isAtom() && entry.key.string() == state.context()->staticStrings().prototype.string()) {
                if (entry.attributes.word() == StructureAttributes(&prototypeAccessorData).word()) {
                    Value value = valueAt(prototypeSlot);
                    if (!value.isEmpty())
                        return value;
                } else if (entry.attributes.isInlineWord() && !entry.attributes.isAccessorPair()) {
                    return valueAt(prototypeSlot);
                }
            }
        }
    }
    return lookUpPrototypeProperty(state);
}

__attribute__((noinline)) Value ScriptFunctionObject::lookUpPrototypeProperty(ExecutionState& state)
{
    const AtomicString& prototypeName = state.context()->staticStrings().prototype;
    ObjectStructure* own = structure();
    // A deleted "length" or "name" moves it out of its slot. The entry list
    // is read once, and the key is compared as the atom itself (any other
    // key takes the lookup).
    const StructureEntry* entries = own->propertyList();
    if (entries && own->propertyCount() > prototypeSlot) {
        const StructureEntry& entry = entries[prototypeSlot];
        if (entry.key.isAtom() && entry.key.string() == prototypeName.string()) {
            if (entry.attributes.word() == StructureAttributes(&prototypeAccessorData).word()) {
                Value value = valueAt(prototypeSlot);
                return value.isEmpty() ? materializePrototype(state, prototypeSlot) : value;
            }
            if (entry.attributes.isInlineWord() && !entry.attributes.isAccessorPair())
                return valueAt(prototypeSlot);
        }
    }
    return get(state, ObjectPropertyName(prototypeName)).value(state, Value(this));
}

bool ScriptFunctionObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    // A new value for a "prototype" whose object was never made (as in
    // `F.prototype = {...}`): the redefinition would read the current value
    // first, making an object only to drop it. When the redefinition is one
    // the property accepts (no accessor, not made configurable or
    // enumerable), the slot takes the new value now.
    if (descriptor.isValuePresent() && !descriptor.isAccessorDescriptor()
        && !(descriptor.isConfigurablePresent() && descriptor.isConfigurable())
        && !(descriptor.isEnumerablePresent() && descriptor.isEnumerable()) && !name.isIndex()) {
        const AtomicString& prototypeName = state.context()->staticStrings().prototype;
        ObjectStructure::FindResult found = m_structure->findProperty(name.toStructureKey(state));
        if (found.found() && found.entry->key.isAtom() && found.entry->key.string() == prototypeName.string()
            && found.entry->attributes.word() == StructureAttributes(&prototypeAccessorData).word()
            && m_values[found.index].toValue().isEmpty())
            m_values[found.index] = StoredValue(descriptor.value());
    }
    return Object::defineOwnProperty(state, name, descriptor);
}

Object* ScriptFunctionObject::createConstructReceiver(ExecutionState& state, Object* target)
{
    Value prototype = target == this
        ? prototypeProperty(state)
        : target->get(state, ObjectPropertyName(state.context()->staticStrings().prototype)).value(state, Value(target));
    if (prototype.isObject()) {
        return Object::createWithInlineValues(
            state, static_cast<Object*>(prototype.asPointerValue()), m_codeBlock->constructedPropertyCount);
    }
    if (target == this)
        return new Object(state);
    // Object.prototype of new.target's realm (a revoked proxy throws).
    return new Object(state, target->getFunctionRealm(state)->globalObject()->objectPrototype());
}

Value ScriptFunctionObject::finishConstruct(Object* receiver, const Value& result)
{
    size_t count = receiver->valueCount();
    if (count > m_codeBlock->constructedPropertyCount)
        m_codeBlock->constructedPropertyCount = static_cast<uint8_t>(std::min<size_t>(count, 32));
    return result.isObject() ? result : Value(receiver);
}

Value ScriptFunctionObject::construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget)
{
    Object* target = newTarget ? newTarget : this;
    Object* receiver = createConstructReceiver(state, target);
    return finishConstruct(receiver, run(state, Value(receiver), argc, argv, target));
}

ScriptFunctionObject::ClassScope* ScriptFunctionObject::ensureClassScope()
{
    if (!m_classScope) {
        HeapStress::countAllocation();
        void* memory = GC_MALLOC(sizeof(ClassScope));
        KESTRONE_RELEASE_ASSERT(memory);
        m_classScope = new (memory) ClassScope { nullptr, nullptr };
    }
    return m_classScope;
}

void ScriptFunctionObject::setClassScope(Object* homeObject, Object* classKey)
{
    if (!m_classScope && !homeObject && !classKey)
        return;
    ClassScope* scope = ensureClassScope();
    scope->homeObject = homeObject;
    scope->classKey = classKey;
}

void ScriptFunctionObject::setHomeObject(Object* object)
{
    if (!m_classScope && !object)
        return;
    ensureClassScope()->homeObject = object;
}

String* ScriptFunctionObject::source() const
{
    for (CodeBlockInfo* info = m_codeBlock; info; info = info->parent) {
        if (Script* script = info->script())
            return script->sourceCode();
    }
    return nullptr;
}

ScriptFunctionObject* ScriptFunctionObject::create(
    ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& thisValue)
{
    Value lexicalThis = codeBlock->isArrowFunctionExpression ? thisValue : Value();
    // make in this frame: a loop's callback takes one call.
    if (!codeBlock->isFunctionExpression || codeBlock->functionName.string()->isEmpty() || !codeBlock->ownNameNeedsRecord())
        return makeInFrame(state, codeBlock, outer, lexicalThis);
    LexicalEnvironment* environment = DeclarativeEnvironmentRecord::createWithEnvironment(outer, 1);
    auto* function = make(state, codeBlock, environment, lexicalThis);
    static_cast<DeclarativeEnvironmentRecord*>(environment->record())
        ->defineFunctionName(codeBlock->functionName, Value(function));
    return function;
}

void ScriptFunctionObject::bindArgumentsObject(ExecutionState& state, InterpretedCodeBlock* code,
    DeclarativeEnvironmentRecord* record, Value* slots, size_t argc, Value* argv)
{
    CodeBlockInfo* info = m_codeBlock;
    AtomicString name = state.context()->staticStrings().arguments;
    // A parameter named "arguments" hides the object.
    for (AtomicString parameter : info->parameterNames) {
        if (parameter == name)
            return;
    }
    // Sloppy code with a simple parameter list ties the elements to the
    // parameters, which then live in the call's record.
    bool mapped = !info->isStrict && !info->hasNonSimpleParameterList;
    // Only an object that ties elements to parameters keeps the record (which
    // may live in the call's frame otherwise).
    EnvironmentRecord* tiedRecord = mapped && !info->parameterNames.empty() ? record : nullptr;
    Value object(ArgumentsObject::create(state, state.context()->objectPrototype(state), this,
        info->parameterNames.data(), info->parameterNames.size(), argc, argv, tiedRecord, mapped));
    int64_t slot = code->functionSlotOf(name);
    if (slot >= 0)
        slots[slot] = object;
    else
        record->defineValue(name, object);
}

Value ScriptFunctionObject::createArgumentsObject(ExecutionState& state, size_t argc, Value* argv)
{
    CodeBlockInfo* info = m_codeBlock;
    bool mapped = !info->isStrict && !info->hasNonSimpleParameterList;
    return Value(
        ArgumentsObject::create(state, state.context()->objectPrototype(state), this, nullptr, 0, argc, argv, nullptr, mapped));
}

Value ScriptFunctionObject::call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv)
{
    return run(state, thisValue, argc, argv, nullptr);
}

namespace {

const size_t frameRegisterCapacity = 48;
// At most this many bindings of a call's record go in its frame.
const size_t frameBindingCapacity = 8;

} // namespace

void ScriptFunctionObject::bindCall(ExecutionState& calleeState, InterpretedCodeBlock* code,
    FunctionEnvironmentRecord* record, LexicalEnvironment* environment, Value* slots, size_t argc, Value* argv)
{
    CodeBlockInfo* info = m_codeBlock;
    Context* context = calleeState.context();
    const GCVector<int64_t>& parameterSlots = code->parameterSlots();
    if (code->callBindsOnlySlots()) {
        size_t count = parameterSlots.size();
        for (size_t index = 0; index < count; index++)
            slots[parameterSlots[index]] = index < argc ? argv[index] : Value();
    } else {
        // The record is fresh: parameters and var names go in without a
        // search, unless a parameter name repeats (the last one wins).
        record->reserveBindings(code->recordBindingCount());
        bool parametersRepeat = code->parameterNamesRepeat();
        // Most such calls: a simple list of distinct names, then the vars.
        if (!info->hasNonSimpleParameterList && !parametersRepeat) {
            record->appendParametersAndVars(info->parameterNames.data(), parameterSlots.data(),
                info->parameterNames.size(), slots, argc, argv, code->varNames().data(), code->varNames().size());
        } else {
            for (size_t index = 0; index < info->parameterNames.size(); index++) {
                Value argument = index < argc ? argv[index] : Value();
                int64_t slot = parameterSlots[index];
                if (slot >= 0) {
                    slots[slot] = argument;
                    continue;
                }
                AtomicString name = info->parameterNames[index];
                if (info->hasNonSimpleParameterList)
                    // A list with defaults initialises its parameters in order in the
                    // code (a default reading a later parameter meets its dead zone).
                    record->appendDistinctBinding(name, Value(), false);
                else
                    record->defineValue(name, argument);
            }
            for (AtomicString name : code->varNames())
                record->appendDistinctBinding(name, Value(), true);
        }
        // Direct eval in the body (or in an arrow inside it) may name arguments too.
        if (code->callBindsArgumentsObject())
            bindArgumentsObject(calleeState, code, record, slots, argc, argv);
        for (const BlockLexicalSlot& lexical : code->topLexicalNames())
            record->createBinding(calleeState, lexical.name, false, !lexical.isConst, false, code);
        if (!code->declaresFunctions())
            return;
        for (CodeBlockInfo* child : info->children) {
            // Only function declarations take part below (expressions make
            // their functions where they are evaluated).
            if (!child->isFunctionDeclaration)
                continue;
            // A sloppy block function's var starts undefined (a name the call
            // already binds, "arguments" included, keeps its value).
            if (child->isVarScopedBlockFunction() && code->functionSlotOf(child->functionName) < 0
                && child->functionName != context->staticStrings().arguments
                && !record->hasBinding(calleeState, child->functionName).isFound())
                record->defineValue(child->functionName, Value());
            if (!child->isInstantiatedByEnclosingCode() || child->isInstantiatedAfterParameters())
                continue;
            auto* declared = make(calleeState, child, environment, Value());
            // Functions declared inside a class's code see its private names.
            if (Object* key = classKey())
                declared->setClassScope(nullptr, key);
            Value function(declared);
            int64_t slot = code->functionSlotOf(child->functionName);
            if (slot >= 0)
                slots[slot] = function;
            else
                record->defineValue(child->functionName, function);
        }
    }

}

namespace {

// Parameters straight into their variable slots (missing ones undefined).
__attribute__((always_inline)) inline void bindParameterSlots(
    const InterpretedCodeBlock* code, Value* slots, size_t argc, const Value* argv)
{
    const GCVector<int64_t>& parameterSlots = code->parameterSlots();
    size_t count = parameterSlots.size();
    const int64_t* parameterSlot = parameterSlots.data();
    for (size_t index = 0; index < count; index++)
        slots[parameterSlot[index]] = index < argc ? argv[index] : Value();
}

// Stores the receiver and the callee in their slots and runs the body; a
// caller that takes throws as values gets this call's throw the same way.
__attribute__((always_inline)) inline Value enterBody(ExecutionState& calleeState, ByteCodeBlock* block,
    Value* registers, Value* slots, const Value& receiver, ScriptFunctionObject* callee, bool givesThrows)
{
    slots[0] = receiver;
    slots[1] = Value(callee);
    if (givesThrows) {
        ByteCodeInterpreter::ThrowGiverScope giver(&calleeState);
        return ByteCodeInterpreter::interpret(&calleeState, block, block->code(), registers);
    }
    return ByteCodeInterpreter::interpret(&calleeState, block, block->code(), registers);
}

} // namespace

// The byte code a call of `code` may enter the short way: a plain call
// (see InterpretedCodeBlock::isPlainCall) whose register file fits in the
// frame and whose parameters take consecutive variable slots in their order
// (a repeated name does not); null otherwise. A derived class's constructor
// code of that shape takes the short way too: its call's record starts
// without a this value, which `super(...)` binds. The block learns where the
// parameters go, whether the code is strict and whether its function
// constructs.
// Room for a plain call's register file and what its set-up may write past
// it, in collected memory.
static Value* plainRegisterFile(ByteCodeBlock* block)
{
    void* memory = GC_MALLOC(sizeof(Value) * (block->totalRegisters() + 1 + ByteCodeBlock::plainFrameOverrun));
    KESTRONE_RELEASE_ASSERT(memory);
    return static_cast<Value*>(memory);
}

static ByteCodeBlock* plainCallBlockOf(InterpretedCodeBlock* code, const CodeBlockInfo* info)
{
    ByteCodeBlock* block = code->byteCodeBlock();
    block->setFlag(ByteCodeBlock::StrictCode, info->isStrict);
    block->setFlag(ByteCodeBlock::ConstructorCode, isConstructorCode(info));
    bool plain = code->isPlainCall()
        || (info->isDerivedClassConstructor && code->environmentStaysInFrame() && code->callBindsOnlySlots());
    if (!plain)
        return nullptr;
    const GCVector<int64_t>& parameterSlots = code->parameterSlots();
    size_t count = parameterSlots.size();
    int64_t first = count ? parameterSlots[0] : InterpretedCodeBlock::firstBlockSlot;
    if (first < static_cast<int64_t>(InterpretedCodeBlock::firstBlockSlot))
        return nullptr;
    for (size_t index = 0; index < count; index++) {
        if (parameterSlots[index] != first + static_cast<int64_t>(index))
            return nullptr;
    }
    block->setParameterSlots(static_cast<uint16_t>(first), static_cast<uint16_t>(count));
    if (block->hasFlag(ByteCodeBlock::ConstructorCode) && !info->isDerivedClassConstructor)
        block->noteFieldStoreCode();
    if (block->hasNestedRunRecords())
        block->setFlag(ByteCodeBlock::NeedsExtendedExecutionState, true);
    return block;
}

namespace {

// While the call runs the VM keeps the function's byte code.
struct ActiveFrame {
    ByteCodeBlock* block;
    explicit ActiveFrame(ByteCodeBlock* running)
        : block(running)
    {
        block->enterFrame();
    }
    ~ActiveFrame() { block->leaveFrame(); }
};

} // namespace

Value ScriptFunctionObject::run(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
{
    // Whether the caller's run takes this call's throw as a value (only a
    // plain call of this function hands its state over).
    bool givesThrows = ByteCodeInterpreter::s_throwTaker == &state;
    ByteCodeInterpreter::s_throwTaker = nullptr;
    checkStackLimit(state);
    ExecutionBudget::spend();
    // The function runs in its own realm, whoever calls it (a frame's
    // function called from its parent sees the frame's globals).
    Context* context = m_codeBlock->context;
    CodeBlockInfo* info = m_codeBlock;
    // A small register file lives in this frame (the collector scans the
    // native stack); a large one is collected memory, so deep recursion does
    // not eat the stack faster than the depth check expects. So do the
    // call's record and environment when nothing can keep them past the call.
    // The registers have the room a plain call's set-up may write past them.
    alignas(Value) unsigned char
        frameRegisters[sizeof(Value) * (frameRegisterCapacity + 1 + ByteCodeBlock::plainFrameOverrun)];
    alignas(FrameFunctionEnvironmentRecord) unsigned char frameRecord[sizeof(FrameFunctionEnvironmentRecord)];
    alignas(LexicalEnvironment) unsigned char frameEnvironment[sizeof(LexicalEnvironment)];

    // A function or arrow expression called where it is made (`(function () {})()`)
    // runs once in most programs: when its first call ends, its code leaves
    // the record and the VM's byte-code total as a script's top level does,
    // unless something still needs it (a frame, a template object). A later
    // call compiles it again, and keeps that code as any other.
    struct FirstCallRelease {
        ByteCodeBlock* block;
        VMInstance* instance;
        ~FirstCallRelease()
        {
            if (block && block->isReleasable()) {
                block->release();
                block->uncountFrom(instance);
            }
        }
    } firstCallRelease { nullptr, context->vmInstance() };

    // Most calls: the frame of a plain call, set up in one straight line
    // from the function's record and its block's first words.
    ByteCodeBlock* plainBlock = info->plainCallBlock;
    if (__builtin_expect(!plainBlock && !info->compiled, 0)) {
        if (__builtin_expect(context->vmInstance()->wantsByteCodeCollection(), 0))
            context->vmInstance()->collectForByteCode();
        InterpretedCodeBlock* compiled
            = Compiler::compileOrThrow(state, CompileRequest::functionBody(source(), info)).functionCode;
        info->compiled = compiled;
        info->plainCallBlock = plainBlock = plainCallBlockOf(compiled, info);
        if (info->isImmediatelyInvoked && !info->isGenerator && !info->isAsync)
            firstCallRelease.block = compiled->byteCodeBlock();
        info->isImmediatelyInvoked = false;
    }
    if (__builtin_expect(plainBlock != nullptr, 1)) {
        ActiveFrame activeFrame(plainBlock);
        Value* registers = reinterpret_cast<Value*>(frameRegisters);
        // A larger file is collected memory here (the interpreter's own
        // frames, which most such calls take, hold any size).
        if (__builtin_expect(plainBlock->totalRegisters() > frameRegisterCapacity, 0))
            registers = plainRegisterFile(plainBlock);
        PlainCallFrame frame;
        LexicalEnvironment* environment = frame.setUp(
            state, this, plainBlock, thisValue, argc, argv, newTarget, registers, !info->isDerivedClassConstructor);
        Value* slots = registers + plainBlock->requiredOperandRegisters();
        bool strict = plainBlock->hasFlag(ByteCodeBlock::StrictCode);
        // Code without try, with or blocks with records of their own needs
        // no completion slots: the state is the six words of every state.
        if (plainBlock->hasFlag(ByteCodeBlock::NeedsExtendedExecutionState)) {
            ExtendedExecutionState calleeState(context, environment, &state, argc, argv, strict);
            return enterBody(calleeState, plainBlock, registers, slots, slots[0], this, givesThrows);
        }
        ExecutionState calleeState = ExecutionState::forScriptCall(context, environment, &state, argc, argv, strict);
        return enterBody(calleeState, plainBlock, registers, slots, slots[0], this, givesThrows);
    }

    InterpretedCodeBlock* code = info->compiled;
    ByteCodeBlock* block = code->byteCodeBlock();
    ActiveFrame activeFrame(block);

    if (__builtin_expect(info->isGenerator || info->isAsync, 0))
        return runSuspendable(state, code, thisValue, argc, argv);

    // The call's bindings: parameters (missing ones undefined, a repeated
    // name the last one), var names, body-level lexical names in their dead
    // zone, then the function declarations of the body; names no closure
    // captures sit in variable slots of the register file instead.
    Value* registers;
    bool registersInFrame = block->totalRegisters() <= frameRegisterCapacity;
    if (registersInFrame) {
        registers = reinterpret_cast<Value*>(frameRegisters);
        block->fillFrameRegisterFile(registers);
    } else {
        registers = Script::createRegisterFile(block, Value());
    }
    Value* slots = registers + block->requiredOperandRegisters();
    Value receiver = thisValue;
    // Field initialisers and static blocks are arrows in form only: they run
    // with the instance or the class as this.
    if (info->isArrowFunctionExpression && !info->isClassFieldInitializer && !info->isClassStaticBlock)
        receiver = lexicalThis();
    else if (!info->isStrict && thisValue.isUndefinedOrNull())
        receiver = Value(context->globalThisValue());
    else if (!info->isStrict && !thisValue.isObject())
        // Sloppy code sees a primitive this through its wrapper object.
        receiver = Value(thisValue.toObject(state));
    // The call's record and environment: in this frame when nothing can keep
    // them past the call (the collector scans it like the register file).
    FunctionEnvironmentRecord* record;
    LexicalEnvironment* environment;
    bool thisBound = !info->isDerivedClassConstructor;
    // Its bindings go in the frame's registers past the file and the slot
    // after it when they leave room (parameters kept by name beside an
    // arguments object read without being made, the arguments object
    // itself): most such calls then allocate nothing for their record.
    size_t frameBindings = 0;
    if (!code->callBindsOnlySlots() && registersInFrame) {
        size_t used = (block->totalRegisters() + 1) * sizeof(Value);
        size_t room = std::min(sizeof(frameRegisters) - used, frameBindingCapacity * DeclarativeEnvironmentRecord::bindingBytes());
        frameBindings = room / DeclarativeEnvironmentRecord::bindingBytes();
    }
    // Code that makes closures on some paths only starts the same way when
    // all its bindings fit there: its record moves to collected memory when
    // the first closure is made.
    FrameFunctionEnvironmentRecord* movable = nullptr;
    bool moves = code->environmentMovesOnClosure() && code->recordBindingCount() <= frameBindings;
    if (code->environmentStaysInFrame() || moves) {
        if (moves)
            record = movable = ::new (frameRecord) FrameFunctionEnvironmentRecord(this, receiver, newTarget);
        else
            record = ::new (frameRecord) FunctionEnvironmentRecord(this, receiver, newTarget, thisBound);
        environment = ::new (frameEnvironment) LexicalEnvironment(record, m_outer);
        if (frameBindings)
            record->startBindingsInFrame(frameRegisters + (block->totalRegisters() + 1) * sizeof(Value), frameBindings);
    } else {
        environment = FunctionEnvironmentRecord::createWithEnvironment(
            this, receiver, newTarget, thisBound, m_outer, code->callBindsOnlySlots() ? 0 : code->recordBindingCount());
        record = static_cast<FunctionEnvironmentRecord*>(environment->record());
    }
    // The extended state carries the completion slots of try statements.
    ExtendedExecutionState calleeState(context, environment, &state, argc, argv, info->isStrict);
    if (code->callBindsOnlySlots()) {
        // Most calls: parameters straight into their slots, here rather than
        // through bindCall (whose frame costs more than this loop).
        bindParameterSlots(code, slots, argc, argv);
    } else {
        bindCall(calleeState, code, record, environment, slots, argc, argv);
    }
    Value result = enterBody(calleeState, block, registers, slots, receiver, this, givesThrows);
    if (movable && !movable->moved())
        code->noteRecordStayed();
    // A collected register file is this call's alone, as a frame's is: once
    // the body returns nothing reads it, so it goes back to the collector at
    // once rather than counting towards the next collection (a call that
    // throws leaves it to the collector).
    if (!registersInFrame)
        GC_FREE(registers);
    return result;
}

Value ScriptFunctionObject::runSuspendable(
    ExecutionState& state, InterpretedCodeBlock* code, const Value& thisValue, size_t argc, Value* argv)
{
    Context* context = m_codeBlock->context;
    CodeBlockInfo* info = m_codeBlock;
    GlobalObject* global = context->globalObject();
    bool isGenerator = info->isGenerator;
    bool isAsync = info->isAsync;
    // Everything the body keeps past this call lives in collected memory:
    // the register file, the record, the state and (for generators, which
    // outlive the caller's frame) a copy of the arguments.
    ByteCodeBlock* block = code->byteCodeBlock();
    Value* registers = Script::createRegisterFile(block, Value());
    Value* slots = registers + block->requiredOperandRegisters();
    Value receiver = thisValue;
    if (info->isArrowFunctionExpression)
        receiver = lexicalThis();
    else if (!info->isStrict && thisValue.isUndefinedOrNull())
        receiver = Value(context->globalThisValue());
    else if (!info->isStrict && !thisValue.isObject())
        receiver = Value(thisValue.toObject(state));
    LexicalEnvironment* environment = FunctionEnvironmentRecord::createWithEnvironment(
        this, receiver, nullptr, true, m_outer, code->callBindsOnlySlots() ? 0 : code->recordBindingCount());
    auto* record = static_cast<FunctionEnvironmentRecord*>(environment->record());
    Value* arguments = argv;
    if (isGenerator && argc) {
        HeapStress::countAllocation();
        arguments = static_cast<Value*>(GC_MALLOC(argc * sizeof(Value)));
        if (!arguments)
            throw std::bad_alloc();
        for (size_t index = 0; index < argc; index++)
            new (&arguments[index]) Value(argv[index]);
    }
    HeapStress::countAllocation();
    void* stateMemory = GC_MALLOC(sizeof(ExtendedExecutionState));
    if (!stateMemory)
        throw std::bad_alloc();
    auto* bodyState = ::new (stateMemory) ExtendedExecutionState(context, environment, nullptr, argc, arguments, info->isStrict);
    bindCall(*bodyState, code, record, environment, slots, argc, arguments);
    slots[0] = receiver;
    slots[1] = Value(this);

    if (isGenerator && !isAsync) {
        Value prototype = get(state, ObjectPropertyName(context->staticStrings().prototype)).value(state, Value(this));
        Object* generatorPrototype = prototype.isObject() ? static_cast<Object*>(prototype.asPointerValue())
                                                          : global->generatorPrototype(state);
        auto* generator = new GeneratorObject(state, generatorPrototype, bodyState, registers, block);
        bodyState->setPauser(generator->pauser());
        ExecutionPauser::start(state, generator->pauser(), generator, Value(), false, false,
            ExecutionPauser::StartFrom::Generator);
        return Value(generator);
    }
    if (isGenerator) {
        Value prototype = get(state, ObjectPropertyName(context->staticStrings().prototype)).value(state, Value(this));
        Object* generatorPrototype = prototype.isObject() ? static_cast<Object*>(prototype.asPointerValue())
                                                          : global->asyncGeneratorPrototype(state);
        auto* generator = new AsyncGeneratorObject(state, generatorPrototype, bodyState, registers, block);
        bodyState->setPauser(generator->pauser());
        ExecutionPauser::start(state, generator->pauser(), generator, Value(), false, false,
            ExecutionPauser::StartFrom::AsyncGenerator);
        return Value(generator);
    }
    auto* pauser = new ExecutionPauser(this, bodyState, registers, block);
    bodyState->setPauser(pauser);
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, global->promise(state));
    pauser->setPromiseCapability(Value(capability.promise), capability.resolve, capability.reject);
    return ExecutionPauser::start(state, pauser, this, Value(), false, false, ExecutionPauser::StartFrom::Async);
}

} // namespace Kestrone
