// WeakMap and WeakSet objects: an ordinary object over a weak value table
// (WeakValueTable.h). A WeakSet keeps true as every member's value.
#pragma once

#include "runtime/Object.h"
#include "runtime/WeakValueTable.h"

namespace Kestrone {

class WeakMapObject : public Object {
public:
    WeakMapObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }
    bool isWeakMapObject() const override { return true; }
    WeakValueTable& table() { return m_table; }

    // Whether the value may be a key of a weak collection, the target of a
    // WeakRef or a finalization registration: an object, or a symbol that
    // Symbol.for did not register.
    static bool canBeHeldWeakly(ExecutionState& state, const Value& value);

private:
    WeakValueTable m_table;
};

class WeakSetObject : public Object {
public:
    WeakSetObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }
    bool isWeakSetObject() const override { return true; }
    WeakValueTable& table() { return m_table; }

private:
    WeakValueTable m_table;
};

} // namespace Kestrone
