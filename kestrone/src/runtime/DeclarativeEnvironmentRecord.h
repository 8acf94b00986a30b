// The record of a function call: parameters, var and top-level lexical names
// of the function (and its own name for a named function expression), found
// by name. Lexical bindings start uninitialised (the dead zone) and
// constants refuse assignment.
#pragma once

#include "runtime/EnvironmentRecord.h"
#include "runtime/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Kestrone {

class DeclarativeEnvironmentRecord : public EnvironmentRecord {
public:
    DeclarativeEnvironmentRecord() { m_isDeclarative = true; }
    // A call's record, whose byte of its own (m_callState) starts as `callState`.
    explicit DeclarativeEnvironmentRecord(uint8_t callState)
        : m_callState(callState)
    {
        m_isDeclarative = true;
    }

    // A record and its environment (around `outer`) in one block of
    // collected memory, with room for `bindingCount` bindings after them;
    // answers the environment (see createInOneBlock).
    static LexicalEnvironment* createWithEnvironment(LexicalEnvironment* outer, size_t bindingCount);
    // Where a block made by createInOneBlock holds the environment and the
    // bindings, whatever the kind of record at its start (room for the
    // largest, a call's): the collector takes just these offsets, beside the
    // block's start, as references to the block. (Each offset it takes
    // makes more of the words it meets pass for references.)
    static const size_t environmentOffset;
    static const size_t bindingsOffset;

    BindingLookupResult hasBinding(ExecutionState& state, const AtomicString& name) override;
    void createBinding(ExecutionState& state, const AtomicString& name, bool canDelete, bool isMutable,
        bool isVarDeclaration, InterpretedCodeBlock* codeBlock) override;
    void initializeBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    void setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    BindingValueResult getBindingValue(ExecutionState& state, const AtomicString& name) override;
    // Only bindings created deletable (the vars of sloppy direct eval code) go.
    bool deleteBinding(ExecutionState& state, const AtomicString& name) override;
    bool isDeclarativeEnvironmentRecord() override { return true; }
    bool acceptsVarDeclarations() override { return true; }

    // Whether the name is a let, const or class binding of this record
    // (initialised or not); direct eval may not declare a var over it.
    bool hasLexicalBinding(const AtomicString& name) const;
    // The record of a catch clause's parameters: direct eval inside the
    // clause may declare a var of a parameter's name.
    bool isCatchParameterRecord() const { return m_isCatchParameterRecord; }
    void setCatchParameterRecord() { m_isCatchParameterRecord = true; }

    // The byte of a call's record (see FunctionEnvironmentRecord's bits); 0
    // for the other records.
    uint8_t callState() const { return m_callState; }

    // Room for `count` bindings in all, made at once.
    void reserveBindings(size_t count)
    {
        if (count > m_bindings.capacity())
            growBindings(count);
    }
    // A fresh record that lives in a call's frame keeps its first `capacity`
    // bindings in `buffer`, memory of that frame (which the collector scans),
    // instead of collected memory; more move them to a buffer of their own.
    void startBindingsInFrame(void* buffer, size_t capacity)
    {
        m_bindings.useRoomOf(static_cast<Binding*>(buffer), capacity);
        m_bindingsInBorrowedRoom = true;
    }
    // The bytes one binding takes in such a buffer.
    static size_t bindingBytes();
    // Adds a mutable binding of a name the record does not hold, in room
    // made by reserveBindings (a call's set-up, whose names are distinct):
    // initialised to `value`, or uninitialised and lexical.
    void appendDistinctBinding(const AtomicString& name, const Value& value, bool isInitialized)
    {
        m_bindings.appendWithinCapacity() = Binding::make(name, value, isInitialized ? plainVar : letUninitialized);
    }
    // A call's bindings of a simple parameter list without repeated names,
    // then of its var names, in room made by reserveBindings: as
    // appendDistinctBinding for each in that order, except that a parameter
    // whose variable slot is not negative goes into `slots` there instead (a
    // missing argument is undefined, a var undefined). One pass, with the
    // vector's end kept in a register rather than read again per binding.
    void appendParametersAndVars(const AtomicString* parameterNames, const int64_t* parameterSlots,
        size_t parameterCount, Value* slots, size_t argc, const Value* argv, const AtomicString* varNames,
        size_t varCount)
    {
        Binding* first = m_bindings.end();
        Binding* next = first;
        for (size_t index = 0; index < parameterCount; index++) {
            Value argument = index < argc ? argv[index] : Value();
            int64_t slot = parameterSlots[index];
            if (slot >= 0)
                slots[slot] = argument;
            else
                *next++ = Binding::make(parameterNames[index], argument, plainVar);
        }
        for (size_t index = 0; index < varCount; index++)
            *next++ = Binding::make(varNames[index], Value(), plainVar);
        m_bindings.growWithinCapacity(static_cast<size_t>(next - first));
    }
    // Adds (or overwrites) an initialised mutable binding.
    void defineValue(const AtomicString& name, const Value& value);
    // The own name of a named function expression: read-only, sloppy
    // assignments ignored, strict ones a TypeError.
    void defineFunctionName(const AtomicString& name, const Value& value);

    // Positional access for the interpreter's binding-place caches: the
    // position of a name (notFoundIndex when absent), and at a position the
    // value of an initialised binding of that name (null otherwise) and
    // whether it takes a plain assignment.
    size_t positionOf(const AtomicString& name) const { return indexOf(name); }
    Value* initializedValueAt(size_t position, String* name)
    {
        if (position >= m_bindings.size())
            return nullptr;
        Binding& binding = m_bindings[position];
        // A plain binding's word is the name itself.
        uintptr_t difference = binding.nameAndKind ^ reinterpret_cast<uintptr_t>(name);
        return !difference || (difference <= kindMask && hasFlag(difference, initializedFlag)) ? &binding.value
                                                                                           : nullptr;
    }
    Value* assignableValueAt(size_t position, String* name)
    {
        if (position >= m_bindings.size())
            return nullptr;
        Binding& binding = m_bindings[position];
        uintptr_t difference = binding.nameAndKind ^ reinterpret_cast<uintptr_t>(name);
        return !difference || (difference <= kindMask && hasFlag(difference, initializedFlag | mutableFlag))
            ? &binding.value
            : nullptr;
    }
    // A count that grows whenever bindings already in some record move
    // (their vector grows into new room, or one before them is deleted) or
    // one goes back to uninitialised: an address of a binding's value,
    // taken while the count had a value, stays that binding's while the
    // count keeps that value and its record lives.
    static uint64_t bindingLayoutEpoch() { return s_bindingLayoutEpoch; }

protected:
    // What a binding is, in three bits. The kinds a binding keeps for long
    // (plain, initialised let and const, a function's own name) sit at
    // offsets the collector takes as references (0, 1, 3 and 4, see
    // Heap::initialize), so their words still read as the name's.
    enum Kind : uint8_t {
        plainVar, // parameters, vars, function declarations: mutable, initialised
        letInitialized, // let and class
        letUninitialized, // in its dead zone
        constInitialized,
        functionName, // a named function expression's own name: read-only, sloppy assignments ignored
        constUninitialized,
        deletableVar, // a var of sloppy direct eval code
        immutableVar,
    };
    static constexpr uintptr_t kindMask = 7;
    static constexpr uint8_t mutableFlag = 1;
    static constexpr uint8_t initializedFlag = 2;
    static constexpr uint8_t lexicalFlag = 4;
    static constexpr uint8_t deletableFlag = 8;
    static constexpr uint8_t ignoresSloppyAssignmentFlag = 16;
    static constexpr uint8_t flagsOf(uintptr_t kind)
    {
        constexpr uint8_t flags[8] = {
            mutableFlag | initializedFlag,
            mutableFlag | initializedFlag | lexicalFlag,
            mutableFlag | lexicalFlag,
            initializedFlag | lexicalFlag,
            initializedFlag | ignoresSloppyAssignmentFlag,
            lexicalFlag,
            mutableFlag | initializedFlag | deletableFlag,
            initializedFlag,
        };
        return flags[kind & kindMask];
    }
    static constexpr bool hasFlag(uintptr_t kind, uint8_t flag) { return (flagsOf(kind) & flag) == flag; }

    // Two words: the name's address with the kind in its three low bits
    // (atoms are at least 8-aligned), and the value. The names are pinned
    // atoms (the compiler's and the parser's), which the atom set keeps
    // alive, so the name word need not read as a reference; the value word
    // does, the buffer being scanned.
    struct Binding {
        uintptr_t nameAndKind;
        Value value;

        static Binding make(const AtomicString& name, const Value& value, Kind kind)
        {
            return Binding { reinterpret_cast<uintptr_t>(name.string()) | kind, value };
        }
        bool hasName(const AtomicString& name) const
        {
            return (nameAndKind & ~kindMask) == reinterpret_cast<uintptr_t>(name.string());
        }
        Kind kind() const { return static_cast<Kind>(nameAndKind & kindMask); }
        bool has(uint8_t flag) const { return hasFlag(nameAndKind, flag); }
        void setKind(Kind kind) { nameAndKind = (nameAndKind & ~kindMask) | kind; }
    };
    // The kind with these flags (one of the eight).
    static Kind kindFor(bool isMutable, bool isInitialized, bool isLexical, bool canDelete);
    // Builds a `Record` (made from `arguments`) at the start of a block of
    // collected memory, its environment (around `outer`) right after it and
    // room for its first `bindingCount` bindings after that; more bindings
    // than that move them all to a buffer of their own. Answers the
    // environment.
    template<typename Record, typename... Arguments>
    static LexicalEnvironment* createInOneBlock(LexicalEnvironment* outer, size_t bindingCount, Arguments... arguments)
    {
        checkRecordFits(sizeof(Record));
        // The collector hands out cleared memory: the room for the bindings
        // holds nothing until they are added.
        auto* block = static_cast<char*>(allocateBlock(bindingsOffset + bindingCount * sizeof(Binding)));
        auto* record = ::new (block) Record(arguments...);
        if (bindingCount) {
            record->m_bindings.useRoomOf(reinterpret_cast<Binding*>(block + bindingsOffset), bindingCount);
            record->m_bindingsInBorrowedRoom = true;
        }
        return ::new (block + environmentOffset) LexicalEnvironment(record, outer);
    }
    // Copies the bindings into the room of `other`, a record made by
    // createInOneBlock with room for exactly as many and none of its own yet,
    // and keeps them there: both records then read and write the same
    // bindings (neither adds any later: the vector must not grow). The
    // caller renews the serials of the environments whose caches may hold
    // the old addresses (the layout epoch stays).
    void shareBindingsInRoomOf(DeclarativeEnvironmentRecord* other);
    size_t bindingCount() const { return m_bindings.size(); }

private:
    static void* allocateBlock(size_t bytes);
    // Stops the process when a record is larger than environmentOffset.
    static void checkRecordFits(size_t recordSize);
    size_t indexOf(const AtomicString& name) const;
    void appendBinding(const Binding& binding);
    // Room for at least `count` bindings.
    void growBindings(size_t count);

    // Called before bindings already held may move or lose their value.
    void noteBindingsMove()
    {
        if (m_bindings.size())
            s_bindingLayoutEpoch++;
    }

    // Initial-exec: the interpreter reads this at every kept binding place,
    // and this model reads it at an offset from the thread pointer fixed at
    // load time instead of computing the variable's address on each read (a
    // library loaded later by dlopen takes its few bytes from the static
    // TLS room the loader keeps spare).
    __attribute__((tls_model("initial-exec"))) static inline thread_local uint64_t s_bindingLayoutEpoch = 0;

    // The flags come first: they fill the bytes after the base's flag, so
    // that the record is three words besides its vector.
    bool m_isCatchParameterRecord = false;
    // The bindings sit in room their vector does not own (the record's own
    // block, or the call's frame): growing moves them to a buffer of their
    // own.
    bool m_bindingsInBorrowedRoom = false;

protected:
    // A byte of the call's record (FunctionEnvironmentRecord), kept here in
    // the room beside the flags: a call's record, its environment and its
    // bindings share one block, and this keeps that block two words
    // smaller.
    uint8_t m_callState = 0;

private:
    GCVector<Binding, true> m_bindings;
};

inline size_t DeclarativeEnvironmentRecord::bindingBytes()
{
    return sizeof(Binding);
}

} // namespace Kestrone
