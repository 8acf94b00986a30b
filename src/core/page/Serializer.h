// Structured clone: a script value copied into a tree of collected nodes
// that holds nothing of the page's objects but immutable strings, and a
// fresh value rebuilt from that tree later, possibly in another window.
// Shared references and cycles keep their shape; prototypes, functions,
// symbols and accessors do not travel. The walks run on the engine thread
// inside a sandbox of the context that is given.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {
class ContextRef;
class StringRef;
class ValueRef;
}

namespace Quendril {

class ExecutionContext;
class MessagePort;
class ScriptWrappable;
class SerializedPlatformObjectData;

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
    // The kind of view a TypedArray node rebuilds: every typed array and
    // DataView.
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

    explicit SerializedTypedData(Kind kind)
        : kind(kind)
    {
    }

    Kind kind;
    ViewKind viewKind { Int8View };
    bool boolean { false };
    double number { 0 };
    Kestrone::StringRef* string { nullptr };
    // The values of an array's own indexes or of an object's properties,
    // Set members, or Map keys and values alternating.
    GCVector<SerializedTypedData*> children;
    // For arrays and objects, the property name of each child.
    GCVector<Kestrone::StringRef*> names;
    uint32_t arrayLength { 0 };
    // An ArrayBuffer's bytes (a copy), or the whole buffer under a view.
    // A buffer of the transfer list is detached once the value is copied.
    uint8_t* bytes { nullptr };
    size_t byteLength { 0 };
    size_t viewByteOffset { 0 };
    size_t viewByteLength { 0 };
    size_t viewLength { 0 };
    // A platform object of the transfer list: the port whose partnership
    // and queued messages a new port takes over where the tree is rebuilt
    // (null once taken).
    MessagePort* transferredPort { nullptr };
    // A serializable platform object's record: a new object is made from
    // it where the tree is rebuilt.
    SerializedPlatformObjectData* platformData { nullptr };
    // On the root: the nodes of the transferred platform objects, in the
    // order of the transfer list.
    GCVector<SerializedTypedData*> transferred;
};

class Serializer {
public:
    // The tree of value, with the ArrayBuffers and message ports of the
    // transfer list transferred: once the whole value is copied, each such
    // buffer is detached (its bytes travel in its node) and each such port is
    // detached and its node names it, wherever the value refers to it. Other
    // transfer entries (detached ports included) are ignored. Throws a
    // DOMException DataCloneError for a value that cannot be cloned (a
    // function, an error, a promise, a platform object not transferred, a
    // detached buffer) or when page code run by the walk throws; the buffers
    // and ports are then left as they were.
    static SerializedTypedData* serializeWithTransfer(ExecutionContext*, Kestrone::ContextRef*,
        Kestrone::ValueRef* value, Kestrone::ValueRef** transfer, size_t transferCount);
    // A fresh value from the tree, in the given context; a DOMException
    // DataCloneError when it cannot be built. A transferred port becomes a
    // new port of the context that takes over the old one's partner and
    // queued messages (once: a second rebuild fails). With transferred, the
    // new objects are appended there in transfer-list order.
    static Kestrone::ValueRef* deserialize(ExecutionContext*, Kestrone::ContextRef*, SerializedTypedData*,
        GCVector<ScriptWrappable*>* transferred = nullptr);
};

} // namespace Quendril
