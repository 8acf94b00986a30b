// The record behind a natively implemented accessor property. A structure
// entry's attribute word points to it instead of holding inline bits; the
// property's own value slot keeps the accessor's private data.
#pragma once

#include "kestrone/Value.h"

#include <cstdint>

namespace Kestrone {

class ExecutionState;
class Object;

typedef Value (*NativeAccessorGetter)(ExecutionState& state, Object* holder, const Value& receiver, const StoredValue& slot);
typedef bool (*NativeAccessorSetter)(
    ExecutionState& state, Object* holder, const Value& receiver, StoredValue& slot, const Value& value);

struct NativeAccessorPropertyData {
    static constexpr uint32_t writable = 0x02;
    static constexpr uint32_t enumerable = 0x04;
    static constexpr uint32_t configurable = 0x08;
    // Assignment treats the property like a script accessor: it reaches the
    // setter even when the property sits on a prototype.
    static constexpr uint32_t actsLikeScriptAccessor = 0x80000000u;

    uint32_t attributes;
    NativeAccessorGetter getter;
    NativeAccessorSetter setter;

    // The one record with these fields (equal records are shared, never
    // freed), so that structures built from it match across realms.
    static NativeAccessorPropertyData* create(uint32_t attributes, NativeAccessorGetter getter, NativeAccessorSetter setter);
};

} // namespace Kestrone
