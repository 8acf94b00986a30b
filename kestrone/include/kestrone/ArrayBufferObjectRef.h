// Array buffers, their backing stores and the views over them. The
// operations come with typed arrays; nothing here is defined yet.
#pragma once

#include "kestrone/ObjectRef.h"

#include <cstddef>

namespace Kestrone {

// Declares the embedder's handles for raw bytes in three layers: a backing store, the array buffer
// it is attached to, and the views that give a buffer an offset and lengths. The store is no
// ObjectRef, so it reaches script only through a buffer.
class BackingStoreRef {
public:
    // A plain function pointer, so a capturing lambda does not convert; context has to travel
    // through the void pointer.
    typedef void (*BackingStoreRefDeleterCallback)(void* data, size_t length, void* deleterData);
    static BackingStoreRef* createNonSharedBackingStore(
        void* data, size_t byteLength, BackingStoreRefDeleterCallback callback, void* callbackData);
    void* data();
    size_t byteLength();
};

class ArrayBufferObjectRef : public ObjectRef {
public:
    // Takes no length: storage comes from a separate allocateBuffer or attachBuffer call.
    static ArrayBufferObjectRef* create(ExecutionStateRef* state);
    void allocateBuffer(ExecutionStateRef* state, size_t byteLength);
    void attachBuffer(BackingStoreRef* backingStore);
    uint8_t* rawBuffer();
    size_t byteLength();
    bool isDetachedBuffer();
};

class ArrayBufferViewRef : public ObjectRef {
public:
    ArrayBufferObjectRef* buffer();
    // Three adjacent size_t arguments let a swapped order compile unnoticed. Offset and byteLength
    // count bytes, arrayLength elements: four Int32 elements from byte 8 are 8, 16, 4.
    void setBuffer(ArrayBufferObjectRef* buffer, size_t byteOffset, size_t byteLength, size_t arrayLength);
    uint8_t* rawBuffer();
    size_t byteLength();
    size_t byteOffset();
    size_t arrayLength();
};

// Shared base of the element types below; DataViewObjectRef derives from the view class directly
// and does not convert to it.
class TypedArrayObjectRef : public ArrayBufferViewRef {
};

// Pastes the prefix, so Int8 declares Int8ArrayObjectRef; the body ends in its own semicolon, so
// uses need none.
#define KESTRONE_DECLARE_TYPED_ARRAY_REF(Name)                    \
    class Name##ArrayObjectRef : public TypedArrayObjectRef {     \
    public:                                                       \
        static Name##ArrayObjectRef* create(ExecutionStateRef* state); \
    };
KESTRONE_DECLARE_TYPED_ARRAY_REF(Int8)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Uint8)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Int16)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Uint16)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Int32)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Uint32)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Uint8Clamped)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Float32)
KESTRONE_DECLARE_TYPED_ARRAY_REF(Float64)
#undef KESTRONE_DECLARE_TYPED_ARRAY_REF

class BigInt64ArrayObjectRef : public TypedArrayObjectRef {
public:
    static BigInt64ArrayObjectRef* create(ExecutionStateRef* state);
};
class BigUint64ArrayObjectRef : public TypedArrayObjectRef {
public:
    static BigUint64ArrayObjectRef* create(ExecutionStateRef* state);
};

// A DataView with the realm's prototype; setBuffer gives it its window.
class DataViewObjectRef : public ArrayBufferViewRef {
public:
    static DataViewObjectRef* create(ExecutionStateRef* state);
    static bool isDataViewObject(ValueRef* value);
};

} // namespace Kestrone
