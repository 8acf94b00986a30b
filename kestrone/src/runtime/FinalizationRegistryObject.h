// FinalizationRegistry objects. Each registration is a cell {target, held
// value, unregister token} whose target and token are held weakly behind
// disappearing links. The collector only clears those links: after a
// collection the registries that lost targets queue one clean-up job each,
// which calls the clean-up callback with the held value of every cell whose
// target is gone (cleanupSome does the same at once).
#pragma once

#include "runtime/Object.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class Context;

class FinalizationRegistryObject : public Object {
public:
    FinalizationRegistryObject(ExecutionState& state, Object* prototype, const Value& cleanupCallback);
    bool isFinalizationRegistryObject() const override { return true; }

    // `token` null: no unregister token.
    void registerCell(ExecutionState& state, PointerValue* target, const Value& heldValue, PointerValue* token);
    // Whether a cell with that token was removed.
    bool unregister(PointerValue* token);
    // Calls `callback` (the registry's own when empty) with the held value
    // of each cell whose target was collected, removing the cell first.
    void cleanupSome(ExecutionState& state, const Value& callback);

    // Queues the clean-up jobs of every registry that lost targets since
    // the last look; cheap when no collection happened meanwhile.
    static void scheduleCleanups();
    // What a host's gc() does: clears the native stack below the caller
    // (so that values dead to the script do not stay reachable from stale
    // frames), collects in full and queues the clean-ups.
    static void collectAndScheduleCleanups();

private:
    struct Cells {
        // Hidden targets and tokens (0: collected, or no token).
        uintptr_t* targets;
        uintptr_t* tokens;
        // Held values (scanned).
        Value* heldValues;
        size_t count;
        size_t capacity;
    };
    bool hasDeadCell() const;
    void grow();

    Value m_cleanupCallback;
    Context* m_realm;
    Cells m_cells {};
    bool m_cleanupQueued = false;
};

} // namespace Kestrone
