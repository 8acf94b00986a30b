// A list of observers that does not keep them alive: the entries live in a
// block the collector does not scan, and every observer added registers a
// finalizer on itself that clears its entries when it is collected. Cleared
// entries are reused before the block grows; the block grows geometrically.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class Object;
class PointerValue;

class WeakObserverList {
public:
    // Told the new data pointer and byte length of what is observed.
    typedef void (*Callback)(Object* observer, uint8_t* data, size_t byteLength);
    struct Entry {
        Object* observer;
        Callback callback;
    };

    WeakObserverList() = default;
    WeakObserverList(const WeakObserverList&) = delete;
    WeakObserverList& operator=(const WeakObserverList&) = delete;

    void add(Object* observer, Callback callback);
    // Clears the observer's entries and drops its finalizer registration.
    void remove(Object* observer);
    // Calls every live entry's callback in order.
    void notify(uint8_t* data, size_t byteLength);
    // For the owner's own finalization: drops the finalizer registrations of
    // the live observers and frees the block.
    void release();

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    size_t freeCount() const { return m_freeCount; }
    const Entry& entryAt(size_t index) const { return m_entries[index]; }

private:
    static void observerCollected(PointerValue* observer, void* list);
    void clear(Object* observer);

    size_t m_freeCount = 0;
    Entry* m_entries = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace Kestrone
