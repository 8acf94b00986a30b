/*
 * Takes a block of byte code through its life: its instruction buffer grows in malloc memory while
 * records are appended, then moves into collected memory at its exact size. Walks over the
 * finished records go by header word and record length, so they depend on both being right for
 * each opcode. Source positions are worked out on demand by running the generator again and
 * looking the record's position up in the resulting table. The VM's byte-code total is adjusted by
 * an estimate stored in the block, and releasing a block only cuts the references its function's
 * record holds.
 */
#include "bytecode/ByteCodeBlock.h"

#include "bytecode/ByteCodeRecordAccess.h"
#include "bytecode/SourceLineIndex.h"
#include "codegen/Compiler.h"
#include "heap/SmallBlocks.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "kestrone/HeapStress.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <gc/gc_typed.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace Kestrone {

using RecordField::read;

// A friend of the block, because offsetof needs access to the private members.
struct ByteCodeBlockLayout {
    static GC_descr descriptor()
    {
        // One bit per word of the block, and only words with their bit set are traced. A new
        // member that points to collected memory must be added to the list below, or the collector
        // may free what it points to while the block still uses it.
        GC_word bitmap[GC_BITMAP_SIZE(ByteCodeBlock)] = { 0 };
        auto word = [](size_t offset) { return offset / sizeof(GC_word); };
        // The instruction buffer, the buffers of the literals, the jump
        // table, the retained lists and the cache allocations (a vector's
        // data pointer is its first word), the code block and the kept
        // location table.
        for (size_t offset : { offsetof(ByteCodeBlock, m_code), offsetof(ByteCodeBlock, m_numeralLiteralValues),
                 offsetof(ByteCodeBlock, m_jumpOutTable), offsetof(ByteCodeBlock, m_retainedStrings),
                 offsetof(ByteCodeBlock, m_retainedObjects), offsetof(ByteCodeBlock, m_cacheAllocations),
                 offsetof(ByteCodeBlock, m_templateObjects), offsetof(ByteCodeBlock, m_codeBlock),
                 offsetof(ByteCodeBlock, m_locations) })
            GC_set_bit(bitmap, word(offset));
        return GC_make_descriptor(bitmap, GC_WORD_LEN(ByteCodeBlock));
    }
};

void* ByteCodeBlock::operator new(size_t size)
{
    // Built once, on the first allocation, and shared by all later blocks, since the layout is
    // fixed at compile time.
    static GC_descr descriptor = ByteCodeBlockLayout::descriptor();
    HeapStress::countAllocation();
    void* memory = GC_malloc_explicitly_typed(size, descriptor);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

// Frees nothing: run on a block that already owns a buffer, it would lose the only pointer to it.
void ByteCodeBlock::initializeUnlisted()
{
    m_flags = 0;
    m_calledRecently = false;
    m_requiredOperandRegisters = 2;
    m_totalRegisters = 0;
    m_firstParameterRegister = 4;
    m_parameterCount = 0;
    m_firstLiteralRegister = 0;
    m_activeFrames = 0;
    m_inlineCacheBytes = 0;
    m_code = { nullptr, 0, 0 };
    new (&m_numeralLiteralValues) GCVector<Value>();
    new (&m_jumpOutTable) GCVector<JumpOutRecord>();
    new (&m_retainedStrings) GCVector<String*, true>();
    new (&m_retainedObjects) GCVector<PointerValue*, true>();
    new (&m_cacheAllocations) GCVector<void*, true>();
    new (&m_templateObjects) GCVector<PointerValue*, true>();
    m_codeBlock = nullptr;
    m_sizeEstimate = 0;
    m_locations = nullptr;
}

ByteCodeBlock::ByteCodeBlock(VMInstance* instance, InterpretedCodeBlock* codeBlock)
{
    initializeUnlisted();
    // Has to follow initializeUnlisted(), which sets this field to null. The block joins the VM's
    // list last, when its fields are all valid.
    m_codeBlock = codeBlock;
    instance->byteCodeBlocks().push_back(this);
}

// The early return also covers zero, for which __builtin_clzll is undefined. For 100 bytes the bit
// length is 7 and the capacity becomes 2^8 = 256; for 64 bytes it is 256 as well, for 63 it is
// 128.
void ByteCodeBlock::ensureCodeCapacity(size_t needed)
{
    if (needed <= m_code.capacity)
        return;
    // Twice the next power of two above the bit length: at least 2x headroom.
    unsigned bitLength = 64 - __builtin_clzll(needed);
    // From 2^62 bytes on, the shift below would reach the word's width, which is undefined.
    if (bitLength + 1 >= 64)
        throw std::bad_alloc();
    size_t capacity = size_t(1) << (bitLength + 1);
    // A growing buffer is malloc memory: its outgrown copies go straight
    // back to the process heap instead of lying in the collector's size
    // classes.
    uint8_t* grown;
    // A trimmed buffer belongs to the collector and must not be handed to realloc, so its bytes
    // are copied into a fresh malloc block and the old one is freed only after that succeeded.
    if (hasFlag(CodeInCollectedHeap)) {
        grown = static_cast<uint8_t*>(malloc(capacity));
        if (grown && m_code.size)
            memcpy(grown, m_code.data, m_code.size);
    } else {
        grown = static_cast<uint8_t*>(realloc(m_code.data, capacity));
    }
    // A failed allocation leaves the old buffer in place: keep it and fail.
    if (!grown)
        throw std::bad_alloc();
    if (hasFlag(CodeInCollectedHeap))
        GC_FREE(m_code.data);
    // The flag and the data pointer must change together, because the flag alone decides whether
    // the buffer is later given to free or to GC_FREE.
    setFlag(CodeInCollectedHeap, false);
    m_code.data = grown;
    m_code.capacity = capacity;
}

void ByteCodeBlock::shrinkCodeToFit()
{
    if (hasFlag(CodeInCollectedHeap))
        return;
    uint8_t* finished = nullptr;
    if (m_code.size) {
        // Pointer-free: heap values that records name are kept by the
        // retained lists, and jump targets point into the buffer itself.
        // The short code of most functions comes from the engine's lists of
        // small blocks, beside short strings and ropes.
        HeapStress::countAllocation();
        finished = static_cast<uint8_t*>(SmallBlocks::allocatePointerFree(m_code.size));
        // Thrown before the malloc buffer is freed, so the block keeps its code and
        // releaseBuffers() can still free it.
        if (!finished)
            throw std::bad_alloc();
        memcpy(finished, m_code.data, m_code.size);
    }
    free(m_code.data);
    m_code = { finished, m_code.size, m_code.size };
    // An empty block ends with a null buffer and the flag off, so a later append grows it through
    // realloc of null, which acts as malloc.
    setFlag(CodeInCollectedHeap, finished != nullptr);
}

unsigned ByteCodeBlock::opcodeOfHeader(uint64_t header)
{
    if (header < opcodeCount)
        return static_cast<unsigned>(header);
    // A relocated header holds a handler's address, found by a linear search, so each relocated
    // record costs up to opcodeCount comparisons. If two opcodes shared a handler, the lower
    // number would be returned.
    for (unsigned opcode = 0; opcode < opcodeCount; opcode++) {
        if (reinterpret_cast<uint64_t>(opcodeHandlerTable[opcode]) == header)
            return opcode;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// forEachRecord steps by this result. A length that leaves out a record's tail would make the walk
// read the tail's bytes as the next header.
size_t ByteCodeBlock::recordLength(const uint8_t* record, unsigned opcode)
{
    switch (opcode) {
#include "bytecode/ByteCodeRecordLengthCases.inc"
    default:
        return opcodeRecordSizes[opcode];
    }
}

void ByteCodeBlock::noteFieldStoreCode()
{
    // Cleared first, so that every early return below leaves the block unmarked.
    setFlag(StoresParametersInFields, false);
    const uint8_t* record = m_code.data;
    const uint8_t* end = m_code.data + m_code.size;
    size_t stores = 0;
    // The remaining size is tested before the opcode, so that no header is read past the end of
    // the code.
    while (stores < maximumFieldStores && static_cast<size_t>(end - record) >= Record::SetNamedProperty::size
        && ByteCodeInterpreter::hasOpcode(record, Opcode::SetNamedProperty)) {
        const auto* store = reinterpret_cast<const Record::SetNamedProperty*>(record);
        // The object must be the register where fillRegisterFile puts `this`, and the value must
        // lie in the half-open range of parameters: with first register 6 and two parameters, 6
        // and 7 pass and 8 does not.
        if (store->object != m_requiredOperandRegisters || store->value < m_firstParameterRegister
            || store->value >= m_firstParameterRegister + m_parameterCount)
            return;
        record += Record::SetNamedProperty::size;
        stores++;
    }
    // The rest must be exactly one LoadLiteral and one Return. A ninth store therefore fails here
    // too, as the loop stops at eight and leaves too many bytes.
    if (!stores || static_cast<size_t>(end - record) != Record::LoadLiteral::size + Record::Return::size
        || !ByteCodeInterpreter::hasOpcode(record, Opcode::LoadLiteral)
        || !ByteCodeInterpreter::hasOpcode(record + Record::LoadLiteral::size, Opcode::Return))
        return;
    const auto* literal = reinterpret_cast<const Record::LoadLiteral*>(record);
    const auto* answer = reinterpret_cast<const Record::Return*>(record + Record::LoadLiteral::size);
    // Checks that the register returned is the one just loaded with undefined, not merely that
    // some undefined was loaded.
    if (literal->value.isUndefined() && answer->value == literal->dst)
        setFlag(StoresParametersInFields, true);
}

size_t ByteCodeBlock::findUnretainedPointer() const
{
    // Sorted once, so that a large block is checked in n log n.
    std::vector<const void*> kept(m_retainedStrings.begin(), m_retainedStrings.end());
    kept.insert(kept.end(), m_retainedObjects.begin(), m_retainedObjects.end());
    std::sort(kept.begin(), kept.end());
    auto retained = [&kept](const void* pointer) { return std::binary_search(kept.begin(), kept.end(), pointer); };
    size_t found = notFound;
    forEachRecord([&](size_t position, unsigned opcode) {
        // The walk cannot be stopped early, so once a record is found the remaining ones are
        // passed over, which keeps the first position.
        if (found != notFound)
            return;
        const uint8_t* record = m_code.data + position;
        auto retainedValue = [&](const uint8_t* field) {
            Value value = read<Value>(field);
            if (value.isPointerValue() && !retained(value.asPointerValue()))
                found = position;
        };
        auto retainedString = [&](const uint8_t* field) {
            // A null string field counts as retained, since there is nothing to keep alive.
            String* string = read<String*>(field);
            if (string && !retained(string))
                found = position;
        };
        switch (opcode) {
#include "bytecode/ByteCodeRetainedFieldCases.inc"
        default:
            break;
        }
    });
    return found;
}

size_t ByteCodeBlock::memoryEstimate() const
{
    // Uses the capacity, which equals the code size once the buffer is trimmed. With 200 bytes of
    // code, no caches, one jump record of 24 bytes and six literals and retained values together,
    // the estimate is 144 + 200 + 24 + 48 = 416.
    return 144 + m_code.capacity + m_inlineCacheBytes + sizeof(JumpOutRecord) * m_jumpOutTable.size()
        + 8 * (m_numeralLiteralValues.size() + m_retainedStrings.size() + m_retainedObjects.size());
}

ByteCodeLocation ByteCodeBlock::computeLocation(
    size_t position, const ByteCodeSourceRange& source, ByteCodeLocationTable& table)
{
    if (position == notFound)
        return { notFound, notFound, notFound };
    // Filling leaves at least the end mark in the table, so an empty table means it was not filled
    // yet. The caller must not pass a table filled for another block.
    if (table.empty())
        fillLocationTable(source, table);
    for (auto& pair : table) {
        // The first match wins, as in the other overload. For a pair without a source index the
        // subtraction wraps, but locationAt tests the index before it uses the length.
        if (pair.first == position)
            return locationAt(pair.second, pair.second - source.startIndex, source);
    }
    // A position missing from the table is reported at the end of the text, with the start index
    // as its source index.
    return locationAt(source.startIndex, SIZE_MAX, source);
}

ByteCodeLocation ByteCodeBlock::computeLocation(size_t position, const ByteCodeSourceRange& source)
{
    if (position == notFound)
        return { notFound, notFound, notFound };
    if (!m_locations) {
        ByteCodeLocationTable table;
        fillLocationTable(source, table);
        // The first pair of a position holds (a record that replaced a
        // dropped one keeps the dropped one's position).
        std::stable_sort(table.begin(), table.end(),
            [](const std::pair<size_t, size_t>& a, const std::pair<size_t, size_t>& b) { return a.first < b.first; });
        table.erase(std::unique(table.begin(), table.end(),
                        [](const std::pair<size_t, size_t>& a, const std::pair<size_t, size_t>& b) {
                            return a.first == b.first;
                        }),
            table.end());
        // Pairs (0, 5) and (12, 9) plus the end mark are stored as 3, 0, 5, 12, 9, notFound,
        // notFound. The array holds no pointers, so it can be atomic; the block's own traced word
        // keeps it alive.
        auto* kept = static_cast<size_t*>(GC_MALLOC_ATOMIC(sizeof(size_t) * (1 + 2 * table.size())));
        if (!kept)
            throw std::bad_alloc();
        kept[0] = table.size();
        for (size_t index = 0; index < table.size(); index++) {
            kept[1 + 2 * index] = table[index].first;
            kept[2 + 2 * index] = table[index].second;
        }
        m_locations = kept;
    }
    // Finds the first pair whose position is not below the one asked for. With positions 0, 12 and
    // the end mark, a search for 12 tests index 1, then index 0, and ends at 1; a search for 7
    // also ends at 1, where the equality test below rejects it.
    size_t low = 0;
    size_t high = m_locations[0];
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (m_locations[1 + 2 * middle] < position)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_locations[0] && m_locations[1 + 2 * low] == position) {
        size_t sourceIndex = m_locations[2 + 2 * low];
        return locationAt(sourceIndex, sourceIndex - source.startIndex, source);
    }
    return locationAt(source.startIndex, SIZE_MAX, source);
}

// The location `length` code units into the code block's text (SIZE_MAX: its
// end), reported at `sourceIndex` (notFound: a record without a position).
ByteCodeLocation ByteCodeBlock::locationAt(size_t sourceIndex, size_t length, const ByteCodeSourceRange& source)
{
    if (sourceIndex == notFound)
        return { notFound, notFound, notFound };
    LineColumn result = lineColumnOf(source.text, source.startLine, source.startColumn, length, source.lineOffset);
    return { result.line, result.column, sourceIndex };
}

void ByteCodeBlock::fillLocationTable(const ByteCodeSourceRange&, ByteCodeLocationTable& table)
{
    if (!table.empty())
        return;
    // The pairs come from running the generator again over the code block's
    // source in line-info mode, then the end mark.
    if (m_codeBlock)
        Compiler::collectLocations(m_codeBlock, table);
    // Added even when there is no code block. As notFound is the largest size_t, the mark sorts
    // behind every real position.
    table.push_back({ notFound, notFound });
}

LineColumn ByteCodeBlock::lineColumnOf(
    String* text, size_t startLine, size_t startColumn, size_t length, size_t lineOffset)
{
    if (!text)
        return { startLine - lineOffset, startColumn, length };
    SourceLineIndex::Position position = SourceLineIndex::positionOf(text, length);
    // The first line goes on from the start column; the others start anew.
    size_t column = position.line == 1 ? startColumn + position.column - 1 : position.column;
    return { startLine + position.line - 1 - lineOffset, column, length };
}

void ByteCodeBlock::releaseBuffers()
{
    if (hasFlag(CodeInCollectedHeap))
        GC_FREE(m_code.data);
    else
        free(m_code.data);
    // Resetting the flag and the pointer makes a second call free null, which does nothing.
    setFlag(CodeInCollectedHeap, false);
    m_code = { nullptr, 0, 0 };
    m_numeralLiteralValues.clear();
    m_jumpOutTable.clear();
}

void ByteCodeBlock::countIn(VMInstance* instance)
{
    // Subtracts what the block was last counted for, zero at first, so counting it again replaces
    // its share instead of adding to it.
    instance->uncountFinishedByteCode(m_sizeEstimate);
    m_sizeEstimate = memoryEstimate();
    instance->countByteCode(m_sizeEstimate);
}

void ByteCodeBlock::uncountFrom(VMInstance* instance)
{
    // Uses the stored estimate rather than a new one, because the total must lose exactly what was
    // added. Zeroing it makes a repeated call subtract nothing.
    instance->uncountFinishedByteCode(m_sizeEstimate);
    m_sizeEstimate = 0;
}

bool ByteCodeBlock::isReleasable() const
{
    if (m_activeFrames || !m_codeBlock || m_templateObjects.size())
        return false;
    CodeBlockInfo* info = m_codeBlock->info();
    // Code without a parent is never releasable, nor is code whose record no longer names this
    // code block as its compiled one: release() would then clear a reference belonging to
    // something else.
    return info && info->parent && info->compiled == m_codeBlock;
}

void ByteCodeBlock::release()
{
    // Neither the code block nor its info is tested here; isReleasable() checks both, so it has to
    // hold before this is called.
    m_codeBlock->info()->compiled = nullptr;
    m_codeBlock->info()->plainCallBlock = nullptr;
}

void ByteCodeBlock::releaseUnderLimit()
{
    // Kept in the function's info and not in the block, so the mark is still there for the block
    // compiled next. A plain release() does not set it.
    m_codeBlock->info()->byteCodeReleasedOnce = true;
    release();
}

bool ByteCodeBlock::followsAnEarlierRelease() const
{
    return m_codeBlock->info()->byteCodeReleasedOnce;
}

} // namespace Kestrone
