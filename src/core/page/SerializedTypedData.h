// The structured-clone tree: one node per value, its kind and its payload.
// The tree holds nothing of the page's objects but immutable strings; the
// bytes of buffers are copies. Platform objects' payloads are their own
// records (binding/Serializable.h).
#pragma once

#include "binding/Serializable.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {
class StringRef;
}

namespace Quendril {

// One node of the tree.
class SerializedTypedData : public Collected {
public:
    enum Kind : uint8_t {
        Undefined = 0, // also RegExp objects, symbols and BigInt values
        Null = 1,
        Boolean = 2,
        Int32 = 3,
        Double = 5,
        StringValue = 6,
        BooleanObject = 7,
        NumberObject = 8,
        StringObject = 9,
        DateObject = 10,
        ArrayBuffer = 13,
        TypedArray = 14,
        Map = 15,
        Set = 16,
        Array = 17,
        PlatformObject = 18,
        Object = 19,
    };

    // data: null for Undefined and Null.
    SerializedTypedData(Kind kind, SerializedData* data)
        : kind(kind)
        , data(data)
    {
    }
    virtual ~SerializedTypedData() = default;
    // True for the node of a transferred platform object.
    virtual bool isTransfered() const { return false; }

    Kind kind;
    SerializedData* data;
};

// The node of a platform object in the transfer list. Its payload is what
// the object's transfer handed over (null until the transfer ran, which is
// after the whole value was copied); received is set once the node has been
// rebuilt, and it is rebuilt once only.
class TransferedTypedData final : public SerializedTypedData {
public:
    TransferedTypedData()
        : SerializedTypedData(PlatformObject, nullptr)
    {
    }
    bool isTransfered() const override { return true; }
    TransferedPlatformObjectData* transferedData() const { return static_cast<TransferedPlatformObjectData*>(data); }

    bool received { false };
};

// A boolean, a number held as a 32-bit integer, or any other number:
// primitives, their wrapper objects and the time value of a Date.
class SerializedPrimitiveValueData final : public SerializedData {
public:
    static SerializedPrimitiveValueData* fromBoolean(bool value)
    {
        auto* data = new SerializedPrimitiveValueData();
        data->m_value.boolean = value;
        return data;
    }
    static SerializedPrimitiveValueData* fromInt32(int32_t value)
    {
        auto* data = new SerializedPrimitiveValueData();
        data->m_value.int32 = value;
        return data;
    }
    static SerializedPrimitiveValueData* fromDouble(double value)
    {
        auto* data = new SerializedPrimitiveValueData();
        data->m_value.number = value;
        return data;
    }
    bool isPrimitiveValue() const override { return true; }

    bool boolean() const { return m_value.boolean; }
    int32_t int32() const { return m_value.int32; }
    double number() const { return m_value.number; }

private:
    SerializedPrimitiveValueData() = default;
    union {
        uint8_t boolean;
        int32_t int32;
        double number;
    } m_value { 0 };
};

// A string, shared with the engine (strings are immutable).
class SerializedStringData final : public SerializedData {
public:
    explicit SerializedStringData(Kestrone::StringRef* string)
        : string(string)
    {
    }
    bool isString() const override { return true; }

    Kestrone::StringRef* string;
};

// An array: its length and the values of the indexes it has, in the order of
// the array's own keys. Holes are not stored, so a sparse array of a large
// length costs what it holds.
class SerializedArrayData final : public SerializedData {
public:
    struct Element {
        uint32_t index;
        SerializedTypedData* node;
    };

    explicit SerializedArrayData(uint32_t length)
        : length(length)
    {
    }
    bool isArray() const override { return true; }

    uint32_t length;
    GCVector<Element> elements;
};

// Any other object: its own string-keyed properties, in key order.
class SerializedObjectData final : public SerializedData {
public:
    struct Property {
        // The key as the engine's string, so that any key survives exactly.
        Kestrone::StringRef* name;
        SerializedTypedData* node;
    };

    bool isObject() const override { return true; }

    GCVector<Property> properties;
};

// A Map's entries in iteration order.
class SerializedMapData final : public SerializedData {
public:
    struct Entry {
        SerializedTypedData* key;
        SerializedTypedData* value;
    };

    bool isMap() const override { return true; }

    GCVector<Entry> entries;
};

// A Set's members in iteration order.
class SerializedSetData final : public SerializedData {
public:
    bool isSet() const override { return true; }

    GCVector<SerializedTypedData*> members;
};

// A copy of an ArrayBuffer's bytes.
class SerializedArrayBufferData final : public SerializedData {
public:
    bool isArrayBuffer() const override { return true; }

    // Collected memory the collector does not scan; never null.
    uint8_t* bytes { nullptr };
    uint64_t byteLength { 0 };
};

// A typed array or DataView: its kind, its place in its buffer, and the node
// of that buffer (an ArrayBuffer node holding a copy of the whole buffer,
// shared with the buffer's other views and references in the tree).
class SerializedArrayBufferViewData final : public SerializedData {
public:
    enum ViewKind : uint8_t {
        Int8View = 1,
        Uint8View = 2,
        Int16View = 3,
        Uint16View = 4,
        Int32View = 5,
        Uint32View = 6,
        Uint8ClampedView = 7,
        Float32View = 8,
        Float64View = 9,
        BigInt64View = 10,
        BigUint64View = 11,
        DataView = 12,
    };

    SerializedArrayBufferViewData(SerializedTypedData* buffer, ViewKind viewKind)
        : buffer(buffer)
        , viewKind(viewKind)
    {
    }
    bool isArrayBufferView() const override { return true; }

    SerializedTypedData* buffer;
    ViewKind viewKind;
    uint64_t byteLength { 0 };
    uint64_t byteOffset { 0 };
    // The element count (the byte length for a DataView).
    uint64_t length { 0 };
};

} // namespace Quendril
