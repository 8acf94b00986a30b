#include "core/page/Serializer.h"

#include "binding/KestroneBindingInstance.h"
#include "binding/ScriptStringConversion.h"
#include "binding/Serializable.h"
#include "core/dom/DOMException.h"
#include "core/messaging/MessagePort.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"

#include <gc.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::StringRef;
using Kestrone::ValueRef;

namespace {

// A DOMException the walk ends with, thrown by the caller once the sandbox
// is left (native exceptions never cross the engine).
struct PendingException {
    uint16_t code { 0 };
    const char* message { nullptr };
};

// The memo of one walk: each object met once maps to its node or value.
// The keys are kept in collected memory too, so that an object the page
// drops during the walk cannot be collected and its address reused.
template<typename Key, typename Value> class WalkMemo {
public:
    Value* find(Key key)
    {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_values[found->second];
    }
    void add(Key key, Value value)
    {
        m_index.emplace(key, m_values.size());
        m_keys.append(key);
        m_values.append(value);
    }

private:
    std::unordered_map<Key, uint64_t> m_index;
    GCVector<Key> m_keys;
    GCVector<Value> m_values;
};

struct SerializeWalk {
    WalkMemo<void*, SerializedTypedData*> memo;
    PendingException pending;
    ValueRef* root { nullptr };
    ValueRef** transfer { nullptr };
    size_t transferCount { 0 };
    SerializedTypedData* result { nullptr };
    // The first value the walk could not copy, and its text for the error.
    ValueRef* uncloneable { nullptr };
    StringRef* uncloneableText { nullptr };
    // The nodes of the transfer list's ports, in list order.
    GCVector<SerializedTypedData*> transferredNodes;
    // The transfer list's buffers, detached once the walk succeeded.
    GCVector<Kestrone::ArrayBufferObjectRef*> transferredBuffers;
};

struct DeserializeWalk {
    WalkMemo<SerializedTypedData*, ValueRef*> memo;
    ExecutionContext* context { nullptr };
    SerializedTypedData* root { nullptr };
    ValueRef* result { nullptr };
    GCVector<ScriptWrappable*>* transferred { nullptr };
};

// The port of a transfer-list entry that can be transferred: a message port
// not detached yet.
MessagePort* transferablePort(ValueRef* entry)
{
    ScriptWrappable* native = nativeObjectFromValue(entry);
    if (!native || !native->isMessagePort())
        return nullptr;
    auto* port = static_cast<MessagePort*>(native);
    return port->isDetached() ? nullptr : port;
}

// The platform object behind a wrapper when it copies itself.
Serializable* serializableObject(ObjectRef* object)
{
    ScriptWrappable* native = object->extraData() ? nativeObjectFromObject(object) : nullptr;
    return native && native->isSerializable() ? native->asSerializable() : nullptr;
}

StringRef* propertyKey(const char* text) { return StringRef::createFromASCII(text, strlen(text)); }

// A copy of an ArrayBuffer's bytes; a detached buffer fails the walk.
bool copyBufferBytes(Kestrone::ArrayBufferObjectRef* buffer, SerializedTypedData* node, PendingException& pending)
{
    if (buffer->isDetachedBuffer()) {
        pending = { DOMException::DataCloneError, "ArrayBuffer is already detached." };
        return false;
    }
    node->byteLength = buffer->byteLength();
    node->bytes = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(node->byteLength ? node->byteLength : 1));
    if (node->byteLength)
        memcpy(node->bytes, buffer->rawBuffer(), node->byteLength);
    return true;
}

SerializedTypedData* serializeInternal(ExecutionStateRef*, ValueRef*, SerializeWalk&);

// An array index: a number key, or a string key in the canonical form of an
// integer below 2^32 - 1.
bool isArrayIndexKey(ValueRef* key)
{
    if (key->isNumber())
        return true;
    if (!key->isString())
        return false;
    std::string text = key->asString()->toStdUTF8String();
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value < 0xFFFFFFFFull;
}

// Own string-keyed (and index) properties, read with [[Get]]; symbols are
// skipped. indexesOnly keeps the array indexes alone.
bool serializeProperties(
    ExecutionStateRef* state, ObjectRef* object, SerializedTypedData* node, SerializeWalk& walk, bool indexesOnly)
{
    Kestrone::ValueVectorRef* keys = object->ownPropertyKeys(state);
    for (size_t i = 0; i < keys->size(); ++i) {
        ValueRef* key = keys->at(i);
        if (key->isSymbol() || (indexesOnly && !isArrayIndexKey(key)))
            continue;
        if (!object->hasOwnProperty(state, key))
            continue;
        SerializedTypedData* child = serializeInternal(state, object->get(state, key), walk);
        if (!child)
            return false;
        node->names.append(key->toString(state));
        node->children.append(child);
    }
    return true;
}

bool serializeChildren(ExecutionStateRef* state, ObjectRef* object, SerializedTypedData* node, SerializeWalk& walk)
{
    switch (node->kind) {
    case SerializedTypedData::Map: {
        GCVector<ValueRef*> entries = KestroneBindingInstance::collectIteratorValues(state, object);
        for (ValueRef* entry : entries) {
            ObjectRef* pair = entry->toObject(state);
            ValueRef* zero = ValueRef::createInt32(0);
            ValueRef* one = ValueRef::createInt32(1);
            if (!pair->hasOwnProperty(state, zero) || !pair->hasOwnProperty(state, one))
                return false;
            SerializedTypedData* key = serializeInternal(state, pair->get(state, zero), walk);
            SerializedTypedData* value = key ? serializeInternal(state, pair->get(state, one), walk) : nullptr;
            if (!value)
                return false;
            node->children.append(key);
            node->children.append(value);
        }
        return true;
    }
    case SerializedTypedData::Set: {
        GCVector<ValueRef*> members = KestroneBindingInstance::collectIteratorValues(state, object);
        for (ValueRef* member : members) {
            SerializedTypedData* child = serializeInternal(state, member, walk);
            if (!child)
                return false;
            node->children.append(child);
        }
        return true;
    }
    case SerializedTypedData::Array:
        // Only the indexes the array has: holes stay holes, and a sparse
        // array of a large length costs what it holds.
        return serializeProperties(state, object, node, walk, true);
    case SerializedTypedData::Object:
        return serializeProperties(state, object, node, walk, false);
    default:
        return true;
    }
}

bool viewKindOf(ValueRef* value, SerializedTypedData::ViewKind& kind)
{
    if (value->isInt8ArrayObject())
        kind = SerializedTypedData::Int8View;
    else if (value->isUint8ArrayObject())
        kind = SerializedTypedData::Uint8View;
    else if (value->isInt16ArrayObject())
        kind = SerializedTypedData::Int16View;
    else if (value->isUint16ArrayObject())
        kind = SerializedTypedData::Uint16View;
    else if (value->isInt32ArrayObject())
        kind = SerializedTypedData::Int32View;
    else if (value->isUint32ArrayObject())
        kind = SerializedTypedData::Uint32View;
    else if (value->isUint8ClampedArrayObject())
        kind = SerializedTypedData::Uint8ClampedView;
    else if (value->isFloat32ArrayObject())
        kind = SerializedTypedData::Float32View;
    else if (value->isFloat64ArrayObject())
        kind = SerializedTypedData::Float64View;
    else if (value->isBigInt64ArrayObject())
        kind = SerializedTypedData::BigInt64View;
    else if (value->isBigUint64ArrayObject())
        kind = SerializedTypedData::BigUint64View;
    else if (Kestrone::DataViewObjectRef::isDataViewObject(value))
        kind = SerializedTypedData::DataView;
    else
        return false;
    return true;
}

// The node of a value; null when it cannot be cloned (or the walk ended
// with a pending exception).
SerializedTypedData* serializeInternal(ExecutionStateRef* state, ValueRef* value, SerializeWalk& walk)
{
    if (value->isUndefined())
        return new SerializedTypedData(SerializedTypedData::Undefined);
    if (value->isNull())
        return new SerializedTypedData(SerializedTypedData::Null);
    if (value->isBoolean()) {
        auto* node = new SerializedTypedData(SerializedTypedData::Boolean);
        node->boolean = value->isTrue();
        return node;
    }
    if (value->isNumber()) {
        auto* node = new SerializedTypedData(value->isInt32() ? SerializedTypedData::Int32 : SerializedTypedData::Double);
        node->number = value->asNumber();
        return node;
    }
    if (value->isString()) {
        auto* node = new SerializedTypedData(SerializedTypedData::StringValue);
        node->string = value->asString();
        return node;
    }
    if (!value->isObject())
        return new SerializedTypedData(SerializedTypedData::Undefined);

    void* identity = value;
    if (SerializedTypedData** known = walk.memo.find(identity))
        return *known;
    ObjectRef* object = value->asObject();
    SerializedTypedData* node = nullptr;
    if (value->isBooleanObject()) {
        node = new SerializedTypedData(SerializedTypedData::BooleanObject);
        node->boolean = value->asBooleanObject()->primitiveValue();
    } else if (value->isNumberObject()) {
        node = new SerializedTypedData(SerializedTypedData::NumberObject);
        node->number = value->asNumberObject()->primitiveValue();
    } else if (value->isStringObject()) {
        node = new SerializedTypedData(SerializedTypedData::StringObject);
        node->string = value->asStringObject()->primitiveValue();
    } else if (value->isDateObject()) {
        node = new SerializedTypedData(SerializedTypedData::DateObject);
        node->number = value->asDateObject()->primitiveValue();
    } else if (value->isRegExpObject()) {
        logWithLocation(LogPriorityWarn, "Serializer.cpp", "serializeInternal", __LINE__,
            "Unsupported serialize: RegExpObject");
        node = new SerializedTypedData(SerializedTypedData::Undefined);
    } else if (value->isMapObject()) {
        node = new SerializedTypedData(SerializedTypedData::Map);
    } else if (value->isSetObject()) {
        node = new SerializedTypedData(SerializedTypedData::Set);
    } else if (value->isArrayObject()) {
        node = new SerializedTypedData(SerializedTypedData::Array);
        node->arrayLength = object->get(state, propertyKey("length"))->toUint32(state);
    } else if (Serializable* serializable = serializableObject(object)) {
        // A platform object that copies itself; one that gives no record
        // arrives as undefined.
        node = new SerializedTypedData(SerializedTypedData::PlatformObject);
        node->platformData = serializable->serialize();
        if (!node->platformData)
            node->kind = SerializedTypedData::Undefined;
    } else if (object->extraData() || value->isCallable() || value->isErrorObject() || value->isGlobalObject()
        || value->isPromiseObject()) {
        // No platform object can be copied yet.
        if (!walk.uncloneable)
            walk.uncloneable = value;
        return nullptr;
    } else if (value->isArrayBufferObject()) {
        node = new SerializedTypedData(SerializedTypedData::ArrayBuffer);
        if (!copyBufferBytes(value->asArrayBufferObject(), node, walk.pending))
            return nullptr;
    } else if (value->isArrayBufferView() && value->asArrayBufferView()->buffer()) {
        node = new SerializedTypedData(SerializedTypedData::TypedArray);
        if (!viewKindOf(value, node->viewKind)) {
            logWithLocation(LogPriorityWarn, "Serializer.cpp", "SerializedArrayBufferViewData",
                __LINE__, "Unsupported serialize: unknown ArrayBufferView");
            walk.pending = { DOMException::DataCloneError, "Data clone error" };
            return nullptr;
        }
        Kestrone::ArrayBufferViewRef* view = value->asArrayBufferView();
        // The whole underlying buffer travels; the view is rebuilt over it.
        if (!copyBufferBytes(view->buffer(), node, walk.pending))
            return nullptr;
        node->viewByteOffset = view->byteOffset();
        node->viewByteLength = view->byteLength();
        node->viewLength = view->arrayLength();
    } else {
        node = new SerializedTypedData(SerializedTypedData::Object);
    }
    walk.memo.add(identity, node);
    if (!serializeChildren(state, object, node, walk))
        return nullptr;
    return node;
}

ValueRef* deserializeInternal(ExecutionStateRef*, SerializedTypedData*, DeserializeWalk&);

Kestrone::ArrayBufferObjectRef* rebuildBuffer(ExecutionStateRef* state, SerializedTypedData* node)
{
    Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
    buffer->allocateBuffer(state, node->byteLength);
    if (node->byteLength)
        memcpy(buffer->rawBuffer(), node->bytes, node->byteLength);
    return buffer;
}

// A new view of the node's kind over a new buffer of the node's bytes, at
// the node's offset.
Kestrone::ArrayBufferViewRef* createDeserializedValue(ExecutionStateRef* state, SerializedTypedData* node)
{
    Kestrone::ArrayBufferViewRef* view = nullptr;
    switch (node->viewKind) {
    case SerializedTypedData::Int8View:
        view = Kestrone::Int8ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Uint8View:
        view = Kestrone::Uint8ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Int16View:
        view = Kestrone::Int16ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Uint16View:
        view = Kestrone::Uint16ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Int32View:
        view = Kestrone::Int32ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Uint32View:
        view = Kestrone::Uint32ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Uint8ClampedView:
        view = Kestrone::Uint8ClampedArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Float32View:
        view = Kestrone::Float32ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::Float64View:
        view = Kestrone::Float64ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::BigInt64View:
        view = Kestrone::BigInt64ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::BigUint64View:
        view = Kestrone::BigUint64ArrayObjectRef::create(state);
        break;
    case SerializedTypedData::DataView:
        view = Kestrone::DataViewObjectRef::create(state);
        break;
    }
    if (view)
        view->setBuffer(rebuildBuffer(state, node), node->viewByteOffset, node->viewByteLength, node->viewLength);
    return view;
}

ValueRef* deserializeInternal(ExecutionStateRef* state, SerializedTypedData* node, DeserializeWalk& walk)
{
    if (!node)
        return nullptr;
    if (ValueRef** known = walk.memo.find(node))
        return *known;
    ValueRef* value = nullptr;
    switch (node->kind) {
    case SerializedTypedData::Undefined:
        return ValueRef::createUndefined();
    case SerializedTypedData::Null:
        return ValueRef::createNull();
    case SerializedTypedData::Boolean:
        return ValueRef::createBoolean(node->boolean);
    case SerializedTypedData::Int32:
    case SerializedTypedData::Double:
        return ValueRef::createDouble(node->number);
    case SerializedTypedData::StringValue:
        return node->string;
    case SerializedTypedData::BooleanObject: {
        Kestrone::BooleanObjectRef* wrapper = Kestrone::BooleanObjectRef::create(state);
        wrapper->setPrimitiveValue(state, ValueRef::createBoolean(node->boolean));
        value = wrapper;
        break;
    }
    case SerializedTypedData::NumberObject: {
        Kestrone::NumberObjectRef* wrapper = Kestrone::NumberObjectRef::create(state);
        wrapper->setPrimitiveValue(state, ValueRef::createDouble(node->number));
        value = wrapper;
        break;
    }
    case SerializedTypedData::StringObject: {
        Kestrone::StringObjectRef* wrapper = Kestrone::StringObjectRef::create(state);
        wrapper->setPrimitiveValue(state, node->string);
        value = wrapper;
        break;
    }
    case SerializedTypedData::DateObject: {
        Kestrone::DateObjectRef* date = Kestrone::DateObjectRef::create(state);
        date->setTimeValue(state, ValueRef::createDouble(node->number));
        value = date;
        break;
    }
    case SerializedTypedData::ArrayBuffer:
        value = rebuildBuffer(state, node);
        break;
    case SerializedTypedData::TypedArray: {
        value = createDeserializedValue(state, node);
        if (!value)
            return nullptr;
        break;
    }
    case SerializedTypedData::Map:
        value = Kestrone::MapObjectRef::create(state);
        break;
    case SerializedTypedData::Set:
        value = Kestrone::SetObjectRef::create(state);
        break;
    case SerializedTypedData::Array: {
        ObjectRef* array = Kestrone::ArrayObjectRef::create(state);
        array->set(state, propertyKey("length"), ValueRef::createUint32(node->arrayLength));
        value = array;
        break;
    }
    case SerializedTypedData::Object:
        value = ObjectRef::create(state);
        break;
    case SerializedTypedData::PlatformObject: {
        // A transferred port, rebuilt once: a new port of this context takes
        // over the old one.
        if (SerializedPlatformObjectData* data = node->platformData) {
            ScriptWrappable* made
                = walk.context ? data->createDeserializingInstance(walk.context) : nullptr;
            if (!made)
                return nullptr;
            if (made->isSerializable())
                made->asSerializable()->deserialize(data);
            value = made->scriptObject();
            if (!value)
                return nullptr;
            break;
        }
        MessagePort* transferred = node->transferredPort;
        if (!transferred || !walk.context)
            return nullptr;
        node->transferredPort = nullptr;
        auto* port = new MessagePort(walk.context);
        port->transferReceive(transferred);
        value = port->scriptObject();
        if (!value)
            return nullptr;
        break;
    }
    }
    walk.memo.add(node, value);
    switch (node->kind) {
    case SerializedTypedData::Map:
        for (uint64_t i = 0; i + 1 < node->children.size(); i += 2) {
            ValueRef* key = deserializeInternal(state, node->children[i], walk);
            ValueRef* entry = key ? deserializeInternal(state, node->children[i + 1], walk) : nullptr;
            if (!entry)
                return nullptr;
            value->asMapObject()->set(state, key, entry);
        }
        break;
    case SerializedTypedData::Set:
        for (SerializedTypedData* child : node->children) {
            ValueRef* member = deserializeInternal(state, child, walk);
            if (!member)
                return nullptr;
            value->asSetObject()->add(state, member);
        }
        break;
    case SerializedTypedData::Array:
    case SerializedTypedData::Object:
        for (uint64_t i = 0; i < node->children.size(); ++i) {
            ValueRef* child = deserializeInternal(state, node->children[i], walk);
            if (!child)
                return nullptr;
            value->asObject()->defineDataProperty(state, node->names[i], child, true, true, true);
        }
        break;
    default:
        break;
    }
    return value;
}

std::string cloneFailureText(const std::string& what) { return "'" + what + "' could not be cloned."; }

} // namespace

SerializedTypedData* Serializer::serializeWithTransfer(ExecutionContext* executionContext,
    Kestrone::ContextRef* context, ValueRef* value, ValueRef** transfer, size_t transferCount)
{
    SerializeWalk walk;
    walk.root = value;
    walk.transfer = transfer;
    walk.transferCount = transferCount;
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](ExecutionStateRef* state, SerializeWalk* walk) -> ValueRef* {
            // The transfer list's ArrayBuffers and ports get nodes of their
            // own, which the value's references to them share; the buffers'
            // bytes are copied now and the buffers detached at the end.
            for (size_t i = 0; i < walk->transferCount; ++i) {
                ValueRef* entry = walk->transfer[i];
                if (walk->memo.find(entry))
                    continue;
                if (MessagePort* port = transferablePort(entry)) {
                    auto* node = new SerializedTypedData(SerializedTypedData::PlatformObject);
                    node->transferredPort = port;
                    walk->transferredNodes.append(node);
                    walk->memo.add(entry, node);
                    continue;
                }
                if (!entry->isArrayBufferObject())
                    continue;
                auto* node = new SerializedTypedData(SerializedTypedData::ArrayBuffer);
                if (!copyBufferBytes(entry->asArrayBufferObject(), node, walk->pending))
                    return ValueRef::createNull();
                walk->memo.add(entry, node);
                walk->transferredBuffers.append(entry->asArrayBufferObject());
            }
            walk->result = serializeInternal(state, walk->root, *walk);
            // The error names the value that could not be copied by its
            // string conversion (which page code may override, and which may
            // throw: the thrown value is named then).
            if (!walk->result && walk->uncloneable && !walk->pending.code)
                walk->uncloneableText = walk->uncloneable->toString(state);
            return ValueRef::createNull();
        },
        &walk);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    if (walk.pending.code)
        throw new DOMException(executionContext, walk.pending.code, walk.pending.message);
    if (!result.isSuccessful() || !walk.result) {
        std::string what;
        if (!result.isSuccessful())
            what = result.resultOrErrorToString(context)->toStdUTF8String();
        else if (walk.uncloneableText)
            what = walk.uncloneableText->toStdUTF8String();
        else
            what = "null";
        throw new DOMException(executionContext, DOMException::DataCloneError, cloneFailureText(what).c_str());
    }
    // The whole value is copied: only now are the buffers and ports
    // detached.
    for (Kestrone::ArrayBufferObjectRef* buffer : walk.transferredBuffers)
        buffer->attachBuffer(nullptr);
    for (SerializedTypedData* node : walk.transferredNodes) {
        node->transferredPort->transfer();
        walk.result->transferred.append(node);
    }
    return walk.result;
}

ValueRef* Serializer::deserialize(ExecutionContext* executionContext, Kestrone::ContextRef* context,
    SerializedTypedData* root, GCVector<ScriptWrappable*>* transferred)
{
    DeserializeWalk walk;
    walk.context = executionContext;
    walk.root = root;
    walk.transferred = transferred;
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](ExecutionStateRef* state, DeserializeWalk* walk) -> ValueRef* {
            walk->result = deserializeInternal(state, walk->root, *walk);
            // Then the transferred objects, in transfer-list order (those
            // the value refers to are built already).
            for (uint64_t i = 0; walk->result && i < walk->root->transferred.size(); ++i) {
                ValueRef* object = deserializeInternal(state, walk->root->transferred[i], *walk);
                if (!object) {
                    walk->result = nullptr;
                    break;
                }
                if (walk->transferred)
                    walk->transferred->append(nativeObjectFromValue(object));
            }
            return ValueRef::createUndefined();
        },
        &walk);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    if (!result.isSuccessful() || !walk.result)
        throw new DOMException(executionContext, DOMException::DataCloneError);
    return walk.result;
}

} // namespace Quendril
