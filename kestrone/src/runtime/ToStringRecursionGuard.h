// The cycle guard of the join-like builtins: the objects being converted to
// text, innermost last. The first eight stay inline; more move to a heap vector.
#pragma once

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class Object;

struct ToStringRecursionList {
    static constexpr size_t inlineCapacity = 8;

    bool usesHeap = false;
    size_t count = 0;
    Object* inlineEntries[inlineCapacity] = {};
    Object** heapEntries = nullptr;
    size_t heapSize = 0;
    size_t heapCapacity = 0;

    // True when `object` is being converted (the caller answers "" for a cycle).
    bool contains(Object* object) const;
};

class ToStringRecursionGuard {
public:
    // Records `object`; RangeError "Maximum call stack size exceeded" when the
    // machine stack is below the limit (the object is then not recorded).
    ToStringRecursionGuard(ExecutionState& state, ToStringRecursionList& list, Object* object);
    ~ToStringRecursionGuard() { leave(); }
    ToStringRecursionGuard(const ToStringRecursionGuard&) = delete;
    ToStringRecursionGuard& operator=(const ToStringRecursionGuard&) = delete;

    static void enter(ExecutionState& state, ToStringRecursionList& list, Object* object);

private:
    void leave();
    ToStringRecursionList* m_list;
};

} // namespace Kestrone
