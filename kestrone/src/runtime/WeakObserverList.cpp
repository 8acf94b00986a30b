/*
 * Keeps callbacks for observers that may die at any time, tying each entry's life to a finalizer
 * on its observer. Adding registers the finalizer and fills a slot; death or removal blanks the
 * slot, and notification passes over blanks. The finalizer carries the list's address, so release
 * must run before the list itself goes away.
 */
#include "runtime/WeakObserverList.h"

#include "kestrone/HeapStress.h"
#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"

#include <gc.h>

#include <cstring>

namespace Kestrone {

void WeakObserverList::add(Object* observer, Callback callback)
{
    // One registration per call: an observer added twice has two entries and two registrations.
    observer->addFinalizer(observerCollected, this);
    if (m_freeCount) {
        for (size_t i = 0; i < m_size; i++) {
            if (!m_entries[i].observer) {
                m_entries[i] = { observer, callback };
                m_freeCount--;
                return;
            }
        }
    }
    if (m_size == m_capacity) {
        size_t capacity = m_capacity ? m_capacity * 2 : 4;
        HeapStress::countAllocation();
        auto* grown = static_cast<Entry*>(GC_MALLOC_ATOMIC(capacity * sizeof(Entry)));
        KESTRONE_RELEASE_ASSERT(grown);
        if (m_size)
            memcpy(grown, m_entries, m_size * sizeof(Entry));
        GC_FREE(m_entries);
        m_entries = grown;
        m_capacity = capacity;
    }
    m_entries[m_size++] = { observer, callback };
}

void WeakObserverList::clear(Object* observer)
{
    for (size_t i = 0; i < m_size; i++) {
        if (m_entries[i].observer == observer) {
            // The slot is blanked, not closed up, so the other entries keep their places and
            // m_size stays as it is.
            m_entries[i] = { nullptr, nullptr };
            m_freeCount++;
        }
    }
}

void WeakObserverList::remove(Object* observer)
{
    clear(observer);
    // Repeated adds leave several registrations, so this runs until none is left.
    while (observer->removeFinalizer(observerCollected, this)) {
    }
}

void WeakObserverList::notify(uint8_t* data, size_t byteLength)
{
    // A callback adds or removes nothing, so the block stays in place.
    for (size_t i = 0; i < m_size; i++) {
        Entry entry = m_entries[i];
        if (entry.observer)
            entry.callback(entry.observer, data, byteLength);
    }
}

void WeakObserverList::release()
{
    for (size_t i = 0; i < m_size; i++) {
        if (Object* observer = m_entries[i].observer)
            observer->removeFinalizer(observerCollected, this);
    }
    GC_FREE(m_entries);
    m_entries = nullptr;
    m_size = m_capacity = m_freeCount = 0;
}

void WeakObserverList::observerCollected(PointerValue* observer, void* list)
{
    static_cast<WeakObserverList*>(list)->clear(static_cast<Object*>(observer));
}

} // namespace Kestrone
