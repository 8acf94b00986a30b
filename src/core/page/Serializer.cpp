/*
 * Copies script values into a tree of SerializedTypedData nodes and builds new values from such a
 * tree, for structured cloning with or without a transfer list. Both directions recurse with a
 * walk object that carries the inputs, the result and a map from what was visited to what was made
 * for it, so shared references and cycles survive. The recursion runs inside Evaluator::execute,
 * because getters and string conversions may run script. Failure travels outward as a null pointer
 * or false, and becomes a DOMException once the sandbox is left. Transferred objects are given up
 * only after the whole value was copied.
 */
#include "core/page/Serializer.h"

#include "binding/KestroneBindingInstance.h"
#include "binding/ScriptStringConversion.h"
#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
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

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::StringRef;
using Kestrone::ValueRef;
using ViewKind = SerializedArrayBufferViewData::ViewKind;

// A DOMException the walk ends with, thrown by the caller once the sandbox
// is left (native exceptions never cross the engine).
struct PendingSerializerException {
    // Zero means that nothing is pending; runSerializeWalk tests this field alone to decide
    // whether to throw, so a pending exception needs a non-zero code.
    uint16_t code { 0 };
    // Not owned and not copied here: it has to outlive the walk, which the string constants
    // assigned in this file do.
    const char* message { nullptr };
};

// State of one serialization, made afresh for each call and handed by reference through the
// recursion. A walk must not be reused, since its map would return nodes of the earlier value.
struct Serializer::SerializeWalk {
    // Object to node. It is seeded from the transfer list before the root is visited, so a listed
    // object met inside the value resolves to the node made for the transfer. Primitives are not
    // entered.
    SerializingMap map;
    PendingSerializerException pending;
    ValueRef* root { nullptr };
    ValueRef** transfer { nullptr };
    size_t transferCount { 0 };
    // Stays null when the transfer list or the value could not be processed; a value that is
    // itself undefined or null still gets a node.
    SerializedTypedData* result { nullptr };
    // The first value the walk could not copy, and its text for the error.
    ValueRef* uncloneable { nullptr };
    // Worked out inside the sandbox because the conversion can run script, then read after it to
    // build the message.
    StringRef* uncloneableText { nullptr };
    // Of the transfer list: the platform objects and their nodes, and the
    // buffers, moved once the walk succeeded. transferredNodes follows the
    // list's order, with null for a buffer.
    GCVector<ScriptWrappable*> transferredObjects;
    // As long as transferredObjects and transferredBuffers together. For a list of platform object
    // p, buffer b and platform object q it holds p's node, null and q's node, while
    // transferredObjects holds p and q.
    GCVector<TransferedTypedData*> transferredNodes;
    // Collected rather than detached on the spot, so that a walk failing later leaves the caller's
    // buffers attached.
    GCVector<Kestrone::ArrayBufferObjectRef*> transferredBuffers;
};

// State of one rebuild, the mirror of SerializeWalk: the map leads from node to new value, so two
// references to one node give the same object again.
struct Serializer::DeserializeWalk {
    DeserializingMap map;
    // May be null; platform objects then cannot be created, and a node that needs one fails the
    // walk.
    ExecutionContext* context { nullptr };
    SerializedTypedData* root { nullptr };
    ValueRef* result { nullptr };
    // Null for a plain deserialize, which skips the pass over the transferred objects.
    SerializeWithTransferResult* transfer { nullptr };
    // Optional output: when null, the transferred objects are still built but not reported.
    DeserializeWithTransferResult* transferred { nullptr };
};

using SerializeWalk = Serializer::SerializeWalk;
using DeserializeWalk = Serializer::DeserializeWalk;

namespace {

const char detachedBufferMessage[] = "ArrayBuffer is already detached.";

// The platform object behind a value, or null.
ScriptWrappable* platformObjectOf(ValueRef* value)
{
    // Objects without extra data are turned away first, so nativeObjectFromValue is asked only
    // about objects that carry some.
    if (!value->isObject() || !value->asObject()->extraData())
        return nullptr;
    return nativeObjectFromValue(value);
}

// An object that can be transferred and has not been.
bool isTransferableNow(ScriptWrappable* native)
{
    // The order counts: asTransferable is reached only for a non-null object that says it is
    // transferable.
    return native && native->isTransferable() && !native->asTransferable()->isDetached();
}

// For plain ASCII names only; the length comes from strlen, so the text must be null-terminated.
StringRef* propertyKey(const char* text) { return StringRef::createFromASCII(text, strlen(text)); }

// A copy of an ArrayBuffer's bytes; a detached buffer fails the walk.
SerializedArrayBufferData* copyBuffer(Kestrone::ArrayBufferObjectRef* buffer, PendingSerializerException& pending)
{
    // Tested before the length and bytes are read, because a detached buffer no longer has
    // contents to copy. The null returned here always comes with a pending exception, which
    // callers rely on for the error.
    if (buffer->isDetachedBuffer()) {
        pending = { DOMException::DataCloneError, detachedBufferMessage };
        return nullptr;
    }
    auto* data = new SerializedArrayBufferData();
    data->byteLength = buffer->byteLength();
    // Atomic memory is not scanned by the collector, which suits raw bytes that could otherwise be
    // mistaken for pointers. An empty buffer still asks for one byte, so a null result means a
    // failed allocation and not a length of zero.
    data->bytes = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(data->byteLength ? data->byteLength : 1));
    if (!data->bytes)
        throw std::bad_alloc();
    // An empty buffer may have no storage behind it, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (data->byteLength)
        memcpy(data->bytes, buffer->rawBuffer(), data->byteLength);
    return data;
}

SerializedTypedData* serializeInternal(ExecutionStateRef*, ValueRef*, SerializeWalk&);

// The array index a property key names: a number key, or a string key in
// the canonical form of an integer below 2^32 - 1.
bool arrayIndexOf(ValueRef* key, uint32_t& index)
{
    // Takes number keys that are whole and in range. Writing the range test as a negated condition
    // also turns away NaN, for which both comparisons are false; 1.5 fails the second test, since
    // the cast gives 1.
    if (key->isNumber()) {
        double number = key->asNumber();
        if (!(number >= 0 && number < 4294967295.0) || number != static_cast<double>(static_cast<uint32_t>(number)))
            return false;
        index = static_cast<uint32_t>(number);
        return true;
    }
    if (!key->isString())
        return false;
    std::string text = key->asString()->toStdUTF8String();
    // Ten digits are enough for the largest index, 4294967294, and the limit keeps the 64-bit sum
    // below from overflowing. A leading zero is refused because "01" is an ordinary property name,
    // while "0" alone is an index.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // "4294967295" passes the length test but stops here: it equals 2^32 - 1, the greatest array
    // length, so the last valid index is one less.
    if (value >= 0xFFFFFFFFull)
        return false;
    index = static_cast<uint32_t>(value);
    return true;
}

// Calls add(key, node) for each own property with a string (or index) key
// that is still there when its turn comes, its value read with [[Get]];
// symbols are skipped. indexesOnly keeps the array indexes alone.
template<typename Add>
bool serializeProperties(ExecutionStateRef* state, ObjectRef* object, SerializeWalk& walk, bool indexesOnly, Add add)
{
    // The key list is taken once, before any value is read. Getters run by the loop may add or
    // delete properties: added ones are not visited, and deleted ones are caught by the
    // hasOwnProperty test.
    Kestrone::ValueVectorRef* keys = object->ownPropertyKeys(state);
    for (size_t i = 0; i < keys->size(); ++i) {
        ValueRef* key = keys->at(i);
        // Filled only when indexesOnly is set, as the test below short-circuits otherwise; add
        // callbacks for plain objects must not use it.
        uint32_t index = 0;
        if (key->isSymbol() || (indexesOnly && !arrayIndexOf(key, index)))
            continue;
        if (!object->hasOwnProperty(state, key))
            continue;
        // Reading the property can run a getter. If that throws, the engine unwinds to
        // Evaluator::execute and the loop does not continue; a null child means instead that the
        // value itself could not be cloned.
        SerializedTypedData* child = serializeInternal(state, object->get(state, key), walk);
        if (!child)
            return false;
        add(key, index, child);
    }
    return true;
}

// Leaves kind untouched when it returns false, so callers may read it only after true. The kinds
// set here have to match the cases of createDeserializedValue.
bool viewKindOf(ValueRef* value, ViewKind& kind)
{
    if (value->isInt8ArrayObject())
        kind = SerializedArrayBufferViewData::Int8View;
    else if (value->isUint8ArrayObject())
        kind = SerializedArrayBufferViewData::Uint8View;
    else if (value->isInt16ArrayObject())
        kind = SerializedArrayBufferViewData::Int16View;
    else if (value->isUint16ArrayObject())
        kind = SerializedArrayBufferViewData::Uint16View;
    else if (value->isInt32ArrayObject())
        kind = SerializedArrayBufferViewData::Int32View;
    else if (value->isUint32ArrayObject())
        kind = SerializedArrayBufferViewData::Uint32View;
    else if (value->isUint8ClampedArrayObject())
        kind = SerializedArrayBufferViewData::Uint8ClampedView;
    else if (value->isFloat32ArrayObject())
        kind = SerializedArrayBufferViewData::Float32View;
    else if (value->isFloat64ArrayObject())
        kind = SerializedArrayBufferViewData::Float64View;
    else if (value->isBigInt64ArrayObject())
        kind = SerializedArrayBufferViewData::BigInt64View;
    else if (value->isBigUint64ArrayObject())
        kind = SerializedArrayBufferViewData::BigUint64View;
    else if (Kestrone::DataViewObjectRef::isDataViewObject(value))
        kind = SerializedArrayBufferViewData::DataView;
    else
        return false;
    return true;
}

// Gives a node for whatever it is passed, so a primitive cannot fail the walk.
SerializedTypedData* serializePrimitive(ValueRef* value)
{
    if (value->isNull())
        return new SerializedTypedData(SerializedTypedData::Null, nullptr);
    if (value->isBoolean())
        return new SerializedTypedData(SerializedTypedData::Boolean, SerializedPrimitiveValueData::fromBoolean(value->isTrue()));
    // Asked before isNumber, which also holds for an int32: 7 held as an int32 becomes an Int32
    // node, 7.5 a Double node.
    if (value->isInt32())
        return new SerializedTypedData(SerializedTypedData::Int32, SerializedPrimitiveValueData::fromInt32(value->asInt32()));
    if (value->isNumber())
        return new SerializedTypedData(SerializedTypedData::Double, SerializedPrimitiveValueData::fromDouble(value->asNumber()));
    if (value->isString())
        return new SerializedTypedData(SerializedTypedData::StringValue, new SerializedStringData(value->asString()));
    // Undefined, symbols and BigInt values.
    return new SerializedTypedData(SerializedTypedData::Undefined, nullptr);
}

// The node of a value; null when it cannot be cloned (or the walk ended
// with a pending exception).
SerializedTypedData* serializeInternal(ExecutionStateRef* state, ValueRef* value, SerializeWalk& walk)
{
    if (!value->isObject())
        return serializePrimitive(value);
    // Must come before the type tests below. A transferred platform object is found here and
    // returns its transfer node, even if it is not serializable and would be refused further down.
    // It also ends cycles and keeps shared references shared.
    auto known = walk.map.find(value);
    if (known != walk.map.end())
        return known->second;
    ObjectRef* object = value->asObject();
    SerializedTypedData* node = nullptr;
    if (value->isBooleanObject()) {
        node = new SerializedTypedData(SerializedTypedData::BooleanObject,
            SerializedPrimitiveValueData::fromBoolean(value->asBooleanObject()->primitiveValue()));
    } else if (value->isNumberObject()) {
        node = new SerializedTypedData(SerializedTypedData::NumberObject,
            SerializedPrimitiveValueData::fromDouble(value->asNumberObject()->primitiveValue()));
    } else if (value->isStringObject()) {
        node = new SerializedTypedData(
            SerializedTypedData::StringObject, new SerializedStringData(value->asStringObject()->primitiveValue()));
    } else if (value->isDateObject()) {
        node = new SerializedTypedData(SerializedTypedData::DateObject,
            SerializedPrimitiveValueData::fromDouble(value->asDateObject()->primitiveValue()));
    } else if (value->isRegExpObject()) {
        logWithLocation(LogPriorityWarn, "Serializer.cpp", "serializeInternal", __LINE__,
            "Unsupported serialize: RegExpObject");
        node = new SerializedTypedData(SerializedTypedData::Undefined, nullptr);
    } else if (value->isMapObject()) {
        node = new SerializedTypedData(SerializedTypedData::Map, new SerializedMapData());
    } else if (value->isSetObject()) {
        node = new SerializedTypedData(SerializedTypedData::Set, new SerializedSetData());
    } else if (value->isArrayObject()) {
        // The length is stored apart from the elements, since holes are not recorded and trailing
        // ones would be lost. An array with 5 at index 0, a hole, and 7 at index 2 gives length 3
        // and elements for 0 and 2.
        uint32_t length = object->get(state, propertyKey("length"))->toUint32(state);
        node = new SerializedTypedData(SerializedTypedData::Array, new SerializedArrayData(length));
    } else if (ScriptWrappable* native = platformObjectOf(value)) {
        // A platform object is copied when it can be, and never once it was
        // transferred away.
        bool transferredAway = native->isTransferable() && native->asTransferable()->isDetached();
        if (!native->isSerializable() || transferredAway) {
            if (!walk.uncloneable)
                walk.uncloneable = value;
            return nullptr;
        }
        // The record stays null for now: serializeChildren fills it once the node is in the map,
        // so that the object can be found there while it copies itself.
        node = new SerializedTypedData(SerializedTypedData::PlatformObject, nullptr);
    } else if (value->isCallable() || value->isErrorObject() || value->isGlobalObject() || value->isPromiseObject()) {
        if (!walk.uncloneable)
            walk.uncloneable = value;
        return nullptr;
    } else if (value->isArrayBufferObject()) {
        SerializedArrayBufferData* data = copyBuffer(value->asArrayBufferObject(), walk.pending);
        if (!data)
            return nullptr;
        node = new SerializedTypedData(SerializedTypedData::ArrayBuffer, data);
    } else if (value->isArrayBufferView() && value->asArrayBufferView()->buffer()) {
        ViewKind viewKind;
        if (!viewKindOf(value, viewKind)) {
            logWithLocation(LogPriorityWarn, "Serializer.cpp", "SerializedArrayBufferViewData", __LINE__,
                "Unsupported serialize: unknown ArrayBufferView");
            walk.pending = { DOMException::DataCloneError, "Data clone error" };
            return nullptr;
        }
        // For a three-element Uint16Array at offset 4 of a 16-byte buffer, the buffer node keeps
        // all 16 bytes, and the view keeps byteOffset 4, byteLength 6 and length 3.
        Kestrone::ArrayBufferViewRef* view = value->asArrayBufferView();
        // The whole underlying buffer travels, once however many views and
        // references it has; the view is rebuilt over it.
        SerializedTypedData* buffer = serializeInternal(state, view->buffer(), walk);
        // Null when the underlying buffer is detached; copyBuffer has then set the pending
        // exception.
        if (!buffer)
            return nullptr;
        auto* data = new SerializedArrayBufferViewData(buffer, viewKind);
        data->byteOffset = view->byteOffset();
        data->byteLength = view->byteLength();
        data->length = view->arrayLength();
        node = new SerializedTypedData(SerializedTypedData::TypedArray, data);
    } else {
        node = new SerializedTypedData(SerializedTypedData::Object, new SerializedObjectData());
    }
    // Entered before the children are visited. With an object whose property self refers to
    // itself, the nested call finds this node and returns it; entered later, the recursion would
    // not end.
    walk.map.emplace(value, node);
    if (!Serializer::serializeChildren(state, object, node, walk))
        return nullptr;
    return node;
}

// Gives the transfer list's ArrayBuffers and transferable platform objects
// nodes of their own, which the value's references to them then share; a
// buffer's bytes are copied now. False when the walk must end.
bool serializeTransferList(SerializeWalk& walk)
{
    for (size_t i = 0; i < walk.transferCount; ++i) {
        ValueRef* entry = walk.transfer[i];
        // The map is still empty when the list starts, so a hit can only come from an earlier
        // entry. This holds only as long as the list is handled before the value.
        if (entry->isObject() && walk.map.find(entry) != walk.map.end()) {
            walk.pending = { DOMException::DataCloneError, "An object is listed twice in the transfer list." };
            return false;
        }
        ScriptWrappable* native = platformObjectOf(entry);
        if (isTransferableNow(native)) {
            auto* node = new TransferedTypedData();
            // The node has no data yet. serializeWithTransfer fills it after the walk, and
            // references inside the value point at this same node, so they see the data too.
            walk.map.emplace(entry, node);
            walk.transferredObjects.append(native);
            walk.transferredNodes.append(node);
            continue;
        }
        if (!entry->isArrayBufferObject())
            continue;
        SerializedArrayBufferData* data = copyBuffer(entry->asArrayBufferObject(), walk.pending);
        if (!data)
            return false;
        walk.map.emplace(entry, new SerializedTypedData(SerializedTypedData::ArrayBuffer, data));
        walk.transferredBuffers.append(entry->asArrayBufferObject());
        // Holds the buffer's place so that the nodes keep the order of the list.
        walk.transferredNodes.append(nullptr);
    }
    return true;
}

// Runs the walk in the context's sandbox and throws what it ended with.
void runSerializeWalk(ExecutionContext* executionContext, Kestrone::ContextRef* context, SerializeWalk& walk)
{
    // An exception thrown by script during the walk ends up in the result instead of leaving as a
    // C++ exception. The lambda captures nothing, so that it can become a plain function pointer,
    // and receives the walk as an argument.
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](ExecutionStateRef* state, SerializeWalk* walk) -> ValueRef* {
            if (!serializeTransferList(*walk))
                return ValueRef::createNull();
            walk->result = serializeInternal(state, walk->root, *walk);
            // The error names the value that could not be copied by its
            // string conversion (which page code may override, and which may
            // throw: the thrown value is named then).
            if (!walk->result && walk->uncloneable && !walk->pending.code)
                walk->uncloneableText = walk->uncloneable->toString(state);
            return ValueRef::createNull();
        },
        &walk);
    // The stack trace is not reported, so its memory is released here for both outcomes.
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    // Checked first: a pending exception also leaves the result null, and would otherwise be
    // replaced by the general message below.
    if (walk.pending.code)
        throw new DOMException(executionContext, walk.pending.code, walk.pending.message);
    // Names the thrown value if script threw, else the text of the value that was refused, else
    // "null". An Error object with message x gives "'Error: x' could not be cloned."
    if (!result.isSuccessful() || !walk.result) {
        std::string what;
        if (!result.isSuccessful())
            what = result.resultOrErrorToString(context)->toStdUTF8String();
        else if (walk.uncloneableText)
            what = walk.uncloneableText->toStdUTF8String();
        else
            what = "null";
        throw new DOMException(executionContext, DOMException::DataCloneError, ("'" + what + "' could not be cloned.").c_str());
    }
}

ValueRef* deserializeInternal(ExecutionStateRef*, SerializedTypedData*, DeserializeWalk&);

// Copies the bytes again instead of handing over the stored ones, so the node stays unchanged and
// buffers rebuilt from it in separate walks are independent.
Kestrone::ArrayBufferObjectRef* rebuildBuffer(ExecutionStateRef* state, const SerializedArrayBufferData* data)
{
    Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
    buffer->allocateBuffer(state, data->byteLength);
    if (data->byteLength)
        memcpy(buffer->rawBuffer(), data->bytes, data->byteLength);
    return buffer;
}

// A new view of the stored kind over the rebuilt buffer (shared with the
// buffer's other views), at the stored offset.
Kestrone::ArrayBufferViewRef* createDeserializedValue(
    ExecutionStateRef* state, const SerializedArrayBufferViewData* data, DeserializeWalk& walk)
{
    // Goes through the walk's map: the first view to arrive builds the buffer, and later views or
    // direct references get that same buffer, so a write through one view shows in the others.
    ValueRef* buffer = deserializeInternal(state, data->buffer, walk);
    if (!buffer || !buffer->isArrayBufferObject())
        return nullptr;
    Kestrone::ArrayBufferViewRef* view = nullptr;
    // A kind without a case leaves view null, which the caller treats as a failed rebuild.
    switch (data->viewKind) {
    case SerializedArrayBufferViewData::Int8View:
        view = Kestrone::Int8ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Uint8View:
        view = Kestrone::Uint8ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Int16View:
        view = Kestrone::Int16ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Uint16View:
        view = Kestrone::Uint16ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Int32View:
        view = Kestrone::Int32ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Uint32View:
        view = Kestrone::Uint32ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Uint8ClampedView:
        view = Kestrone::Uint8ClampedArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Float32View:
        view = Kestrone::Float32ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::Float64View:
        view = Kestrone::Float64ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::BigInt64View:
        view = Kestrone::BigInt64ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::BigUint64View:
        view = Kestrone::BigUint64ArrayObjectRef::create(state);
        break;
    case SerializedArrayBufferViewData::DataView:
        view = Kestrone::DataViewObjectRef::create(state);
        break;
    }
    // Offset and byteLength are in bytes, length is in elements: 4, 6 and 3 for three 16-bit
    // elements starting at byte 4.
    if (view)
        view->setBuffer(buffer->asArrayBufferObject(), data->byteOffset, data->byteLength, data->length);
    return view;
}

// The object of a transferred node, made once: a new object of the context
// takes over what the transfer handed over.
ValueRef* receiveTransfered(TransferedTypedData* node, DeserializeWalk& walk)
{
    // Null until serializeWithTransfer has stored what transfer() gave.
    TransferedPlatformObjectData* data = node->transferedData();
    if (node->received || !data || !walk.context)
        return nullptr;
    // Set before the object is made, so what was handed over is taken at most once, even if
    // creation fails. A second reference in the same walk is answered by the map and does not get
    // here; a second walk over the same result does, and fails.
    node->received = true;
    ScriptWrappable* made = data->createTransferReceivingInstance(walk.context);
    if (!made || !made->isTransferable())
        return nullptr;
    made->asTransferable()->transferReceive(data);
    return made->scriptObject();
}

// A copied platform object rebuilt from its record.
ValueRef* createPlatformObject(SerializedPlatformObjectData* data, DeserializeWalk& walk)
{
    ScriptWrappable* made = walk.context ? data->createDeserializingInstance(walk.context) : nullptr;
    if (!made)
        return nullptr;
    if (made->isSerializable())
        made->asSerializable()->deserialize(data, walk.map);
    return made->scriptObject();
}

// These helpers cast without checking, so they may be called only for kinds whose data has that
// type: this one serves Double, NumberObject and DateObject nodes, while Int32 is read through
// int32().
double primitiveNumber(SerializedTypedData* node) { return static_cast<SerializedPrimitiveValueData*>(node->data)->number(); }
bool primitiveBoolean(SerializedTypedData* node) { return static_cast<SerializedPrimitiveValueData*>(node->data)->boolean(); }
StringRef* storedString(SerializedTypedData* node) { return static_cast<SerializedStringData*>(node->data)->string; }

// Returns the value for a node, or a null pointer on failure. Script's null and undefined are
// proper ValueRefs and count as success.
ValueRef* deserializeInternal(ExecutionStateRef* state, SerializedTypedData* node, DeserializeWalk& walk)
{
    if (!node)
        return nullptr;
    auto known = walk.map.find(node);
    if (known != walk.map.end())
        return known->second;
    // Handled ahead of the switch because the data of a transferred node is of another type than
    // the record the PlatformObject case casts to. Only platform objects are expected here; a
    // transferred node of another kind fails.
    if (node->isTransfered()) {
        ValueRef* received = node->kind == SerializedTypedData::PlatformObject
            ? receiveTransfered(static_cast<TransferedTypedData*>(node), walk)
            : nullptr;
        if (received)
            walk.map.emplace(node, received);
        return received;
    }
    ValueRef* value = nullptr;
    switch (node->kind) {
    case SerializedTypedData::Undefined:
        // Primitives return at once: they have no identity to keep and no children, so they skip
        // the map and the code after the switch.
        return ValueRef::createUndefined();
    case SerializedTypedData::Null:
        return ValueRef::createNull();
    case SerializedTypedData::Boolean:
        return ValueRef::createBoolean(primitiveBoolean(node));
    case SerializedTypedData::Int32:
        return ValueRef::createInt32(static_cast<SerializedPrimitiveValueData*>(node->data)->int32());
    case SerializedTypedData::Double:
        return ValueRef::createDouble(primitiveNumber(node));
    case SerializedTypedData::StringValue:
        return storedString(node);
    case SerializedTypedData::BooleanObject: {
        Kestrone::BooleanObjectRef* wrapper = Kestrone::BooleanObjectRef::create(state);
        wrapper->setPrimitiveValue(state, ValueRef::createBoolean(primitiveBoolean(node)));
        value = wrapper;
        break;
    }
    case SerializedTypedData::NumberObject: {
        Kestrone::NumberObjectRef* wrapper = Kestrone::NumberObjectRef::create(state);
        wrapper->setPrimitiveValue(state, ValueRef::createDouble(primitiveNumber(node)));
        value = wrapper;
        break;
    }
    case SerializedTypedData::StringObject: {
        Kestrone::StringObjectRef* wrapper = Kestrone::StringObjectRef::create(state);
        wrapper->setPrimitiveValue(state, storedString(node));
        value = wrapper;
        break;
    }
    case SerializedTypedData::DateObject: {
        Kestrone::DateObjectRef* date = Kestrone::DateObjectRef::create(state);
        date->setTimeValue(state, ValueRef::createDouble(primitiveNumber(node)));
        value = date;
        break;
    }
    case SerializedTypedData::ArrayBuffer:
        value = rebuildBuffer(state, static_cast<SerializedArrayBufferData*>(node->data));
        break;
    case SerializedTypedData::TypedArray:
        value = createDeserializedValue(state, static_cast<SerializedArrayBufferViewData*>(node->data), walk);
        break;
    case SerializedTypedData::Map:
        value = Kestrone::MapObjectRef::create(state);
        break;
    case SerializedTypedData::Set:
        value = Kestrone::SetObjectRef::create(state);
        break;
    // Setting the length first brings back trailing holes: one element at index 0 with a stored
    // length of 3 yields an array of length 3, not 1.
    case SerializedTypedData::Array: {
        ObjectRef* array = Kestrone::ArrayObjectRef::create(state);
        array->set(state, propertyKey("length"),
            ValueRef::createUint32(static_cast<SerializedArrayData*>(node->data)->length));
        value = array;
        break;
    }
    case SerializedTypedData::Object:
        value = ObjectRef::create(state);
        break;
    case SerializedTypedData::PlatformObject:
        value = createPlatformObject(static_cast<SerializedPlatformObjectData*>(node->data), walk);
        break;
    }
    if (!value)
        return nullptr;
    // Entered before the children for the same reason as in serializeInternal: a child node that
    // leads back here must find the unfinished object instead of building another.
    walk.map.emplace(node, value);
    if (!Serializer::deserializeChildren(state, node, value, walk))
        return nullptr;
    return value;
}

// Runs the rebuilding walk in the context's sandbox; false when it failed,
// with the text of what it ended with.
bool runDeserializeWalk(Kestrone::ContextRef* context, DeserializeWalk& walk, std::string& failure)
{
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](ExecutionStateRef* state, DeserializeWalk* walk) -> ValueRef* {
            // The root comes first, so transferred objects it refers to are made during this call
            // and only looked up by the loop below.
            walk->result = deserializeInternal(state, walk->root, *walk);
            // Then the transferred objects, in transfer-list order (those
            // the value refers to are built already).
            if (!walk->transfer)
                return ValueRef::createUndefined();
            // Stops as soon as something failed, since a null result marks the whole rebuild as
            // failed.
            for (uint64_t i = 0; walk->result && i < walk->transfer->transferred.size(); ++i) {
                TransferedTypedData* node = walk->transfer->transferred[i];
                // Null entries stand for buffers, which are not reported. A list of a buffer and a
                // platform object therefore gives one entry in values, and positions there can
                // differ from those in the transfer list.
                if (!node)
                    continue;
                ValueRef* object = deserializeInternal(state, node, *walk);
                if (!object)
                    walk->result = nullptr;
                else if (walk->transferred)
                    walk->transferred->values.append(object);
            }
            return ValueRef::createUndefined();
        },
        &walk);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    if (result.isSuccessful() && walk.result)
        return true;
    // "null" covers a rebuild that gave up without script throwing anything.
    failure = result.isSuccessful() ? "null" : result.resultOrErrorToString(context)->toStdUTF8String();
    return false;
}

} // namespace

// Fills in the contents of a node that is already in the map, and calls back into
// serializeInternal for each nested value. Kinds complete from their creation, such as buffers and
// wrapper objects, fall to the default case. False ends the whole walk.
bool Serializer::serializeChildren(ExecutionStateRef* state, ObjectRef* object, SerializedTypedData* node, SerializeWalk& walk)
{
    switch (node->kind) {
    case SerializedTypedData::Map: {
        auto* data = static_cast<SerializedMapData*>(node->data);
        // The entries are gathered into a vector before any of them is serialized, so getters that
        // change the map during the loop do not disturb the iteration.
        GCVector<ValueRef*> entries = KestroneBindingInstance::collectIteratorValues(state, object);
        for (ValueRef* entry : entries) {
            ObjectRef* pair = entry->toObject(state);
            ValueRef* zero = ValueRef::createInt32(0);
            ValueRef* one = ValueRef::createInt32(1);
            // Each entry should be a pair with own properties 0 and 1. Without them the walk ends
            // with neither a pending exception nor a refused value, so the message names "null".
            if (!pair->hasOwnProperty(state, zero) || !pair->hasOwnProperty(state, one))
                return false;
            SerializedTypedData* key = serializeInternal(state, pair->get(state, zero), walk);
            SerializedTypedData* value = key ? serializeInternal(state, pair->get(state, one), walk) : nullptr;
            if (!value)
                return false;
            // Appended in iteration order, which deserializeChildren repeats, so the rebuilt map
            // iterates the same way.
            data->entries.append({ key, value });
        }
        return true;
    }
    case SerializedTypedData::Set: {
        auto* data = static_cast<SerializedSetData*>(node->data);
        GCVector<ValueRef*> members = KestroneBindingInstance::collectIteratorValues(state, object);
        for (ValueRef* member : members) {
            SerializedTypedData* child = serializeInternal(state, member, walk);
            if (!child)
                return false;
            data->members.append(child);
        }
        return true;
    }
    case SerializedTypedData::Array: {
        // Only the indexes the array has: holes stay holes.
        auto* data = static_cast<SerializedArrayData*>(node->data);
        return serializeProperties(state, object, walk, true,
            [&](ValueRef*, uint32_t index, SerializedTypedData* child) { data->elements.append({ index, child }); });
    }
    case SerializedTypedData::Object: {
        auto* data = static_cast<SerializedObjectData*>(node->data);
        // Keys are stored as strings, so an index key of 0 is kept as "0". The key's position
        // argument is ignored, as it carries nothing for plain objects.
        return serializeProperties(state, object, walk, false, [&](ValueRef* key, uint32_t, SerializedTypedData* child) {
            data->properties.append({ key->toString(state), child });
        });
    }
    case SerializedTypedData::PlatformObject: {
        // A platform object that copies itself; one that gives no record
        // arrives as undefined.
        node->data = nativeObjectFromObject(object)->asSerializable()->serialize(walk.map);
        // Changing the kind of the node itself also covers references to the object met earlier or
        // later, since they share this node.
        if (!node->data)
            node->kind = SerializedTypedData::Undefined;
        return true;
    }
    default:
        return true;
    }
}

// Fills a container that deserializeInternal has created and entered in the map. Contents are
// added in stored order, and the first one that cannot be rebuilt fails the whole walk.
bool Serializer::deserializeChildren(ExecutionStateRef* state, SerializedTypedData* node, ValueRef* value, DeserializeWalk& walk)
{
    switch (node->kind) {
    case SerializedTypedData::Map:
        for (const SerializedMapData::Entry& entry : static_cast<SerializedMapData*>(node->data)->entries) {
            ValueRef* key = deserializeInternal(state, entry.key, walk);
            ValueRef* mapped = key ? deserializeInternal(state, entry.value, walk) : nullptr;
            if (!mapped)
                return false;
            value->asMapObject()->set(state, key, mapped);
        }
        return true;
    case SerializedTypedData::Set:
        for (SerializedTypedData* child : static_cast<SerializedSetData*>(node->data)->members) {
            ValueRef* member = deserializeInternal(state, child, walk);
            if (!member)
                return false;
            value->asSetObject()->add(state, member);
        }
        return true;
    case SerializedTypedData::Array:
        for (const SerializedArrayData::Element& element : static_cast<SerializedArrayData*>(node->data)->elements) {
            ValueRef* child = deserializeInternal(state, element.node, walk);
            if (!child)
                return false;
            // The property is defined and not assigned, so setters on the prototype chain are not
            // run; indexes without an element remain holes.
            value->asObject()->defineDataProperty(state, ValueRef::createUint32(element.index), child, true, true, true);
        }
        return true;
    case SerializedTypedData::Object:
        for (const SerializedObjectData::Property& property : static_cast<SerializedObjectData*>(node->data)->properties) {
            ValueRef* child = deserializeInternal(state, property.node, walk);
            if (!child)
                return false;
            // With an assignment, a stored property named __proto__ would change the prototype of
            // the new object; defining it makes an ordinary own property.
            value->asObject()->defineDataProperty(state, property.name, child, true, true, true);
        }
        return true;
    default:
        return true;
    }
}

// No transfer list is set, so the walk starts with an empty map. Failure is thrown, and the
// returned node is never null.
SerializedTypedData* Serializer::serialize(ExecutionContext* executionContext, Kestrone::ContextRef* context, ValueRef* value)
{
    SerializeWalk walk;
    walk.root = value;
    runSerializeWalk(executionContext, context, walk);
    return walk.result;
}

// The tree is only read for values without transferred nodes, so it can be rebuilt repeatedly into
// separate copies.
ValueRef* Serializer::deserialize(ExecutionContext* executionContext, Kestrone::ContextRef* context, SerializedTypedData* root)
{
    DeserializeWalk walk;
    walk.context = executionContext;
    walk.root = root;
    std::string failure;
    if (!runDeserializeWalk(context, walk, failure))
        throw new DOMException(executionContext, DOMException::DataCloneError, ("'" + failure + "' could not be cloned.").c_str());
    return walk.result;
}

// Nodes are appended to result.transferred without clearing it, so the caller should pass a fresh
// result. If the walk throws, the result is not written and nothing in the list has been moved by
// this method.
void Serializer::serializeWithTransfer(ExecutionContext* executionContext, Kestrone::ContextRef* context, ValueRef* value,
    ValueRef** transfer, size_t transferCount, SerializeWithTransferResult& result)
{
    SerializeWalk walk;
    walk.root = value;
    walk.transfer = transfer;
    walk.transferCount = transferCount;
    runSerializeWalk(executionContext, context, walk);
    // The whole value is copied: only now are the buffers detached and the
    // platform objects moved.
    for (Kestrone::ArrayBufferObjectRef* buffer : walk.transferredBuffers)
        buffer->attachBuffer(nullptr);
    // Index into transferredObjects, which has no slots for buffers. It advances only on a
    // non-null node: with nodes for p, null and q, it is 0 at p and 1 at q.
    uint64_t next = 0;
    for (TransferedTypedData* node : walk.transferredNodes) {
        if (node) {
            Transferable* transferable = walk.transferredObjects[next++]->asTransferable();
            node->data = transferable->transfer();
            transferable->setDetached();
        }
        result.transferred.append(node);
    }
    result.root = walk.result;
    result.deserialize = &Serializer::deserializeWithTransfer;
}

void Serializer::deserializeWithTransfer(ExecutionContext* executionContext, SerializeWithTransferResult* result,
    ValueRef** value, DeserializeWithTransferResult* transferred)
{
    // Reached also through the function pointer that serializeWithTransfer stores in the result,
    // so the context to build in comes from the arguments and not from the sending side.
    auto* instance = executionContext ? static_cast<KestroneBindingInstance*>(executionContext->scriptBindingInstance()) : nullptr;
    if (!instance || !result || !result->root)
        throw new DOMException(executionContext, DOMException::DataCloneError);
    DeserializeWalk walk;
    walk.context = executionContext;
    walk.root = result->root;
    walk.transfer = result;
    walk.transferred = transferred;
    std::string failure;
    // The failure text is dropped here and the exception carries only its code. The value is
    // written on success alone, but objects already appended to transferred stay there after a
    // failure.
    if (!runDeserializeWalk(instance->context(), walk, failure))
        throw new DOMException(executionContext, DOMException::DataCloneError);
    *value = walk.result;
}

} // namespace Quendril
