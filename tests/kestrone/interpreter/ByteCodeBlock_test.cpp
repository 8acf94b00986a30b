#include "ByteCodeAssembler.h"
#include "../runtime/RuntimeTestSupport.h"

#include "runtime/VMInstance.h"

#include <algorithm>
#include <new>

using namespace Kestrone;
using KestroneTest::ByteCodeAssembler;
using KestroneTest::scrubStack;

namespace {

class ByteCodeBlockTest : public KestroneTest::RuntimeTest {
protected:
    ByteCodeBlock* newBlock() { return new ByteCodeBlock(vm, nullptr); }
};

TEST_F(ByteCodeBlockTest, CodeBufferGrowsToTwiceTheNextPowerOfTwo)
{
    // Record sizes appended one after another, with the capacity after each.
    struct Step {
        size_t recordSize;
        size_t capacity;
    } steps[] = { { 24, 64 }, { 24, 64 }, { 16, 64 }, { 8, 256 }, { 48, 256 }, { 8, 256 } };
    ByteCodeBlock* block = newBlock();
    uint8_t bytes[48] = {};
    size_t size = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(block->appendBytes(bytes, step.recordSize, nullptr, 0), size);
        size += step.recordSize;
        EXPECT_EQ(block->codeSize(), size);
        EXPECT_EQ(block->codeCapacity(), step.capacity) << "at size " << size;
    }
    // Growing to 64 bytes gives 256, and to 65 too.
    for (size_t needed : { 64, 65 }) {
        ByteCodeBlock* grown = newBlock();
        grown->ensureCodeCapacity(needed);
        EXPECT_EQ(grown->codeCapacity(), 256u);
        grown->releaseBuffers();
    }
    block->releaseBuffers();
}

TEST_F(ByteCodeBlockTest, FailedGrowthKeepsTheBufferAndThrows)
{
    ByteCodeBlock* block = newBlock();
    Record::Return record(7);
    block->appendRecord(record, nullptr, 0);
    uint8_t* data = block->code();
    for (size_t needed : { size_t(1) << 50, SIZE_MAX / 2, SIZE_MAX }) {
        EXPECT_THROW(block->ensureCodeCapacity(needed), std::bad_alloc);
        EXPECT_EQ(block->code(), data);
        EXPECT_EQ(block->codeSize(), 16u);
        EXPECT_EQ(block->codeCapacity(), 64u);
    }
    EXPECT_EQ(block->recordAt<Record::Return>(0)->value, 7);
    block->releaseBuffers();
}

TEST_F(ByteCodeBlockTest, RegisterCountsFollowTheGenerator)
{
    ByteCodeBlock* block = newBlock();
    EXPECT_EQ(block->requiredOperandRegisters(), 2);
    EXPECT_EQ(block->totalRegisters(), 0);
    ByteCodeGenerateContext context;
    context.nextRegister = 9;
    block->appendRecord(Record::Move(0, 8), &context, 0);
    context.nextRegister = 4;
    block->appendRecord(Record::Move(0, 3), &context, 0);
    EXPECT_EQ(block->requiredOperandRegisters(), 9);

    // A block that got no record frees its buffer when trimmed.
    ByteCodeBlock* empty = newBlock();
    empty->ensureCodeCapacity(8);
    empty->shrinkCodeToFit();
    EXPECT_EQ(empty->code(), nullptr);
    EXPECT_EQ(empty->codeCapacity(), 0u);
    EXPECT_EQ(empty->requiredOperandRegisters(), 2);

    // Trimming moves the buffer from the process heap into collected memory,
    // where the block keeps it; growing it again moves it back.
    EXPECT_EQ(GC_base(block->code()), nullptr);
    block->shrinkCodeToFit();
    EXPECT_EQ(block->codeCapacity(), 32u);
    EXPECT_EQ(GC_base(block->code()), block->code());
    EXPECT_EQ(block->recordAt<Record::Move>(16)->dst, 3);
    block->appendRecord(Record::Return(0), nullptr, 0);
    EXPECT_EQ(GC_base(block->code()), nullptr);
    EXPECT_EQ(block->recordAt<Record::Move>(16)->dst, 3);
    block->shrinkCodeToFit();
    EXPECT_EQ(block->codeCapacity(), 48u);
    EXPECT_EQ(GC_base(block->code()), block->code());
}

TEST_F(ByteCodeBlockTest, LocationRecordsAreTakenWhileAContextAsksForThem)
{
    ByteCodeBlock block;
    ByteCodeLocationTable table;
    ByteCodeGenerateContext context;
    context.locationRecords = &table;
    block.appendRecord(Record::Move(0, 1), &context, 5);
    block.appendRecord(Record::Return(0), &context, SIZE_MAX);
    block.appendRecord(Record::Return(0), nullptr, 9);
    EXPECT_EQ(table, (ByteCodeLocationTable { { 0, 5 }, { 16, SIZE_MAX } }));
    block.releaseBuffers();
}

// Made in a frame of their own, so that no pointer to them stays in the
// test's frame: counted blocks with code, literals and a jump table, all
// listed when it returns (no collection runs in between, also under the
// collector stress mode).
__attribute__((noinline)) void makeCountedBlocks(VMInstance* vm, size_t count)
{
    GC_disable();
    for (size_t i = 0; i < count; i++) {
        auto* block = new ByteCodeBlock(vm, nullptr);
        block->appendRecord(Record::Return(0), nullptr, 0);
        block->numeralLiteralValues().append(Value(1.5));
        block->jumpOutTable().append({ 0, 1, 0 });
        block->shrinkCodeToFit();
        block->countIn(vm);
    }
    GC_enable();
}

// The VM's list holds its blocks weakly: a collection drops the ones it found
// unreachable and takes them off the byte-code total, and keeps the others
// with their buffers.
TEST_F(ByteCodeBlockTest, CollectionsDropUnreachableBlocksFromTheList)
{
    auto& list = vm->byteCodeBlocks();
    ByteCodeAssembler assembler(vm, 1);
    assembler.emit(Record::LoadLiteral(0, Value(ascii("kept"))));
    assembler.emit(Record::Return(0));
    ByteCodeBlock* kept = assembler.finish();
    kept->countIn(vm);
    GC_gcollect();
    size_t listed = list.size();
    size_t counted = vm->compiledByteCodeSize();
    makeCountedBlocks(vm, 100);
    ASSERT_EQ(list.size(), listed + 100);
    size_t estimate = list.back()->sizeEstimate();
    EXPECT_GT(estimate, 144u);
    EXPECT_EQ(vm->compiledByteCodeSize(), counted + 100 * estimate);
    scrubStack();
    GC_gcollect();
    GC_gcollect();
    EXPECT_LE(list.size(), listed + 5);
    EXPECT_LE(vm->compiledByteCodeSize(), counted + 5 * estimate);
    EXPECT_NE(std::find(list.begin(), list.end(), kept), list.end());
    KestroneTest::ByteCodeRun run { kept, {}, Value() };
    EXPECT_EQ(KestroneTest::runByteCode(context, run).result.asString()->toUTF8StdString(), "kept");

    // A VM going away forgets its blocks; they stay usable.
    vm->forgetByteCodeBlocks();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(vm->compiledByteCodeSize(), 0u);
}

TEST_F(ByteCodeBlockTest, MemoryEstimateCountsBuffersAndLists)
{
    ByteCodeBlock* block = newBlock();
    EXPECT_EQ(block->memoryEstimate(), 144u);
    block->appendRecord(Record::Return(0), nullptr, 0);
    block->numeralLiteralValues().append(Value(1.5));
    block->jumpOutTable().append({ 0, 1, 0 });
    block->retainString(ascii("kept"));
    block->retainObject(ascii("kept too"));
    block->addInlineCacheBytes(40);
    EXPECT_EQ(block->memoryEstimate(), 144u + 64 + 40 + 24 + 8 * 3);    block->releaseBuffers();
}

TEST_F(ByteCodeBlockTest, HeapValuesInRecordsMustBeRetained)
{
    ByteCodeBlock* block = newBlock();
    String* literal = ascii("literal");
    block->appendRecord(Record::LoadLiteral(0, Value(7)), nullptr, 0);
    block->appendRecord(Record::LoadLiteral(0, Value(literal)), nullptr, 0);
    block->appendRecord(Record::NewRegExp(0, ascii("a+"), ascii("g")), nullptr, 0);
    // Names are atoms, which the atom table keeps alive.
    block->appendRecord(Record::GetNamedProperty(0, 0, AtomicString(state, "name").string(), 0, 1), nullptr, 0);
    EXPECT_EQ(block->findUnretainedPointer(), 24u);
    block->retainObject(literal);
    EXPECT_EQ(block->findUnretainedPointer(), 48u);
    block->retainString(block->recordAt<Record::NewRegExp>(48)->source);
    EXPECT_EQ(block->findUnretainedPointer(), 48u);
    block->retainString(block->recordAt<Record::NewRegExp>(48)->flags);
    EXPECT_EQ(block->findUnretainedPointer(), ByteCodeBlock::notFound);
    block->releaseBuffers();
}

TEST_F(ByteCodeBlockTest, LineAndColumnOfASourceIndex)
{
    struct Case {
        std::u16string text;
        bool eightBit;
        size_t line;
        size_t column;
    } cases[] = {
        { u"a\r\nb", true, 2, 2 },
        { u"a\rb", true, 2, 2 },
        { u"a\nb", true, 2, 2 },
        { u"a\r\n\r\nb", true, 3, 2 },
        { u"a\u2028b", false, 2, 2 },
        { u"a\u2029b\u2028", false, 3, 1 },
        { u"a\u00A8b", true, 1, 4 },
        { u"abc", true, 1, 4 },
        { u"ab\n\ncde", true, 3, 4 },
        { u"ab\n", true, 2, 1 },
        { u"\nab\r\ncd", true, 3, 3 },
    };
    for (const Case& c : cases) {
        String* text = c.eightBit ? String::fromUTF16(c.text.data(), c.text.size()) : utf16(c.text);
        ASSERT_EQ(text->has8BitContent(), c.eightBit);
        LineColumn result = ByteCodeBlock::lineColumnOf(text, 1, 1, SIZE_MAX, 0);
        EXPECT_EQ(result.line, c.line) << &c - cases;
        EXPECT_EQ(result.column, c.column) << &c - cases;
    }
    // The scan stops at the length and starts where the code block starts;
    // the script's line offset is taken off.
    LineColumn partial = ByteCodeBlock::lineColumnOf(ascii("ab\ncd"), 10, 5, 4, 3);
    EXPECT_EQ(partial.line, 8u);
    EXPECT_EQ(partial.column, 2u);
    EXPECT_EQ(partial.length, 4u);
}

// A long script's terminators are looked up rather than scanned: the same
// lines and columns at every length, also between a carriage return and its
// line feed, and in text of 16-bit units.
TEST_F(ByteCodeBlockTest, LineAndColumnInALongText)
{
    for (bool eightBit : { true, false }) {
        std::u16string unit = eightBit ? u"ab\r\ncd\ref\ng" : u"ab\r\ncd\u2028ef\ng";
        std::u16string whole;
        while (whole.size() < 4096)
            whole += unit;
        String* text = eightBit ? String::fromUTF16(whole.data(), whole.size()) : utf16(whole);
        ASSERT_EQ(text->has8BitContent(), eightBit);
        for (size_t length : { size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(11), size_t(12),
                 whole.size() - 9, whole.size(), SIZE_MAX }) {
            // Counted here unit by unit: a terminator starts a line at column 1.
            size_t line = 3, column = 2, end = std::min(length, whole.size());
            for (size_t i = 0; i < end; ++i) {
                char16_t c = whole[i];
                if (c == u'\r' && i + 1 < end && whole[i + 1] == u'\n')
                    ++i;
                bool terminator = c == u'\r' || c == u'\n' || c == 0x2028;
                line += terminator;
                column = terminator ? 1 : column + 1;
            }
            LineColumn result = ByteCodeBlock::lineColumnOf(text, 3, 2, length, 1);
            EXPECT_EQ(result.line, line - 1) << eightBit << " " << length;
            EXPECT_EQ(result.column, column) << eightBit << " " << length;
        }
    }
}

TEST_F(ByteCodeBlockTest, ComputeLocationUsesTheTable)
{
    ByteCodeBlock block;
    ByteCodeSourceRange source;
    source.text = ascii("x;\ny = 1;\nz");
    source.startIndex = 100;
    ByteCodeLocationTable table;

    ByteCodeLocation none = block.computeLocation(ByteCodeBlock::notFound, source, table);
    EXPECT_EQ(none.line, SIZE_MAX);
    EXPECT_EQ(none.sourceIndex, SIZE_MAX);
    EXPECT_TRUE(table.empty());

    table = { { 0, 100 }, { 16, 107 }, { 32, SIZE_MAX }, { SIZE_MAX, SIZE_MAX } };
    ByteCodeLocation second = block.computeLocation(16, source, table);
    EXPECT_EQ(second.line, 2u);
    EXPECT_EQ(second.column, 5u);
    EXPECT_EQ(second.sourceIndex, 107u);
    EXPECT_EQ(block.computeLocation(32, source, table).line, SIZE_MAX);
    // A position the table does not hold gives the end of the code block.
    ByteCodeLocation missing = block.computeLocation(48, source, table);
    EXPECT_EQ(missing.line, 3u);
    EXPECT_EQ(missing.column, 2u);
    EXPECT_EQ(missing.sourceIndex, 100u);

    // Filling only ever happens once, and so far gives just the end mark.
    ByteCodeLocationTable filled;
    block.computeLocation(0, source, filled);
    EXPECT_EQ(filled, (ByteCodeLocationTable { { SIZE_MAX, SIZE_MAX } }));
    block.releaseBuffers();
}

TEST_F(ByteCodeBlockTest, BlocksAndTheirRetainedValuesSurviveCollections)
{
    ByteCodeAssembler assembler(vm, 1);
    assembler.emit(Record::LoadLiteral(0, Value(ascii("a long literal string that is kept by the block"))));
    assembler.emit(Record::Return(0));
    ByteCodeBlock* block = assembler.finish();
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 1000; j++)
            ascii("churn");
        GC_gcollect();
    }
    KestroneTest::ByteCodeRun run { block, {}, Value() };
    SandBoxResult result = KestroneTest::runByteCode(context, run);
    EXPECT_EQ(result.result.asString()->toUTF8StdString(), "a long literal string that is kept by the block");
}

} // namespace
