// Objects as the embedder builds and drives them: plain objects and their
// properties, objects whose properties the embedder serves (exposable
// objects), native functions backed by embedder callbacks, the global object
// with its lazily installed builtins and the proxy in front of it, a
// callback-driven iterator, arrays, maps, sets and the three wrappers.
// Operations that may run script take the caller's execution state and may
// throw through its sandbox.
#pragma once

#include "kestrone/ValueRef.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

// A collected vector of plain records, preset by the constructor.
template<typename T>
class GCManagedVector {
public:
    GCManagedVector()
        : m_data(nullptr)
        , m_size(0)
    {
    }
    explicit GCManagedVector(size_t size);

    size_t size() const { return m_size; }
    T& operator[](size_t index) { return m_data[index]; }
    const T& operator[](size_t index) const { return m_data[index]; }
    T* data() const { return m_data; }
    // Gives the records back to the collector.
    void release();

private:
    T* m_data;
    size_t m_size;
};

// Attributes of an accessor property; `attributes` is the engine's descriptor
// flag word, passed through unchanged.
struct AccessorPropertyDescriptor {
    ValueRef* getter;
    ValueRef* setter; // 0 for none
    uint32_t attributes;
};

struct NativeDataAccessorPropertyData;
typedef ValueRef* (*NativeDataAccessorPropertyGetter)(
    ExecutionStateRef* state, ObjectRef* holder, ValueRef* receiver, NativeDataAccessorPropertyData* data);
typedef bool (*NativeDataAccessorPropertySetter)(ExecutionStateRef* state, ObjectRef* holder, ValueRef* receiver,
    NativeDataAccessorPropertyData* data, ValueRef* value);

// A property whose value the embedder computes. The embedder keeps the record
// alive as long as the property exists; it is handed back to the callbacks.
struct NativeDataAccessorPropertyData {
    bool isWritable;
    bool isEnumerable;
    bool isConfigurable;
    NativeDataAccessorPropertyGetter getter;
    NativeDataAccessorPropertySetter setter; // may be null
};

class ObjectRef : public ValueRef {
public:
    static ObjectRef* create(ExecutionStateRef* state);

    // Keys are values: small non-negative integers name indexes, anything
    // else goes through ToPropertyKey. Absent properties read undefined.
    ValueRef* get(ExecutionStateRef* state, ValueRef* key);
    ValueRef* getOwnProperty(ExecutionStateRef* state, ValueRef* key);
    bool defineDataProperty(
        ExecutionStateRef* state, ValueRef* key, ValueRef* value, bool writable, bool enumerable, bool configurable);
    bool defineAccessorProperty(ExecutionStateRef* state, ValueRef* key, const AccessorPropertyDescriptor& descriptor);
    bool defineNativeDataAccessorProperty(
        ExecutionStateRef* state, ValueRef* key, NativeDataAccessorPropertyData* data, bool actsLikeScriptAccessor = false);
    // Turns an own property defineNativeDataAccessorProperty made (not
    // acting like a script accessor) into the plain data property it shows,
    // same attributes and same place among the keys, holding `value`: its
    // callbacks are not called again. May be called from its own getter.
    // False, and nothing changed, for any other property.
    bool settleNativeDataAccessorProperty(ExecutionStateRef* state, ValueRef* key, ValueRef* value);
    bool set(ExecutionStateRef* state, ValueRef* key, ValueRef* value);
    bool deleteOwnProperty(ExecutionStateRef* state, ValueRef* key);
    bool hasOwnProperty(ExecutionStateRef* state, ValueRef* key);
    // An object or null.
    ValueRef* getPrototype(ExecutionStateRef* state);
    // Null for none.
    ObjectRef* getPrototypeObject(ExecutionStateRef* state);
    bool setPrototype(ExecutionStateRef* state, ValueRef* prototype);
    // The ordinary prototype change, whatever the object's class overrides.
    bool setOrdinaryPrototype(ExecutionStateRef* state, ValueRef* prototype);
    ValueVectorRef* ownPropertyKeys(ExecutionStateRef* state);
    // The embedder's word behind a wrapper; null until set.
    void* extraData();
    void setExtraData(void* data);
    void convertToNonTransitionStructure(ExecutionStateRef* state);
    // [[Construct]] of this object with new.target itself, answering into an
    // existing receiver.
    void constructWithReceiver(ExecutionStateRef* state, ValueRef* receiver, size_t argc, ValueRef** argv);
};

struct ExposableObjectGetOwnPropertyCallbackResult {
    ExposableObjectGetOwnPropertyCallbackResult()
        : value(nullptr)
        , isWritable(false)
        , isEnumerable(false)
        , isConfigurable(false)
    {
    }
    ExposableObjectGetOwnPropertyCallbackResult(ValueRef* value, bool writable, bool enumerable, bool configurable)
        : value(value)
        , isWritable(writable)
        , isEnumerable(enumerable)
        , isConfigurable(configurable)
    {
    }

    ValueRef* value; // null: the key is not exposed
    bool isWritable;
    bool isEnumerable;
    bool isConfigurable;
};

struct ExposableObjectEnumerationCallbackResult {
    ExposableObjectEnumerationCallbackResult()
        : key(ValueRef::createUndefined())
        , isWritable(true)
        , isEnumerable(true)
        , isConfigurable(true)
    {
    }

    ValueRef* key;
    bool isWritable;
    bool isEnumerable;
    bool isConfigurable;
};

typedef GCManagedVector<ExposableObjectEnumerationCallbackResult> ExposableObjectEnumerationCallbackResultVector;

// The key handed to the callbacks: an index as its small integer, a string
// name as its (interned) string; symbol keys never reach them.
typedef ExposableObjectGetOwnPropertyCallbackResult (*ExposableObjectGetOwnPropertyCallback)(
    ExecutionStateRef* state, ObjectRef* self, ValueRef* key);
typedef bool (*ExposableObjectDefineOwnPropertyCallback)(
    ExecutionStateRef* state, ObjectRef* self, ValueRef* key, ValueRef* value);
typedef ExposableObjectEnumerationCallbackResultVector (*ExposableObjectEnumerationCallback)(
    ExecutionStateRef* state, ObjectRef* self);
typedef bool (*ExposableObjectDeleteOwnPropertyCallback)(ExecutionStateRef* state, ObjectRef* self, ValueRef* key);

class ExposableObjectRef : public ObjectRef {
public:
    // With `inheritedNamesFirst`, the embedder promises that getOwnProperty
    // answers nothing for every name that an object on the prototype chain
    // has as an own property; reads of such names are then cached as for a
    // plain object, without asking the callback.
    static ExposableObjectRef* create(ExecutionStateRef* state, ExposableObjectGetOwnPropertyCallback getOwnProperty,
        ExposableObjectDefineOwnPropertyCallback defineOwnProperty, ExposableObjectEnumerationCallback enumeration,
        ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty, bool inheritedNamesFirst = false);
};

class FunctionObjectRef : public ObjectRef {
public:
    // The embedder's native code. A call gives isConstructCall false, `new`
    // gives true. Raise errors with ExecutionStateRef::throwException.
    typedef ValueRef* (*NativeFunctionPointer)(
        ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool isConstructCall);
    // The same with new.target: null for a call.
    typedef ValueRef* (*NativeFunctionWithNewTargetPointer)(
        ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, ObjectRef** newTarget);

    struct NativeFunctionInfo {
        NativeFunctionInfo(AtomicStringRef* name, NativeFunctionPointer callback, size_t argumentCount,
            bool isStrict = true, bool isConstructor = true)
            : isStrict(isStrict)
            , isConstructor(isConstructor)
            , hasNewTargetCallback(false)
            , name(name)
            , nativeFunction(callback)
            , nativeFunctionWithNewTarget(nullptr)
            , argumentCount(argumentCount)
        {
        }
        NativeFunctionInfo(AtomicStringRef* name, NativeFunctionWithNewTargetPointer callback, size_t argumentCount,
            bool isStrict = true, bool isConstructor = true)
            : isStrict(isStrict)
            , isConstructor(isConstructor)
            , hasNewTargetCallback(true)
            , name(name)
            , nativeFunction(nullptr)
            , nativeFunctionWithNewTarget(callback)
            , argumentCount(argumentCount)
        {
        }

        bool isStrict;
        bool isConstructor;
        bool hasNewTargetCallback;
        AtomicStringRef* name;
        NativeFunctionPointer nativeFunction;
        NativeFunctionWithNewTargetPointer nativeFunctionWithNewTarget;
        size_t argumentCount;
    };

    static FunctionObjectRef* create(ExecutionStateRef* state, const NativeFunctionInfo& info);
    // An interface constructor: the builtin-constructor form.
    static FunctionObjectRef* createBuiltinFunction(ExecutionStateRef* state, const NativeFunctionInfo& info);

    // Undefined for functions without a "prototype"; otherwise the
    // prototype object, made on first use.
    ValueRef* getFunctionPrototype(ExecutionStateRef* state);

    // For a script function that will run under scopes of the embedder's
    // (objects in its scope chain the script's text does not show): the
    // function and every function inside it then find each name by name at
    // run time. Their code is compiled again on the next call. Does nothing
    // for other functions.
    void reanalyseCodeBlocks();
};

class GlobalObjectRef : public ObjectRef {
public:
    // Each installs its builtin first when needed.
    ObjectRef* objectPrototype(ExecutionStateRef* state);
    FunctionObjectRef* function(ExecutionStateRef* state);
    ObjectRef* errorPrototype(ExecutionStateRef* state);
    ObjectRef* arrayPrototype(ExecutionStateRef* state);
    ObjectRef* json(ExecutionStateRef* state);
    FunctionObjectRef* jsonParse(ExecutionStateRef* state);
};

// A proxy in front of a global object that asks the embedder before each
// access. The callback refuses by throwing; when it returns, the access
// proceeds on the target.
class GlobalObjectProxyObjectRef : public ObjectRef {
public:
    enum class AccessOperationType : uint8_t {
        Read = 0,
        Write = 1,
    };
    // `propertyName` is null for index and symbol keys and for operations
    // without a key.
    typedef void (*SecurityCheckCallback)(ExecutionStateRef* state, GlobalObjectProxyObjectRef* proxy,
        GlobalObjectRef* target, AccessOperationType operation, AtomicStringRef* propertyName);

    static GlobalObjectProxyObjectRef* create(
        ExecutionStateRef* state, GlobalObjectRef* target, SecurityCheckCallback callback);
    GlobalObjectRef* target();
    void setTarget(GlobalObjectRef* target);
    // Indexed properties served in front of the target (a window's child
    // frames): asked after the check for an array-index key, before the
    // target; a null result means none. They read as data properties, not
    // writable, enumerable and configurable.
    typedef ValueRef* (*IndexedPropertyCallback)(
        ExecutionStateRef* state, GlobalObjectProxyObjectRef* proxy, uint32_t index);
    void setIndexedPropertyCallback(IndexedPropertyCallback callback);
};

class GenericIteratorObjectRef : public ObjectRef {
public:
    struct StepResult {
        ValueRef* result;
        bool done;
    };
    typedef StepResult (*GenericIteratorObjectRefCallback)(ExecutionStateRef* state, void* data);

    static GenericIteratorObjectRef* create(
        ExecutionStateRef* state, GenericIteratorObjectRefCallback callback, void* callbackData);
};

class ArrayObjectRef : public ObjectRef {
public:
    static ArrayObjectRef* create(ExecutionStateRef* state);
};

class MapObjectRef : public ObjectRef {
public:
    static MapObjectRef* create(ExecutionStateRef* state);
    void set(ExecutionStateRef* state, ValueRef* key, ValueRef* value);
};

class SetObjectRef : public ObjectRef {
public:
    static SetObjectRef* create(ExecutionStateRef* state);
    void add(ExecutionStateRef* state, ValueRef* value);
};

class StringObjectRef : public ObjectRef {
public:
    static StringObjectRef* create(ExecutionStateRef* state);
    void setPrimitiveValue(ExecutionStateRef* state, ValueRef* value);
    StringRef* primitiveValue();
};

class NumberObjectRef : public ObjectRef {
public:
    static NumberObjectRef* create(ExecutionStateRef* state);
    void setPrimitiveValue(ExecutionStateRef* state, ValueRef* value);
    double primitiveValue();
};

class BooleanObjectRef : public ObjectRef {
public:
    static BooleanObjectRef* create(ExecutionStateRef* state);
    void setPrimitiveValue(ExecutionStateRef* state, ValueRef* value);
    bool primitiveValue();
};

} // namespace Kestrone
