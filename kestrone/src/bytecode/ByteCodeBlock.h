// The byte code of one code block: the instruction buffer the generator fills
// record by record, the register counts a caller needs for the register file,
// the starting values of the numeral-literal registers, the targets of jumps
// that leave nested runs, and the two collected lists that keep alive the heap
// values records point to. Everything a finished block owns is collected
// memory that the block's own words keep alive, so a block needs no
// finalizer: the instruction buffer, the literals and the jump table are
// pointer-free blocks the collector never scans (the retained lists hold what
// records point to). While the generator appends, the instruction buffer is
// malloc memory; trimming it at the end moves it into the collected heap.
// Source positions are not stored while the code runs: a stack trace asks
// for them, and they come from a location table made by compiling the block
// again, which the block keeps from its first stack trace on.
#pragma once

#include "codegen/ByteCodeGenerateContext.h"
#include "bytecode/ByteCodeOpcodes.h"
#include "runtime/GCVector.h"
#include "kestrone/Value.h"
#include "runtime/KestroneAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <cstdint>
#include <vector>

namespace Kestrone {

class InterpretedCodeBlock;
class PointerValue;
class String;
class VMInstance;

// A jump out of nested runs: its target position and the depths of the
// generator's statement stack it leaves and reaches.
struct JumpOutRecord {
    size_t target;
    size_t fromDepth;
    size_t toDepth;
};

struct ByteCodeLocation {
    size_t line;
    size_t column;
    size_t sourceIndex;
};

// What the block needs to know of its code block's source text to turn a
// source index into a line and column: the text of the code block (it starts
// at startIndex of the script), where it starts, and the line offset of its
// script.
struct ByteCodeSourceRange {
    String* text = nullptr;
    size_t startIndex = 0;
    size_t startLine = 1;
    size_t startColumn = 1;
    size_t lineOffset = 0;
};

struct LineColumn {
    size_t line;
    size_t column;
    size_t length;
};

class ByteCodeBlock {
public:
    enum Flag : uint8_t {
        ClearStackAfterRun = 1,
        // Strict code (a plain call passes its receiver through as it is).
        // The same bit as ExecutionState::strictFlag, so that a call's state
        // takes it from the flags as they are.
        StrictCode = 2,
        NeedsExtendedExecutionState = 4,
        // The instruction buffer is collected memory (set by shrinkCodeToFit).
        CodeInCollectedHeap = 8,
        // Set while the records are relocated: see hasNestedRunRecords().
        HasNestedRunRecords = 16,
        // The code of a function that constructs (see
        // ScriptFunctionObject::isConstructor), set with StrictCode.
        ConstructorCode = 32,
        // The code reads or writes names of enclosing functions' records at
        // a kept place (LoadFromEnvironment, StoreToEnvironment and the
        // records made from them): a plain call of it keeps its callee's
        // outer environment's serial for those (see
        // PlainCallFrame::placeSearchSerial), other calls skip that.
        ReadsClosureNames = 64,
        // Constructor code that only stores its parameters in fields of
        // `this` and returns undefined (`this.car = car; this.cdr = cdr;`):
        // see noteFieldStoreCode().
        StoresParametersInFields = 128,
    };
    static constexpr size_t notFound = SIZE_MAX;

    // Typed collected memory: only the buffers and the code block are traced.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) { }

    // Lists the block in the VM's block list, which holds it weakly: the
    // VM drops blocks the collector found unreachable (see VMInstance).
    ByteCodeBlock(VMInstance* instance, InterpretedCodeBlock* codeBlock);
    // A block outside the collected heap (line-info regeneration keeps one on
    // the native stack): fields only, no list membership; the owner calls
    // releaseBuffers().
    ByteCodeBlock() { initializeUnlisted(); }
    void initializeUnlisted();

    // Appends one record; the generator patches it later through recordAt.
    template<typename Record>
    size_t appendRecord(const Record& record, ByteCodeGenerateContext* context, size_t sourceIndex)
    {
        static_assert(sizeof(Record) == Record::size, "a record struct has its record size");
        return appendBytes(&record, sizeof(Record), context, sourceIndex);
    }
    // Inline, so that a record's copy has its size known where it is made.
    size_t appendBytes(const void* bytes, size_t size, ByteCodeGenerateContext* context, size_t sourceIndex)
    {
        size_t position = m_code.size;
        if (context && context->locationRecords)
            context->locationRecords->push_back({ position, sourceIndex });
        size_t needed = position + size;
        if (needed > m_code.capacity)
            ensureCodeCapacity(needed);
        m_code.size = needed;
        // An empty append to an empty block has no buffer to copy into.
        if (size)
            memcpy(m_code.data + position, bytes, size);
        if (context) {
            uint16_t next = static_cast<uint16_t>(context->nextRegister);
            m_requiredOperandRegisters = std::max(m_requiredOperandRegisters, next);
            KESTRONE_RELEASE_ASSERT(m_requiredOperandRegisters != 0xFFFF);
        }
        return position;
    }
    // Drops the records from `position` on: the generator replaces the last
    // record it appended by one that does its work and more. Their source
    // positions stay listed; a record appended at `position` without a
    // context takes the first one over.
    void truncateCode(size_t position) { m_code.size = position; }
    template<typename Record>
    Record* recordAt(size_t position)
    {
        return reinterpret_cast<Record*>(m_code.data + position);
    }

    // Grows the buffer for `needed` bytes: the capacity becomes the power of
    // two 2^(b+1), b the bit length of `needed`. Throws std::bad_alloc and
    // leaves the buffer as it was when memory runs out.
    void ensureCodeCapacity(size_t needed);
    // Trims the buffer to its size in collected memory (frees it when empty);
    // generation ends so. A block left untrimmed (generation failed) must
    // release its buffers.
    void shrinkCodeToFit();

    uint8_t* code() const { return m_code.data; }
    size_t codeSize() const { return m_code.size; }
    size_t codeCapacity() const { return m_code.capacity; }

    bool hasFlag(Flag flag) const { return m_flags & flag; }
    // The flag bits as they are (a call's state takes StrictCode from them).
    uint8_t flagBits() const { return m_flags; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    uint16_t requiredOperandRegisters() const { return m_requiredOperandRegisters; }
    void setRequiredOperandRegisters(uint16_t count) { m_requiredOperandRegisters = count; }
    uint16_t totalRegisters() const { return m_totalRegisters; }
    void setTotalRegisters(uint16_t count) { m_totalRegisters = count; }
    size_t inlineCacheBytes() const { return m_inlineCacheBytes; }
    void addInlineCacheBytes(size_t bytes) { m_inlineCacheBytes += bytes; }
    InterpretedCodeBlock* codeBlock() const { return m_codeBlock; }

    // The bytes the block is counted for in its VM's byte-code total: a
    // fixed part plus its code and tables. Set once generation ends.
    size_t sizeEstimate() const { return m_sizeEstimate; }
    // Counts the finished block in its VM's total (the VM it is listed in).
    void countIn(VMInstance* instance);
    // Takes the block out of that total: code that will not run again (a
    // classic script's top level after its run, a function expression's
    // code released after the call where it was made) holds nothing the total is
    // kept for, and counted until the collector finds it dead it would ask
    // for collections that release nothing.
    void uncountFrom(VMInstance* instance);
    // Frames running this block now (calls through its function); a
    // running block is never released, nor one called since the VM last
    // looked (see takeRecentCall). The interpreter's own frames are not
    // counted as they come and go: they name their block, and the VM
    // counts them only while it looks (see InlineCallStack::countFrames).
    void enterFrame()
    {
        m_activeFrames++;
        m_calledRecently = true;
    }
    void leaveFrame() { m_activeFrames--; }
    // A call in a frame of the interpreter's own stack.
    void noteCall() { m_calledRecently = true; }
    // Whether the VM may drop the block to get memory back: function code
    // that its function's record points to, regenerable from the source,
    // not running, and holding no template object whose identity a later
    // run would need.
    bool isReleasable() const;
    // Whether the block was entered since the last call of this (which
    // forgets it): the VM keeps the code of functions still in use and
    // drops only the idle ones.
    bool takeRecentCall()
    {
        bool called = m_calledRecently;
        m_calledRecently = false;
        return called;
    }
    // Drops the function record's reference (the block goes with the next
    // collection unless something else holds it; the next call compiles
    // the function again).
    void release();
    // The same for the VM's byte-code limit, which the function remembers:
    // its code compiled after that follows an earlier release.
    void releaseUnderLimit();
    bool followsAnEarlierRelease() const;

    GCVector<Value>& numeralLiteralValues() { return m_numeralLiteralValues; }
    // A fresh register file (totalRegisters() + 1 values): undefined
    // everywhere, `thisValue` in the first variable slot, the numeral
    // literals in the slots at the end. Inline: every call runs it.
    void fillRegisterFile(Value* registers, const Value& thisValue) const
    {
        // Undefined up to the literals and in the slot past the end, then
        // this, then the literals (the literal part is written once).
        size_t total = m_totalRegisters;
        size_t literalCount = m_numeralLiteralValues.size();
        size_t firstLiteral = total - literalCount;
        for (size_t index = 0; index < firstLiteral; index++)
            new (&registers[index]) Value();
        new (&registers[total]) Value();
        registers[m_requiredOperandRegisters] = thisValue;
        const Value* literalValues = m_numeralLiteralValues.data();
        for (size_t index = 0; index < literalCount; index++)
            new (&registers[firstLiteral + index]) Value(literalValues[index]);
    }
    // fillRegisterFile with an undefined receiver, for a file with
    // plainFrameOverrun registers of room after the slot past its end (a
    // call's native frame): everything up to the literals is cleared four
    // registers to a round (see clearInFours) instead of one by one.
    __attribute__((always_inline)) void fillFrameRegisterFile(Value* registers) const
    {
        size_t total = m_totalRegisters;
        size_t literalCount = m_numeralLiteralValues.size();
        size_t firstLiteral = total - literalCount;
        clearInFours(registers, registers + firstLiteral);
        new (&registers[total]) Value();
        const Value* literalValues = m_numeralLiteralValues.data();
        for (size_t index = 0; index < literalCount; index++)
            new (&registers[firstLiteral + index]) Value(literalValues[index]);
    }
    // The frame of a plain call (see InterpretedCodeBlock::isPlainCall)
    // whose parameters take consecutive variable slots in their order: a
    // register file as fillRegisterFile makes it, but with the arguments
    // (undefined for the missing ones) in the parameters' slots; the caller
    // writes the receiver's and the callee's slots.
    // Set once the block is generated: the frame's layout is then kept as
    // register numbers, so that a call's set-up reads them as they are.
    void setParameterSlots(uint16_t firstSlot, uint16_t count)
    {
        m_firstParameterRegister = static_cast<uint16_t>(m_requiredOperandRegisters + firstSlot);
        m_parameterCount = count;
        m_firstLiteralRegister = static_cast<uint16_t>(m_totalRegisters - m_numeralLiteralValues.size());
    }
    // Sets StoresParametersInFields when the code, with its parameter slots
    // set, is SetNamedProperty records of `this` and a parameter each, then
    // the return of undefined: a construct of it may then add the fields
    // itself (see ByteCodeInterpreter's constructByFieldStores). The
    // records are looked at again there, in case a handler rewrote them.
    void noteFieldStoreCode();
    // The most stores such code has.
    static constexpr size_t maximumFieldStores = 8;
    // The register of the first parameter and the count of parameters (for
    // a block whose parameter slots are set).
    uint16_t firstParameterRegister() const { return m_firstParameterRegister; }
    uint16_t parameterCount() const { return m_parameterCount; }
    __attribute__((always_inline)) void fillPlainCallFrame(Value* registers, size_t argc, const Value* argv) const
    {
        size_t total = m_totalRegisters;
        size_t firstLiteral = m_firstLiteralRegister;
        Value* literals = registers + firstLiteral;
        Value* parameters = registers + m_firstParameterRegister;
        size_t parameterCount = m_parameterCount;
        // No record reads an operand register before writing it, but the
        // collector scans them all: a frame pushed where an earlier call's
        // frame was would keep that call's temporaries (a replaced array, a
        // dropped object) alive until it wrote over them. So everything up
        // to the literals is cleared in one run (the receiver's and the
        // callee's slots, which the caller writes next, and the parameters
        // too), and then the given arguments go over the first parameters:
        // the first two one by one, a test before each (fewer instructions
        // than a jump through a table for the none, one or two arguments
        // most calls pass), any more in a loop.
        clearInFours(registers, literals);
        size_t given = argc < parameterCount ? argc : parameterCount;
        if (given) {
            parameters[0] = argv[0];
            if (given > 1) {
                parameters[1] = argv[1];
                for (size_t index = 2; index < given; index++)
                    parameters[index] = argv[index];
            }
        }
        new (&registers[total]) Value();
        const Value* literalValues = m_numeralLiteralValues.data();
        for (size_t index = firstLiteral; index < total; index++)
            new (&registers[index]) Value(literalValues[index - firstLiteral]);
    }
    // The registers past the end of a register file (past the slot after
    // the last register) that fillPlainCallFrame may write: the memory of
    // a plain call's frame has this room after it, outside the frame.
    static constexpr size_t plainFrameOverrun = 2;
    // Writes undefined over [slot, end), four registers to a round in two
    // 16-byte stores: a quarter of the rounds of a loop over single
    // registers for the few registers a call clears. A count that is no
    // multiple of four writes up to three registers from `end` on. In a
    // frame that clears up to its literals those are written after (the
    // literals and the slot past the end), then at most plainFrameOverrun
    // registers of the room after the frame.
    __attribute__((always_inline)) static void clearInFours(Value* slot, Value* end)
    {
        static_assert(sizeof(Value) == 8, "a value is one word");
        const __m128i pair = _mm_set1_epi64x(static_cast<long long>(Value().word()));
        for (; slot < end; slot += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slot), pair);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + 2), pair);
        }
    }
    GCVector<JumpOutRecord>& jumpOutTable() { return m_jumpOutTable; }
    const GCVector<JumpOutRecord>& jumpOutTable() const { return m_jumpOutTable; }

    // Keeps a heap value a record points to alive as long as the block.
    void retainString(String* string) { m_retainedStrings.append(string); }
    void retainObject(PointerValue* value) { m_retainedObjects.append(value); }
    const GCVector<String*, true>& retainedStrings() const { return m_retainedStrings; }
    const GCVector<PointerValue*, true>& retainedObjects() const { return m_retainedObjects; }
    // Keeps an inline cache of a record alive as long as the block and
    // counts its bytes.
    void retainCacheAllocation(void* cache, size_t bytes)
    {
        m_cacheAllocations.append(cache);
        m_inlineCacheBytes += bytes;
    }
    // The template objects of the block's tagged-template sites by site
    // index (null: not made yet).
    GCVector<PointerValue*, true>& templateObjects() { return m_templateObjects; }
    // The position of the first record holding a heap value (a literal or a
    // string field) that neither retained list holds, or notFound. Relocation
    // checks it in debug builds.
    size_t findUnretainedPointer() const;

    // Calls `visit(position, opcode number)` for every record, stepping over
    // the tails of suspension records. Works before and after relocation.
    template<typename Visitor>
    void forEachRecord(Visitor visit) const
    {
        size_t position = 0;
        while (position < m_code.size) {
            const uint8_t* record = m_code.data + position;
            unsigned opcode = opcodeOfHeader(*reinterpret_cast<const uint64_t*>(record));
            visit(position, opcode);
            position += recordLength(record, opcode);
        }
    }
    // The opcode number of a header word: the word itself before relocation,
    // the handler's number after it.
    static unsigned opcodeOfHeader(uint64_t header);
    // The record's size plus the tail that follows it.
    static size_t recordLength(const uint8_t* record, unsigned opcode);

    // Whether the code holds a record that opens, ends or leaves a nested
    // run (try, with, blocks with a record of their own) or pauses: a run of
    // such code needs the extended execution state. Known once the records
    // are relocated, which looks at every one of them anyway.
    bool hasNestedRunRecords() const { return hasFlag(HasNestedRunRecords); }
    // Whether records of `opcode` make code need the extended state.
    static bool opensNestedRun(unsigned opcode)
    {
        switch (static_cast<Opcode>(opcode)) {
        case Opcode::RunTry:
        case Opcode::RunWithStatement:
        case Opcode::RunBlockScope:
        case Opcode::LeaveNestedBody:
        case Opcode::ReturnOutOfNested:
        case Opcode::JumpOutOfNested:
        case Opcode::SuspendExecution:
        case Opcode::ResumeExecution:
            return true;
        default:
            return false;
        }
    }

    // The bytes the VM counts for this block when it decides to drop byte code.
    size_t memoryEstimate() const;

    // Line and column of the record at `position` (notFound: no source);
    // `table` is the caller's cache for this block, filled on first use.
    ByteCodeLocation computeLocation(size_t position, const ByteCodeSourceRange& source, ByteCodeLocationTable& table);
    // The same from the block's own table, made on first use and kept with
    // the block (its records never move), so that a stack read again and
    // again does not compile the block again for every frame.
    ByteCodeLocation computeLocation(size_t position, const ByteCodeSourceRange& source);
    void fillLocationTable(const ByteCodeSourceRange& source, ByteCodeLocationTable& table);
    // The line and column `length` code units into `text`, counted from
    // (startLine, startColumn): LF, CR, CR LF and, in 16-bit text, U+2028
    // and U+2029 end a line.
    static LineColumn lineColumnOf(String* text, size_t startLine, size_t startColumn, size_t length, size_t lineOffset);

    // Frees the buffers at once (a block on the native stack: its words are
    // gone when the frame is, and the buffers need not wait for the
    // collector). Safe to call twice.
    void releaseBuffers();

private:
    ByteCodeLocation locationAt(size_t sourceIndex, size_t length, const ByteCodeSourceRange& source);

    struct CodeBuffer {
        uint8_t* data;
        size_t size;
        size_t capacity;
    };

    // What a call reads on entry sits in the first words, beside the
    // register counts: one cache line for a plain call's set-up.
    uint8_t m_flags;
    bool m_calledRecently;
    uint16_t m_requiredOperandRegisters;
    uint16_t m_totalRegisters;
    uint16_t m_firstParameterRegister;
    uint32_t m_activeFrames;
    uint16_t m_parameterCount;
    uint16_t m_firstLiteralRegister;
    size_t m_inlineCacheBytes;
    CodeBuffer m_code;
    GCVector<Value> m_numeralLiteralValues;
    GCVector<JumpOutRecord> m_jumpOutTable;
    GCVector<String*, true> m_retainedStrings;
    GCVector<PointerValue*, true> m_retainedObjects;
    GCVector<void*, true> m_cacheAllocations;
    GCVector<PointerValue*, true> m_templateObjects;
    InterpretedCodeBlock* m_codeBlock;
    size_t m_sizeEstimate;
    // Collected, pointer-free; null until a location is asked for: the
    // number of pairs, then the (position, source index) pairs of the
    // location table ordered by position, one per position.
    size_t* m_locations;

    friend struct ByteCodeBlockLayout;
};

} // namespace Kestrone
