// Map objects and their iterators: an ordinary object over an ordered hash
// table (OrderedHashTable.h), and the iterator of keys, values or entries
// that walks the table with a cursor, so that it sees entries added behind
// it and skips those deleted ahead of it; once done it lets go of the map.
#pragma once

#include "runtime/IteratorObject.h"
#include "runtime/OrderedHashTable.h"

namespace Kestrone {

class MapObject : public Object {
public:
    MapObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }

    bool isMapObject() const override { return true; }
    // Map.prototype is a Map: it may serve as a prototype.
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }
    OrderedHashTable& table() { return m_table; }

private:
    OrderedHashTable m_table;
};

enum class CollectionIteratorKind : uint32_t {
    Keys = 0,
    Values = 1,
    Entries = 2,
};

class MapIteratorObject : public IteratorObject {
public:
    // With the realm's %MapIteratorPrototype% (Map is installed first when needed).
    MapIteratorObject(ExecutionState& state, MapObject* map, CollectionIteratorKind kind);

    bool isMapIteratorObject() const override { return true; }
    std::pair<Value, bool> advance(ExecutionState& state) override;

private:
    MapObject* m_map;
    OrderedHashTable::Cursor m_cursor;
    CollectionIteratorKind m_kind;
};

} // namespace Kestrone
