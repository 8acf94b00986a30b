// Set objects and their iterators: the same ordered hash table as Map's,
// with the values as keys.
#pragma once

#include "runtime/MapObject.h"

namespace Kestrone {

class SetObject : public Object {
public:
    SetObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }

    bool isSetObject() const override { return true; }
    OrderedHashTable& table() { return m_table; }

private:
    OrderedHashTable m_table;
};

class SetIteratorObject : public IteratorObject {
public:
    // With the realm's %SetIteratorPrototype% (Set is installed first when needed).
    SetIteratorObject(ExecutionState& state, SetObject* set, CollectionIteratorKind kind);

    bool isSetIteratorObject() const override { return true; }
    std::pair<Value, bool> advance(ExecutionState& state) override;

private:
    SetObject* m_set;
    OrderedHashTable::Cursor m_cursor;
    CollectionIteratorKind m_kind;
};

} // namespace Kestrone
