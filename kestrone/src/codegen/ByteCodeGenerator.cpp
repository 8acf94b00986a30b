#include "codegen/ByteCodeGenerator.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/CompileError.h"
#include "codegen/NodeCodeGeneration.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "runtime/Context.h"
#include "runtime/StaticStrings.h"

#include <algorithm>
#include <cstddef>

namespace Kestrone {

namespace {

// A function that names `arguments` only as the list of `f.apply(thisArgument,
// arguments)` calls, as `arguments.length` and as `arguments[key]` makes the
// object on demand: its calls bind none, and those records, marked, work from
// the call's own arguments while the object does not exist. Apply calls do so
// only in a function without parameters (whose object ties none to its
// elements); a read of an element tied to a parameter reads the parameter.
// Any other record that names the object's slot (a read, a write, a typeof)
// keeps the object made at every call.
// So does a body's name for the object (`var name = arguments` at its top
// level, a Move record) read only as `name.length` and `name[key]` after it,
// in code without apply calls: such a Move runs before every record after
// it, and the reads then name the object's slot, as those of `arguments` do
// (an object one of them makes is the one all see).
void makeArgumentsOnDemand(Context* context, InterpretedCodeBlock* codeBlock, ByteCodeBlock* block,
    const std::vector<size_t>& records, size_t argumentsObjectRecord, const ArgumentsAlias& alias)
{
    const CodeBlockInfo* info = codeBlock->info();
    if (!codeBlock->isFunctionCode() || info->isGenerator || info->isAsync || info->hasEval || !info->children.empty()
        || info->isArrowFunctionExpression)
        return;
    const auto& parameters = info->parameterNames;
    for (size_t index = 0; index < parameters.size(); index++) {
        // A parameter named `arguments` is what the name reads; of a repeated
        // name only the last is tied to its element.
        if (parameters[index] == context->staticStrings().arguments
            || std::find(parameters.begin() + index + 1, parameters.end(), parameters[index]) != parameters.end())
            return;
    }
    const Record::Move* move = alias.move != SIZE_MAX ? block->recordAt<Record::Move>(alias.move) : nullptr;
    uint16_t slot = move ? move->source : block->recordAt<Record::CallSpecialForwardingArguments>(records.front())->argumentsSlot;
    std::vector<size_t> fields;
    std::vector<size_t> aliasFields;
    std::vector<size_t> aliasReads;
    for (size_t position : records) {
        auto* record = block->recordAt<Record::CallSpecialForwardingArguments>(position);
        bool read = (record->kind & ByteCodeGenerator::callSpecialKindMask) == ByteCodeGenerator::callSpecialArgumentsRead;
        size_t field = position + offsetof(Record::CallSpecialForwardingArguments, argumentsSlot);
        if (move && !read)
            return;
        if (record->argumentsSlot == slot && (read || parameters.empty()))
            fields.push_back(field);
        else if (move && record->argumentsSlot == move->dst && position > alias.move) {
            aliasFields.push_back(field);
            aliasReads.push_back(position);
        } else
            return;
    }
    // The code's own NewArgumentsObject record, if any, names the slot too:
    // it is skipped then.
    if (argumentsObjectRecord != SIZE_MAX)
        fields.push_back(argumentsObjectRecord + offsetof(Record::NewArgumentsObject, dst));
    if (move) {
        fields.push_back(alias.move + offsetof(Record::Move, source));
        aliasFields.push_back(alias.move + offsetof(Record::Move, dst));
        if (!ByteCodeGenerator::registerNamedOnlyAt(block, move->dst, aliasFields))
            return;
    }
    if (!ByteCodeGenerator::registerNamedOnlyAt(block, slot, fields))
        return;
    uint8_t flags = ByteCodeGenerator::callSpecialArgumentsOnDemand;
    if (parameters.empty() || info->isStrict || info->hasNonSimpleParameterList)
        flags |= ByteCodeGenerator::callSpecialArgumentsUntied;
    for (size_t position : records)
        block->recordAt<Record::CallSpecialForwardingArguments>(position)->kind |= flags;
    for (size_t position : aliasReads)
        block->recordAt<Record::CallSpecialForwardingArguments>(position)->argumentsSlot = slot;
    if (argumentsObjectRecord != SIZE_MAX)
        block->recordAt<Record::NewArgumentsObject>(argumentsObjectRecord)->skip = 1;
    codeBlock->setArgumentsMadeOnDemand();
}

// Records that go on in the handler of the record before them, marked in
// place on the finished code (after every change that replaces or rewrites
// a record), so that a jump to the second record still finds it as it was:
// - `heap[index]` with `heap` read from an enclosing function's record: the
//   read's LoadFromEnvironment record, right before the GetByValue or
//   SetByValue(ShiftedKey) record that takes its value as the object, becomes a
//   LoadFromEnvironmentForElement (same fields), which may read or write the
//   element as well; a LoadFromEnvironmentOnce record there becomes a
//   LoadFromEnvironmentOnceForElement;
// - a Move record right before another becomes a MovePair, which makes both
//   copies, and a LoadLiteral record right before another a LoadLiteralPair;
// - `heap[left + right | 0]`: the AddToInt32 record right before the
//   GetByValue record that takes its sum (a temporary) as the key becomes an
//   AddToInt32ForElement, which may read the element as well; a name read
//   of the code's own register right before the sum (the base, read once a
//   call) then stays apart rather than fused with the sum; with such a
//   name's read between the sum and the element record (the base read
//   after the key) the sum becomes an AddToInt32ForOnceElement;
// - a JumpOnEquality record right before a Jump record takes that Jump's
//   target as its way on when it does not jump (elseJump, and the opcode
//   JumpOnEqualityElseJump for the record run alone);
// - a record right before a record of the kind that often follows it in
//   compiled integer code becomes the pair's opcode, which also runs the
//   second record (on int32 operands); the same for three records; so does
//   an instanceof test right before a jump on a condition (list code tells
//   its pairs apart so).
struct FusedPair {
    Opcode first;
    Opcode second;
    Opcode fused;
};
struct FusedTriple {
    Opcode first;
    Opcode second;
    Opcode third;
    Opcode fused;
};
constexpr FusedTriple fusedTriples[] = {
    { Opcode::ShiftLeft, Opcode::ShiftRightSigned, Opcode::JumpOnEquality,
        Opcode::ShiftLeftThenShiftRightSignedThenJumpOnEquality },
    { Opcode::BitwiseAnd, Opcode::ShiftLeft, Opcode::Add, Opcode::BitwiseAndThenShiftLeftThenAdd },
    { Opcode::SubtractToInt32, Opcode::BitwiseOr, Opcode::JumpOnEquality,
        Opcode::SubtractToInt32ThenBitwiseOrThenJumpOnEquality },
};
constexpr FusedPair fusedPairs[] = {
    { Opcode::ShiftLeft, Opcode::Add, Opcode::ShiftLeftThenAdd },
    { Opcode::ShiftLeft, Opcode::ShiftRightSigned, Opcode::ShiftLeftThenShiftRightSigned },
    { Opcode::BitwiseAnd, Opcode::ShiftLeft, Opcode::BitwiseAndThenShiftLeft },
    { Opcode::BitwiseOr, Opcode::JumpOnEquality, Opcode::BitwiseOrThenJumpOnEquality },
    { Opcode::ShiftRightSigned, Opcode::JumpOnEquality, Opcode::ShiftRightSignedThenJumpOnEquality },
    { Opcode::ShiftRightUnsigned, Opcode::JumpIfNotRelationToUint32,
        Opcode::ShiftRightUnsignedThenJumpIfNotRelationToUint32 },
    { Opcode::LoadFromEnvironment, Opcode::AddToInt32, Opcode::LoadFromEnvironmentThenAddToInt32 },
    { Opcode::LoadFromEnvironment, Opcode::Add, Opcode::LoadFromEnvironmentThenAdd },
    { Opcode::LoadFromEnvironmentOnce, Opcode::AddToInt32, Opcode::LoadFromEnvironmentOnceThenAddToInt32 },
    { Opcode::LoadFromEnvironmentOnce, Opcode::Add, Opcode::LoadFromEnvironmentOnceThenAdd },
    { Opcode::Move, Opcode::Jump, Opcode::MoveThenJump },
    { Opcode::LoadLiteral, Opcode::Jump, Opcode::LoadLiteralThenJump },
    { Opcode::TestInstanceOf, Opcode::JumpIfTrue, Opcode::TestInstanceOfThenJumpIfTrue },
    { Opcode::TestInstanceOf, Opcode::JumpIfFalse, Opcode::TestInstanceOfThenJumpIfFalse },
};

// Whether an opcode opens a pair or triple above: most records open none,
// and skip the scans of both tables.
struct FusionOpeners {
    bool opens[opcodeCount] = {};
    constexpr FusionOpeners()
    {
        for (const FusedTriple& triple : fusedTriples)
            opens[static_cast<unsigned>(triple.first)] = true;
        for (const FusedPair& pair : fusedPairs)
            opens[static_cast<unsigned>(pair.first)] = true;
    }
};
constexpr FusionOpeners fusionOpeners;

// Whether an opcode is the second record of a pair or triple above: an
// opener (a Move, a LoadLiteral) is mostly followed by none of them.
struct FusionSeconds {
    bool follows[opcodeCount] = {};
    constexpr FusionSeconds()
    {
        for (const FusedTriple& triple : fusedTriples)
            follows[static_cast<unsigned>(triple.second)] = true;
        for (const FusedPair& pair : fusedPairs)
            follows[static_cast<unsigned>(pair.second)] = true;
    }
};
constexpr FusionSeconds fusionSeconds;

// The records whose jump target is the byte position at offset 8.
constexpr Opcode jumpOpcodes[] = { Opcode::Jump, Opcode::JumpIfTrue, Opcode::JumpIfFalse, Opcode::JumpIfNullish,
    Opcode::JumpIfNull,
    Opcode::JumpIfNotRelation, Opcode::JumpIfRelation, Opcode::JumpOnEquality, Opcode::JumpIfNotRelationToEnvironment,
    Opcode::JumpIfRelationToEnvironment, Opcode::JumpIfNotRelationToUint32, Opcode::JumpIfRelationToUint32,
    Opcode::JumpIfNotRelationOfUint32s, Opcode::JumpIfRelationOfUint32s };
static_assert(offsetof(Record::Jump, target) == 8 && offsetof(Record::JumpIfTrue, target) == 8
        && offsetof(Record::JumpIfFalse, target) == 8 && offsetof(Record::JumpIfNullish, target) == 8
        && offsetof(Record::JumpIfNull, target) == 8
        && offsetof(Record::JumpIfNotRelation, target) == 8 && offsetof(Record::JumpIfRelation, target) == 8
        && offsetof(Record::JumpOnEquality, target) == 8 && offsetof(Record::JumpIfNotRelationToEnvironment, target) == 8
        && offsetof(Record::JumpIfRelationToEnvironment, target) == 8
        && offsetof(Record::JumpIfNotRelationToUint32, target) == 8
        && offsetof(Record::JumpIfRelationToUint32, target) == 8
        && offsetof(Record::JumpIfNotRelationOfUint32s, target) == 8
        && offsetof(Record::JumpIfRelationOfUint32s, target) == 8,
    "every jump record keeps its target at offset 8");
struct JumpOpcodeSet {
    bool jumps[opcodeCount] = {};
    constexpr JumpOpcodeSet()
    {
        for (Opcode opcode : jumpOpcodes)
            jumps[static_cast<unsigned>(opcode)] = true;
    }
};
constexpr JumpOpcodeSet jumpOpcodeSet;
// The most Jump records one jump is taken past.
constexpr int maximumJumpHops = 8;

// A jump whose target is a Jump record (a `continue` or `break` that lands
// on a loop's own jump back or out) goes to where that Jump goes, on the
// finished code before relocation (targets are byte positions then); the
// Jump record stays for the other ways into it. A jump is retargeted only
// when it then spends as many steps of the execution budget as before:
// each backward jump spends one, so the chain it replaces must hold as
// many backward jumps as the new jump is backward (none or one).
void threadJumps(ByteCodeBlock* block)
{
    size_t end = block->codeSize();
    auto opcodeAt = [&](size_t at) {
        uint64_t header = *reinterpret_cast<const uint64_t*>(block->code() + at);
        return header < opcodeCount ? static_cast<unsigned>(header) : ByteCodeBlock::opcodeOfHeader(header);
    };
    auto targetOf = [&](size_t at) -> uint64_t& { return *reinterpret_cast<uint64_t*>(block->code() + at + 8); };
    for (size_t position = 0; position < end;) {
        unsigned opcode = opcodeAt(position);
        if (opcode < opcodeCount && jumpOpcodeSet.jumps[opcode]) {
            uint64_t target = targetOf(position);
            int backwardJumps = target <= position;
            int hops = 0;
            while (hops < maximumJumpHops && target < end && opcodeAt(target) == static_cast<unsigned>(Opcode::Jump)
                && targetOf(target) != target) {
                uint64_t next = targetOf(target);
                backwardJumps += next <= target;
                target = next;
                hops++;
            }
            if (hops && backwardJumps == static_cast<int>(target <= position))
                targetOf(position) = target;
        }
        position += ByteCodeBlock::recordLength(block->code() + position, opcode);
    }
}

void markFusedRecords(ByteCodeBlock* block)
{
    size_t end = block->codeSize();
    size_t position = 0;
    auto opcodeAt = [&](size_t at) {
        // Before relocation every header is its opcode's number.
        uint64_t header = *reinterpret_cast<const uint64_t*>(block->code() + at);
        return header < opcodeCount ? static_cast<unsigned>(header) : ByteCodeBlock::opcodeOfHeader(header);
    };
    // Whether the record at `at` is an AddToInt32 record whose sum, in a
    // temporary register (which nothing reads after the element record),
    // is the key of the GetByValue record `between` bytes after it.
    auto isElementSum = [&](size_t at, size_t between = 0) {
        size_t element = at + Record::AddToInt32::size + between;
        if (element + Record::GetByValue::size > end || opcodeAt(at) != static_cast<unsigned>(Opcode::AddToInt32)
            || opcodeAt(element) != static_cast<unsigned>(Opcode::GetByValue))
            return false;
        uint16_t sum = block->recordAt<Record::AddToInt32>(at)->dst;
        return sum < ByteCodeGenerator::firstVariableSlot && block->recordAt<Record::GetByValue>(element)->key == sum;
    };
    // Whether such a sum has a once-read name's record between it and the
    // GetByValue record, which takes the name's register as the object.
    auto isOnceElementSum = [&](size_t at) {
        size_t name = at + Record::AddToInt32::size;
        return name < end && opcodeAt(name) == static_cast<unsigned>(Opcode::LoadFromEnvironmentOnce)
            && isElementSum(at, Record::LoadFromEnvironmentOnce::size)
            && block->recordAt<Record::GetByValue>(name + Record::LoadFromEnvironmentOnce::size)->object
            == block->recordAt<Record::LoadFromEnvironmentOnce>(name)->dst;
    };
    while (position < end) {
        unsigned opcode = opcodeAt(position);
        size_t next = position + ByteCodeBlock::recordLength(block->code() + position, opcode);
        static_assert(Record::GetByValue::size == Record::SetByValue::size, "element records of one size");
        unsigned second = next < end ? opcodeAt(next) : opcodeCount;
        if (opcode == static_cast<unsigned>(Opcode::AddToInt32) && isElementSum(position)) {
            block->recordAt<Record::AddToInt32>(position)->header = static_cast<uint64_t>(Opcode::AddToInt32ForElement);
            position = next;
            continue;
        }
        if (opcode == static_cast<unsigned>(Opcode::AddToInt32) && isOnceElementSum(position)) {
            block->recordAt<Record::AddToInt32>(position)->header
                = static_cast<uint64_t>(Opcode::AddToInt32ForOnceElement);
            position = next;
            continue;
        }
        // A once-read name right before such a sum costs a test of its
        // register alone: the sum goes with its element instead.
        if (opcode == static_cast<unsigned>(Opcode::LoadFromEnvironmentOnce) && isElementSum(next)) {
            position = next;
            continue;
        }
        bool isNameRead = opcode == static_cast<unsigned>(Opcode::LoadFromEnvironment)
            || opcode == static_cast<unsigned>(Opcode::LoadFromEnvironmentOnce);
        static_assert(offsetof(Record::LoadFromEnvironment, dst) == offsetof(Record::LoadFromEnvironmentOnce, dst),
            "both name reads keep dst in one place");
        if (isNameRead && next + Record::GetByValue::size <= end
            && ((second == static_cast<unsigned>(Opcode::GetByValue)
                    && block->recordAt<Record::GetByValue>(next)->object
                        == block->recordAt<Record::LoadFromEnvironment>(position)->dst)
                || ((second == static_cast<unsigned>(Opcode::SetByValue)
                        || second == static_cast<unsigned>(Opcode::SetByValueShiftedKey))
                    && block->recordAt<Record::SetByValue>(next)->object
                        == block->recordAt<Record::LoadFromEnvironment>(position)->dst))) {
            block->recordAt<Record::LoadFromEnvironment>(position)->header
                = static_cast<uint64_t>(opcode == static_cast<unsigned>(Opcode::LoadFromEnvironment)
                        ? Opcode::LoadFromEnvironmentForElement
                        : Opcode::LoadFromEnvironmentOnceForElement);
        } else if (opcode == static_cast<unsigned>(Opcode::Move) && second == static_cast<unsigned>(Opcode::Move)) {
            block->recordAt<Record::Move>(position)->header = static_cast<uint64_t>(Opcode::MovePair);
            next += Record::Move::size;
        } else if (opcode == static_cast<unsigned>(Opcode::JumpOnEquality)
            && second == static_cast<unsigned>(Opcode::Jump)) {
            block->recordAt<Record::JumpOnEquality>(position)->elseJump = 1;
            block->recordAt<Record::JumpOnEquality>(position)->header
                = static_cast<uint64_t>(Opcode::JumpOnEqualityElseJump);
        } else if (opcode == static_cast<unsigned>(Opcode::LoadLiteral)
            && second == static_cast<unsigned>(Opcode::LoadLiteral)) {
            block->recordAt<Record::LoadLiteral>(position)->header = static_cast<uint64_t>(Opcode::LoadLiteralPair);
            next += Record::LoadLiteral::size;
        } else if (second < opcodeCount && opcode < opcodeCount && fusionOpeners.opens[opcode]
            && fusionSeconds.follows[second]) {
            size_t afterSecond = next + ByteCodeBlock::recordLength(block->code() + next, second);
            unsigned third = afterSecond < end ? opcodeAt(afterSecond) : opcodeCount;
            // The header word opens every record.
            uint64_t& header = *reinterpret_cast<uint64_t*>(block->code() + position);
            bool fused = false;
            for (const FusedTriple& triple : fusedTriples) {
                if (opcode == static_cast<unsigned>(triple.first) && second == static_cast<unsigned>(triple.second)
                    && third == static_cast<unsigned>(triple.third)) {
                    header = static_cast<uint64_t>(triple.fused);
                    fused = true;
                    break;
                }
            }
            for (const FusedPair& pair : fusedPairs) {
                if (!fused && opcode == static_cast<unsigned>(pair.first) && second == static_cast<unsigned>(pair.second)) {
                    header = static_cast<uint64_t>(pair.fused);
                    break;
                }
            }
        }
        position = next;
    }
}

} // namespace

ByteCodeBlock* ByteCodeGenerator::generate(
    Context* context, InterpretedCodeBlock* codeBlock, Node* root, bool insideWith, void* const* headerTable)
{
    ByteCodeBlock* block = new ByteCodeBlock(context->vmInstance(), codeBlock);
    ByteCodeGenerateContext generateContext(codeBlock, block, !codeBlock->isFunctionCode(), false, insideWith);
    generateContext.realm = context;
    generateContext.lexicalBlockIndex = codeBlock->topBlockIndex();
    std::vector<Value> numeralLiterals;
    std::unordered_map<uint64_t, uint16_t> numeralLiteralSlots;
    generateContext.numeralLiterals = &numeralLiterals;
    generateContext.numeralLiteralSlots = &numeralLiteralSlots;
    generateContext.setFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters, true);
    std::vector<size_t> forwardingApplyCalls;
    generateContext.forwardingApplyCalls = &forwardingApplyCalls;
    size_t argumentsObjectRecord = SIZE_MAX;
    generateContext.argumentsObjectRecord = &argumentsObjectRecord;
    ArgumentsAlias argumentsAlias;
    generateContext.argumentsAlias = &argumentsAlias;
    std::unordered_map<const CodeBlockIdentifier*, uint16_t> closureNameRegisters;
    generateContext.closureNameRegisters = &closureNameRegisters;
    CodeBlockNameLookupCache nameLookups;
    generateContext.nameLookups = &nameLookups;
    // Until trimmed, the instruction buffer is malloc memory only this
    // frame would free.
    try {
        NodeCodeGeneration::emitStatement(root, generateContext);
        block->numeralLiteralValues().assign(numeralLiterals.data(), numeralLiterals.size());
        if (!forwardingApplyCalls.empty())
            makeArgumentsOnDemand(context, codeBlock, block, forwardingApplyCalls, argumentsObjectRecord, argumentsAlias);
        block->shrinkCodeToFit();
    } catch (...) {
        block->releaseBuffers();
        throw;
    }
    block->setFlag(ByteCodeBlock::NeedsExtendedExecutionState,
        generateContext.hasFlag(ByteCodeGenerateContext::NeedsExtendedState));
    size_t total = block->requiredOperandRegisters() + codeBlock->variableSlotCount() + block->numeralLiteralValues().size();
    // The register file is addressed with 16 bits.
    if (total >= noRegister)
        throw CompileError::generatorLimit("register limit exceed while generate byte code");
    block->setTotalRegisters(static_cast<uint16_t>(total));
    threadJumps(block);
    markFusedRecords(block);
    relocate(block, codeBlock->variableSlotCount(), headerTable);
    codeBlock->setByteCodeBlock(block);
    block->countIn(context->vmInstance());
    return block;
}

void ByteCodeGenerator::recordLocations(
    InterpretedCodeBlock* codeBlock, Node* root, ByteCodeLocationTable& table)
{
    ByteCodeBlock scratch;
    struct Release {
        ByteCodeBlock& block;
        ~Release() { block.releaseBuffers(); }
    } release { scratch };
    ByteCodeGenerateContext context(
        codeBlock, &scratch, !codeBlock->isFunctionCode(), false, false);
    context.realm = codeBlock->realm();
    context.lexicalBlockIndex = codeBlock->topBlockIndex();
    context.locationRecords = &table;
    std::vector<Value> numeralLiterals;
    std::unordered_map<uint64_t, uint16_t> numeralLiteralSlots;
    context.numeralLiterals = &numeralLiterals;
    context.numeralLiteralSlots = &numeralLiteralSlots;
    context.setFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters, true);
    std::unordered_map<const CodeBlockIdentifier*, uint16_t> closureNameRegisters;
    context.closureNameRegisters = &closureNameRegisters;
    CodeBlockNameLookupCache nameLookups;
    context.nameLookups = &nameLookups;
    NodeCodeGeneration::emitStatement(root, context);
}

} // namespace Kestrone
