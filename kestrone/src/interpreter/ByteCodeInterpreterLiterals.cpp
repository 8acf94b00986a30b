#include "interpreter/ByteCodeInterpreterLiterals.h"

#include "bytecode/ByteCodeBlock.h"
#include "kestrone/HeapStress.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/ObjectLiteralBuilderHead.h"
#include "parser/CodeBlockTree.h"
#include "runtime/ClassConstructorObject.h"
#include "runtime/Context.h"
#include "runtime/EnumerateObject.h"
#include "runtime/RegExpObject.h"
#include "runtime/ErrorObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/IteratorObject.h"
#include "runtime/IteratorRecord.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ArrayObject.h"
#include "runtime/Object.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectStructure.h"
#include "runtime/PrivateMembers.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"

#include <cstddef>
#include <cstring>
#include <gc.h>
#include <new>
#include <vector>

namespace Kestrone {

namespace {

// The object-literal builder, kept in the registers from the builder
// register on (the register file is collected memory the collector scans, so
// the vectors' buffers stay alive while the literal is built). The start step
// constructs it in place, NewObject takes what it collected and clears it.
// A literal that knows its structure uses only the first three words (the
// flags and count, the object, the start record): only they are written at
// the start and cleared at the end (ObjectLiteralBuilderHead).
struct ObjectLiteralBuilder : ObjectLiteralBuilderHead {
    StructureEntryVector keys;
    std::vector<StoredValue, GCAllocator<StoredValue>> values;
    // Past a few members, the words of the keys so far as a set (open
    // addressing, zero for a free place), so that a new key is checked for a
    // repeat without comparing it with every earlier one (literals of
    // hundreds of quoted keys are evaluated again and again). Kept while
    // every key is an atom or a symbol, whose words are equal exactly when
    // the keys are; a key of another kind turns it off for the literal.
    uintptr_t* keySet;
    uint32_t keySetMask;
    bool keySetOff;
};

constexpr size_t builderHeadRegisterCount = sizeof(ObjectLiteralBuilderHead) / sizeof(Value);
static_assert(sizeof(ObjectLiteralBuilderHead) == builderHeadRegisterCount * sizeof(Value), "the head is whole registers");

static_assert(sizeof(ObjectLiteralBuilder) <= ByteCodeLiteralRoutines::builderRegisterCount * sizeof(Value),
    "the builder fits its registers");

enum ObjectLiteralFlag : uint8_t {
    StepKindMask = 3,
    KeyConversionStep = 3,
    MayRememberStructure = 1 << 2,
    ConstantKey = 1 << 3,
    NameFunctionValue = 1 << 4,
    IsGetter = 1 << 5,
};
static_assert(StepKindMask == ObjectLiteralEntryBits::stepKindMask && ConstantKey == ObjectLiteralEntryBits::constantKey
        && NameFunctionValue == ObjectLiteralEntryBits::nameFunctionValue,
    "the interpreter loop's member store reads the same bits");

constexpr uintptr_t dataPropertyWord = StructureAttributes::isInline | StructureAttributes::writable
    | StructureAttributes::enumerable | StructureAttributes::configurable;
constexpr uintptr_t accessorPropertyWord = StructureAttributes::isInline | StructureAttributes::enumerable
    | StructureAttributes::configurable | StructureAttributes::accessorPair;

ObjectLiteralBuilder* builderAt(Value* registerFile, uint16_t reg)
{
    return reinterpret_cast<ObjectLiteralBuilder*>(&registerFile[reg]);
}

// Keeps a structure that a record points to alive as long as the block: the
// records live in memory the collector does not scan, and the VM's
// structure cache may be emptied.
void retainStructure(ByteCodeBlock* block, ObjectStructure* structure)
{
    block->retainObject(reinterpret_cast<PointerValue*>(structure));
}

void startObjectLiteral(ExecutionState& state, Record::BuildObjectLiteral* record, Value* registerFile)
{
    ObjectLiteralBuilder* builder = builderAt(registerFile, record->builder);
    // (The member count saturates: a literal of more members than it can
    // tell finds its structure through the VM's cache instead.)
    bool countFits = record->memberCount < UINT16_MAX;
    bool hasStructure = record->rememberedStructure != 0 && countFits;
    bool remember = (record->flags & MayRememberStructure) && countFits;
    // A literal that evaluated before knows its structure: its object is one
    // block with room for the values after the object's words, filled as the
    // members are evaluated (no values array, no builder vector to drop).
    if (hasStructure) {
        Object* object
            = Object::createWithInlineValues(state, state.context()->objectPrototype(state), record->memberCount);
        new (builder) ObjectLiteralBuilderHead { true, true, remember, 0, object, record };
        registerFile[record->dst] = Value(object);
        return;
    }
    Object* object = new Object(state);
    new (builder) ObjectLiteralBuilder { { static_cast<bool>(record->flags & MayRememberStructure), false, remember, 0,
                                             object, record },
        {}, {}, nullptr, 0, false };
    builder->keys.reserve(record->memberCount);
    builder->values.reserve(record->memberCount);
    registerFile[record->dst] = Value(object);
}

// The key set of a builder (see ObjectLiteralBuilder): the place of a word.
size_t keySetPlace(const ObjectLiteralBuilder* builder, uintptr_t word)
{
    size_t place = static_cast<size_t>(((word >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & builder->keySetMask;
    while (builder->keySet[place] && builder->keySet[place] != word)
        place = (place + 1) & builder->keySetMask;
    return place;
}

constexpr size_t keySetThreshold = 16;

// Records a new key in the builder's key set, making the set once the keys
// pass the threshold and doubling it when half full.
void rememberLiteralKey(ObjectLiteralBuilder* builder, const StructureKey& key)
{
    if (builder->keySetOff)
        return;
    if (!key.isAtom() && !key.isSymbol()) {
        builder->keySetOff = true;
        return;
    }
    size_t count = builder->keys.size();
    if (count < keySetThreshold)
        return;
    if (builder->keySet && count * 2 <= builder->keySetMask + 1u) {
        builder->keySet[keySetPlace(builder, key.word())] = key.word();
        return;
    }
    // (Re)made from the key list, which holds the new key already. The
    // words are kept alive by the key list: the set is not scanned.
    size_t capacity = 64;
    while (capacity < count * 4)
        capacity *= 2;
    HeapStress::countAllocation();
    auto* set = static_cast<uintptr_t*>(GC_MALLOC_ATOMIC(capacity * sizeof(uintptr_t)));
    KESTRONE_RELEASE_ASSERT(set);
    memset(static_cast<void*>(set), 0, capacity * sizeof(uintptr_t));
    builder->keySet = set;
    builder->keySetMask = static_cast<uint32_t>(capacity - 1);
    for (const StructureEntry& entry : builder->keys)
        set[keySetPlace(builder, entry.key.word())] = entry.key.word();
}

// Whether `key` may be one the builder has already: false only when the key
// set answers for it.
bool literalKeyMayRepeat(const ObjectLiteralBuilder* builder, const StructureKey& key)
{
    if (!builder->keySet || builder->keySetOff || (!key.isAtom() && !key.isSymbol()))
        return true;
    return builder->keySet[keySetPlace(builder, key.word())] == key.word();
}

void addObjectLiteralEntry(ExecutionState& state, Record::BuildObjectLiteralEntry* record, Value* registerFile)
{
    ObjectLiteralBuilder* builder = builderAt(registerFile, record->builder);
    Value keyValue = registerFile[record->key];
    Value value = registerFile[record->value];
    bool isAccessor = (record->flags & StepKindMask) != 1;
    ObjectPropertyName name(state, keyValue);
    StaticStrings& strings = state.context()->staticStrings();
    if (!isAccessor && (record->flags & ConstantKey) && name.isAtom() && name.string() == strings.__proto__.string()) {
        // `__proto__: value` sets the prototype (objects and null only) and makes no property.
        if (value.isObject() || value.isNull())
            builder->object->setPrototype(state, value);
        return;
    }
    if (record->flags & NameFunctionValue)
        ByteCodeLiteralRoutines::setFunctionName(
            state, value, ByteCodeLiteralRoutines::buildFunctionName(state, name.toPropertyKeyValue(state), ""));
    if (isAccessor) {
        // An accessor's slot holds a pair, never the function itself: a
        // remembered structure would make the next evaluation store the raw
        // function as a data value, so such literals remember nothing (and
        // never have a structure here).
        builder->rememberStructure = false;
        builder->useStructureCache = false;
        ByteCodeLiteralRoutines::setFunctionName(state, value,
            ByteCodeLiteralRoutines::buildFunctionName(
                state, name.toPropertyKeyValue(state), (record->flags & IsGetter) ? "get " : "set "));
    }
    if (builder->hasStructure) {
        // Only plain names without accessors or repeats remember a
        // structure, so every member here is the next data value.
        builder->object->values()[builder->directCount++] = StoredValue(value);
        return;
    }
    StructureKey key = name.toStructureKey(state);
    bool isGetter = record->flags & IsGetter;
    size_t scanned = literalKeyMayRepeat(builder, key) ? builder->keys.size() : 0;
    for (size_t index = 0; index < scanned; index++) {
        StructureEntry& entry = builder->keys[index];
        if (!(entry.key == key))
            continue;
        // A repeated key keeps its first position and takes the later definition.
        builder->rememberStructure = false;
        if (!isAccessor) {
            entry.attributes = StructureAttributes(dataPropertyWord);
            builder->values[index] = StoredValue(value);
            return;
        }
        StoredValue getter { Value(Value::EmptyValue) };
        StoredValue setter { Value(Value::EmptyValue) };
        if (entry.attributes.isAccessorPair()) {
            auto* pair = reinterpret_cast<ObjectAccessorPair*>(builder->values[index].word());
            getter = pair->getter();
            setter = pair->setter();
        }
        (isGetter ? getter : setter) = StoredValue(value);
        uintptr_t word = accessorPropertyWord | (getter.toValue().isEmpty() ? 0 : StructureAttributes::hasGetter)
            | (setter.toValue().isEmpty() ? 0 : StructureAttributes::hasSetter);
        entry.attributes = StructureAttributes(word);
        builder->values[index] = StoredValue(Value(ObjectAccessorPair::create(getter, setter)));
        return;
    }
    if (!isAccessor) {
        builder->keys.push_back(StructureEntry { key, StructureAttributes(dataPropertyWord) });
        builder->values.push_back(StoredValue(value));
        rememberLiteralKey(builder, key);
        return;
    }
    StoredValue empty { Value(Value::EmptyValue) };
    StoredValue function(value);
    uintptr_t word = accessorPropertyWord | (isGetter ? StructureAttributes::hasGetter : StructureAttributes::hasSetter);
    builder->keys.push_back(StructureEntry { key, StructureAttributes(word) });
    rememberLiteralKey(builder, key);
    builder->values.push_back(
        StoredValue(Value(ObjectAccessorPair::create(isGetter ? function : empty, isGetter ? empty : function))));
}

Object* templateRawArray(ExecutionState& state, Object* strings)
{
    Value raw = strings->get(state, ObjectPropertyName(state.context()->staticStrings().raw)).value(state, Value(strings));
    return raw.isObject() ? static_cast<Object*>(raw.asPointerValue()) : nullptr;
}

// Makes every own property read-only and unconfigurable and the object
// inextensible (what Object.freeze does).
void freezeObject(ExecutionState& state, Object* object)
{
    ValueVector keys = object->ownPropertyKeys(state);
    for (const Value& key : keys) {
        ObjectPropertyName name(state, key);
        ObjectGetResult current = object->getOwnProperty(state, name);
        if (!current.hasValue() || !current.isDataProperty())
            continue;
        // The whole descriptor: arrays take element attributes only so.
        uint32_t flags = ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonConfigurablePresent
            | (current.isEnumerable() ? ObjectPropertyDescriptor::EnumerablePresent
                                      : ObjectPropertyDescriptor::NonEnumerablePresent);
        object->defineOwnPropertyThrowsException(
            state, name, ObjectPropertyDescriptor(current.value(state, Value(object)), flags));
    }
    // Last: an array's elements may have to move into ordinary properties first.
    object->preventExtensions(state);
}

EnumerateObject* enumeratorOf(const Value& value)
{
    return static_cast<EnumerateObject*>(value.asPointerValue());
}

} // namespace

void ByteCodeLiteralRoutines::objectLiteralStep(
    ExecutionState& state, ByteCodeBlock*, uint8_t* record, Value* registerFile)
{
    auto* start = reinterpret_cast<Record::BuildObjectLiteral*>(record);
    // A member of a literal with a known structure is the next value in the
    // object's own block (the interpreter loop stores most of them itself);
    // `__proto__: value` takes the general way, which sets the prototype (a
    // plain name is loaded as its atom string).
    if (storeDirectObjectLiteralMember(state, record, registerFile))
        return;
    if (!(start->flags & StepKindMask)) {
        startObjectLiteral(state, start, registerFile);
    } else if ((start->flags & StepKindMask) == KeyConversionStep) {
        Value& key = registerFile[reinterpret_cast<Record::BuildObjectLiteralEntry*>(record)->key];
        if (!key.isString() && !key.isSymbol())
            key = ObjectPropertyName(state, key).toPropertyKeyValue(state);
    } else
        addObjectLiteralEntry(state, reinterpret_cast<Record::BuildObjectLiteralEntry*>(record), registerFile);
}

Value ByteCodeLiteralRoutines::finishObjectLiteral(ExecutionState& state, ByteCodeBlock* block, Value* registers)
{
    auto* head = reinterpret_cast<ObjectLiteralBuilderHead*>(registers);
    Object* object = head->object;
    if (head->hasStructure) {
        auto* structure = reinterpret_cast<ObjectStructure*>(head->startRecord->rememberedStructure);
        KESTRONE_RELEASE_ASSERT(structure->propertyCount() == head->directCount);
        object->setStructure(structure);
        // Only the head was written.
        for (size_t index = 0; index < builderHeadRegisterCount; index++)
            registers[index] = Value();
        return Value(object);
    }
    auto* builder = reinterpret_cast<ObjectLiteralBuilder*>(registers);
    Record::BuildObjectLiteral* start = builder->startRecord;
    size_t count = builder->values.size();
    ObjectStructure* structure = nullptr;
    {
        VMInstance* instance = state.context()->vmInstance();
        if (builder->useStructureCache)
            structure = instance->findCachedStructure(builder->keys.data(), builder->keys.size());
        if (!structure) {
            bool share = builder->rememberStructure;
            structure = ObjectStructure::create(builder->keys, share);
            if (share) {
                retainStructure(block, structure);
                start->rememberedStructure = reinterpret_cast<uint64_t>(structure);
                instance->insertCachedStructure(structure);
            }
        }
        StoredValue* values = nullptr;
        if (count) {
            values = static_cast<StoredValue*>(GC_MALLOC(count * sizeof(StoredValue)));
            KESTRONE_RELEASE_ASSERT(values);
            memcpy(static_cast<void*>(values), builder->values.data(), count * sizeof(StoredValue));
        }
        object->adoptLiteralProperties(structure, values);
    }
    // The registers go back to plain values.
    for (size_t index = 0; index < builderRegisterCount; index++)
        registers[index] = Value();
    return Value(object);
}

String* ByteCodeLiteralRoutines::buildFunctionName(ExecutionState& state, const Value& key, const char* prefix)
{
    StringBuilder builder;
    builder.appendBytes(prefix);
    if (key.isSymbol()) {
        String* description = static_cast<Symbol*>(key.asPointerValue())->descriptionString();
        if (description->isEmpty())
            return builder.finalize(&state);
        builder.appendChar(u'[');
        builder.appendString(description);
        builder.appendChar(u']');
        return builder.finalize(&state);
    }
    builder.appendString(key.toString(state));
    return builder.finalize(&state);
}

void ByteCodeLiteralRoutines::setFunctionName(ExecutionState& state, const Value& function, String* name)
{
    if (!function.isObject())
        return;
    static_cast<Object*>(function.asPointerValue())
        ->defineOwnProperty(state, ObjectPropertyName(state.context()->staticStrings().name),
            ObjectPropertyDescriptor(Value(name), 0));
}

void ByteCodeLiteralRoutines::defineComputedProperty(
    ExecutionState& state, const Value& object, const Value& key, const Value& value, uint8_t attributes, uint8_t flags)
{
    ObjectPropertyName name(state, key);
    if (flags & 1)
        setFunctionName(state, value, buildFunctionName(state, name.toPropertyKeyValue(state), ""));
    static_cast<Object*>(object.asPointerValue())
        ->defineOwnPropertyThrowsException(state, name, ObjectPropertyDescriptor(value, attributes));
}

void ByteCodeLiteralRoutines::defineNamedProperty(
    ExecutionState& state, const Value& object, String* name, const Value& value, uint8_t attributes)
{
    // `__proto__` is an ordinary name here: a class's method of that name
    // (static or not) is an own method and never re-parents the class.
    AtomicString atom(state, name);
    static_cast<Object*>(object.asPointerValue())
        ->defineOwnPropertyThrowsException(state, ObjectPropertyName(atom), ObjectPropertyDescriptor(value, attributes));
}

void ByteCodeLiteralRoutines::defineAccessorProperty(
    ExecutionState& state, const Value& object, const Value& key, const Value& function, uint8_t attributes, uint8_t flags)
{
    ObjectPropertyName name(state, key);
    bool isGetter = flags & 1;
    setFunctionName(state, function, buildFunctionName(state, name.toPropertyKeyValue(state), isGetter ? "get " : "set "));
    Value empty(Value::EmptyValue);
    ObjectPropertyDescriptor descriptor
        = ObjectPropertyDescriptor::accessor(isGetter ? function : empty, isGetter ? empty : function, attributes);
    if (!static_cast<Object*>(object.asPointerValue())->defineOwnProperty(state, name, descriptor))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name.toMessageString(state), false,
            String::emptyString(), "Cannot redefine non-configurable property '%s'");
}

Value ByteCodeLiteralRoutines::cachedTemplateObject(ByteCodeBlock* block, uint64_t index)
{
    GCVector<PointerValue*, true>& cache = block->templateObjects();
    if (index >= cache.size() || !cache[index])
        return Value(Value::EmptyValue);
    return Value(cache[index]);
}

void ByteCodeLiteralRoutines::cacheTemplateObject(
    ExecutionState& state, ByteCodeBlock* block, uint64_t index, const Value& value)
{
    auto* strings = static_cast<Object*>(value.asPointerValue());
    if (Object* raw = templateRawArray(state, strings))
        freezeObject(state, raw);
    freezeObject(state, strings);
    GCVector<PointerValue*, true>& cache = block->templateObjects();
    while (cache.size() <= index)
        cache.append(nullptr);
    cache[index] = strings;
}

Value ByteCodeLiteralRoutines::newRegExp(ExecutionState& state, ByteCodeBlock* block, void*& siteField,
    String* source, String* flags)
{
    if (auto* site = static_cast<RegExpLiteralSite*>(siteField)) {
        if (!site->bytecode)
            RegExpObject::refreshLiteralSite(state, *site);
        return Value(new RegExpObject(state, *site));
    }
    auto* object = new RegExpObject(state, source, flags);
    HeapStress::countAllocation();
    auto* site = static_cast<RegExpLiteralSite*>(GC_MALLOC(sizeof(RegExpLiteralSite)));
    KESTRONE_RELEASE_ASSERT(site);
    object->fillLiteralSite(*site);
    block->retainCacheAllocation(site, sizeof(RegExpLiteralSite));
    siteField = site;
    return Value(object);
}

Value ByteCodeLiteralRoutines::createPropertyEnumerator(ExecutionState& state, const Value& value, uint8_t flags)
{
    // Numbers, booleans and BigInts have no wrapper objects yet; their
    // wrappers would have no own keys, so a plain object stands in.
    bool unwrapped = value.isNumber() || value.isBoolean() || value.isBigInt();
    Object* object = unwrapped ? new Object(state) : value.toObject(state);
    EnumerateObject::Kind kind = (flags & 2) ? EnumerateObject::Kind::RestKeys
        : (flags & 1)                          ? EnumerateObject::Kind::OwnKeys
                                               : EnumerateObject::Kind::ForIn;
    return Value(new EnumerateObject(state, object, kind));
}

bool ByteCodeLiteralRoutines::enumeratorDone(ExecutionState& state, const Value& enumerator)
{
    EnumerateObject* keys = enumeratorOf(enumerator);
    if (!keys->checkLastEnumerateKey(state))
        return false;
    keys->release();
    return true;
}

Value ByteCodeLiteralRoutines::nextEnumeratedKey(const Value& enumerator)
{
    return enumeratorOf(enumerator)->nextKey();
}

void ByteCodeLiteralRoutines::enumeratorExcludeKey(ExecutionState& state, const Value& enumerator, const Value& key)
{
    enumeratorOf(enumerator)->excludeKey(state, key);
}

Value ByteCodeLiteralRoutines::collectRestObject(ExecutionState& state, const Value& enumerator)
{
    auto* rest = new Object(state);
    enumeratorOf(enumerator)->fillRestElement(state, rest);
    return Value(rest);
}

namespace {

enum ClassStep : uint8_t {
    CreateClass = 0,
    SetFieldCounts = 1,
    InstanceFieldKey = 2,
    InstancePrivateKey = 3,
    InstanceFieldInitializer = 4,
    InstancePrivateValue = 5,
    StaticFieldKey = 6,
    StaticPrivateKey = 7,
    DefineStaticField = 8,
    DefineStaticPrivateMember = 9,
    RunStaticBlock = 10,
    ConvertKey = 12,
};

// The class is final: its own type test says as much as a dynamic cast,
// without the cast's walk (every closure made asks twice).
ScriptFunctionObject* scriptFunction(const Value& value)
{
    // By the class tag: every closure made runs this twice.
    return value.isObject() && ScriptFunctionObject::isScriptFunction(value.asPointerValue())
        ? static_cast<ScriptFunctionObject*>(static_cast<Object*>(value.asPointerValue()))
        : nullptr;
}

Object* classKeyOf(const Value& runningFunction)
{
    ScriptFunctionObject* function = scriptFunction(runningFunction);
    return function ? function->classKey() : nullptr;
}

// The running function sits in the variable slot after `this`.
const Value& runningFunctionOf(ByteCodeBlock* block, Value* registerFile)
{
    return registerFile[block->requiredOperandRegisters() + 1];
}

// The constructor and prototype of a class; with heritage, their parents
// come from the parent class (null: a prototype without parent).
void createClass(ExecutionState& state, ByteCodeBlock* block, Record::DefineClass* record, Value* registerFile)
{
    Context* realm = state.context();
    Object* constructorParent = realm->globalObject()->functionPrototype(state);
    Object* prototypeParent = realm->objectPrototype(state);
    bool isDerived = record->second != ByteCodeGenerator::noRegister;
    if (isDerived) {
        const Value& heritage = registerFile[record->second];
        if (heritage.isNull()) {
            prototypeParent = nullptr;
        } else {
            if (!heritage.isConstructor())
                throwTypeError(state, "Class extends value is not object nor null");
            auto* parent = static_cast<Object*>(heritage.asPointerValue());
            Value prototype = parent->get(state, ObjectPropertyName(realm->staticStrings().prototype)).value(state, heritage);
            if (!prototype.isObject() && !prototype.isNull())
                throwTypeError(state, "Class extends object prototype property is not object nor null");
            prototypeParent = prototype.isNull() ? nullptr : static_cast<Object*>(prototype.asPointerValue());
            constructorParent = parent;
            parent->markAsPrototypeObject(state);
        }
    }
    auto* prototypeObject = new ClassPrototypeObject(state, prototypeParent);
    ScriptFunctionObject* body = nullptr;
    if (record->codeBlock)
        body = static_cast<ScriptFunctionObject*>(
            ByteCodeInterpreter::createClosure(state, record->codeBlock, Value()).asPointerValue());
    auto* constructor
        = new ClassConstructorObject(state, constructorParent, body, isDerived, record->className, prototypeObject);
    prototypeObject->setClassConstructor(constructor);
    constructor->setSourceText(record->sourceText);
    constructor->setOuterClassKey(classKeyOf(runningFunctionOf(block, registerFile)));
    if (body)
        body->setClassScope(prototypeObject, constructor);
    prototypeObject->defineOwnPropertyThrowsException(state, ObjectPropertyName(realm->staticStrings().constructor),
        ObjectPropertyDescriptor(Value(constructor),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
    registerFile[record->constructor] = Value(constructor);
    registerFile[record->first] = Value(prototypeObject);
}

} // namespace

void ByteCodeLiteralRoutines::classStep(ExecutionState& state, ByteCodeBlock* block, uint8_t* record, Value* registerFile)
{
    auto* step = reinterpret_cast<Record::DefineClassOtherStep*>(record);
    uint8_t kind = step->kind & 15;
    if (kind == CreateClass)
        return createClass(state, block, reinterpret_cast<Record::DefineClass*>(record), registerFile);
    if (kind == ConvertKey) {
        // Also used outside classes (object pattern keys): no constructor read.
        Value& key = registerFile[step->second];
        key = ObjectPropertyName(state, key).toPropertyKeyValue(state);
        return;
    }
    auto* constructor = static_cast<ClassConstructorObject*>(registerFile[step->constructor].asPointerValue());
    switch (kind) {
    case SetFieldCounts:
        constructor->setFieldCounts(step->first, step->second);
        return;
    case InstanceFieldKey: {
        Value& key = registerFile[step->second];
        key = ObjectPropertyName(state, key).toPropertyKeyValue(state);
        constructor->setInstanceFieldKey(step->first, key);
        return;
    }
    case InstancePrivateKey:
        constructor->setInstanceFieldKey(step->first, registerFile[step->second], step->third);
        return;
    case InstanceFieldInitializer:
    case InstancePrivateValue:
        constructor->setInstanceFieldInitializer(step->first, registerFile[step->second]);
        return;
    case StaticPrivateKey:
        constructor->setStaticFieldKey(step->first, registerFile[step->second]);
        return;
    case DefineStaticPrivateMember:
        constructor->defineStaticPrivateMember(state, step->first, registerFile[step->second], static_cast<uint8_t>(step->third));
        return;
    case StaticFieldKey:
        constructor->setStaticFieldKey(step->first, registerFile[step->second]);
        return;
    case DefineStaticField:
        constructor->defineStaticField(state, step->first, registerFile[step->second]);
        return;
    case RunStaticBlock:
        Object::call(state, registerFile[step->second], Value(constructor), 0, nullptr);
        return;
    default:
        constructor->discardStaticFields();
        return;
    }
}

Value ByteCodeLiteralRoutines::superCall(
    ExecutionState& state, ByteCodeBlock* block, size_t argc, Value* argv, Value* registerFile)
{
    Value thisValue = ClassConstructorObject::superCall(state, argc, argv);
    registerFile[block->requiredOperandRegisters()] = thisValue;
    return thisValue;
}

void ByteCodeLiteralRoutines::attachClassScope(const Value& closure, const Value& homeObject, const Value& runningFunction)
{
    ScriptFunctionObject* function = scriptFunction(closure);
    if (!function)
        return;
    ScriptFunctionObject* running = scriptFunction(runningFunction);
    if (homeObject.isObject()) {
        auto* home = static_cast<Object*>(homeObject.asPointerValue());
        Object* classKey = running ? running->classKey() : nullptr;
        if (auto* constructor = dynamic_cast<ClassConstructorObject*>(home))
            classKey = constructor;
        else if (auto* prototype = dynamic_cast<ClassPrototypeObject*>(home))
            classKey = prototype->classConstructor();
        function->setClassScope(home, classKey);
        return;
    }
    if (!running || (!running->classKey() && !running->homeObject()))
        return;
    // Arrows see `super` through the method around them.
    bool isArrow = function->codeBlock()->isArrowFunctionExpression;
    function->setClassScope(isArrow ? running->homeObject() : nullptr, running->classKey());
}

Value ByteCodeLiteralRoutines::readPrivateMember(
    ExecutionState& state, const Value& object, String* name, const Value& runningFunction)
{
    return PrivateMembers::read(state, object, classKeyOf(runningFunction), name);
}

void ByteCodeLiteralRoutines::writePrivateMember(
    ExecutionState& state, const Value& object, String* name, const Value& value, const Value& runningFunction)
{
    PrivateMembers::write(state, object, classKeyOf(runningFunction), name, value);
}

Value ByteCodeLiteralRoutines::superBase(ExecutionState& state, const Value& runningFunction)
{
    ScriptFunctionObject* function = scriptFunction(runningFunction);
    Object* home = function ? function->homeObject() : nullptr;
    if (!home)
        ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, String::emptyString(), false,
            String::emptyString(), "Invalid super binding");
    // Null until a read or write goes through it (a TypeError then, after
    // the value of `super.x = value` is evaluated).
    return home->getPrototype(state);
}

Value ByteCodeLiteralRoutines::superGet(ExecutionState& state, const Value& base, const Value& key, const Value& thisValue)
{
    Object* object = base.toObject(state);
    return object->get(state, ObjectPropertyName::fromKeyValue(state, key), thisValue).value(state, thisValue);
}

void ByteCodeLiteralRoutines::superSet(
    ExecutionState& state, const Value& base, const Value& key, const Value& value, const Value& thisValue)
{
    Object* object = base.toObject(state);
    object->setThrowsExceptionWhenStrictMode(state, ObjectPropertyName::fromKeyValue(state, key), value, thisValue);
}

void ByteCodeLiteralRoutines::iteratorAction(ExecutionState& state, uint8_t* record, Value* registerFile)
{
    auto* action = reinterpret_cast<Record::IteratorGetIterator*>(record);
    switch (action->operation) {
    case 0:
        registerFile[action->second] = Value(IteratorRecord::create(state, registerFile[action->first]));
        return;
    case 1: {
        auto* close = reinterpret_cast<Record::IteratorClose*>(record);
        static_cast<IteratorRecord*>(registerFile[close->first].asPointerValue())
            ->close(state, close->second != ByteCodeGenerator::noRegister);
        return;
    }
    case 2: {
        auto* step = reinterpret_cast<Record::IteratorStep*>(record);
        Value value;
        if (!static_cast<IteratorRecord*>(registerFile[step->first].asPointerValue())->step(state, value))
            value = Value();
        registerFile[step->flags] = value;
        return;
    }
    case 3: {
        auto* test = reinterpret_cast<Record::IteratorNext*>(record);
        registerFile[test->second] = Value(static_cast<IteratorRecord*>(registerFile[test->first].asPointerValue())->isDone());
        return;
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return iteratorDelegate(state, reinterpret_cast<Record::IteratorDelegate*>(record), registerFile);
    default:
        ByteCodeInterpreter::notYetSupported("IteratorAction", "iteratorStep");
    }
}

// for await: 10 calls next (without an argument) into the second register;
// 11 reads the awaited result: the third register says whether it is done,
// the second gets the value; 12 calls the return method of an unfinished
// iterator (the third register says whether there was one); 13 checks the
// awaited result of that call. A throw from next or from the result marks
// the iterator finished, so that nothing closes it.
void ByteCodeLiteralRoutines::asyncIterationStep(
    ExecutionState& state, Record::IteratorDelegate* action, IteratorRecord* record, Value* registerFile)
{
    Value& value = registerFile[action->second];
    Value iterator(record->iterator());
    switch (action->operation) {
    case 10:
        record->setDone(true);
        value = Object::call(state, record->nextMethod(), iterator, 0, nullptr);
        record->setDone(false);
        return;
    case 11: {
        record->setDone(true);
        if (!value.isObject())
            ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
                String::emptyString(), "IteratorResult is not an object");
        Object* result = static_cast<Object*>(value.asPointerValue());
        bool done = IteratorObject::iteratorComplete(state, result);
        if (!done)
            value = IteratorObject::iteratorValue(state, result);
        record->setDone(done);
        registerFile[action->third] = Value(done);
        return;
    }
    case 12: {
        registerFile[action->third] = Value(false);
        if (record->isDone())
            return;
        record->setDone(true);
        Value method = IteratorObject::getMethod(
            state, iterator, ObjectPropertyName(state.context()->staticStrings().stringReturn));
        if (method.isUndefined())
            return;
        value = Object::call(state, method, iterator, 0, nullptr);
        registerFile[action->third] = Value(true);
        return;
    }
    default:
        if (!value.isObject())
            ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
                String::emptyString(), "Iterator close result is not an object");
        return;
    }
}

// yield*: 7 gets the inner iterator (asynchronous for flags bit 0, with the
// synchronous one as fallback); 8 calls its next, throw or return (by the
// received kind 0, 1 or 2) with the received value and leaves the result in
// its place, or kind 3 when there is no return method; 9 reads that result:
// kind 1 when done, 2 when done after a return, else 0 (an async generator
// takes the value out, a generator hands the result object on).
void ByteCodeLiteralRoutines::iteratorDelegate(ExecutionState& state, Record::IteratorDelegate* action, Value* registerFile)
{
    bool async = action->flags & 1;
    if (action->operation == 7) {
        registerFile[action->second] = Value(IteratorObject::getIterator(state, registerFile[action->first], !async));
        return;
    }
    auto* record = static_cast<IteratorRecord*>(registerFile[action->first].asPointerValue());
    Value& received = registerFile[action->second];
    Value iterator(record->iterator());
    StaticStrings& strings = state.context()->staticStrings();
    if (action->operation >= 10)
        return asyncIterationStep(state, action, record, registerFile);
    Value& kind = registerFile[action->third];
    if (action->operation == 8) {
        int32_t resumption = kind.asInt32();
        if (resumption == 0) {
            received = Object::call(state, record->nextMethod(), iterator, 1, &received);
            return;
        }
        if (resumption == 1) {
            Value method = IteratorObject::getMethod(state, iterator, ObjectPropertyName(AtomicString(state, "throw")));
            if (method.isUndefined()) {
                // The iterator is closed before the protocol error is raised.
                Value closer = IteratorObject::getMethod(state, iterator, ObjectPropertyName(strings.stringReturn));
                if (!closer.isUndefined()) {
                    Value result = Object::call(state, closer, iterator, 0, nullptr);
                    if (!async && !result.isObject())
                        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
                            String::emptyString(), "Iterator close result is not an object");
                }
                ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
                    String::emptyString(), "yield* violation. there is no throw method on iterator Object");
            }
            received = Object::call(state, method, iterator, 1, &received);
            return;
        }
        Value method = IteratorObject::getMethod(state, iterator, ObjectPropertyName(strings.stringReturn));
        if (method.isUndefined()) {
            kind = Value(static_cast<int32_t>(3));
            return;
        }
        received = Object::call(state, method, iterator, 1, &received);
        return;
    }
    if (!received.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false, String::emptyString(),
            "IteratorResult is not an object");
    Object* result = static_cast<Object*>(received.asPointerValue());
    if (IteratorObject::iteratorComplete(state, result)) {
        received = IteratorObject::iteratorValue(state, result);
        kind = Value(static_cast<int32_t>(kind.asInt32() == 2 ? 2 : 1));
        return;
    }
    kind = Value(static_cast<int32_t>(0));
    if (async)
        received = IteratorObject::iteratorValue(state, result);
}


Value ByteCodeLiteralRoutines::collectRest(ExecutionState& state, const Value& source)
{
    if (source.asPointerValue()->isEnumerateObject())
        return collectRestObject(state, source);
    return Value(static_cast<IteratorRecord*>(source.asPointerValue())->collectRest(state));
}

void ByteCodeLiteralRoutines::arrayLiteralDefineWithSpread(
    ExecutionState& state, const Value& array, size_t count, const uint16_t* elements, Value* registerFile)
{
    auto* target = static_cast<ArrayObject*>(array.asPointerValue());
    uint32_t index = target->length();
    auto define = [&](const Value& value) {
        target->defineOwnPropertyThrowsException(
            state, ObjectPropertyName::fromIndex(index++), ObjectPropertyDescriptor(value, ObjectPropertyDescriptor::AllPresent));
    };
    for (size_t position = 0; position < count; position++) {
        if (elements[position] == ByteCodeGenerator::noRegister) {
            index++;
            continue;
        }
        const Value& value = registerFile[elements[position]];
        if (!IteratorRecord::isSpreadMarker(value)) {
            define(value);
            continue;
        }
        auto* marker = static_cast<ArrayObject*>(value.asPointerValue());
        for (uint32_t element = 0; element < marker->length(); element++)
            define(marker->get(state, ObjectPropertyName::fromIndex(element)).value(state, value));
    }
    // Holes at the end still count in the length.
    if (index > target->length())
        target->setLengthFromValue(state, Value(index));
}



} // namespace Kestrone
