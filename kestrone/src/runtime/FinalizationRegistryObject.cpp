/*
 * Keeps weakly held registrations and calls back once their targets are gone. Targets and tokens
 * sit in the arrays as hidden pointers, zeroed by the collector when the object dies; a cell with
 * neither target nor held value counts as removed. After a collection, scheduleCleanups walks a
 * process-wide weak list of registries and queues a job for those with dead cells, and the job
 * runs cleanupSome. A linked slot that is copied must have its link moved too.
 */
#include "runtime/FinalizationRegistryObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SandBox.h"
#include "runtime/VMInstance.h"
#include "runtime/WeakValueTable.h"
#include "kestrone/HeapStress.h"
#include "kestrone/PointerValue.h"

#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

// The slot holds a disguised address, so it does not keep the target alive; the registered link
// makes the collector zero the slot once the target is unreachable.
void link(uintptr_t* slot, PointerValue* target)
{
    *slot = GC_HIDE_POINTER(target);
    GC_general_register_disappearing_link(reinterpret_cast<void**>(slot), target);
}

// The collector drops a link when it clears the slot, so a slot that is already zero has nothing
// to unregister.
void unlink(uintptr_t* slot)
{
    if (*slot)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(slot));
    *slot = 0;
}

// Every live registry, held weakly: an uncollectable header (the collector
// scans no static data) over a pointer-free array of hidden pointers.
struct RegistryList {
    uintptr_t* entries;
    size_t count;
    size_t capacity;
    GC_word lastCollection;
};

RegistryList& registryList()
{
    static RegistryList* list = [] {
        auto* memory = static_cast<RegistryList*>(GC_MALLOC_UNCOLLECTABLE(sizeof(RegistryList)));
        KESTRONE_RELEASE_ASSERT(memory);
        memset(memory, 0, sizeof(RegistryList));
        return memory;
    }();
    return *list;
}

void addToRegistryList(FinalizationRegistryObject* registry)
{
    RegistryList& list = registryList();
    if (list.count == list.capacity) {
        // Drop the registries that died, then grow when still full.
        size_t live = 0;
        for (size_t index = 0; index < list.count; index++) {
            if (!list.entries[index])
                continue;
            // The link is registered by slot address: without the move the collector would go on
            // clearing the old slot. With entries A, 0, B, the last moves to slot 1 and the count
            // becomes 2.
            if (live != index) {
                list.entries[live] = list.entries[index];
                GC_move_disappearing_link(
                    reinterpret_cast<void**>(&list.entries[index]), reinterpret_cast<void**>(&list.entries[live]));
                list.entries[index] = 0;
            }
            live++;
        }
        list.count = live;
        if (list.count == list.capacity) {
            size_t capacity = list.capacity ? list.capacity * 2 : 16;
            auto* entries = static_cast<uintptr_t*>(allocateWeakTableMemory(capacity * sizeof(uintptr_t), false));
            for (size_t index = 0; index < list.count; index++) {
                entries[index] = list.entries[index];
                // Entries are non-zero after the compaction, unless a collection during the
                // allocation has just cleared one.
                if (entries[index])
                    GC_move_disappearing_link(
                        reinterpret_cast<void**>(&list.entries[index]), reinterpret_cast<void**>(&entries[index]));
            }
            list.entries = entries;
            list.capacity = capacity;
        }
    }
    link(&list.entries[list.count++], registry);
}

class CleanupJob : public Job {
public:
    CleanupJob(Context* realm, FinalizationRegistryObject* registry)
        : Job(realm)
        , m_registry(registry)
    {
    }
    // The job's memory is scanned, so a reachable job keeps its registry alive; delete does
    // nothing because the collector reclaims the block.
    static void* operator new(size_t size) { return allocateWeakTableMemory(size, true); }
    static void operator delete(void*) { }

    SandBoxResult run() override
    {
        SandBox sandBox(realm());
        return sandBox.run(runCleanup, m_registry);
    }

private:
    static Value runCleanup(ExecutionState& state, void* data, void*)
    {
        static_cast<FinalizationRegistryObject*>(data)->cleanupSome(state, Value(Value::EmptyValue));
        return Value();
    }

    FinalizationRegistryObject* m_registry;
};

// Overwrites 16 KiB of stack so that old pointers left there are not taken for references. It must
// stay out of line to get a frame below its caller, and volatile keeps the stores from being
// dropped.
__attribute__((noinline)) void clearStackBelowCleanup()
{
    volatile char area[16384];
    for (size_t index = 0; index < sizeof(area); index++)
        area[index] = 0;
}

} // namespace

void FinalizationRegistryObject::collectAndScheduleCleanups()
{
    clearStackBelowCleanup();
    GC_gcollect();
    scheduleCleanups();
}

FinalizationRegistryObject::FinalizationRegistryObject(ExecutionState& state, Object* prototype, const Value& cleanupCallback)
    : Object(state, prototype)
    , m_cleanupCallback(cleanupCallback)
    , m_realm(state.context())
{
    addToRegistryList(this);
}

// Doubles the arrays (8 at first) and packs the cells, so indexes may change: 8 full slots with 3
// removed cells become 5 cells in a capacity of 16.
void FinalizationRegistryObject::grow()
{
    size_t capacity = m_cells.capacity ? m_cells.capacity * 2 : 8;
    auto* targets = static_cast<uintptr_t*>(allocateWeakTableMemory(capacity * sizeof(uintptr_t), false));
    auto* tokens = static_cast<uintptr_t*>(allocateWeakTableMemory(capacity * sizeof(uintptr_t), false));
    auto* heldValues = static_cast<Value*>(allocateWeakTableMemory(capacity * sizeof(Value), true));
    for (size_t index = 0; index < capacity; index++)
        new (&heldValues[index]) Value();
    // Cells whose target died stay until a clean-up takes them; only the
    // removed ones (no target and no held value left) are dropped here.
    size_t kept = 0;
    for (size_t index = 0; index < m_cells.count; index++) {
        if (!m_cells.targets[index] && m_cells.heldValues[index].isEmpty())
            continue;
        targets[kept] = m_cells.targets[index];
        if (targets[kept])
            GC_move_disappearing_link(
                reinterpret_cast<void**>(&m_cells.targets[index]), reinterpret_cast<void**>(&targets[kept]));
        tokens[kept] = m_cells.tokens[index];
        if (tokens[kept])
            GC_move_disappearing_link(
                reinterpret_cast<void**>(&m_cells.tokens[index]), reinterpret_cast<void**>(&tokens[kept]));
        heldValues[kept] = m_cells.heldValues[index];
        kept++;
    }
    m_cells = Cells { targets, tokens, heldValues, kept, capacity };
    if (kept * 2 > capacity)
        grow();
}

void FinalizationRegistryObject::registerCell(
    ExecutionState&, PointerValue* target, const Value& heldValue, PointerValue* token)
{
    if (m_cells.count == m_cells.capacity)
        grow();
    size_t index = m_cells.count++;
    link(&m_cells.targets[index], target);
    m_cells.tokens[index] = 0;
    if (token)
        link(&m_cells.tokens[index], token);
    m_cells.heldValues[index] = heldValue;
}

// Scans to the end because several cells may share a token. A cell whose target has died but was
// not yet cleaned up is removed too, so its held value is not reported.
bool FinalizationRegistryObject::unregister(PointerValue* token)
{
    bool removed = false;
    for (size_t index = 0; index < m_cells.count; index++) {
        if (!m_cells.tokens[index] || revealWeakLink(m_cells.tokens[index]) != token)
            continue;
        unlink(&m_cells.targets[index]);
        unlink(&m_cells.tokens[index]);
        m_cells.heldValues[index] = Value(Value::EmptyValue);
        removed = true;
    }
    return removed;
}

// A removed cell also has a zero target; only a held value still present shows that a clean-up is
// due.
bool FinalizationRegistryObject::hasDeadCell() const
{
    for (size_t index = 0; index < m_cells.count; index++) {
        if (!m_cells.targets[index] && !m_cells.heldValues[index].isEmpty())
            return true;
    }
    return false;
}

void FinalizationRegistryObject::cleanupSome(ExecutionState& state, const Value& callback)
{
    // Cleared before the callbacks run, so a collection during them can lead to another job.
    m_cleanupQueued = false;
    Value function = callback.isEmpty() ? m_cleanupCallback : callback;
    // A callback may register or unregister cells: the arrays are read
    // afresh each round.
    for (size_t index = 0; index < m_cells.count; index++) {
        if (m_cells.targets[index] || m_cells.heldValues[index].isEmpty())
            continue;
        // Copied because the cell is emptied before the call and the callback may replace the
        // arrays. If the callback throws, this cell is not reported again.
        Value held = m_cells.heldValues[index];
        unlink(&m_cells.tokens[index]);
        m_cells.heldValues[index] = Value(Value::EmptyValue);
        Object::call(state, function, Value(), 1, &held);
    }
}

void FinalizationRegistryObject::scheduleCleanups()
{
    RegistryList& list = registryList();
    GC_word collections = GC_get_gc_no();
    if (collections == list.lastCollection)
        return;
    // Recorded before the scan, so a collection set off by creating the jobs is noticed on the
    // next call.
    list.lastCollection = collections;
    for (size_t index = 0; index < list.count; index++) {
        auto* registry = static_cast<FinalizationRegistryObject*>(revealWeakLink(list.entries[index]));
        if (!registry || registry->m_cleanupQueued || !registry->hasDeadCell())
            continue;
        registry->m_cleanupQueued = true;
        registry->m_realm->vmInstance()->enqueueJob(new CleanupJob(registry->m_realm, registry));
    }
}

} // namespace Kestrone
