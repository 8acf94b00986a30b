// Structured clone: a script value copied into a tree of collected nodes
// (SerializedTypedData.h) that holds nothing of the page's objects but
// immutable strings, and a fresh value rebuilt from that tree later,
// possibly in another window. Shared references and cycles keep their
// shape; prototypes, functions, symbols and accessors do not travel. The
// walks run on the engine thread inside a sandbox of the script context.
#pragma once

#include "core/page/SerializedTypedData.h"
#include "platform/memory/GCVector.h"

#include <cstddef>

namespace Kestrone {
class ContextRef;
class ExecutionStateRef;
class ObjectRef;
class ValueRef;
}

namespace Quendril {

class ExecutionContext;
struct DeserializeWithTransferResult;

// A tree with what its transfer list moved.
struct SerializeWithTransferResult : Collected {
    using Deserialize = void (*)(ExecutionContext*, SerializeWithTransferResult*, Kestrone::ValueRef** value,
        DeserializeWithTransferResult* transferred);

    SerializedTypedData* root { nullptr };
    // One entry per transferred platform object or ArrayBuffer, in
    // transfer-list order; an ArrayBuffer's entry is null (its bytes
    // travel in the tree's node of it).
    GCVector<TransferedTypedData*> transferred;
    // Rebuilds the value where it is received: Serializer::
    // deserializeWithTransfer.
    Deserialize deserialize { nullptr };
};

// The values rebuilt for the transferred platform objects, in transfer-list
// order.
struct DeserializeWithTransferResult {
    GCVector<Kestrone::ValueRef*> values;
};

class Serializer {
public:
    // The tree of value, walked in context. Throws a DOMException
    // DataCloneError for a value that cannot be cloned (a function, an
    // error, a promise, a platform object that cannot be copied, a detached
    // buffer) or when page code run by the walk throws.
    static SerializedTypedData* serialize(ExecutionContext*, Kestrone::ContextRef*, Kestrone::ValueRef* value);
    // A fresh value from the tree, in the given context; a DOMException
    // DataCloneError when it cannot be built.
    static Kestrone::ValueRef* deserialize(ExecutionContext*, Kestrone::ContextRef*, SerializedTypedData*);

    // The tree of value with the transfer list's platform objects (message
    // ports, image bitmaps) and ArrayBuffers moved into result. Each entry
    // gets its own node, which the value's references to it share. Only once
    // the whole value is copied is anything moved: each buffer is detached
    // (its bytes travel in its node) and each platform object hands over its
    // state and is detached. Entries that are detached platform objects or
    // of any other kind are ignored. Throws as serialize does, and a
    // DataCloneError for a detached buffer or an object listed twice; the
    // entries are left as they were then.
    static void serializeWithTransfer(ExecutionContext*, Kestrone::ContextRef*, Kestrone::ValueRef* value,
        Kestrone::ValueRef** transfer, size_t transferCount, SerializeWithTransferResult& result);
    // Reached through result->deserialize: the rebuilt value in the script
    // context of the execution context's window, and (when transferred is
    // given) the new objects of the transferred entries appended there. A
    // transferred object is received once: rebuilding the result again
    // fails. Throws a DOMException DataCloneError when the value cannot be
    // built.
    static void deserializeWithTransfer(ExecutionContext*, SerializeWithTransferResult*, Kestrone::ValueRef** value,
        DeserializeWithTransferResult* transferred);

    // The state of one walk (defined with the walks).
    struct SerializeWalk;
    struct DeserializeWalk;
    // Steps of the walks: the payload of a Map, Set, Array, plain object or
    // platform object node filled from its object once the node is in the
    // walk's map (so that cycles find it), and the members of such a value
    // rebuilt from its node. False when a member cannot be copied or built.
    static bool serializeChildren(Kestrone::ExecutionStateRef*, Kestrone::ObjectRef*, SerializedTypedData*, SerializeWalk&);
    static bool deserializeChildren(
        Kestrone::ExecutionStateRef*, SerializedTypedData*, Kestrone::ValueRef*, DeserializeWalk&);
};

} // namespace Quendril
