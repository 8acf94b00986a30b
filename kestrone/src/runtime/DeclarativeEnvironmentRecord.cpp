/*
 * Keeps the names and values of one scope in a flat array that lookups search from the front. Each
 * binding carries a kind that says whether it is mutable, initialized, lexical or deletable.
 * createBinding adds a var ready to read and a let or const uninitialized; until initializeBinding
 * has run, reading or assigning the latter throws a ReferenceError. The array may stand in room it
 * does not own and moves to its own buffer when it outgrows it; noteBindingsMove is called before
 * bindings move.
 */
#include "runtime/DeclarativeEnvironmentRecord.h"

#include "heap/SmallBlocks.h"
#include "kestrone/HeapStress.h"

#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

namespace {

// Does not return, so callers go on below the call as if the check had passed. The name fills the
// %s of message.
[[noreturn]] void throwBindingError(ExecutionState& state, ErrorCode code, const AtomicString& name, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, name.string(), false, String::emptyString(), message);
}

} // namespace

// The first match wins: if a name is in the array twice, the earlier binding hides the later.
size_t DeclarativeEnvironmentRecord::indexOf(const AtomicString& name) const
{
    for (size_t index = 0; index < m_bindings.size(); index++) {
        if (m_bindings[index].hasName(name))
            return index;
    }
    return BindingLookupResult::notFoundIndex;
}

// Finds the kind whose flags are exactly those asked for; a combination that no kind has stops the
// program. The kind shares a word with the name's address, using the low bits that alignment
// leaves zero: an alignment of 8 leaves room for kinds 0 to 7.
DeclarativeEnvironmentRecord::Kind DeclarativeEnvironmentRecord::kindFor(
    bool isMutable, bool isInitialized, bool isLexical, bool canDelete)
{
    static_assert(alignof(String) > kindMask, "a binding's kind fits under its name's address");
    uint8_t wanted = (isMutable ? mutableFlag : 0) | (isInitialized ? initializedFlag : 0)
        | (isLexical ? lexicalFlag : 0) | (canDelete ? deletableFlag : 0);
    for (uint8_t kind = 0; kind <= kindMask; kind++) {
        if (flagsOf(kind) == wanted)
            return static_cast<Kind>(kind);
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// A block holds the record, then its environment, then the bindings. The record's part has the
// size of a FunctionEnvironmentRecord whatever the record's type, so the later offsets are fixed;
// a larger record would overlap the environment, which checkRecordFits rules out.
const size_t DeclarativeEnvironmentRecord::environmentOffset = sizeof(FunctionEnvironmentRecord);
const size_t DeclarativeEnvironmentRecord::bindingsOffset = environmentOffset + sizeof(LexicalEnvironment);

static_assert(sizeof(FunctionEnvironmentRecord) % alignof(LexicalEnvironment) == 0
        && (sizeof(FunctionEnvironmentRecord) + sizeof(LexicalEnvironment)) % alignof(void*) == 0,
    "the environment and the bindings sit at aligned offsets");

void DeclarativeEnvironmentRecord::checkRecordFits(size_t recordSize)
{
    KESTRONE_RELEASE_ASSERT(recordSize <= environmentOffset);
}

LexicalEnvironment* DeclarativeEnvironmentRecord::createWithEnvironment(LexicalEnvironment* outer, size_t bindingCount)
{
    return createInOneBlock<DeclarativeEnvironmentRecord>(outer, bindingCount);
}

void* DeclarativeEnvironmentRecord::allocateBlock(size_t bytes)
{
    HeapStress::countAllocation();
    // A call whose names closures capture makes one of these per call: from
    // the engine's own lists, a few instructions instead of the collector's
    // allocation call.
    void* block = SmallBlocks::allocateScanned(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void DeclarativeEnvironmentRecord::growBindings(size_t count)
{
    noteBindingsMove();
    if (!m_bindingsInBorrowedRoom) {
        m_bindings.reserve(count);
        return;
    }
    // The room left behind is cleared so that it keeps nothing alive.
    Binding* room = m_bindings.data();
    // Address and size are taken before the move, after which m_bindings refers to its new buffer,
    // and the old room is cleared only once its contents have been moved.
    size_t used = m_bindings.size();
    m_bindings.moveToOwnBuffer(count);
    m_bindingsInBorrowedRoom = false;
    memset(static_cast<void*>(room), 0, used * sizeof(Binding));
}

void DeclarativeEnvironmentRecord::shareBindingsInRoomOf(DeclarativeEnvironmentRecord* other)
{
    // Copies this record's bindings into other's room and lets both arrays use that one copy, so a
    // value stored through either is seen by both while they share it. The room must hold count
    // bindings, as the copy is sized by this record alone. With no bindings nothing is borrowed.
    size_t count = m_bindings.size();
    if (!count)
        return;
    Binding* room = other->m_bindings.data();
    memcpy(static_cast<void*>(room), m_bindings.data(), count * sizeof(Binding));
    other->m_bindings.growWithinCapacity(count);
    m_bindings.useRoomOf(room, count);
    m_bindings.growWithinCapacity(count);
    m_bindingsInBorrowedRoom = true;
}

void DeclarativeEnvironmentRecord::appendBinding(const Binding& binding)
{
    // Full borrowed room is left with a quarter to spare: 8 bindings need 9 and reserve 9 + 2 =
    // 11. A full buffer of its own is moved by append itself, so the move is noted first.
    if (m_bindingsInBorrowedRoom && m_bindings.size() == m_bindings.capacity()) {
        size_t needed = m_bindings.size() + 1;
        growBindings(needed + needed / 4);
    }
    if (m_bindings.size() == m_bindings.capacity())
        noteBindingsMove();
    m_bindings.append(binding);
}

bool DeclarativeEnvironmentRecord::deleteBinding(ExecutionState&, const AtomicString& name)
{
    size_t index = indexOf(name);
    if (index == BindingLookupResult::notFoundIndex)
        return true;
    if (!m_bindings[index].has(deletableFlag))
        return false;
    // Removal shifts the later bindings down, so indexes found earlier no longer hold for them.
    noteBindingsMove();
    m_bindings.removeAt(index);
    return true;
}

bool DeclarativeEnvironmentRecord::hasLexicalBinding(const AtomicString& name) const
{
    size_t index = indexOf(name);
    return index != BindingLookupResult::notFoundIndex && m_bindings[index].has(lexicalFlag);
}

BindingLookupResult DeclarativeEnvironmentRecord::hasBinding(ExecutionState&, const AtomicString& name)
{
    size_t index = indexOf(name);
    return { this, index, index != BindingLookupResult::notFoundIndex && !m_bindings[index].has(initializedFlag) };
}

void DeclarativeEnvironmentRecord::createBinding(
    ExecutionState&, const AtomicString& name, bool canDelete, bool isMutable, bool isVarDeclaration, InterpretedCodeBlock*)
{
    size_t index = indexOf(name);
    if (index != BindingLookupResult::notFoundIndex) {
        // A var repeating a parameter or another var keeps its value.
        if (isVarDeclaration)
            return;
        noteBindingsMove();
        m_bindings[index] = Binding::make(name, Value(), isMutable ? letUninitialized : constUninitialized);
        return;
    }
    // A var starts as initialized with undefined and may be deletable; a let or const starts
    // lexical, uninitialized and never deletable.
    appendBinding(Binding::make(
        name, Value(), kindFor(isMutable, isVarDeclaration, !isVarDeclaration, canDelete && isVarDeclaration)));
}

void DeclarativeEnvironmentRecord::defineValue(const AtomicString& name, const Value& value)
{
    // Replaces value and kind together without any check, so even a constant or uninitialized
    // binding becomes a plain var.
    size_t index = indexOf(name);
    if (index != BindingLookupResult::notFoundIndex) {
        m_bindings[index] = Binding::make(name, value, plainVar);
        return;
    }
    appendBinding(Binding::make(name, value, plainVar));
}

void DeclarativeEnvironmentRecord::defineFunctionName(const AtomicString& name, const Value& value)
{
    // Appended without a lookup, so a binding of the same name already present stays the one
    // found.
    appendBinding(Binding::make(name, value, functionName));
}

void DeclarativeEnvironmentRecord::initializeBinding(ExecutionState&, const AtomicString& name, const Value& value)
{
    size_t index = indexOf(name);
    if (index == BindingLookupResult::notFoundIndex) {
        appendBinding(Binding::make(name, value, plainVar));
        return;
    }
    Binding& binding = m_bindings[index];
    binding.value = value;
    // The first initialization also moves the kind on, let to let and otherwise to const; a
    // binding already initialized only gets the new value.
    if (!binding.has(initializedFlag))
        binding.setKind(binding.kind() == letUninitialized ? letInitialized : constInitialized);
}

void DeclarativeEnvironmentRecord::setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value)
{
    size_t index = indexOf(name);
    if (index == BindingLookupResult::notFoundIndex)
        return;
    Binding& binding = m_bindings[index];
    // Tested before mutability, so assigning to a const ahead of its declaration is a
    // ReferenceError, not a TypeError.
    if (!binding.has(initializedFlag))
        throwBindingError(state, ErrorCode::ReferenceError, name, "Cannot access '%s' before initialization");
    if (!binding.has(mutableFlag)) {
        if (binding.has(ignoresSloppyAssignmentFlag) && !state.inStrictMode())
            return;
        throwBindingError(state, ErrorCode::TypeError, name, "Assignment to constant variable '%s'");
    }
    binding.value = value;
}

BindingValueResult DeclarativeEnvironmentRecord::getBindingValue(ExecutionState& state, const AtomicString& name)
{
    // The flag tells a missing name from a binding that holds undefined.
    size_t index = indexOf(name);
    if (index == BindingLookupResult::notFoundIndex)
        return { false, Value() };
    if (!m_bindings[index].has(initializedFlag))
        throwBindingError(state, ErrorCode::ReferenceError, name, "Cannot access '%s' before initialization");
    return { true, m_bindings[index].value };
}

} // namespace Kestrone
