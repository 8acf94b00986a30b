// The memory behind array buffers: a collected record that owns its bytes
// through a deleter and tells the buffer objects that use it (a weak list)
// when the bytes move or change length. Bytes come from the platform's
// array-buffer memory operations unless the embedder hands in its own.
#pragma once

#include "runtime/WeakObserverList.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class BackingStore {
public:
    typedef void (*Deleter)(void* data, size_t byteLength, void* deleterData);

    // Zero-filled platform memory; null when the platform refused it (a
    // request of 0 bytes may answer null memory and still succeeds).
    static BackingStore* createDefaultNonSharedBackingStore(size_t byteLength);
    // Reserves `maxByteLength` zero-filled bytes; the length starts at
    // `byteLength`. Null when the platform refused the memory.
    static BackingStore* createDefaultResizableNonSharedBackingStore(size_t byteLength, size_t maxByteLength);
    // Wraps memory of the embedder's, released through `deleter`.
    static BackingStore* createNonSharedBackingStore(void* data, size_t byteLength, Deleter deleter, void* deleterData);
    static void defaultDeleter(void* data, size_t byteLength, void* deleterData);

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    virtual ~BackingStore() = default;
    virtual bool isShared() const { return false; }
    virtual uint8_t* data() const { return m_data; }
    virtual size_t byteLength() const { return m_byteLength; }
    // The reserved maximum of a resizable store.
    virtual size_t maxByteLength() const { return reinterpret_cast<size_t>(m_deleterData); }
    virtual void* deleterData() const { return m_isResizable ? nullptr : m_deleterData; }
    virtual bool isResizable() const { return m_isResizable; }
    // Resizable stores: sets the length within the reservation (a grown
    // part reads as zero) and tells the observers. The caller checks the
    // maximum.
    virtual void resize(size_t newByteLength);
    // Fixed stores: moves the bytes to a block of the new length, keeping
    // the contents that fit and zero-filling the rest, and tells the
    // observers. False (nothing changed) when the platform refused the
    // memory.
    virtual bool reallocate(size_t newByteLength);

    bool isAllocatedByPlatform() const { return m_isAllocatedByPlatform; }
    WeakObserverList& observers() { return m_observers; }

private:
    BackingStore(uint8_t* data, size_t byteLength, Deleter deleter, void* deleterData, bool byPlatform, bool resizable);
    static void finalize(void* store, void*);

    WeakObserverList m_observers;
    uint8_t* m_data;
    size_t m_byteLength;
    Deleter m_deleter;
    // The deleter's datum for a fixed store, the maximum for a resizable one.
    void* m_deleterData;
    bool m_isAllocatedByPlatform;
    bool m_isResizable;
};

} // namespace Kestrone
