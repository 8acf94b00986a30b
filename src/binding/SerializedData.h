// The payload of a structured-clone node, and the memo maps of the walks
// that build and rebuild the tree. Each payload class answers true to
// exactly its own type test; the platform objects' records (Serializable.h)
// are payloads too.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCUnorderedMap.h"

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class SerializedTypedData;

class SerializedData : public Collected {
public:
    virtual ~SerializedData() = default;
    virtual bool isPrimitiveValue() const { return false; }
    virtual bool isString() const { return false; }
    virtual bool isArray() const { return false; }
    virtual bool isPlatformObject() const { return false; }
    virtual bool isObject() const { return false; }
    virtual bool isMap() const { return false; }
    virtual bool isSet() const { return false; }
    virtual bool isTransfered() const { return false; }
    virtual bool isArrayBuffer() const { return false; }
    virtual bool isArrayBufferView() const { return false; }
};

// The memo of a serializing walk: each object met once (by identity) maps to
// its node, so shared references and cycles keep their shape. The buckets
// are collected memory, so an object the page drops during the walk stays
// alive and its address cannot be reused for another.
using SerializingMap = GCUnorderedMap<Kestrone::ValueRef*, SerializedTypedData*>;
// The memo of a rebuilding walk: each node rebuilt once maps to its value.
using DeserializingMap = GCUnorderedMap<SerializedTypedData*, Kestrone::ValueRef*>;

} // namespace Quendril
