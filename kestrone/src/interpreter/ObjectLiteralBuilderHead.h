// The part of an object literal's builder that a literal with a known
// structure uses, kept in the registers from the builder register on, and
// the store of such a literal's members, which the interpreter loop makes
// itself (a literal evaluated again and again makes no call for its
// members).
#pragma once

#include "bytecode/ByteCodeOpcodes.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/StaticStrings.h"

#include <cstdint>

namespace Kestrone {

struct ObjectLiteralBuilderHead {
    // The finished key list may be looked up in the VM's structure cache.
    bool useStructureCache;
    // The start record carries the literal's structure: only values are collected.
    bool hasStructure;
    // The structure made at the end goes into the start record and the
    // VM's structure cache (cleared when a key repeats or an accessor comes).
    bool rememberStructure;
    // With a remembered structure the values go straight into the object's
    // own block, which has room for every member: this counts them.
    uint32_t directCount;
    Object* object;
    Record::BuildObjectLiteral* startRecord;
};

// The bits of a BuildObjectLiteral record's flags this store reads.
struct ObjectLiteralEntryBits {
    // The low two bits: 0 the start step, 1 a data member, 3 a key conversion.
    static constexpr uint8_t stepKindMask = 3;
    static constexpr uint8_t dataMember = 1;
    static constexpr uint8_t constantKey = 1 << 3;
    static constexpr uint8_t nameFunctionValue = 1 << 4;
};

// A data member of a literal with a known structure (a plain name, no
// function to name) is the next value in the object's own block, unless it
// is `__proto__: value`, which sets the prototype. False when the step takes
// the general way (ByteCodeLiteralRoutines::objectLiteralStep).
inline bool storeDirectObjectLiteralMember(ExecutionState& state, uint8_t* record, Value* registerFile)
{
    auto* entry = reinterpret_cast<Record::BuildObjectLiteralEntry*>(record);
    if ((entry->flags & (ObjectLiteralEntryBits::stepKindMask | ObjectLiteralEntryBits::nameFunctionValue))
        != ObjectLiteralEntryBits::dataMember)
        return false;
    auto* head = reinterpret_cast<ObjectLiteralBuilderHead*>(&registerFile[entry->builder]);
    if (!head->hasStructure)
        return false;
    const Value& key = registerFile[entry->key];
    if ((entry->flags & ObjectLiteralEntryBits::constantKey) && key.isPointerValue()
        && key.asPointerValue() == state.context()->staticStrings().__proto__.string())
        return false;
    head->object->values()[head->directCount++] = StoredValue(registerFile[entry->value]);
    return true;
}

} // namespace Kestrone
