/*
 * Creates, resizes and finally frees the memory of array buffers. The create functions obtain or
 * accept a block and build a garbage-collected record around it, whose constructor registers the
 * finalizer that later hands the block to its deleter. In between, resize changes the length
 * inside a reserved block and reallocate replaces the block itself; both update the record first
 * and notify the observers last, so that these are told the new pointer and length.
 */
#include "runtime/BackingStore.h"

#include "kestrone/HeapStress.h"
#include "runtime/Global.h"
#include "runtime/KestroneAssert.h"
#include "runtime/PlatformBridge.h"

#include <gc.h>

#include <cstring>

namespace Kestrone {

void* BackingStore::operator new(size_t size)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

void BackingStore::operator delete(void* pointer)
{
    GC_FREE(pointer);
}

BackingStore::BackingStore(
    uint8_t* data, size_t byteLength, Deleter deleter, void* deleterData, bool byPlatform, bool resizable)
    : m_data(data)
    , m_byteLength(byteLength)
    , m_deleter(deleter)
    , m_deleterData(deleterData)
    , m_isAllocatedByPlatform(byPlatform)
    , m_isResizable(resizable)
{
    // The collector runs no C++ destructor of its own accord, so without this registration neither
    // the bytes nor the observer list would be released.
    GC_register_finalizer_no_order(this, finalize, nullptr, nullptr, nullptr);
}

void BackingStore::finalize(void* object, void*)
{
    auto* store = static_cast<BackingStore*>(object);
    if (store->m_deleter) {
        // A resizable store keeps its maximum in m_deleterData, and its block was allocated at
        // that size: a store of length 16 and maximum 64 is freed as 64 bytes, with no datum
        // passed on.
        if (store->m_isResizable)
            store->m_deleter(store->m_data, store->maxByteLength(), nullptr);
        else
            store->m_deleter(store->m_data, store->m_byteLength, store->m_deleterData);
    }
    store->m_data = nullptr;
    store->m_observers.release();
}

BackingStore* BackingStore::createDefaultNonSharedBackingStore(size_t byteLength)
{
    void* data = Global::platform()->allocateArrayBufferMemory(byteLength);
    if (!data && byteLength)
        return nullptr;
    return new BackingStore(static_cast<uint8_t*>(data), byteLength, defaultDeleter, nullptr, true, false);
}

BackingStore* BackingStore::createDefaultResizableNonSharedBackingStore(size_t byteLength, size_t maxByteLength)
{
    void* data = Global::platform()->allocateArrayBufferMemory(maxByteLength);
    if (!data && maxByteLength)
        return nullptr;
    return new BackingStore(static_cast<uint8_t*>(data), byteLength, defaultDeleter,
        reinterpret_cast<void*>(maxByteLength), true, true);
}

BackingStore* BackingStore::createNonSharedBackingStore(void* data, size_t byteLength, Deleter deleter, void* deleterData)
{
    return new BackingStore(static_cast<uint8_t*>(data), byteLength, deleter, deleterData, false, false);
}

void BackingStore::defaultDeleter(void* data, size_t byteLength, void*)
{
    if (data)
        Global::platform()->freeArrayBufferMemory(data, byteLength);
}

void BackingStore::resize(size_t newByteLength)
{
    if (!m_isResizable)
        return;
    // Shrinking leaves the old bytes in the reservation, so growth has to clear them: going from 8
    // to 4 and back to 8 zeroes bytes 4 to 7.
    if (newByteLength > m_byteLength)
        memset(m_data + m_byteLength, 0, newByteLength - m_byteLength);
    m_byteLength = newByteLength;
    m_observers.notify(m_data, m_byteLength);
}

bool BackingStore::reallocate(size_t newByteLength)
{
    if (m_isResizable)
        return false;
    if (newByteLength == m_byteLength)
        return true;
    uint8_t* moved;
    if (m_isAllocatedByPlatform) {
        moved = static_cast<uint8_t*>(
            Global::platform()->reallocateArrayBufferMemory(m_data, m_byteLength, newByteLength));
        // A refusal returns before any member has changed; null for a new length of 0 is not a
        // refusal.
        if (!moved && newByteLength)
            return false;
    } else {
        // Embedder memory: copy what fits into platform memory, then let the
        // embedder release its block.
        moved = static_cast<uint8_t*>(Global::platform()->allocateArrayBufferMemory(newByteLength));
        if (!moved && newByteLength)
            return false;
        if (m_data && moved)
            memcpy(moved, m_data, newByteLength < m_byteLength ? newByteLength : m_byteLength);
        // The embedder's deleter gets the old block with its old length and datum, so it must run
        // after the copy and before the members below are overwritten.
        if (m_deleter)
            m_deleter(m_data, m_byteLength, m_deleterData);
        m_deleter = defaultDeleter;
        m_deleterData = nullptr;
        m_isAllocatedByPlatform = true;
    }
    m_data = moved;
    m_byteLength = newByteLength;
    m_observers.notify(m_data, m_byteLength);
    return true;
}

} // namespace Kestrone
