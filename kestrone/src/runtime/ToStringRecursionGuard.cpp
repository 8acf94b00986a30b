/*
 * Keeps a stack of the objects being converted to text, in which contains finds a cycle. A guard
 * pushes its object through enter and pops through leave when it is destroyed. leave drops the
 * last entry, whichever it is, so guards on one list must end in reverse order. Once a list has
 * moved to the heap it stays in that mode.
 */
#include "runtime/ToStringRecursionGuard.h"

#include "runtime/ErrorObject.h"
#include "kestrone/ThreadLocal.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

bool ToStringRecursionList::contains(Object* object) const
{
    Object* const* entries = usesHeap ? heapEntries : inlineEntries;
    for (size_t i = 0; i < count; i++) {
        if (entries[i] == object)
            return true;
    }
    return false;
}

static void appendToHeap(ToStringRecursionList& list, Object* object)
{
    if (list.heapSize == list.heapCapacity) {
        // Full arrays of 0, 1, 2, 3, 5 and 7 entries grow to 1, 2, 3, 5, 7 and 10.
        size_t capacity = static_cast<size_t>((list.heapSize + 1) * 1.25f);
        Object** grown = static_cast<Object**>(GC_MALLOC(capacity * sizeof(Object*)));
        if (list.heapSize)
            memcpy(grown, list.heapEntries, list.heapSize * sizeof(Object*));
        if (list.heapEntries)
            GC_FREE(list.heapEntries);
        list.heapEntries = grown;
        list.heapCapacity = capacity;
    }
    list.heapEntries[list.heapSize++] = object;
}

void ToStringRecursionGuard::enter(ExecutionState& state, ToStringRecursionList& list, Object* object)
{
    if (ThreadLocal::isStackExhausted())
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Maximum call stack size exceeded");
    if (list.usesHeap) {
        appendToHeap(list, object);
        list.count++;
    } else if (list.count < ToStringRecursionList::inlineCapacity) {
        list.inlineEntries[list.count++] = object;
    } else {
        // The ninth object moves the list: the eight inline entries go first, in order, so the
        // innermost object stays last.
        list.usesHeap = true;
        for (size_t i = 0; i < ToStringRecursionList::inlineCapacity; i++)
            appendToHeap(list, list.inlineEntries[i]);
        appendToHeap(list, object);
        list.count = ToStringRecursionList::inlineCapacity + 1;
    }
}

ToStringRecursionGuard::ToStringRecursionGuard(ExecutionState& state, ToStringRecursionList& list, Object* object)
    : m_list(nullptr)
{
    enter(state, list, object);
    // Set only once the object is recorded. If enter throws, the destructor does not run, so
    // nothing is popped that was never pushed.
    m_list = &list;
}

void ToStringRecursionGuard::leave()
{
    ToStringRecursionList& list = *m_list;
    list.count--;
    if (!list.usesHeap)
        return;
    // The vector keeps exactly the remaining entries.
    list.heapSize--;
    // usesHeap stays true with an empty vector; the next enter allocates again from capacity 0.
    if (!list.heapSize) {
        GC_FREE(list.heapEntries);
        list.heapEntries = nullptr;
        list.heapCapacity = 0;
        return;
    }
    // Capacity is cut to the size, so the next enter has to grow the array again.
    Object** exact = static_cast<Object**>(GC_MALLOC(list.heapSize * sizeof(Object*)));
    memcpy(exact, list.heapEntries, list.heapSize * sizeof(Object*));
    GC_FREE(list.heapEntries);
    list.heapEntries = exact;
    list.heapCapacity = list.heapSize;
}

} // namespace Kestrone
