#include "codegen/NodeCodeGeneration.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/ByteCodeGenerator.h"
#include "codegen/CompileError.h"
#include "codegen/NodeCodeGenerationLiterals.h"
#include "codegen/RecordAppend.h"
#include "codegen/SuspensionCodeGeneration.h"
#include "kestrone/ErrorCode.h"
#include "kestrone/ThreadLocal.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "parser/syntax/InlineVector.h"
#include "parser/syntax/Lexer.h"
#include "runtime/Context.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Kestrone {

namespace {

const char* const uninitializedMessage = "Cannot access '%s' before initialization";
const char* const constantAssignmentMessage = "Assignment to constant variable '%s'";

// The most literal slots a code block has (numbers, and the registers of
// closure names kept for the call).
constexpr size_t numeralLiteralSlotLimit = 4096;

// Identifiers -----------------------------------------------------------------------

NameLookupResult lookup(ByteCodeGenerateContext& context, AtomicString name)
{
    return context.codeBlock->lookupName(name, static_cast<uint16_t>(context.lexicalBlockIndex));
}

// The code block tree's answer for a name read or written where the context
// is (see CodeBlockInfo::lookupName).
CodeBlockNameLookup lookupInCodeBlocks(ByteCodeGenerateContext& context, AtomicString name,
    const CodeBlockIdentifier** functionLevel = nullptr, const CodeBlockInfo** owner = nullptr)
{
    const CodeBlockInfo* info = context.codeBlock->info();
    uint16_t blockIndex = static_cast<uint16_t>(context.lexicalBlockIndex);
    if (context.nameLookups)
        return context.nameLookups->lookup(info, name, blockIndex, functionLevel, owner);
    return info->lookupName(name, blockIndex, functionLevel, owner);
}

uint16_t variableRegister(size_t index)
{
    return static_cast<uint16_t>(ByteCodeGenerator::firstVariableSlot + index);
}

void appendThrowError(ByteCodeGenerateContext& context, Node* node, ErrorCode code, const char* message, AtomicString name)
{
    append(context, Record::ThrowError(code, message, name.string()), node);
}

uint16_t closureNameRegister(IdentifierNode* node, ByteCodeGenerateContext& context);

uint16_t identifierResultRegister(IdentifierNode* node, ByteCodeGenerateContext& context)
{
    if (!context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed))
        return context.takeRegister();
    if (context.codeBlock->bindingsResolvedStatically()) {
        NameLookupResult result = lookup(context, node->name);
        if (result.found && result.inStackSlot && result.isMutable) {
            uint16_t reg = variableRegister(result.index);
            context.pushRegister(reg);
            return reg;
        }
        // A name of the code's own is no closure name.
        if (result.found)
            return context.takeRegister();
    }
    uint16_t kept = closureNameRegister(node, context);
    if (kept != ByteCodeGenerator::noRegister) {
        context.pushRegister(kept);
        return kept;
    }
    return context.takeRegister();
}

// The variable slot an assignment or update may write in place: a mutable
// name of the function's register file, out of its dead zone, in code whose
// names are all resolved when it is generated. noRegister otherwise.
uint16_t writableSlotOf(Node* target, ByteCodeGenerateContext& context)
{
    if (target->nodeType() != NodeType::Identifier || !context.codeBlock->bindingsResolvedStatically()
        || context.inWithBody || context.codeBlock->namesByName())
        return ByteCodeGenerator::noRegister;
    AtomicString name = static_cast<IdentifierNode*>(target)->name;
    NameLookupResult result = lookup(context, name);
    if (!result.found || !result.inStackSlot || result.inBlockEnvironment || !result.isMutable
        || (result.lexical && !context.isLexicalNameInitialized(result.blockIndex, name)))
        return ByteCodeGenerator::noRegister;
    return variableRegister(result.index);
}

bool mentionsName(Node* node, AtomicString name);

// Whether the code of an expression writes its destination register once, by
// its last instruction, and reads it before only as one of its own operands:
// such an expression may compute straight into the slot of `target` (the
// name assigned). A member assignment qualifies when its value does and its
// object and key do not name the target (the store reads the value after it
// is in the slot).
bool writesDestinationLast(Node* node, Node* target)
{
    NodeType type = node->nodeType();
    if (type == NodeType::AssignmentExpressionPlain) {
        auto* assignment = static_cast<AssignmentExpressionNode*>(node);
        if (assignment->left->nodeType() != NodeType::MemberExpression || target->nodeType() != NodeType::Identifier
            || !writesDestinationLast(assignment->left, target))
            return false;
        auto* member = static_cast<MemberExpressionNode*>(assignment->left);
        AtomicString name = static_cast<IdentifierNode*>(target)->name;
        return !mentionsName(member->object, name) && (member->nonComputed || !mentionsName(member->property, name))
            && writesDestinationLast(assignment->right, target);
    }
    if (isBinaryNodeType(type))
        return type != NodeType::LogicalExpressionAnd && type != NodeType::LogicalExpressionOr
            && type != NodeType::LogicalExpressionCoalesce && type != NodeType::BinaryExpressionPrivateIn;
    switch (type) {
    case NodeType::Literal:
    case NodeType::Identifier:
    case NodeType::UnaryExpressionMinus:
    case NodeType::UnaryExpressionPlus:
    case NodeType::UnaryExpressionLogicalNot:
    case NodeType::UnaryExpressionBitwiseNot:
        return true;
    case NodeType::MemberExpression: {
        auto* member = static_cast<MemberExpressionNode*>(node);
        return !member->optional && !member->optionalChainEnd && !member->isPrivate
            && member->object->nodeType() != NodeType::Super && !LiteralCodeGeneration::isSpecialMember(node);
    }
    case NodeType::CallExpression: {
        // The call record writes the result when the call returns; the
        // callee and the arguments go to registers of their own.
        auto* call = static_cast<CallExpressionNode*>(node);
        Node* callee = call->callee;
        return !call->optional && !call->optionalChainEnd && callee->nodeType() != NodeType::Super
            && !LiteralCodeGeneration::isSpecialMember(callee)
            && !(callee->nodeType() == NodeType::MemberExpression
                && static_cast<MemberExpressionNode*>(callee)->optionalChainEnd);
    }
    default:
        return false;
    }
}

// Whether the expression reads or writes the name (or may: code whose names
// are not known counts as naming it).
bool mentionsName(Node* node, AtomicString name)
{
    bool named = false;
    bool known = NodeCodeGeneration::forEachIdentifier(node, [&](AtomicString seen, bool) {
        if (seen == name)
            named = true;
    });
    return named || !known;
}

// The top of sloppy indirect eval code that makes its vars and functions on
// the global object: its own record holds only its lexical names, which
// never change after it is made.
bool isGlobalVarRoot(const CodeBlockInfo* codeBlock)
{
    return !codeBlock->parent && codeBlock->varsOnGlobalObject;
}

// Whether a block of the code block (not of the functions it holds)
// declares the name.
bool declaresInBlocks(const CodeBlockInfo* codeBlock, AtomicString name)
{
    for (const CodeBlockBlock& block : codeBlock->blocks) {
        for (const CodeBlockIdentifier& identifier : block.identifiers) {
            if (identifier.name == name)
                return true;
        }
    }
    return false;
}

// Whether no code around uses eval or with: every record of the scope chain
// then has all its names from its creation on, so a name is found at the
// same depth and binding position on every run of the code.
bool scopesAreFixed(ByteCodeGenerateContext& context)
{
    if (context.inWithBody || context.codeBlock->namesByName())
        return false;
    for (CodeBlockInfo* codeBlock = context.codeBlock->info(); codeBlock; codeBlock = codeBlock->parent) {
        if (isGlobalVarRoot(codeBlock))
            break;
        if (!codeBlock->canUseIndexedVariableStorage || codeBlock->hasEval || codeBlock->hasWith || codeBlock->inWith
            || codeBlock->declaresInOwnRecord)
            return false;
    }
    return true;
}

const uint16_t unknownBindingPlace = 0xFFFF;

void appendNameRead(IdentifierNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (scopesAreFixed(context)) {
        context.byteCodeBlock->setFlag(ByteCodeBlock::ReadsClosureNames, true);
        append(context, Record::LoadFromEnvironment(dst, unknownBindingPlace, unknownBindingPlace, node->name.string()), node);
    } else {
        append(context, Record::LoadIdentifier(dst, node->name.string()), node);
    }
}

void appendNameAssignment(IdentifierNode* node, ByteCodeGenerateContext& context, uint16_t source)
{
    if (scopesAreFixed(context)) {
        context.byteCodeBlock->setFlag(ByteCodeBlock::ReadsClosureNames, true);
        append(context, Record::StoreToEnvironment(source, unknownBindingPlace, unknownBindingPlace, node->name.string()), node);
    } else {
        append(context, Record::StoreIdentifier(source, node->name.string()), node);
    }
}

// Whether a name that function code does not hold itself is a global one:
// no enclosing function declares it and no code around uses eval or with
// (then it goes through the realm's global-variable cache like top-level code).
// Sloppy indirect eval code counts as top-level code for the names it does
// not declare lexically.
bool resolvesToGlobal(ByteCodeGenerateContext& context, AtomicString name)
{
    CodeBlockInfo* info = context.codeBlock->info();
    for (CodeBlockInfo* codeBlock = info; codeBlock; codeBlock = codeBlock->parent) {
        if (codeBlock != info && isGlobalVarRoot(codeBlock)) {
            if (declaresInBlocks(codeBlock, name))
                return false;
            break;
        }
        if (!codeBlock->canUseIndexedVariableStorage || codeBlock->hasEval || codeBlock->hasWith || codeBlock->inWith
            || codeBlock->declaresInOwnRecord)
            return false;
    }
    CodeBlockNameLookup result = lookupInCodeBlocks(context, name);
    return !result.found || result.isGlobalLexical;
}

// Whether code around the function declares the name (not as a global
// lexical name) in scopes no eval or with can change: the binding is there
// from before the function exists to after its calls.
bool declaredInFixedEnclosingScope(ByteCodeGenerateContext& context, AtomicString name)
{
    if (!scopesAreFixed(context))
        return false;
    CodeBlockNameLookup result = lookupInCodeBlocks(context, name);
    return result.found && !result.isGlobalLexical;
}

// Function code reads names no code around holds by name; inside `with` (or
// code a with surrounds) every name that is not in a slot is read by name, so
// that the with object's properties come first.
bool isReadByName(ByteCodeGenerateContext& context, AtomicString name)
{
    if (context.inWithBody || context.codeBlock->info()->inWith || context.codeBlock->namesByName())
        return true;
    return context.codeBlock->isFunctionCode() && !resolvesToGlobal(context, name);
}

// Whether a binding of an enclosing function keeps its value while a call
// of a function inside it runs, so that the call may read it once: a var
// or function name (no parameter, which an arguments object may write) that
// no function inside its own assigns, of a function that never suspends
// (its own statements then never run during such a call), where no eval
// or with can reach it.
bool keepsValueDuringInnerCalls(const CodeBlockInfo* owner, const CodeBlockIdentifier& identifier)
{
    return owner->parent && !owner->isEvalCode && !owner->isGenerator && !owner->isAsync && !owner->hasEval
        && !owner->hasWith && !owner->inWith && owner->canUseIndexedVariableStorage
        && !owner->hasDescendantWithNonIndexedStorage && !identifier.needToAllocateOnStack
        && !identifier.isParameter && !identifier.isRedeclaredParameter && !identifier.isAssignedByInnerCode
        && identifier.name != owner->context->staticStrings().arguments;
}

// The register in which a call of the code keeps the value of the closure
// name `node` reads (see Record::LoadFromEnvironmentOnce), made on the
// first read of the name; noRegister when the name may change during the
// call. Code that suspends keeps none: the binding's function may run
// while it waits.
uint16_t closureNameRegister(IdentifierNode* node, ByteCodeGenerateContext& context)
{
    const CodeBlockInfo* info = context.codeBlock->info();
    if (!context.closureNameRegisters || !context.numeralLiterals || !info || !context.codeBlock->isFunctionCode()
        || info->isGenerator || info->isAsync || !scopesAreFixed(context) || !isReadByName(context, node->name))
        return ByteCodeGenerator::noRegister;
    const CodeBlockIdentifier* identifier = nullptr;
    const CodeBlockInfo* owner = nullptr;
    CodeBlockNameLookup found = lookupInCodeBlocks(context, node->name, &identifier, &owner);
    if (!found.found || !identifier || owner == info || !keepsValueDuringInnerCalls(owner, *identifier))
        return ByteCodeGenerator::noRegister;
    auto kept = context.closureNameRegisters->find(identifier);
    if (kept != context.closureNameRegisters->end())
        return kept->second;
    // The register is a literal slot holding undefined, which every call's
    // set-up writes there.
    std::vector<Value>& values = *context.numeralLiterals;
    if (values.size() >= numeralLiteralSlotLimit)
        return ByteCodeGenerator::noRegister;
    uint16_t reg = static_cast<uint16_t>(ByteCodeGenerator::firstLiteralSlot + values.size());
    values.push_back(Value());
    context.closureNameRegisters->emplace(identifier, reg);
    return reg;
}

// Whether `reg` is a register closureNameRegister made.
bool isClosureNameRegister(ByteCodeGenerateContext& context, uint16_t reg)
{
    return reg >= ByteCodeGenerator::firstLiteralSlot && reg != ByteCodeGenerator::noRegister && context.numeralLiterals
        && static_cast<size_t>(reg - ByteCodeGenerator::firstLiteralSlot) < context.numeralLiterals->size()
        && (*context.numeralLiterals)[reg - ByteCodeGenerator::firstLiteralSlot].isUndefined();
}

void emitIdentifierRead(IdentifierNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    NameLookupResult result = lookup(context, node->name);
    if (result.inBlockEnvironment) {
        appendNameRead(node, context, dst);
        return;
    }
    if (result.found && result.inStackSlot) {
        if (result.lexical && !context.isLexicalNameInitialized(result.blockIndex, node->name))
            appendThrowError(context, node, ErrorCode::ReferenceError, uninitializedMessage, node->name);
        uint16_t slot = variableRegister(result.index);
        if (dst != slot)
            append(context, Record::Move(slot, dst), node);
        return;
    }
    if (!result.found && node->name.string() == context.realm->staticStrings().undefined.string()) {
        append(context, Record::LoadLiteral(dst, Value()), node);
        return;
    }
    if (isReadByName(context, node->name)) {
        if (isClosureNameRegister(context, dst)) {
            context.byteCodeBlock->setFlag(ByteCodeBlock::ReadsClosureNames, true);
            append(context,
                Record::LoadFromEnvironmentOnce(dst, unknownBindingPlace, unknownBindingPlace, node->name.string()),
                node);
            return;
        }
        appendNameRead(node, context, dst);
        return;
    }
    append(context, Record::LoadGlobal(dst, context.realm->findOrCreateGlobalVariableCache(node->name.string())), node);
}

void emitIdentifierStore(IdentifierNode* node, ByteCodeGenerateContext& context, uint16_t source)
{
    bool functionInit = context.hasFlag(ByteCodeGenerateContext::InitializingFunctionBinding);
    bool varInit = context.hasFlag(ByteCodeGenerateContext::InitializingVarBinding);
    bool lexicalInit = context.hasFlag(ByteCodeGenerateContext::InitializingLexicalBinding);
    context.setFlag(ByteCodeGenerateContext::InitializingFunctionBinding, false);
    context.setFlag(ByteCodeGenerateContext::InitializingVarBinding, false);
    context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, false);
    bool isAssignment = !functionInit && !varInit && !lexicalInit;

    NameLookupResult result = lookup(context, node->name);
    if (lexicalInit)
        context.markLexicalNameInitialized(result.found ? result.blockIndex : context.lexicalBlockIndex, node->name);
    bool underWith = (context.inWithBody || context.codeBlock->info()->inWith || context.codeBlock->namesByName())
        && !result.inStackSlot;
    if (result.inBlockEnvironment || (underWith && !varInit && !functionInit)) {
        if (lexicalInit)
            append(context, Record::InitializeIdentifier(1, source, node->name.string()), node);
        else if (isAssignment)
            appendNameAssignment(node, context, source);
        else
            append(context, Record::StoreIdentifier(source, node->name.string()), node);
        return;
    }
    Context* realm = context.realm;
    if (!result.found && isReadByName(context, node->name)) {
        // Function code: parameters, vars and top-level lexical names live
        // in the call's record; other names are found through the closure's chain.
        if (lexicalInit)
            append(context, Record::InitializeIdentifier(1, source, node->name.string()), node);
        else if (isAssignment)
            appendNameAssignment(node, context, source);
        else
            append(context, Record::StoreIdentifier(source, node->name.string()), node);
        return;
    }
    if (!result.found) {
        if (lexicalInit)
            append(context, Record::InitializeGlobalLexical(source, node->name.string()), node);
        else
            append(context, Record::StoreGlobal(source, realm->findOrCreateGlobalVariableCache(node->name.string())), node);
        return;
    }
    if (isAssignment || varInit) {
        if (result.inStackSlot && result.lexical && !context.isLexicalNameInitialized(result.blockIndex, node->name))
            appendThrowError(context, node, ErrorCode::ReferenceError, uninitializedMessage, node->name);
        if (!result.isMutable && result.lexical)
            appendThrowError(context, node, ErrorCode::TypeError, constantAssignmentMessage, node->name);
    }
    if (varInit || result.lexical || result.isMutable) {
        if (result.inStackSlot) {
            uint16_t slot = variableRegister(result.index);
            if (source != slot)
                append(context, Record::Move(source, slot), node);
        } else if (lexicalInit) {
            append(context, Record::InitializeGlobalLexical(source, node->name.string()), node);
        } else {
            append(context, Record::StoreGlobal(source, realm->findOrCreateGlobalVariableCache(node->name.string())), node);
        }
        return;
    }
    if (context.codeBlock->isStrict())
        appendThrowError(context, node, ErrorCode::TypeError, constantAssignmentMessage, node->name);
}

// Operators --------------------------------------------------------------------------

// A flag of the context set for one emitter and put back after it.
class FlagScope {
public:
    FlagScope(ByteCodeGenerateContext& context, ByteCodeGenerateContext::Flag flag, bool on)
        : m_context(context)
        , m_flag(flag)
        , m_previous(context.hasFlag(flag))
    {
        if (!on)
            context.setFlag(flag, false);
    }
    ~FlagScope() { m_context.setFlag(m_flag, m_previous); }

private:
    ByteCodeGenerateContext& m_context;
    ByteCodeGenerateContext::Flag m_flag;
    bool m_previous;
};

// The operands of one instruction may name variable slots directly when no
// operand writes a name another reads (then the order they are evaluated in
// cannot show); inside the scope the nested operands inherit that answer.
class DirectRegisterScope {
public:
    DirectRegisterScope(ByteCodeGenerateContext& context, bool allowed)
        : m_flag(context, ByteCodeGenerateContext::DirectRegisterAllowed, allowed)
        , m_context(context)
        , m_checkedBefore(context.directRegisterCheckPassed)
    {
        context.directRegisterCheckPassed = allowed;
    }
    ~DirectRegisterScope() { m_context.directRegisterCheckPassed = m_checkedBefore; }

private:
    FlagScope m_flag;
    ByteCodeGenerateContext& m_context;
    bool m_checkedBefore;
};

// Whether code evaluated after `operand` may change its value in a variable
// slot: `operand` is a name that `later` assigns (or `later` is code whose
// writes are not known).
bool isPrefixUpdate(Node* node)
{
    return node->nodeType() == NodeType::UpdateExpressionPrefixIncrement
        || node->nodeType() == NodeType::UpdateExpressionPrefixDecrement;
}

bool writesName(Node* later, Node* operand)
{
    // A key `++name` may be read from the name's slot (emitMemberOperands).
    if (isPrefixUpdate(operand))
        operand = static_cast<UnaryExpressionNode*>(operand)->argument;
    if (operand->nodeType() != NodeType::Identifier)
        return false;
    String* name = static_cast<IdentifierNode*>(operand)->name.string();
    bool written = false;
    bool known = NodeCodeGeneration::forEachIdentifier(later, [&](AtomicString seen, bool isWrite) {
        if (isWrite && seen.string() == name)
            written = true;
    });
    return written || !known;
}

// Both operands into their registers (taken before any code is emitted),
// registers given back; the caller appends the record that reads them.
// `rightStart`, when given, is set to where the right operand's code starts.
void emitOperands(Node* leftNode, Node* rightNode, ByteCodeGenerateContext& context, uint16_t& left, uint16_t& right,
    size_t* rightStart = nullptr);

void emitOperands(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t& left, uint16_t& right,
    size_t* rightStart = nullptr)
{
    emitOperands(node->left, node->right, context, left, right, rightStart);
}

// As above, for two operand nodes (the parts of a binary node or not).
void emitOperands(Node* leftNode, Node* rightNode, ByteCodeGenerateContext& context, uint16_t& left, uint16_t& right,
    size_t* rightStart)
{
    bool allowed = NodeCodeGeneration::canUseDirectRegister(context, leftNode, rightNode);
    if (!allowed && context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed)) {
        // The right side writes a name the left reads: the left's value is
        // held in a fresh register unless it is no name the right side
        // writes; the right side is evaluated last, and each side's own
        // operands decide for themselves.
        DirectRegisterScope fresh(context, true);
        context.directRegisterCheckPassed = false;
        left = writesName(rightNode, leftNode) ? context.takeRegister()
                                               : NodeCodeGeneration::resultRegister(leftNode, context);
        right = NodeCodeGeneration::resultRegister(rightNode, context);
        NodeCodeGeneration::emitExpression(leftNode, context, left);
        if (rightStart)
            *rightStart = context.byteCodeBlock->codeSize();
        NodeCodeGeneration::emitExpression(rightNode, context, right);
        context.releaseRegister();
        context.releaseRegister();
        return;
    }
    DirectRegisterScope direct(context, allowed);
    left = NodeCodeGeneration::resultRegister(leftNode, context);
    right = NodeCodeGeneration::resultRegister(rightNode, context);
    NodeCodeGeneration::emitExpression(leftNode, context, left);
    if (rightStart)
        *rightStart = context.byteCodeBlock->codeSize();
    NodeCodeGeneration::emitExpression(rightNode, context, right);
    context.releaseRegister();
    context.releaseRegister();
}

// GetByValue's flags byte: keep the converted key; update the key register
// first; give ToInt32 of the element (`object[key] | 0`).
constexpr uint8_t getByValueKeepKey = 1;
constexpr uint8_t getByValueIncrementKey = 2;
constexpr uint8_t getByValueDecrementKey = 4;
constexpr uint8_t getByValueToInt32 = 8;
// Bits 4 and 5: the count of a signed shift of the key, `object[key >> n]`.
constexpr unsigned getByValueShiftBits = 4;

// The record that does `left op object[key]` in one step, for the
// operators that have one.
template<typename Operation>
struct ElementOperation {
    using Type = void;
};
template<>
struct ElementOperation<Record::Add> {
    using Type = Record::AddElement;
};
template<>
struct ElementOperation<Record::Subtract> {
    using Type = Record::SubtractElement;
};
template<>
struct ElementOperation<Record::Multiply> {
    using Type = Record::MultiplyElement;
};

// Whether the right operand is a plain computed member read, whose code
// ends with its GetByValue (see emitMember).
bool endsWithElementRead(Node* operand)
{
    if (operand->nodeType() != NodeType::MemberExpression)
        return false;
    auto* member = static_cast<MemberExpressionNode*>(operand);
    return !member->nonComputed && !member->optional && !member->optionalChainEnd && !member->isPrivate
        && member->object->nodeType() != NodeType::Super && !LiteralCodeGeneration::isSpecialMember(operand);
}

// `left op object[key]`: the element read just appended for the right
// operand is replaced by one record that reads the element and does the
// operation, so the element needs no register of its own (it is a
// temporary: nothing reads it afterwards). The record keeps the read's
// source position. Answers whether it did so.
template<typename Fused>
bool fuseElementRead(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t left, uint16_t right,
    uint16_t dst)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    if (!endsWithElementRead(node->right) || block->codeSize() < Record::GetByValue::size)
        return false;
    size_t position = block->codeSize() - Record::GetByValue::size;
    Record::GetByValue read = *block->recordAt<Record::GetByValue>(position);
    if (read.header != static_cast<uint64_t>(Opcode::GetByValue) || read.dst != right
        || (read.keepKey & getByValueKeepKey))
        return false;
    block->truncateCode(position);
    block->appendRecord(Fused(read.object, read.key, left, dst, read.keepKey), nullptr, SIZE_MAX);
    return true;
}

// `(a + b) | 0` and `(a - b) | 0`: the sum or difference just appended for
// the left operand (into its temporary register) is replaced by one record
// that also does the `| 0`. Answers whether it did so.
bool fuseToInt32(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t left, uint16_t dst)
{
    if (node->right->nodeType() != NodeType::Literal)
        return false;
    const Value& zero = static_cast<LiteralNode*>(node->right)->value;
    NodeType operation = node->left->nodeType();
    ByteCodeBlock* block = context.byteCodeBlock;
    if (!zero.isInt32() || zero.asInt32() != 0
        || (operation != NodeType::BinaryExpressionAddition && operation != NodeType::BinaryExpressionSubtraction)
        || block->codeSize() < Record::Add::size)
        return false;
    size_t position = block->codeSize() - Record::Add::size;
    static_assert(Record::Add::size == Record::Subtract::size, "one size for both records");
    Record::Add sum = *block->recordAt<Record::Add>(position);
    bool isAdd = sum.header == static_cast<uint64_t>(Opcode::Add);
    if ((!isAdd && sum.header != static_cast<uint64_t>(Opcode::Subtract)) || sum.dst != left
        || isAdd != (operation == NodeType::BinaryExpressionAddition))
        return false;
    block->truncateCode(position);
    if (isAdd)
        block->appendRecord(Record::AddToInt32(sum.left, sum.right, dst), nullptr, SIZE_MAX);
    else
        block->appendRecord(Record::SubtractToInt32(sum.left, sum.right, dst), nullptr, SIZE_MAX);
    return true;
}

// `object[key] | 0`: the element read just appended for the left operand
// (into its temporary register) gives ToInt32 of the element itself, into
// the operator's destination. Answers whether it did so.
bool fuseElementToInt32(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t left, uint16_t dst)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    if (node->right->nodeType() != NodeType::Literal || !endsWithElementRead(node->left)
        || block->codeSize() < Record::GetByValue::size)
        return false;
    const Value& zero = static_cast<LiteralNode*>(node->right)->value;
    if (!zero.isInt32() || zero.asInt32() != 0)
        return false;
    auto* read = block->recordAt<Record::GetByValue>(block->codeSize() - Record::GetByValue::size);
    if (read->header != static_cast<uint64_t>(Opcode::GetByValue) || read->dst != left
        || (read->keepKey & (getByValueKeepKey | getByValueToInt32)))
        return false;
    read->keepKey |= getByValueToInt32;
    read->dst = dst;
    return true;
}

template<typename Operation>
void emitOperator(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst, uint16_t flag = 0)
{
    uint16_t left;
    uint16_t right;
    emitOperands(node, context, left, right);
    if constexpr (std::is_same<Operation, Record::BitwiseOr>::value) {
        if (fuseToInt32(node, context, left, dst) || fuseElementToInt32(node, context, left, dst))
            return;
    }
    if constexpr (!std::is_void<typename ElementOperation<Operation>::Type>::value) {
        if (fuseElementRead<typename ElementOperation<Operation>::Type>(node, context, left, right, dst))
            return;
    }
    if constexpr (std::is_same<Operation, Record::LooseEquals>::value || std::is_same<Operation, Record::StrictEquals>::value
        || std::is_same<Operation, Record::TestIn>::value)
        append(context, Operation(left, right, dst, flag), node);
    else
        append(context, Operation(left, right, dst), node);
}

// `#x in object`: the name is loaded as a string (the left side is never
// evaluated) and the instruction asks for the brand check.
void emitPrivateIn(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    FlagScope direct(context, ByteCodeGenerateContext::DirectRegisterAllowed,
        NodeCodeGeneration::canUseDirectRegister(context, node->left, node->right));
    uint16_t name = context.takeRegister();
    uint16_t object = NodeCodeGeneration::resultRegister(node->right, context);
    append(context, Record::LoadLiteral(name, Value(static_cast<IdentifierNode*>(node->left)->name.string())), node);
    NodeCodeGeneration::emitExpression(node->right, context, object);
    context.releaseRegister();
    context.releaseRegister();
    append(context, Record::TestIn(name, object, dst, 1), node);
}

// Whether an operand is a number, or a name whose variable slot an
// instruction reads as its operand in place, with no record of its own
// (see identifierResultRegister): reading it runs nothing, and an
// instruction that reads the slot sees every write made before.
bool isReadInPlace(Node* node, ByteCodeGenerateContext& context)
{
    if (node->nodeType() == NodeType::Literal)
        return static_cast<LiteralNode*>(node)->value.isNumber();
    if (node->nodeType() != NodeType::Identifier || !context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed)
        || !context.codeBlock->bindingsResolvedStatically())
        return false;
    NameLookupResult result = lookup(context, static_cast<IdentifierNode*>(node)->name);
    return result.found && result.inStackSlot && result.isMutable && !result.inBlockEnvironment && !result.lexical;
}

// `value >>> 0`, the operand's ToUint32.
bool isShiftToUint32(Node* node)
{
    if (node->nodeType() != NodeType::BinaryExpressionUnsignedRightShift)
        return false;
    Node* count = static_cast<BinaryExpressionNode*>(node)->right;
    return count->nodeType() == NodeType::Literal && static_cast<LiteralNode*>(count)->value.isInt32()
        && static_cast<LiteralNode*>(count)->value.asInt32() == 0;
}

bool isComparison(NodeType type)
{
    return type >= NodeType::BinaryExpressionEqual && type <= NodeType::BinaryExpressionLessThanOrEqual;
}

bool isNullLiteral(Node* node)
{
    return node->nodeType() == NodeType::Literal && static_cast<LiteralNode*>(node)->value.isNull();
}

// The condition form of a comparison: one record that jumps (target -1) when
// the comparison is false, or, with `jumpWhenTrue`, when it is true. Answers
// its position.
size_t emitConditionJump(BinaryExpressionNode* node, ByteCodeGenerateContext& context, bool jumpWhenTrue = false)
{
    uint16_t left;
    uint16_t right;
    // `left < value >>> 0` (and <=, >, >=): the shift, done last as its own
    // record would do it, goes into the jump record.
    NodeType type = node->nodeType();
    if (type >= NodeType::BinaryExpressionGreaterThan && type <= NodeType::BinaryExpressionLessThanOrEqual
        && isShiftToUint32(node->right)) {
        bool swapped = type == NodeType::BinaryExpressionGreaterThan || type == NodeType::BinaryExpressionGreaterThanOrEqual;
        uint8_t orEqual = type == NodeType::BinaryExpressionGreaterThanOrEqual || type == NodeType::BinaryExpressionLessThanOrEqual;
        // `x >>> 0 < y >>> 0` with y a number or a variable slot, whose read
        // runs nothing: both shifts go into the jump record, the left one
        // still done before anything else of the right side would run.
        Node* shiftedRight = static_cast<BinaryExpressionNode*>(node->right)->left;
        if (isShiftToUint32(node->left) && isReadInPlace(shiftedRight, context)) {
            emitOperands(static_cast<BinaryExpressionNode*>(node->left)->left, shiftedRight, context, left, right);
            if (jumpWhenTrue)
                return append(context, Record::JumpIfRelationOfUint32s(SIZE_MAX, left, right, orEqual, swapped), node);
            return append(context, Record::JumpIfNotRelationOfUint32s(SIZE_MAX, left, right, orEqual, swapped), node);
        }
        emitOperands(node->left, shiftedRight, context, left, right);
        uint16_t first = swapped ? right : left;
        uint16_t second = swapped ? left : right;
        if (jumpWhenTrue)
            return append(context, Record::JumpIfRelationToUint32(SIZE_MAX, first, second, orEqual, swapped), node);
        return append(context, Record::JumpIfNotRelationToUint32(SIZE_MAX, first, second, orEqual, swapped), node);
    }
    // `value == null` and `value != null` (the null on either side): the
    // nullish test of the value alone, with no register for the null; the
    // same with `===` and `!==`, a test for null alone.
    bool loose = type == NodeType::BinaryExpressionEqual || type == NodeType::BinaryExpressionNotEqual;
    if (loose || type == NodeType::BinaryExpressionStrictEqual || type == NodeType::BinaryExpressionStrictNotEqual) {
        Node* operand = isNullLiteral(node->right) ? node->left : isNullLiteral(node->left) ? node->right : nullptr;
        if (operand) {
            uint16_t value = NodeCodeGeneration::resultRegister(operand, context);
            NodeCodeGeneration::emitExpression(operand, context, value);
            context.releaseRegister();
            bool equality = type == NodeType::BinaryExpressionEqual || type == NodeType::BinaryExpressionStrictEqual;
            uint8_t negate = equality == jumpWhenTrue ? 0 : 1;
            if (loose)
                return append(context, Record::JumpIfNullish(SIZE_MAX, negate, value), node);
            return append(context, Record::JumpIfNull(SIZE_MAX, negate, value), node);
        }
    }
    size_t rightStart;
    emitOperands(node, context, left, right, &rightStart);
    // `left < name` and `left <= name` with the name read from the scope
    // chain (its code is that one read, kept for the call or not): the read
    // becomes part of the jump record, which keeps the read's source
    // position.
    ByteCodeBlock* block = context.byteCodeBlock;
    if ((node->nodeType() == NodeType::BinaryExpressionLessThan
            || node->nodeType() == NodeType::BinaryExpressionLessThanOrEqual)
        && block->codeSize() - rightStart == Record::LoadFromEnvironment::size) {
        Record::LoadFromEnvironment read = *block->recordAt<Record::LoadFromEnvironment>(rightStart);
        static_assert(sizeof(Record::LoadFromEnvironment) == sizeof(Record::LoadFromEnvironmentOnce)
                && offsetof(Record::LoadFromEnvironment, name) == offsetof(Record::LoadFromEnvironmentOnce, name),
            "both name reads have one layout");
        if ((read.header == static_cast<uint64_t>(Opcode::LoadFromEnvironment)
                || read.header == static_cast<uint64_t>(Opcode::LoadFromEnvironmentOnce))
            && read.dst == right) {
            uint8_t orEqual = node->nodeType() == NodeType::BinaryExpressionLessThanOrEqual;
            block->truncateCode(rightStart);
            if (jumpWhenTrue)
                return block->appendRecord(
                    Record::JumpIfRelationToEnvironment(SIZE_MAX, left, read.depth, read.slot, orEqual, read.name),
                    nullptr, SIZE_MAX);
            return block->appendRecord(
                Record::JumpIfNotRelationToEnvironment(SIZE_MAX, left, read.depth, read.slot, orEqual, read.name),
                nullptr, SIZE_MAX);
        }
    }
    // JumpOnEquality jumps when equality differs from its last field.
    uint8_t equalJumpWhen = jumpWhenTrue ? 0 : 1;
    uint8_t unequalJumpWhen = jumpWhenTrue ? 1 : 0;
    auto relation = [&](uint16_t first, uint16_t second, uint8_t orEqual, uint8_t swapped) {
        if (jumpWhenTrue)
            return append(context, Record::JumpIfRelation(SIZE_MAX, first, second, orEqual, swapped), node);
        return append(context, Record::JumpIfNotRelation(SIZE_MAX, first, second, orEqual, swapped), node);
    };
    switch (node->nodeType()) {
    case NodeType::BinaryExpressionEqual:
        return append(context, Record::JumpOnEquality(SIZE_MAX, left, right, 0, equalJumpWhen), node);
    case NodeType::BinaryExpressionNotEqual:
        return append(context, Record::JumpOnEquality(SIZE_MAX, left, right, 0, unequalJumpWhen), node);
    case NodeType::BinaryExpressionStrictEqual:
        return append(context, Record::JumpOnEquality(SIZE_MAX, left, right, 1, equalJumpWhen), node);
    case NodeType::BinaryExpressionStrictNotEqual:
        return append(context, Record::JumpOnEquality(SIZE_MAX, left, right, 1, unequalJumpWhen), node);
    case NodeType::BinaryExpressionGreaterThan:
        return relation(right, left, 0, 1);
    case NodeType::BinaryExpressionGreaterThanOrEqual:
        return relation(right, left, 1, 1);
    case NodeType::BinaryExpressionLessThan:
        return relation(left, right, 0, 0);
    default:
        return relation(left, right, 1, 0);
    }
}

bool literalIsTruthy(LiteralNode* literal)
{
    const Value& value = literal->value;
    if (value.isBoolean())
        return value.asBoolean();
    if (value.isInt32())
        return value.asInt32() != 0;
    if (value.isNumber())
        return !(value.asNumber() == 0 || value.asNumber() != value.asNumber());
    if (value.isUndefined() || value.isNull())
        return false;
    if (value.isString())
        return value.asString()->length() != 0;
    return true;
}

void emitLogical(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    FlagScope direct(context, ByteCodeGenerateContext::DirectRegisterAllowed,
        NodeCodeGeneration::canUseDirectRegister(context, node->left, node->right));
    NodeType type = node->nodeType();
    if (type != NodeType::LogicalExpressionCoalesce && node->left->nodeType() == NodeType::Literal) {
        bool truthy = literalIsTruthy(static_cast<LiteralNode*>(node->left));
        bool takeRight = type == NodeType::LogicalExpressionAnd ? truthy : !truthy;
        NodeCodeGeneration::emitExpression(takeRight ? node->right : node->left, context, dst);
        return;
    }
    NodeCodeGeneration::emitExpression(node->left, context, dst);
    size_t jump;
    if (type == NodeType::LogicalExpressionAnd)
        jump = append(context, Record::JumpIfFalse(SIZE_MAX, dst), node);
    else if (type == NodeType::LogicalExpressionOr)
        jump = append(context, Record::JumpIfTrue(SIZE_MAX, dst), node);
    else
        jump = append(context, Record::JumpIfNullish(SIZE_MAX, 1, dst), node);
    NodeCodeGeneration::emitExpression(node->right, context, dst);
    context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = context.byteCodeBlock->codeSize();
}

void emitBinary(BinaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (dst == ByteCodeGenerator::noRegister && isComparison(node->nodeType())) {
        emitConditionJump(node, context);
        return;
    }
    switch (node->nodeType()) {
    case NodeType::BinaryExpressionEqual:
        return emitOperator<Record::LooseEquals>(node, context, dst, 0);
    case NodeType::BinaryExpressionNotEqual:
        return emitOperator<Record::LooseEquals>(node, context, dst, 1);
    case NodeType::BinaryExpressionStrictEqual:
        return emitOperator<Record::StrictEquals>(node, context, dst, 0);
    case NodeType::BinaryExpressionStrictNotEqual:
        return emitOperator<Record::StrictEquals>(node, context, dst, 1);
    case NodeType::BinaryExpressionGreaterThan:
        return emitOperator<Record::GreaterThan>(node, context, dst);
    case NodeType::BinaryExpressionGreaterThanOrEqual:
        return emitOperator<Record::GreaterThanOrEqual>(node, context, dst);
    case NodeType::BinaryExpressionLessThan:
        return emitOperator<Record::LessThan>(node, context, dst);
    case NodeType::BinaryExpressionLessThanOrEqual:
        return emitOperator<Record::LessThanOrEqual>(node, context, dst);
    case NodeType::BinaryExpressionBitwiseAnd:
        return emitOperator<Record::BitwiseAnd>(node, context, dst);
    case NodeType::BinaryExpressionBitwiseOr:
        return emitOperator<Record::BitwiseOr>(node, context, dst);
    case NodeType::BinaryExpressionBitwiseXor:
        return emitOperator<Record::BitwiseXor>(node, context, dst);
    case NodeType::BinaryExpressionDivision:
        return emitOperator<Record::Divide>(node, context, dst);
    case NodeType::BinaryExpressionExponentiation:
        return emitOperator<Record::Exponentiate>(node, context, dst);
    case NodeType::BinaryExpressionInstanceof:
        return emitOperator<Record::TestInstanceOf>(node, context, dst);
    case NodeType::BinaryExpressionIn:
        return emitOperator<Record::TestIn>(node, context, dst, 0);
    case NodeType::BinaryExpressionPrivateIn:
        return emitPrivateIn(node, context, dst);
    case NodeType::BinaryExpressionLeftShift:
        return emitOperator<Record::ShiftLeft>(node, context, dst);
    case NodeType::BinaryExpressionSubtraction:
        return emitOperator<Record::Subtract>(node, context, dst);
    case NodeType::BinaryExpressionRemainder:
        return emitOperator<Record::Remainder>(node, context, dst);
    case NodeType::BinaryExpressionMultiplication:
        return emitOperator<Record::Multiply>(node, context, dst);
    case NodeType::BinaryExpressionAddition:
        return emitOperator<Record::Add>(node, context, dst);
    case NodeType::BinaryExpressionSignedRightShift:
        return emitOperator<Record::ShiftRightSigned>(node, context, dst);
    case NodeType::BinaryExpressionUnsignedRightShift:
        return emitOperator<Record::ShiftRightUnsigned>(node, context, dst);
    case NodeType::LogicalExpressionAnd:
    case NodeType::LogicalExpressionOr:
    case NodeType::LogicalExpressionCoalesce:
        return emitLogical(node, context, dst);
    default:
        NodeCodeGeneration::unsupported(node);
    }
}

void emitDelete(UnaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);

void emitUnary(UnaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    NodeType type = node->nodeType();
    if (type == NodeType::UnaryExpressionDelete)
        return emitDelete(node, context, dst);
    // typeof of a name no declaration of the program resolves reads it by
    // name at run time, where an undeclared name gives "undefined".
    if (type == NodeType::UnaryExpressionTypeof && node->argument->nodeType() == NodeType::Identifier) {
        IdentifierNode* identifier = static_cast<IdentifierNode*>(node->argument);
        if (!lookup(context, identifier->name).found) {
            append(context, Record::TypeOf(ByteCodeGenerator::noRegister, dst, identifier->name.string()), node);
            return;
        }
    }
    uint16_t source = NodeCodeGeneration::resultRegister(node->argument, context);
    NodeCodeGeneration::emitExpression(node->argument, context, source);
    context.releaseRegister();
    switch (type) {
    case NodeType::UnaryExpressionMinus:
        append(context, Record::Negate(source, dst), node);
        break;
    case NodeType::UnaryExpressionPlus:
        append(context, Record::ToNumber(source, dst), node);
        break;
    case NodeType::UnaryExpressionLogicalNot:
        append(context, Record::LogicalNot(source, dst), node);
        break;
    case NodeType::UnaryExpressionBitwiseNot:
        append(context, Record::BitwiseNot(source, dst), node);
        break;
    case NodeType::UnaryExpressionTypeof:
        append(context, Record::TypeOf(source, dst, nullptr), node);
        break;
    default:
        append(context, Record::LoadLiteral(dst, Value()), node);
        break;
    }
}

template<typename Operation>
void appendCompound(ByteCodeGenerateContext& context, Node* node, uint16_t left, uint16_t right, uint16_t dst)
{
    append(context, Operation(left, right, dst), node);
}

// Member access: the object and a computed key in fresh registers.
struct MemberOperands {
    uint16_t object;
    uint16_t key;
    String* name;
    // A key `++slot` or `--slot` left to the read (GetByValue's key-update
    // flags) instead of an update record of its own.
    uint8_t keyUpdate = 0;
    // An object read left to emitMemberRead or emitMemberWrite, which
    // append it right before the element record (see emitMemberOperands).
    Node* deferredObject = nullptr;
};

// `directObject`, `directKey`: object and key may be variable slots
// themselves (see resultRegister) when the instructions that use them never
// write them and nothing evaluated after them changes them.
// Whether an operand's value needs no record of its own: a number literal
// (a literal register) or a name in a variable slot.
bool isPlainOperand(Node* node, ByteCodeGenerateContext& context)
{
    if (node->nodeType() == NodeType::Literal)
        return static_cast<LiteralNode*>(node)->value.isNumber();
    if (node->nodeType() != NodeType::Identifier)
        return false;
    NameLookupResult result = lookup(context, static_cast<IdentifierNode*>(node)->name);
    return result.found && result.inStackSlot && !result.inBlockEnvironment && !result.lexical;
}

// Whether the first record the code of `node` appends is likely a sum
// (Add, or AddToInt32 for `(a + b) | 0`): the operators' operands are
// emitted left to right before the operator's own record.
bool startsWithSum(Node* node, ByteCodeGenerateContext& context)
{
    NodeType type = node->nodeType();
    if (!isBinaryNodeType(type) || type == NodeType::LogicalExpressionAnd || type == NodeType::LogicalExpressionOr
        || type == NodeType::LogicalExpressionCoalesce)
        return false;
    auto* binary = static_cast<BinaryExpressionNode*>(node);
    if (!isPlainOperand(binary->left, context))
        return startsWithSum(binary->left, context);
    if (!isPlainOperand(binary->right, context))
        return startsWithSum(binary->right, context);
    return type == NodeType::BinaryExpressionAddition;
}

// Whether the object read of `node` (then `value`, for a store) goes better
// after the key and value (see emitMemberOperands): unless the code that
// follows the read starts with a sum, which runs with a closure name's read
// in one step already (LoadFromEnvironmentOnceThenAdd).
bool defersClosureObject(MemberExpressionNode* node, Node* value, ByteCodeGenerateContext& context)
{
    if (node->nonComputed || node->object->nodeType() != NodeType::Identifier)
        return false;
    if (!isPlainOperand(node->property, context))
        return !startsWithSum(node->property, context);
    return !value || isPlainOperand(value, context) || !startsWithSum(value, context);
}

// `deferClosureObject`: an object that is a closure name kept for the call
// (see closureNameRegister) is read after the key instead, by the caller's
// emitMemberRead or emitMemberWrite, so that its read sits right before the
// element record and runs with it in one step (`heap[p + k >> 2]`). Nothing
// the key or a stored value evaluates can change such a name, and its read
// (of a var or function name, never in a dead zone) neither throws nor runs
// code: the later read gives what the first would have.
MemberOperands emitMemberOperands(MemberExpressionNode* node, ByteCodeGenerateContext& context,
    bool directObject = false, bool directKey = false, bool keyUpdateInSlot = false, bool keyUpdateInRead = false,
    bool deferClosureObject = false)
{
    if ((node->optional && !context.optionalChainJumps) || node->isPrivate || node->object->nodeType() == NodeType::Super)
        NodeCodeGeneration::unsupported(node);
    MemberOperands operands { directObject ? NodeCodeGeneration::resultRegister(node->object, context)
                                                     : context.takeRegister(),
        ByteCodeGenerator::noRegister, nullptr };
    if (deferClosureObject && !node->nonComputed && !node->optional && node->object->nodeType() == NodeType::Identifier
        && isClosureNameRegister(context, operands.object))
        operands.deferredObject = node->object;
    else
        NodeCodeGeneration::emitExpression(node->object, context, operands.object);
    // `object?.name`: a null or undefined object ends the whole chain.
    if (node->optional)
        context.optionalChainJumps->push_back(append(context, Record::JumpIfNullish(SIZE_MAX, 0, operands.object), node));
    if (node->nonComputed) {
        operands.name = static_cast<IdentifierNode*>(node->property)->name.string();
    } else {
        // A key `++name` of a variable slot is the slot once it is updated,
        // when `keyUpdateInSlot` says nothing evaluated later writes the name.
        uint16_t slot = keyUpdateInSlot && isPrefixUpdate(node->property)
                && context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed)
            ? writableSlotOf(static_cast<UnaryExpressionNode*>(node->property)->argument, context)
            : ByteCodeGenerator::noRegister;
        if (slot != ByteCodeGenerator::noRegister) {
            context.pushRegister(slot);
            operands.key = slot;
            if (keyUpdateInRead) {
                operands.keyUpdate = node->property->nodeType() == NodeType::UpdateExpressionPrefixIncrement
                    ? getByValueIncrementKey
                    : getByValueDecrementKey;
                return operands;
            }
        } else {
            operands.key
                = directKey ? NodeCodeGeneration::resultRegister(node->property, context) : context.takeRegister();
        }
        NodeCodeGeneration::emitExpression(node->property, context, operands.key);
    }
    return operands;
}

void releaseMemberOperands(const MemberOperands& operands, ByteCodeGenerateContext& context)
{
    if (operands.key != ByteCodeGenerator::noRegister)
        context.releaseRegister();
    context.releaseRegister();
}

// The count of a signed shift by a literal 1, 2 or 3 that is the last
// record appended and computes `key` (a temporary), or 0. Typed-array code
// indexes its heap views with `address >> 2` and the like.
unsigned shiftedKeyCount(ByteCodeGenerateContext& context, uint16_t key)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    if (key >= ByteCodeGenerator::firstVariableSlot || block->codeSize() < Record::ShiftRightSigned::size)
        return 0;
    auto* shift = block->recordAt<Record::ShiftRightSigned>(block->codeSize() - Record::ShiftRightSigned::size);
    if (shift->header != static_cast<uint64_t>(Opcode::ShiftRightSigned) || shift->dst != key
        || shift->right < ByteCodeGenerator::firstLiteralSlot || shift->right == ByteCodeGenerator::noRegister)
        return 0;
    size_t literal = shift->right - ByteCodeGenerator::firstLiteralSlot;
    if (literal >= context.numeralLiterals->size())
        return 0;
    const Value& count = (*context.numeralLiterals)[literal];
    return count.isInt32() && count.asInt32() >= 1 && count.asInt32() <= 3 ? static_cast<unsigned>(count.asInt32()) : 0;
}

// Takes out the last record, the `value >> n` that shiftedKeyCount found,
// and answers its value register; the member access appended next reports
// `node`'s source position, not the shift's.
uint16_t takeShiftedKey(ByteCodeGenerateContext& context, Node* node)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    size_t position = block->codeSize() - Record::ShiftRightSigned::size;
    uint16_t value = block->recordAt<Record::ShiftRightSigned>(position)->left;
    block->truncateCode(position);
    if (context.locationRecords) {
        for (auto entry = context.locationRecords->rbegin();
             entry != context.locationRecords->rend() && entry->first >= position; ++entry) {
            if (entry->first == position)
                entry->second = node ? node->sourceIndex : SIZE_MAX;
        }
    }
    return value;
}

// The object read emitMemberOperands left to the element record's emitter.
void emitDeferredObject(const MemberOperands& operands, ByteCodeGenerateContext& context)
{
    if (operands.deferredObject)
        NodeCodeGeneration::emitExpression(operands.deferredObject, context, operands.object);
}

// `keepKey`: a read before a write of the same member leaves the key,
// converted once, in its register for the write.
void emitMemberRead(
    const MemberOperands& operands, ByteCodeGenerateContext& context, uint16_t dst, Node* node, bool keepKey = false)
{
    if (operands.name) {
        append(context, Record::GetNamedProperty(0, 0, operands.name, operands.object, dst), node);
        return;
    }
    // `object[value >> n]`: the read shifts the key itself (flags 16 * n).
    if (unsigned count = !keepKey && !operands.keyUpdate ? shiftedKeyCount(context, operands.key) : 0) {
        uint16_t value = takeShiftedKey(context, node);
        emitDeferredObject(operands, context);
        context.byteCodeBlock->appendRecord(
            Record::GetByValue(operands.object, value, dst, static_cast<uint8_t>(count << getByValueShiftBits)), nullptr,
            SIZE_MAX);
        return;
    }
    emitDeferredObject(operands, context);
    append(context,
        Record::GetByValue(operands.object, operands.key, dst, (keepKey ? getByValueKeepKey : 0) | operands.keyUpdate),
        node);
}

// `delete object.name` and `delete object[key]` remove the property; `delete`
// of a declared name is false; of any other expression it evaluates it and is true.
void emitDelete(UnaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    Node* argument = node->argument;
    if (argument->nodeType() == NodeType::MemberExpression
        && static_cast<MemberExpressionNode*>(argument)->object->nodeType() == NodeType::Super) {
        // A super property is never deleted: its key is evaluated (not
        // converted), then the delete throws.
        auto* member = static_cast<MemberExpressionNode*>(argument);
        NodeCodeGeneration::emitThisBindingRead(context, member);
        if (!member->nonComputed)
            NodeCodeGeneration::emitExpression(member->property, context, dst);
        appendThrowError(context, node, ErrorCode::ReferenceError, "Unsupported reference to 'super'", AtomicString());
        return;
    }
    if (argument->nodeType() == NodeType::MemberExpression) {
        MemberOperands operands = emitMemberOperands(static_cast<MemberExpressionNode*>(argument), context);
        if (operands.name)
            append(context, Record::Delete(0, operands.object, 0, dst, operands.name), node);
        else
            append(context, Record::Delete(1, operands.object, operands.key, dst, nullptr), node);
        releaseMemberOperands(operands, context);
        return;
    }
    if (argument->nodeType() == NodeType::Identifier) {
        // A name in a variable slot stays. Any other is deleted through the
        // scope chain: a record that declares it keeps it, a global object
        // or with object property goes, a name nothing holds gives true.
        AtomicString name = static_cast<IdentifierNode*>(argument)->name;
        NameLookupResult result = lookup(context, name);
        bool inWith = context.inWithBody || context.codeBlock->info()->inWith;
        if (result.found && result.inStackSlot && !inWith)
            append(context, Record::LoadLiteral(dst, Value(false)), node);
        else
            append(context, Record::Delete(2, 0, 0, dst, name.string()), node);
        return;
    }
    NodeCodeGeneration::emitExpression(argument, context, dst);
    append(context, Record::LoadLiteral(dst, Value(true)), node);
}

void emitCall(CallExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitMember(MemberExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);

// The outermost member or call of an optional chain: its `?.` links jump to
// the end, where the chain gives undefined.
void emitOptionalChain(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    std::vector<size_t> jumps;
    std::vector<size_t>* outer = context.optionalChainJumps;
    context.optionalChainJumps = &jumps;
    if (node->nodeType() == NodeType::CallExpression)
        emitCall(static_cast<CallExpressionNode*>(node), context, dst);
    else if (LiteralCodeGeneration::isSpecialMember(node))
        LiteralCodeGeneration::emitSpecialMemberRead(static_cast<MemberExpressionNode*>(node), context, dst);
    else
        emitMember(static_cast<MemberExpressionNode*>(node), context, dst);
    context.optionalChainJumps = outer;
    size_t toEnd = append(context, Record::Jump(SIZE_MAX), node);
    for (size_t jump : jumps)
        context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = context.byteCodeBlock->codeSize();
    append(context, Record::LoadLiteral(dst, Value()), node);
    context.byteCodeBlock->recordAt<Record::Jump>(toEnd)->target = context.byteCodeBlock->codeSize();
}

bool emitOwnArgumentsRead(MemberExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);

void emitMember(MemberExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (emitOwnArgumentsRead(node, context, dst))
        return;
    // A plain read writes neither its object nor its key register.
    Node* key = node->nonComputed ? nullptr : node->property;
    if (context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed) && key
        && !NodeCodeGeneration::canUseDirectRegister(context, node->object, key) && !writesName(key, node->object)) {
        // The key writes names, but not the object's: the object may still be
        // read in place (the key is evaluated last).
        DirectRegisterScope fresh(context, true);
        context.directRegisterCheckPassed = false;
        MemberOperands operands
            = emitMemberOperands(node, context, true, true, true, true, defersClosureObject(node, nullptr, context));
        emitMemberRead(operands, context, dst, node);
        releaseMemberOperands(operands, context);
        return;
    }
    DirectRegisterScope direct(context, NodeCodeGeneration::canUseDirectRegister(context, node->object, key));
    MemberOperands operands
        = emitMemberOperands(node, context, true, true, true, true, defersClosureObject(node, nullptr, context));
    emitMemberRead(operands, context, dst, node);
    releaseMemberOperands(operands, context);
}

// The arithmetic of `x op= y`: dst = left op right.
void appendCompoundOperation(NodeType type, ByteCodeGenerateContext& context, Node* node, uint16_t left, uint16_t right,
                             uint16_t dst)
{
    switch (type) {
    case NodeType::AssignmentExpressionAddition:
        return appendCompound<Record::Add>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionSubtraction:
        return appendCompound<Record::Subtract>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionMultiplication:
        return appendCompound<Record::Multiply>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionDivision:
        return appendCompound<Record::Divide>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionRemainder:
        return appendCompound<Record::Remainder>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionExponentiation:
        return appendCompound<Record::Exponentiate>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionBitwiseAnd:
        return appendCompound<Record::BitwiseAnd>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionBitwiseOr:
        return appendCompound<Record::BitwiseOr>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionBitwiseXor:
        return appendCompound<Record::BitwiseXor>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionLeftShift:
        return appendCompound<Record::ShiftLeft>(context, node, left, right, dst);
    case NodeType::AssignmentExpressionSignedRightShift:
        return appendCompound<Record::ShiftRightSigned>(context, node, left, right, dst);
    default:
        return appendCompound<Record::ShiftRightUnsigned>(context, node, left, right, dst);
    }
}

bool isLogicalAssignment(NodeType type)
{
    return type == NodeType::AssignmentExpressionLogicalAnd || type == NodeType::AssignmentExpressionLogicalOr
        || type == NodeType::AssignmentExpressionCoalesce;
}

// The jump of `x &&= y`, `x ||= y` and `x ??= y` past the assignment when the
// old value in `value` already decides the result.
size_t appendLogicalAssignmentJump(NodeType type, ByteCodeGenerateContext& context, Node* node, uint16_t value)
{
    if (type == NodeType::AssignmentExpressionLogicalAnd)
        return append(context, Record::JumpIfFalse(SIZE_MAX, value), node);
    if (type == NodeType::AssignmentExpressionLogicalOr)
        return append(context, Record::JumpIfTrue(SIZE_MAX, value), node);
    return append(context, Record::JumpIfNullish(SIZE_MAX, 1, value), node);
}

void emitMemberWrite(const MemberOperands& operands, ByteCodeGenerateContext& context, uint16_t value, Node* node)
{
    if (operands.name)
        append(context, Record::SetNamedProperty(operands.object, value, operands.name, nullptr, 0, 0, 0), node);
    else if (unsigned count = shiftedKeyCount(context, operands.key)) {
        // `object[index >> n] = value` with nothing evaluated after the
        // shift (the value is a register's): the write shifts the key itself.
        uint16_t index = takeShiftedKey(context, node);
        emitDeferredObject(operands, context);
        context.byteCodeBlock->appendRecord(
            Record::SetByValueShiftedKey(operands.object, index, value, static_cast<uint8_t>(count)), nullptr, SIZE_MAX);
    } else {
        emitDeferredObject(operands, context);
        append(context, Record::SetByValue(operands.object, operands.key, value), node);
    }
}

// `object.name = value` and `object[key] = value` and their compound and
// logical forms: object and key are evaluated once, before the value. With
// `discarded` (a plain assignment of a name or a literal whose value nobody
// reads; dst unused), the value is written from its own register when it
// has one (a variable's, a number's), not from a copy.
void emitMemberAssignment(AssignmentExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst,
    bool discarded = false)
{
    auto* target = static_cast<MemberExpressionNode*>(node->left);
    NodeType type = node->nodeType();
    if (type == NodeType::AssignmentExpressionPlain) {
        // The store writes neither object nor key: they may be variable
        // slots unless the value's code writes a name they read.
        MemberOperands operands;
        Node* key = target->nonComputed ? nullptr : target->property;
        bool keyUpdateInSlot = key && !writesName(node->right, key);
        Node* readFirst[] = { target->object, key, node->right };
        if (NodeCodeGeneration::canUseDirectRegister(context, readFirst, 3)) {
            DirectRegisterScope direct(context, true);
            operands = emitMemberOperands(
                target, context, true, true, keyUpdateInSlot, false, defersClosureObject(target, node->right, context));
        } else if (context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed)) {
            // The value writes names: object and key are read in place
            // unless what is evaluated after them writes their name.
            DirectRegisterScope fresh(context, true);
            context.directRegisterCheckPassed = false;
            bool objectStays = !writesName(node->right, target->object)
                && !(key && writesName(key, target->object));
            operands = emitMemberOperands(target, context, objectStays, keyUpdateInSlot, keyUpdateInSlot, false,
                defersClosureObject(target, node->right, context));
        } else {
            DirectRegisterScope direct(context, false);
            operands = emitMemberOperands(target, context, true, true);
        }
        if (discarded) {
            uint16_t value = NodeCodeGeneration::resultRegister(node->right, context);
            NodeCodeGeneration::emitExpression(node->right, context, value);
            emitMemberWrite(operands, context, value, node);
            context.releaseRegister();
        } else {
            NodeCodeGeneration::emitExpression(node->right, context, dst);
            emitMemberWrite(operands, context, dst, node);
        }
        releaseMemberOperands(operands, context);
        return;
    }
    // The read converts the key in its register for the write: the key is
    // always a fresh register, the object one only when later code writes
    // its name.
    MemberOperands operands;
    {
        DirectRegisterScope fresh(context, context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed));
        context.directRegisterCheckPassed = false;
        Node* key = target->nonComputed ? nullptr : target->property;
        bool objectStays = context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed)
            && !writesName(node->right, target->object) && !(key && writesName(key, target->object));
        operands = emitMemberOperands(target, context, objectStays, false);
    }
    if (isLogicalAssignment(type)) {
        emitMemberRead(operands, context, dst, node->left, true);
        size_t jump = appendLogicalAssignmentJump(type, context, node, dst);
        NodeCodeGeneration::emitExpression(node->right, context, dst);
        emitMemberWrite(operands, context, dst, node);
        context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = context.byteCodeBlock->codeSize();
    } else {
        uint16_t left = context.takeRegister();
        uint16_t right = context.takeRegister();
        emitMemberRead(operands, context, left, node->left, true);
        NodeCodeGeneration::emitExpression(node->right, context, right);
        appendCompoundOperation(type, context, node, left, right, dst);
        context.releaseRegister();
        context.releaseRegister();
        emitMemberWrite(operands, context, dst, node);
    }
    releaseMemberOperands(operands, context);
}

// Whether evaluating the expression may run script code (or change bindings).
bool mayRunCode(Node* expression)
{
    switch (expression->nodeType()) {
    case NodeType::Literal:
    case NodeType::FunctionExpression:
    case NodeType::ArrowFunctionExpression:
        return false;
    default:
        return true;
    }
}

// An assignment to a name found by name in a record that running code may
// change before the store (a with object's property deleted, a var added by
// eval) picks its record first: ResolveNameDepth before the right side, then
// StoreIdentifierAtDepth. Answers the register of the depth, or noRegister.
// So does a plain assignment of strict code to a name it does not declare
// (`right` given) when its right side may run code: the name unresolvable
// before the right side runs stays a ReferenceError even when the right side
// creates it. A name code around declares, in scopes no eval or with can
// change, is resolvable before and after alike (a library's closure writing
// its module's variables).
uint16_t emitReferenceBase(IdentifierNode* target, ByteCodeGenerateContext& context, Node* right = nullptr)
{
    NameLookupResult result = lookup(context, target->name);
    if (result.inStackSlot || result.inBlockEnvironment)
        return ByteCodeGenerator::noRegister;
    bool underWith = context.inWithBody || context.codeBlock->info()->inWith;
    bool affectedByEval = context.codeBlock->namesByName()
        || (!context.codeBlock->bindingsResolvedStatically() && isReadByName(context, target->name));
    bool strictUndeclared = right && !result.found && context.codeBlock->isStrict() && mayRunCode(right)
        && !declaredInFixedEnclosingScope(context, target->name);
    if (!underWith && !affectedByEval && !strictUndeclared)
        return ByteCodeGenerator::noRegister;
    uint16_t depth = context.takeRegister();
    append(context, Record::ResolveNameDepth(target->name.string(), depth), target);
    return depth;
}

void emitReferenceStore(Node* target, ByteCodeGenerateContext& context, uint16_t depth, uint16_t source)
{
    if (depth == ByteCodeGenerator::noRegister) {
        NodeCodeGeneration::emitStore(target, context, source, false);
        return;
    }
    append(context, Record::StoreIdentifierAtDepth(depth, source, static_cast<IdentifierNode*>(target)->name.string()), target);
}

// Reads the name from the record its reference chose (emitReferenceBase).
void emitReferenceRead(Node* target, ByteCodeGenerateContext& context, uint16_t depth, uint16_t dst)
{
    if (depth == ByteCodeGenerator::noRegister) {
        NodeCodeGeneration::emitExpression(target, context, dst);
        return;
    }
    append(context, Record::LoadIdentifierAtDepth(depth, dst, static_cast<IdentifierNode*>(target)->name.string()), target);
}

void releaseReferenceBase(ByteCodeGenerateContext& context, uint16_t depth)
{
    if (depth != ByteCodeGenerator::noRegister)
        context.releaseRegister();
}

// A call as an assignment target (allowed in sloppy code for old scripts):
// the call runs, then the assignment throws before anything else is evaluated.
void emitCallAsTarget(Node* call, ByteCodeGenerateContext& context)
{
    uint16_t result = context.takeRegister();
    NodeCodeGeneration::emitExpression(call, context, result);
    context.releaseRegister();
    appendThrowError(context, call, ErrorCode::ReferenceError, "Invalid left-hand side in assignment", AtomicString());
}

void emitAssignment(AssignmentExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (LiteralCodeGeneration::isSpecialMember(node->left))
        return LiteralCodeGeneration::emitSpecialMemberAssignment(node, context, dst);
    if (node->left->nodeType() == NodeType::MemberExpression)
        return emitMemberAssignment(node, context, dst);
    if ((node->left->nodeType() == NodeType::ObjectPattern || node->left->nodeType() == NodeType::ArrayPattern)
        && node->nodeType() == NodeType::AssignmentExpressionPlain) {
        NodeCodeGeneration::emitExpression(node->right, context, dst);
        NodeCodeGeneration::emitStore(node->left, context, dst, false);
        return;
    }
    if (node->left->nodeType() == NodeType::CallExpression)
        return emitCallAsTarget(node->left, context);
    if (node->left->nodeType() != NodeType::Identifier)
        NodeCodeGeneration::unsupported(node->left);
    NodeType type = node->nodeType();
    uint16_t depth = emitReferenceBase(
        static_cast<IdentifierNode*>(node->left), context, type == NodeType::AssignmentExpressionPlain ? node->right : nullptr);
    if (type == NodeType::AssignmentExpressionPlain) {
        NodeCodeGeneration::emitExpression(node->right, context, dst);
        emitReferenceStore(node->left, context, depth, dst);
        releaseReferenceBase(context, depth);
        return;
    }
    if (isLogicalAssignment(type)) {
        emitReferenceRead(node->left, context, depth, dst);
        size_t jump = appendLogicalAssignmentJump(type, context, node, dst);
        NodeCodeGeneration::emitExpression(node->right, context, dst);
        emitReferenceStore(node->left, context, depth, dst);
        context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = context.byteCodeBlock->codeSize();
        releaseReferenceBase(context, depth);
        return;
    }
    // x op= y with x a variable slot that y does not assign: the operation
    // reads the slot and writes it in place, without copies of the old value
    // and of the result.
    uint16_t slot = writableSlotOf(node->left, context);
    if (slot != ByteCodeGenerator::noRegister && !writesName(node->right, node->left)) {
        DirectRegisterScope direct(context, NodeCodeGeneration::canUseDirectRegister(context, node->left, node->right));
        uint16_t right = NodeCodeGeneration::resultRegister(node->right, context);
        NodeCodeGeneration::emitExpression(node->right, context, right);
        appendCompoundOperation(type, context, node, slot, right, slot);
        context.releaseRegister();
        if (dst != slot)
            append(context, Record::Move(slot, dst), node);
        return;
    }
    // x op= y: the old value in a fresh register, so that y may change x.
    uint16_t left = context.takeRegister();
    uint16_t right = context.takeRegister();
    emitReferenceRead(node->left, context, depth, left);
    NodeCodeGeneration::emitExpression(node->right, context, right);
    appendCompoundOperation(type, context, node, left, right, dst);
    context.releaseRegister();
    context.releaseRegister();
    emitReferenceStore(node->left, context, depth, dst);
    releaseReferenceBase(context, depth);
}

void emitUpdate(UnaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (LiteralCodeGeneration::isSpecialMember(node->argument))
        return LiteralCodeGeneration::emitSpecialMemberUpdate(node, context, dst);
    bool member = node->argument->nodeType() == NodeType::MemberExpression;
    if (node->argument->nodeType() == NodeType::CallExpression)
        return emitCallAsTarget(node->argument, context);
    if (!member && node->argument->nodeType() != NodeType::Identifier)
        NodeCodeGeneration::unsupported(node->argument);
    NodeType type = node->nodeType();
    bool increment = type == NodeType::UpdateExpressionPostfixIncrement || type == NodeType::UpdateExpressionPrefixIncrement;
    bool postfix = type == NodeType::UpdateExpressionPostfixIncrement || type == NodeType::UpdateExpressionPostfixDecrement;
    // A variable slot is updated in place. `dst` is the slot itself only for
    // an update whose value nobody reads (emitDiscardedValue).
    uint16_t slot = member ? ByteCodeGenerator::noRegister : writableSlotOf(node->argument, context);
    if (slot != ByteCodeGenerator::noRegister) {
        if (dst == slot || !postfix) {
            if (increment)
                append(context, Record::Increment(slot, slot), node);
            else
                append(context, Record::Decrement(slot, slot), node);
            if (dst != slot)
                append(context, Record::Move(slot, dst), node);
        } else if (increment) {
            append(context, Record::IncrementKeepOld(slot, slot, dst), node);
        } else {
            append(context, Record::DecrementKeepOld(slot, slot, dst), node);
        }
        return;
    }
    // A member target evaluates its object and key once, for the read and the write.
    MemberOperands operands { ByteCodeGenerator::noRegister, ByteCodeGenerator::noRegister, nullptr };
    if (member)
        operands = emitMemberOperands(static_cast<MemberExpressionNode*>(node->argument), context);
    // A name's record is chosen before its value is converted (valueOf may change the records).
    uint16_t depth = member ? ByteCodeGenerator::noRegister
                            : emitReferenceBase(static_cast<IdentifierNode*>(node->argument), context);
    uint16_t old = context.takeRegister();
    if (member)
        emitMemberRead(operands, context, old, node->argument, true);
    else
        emitReferenceRead(node->argument, context, depth, old);
    if (postfix) {
        uint16_t updated = context.takeRegister();
        if (increment)
            append(context, Record::IncrementKeepOld(old, updated, dst), node);
        else
            append(context, Record::DecrementKeepOld(old, updated, dst), node);
        if (member)
            emitMemberWrite(operands, context, updated, node);
        else
            emitReferenceStore(node->argument, context, depth, updated);
        context.releaseRegister();
    } else {
        if (increment)
            append(context, Record::Increment(old, dst), node);
        else
            append(context, Record::Decrement(old, dst), node);
        if (member)
            emitMemberWrite(operands, context, dst, node);
        else
            emitReferenceStore(node->argument, context, depth, dst);
    }
    context.releaseRegister();
    releaseReferenceBase(context, depth);
    if (member)
        releaseMemberOperands(operands, context);
}

// Arguments in consecutive registers from the next free one; a spread
// argument leaves a spread-marker array there, which the call expands.
// Answers the first register and sets `hasSpread`; the caller gives the
// registers back.
uint16_t emitArguments(const NodeList& arguments, ByteCodeGenerateContext& context, size_t& count, bool& hasSpread)
{
    uint16_t first = static_cast<uint16_t>(context.nextRegister);
    count = 0;
    hasSpread = false;
    for (NodeListEntry* entry = arguments.begin(); entry; entry = entry->next, count++) {
        uint16_t argument = context.takeRegister();
        if (entry->node->nodeType() == NodeType::SpreadElement) {
            hasSpread = true;
            NodeCodeGeneration::emitExpression(static_cast<SpreadElementNode*>(entry->node)->argument, context, argument);
            append(context, Record::CollectSpreadElements(argument, argument), entry->node);
        } else {
            NodeCodeGeneration::emitExpression(entry->node, context, argument);
        }
    }
    return first;
}

// Flags of CallSpecial records.
constexpr uint8_t callSpecialSpread = 0x10;
constexpr uint8_t callSpecialInWith = 0x08;
// A possible direct eval inside a parameter initializer.
constexpr uint8_t callSpecialInParameters = 0x40;
enum CallSpecialKind : uint8_t {
    SpreadCall = 0,
    PossibleDirectEval = 2,
    CallThroughName = 3,
    DynamicImport = 5,
    ForwardingApply = 6,
    ArgumentsRead = ByteCodeGenerator::callSpecialArgumentsRead
};

// The variable slot of the call's own arguments object, in function code
// whose names are all resolved when it is generated and that declares no
// `arguments` of its own; noRegister otherwise.
uint16_t ownArgumentsSlot(ByteCodeGenerateContext& context)
{
    AtomicString arguments = context.realm->staticStrings().arguments;
    const CodeBlockInfo* info = context.codeBlock->info();
    if (!context.codeBlock->isFunctionCode() || !info || info->isArrowFunctionExpression || !info->usesArgumentsObject
        || !context.codeBlock->bindingsResolvedStatically() || context.codeBlock->namesByName() || context.inWithBody
        || info->inWith)
        return ByteCodeGenerator::noRegister;
    NameLookupResult result = lookup(context, arguments);
    if (!result.found || !result.inStackSlot || result.inBlockEnvironment || result.lexical)
        return ByteCodeGenerator::noRegister;
    return variableRegister(result.index);
}

// The variable slot of the call's own arguments object when `node` is
// `callee.apply(thisArgument, arguments)` with that object: two arguments,
// no spread, a plain `.apply` member (see ownArgumentsSlot). noRegister
// otherwise.
uint16_t forwardedArgumentsSlot(CallExpressionNode* node, ByteCodeGenerateContext& context)
{
    if (node->optional || node->callee->nodeType() != NodeType::MemberExpression)
        return ByteCodeGenerator::noRegister;
    auto* member = static_cast<MemberExpressionNode*>(node->callee);
    if (!member->nonComputed || member->optional || member->optionalChainEnd || member->isPrivate
        || member->object->nodeType() == NodeType::Super
        || static_cast<IdentifierNode*>(member->property)->name.string() != context.realm->staticStrings().apply.string())
        return ByteCodeGenerator::noRegister;
    NodeListEntry* first = node->arguments.begin();
    NodeListEntry* second = first ? first->next : nullptr;
    if (!second || second->next || first->node->nodeType() == NodeType::SpreadElement
        || second->node->nodeType() != NodeType::Identifier)
        return ByteCodeGenerator::noRegister;
    if (static_cast<IdentifierNode*>(second->node)->name != context.realm->staticStrings().arguments)
        return ByteCodeGenerator::noRegister;
    return ownArgumentsSlot(context);
}

// The variable slot of the body's name for its arguments object (see
// ArgumentsAlias) where `name` reaches it; noRegister otherwise.
uint16_t argumentsAliasSlot(ByteCodeGenerateContext& context, AtomicString name)
{
    ArgumentsAlias* alias = context.argumentsAlias;
    if (!alias || alias->name != name || ownArgumentsSlot(context) == ByteCodeGenerator::noRegister)
        return ByteCodeGenerator::noRegister;
    NameLookupResult result = lookup(context, name);
    if (!result.found || !result.inStackSlot || result.inBlockEnvironment || result.lexical)
        return ByteCodeGenerator::noRegister;
    return variableRegister(result.index);
}

// `arguments.length` and `arguments[key]` of the call's own arguments object,
// or of the body's name for it: a record that names the slot and reads the
// member from what it holds. In code that names the slots nowhere else, the
// object is not made: the record answers from the call's own arguments (see
// ByteCodeGenerator::generate).
bool emitOwnArgumentsRead(MemberExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (node->optional || node->optionalChainEnd || node->isPrivate || node->object->nodeType() != NodeType::Identifier)
        return false;
    AtomicString name = static_cast<IdentifierNode*>(node->object)->name;
    bool ownName = name == context.realm->staticStrings().arguments;
    if (!ownName && (!context.argumentsAlias || name != context.argumentsAlias->name))
        return false;
    if (node->nonComputed
        && static_cast<IdentifierNode*>(node->property)->name.string() != context.realm->staticStrings().length.string())
        return false;
    uint16_t slot = ownName ? ownArgumentsSlot(context) : argumentsAliasSlot(context, name);
    if (slot == ByteCodeGenerator::noRegister)
        return false;
    uint16_t key = ByteCodeGenerator::noRegister;
    if (!node->nonComputed) {
        key = context.takeRegister();
        NodeCodeGeneration::emitExpression(node->property, context, key);
        context.releaseRegister();
    }
    size_t position = append(context,
        Record::CallSpecialForwardingArguments(ArgumentsRead, 0, ByteCodeGenerator::noRegister,
            ByteCodeGenerator::noRegister, slot, key, dst),
        node);
    if (context.forwardingApplyCalls)
        context.forwardingApplyCalls->push_back(position);
    return true;
}

bool isInsideWith(ByteCodeGenerateContext& context)
{
    return context.inWithBody || context.codeBlock->info()->inWith;
}

// import(specifier [, options]): the arguments in consecutive registers.
void emitImportCall(ImportExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    uint16_t specifier = context.takeRegister();
    uint16_t options = node->options ? context.takeRegister() : ByteCodeGenerator::noRegister;
    NodeCodeGeneration::emitExpression(node->specifier, context, specifier);
    if (node->options)
        NodeCodeGeneration::emitExpression(node->options, context, options);
    append(context,
        Record::CallSpecial(DynamicImport, node->options ? 2 : 1, ByteCodeGenerator::noRegister, ByteCodeGenerator::noRegister, specifier, dst), node);
    if (node->options)
        context.releaseRegister();
    context.releaseRegister();
}

void emitCall(CallExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    NodeType calleeType = node->callee->nodeType();
    if (calleeType == NodeType::Super && !node->optional)
        return LiteralCodeGeneration::emitSuperCall(node, context, dst);
    if (LiteralCodeGeneration::isSpecialMember(node->callee) && (!node->optional || context.optionalChainJumps))
        return LiteralCodeGeneration::emitSpecialMemberCall(node, context, dst);
    if ((node->optional && !context.optionalChainJumps) || calleeType == NodeType::Super)
        NodeCodeGeneration::unsupported(node);
    uint8_t withFlag = isInsideWith(context) ? callSpecialInWith : 0;
    // `name(...)` inside with: the callee and its this come from the record
    // that holds the name at run time (a with object gives itself as this).
    if (calleeType == NodeType::Identifier && !node->optional && withFlag) {
        AtomicString name = static_cast<IdentifierNode*>(node->callee)->name;
        NameLookupResult found = lookup(context, name);
        if (!(found.found && found.inStackSlot) && name != context.realm->staticStrings().eval) {
            size_t count;
            bool hasSpread;
            uint16_t first = emitArguments(node->arguments, context, count, hasSpread);
            for (size_t index = 0; index < count; index++)
                context.releaseRegister();
            uint8_t kind = CallThroughName | withFlag | (hasSpread ? callSpecialSpread : 0);
            append(context, Record::CallSpecialByName(kind, static_cast<uint16_t>(count), name.string(), first, dst), node);
            return;
        }
    }
    // A member callee is called with its object as the receiver. A callee
    // that is a whole optional chain of its own (`(a?.b)()`) keeps the
    // receiver too; when the chain ends early the callee is undefined.
    // `callee.apply(thisArgument, arguments)`: the apply method is read as
    // usual; the call record names the arguments slot, and when the method
    // is the built-in one and the object was never made, the callee gets the
    // call's own arguments (see ByteCodeInterpreter::callSlow).
    uint16_t argumentsSlot = forwardedArgumentsSlot(node, context);
    if (argumentsSlot != ByteCodeGenerator::noRegister) {
        MemberOperands target = emitMemberOperands(static_cast<MemberExpressionNode*>(node->callee), context);
        uint16_t apply = context.takeRegister();
        emitMemberRead(target, context, apply, node->callee);
        uint16_t first = context.takeRegister();
        context.takeRegister(); // the list, which the call fills
        NodeCodeGeneration::emitExpression(node->arguments.begin()->node, context, first);
        context.releaseRegister();
        context.releaseRegister();
        context.releaseRegister();
        size_t position = append(context,
            Record::CallSpecialForwardingArguments(ForwardingApply, 2, target.object, apply, argumentsSlot, first, dst), node);
        if (context.forwardingApplyCalls)
            context.forwardingApplyCalls->push_back(position);
        releaseMemberOperands(target, context);
        return;
    }
    MemberOperands member { ByteCodeGenerator::noRegister, ByteCodeGenerator::noRegister, nullptr };
    bool calleeIsChain = calleeType == NodeType::MemberExpression
        && static_cast<MemberExpressionNode*>(node->callee)->optionalChainEnd;
    std::vector<size_t> calleeChainJumps;
    std::vector<size_t>* outerChainJumps = context.optionalChainJumps;
    if (calleeIsChain)
        context.optionalChainJumps = &calleeChainJumps;
    // `this`, and a variable that nothing evaluated after it (the key, the
    // arguments) writes, is the receiver from its own slot.
    if (calleeType == NodeType::MemberExpression) {
        auto* calleeMember = static_cast<MemberExpressionNode*>(node->callee);
        Node* object = calleeMember->object;
        bool direct = object->nodeType() == NodeType::ThisExpression;
        if (object->nodeType() == NodeType::Identifier) {
            direct = calleeMember->nonComputed || !writesName(calleeMember->property, object);
            for (NodeListEntry* entry = node->arguments.begin(); entry && direct; entry = entry->next)
                direct = !writesName(entry->node, object);
        }
        member = emitMemberOperands(calleeMember, context, direct);
    }
    uint16_t callee = context.takeRegister();
    if (member.object != ByteCodeGenerator::noRegister)
        emitMemberRead(member, context, callee, node->callee);
    else
        NodeCodeGeneration::emitExpression(node->callee, context, callee);
    if (calleeIsChain) {
        context.optionalChainJumps = outerChainJumps;
        if (!calleeChainJumps.empty()) {
            size_t toCall = append(context, Record::Jump(SIZE_MAX), node->callee);
            for (size_t jump : calleeChainJumps)
                context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = context.byteCodeBlock->codeSize();
            append(context, Record::LoadLiteral(callee, Value()), node->callee);
            context.byteCodeBlock->recordAt<Record::Jump>(toCall)->target = context.byteCodeBlock->codeSize();
        }
    }
    // `callee?.(...)`: a null or undefined callee ends the whole chain.
    if (node->optional)
        context.optionalChainJumps->push_back(append(context, Record::JumpIfNullish(SIZE_MAX, 0, callee), node));
    size_t count;
    bool hasSpread;
    uint16_t first = emitArguments(node->arguments, context, count, hasSpread);
    for (size_t index = 0; index < count; index++)
        context.releaseRegister();
    context.releaseRegister();
    // `eval?.(...)` is an optional call, which is never a direct eval.
    bool mayBeDirectEval = calleeType == NodeType::Identifier && !node->optional
        && static_cast<IdentifierNode*>(node->callee)->name == context.realm->staticStrings().eval;
    if (mayBeDirectEval || hasSpread) {
        bool inParameters = mayBeDirectEval && context.inParameterInitializers;
        uint8_t kind = (mayBeDirectEval ? PossibleDirectEval : SpreadCall) | withFlag | (hasSpread ? callSpecialSpread : 0)
            | (inParameters ? callSpecialInParameters : 0);
        append(context, Record::CallSpecial(kind, static_cast<uint16_t>(count), member.object, callee, first, dst), node);
    } else if (member.object == ByteCodeGenerator::noRegister) {
        append(context, Record::CallFunction(callee, first, dst, static_cast<uint16_t>(count)), node);
    } else {
        append(context, Record::CallMethod(member.object, callee, first, dst, static_cast<uint16_t>(count)), node);
    }
    if (member.object != ByteCodeGenerator::noRegister)
        releaseMemberOperands(member, context);
}

// `new callee(arguments)`: the callee, then the arguments in consecutive registers.
void emitNew(NewExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    uint16_t callee = context.takeRegister();
    NodeCodeGeneration::emitExpression(node->callee, context, callee);
    size_t count;
    bool hasSpread;
    uint16_t first = emitArguments(node->arguments, context, count, hasSpread);
    for (size_t index = 0; index <= count; index++)
        context.releaseRegister();
    if (hasSpread)
        append(context, Record::ConstructWithSpread(callee, first, static_cast<uint16_t>(count), dst), node);
    else
        append(context, Record::Construct(callee, first, static_cast<uint16_t>(count), dst), node);
}

// Element registers are read when their group's record runs, after every
// element of the group was evaluated: an element that assigns a variable
// another element reads in place would change what the earlier one gave
// (`[a, a = 2]` must be [1, 2]). Such arrays copy their variables instead.
void emitArray(ArrayExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    if (node->hasSpread && !node->extraPropertyValue && !node->freeze)
        return LiteralCodeGeneration::emitArrayWithSpread(node, context, dst);
    if (node->hasSpread || node->extraPropertyValue || node->freeze)
        NodeCodeGeneration::unsupported(node);
    std::vector<Node*> elements;
    for (NodeListEntry* entry = node->elements.begin(); entry; entry = entry->next)
        elements.push_back(entry->node);
    FlagScope direct(context, ByteCodeGenerateContext::DirectRegisterAllowed,
        NodeCodeGeneration::canUseDirectRegister(context, elements));
    ByteCodeBlock* block = context.byteCodeBlock;
    size_t newArray = append(context, Record::NewArray(dst, 0), node);
    block->setFlag(ByteCodeBlock::ClearStackAfterRun, true);
    static constexpr size_t groupSize = 8;
    for (size_t groupStart = 0; groupStart < elements.size(); groupStart += groupSize) {
        size_t count = std::min(groupSize, elements.size() - groupStart);
        Record::DefineArrayElements record(dst, static_cast<uint8_t>(count), static_cast<uint32_t>(groupStart));
        size_t taken = 0;
        for (size_t index = 0; index < count; index++) {
            Node* element = elements[groupStart + index];
            if (!element) {
                record.elements[index] = ByteCodeGenerator::noRegister;
                continue;
            }
            uint16_t reg = NodeCodeGeneration::resultRegister(element, context);
            NodeCodeGeneration::emitExpression(element, context, reg);
            record.elements[index] = reg;
            taken++;
        }
        append(context, record, node);
        for (size_t index = 0; index < taken; index++)
            context.releaseRegister();
    }
    block->recordAt<Record::NewArray>(newArray)->length = elements.size();
}

// Statements -------------------------------------------------------------------------

void emitStatementList(StatementNode* statement, ByteCodeGenerateContext& context)
{
    for (; statement; statement = statement->next)
        NodeCodeGeneration::emitStatement(statement, context);
}

// `var name = arguments`, the body's name for its arguments object: a Move
// record from the object's slot to the name's, kept for the generator to
// find. False when either is not in a slot: the declarator is emitted as
// any other.
bool emitArgumentsAlias(VariableDeclaratorNode* declarator, ByteCodeGenerateContext& context)
{
    ArgumentsAlias* alias = context.argumentsAlias;
    if (!alias || alias->declarator != declarator)
        return false;
    alias->declarator = nullptr;
    uint16_t object = ownArgumentsSlot(context);
    uint16_t slot = argumentsAliasSlot(context, alias->name);
    if (object == ByteCodeGenerator::noRegister || slot == ByteCodeGenerator::noRegister
        || writableSlotOf(declarator->id, context) != slot) {
        alias->name = AtomicString();
        return false;
    }
    alias->move = append(context, Record::Move(object, slot), declarator);
    return true;
}

void emitDeclarator(VariableDeclaratorNode* declarator, ByteCodeGenerateContext& context)
{
    if (emitArgumentsAlias(declarator, context))
        return;
    bool isVar = declarator->kind == KestroneLexer::VarKeyword;
    if (declarator->id->nodeType() != NodeType::Identifier && declarator->id->nodeType() != NodeType::ObjectPattern
        && declarator->id->nodeType() != NodeType::ArrayPattern)
        NodeCodeGeneration::unsupported(declarator->id);
    if (isVar && !declarator->init)
        return;
    if (!declarator->init && context.hasFlag(ByteCodeGenerateContext::InForInOfHead))
        return;
    context.takeRegister();
    // `var x = init` assigns like `x = init`: under with, the record is found first.
    uint16_t depth = ByteCodeGenerator::noRegister;
    if (isVar && declarator->id->nodeType() == NodeType::Identifier)
        depth = emitReferenceBase(static_cast<IdentifierNode*>(declarator->id), context);
    uint16_t value;
    if (declarator->init) {
        // A variable slot takes the value straight from the instruction
        // that computes it.
        uint16_t slot = isVar && writesDestinationLast(declarator->init, declarator->id) ? writableSlotOf(declarator->id, context)
                                                                         : ByteCodeGenerator::noRegister;
        if (slot != ByteCodeGenerator::noRegister) {
            value = slot;
            context.pushRegister(slot);
        } else {
            value = NodeCodeGeneration::resultRegister(declarator->init, context);
        }
        NodeCodeGeneration::emitExpression(declarator->init, context, value);
    } else {
        value = context.takeRegister();
        append(context, Record::LoadLiteral(value, Value()), declarator);
    }
    context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, !isVar);
    emitReferenceStore(declarator->id, context, depth, value);
    context.releaseRegister();
    releaseReferenceBase(context, depth);
    context.releaseRegister();
}

// A block whose names live in an environment record of its own runs as a
// nested run under RunBlockScope (any way out of it takes the record off).
size_t openBlockEnvironment(ByteCodeGenerateContext& context, uint16_t blockIndex, Node* node)
{
    CodeBlockBlock* scope = context.codeBlock->environmentBlock(blockIndex);
    if (!scope)
        return SIZE_MAX;
    size_t position = append(context, Record::RunBlockScope(0, scope), node);
    context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
    context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Block, position);
    return position;
}

void closeBlockEnvironment(ByteCodeGenerateContext& context, size_t position, Node* node)
{
    if (position == SIZE_MAX)
        return;
    append(context, Record::LeaveNestedBody(), node);
    context.recursiveStatementStack.pop_back();
    context.byteCodeBlock->recordAt<Record::RunBlockScope>(position)->endPosition = context.byteCodeBlock->codeSize();
}

void emitClosure(size_t childIndex, Node* node, ByteCodeGenerateContext& context, uint16_t dst);

// The function declarations of a block (or a switch's case block) hold their
// closures, made in the block's scope, before its first statement runs.
void emitBlockFunctionDeclarations(ByteCodeGenerateContext& context, uint16_t blockIndex, Node* node)
{
    CodeBlockInfo* info = context.codeBlock->info();
    if (!info || !context.codeBlock->hasBlock(blockIndex))
        return;
    for (size_t index = 0; index < info->children.size(); index++) {
        CodeBlockInfo* child = info->children[index];
        if (!child->isFunctionDeclaration || child->parentBlockIndex != blockIndex)
            continue;
        bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
        if (reserveCompletion)
            context.takeRegister();
        uint16_t closure = context.takeRegister();
        emitClosure(index, node, context, closure);
        IdentifierNode name(node->sourceIndex, child->functionName);
        context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, true);
        emitIdentifierStore(&name, context, closure);
        context.releaseRegister();
        if (reserveCompletion)
            context.releaseRegister();
    }
}

// Where a sloppy block function's declaration is evaluated, the var of its
// name (in a variable slot, or the var scope's record) gets the block's
// closure.
void emitBlockFunctionVarCopy(FunctionDeclarationNode* node, ByteCodeGenerateContext& context)
{
    CodeBlockInfo* info = context.codeBlock->info();
    if (!info)
        return;
    for (CodeBlockInfo* child : info->children) {
        if (child->functionName != node->name || child->parentBlockIndex != context.lexicalBlockIndex
            || !child->isVarScopedBlockFunction())
            continue;
        bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
        if (reserveCompletion)
            context.takeRegister();
        uint16_t closure = context.takeRegister();
        IdentifierNode name(node->sourceIndex, node->name);
        emitIdentifierRead(&name, context, closure);
        size_t blockIndex = context.lexicalBlockIndex;
        context.lexicalBlockIndex = context.codeBlock->topBlockIndex();
        NameLookupResult result = lookup(context, node->name);
        context.lexicalBlockIndex = blockIndex;
        if (result.found && result.inStackSlot)
            append(context, Record::Move(closure, variableRegister(result.index)), node);
        else
            append(context, Record::InitializeIdentifier(2, closure, node->name.string()), node);
        context.releaseRegister();
        if (reserveCompletion)
            context.releaseRegister();
        return;
    }
}

void emitBlock(BlockStatementNode* node, ByteCodeGenerateContext& context)
{
    size_t outerBlock = context.lexicalBlockIndex;
    size_t initializedBefore = context.initializedLexicalNames->size();
    if (context.codeBlock->hasBlock(node->blockIndex))
        context.lexicalBlockIndex = node->blockIndex;
    size_t environment = openBlockEnvironment(context, node->blockIndex, node);
    emitBlockFunctionDeclarations(context, node->blockIndex, node);
    emitStatementList(node->body->first, context);
    closeBlockEnvironment(context, environment, node);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
}

void resetCompletionValue(ByteCodeGenerateContext& context, Node* node);
size_t emitJumpIfFalse(Node* test, ByteCodeGenerateContext& context);
size_t emitTestJump(Node* test, ByteCodeGenerateContext& context, bool jumpWhenTrue = false);
bool isRepeatableLoopTest(Node* test);
void emitLoopBackJump(Node* test, ByteCodeGenerateContext& context, size_t bodyStart);

// A loop test that is a truthy literal (`while (1)`) decides nothing: the
// loop tests nothing on its way round.
bool isTruthyLiteral(Node* test)
{
    return test->nodeType() == NodeType::Literal && literalIsTruthy(static_cast<LiteralNode*>(test));
}

void emitWhile(WhileStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    ByteCodeGenerateContext child(context);
    size_t start = block->codeSize();
    size_t exitJump = isTruthyLiteral(node->test) ? SIZE_MAX : emitJumpIfFalse(node->test, child);
    size_t bodyStart = block->codeSize();
    NodeCodeGeneration::emitStatement(node->body, child);
    bool repeatTest = isRepeatableLoopTest(node->test);
    size_t continueTarget = repeatTest ? block->codeSize() : start;
    // A label around the loop continues here (set after the body, whose own
    // loops set it for their labels).
    child.labelledContinueTarget = continueTarget;
    child.labelledContinueDepth = context.recursiveStatementStack.size();
    if (repeatTest)
        emitLoopBackJump(node->test, child, bodyStart);
    else
        append(child, Record::Jump(start), node);
    size_t end = block->codeSize();
    if (exitJump != SIZE_MAX)
        block->recordAt<Record::Jump>(exitJump)->target = end;
    size_t depth = context.recursiveStatementStack.size();
    child.consumeBreakPositions(block, end, depth);
    child.consumeContinuePositions(block, continueTarget, depth);
    context.mergeChild(child);
}

// Numbers are read from a numeral-literal slot of the register file (filled
// before the code runs) instead of being loaded; the slots are shared by equal
// values (same bits).

uint16_t numeralLiteralRegister(LiteralNode* literal, ByteCodeGenerateContext& context)
{
    std::vector<Value>& values = *context.numeralLiterals;
    size_t index;
    auto found = context.numeralLiteralSlots->find(literal->value.word());
    if (found != context.numeralLiteralSlots->end()) {
        index = found->second;
    } else {
        if (values.size() == numeralLiteralSlotLimit)
            return context.takeRegister();
        index = values.size();
        values.push_back(literal->value);
        context.numeralLiteralSlots->emplace(literal->value.word(), static_cast<uint16_t>(index));
    }
    uint16_t reg = static_cast<uint16_t>(ByteCodeGenerator::firstLiteralSlot + index);
    context.pushRegister(reg);
    return reg;
}

// `label: body`: breaks with the label end after the body; continues with it
// go where the loop that is the body continues.
void emitLabeled(LabeledStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    size_t savedTarget = context.labelledContinueTarget;
    size_t savedDepth = context.labelledContinueDepth;
    context.labelledContinueTarget = block->codeSize();
    context.labelledContinueDepth = context.recursiveStatementStack.size();
    NodeCodeGeneration::emitStatement(node->body, context);
    size_t depth = context.recursiveStatementStack.size();
    context.consumeLabelledBreakPositions(block, block->codeSize(), node->label.string(), depth);
    context.consumeLabelledContinuePositions(
        block, context.labelledContinueTarget, node->label.string(), context.labelledContinueDepth);
    context.labelledContinueTarget = savedTarget;
    context.labelledContinueDepth = savedDepth;
}


// The completion value of a script is kept in r0; a statement whose
// completion may be empty (`if`, loops) makes it undefined first, so that
// `1; if (false);` completes with undefined and a body that completes with a
// value sets it again.
void resetCompletionValue(ByteCodeGenerateContext& context, Node* node)
{
    if (!context.codeBlock->isFunctionCode() && !context.nextRegister)
        append(context, Record::LoadLiteral(0, Value()), node);
}

// Jumps (target to patch) when the test is false; answers the record's
// position. A script's completion register r0 belongs to its statements:
// a test at statement level evaluates in registers above it.
size_t emitJumpIfFalse(Node* test, ByteCodeGenerateContext& context)
{
    bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
    if (reserveCompletion)
        context.takeRegister();
    size_t jump = emitTestJump(test, context);
    if (reserveCompletion)
        context.releaseRegister();
    return jump;
}

size_t emitTestJump(Node* test, ByteCodeGenerateContext& context, bool jumpWhenTrue)
{
    // `!value` jumps on the value itself, the other way round.
    if (test->nodeType() == NodeType::UnaryExpressionLogicalNot) {
        context.checkNativeStack();
        return emitTestJump(static_cast<UnaryExpressionNode*>(test)->argument, context, !jumpWhenTrue);
    }
    if (isComparison(test->nodeType()))
        return emitConditionJump(static_cast<BinaryExpressionNode*>(test), context, jumpWhenTrue);
    uint16_t reg = context.takeRegister();
    NodeCodeGeneration::emitExpression(test, context, reg);
    context.releaseRegister();
    if (jumpWhenTrue)
        return append(context, Record::JumpIfTrue(SIZE_MAX, reg), test);
    return append(context, Record::JumpIfFalse(SIZE_MAX, reg), test);
}

// A loop test the generator emits twice, at the top (enter or skip the loop)
// and at the bottom (back to the body, one record instead of a jump to the
// top test and the test): a comparison of names, literals, `this` and named
// properties of those. Its code does the same work wherever it stands, and
// emitting it again creates nothing (no closure, no template object).
bool isRepeatableOperand(Node* node)
{
    switch (node->nodeType()) {
    case NodeType::Identifier:
    case NodeType::Literal:
    case NodeType::ThisExpression:
        return true;
    case NodeType::MemberExpression: {
        auto* member = static_cast<MemberExpressionNode*>(node);
        NodeType objectType = member->object->nodeType();
        return member->nonComputed && !member->optional && !member->isPrivate
            && (objectType == NodeType::Identifier || objectType == NodeType::ThisExpression);
    }
    default:
        return false;
    }
}

bool isRepeatableLoopTest(Node* test)
{
    if (!test || !isComparison(test->nodeType()))
        return false;
    auto* comparison = static_cast<BinaryExpressionNode*>(test);
    return isRepeatableOperand(comparison->left) && isRepeatableOperand(comparison->right);
}

// The bottom test of a loop whose test is repeatable: jumps back to
// `bodyStart` when the test holds, falls through (out of the loop) otherwise.
void emitLoopBackJump(Node* test, ByteCodeGenerateContext& context, size_t bodyStart)
{
    bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
    if (reserveCompletion)
        context.takeRegister();
    size_t jump = emitConditionJump(static_cast<BinaryExpressionNode*>(test), context, true);
    context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = bodyStart;
    if (reserveCompletion)
        context.releaseRegister();
}

void emitIf(IfStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    size_t toAlternate = emitJumpIfFalse(node->test, context);
    NodeCodeGeneration::emitStatement(node->consequent, context);
    if (!node->alternate) {
        block->recordAt<Record::Jump>(toAlternate)->target = block->codeSize();
        return;
    }
    size_t toEnd = append(context, Record::Jump(SIZE_MAX), node);
    block->recordAt<Record::Jump>(toAlternate)->target = block->codeSize();
    NodeCodeGeneration::emitStatement(node->alternate, context);
    block->recordAt<Record::Jump>(toEnd)->target = block->codeSize();
}

void emitDoWhile(DoWhileStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    ByteCodeGenerateContext child(context);
    size_t start = block->codeSize();
    NodeCodeGeneration::emitStatement(node->body, child);
    size_t continueTarget = block->codeSize();
    child.labelledContinueTarget = continueTarget;
    child.labelledContinueDepth = context.recursiveStatementStack.size();
    // A literal test goes round (`while (1)`) or leaves (`while (0)`) without
    // testing anything.
    size_t exitJump = SIZE_MAX;
    if (node->test->nodeType() != NodeType::Literal) {
        exitJump = emitJumpIfFalse(node->test, child);
        append(child, Record::Jump(start), node);
    } else if (isTruthyLiteral(node->test)) {
        append(child, Record::Jump(start), node);
    }
    size_t end = block->codeSize();
    if (exitJump != SIZE_MAX)
        block->recordAt<Record::Jump>(exitJump)->target = end;
    size_t depth = context.recursiveStatementStack.size();
    child.consumeBreakPositions(block, end, depth);
    child.consumeContinuePositions(block, continueTarget, depth);
    context.mergeChild(child);
}

// An assignment or update of a variable slot whose value nobody reads
// computes straight into the slot. Answers false (nothing emitted) for
// other expressions.
bool emitDiscardedValue(Node* expression, ByteCodeGenerateContext& context)
{
    NodeType type = expression->nodeType();
    uint16_t slot = ByteCodeGenerator::noRegister;
    if (isUpdateNodeType(type))
        slot = writableSlotOf(static_cast<UnaryExpressionNode*>(expression)->argument, context);
    else if (type == NodeType::AssignmentExpressionPlain
        && writesDestinationLast(static_cast<AssignmentExpressionNode*>(expression)->right,
            static_cast<AssignmentExpressionNode*>(expression)->left))
        slot = writableSlotOf(static_cast<AssignmentExpressionNode*>(expression)->left, context);
    else if (isAssignmentNodeType(type) && type != NodeType::AssignmentExpressionPlain && !isLogicalAssignment(type)
        && !writesName(static_cast<AssignmentExpressionNode*>(expression)->right,
            static_cast<AssignmentExpressionNode*>(expression)->left))
        slot = writableSlotOf(static_cast<AssignmentExpressionNode*>(expression)->left, context);
    if (slot == ByteCodeGenerator::noRegister) {
        // `object[key] = name` and `object.name = 5`: the value goes from
        // its own register (dst is left unwritten).
        if (type != NodeType::AssignmentExpressionPlain)
            return false;
        auto* assignment = static_cast<AssignmentExpressionNode*>(expression);
        NodeType valueType = assignment->right->nodeType();
        if (assignment->left->nodeType() != NodeType::MemberExpression
            || LiteralCodeGeneration::isSpecialMember(assignment->left)
            || (valueType != NodeType::Identifier && valueType != NodeType::Literal))
            return false;
        emitMemberAssignment(assignment, context, ByteCodeGenerator::noRegister, true);
        return true;
    }
    NodeCodeGeneration::emitExpression(expression, context, slot);
    return true;
}

// An expression whose value nobody reads (a `for` head's init or update):
// at script level it evaluates above r0, the completion register.
void emitDiscardedExpression(Node* expression, ByteCodeGenerateContext& context)
{
    if (emitDiscardedValue(expression, context))
        return;
    bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
    if (reserveCompletion)
        context.takeRegister();
    uint16_t reg = context.takeRegister();
    NodeCodeGeneration::emitExpression(expression, context, reg);
    context.releaseRegister();
    if (reserveCompletion)
        context.releaseRegister();
}

void enterBlock(ByteCodeGenerateContext& context, uint16_t blockIndex)
{
    if (context.codeBlock->hasBlock(blockIndex))
        context.lexicalBlockIndex = blockIndex;
}

void emitDiscardedExpression(Node* expression, ByteCodeGenerateContext& context);

// The names a binding target declares, in source order.
void collectBoundNames(Node* target, std::vector<IdentifierNode*>& names)
{
    if (!target)
        return;
    switch (target->nodeType()) {
    case NodeType::Identifier:
        names.push_back(static_cast<IdentifierNode*>(target));
        return;
    case NodeType::AssignmentPattern:
        return collectBoundNames(static_cast<AssignmentPatternNode*>(target)->left, names);
    case NodeType::RestElement:
        return collectBoundNames(static_cast<RestElementNode*>(target)->argument, names);
    case NodeType::ArrayPattern:
        for (NodeListEntry* entry = static_cast<ArrayPatternNode*>(target)->elements.begin(); entry; entry = entry->next)
            collectBoundNames(entry->node, names);
        return;
    case NodeType::ObjectPattern:
        for (NodeListEntry* entry = static_cast<ObjectPatternNode*>(target)->properties.begin(); entry; entry = entry->next) {
            Node* property = entry->node;
            collectBoundNames(property->nodeType() == NodeType::Property ? static_cast<PropertyNode*>(property)->value : property, names);
        }
        return;
    default:
        NodeCodeGeneration::unsupported(target);
    }
}

// A `for` whose head bindings a closure captures: the loop runs under a record
// of the iteration block's names, initialised by the head, and every
// iteration after the first gets a fresh copy before the update runs, so each
// closure keeps the values of its own iteration.
void emitForWithIterationEnvironments(
    ForStatementNode* node, ByteCodeGenerateContext& context, size_t outerBlock, size_t initializedBefore)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    enterBlock(context, node->iterationBlockIndex);
    size_t loopBlock = context.lexicalBlockIndex;
    size_t environment = openBlockEnvironment(context, node->iterationBlockIndex, node);
    NodeCodeGeneration::emitStatement(node->init, context);
    ByteCodeGenerateContext child(context);
    size_t start = block->codeSize();
    size_t exitJump = node->test ? emitJumpIfFalse(node->test, child) : SIZE_MAX;
    NodeCodeGeneration::emitStatement(node->body, child);
    child.lexicalBlockIndex = loopBlock;
    size_t continueTarget = block->codeSize();
    child.labelledContinueTarget = continueTarget;
    child.labelledContinueDepth = context.recursiveStatementStack.size();
    append(child, Record::ReplaceBlockEnvironment(context.codeBlock->environmentBlock(node->iterationBlockIndex)), node);
    if (node->update)
        emitDiscardedExpression(node->update, child);
    append(child, Record::Jump(start), node);
    size_t end = block->codeSize();
    if (exitJump != SIZE_MAX)
        block->recordAt<Record::Jump>(exitJump)->target = end;
    size_t depth = context.recursiveStatementStack.size();
    child.consumeBreakPositions(block, end, depth);
    child.consumeContinuePositions(block, continueTarget, depth);
    context.mergeChild(child);
    closeBlockEnvironment(context, environment, node);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
}

// `for (init; test; update) body`. The head's let/const names are declared
// again by the iteration block: the init runs in the head block, its values
// are copied into the iteration block's bindings, and test, update and body
// use those. When a closure in the head captures the head's bindings, the
// head runs under a record of its own that those closures keep (later
// iterations never change it); when closures capture the iteration block's
// bindings, they live in a record that every iteration after the first
// replaces by a fresh copy before the update runs. Otherwise the names live
// in variable slots, where one copy per loop is enough for every iteration
// to see its own values.
void emitFor(ForStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    size_t outerBlock = context.lexicalBlockIndex;
    size_t initializedBefore = context.initializedLexicalNames->size();
    bool headCaptured = node->iterationBinding && context.codeBlock->environmentBlock(node->headBlockIndex);
    CodeBlockBlock* iterationScope
        = node->iterationBinding ? context.codeBlock->environmentBlock(node->iterationBlockIndex) : nullptr;
    if (iterationScope && !headCaptured)
        return emitForWithIterationEnvironments(node, context, outerBlock, initializedBefore);
    enterBlock(context, node->headBlockIndex);
    size_t headEnvironment = headCaptured ? openBlockEnvironment(context, node->headBlockIndex, node) : SIZE_MAX;
    if (node->init) {
        if (node->init->nodeType() == NodeType::VariableDeclaration)
            NodeCodeGeneration::emitStatement(node->init, context);
        else
            emitDiscardedExpression(node->init, context);
    }
    size_t headBlock = context.lexicalBlockIndex;
    enterBlock(context, node->iterationBlockIndex);
    size_t iterationEnvironment = SIZE_MAX;
    if (node->iterationBinding && context.lexicalBlockIndex != headBlock) {
        // Every head value is read before the iteration record (when there
        // is one) hides the head's bindings.
        auto* declaration = static_cast<VariableDeclarationNode*>(node->init);
        size_t iterationBlock = context.lexicalBlockIndex;
        std::vector<std::pair<IdentifierNode*, uint16_t>> copies;
        bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
        if (reserveCompletion)
            context.takeRegister();
        context.lexicalBlockIndex = headBlock;
        std::vector<IdentifierNode*> names;
        for (NodeListEntry* entry = declaration->declarations.begin(); entry; entry = entry->next)
            collectBoundNames(static_cast<VariableDeclaratorNode*>(entry->node)->id, names);
        for (IdentifierNode* id : names) {
            uint16_t value = context.takeRegister();
            emitIdentifierRead(id, context, value);
            copies.emplace_back(id, value);
        }
        context.lexicalBlockIndex = iterationBlock;
        iterationEnvironment = openBlockEnvironment(context, node->iterationBlockIndex, node);
        for (auto& copy : copies) {
            context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, true);
            NodeCodeGeneration::emitStore(copy.first, context, copy.second, false);
        }
        for (size_t index = 0; index < copies.size() + reserveCompletion; index++)
            context.releaseRegister();
    }
    size_t loopBlock = context.lexicalBlockIndex;
    ByteCodeGenerateContext child(context);
    size_t start = block->codeSize();
    size_t exitJump = node->test ? emitJumpIfFalse(node->test, child) : SIZE_MAX;
    size_t bodyStart = block->codeSize();
    NodeCodeGeneration::emitStatement(node->body, child);
    child.lexicalBlockIndex = loopBlock;
    size_t continueTarget = block->codeSize();
    child.labelledContinueTarget = continueTarget;
    child.labelledContinueDepth = context.recursiveStatementStack.size();
    if (iterationEnvironment != SIZE_MAX)
        append(child, Record::ReplaceBlockEnvironment(iterationScope), node);
    if (node->update)
        emitDiscardedExpression(node->update, child);
    if (isRepeatableLoopTest(node->test))
        emitLoopBackJump(node->test, child, bodyStart);
    else
        append(child, Record::Jump(start), node);
    size_t end = block->codeSize();
    if (exitJump != SIZE_MAX)
        block->recordAt<Record::Jump>(exitJump)->target = end;
    size_t depth = context.recursiveStatementStack.size();
    child.consumeBreakPositions(block, end, depth);
    child.consumeContinuePositions(block, continueTarget, depth);
    context.mergeChild(child);
    closeBlockEnvironment(context, iterationEnvironment, node);
    closeBlockEnvironment(context, headEnvironment, node);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
}

// `switch`: the discriminant and the case tests are compared in source order
// (strict equality; the record jumps when equality differs from
// `jumpWhen`, 0 here), then the bodies follow in source order so that a body
// falls through into the next one; no match goes to `default` or past the end.
void emitSwitch(SwitchStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    size_t outerBlock = context.lexicalBlockIndex;
    size_t initializedBefore = context.initializedLexicalNames->size();
    bool reserveCompletion = !context.codeBlock->isFunctionCode() && !context.nextRegister;
    if (reserveCompletion)
        context.takeRegister();
    uint16_t discriminant = context.takeRegister();
    NodeCodeGeneration::emitExpression(node->discriminant, context, discriminant);
    enterBlock(context, node->blockIndex);
    size_t environment = openBlockEnvironment(context, node->blockIndex, node);
    emitBlockFunctionDeclarations(context, node->blockIndex, node);
    std::vector<SwitchCaseNode*> clauses;
    for (StatementNode* clause = node->casesBeforeDefault->first; clause; clause = clause->next)
        clauses.push_back(static_cast<SwitchCaseNode*>(clause));
    size_t defaultIndex = clauses.size();
    if (node->defaultCase)
        clauses.push_back(static_cast<SwitchCaseNode*>(node->defaultCase));
    for (StatementNode* clause = node->casesAfterDefault->first; clause; clause = clause->next)
        clauses.push_back(static_cast<SwitchCaseNode*>(clause));
    std::vector<size_t> caseJumps(clauses.size(), SIZE_MAX);
    for (size_t index = 0; index < clauses.size(); index++) {
        if (!clauses[index]->test)
            continue;
        uint16_t test = context.takeRegister();
        NodeCodeGeneration::emitExpression(clauses[index]->test, context, test);
        caseJumps[index] = append(context, Record::JumpOnEquality(SIZE_MAX, discriminant, test, 1, 0), clauses[index]);
        context.releaseRegister();
    }
    context.releaseRegister();
    if (reserveCompletion)
        context.releaseRegister();
    size_t noMatch = append(context, Record::Jump(SIZE_MAX), node);
    ByteCodeGenerateContext child(context);
    for (size_t index = 0; index < clauses.size(); index++) {
        size_t position = block->codeSize();
        if (caseJumps[index] != SIZE_MAX)
            block->recordAt<Record::JumpOnEquality>(caseJumps[index])->target = position;
        if (index == defaultIndex && node->defaultCase)
            block->recordAt<Record::Jump>(noMatch)->target = position;
        emitStatementList(clauses[index]->consequent->first, child);
    }
    size_t end = block->codeSize();
    if (!node->defaultCase)
        block->recordAt<Record::Jump>(noMatch)->target = end;
    child.consumeBreakPositions(block, end, context.recursiveStatementStack.size());
    child.lexicalBlockIndex = context.lexicalBlockIndex;
    context.mergeChild(child);
    closeBlockEnvironment(context, environment, node);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
}

// At script level r0 holds the completion value; code whose values must not
// reach it is generated with r0 held.
class CompletionRegisterGuard {
public:
    explicit CompletionRegisterGuard(ByteCodeGenerateContext& context)
        : m_context(context)
        , m_held(!context.codeBlock->isFunctionCode() && !context.nextRegister)
    {
        if (m_held)
            m_context.takeRegister();
    }
    ~CompletionRegisterGuard()
    {
        if (m_held)
            m_context.releaseRegister();
    }

private:
    ByteCodeGenerateContext& m_context;
    bool m_held;
};

// try/catch/finally: RunTry runs each part as a nested run ending in
// LeaveNestedBody; a break, continue or return leaving a part records its
// completion for the opener. The thrown value reaches the catch part in a
// register its first records bind to the parameter. The finally part's
// values never become the completion value.
void emitTry(TryStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    auto* handler = static_cast<CatchClauseNode*>(node->handler);
    uint8_t flags = (handler ? 1 : 0) | (node->finalizer ? 2 : 0);
    size_t runTry = append(context, Record::RunTry(flags, ByteCodeGenerator::noRegister, 0, 0, 0), node);
    context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
    context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Try, runTry);
    NodeCodeGeneration::emitStatement(node->block, context);
    append(context, Record::LeaveNestedBody(), node);
    context.recursiveStatementStack.pop_back();
    if (handler) {
        block->recordAt<Record::RunTry>(runTry)->catchPosition = block->codeSize();
        // The catch part's completion replaces the try part's (an empty
        // catch gives undefined, not what the try part left).
        resetCompletionValue(context, handler);
        context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Catch, runTry);
        size_t outerBlock = context.lexicalBlockIndex;
        size_t initializedBefore = context.initializedLexicalNames->size();
        enterBlock(context, handler->blockIndex);
        // A parameter that closures capture (or that code with dynamic names
        // reaches) lives in a record of each catch's own.
        size_t catchEnvironment = openBlockEnvironment(context, handler->blockIndex, handler);
        if (handler->param) {
            if (handler->param->nodeType() != NodeType::Identifier && handler->param->nodeType() != NodeType::ObjectPattern
                && handler->param->nodeType() != NodeType::ArrayPattern)
                NodeCodeGeneration::unsupported(handler->param);
            CompletionRegisterGuard guard(context);
            uint16_t thrown = context.takeRegister();
            block->recordAt<Record::RunTry>(runTry)->catchVariable = thrown;
            context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, true);
            NodeCodeGeneration::emitStore(handler->param, context, thrown, false);
            context.releaseRegister();
        }
        NodeCodeGeneration::emitStatement(handler->body, context);
        closeBlockEnvironment(context, catchEnvironment, handler);
        context.initializedLexicalNames->resize(initializedBefore);
        context.lexicalBlockIndex = outerBlock;
        append(context, Record::LeaveNestedBody(), node);
        context.recursiveStatementStack.pop_back();
    }
    if (node->finalizer) {
        block->recordAt<Record::RunTry>(runTry)->finallyPosition = block->codeSize();
        context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Finally, runTry);
        if (!context.codeBlock->isFunctionCode() && !context.nextRegister) {
            // A script's completion: the finally part runs with a completion
            // value of its own (undefined at first), which a break or
            // continue out of it carries away; ending normally, it puts the
            // try's value back. That value waits in a register above every
            // register of the finally part's code.
            uint16_t savedRequired = block->requiredOperandRegisters();
            block->setRequiredOperandRegisters(1);
            size_t save = append(context, Record::Move(0, 0), node);
            append(context, Record::LoadLiteral(0, Value()), node);
            NodeCodeGeneration::emitStatement(node->finalizer, context);
            size_t restore = append(context, Record::Move(0, 0), node);
            uint16_t kept = block->requiredOperandRegisters();
            block->setRequiredOperandRegisters(std::max<uint16_t>(savedRequired, static_cast<uint16_t>(kept + 1)));
            block->recordAt<Record::Move>(save)->dst = kept;
            block->recordAt<Record::Move>(restore)->source = kept;
        } else {
            CompletionRegisterGuard guard(context);
            NodeCodeGeneration::emitStatement(node->finalizer, context);
        }
        append(context, Record::LeaveNestedBody(), node);
        context.recursiveStatementStack.pop_back();
    }
    block->recordAt<Record::RunTry>(runTry)->endPosition = block->codeSize();
}

// `with (object) body`: the body runs under the object's record as a nested
// run; names inside it are read and written by name.
void emitWith(WithStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    resetCompletionValue(context, node);
    size_t position;
    {
        CompletionRegisterGuard guard(context);
        uint16_t object = context.takeRegister();
        NodeCodeGeneration::emitExpression(node->object, context, object);
        position = append(context, Record::RunWithStatement(0, object, 0), node);
        context.releaseRegister();
    }
    context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
    context.recursiveStatementStack.emplace_back(RecursiveStatementKind::With, position);
    bool outerWith = context.inWithBody;
    context.inWithBody = true;
    NodeCodeGeneration::emitStatement(node->body, context);
    context.inWithBody = outerWith;
    append(context, Record::LeaveNestedBody(), node);
    context.recursiveStatementStack.pop_back();
    block->recordAt<Record::RunWithStatement>(position)->endPosition = block->codeSize();
}

// A break or continue inside nested runs remembers how deep it is: leaving
// them becomes a JumpOutOfNested when its target is known.
size_t appendJump(ByteCodeGenerateContext& context, Node* node)
{
    size_t position = append(context, Record::Jump(SIZE_MAX), node);
    if (!context.recursiveStatementStack.empty())
        context.jumpDepths[position] = context.recursiveStatementStack.size();
    return position;
}

// A function's own code: a parameter list with defaults initialises its
// parameters in order from the arguments (a simple list is bound before the
// code runs), then the body runs and returns undefined; an arrow's
// expression body returns its value.
// The first `var name = arguments` among the body's own statements (not in
// a nested statement: it runs before any statement after it, and only
// once), for a name that is no parameter: a parameter's slot is tied to the
// object's first element.
void findArgumentsAlias(StatementNode* statement, ByteCodeGenerateContext& context)
{
    ArgumentsAlias* alias = context.argumentsAlias;
    const CodeBlockInfo* info = context.codeBlock->info();
    AtomicString arguments = context.realm->staticStrings().arguments;
    if (!alias || !info->usesArgumentsObject || info->isArrowFunctionExpression)
        return;
    for (; statement; statement = statement->next) {
        if (statement->nodeType() != NodeType::VariableDeclaration)
            continue;
        auto* declaration = static_cast<VariableDeclarationNode*>(statement);
        for (NodeListEntry* entry = declaration->declarations.begin(); entry; entry = entry->next) {
            auto* declarator = static_cast<VariableDeclaratorNode*>(entry->node);
            if (declarator->kind != KestroneLexer::VarKeyword || declarator->id->nodeType() != NodeType::Identifier
                || !declarator->init || declarator->init->nodeType() != NodeType::Identifier
                || static_cast<IdentifierNode*>(declarator->init)->name != arguments)
                continue;
            AtomicString name = static_cast<IdentifierNode*>(declarator->id)->name;
            if (name == arguments
                || std::find(info->parameterNames.begin(), info->parameterNames.end(), name) != info->parameterNames.end())
                return;
            alias->declarator = declarator;
            alias->name = name;
            return;
        }
    }
}

void emitFunctionBody(FunctionBodyNode* node, ByteCodeGenerateContext& context)
{
    if (context.codeBlock->argumentsMadeByCode()) {
        int64_t slot = context.codeBlock->functionSlotOf(context.realm->staticStrings().arguments);
        size_t position = append(context, Record::NewArgumentsObject(variableRegister(static_cast<size_t>(slot)), 0), node);
        if (context.argumentsObjectRecord)
            *context.argumentsObjectRecord = position;
    }
    bool simpleList = !context.codeBlock->info()->hasNonSimpleParameterList;
    context.inParameterInitializers = !simpleList;
    for (StatementNode* statement = node->parameterInitialization->first; statement; statement = statement->next) {
        if (simpleList)
            break;
        auto* binding = static_cast<ParameterBindingNode*>(static_cast<ExpressionStatementNode*>(statement)->expression);
        Node* target = binding->target;
        Node* defaultValue = nullptr;
        bool isRest = target->nodeType() == NodeType::RestElement;
        if (isRest)
            target = static_cast<RestElementNode*>(target)->argument;
        if (target->nodeType() == NodeType::AssignmentPattern) {
            defaultValue = static_cast<AssignmentPatternNode*>(target)->right;
            target = static_cast<AssignmentPatternNode*>(target)->left;
        }
        if (target->nodeType() == NodeType::ObjectPattern || target->nodeType() == NodeType::ArrayPattern) {
            // `{a, b} = defaultValue`: the argument (or its default) is destructured.
            uint16_t argument = context.takeRegister();
            if (isRest)
                append(context, Record::CollectRestParameters(argument), binding);
            else
                append(context, Record::LoadArgument(argument, static_cast<uint16_t>(binding->argumentIndex)), binding);
            if (defaultValue) {
                uint16_t undefinedValue = context.takeRegister();
                append(context, Record::LoadLiteral(undefinedValue, Value()), binding);
                size_t skip = append(context, Record::JumpOnEquality(SIZE_MAX, argument, undefinedValue, 1, 1), binding);
                context.releaseRegister();
                NodeCodeGeneration::emitExpression(defaultValue, context, argument);
                context.byteCodeBlock->recordAt<Record::JumpOnEquality>(skip)->target = context.byteCodeBlock->codeSize();
            }
            context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, true);
            NodeCodeGeneration::emitStore(target, context, argument, false);
            context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, false);
            context.releaseRegister();
            continue;
        }
        if (target->nodeType() != NodeType::Identifier)
            NodeCodeGeneration::unsupported(target);
        AtomicString name = static_cast<IdentifierNode*>(target)->name;
        uint16_t value = context.takeRegister();
        if (isRest)
            append(context, Record::CollectRestParameters(value), binding);
        else
            append(context, Record::LoadArgument(value, static_cast<uint16_t>(binding->argumentIndex)), binding);
        if (defaultValue) {
            // An argument that is undefined (or missing) takes the default.
            uint16_t undefinedValue = context.takeRegister();
            append(context, Record::LoadLiteral(undefinedValue, Value()), binding);
            size_t skip = append(context, Record::JumpOnEquality(SIZE_MAX, value, undefinedValue, 1, 1), binding);
            context.releaseRegister();
            NodeCodeGeneration::emitExpression(defaultValue, context, value);
            context.byteCodeBlock->recordAt<Record::JumpOnEquality>(skip)->target = context.byteCodeBlock->codeSize();
        }
        append(context, Record::InitializeIdentifier(1, value, name.string()), binding);
        context.releaseRegister();
    }
    context.inParameterInitializers = false;
    CodeBlockInfo* info = context.codeBlock->info();
    // The body's own bindings of parameters it declares again start with the
    // parameters' values (a body var `arguments` with the arguments object),
    // in a record the body runs under; its other own vars start undefined.
    size_t bodyEnvironment = SIZE_MAX;
    AtomicString arguments = context.realm->staticStrings().arguments;
    auto takesOuterValue = [&](const CodeBlockIdentifier& copy) {
        if (!copy.isRedeclaredParameter)
            return false;
        if (copy.name == arguments)
            return !info->isArrowFunctionExpression;
        for (AtomicString parameter : info->parameterNames) {
            if (parameter == copy.name)
                return true;
        }
        return false;
    };
    if (CodeBlockBlock* copies = simpleList ? nullptr : info->bodyParameterCopies()) {
        uint16_t first = static_cast<uint16_t>(context.nextRegister);
        size_t parameterCount = 0;
        for (const CodeBlockIdentifier& copy : copies->identifiers) {
            if (!takesOuterValue(copy))
                continue;
            IdentifierNode name(node->sourceIndex, copy.name);
            emitIdentifierRead(&name, context, context.takeRegister());
            parameterCount++;
        }
        bodyEnvironment = append(context, Record::RunBlockScope(0, copies), node);
        context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
        context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Block, bodyEnvironment);
        uint16_t source = first;
        for (const CodeBlockIdentifier& copy : copies->identifiers) {
            if (takesOuterValue(copy))
                append(context, Record::InitializeIdentifier(1, source++, copy.name.string()), node);
        }
        for (size_t index = 0; index < parameterCount; index++)
            context.releaseRegister();
    }
    for (size_t index = 0; !simpleList && index < info->children.size(); index++) {
        if (!info->children[index]->isInstantiatedAfterParameters())
            continue;
        uint16_t closure = context.takeRegister();
        emitClosure(index, node, context, closure);
        IdentifierNode name(node->sourceIndex, info->children[index]->functionName);
        emitIdentifierStore(&name, context, closure);
        context.releaseRegister();
    }
    if (info->isGenerator)
        SuspensionCodeGeneration::emitGeneratorStart(context, node);
    if (node->body->nodeType() == NodeType::BlockStatement) {
        findArgumentsAlias(static_cast<BlockStatementNode*>(node->body)->body->first, context);
        emitStatementList(static_cast<BlockStatementNode*>(node->body)->body->first, context);
        closeBlockEnvironment(context, bodyEnvironment, node);
        uint16_t value = context.takeRegister();
        append(context, Record::LoadLiteral(value, Value()), node);
        append(context, Record::Return(value), node);
        context.releaseRegister();
        return;
    }
    uint16_t value = NodeCodeGeneration::resultRegister(node->body, context);
    NodeCodeGeneration::emitExpression(node->body, context, value);
    closeBlockEnvironment(context, bodyEnvironment, node);
    append(context, Record::Return(value), node);
    context.releaseRegister();
}

void emitClosure(size_t childIndex, Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    CodeBlockInfo* info = context.codeBlock->info();
    if (!info || childIndex >= info->children.size())
        NodeCodeGeneration::unsupported(node);
    append(context, Record::NewClosure(dst, ByteCodeGenerator::noRegister, info->children[childIndex]), node);
}

} // namespace

uint16_t NodeCodeGeneration::resultRegister(Node* node, ByteCodeGenerateContext& context)
{
    if (node->nodeType() == NodeType::Literal && context.hasFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters)
        && static_cast<LiteralNode*>(node)->value.isNumber())
        return numeralLiteralRegister(static_cast<LiteralNode*>(node), context);
    if (node->nodeType() == NodeType::Identifier)
        return identifierResultRegister(static_cast<IdentifierNode*>(node), context);
    if (node->nodeType() == NodeType::ThisExpression) {
        context.pushRegister(ByteCodeGenerator::firstVariableSlot);
        return ByteCodeGenerator::firstVariableSlot;
    }
    return context.takeRegister();
}

void NodeCodeGeneration::emitThisBindingRead(ByteCodeGenerateContext& context, Node* node)
{
    const CodeBlockInfo* info = context.codeBlock->info();
    if (info && info->derivedClassConstructor())
        append(context, Record::LoadMetaProperty(1, ByteCodeGenerator::firstVariableSlot), node);
}

void NodeCodeGeneration::emitExpression(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    context.checkNativeStack();
    NodeType type = node->nodeType();
    if (isBinaryNodeType(type))
        return emitBinary(static_cast<BinaryExpressionNode*>(node), context, dst);
    if (isUnaryNodeType(type))
        return emitUnary(static_cast<UnaryExpressionNode*>(node), context, dst);
    if (isUpdateNodeType(type))
        return emitUpdate(static_cast<UnaryExpressionNode*>(node), context, dst);
    if (isAssignmentNodeType(type))
        return emitAssignment(static_cast<AssignmentExpressionNode*>(node), context, dst);
    switch (type) {
    case NodeType::Literal: {
        LiteralNode* literal = static_cast<LiteralNode*>(node);
        if (literal->value.isPointerValue()) {
            if (literal->value.isString())
                context.byteCodeBlock->retainString(literal->value.asString());
            else
                context.byteCodeBlock->retainObject(literal->value.asPointerValue());
        }
        if (dst < ByteCodeGenerator::firstLiteralSlot)
            append(context, Record::LoadLiteral(dst, literal->value), node);
        return;
    }
    case NodeType::Identifier:
        return emitIdentifierRead(static_cast<IdentifierNode*>(node), context, dst);
    case NodeType::YieldExpression:
        return SuspensionCodeGeneration::emitYield(node, context, dst);
    case NodeType::AwaitExpression:
        return SuspensionCodeGeneration::emitAwait(node, context, dst);
    case NodeType::ThisExpression:
        emitThisBindingRead(context, node);
        if (dst != ByteCodeGenerator::firstVariableSlot)
            append(context, Record::Move(ByteCodeGenerator::firstVariableSlot, dst), node);
        return;
    case NodeType::SequenceExpression: {
        SequenceExpressionNode* sequence = static_cast<SequenceExpressionNode*>(node);
        for (NodeListEntry* entry = sequence->expressions.begin(); entry; entry = entry->next) {
            if (entry->next) {
                uint16_t scratch = context.takeRegister();
                emitExpression(entry->node, context, scratch);
                context.releaseRegister();
            } else {
                emitExpression(entry->node, context, dst);
            }
        }
        return;
    }
    case NodeType::ConditionalExpression: {
        ConditionalExpressionNode* conditional = static_cast<ConditionalExpressionNode*>(node);
        size_t toAlternate;
        if (isComparison(conditional->test->nodeType())) {
            toAlternate = emitConditionJump(static_cast<BinaryExpressionNode*>(conditional->test), context);
        } else {
            uint16_t test = context.takeRegister();
            emitExpression(conditional->test, context, test);
            context.releaseRegister();
            toAlternate = append(context, Record::JumpIfFalse(SIZE_MAX, test), node);
        }
        emitExpression(conditional->consequent, context, dst);
        size_t toEnd = append(context, Record::Jump(SIZE_MAX), node);
        context.byteCodeBlock->recordAt<Record::Jump>(toAlternate)->target = context.byteCodeBlock->codeSize();
        emitExpression(conditional->alternate, context, dst);
        context.byteCodeBlock->recordAt<Record::Jump>(toEnd)->target = context.byteCodeBlock->codeSize();
        return;
    }
    case NodeType::CallExpression:
        if (static_cast<CallExpressionNode*>(node)->optionalChainEnd)
            return emitOptionalChain(node, context, dst);
        return emitCall(static_cast<CallExpressionNode*>(node), context, dst);
    case NodeType::ArrayExpression:
        return emitArray(static_cast<ArrayExpressionNode*>(node), context, dst);
    case NodeType::NewExpression:
        return emitNew(static_cast<NewExpressionNode*>(node), context, dst);
    case NodeType::MetaProperty:
        append(context,
            Record::LoadMetaProperty(static_cast<MetaPropertyNode*>(node)->kind == MetaPropertyNode::ImportMeta ? 2 : 0, dst),
            node);
        return;
    case NodeType::ImportExpression:
        return emitImportCall(static_cast<ImportExpressionNode*>(node), context, dst);
    case NodeType::MemberExpression:
        if (LiteralCodeGeneration::isSpecialMember(node) && !static_cast<MemberExpressionNode*>(node)->optionalChainEnd)
            return LiteralCodeGeneration::emitSpecialMemberRead(static_cast<MemberExpressionNode*>(node), context, dst);
        if (static_cast<MemberExpressionNode*>(node)->optionalChainEnd)
            return emitOptionalChain(node, context, dst);
        return emitMember(static_cast<MemberExpressionNode*>(node), context, dst);
    case NodeType::FunctionExpression:
        return emitClosure(static_cast<FunctionExpressionNode*>(node)->childIndex, node, context, dst);
    case NodeType::ArrowFunctionExpression:
        return emitClosure(static_cast<ArrowFunctionExpressionNode*>(node)->childIndex, node, context, dst);
    case NodeType::ObjectExpression:
        return LiteralCodeGeneration::emitObjectExpression(static_cast<ObjectExpressionNode*>(node), context, dst);
    case NodeType::TemplateLiteral:
        return LiteralCodeGeneration::emitTemplateLiteral(node, context, dst);
    case NodeType::TaggedTemplateExpression:
        return emitExpression(static_cast<TaggedTemplateExpressionNode*>(node)->call, context, dst);
    case NodeType::TaggedTemplateObject:
        return LiteralCodeGeneration::emitTaggedTemplateObject(node, context, dst);
    case NodeType::RegExpLiteral:
        return LiteralCodeGeneration::emitRegExpLiteral(node, context, dst);
    case NodeType::ClassExpression:
        return LiteralCodeGeneration::emitClassExpression(static_cast<ClassExpressionNode*>(node), context, dst);
    default:
        NodeCodeGeneration::unsupported(node);
    }
}

void NodeCodeGeneration::emitStore(Node* target, ByteCodeGenerateContext& context, uint16_t source, bool)
{
    if (target->nodeType() == NodeType::ObjectPattern)
        return LiteralCodeGeneration::emitObjectPatternStore(static_cast<ObjectPatternNode*>(target), context, source);
    if (target->nodeType() == NodeType::ArrayPattern)
        return LiteralCodeGeneration::emitArrayPatternStore(static_cast<ArrayPatternNode*>(target), context, source);
    if (target->nodeType() == NodeType::CallExpression)
        return emitCallAsTarget(target, context);
    if (target->nodeType() != NodeType::Identifier)
        NodeCodeGeneration::unsupported(target);
    emitIdentifierStore(static_cast<IdentifierNode*>(target), context, source);
}

namespace {

// `export default`: a function declaration was made when the module was
// linked; a class or expression is evaluated here and initialises the
// module's default binding (a named class its own name).
void emitExportDefault(ExportDefaultDeclarationNode* node, ByteCodeGenerateContext& context)
{
    Node* declaration = node->declaration;
    NodeType type = declaration->nodeType();
    if (type == NodeType::FunctionDeclaration)
        return;
    if (type == NodeType::ClassDeclaration && static_cast<ClassDeclarationNode*>(declaration)->parts.id)
        return NodeCodeGeneration::emitStatement(declaration, context);
    uint16_t value = context.takeRegister();
    if (type == NodeType::ClassDeclaration) {
        ClassExpressionNode anonymous(declaration->sourceIndex, static_cast<ClassDeclarationNode*>(declaration)->parts);
        anonymous.inferredName = node->exportName;
        LiteralCodeGeneration::emitClassExpression(&anonymous, context, value);
    } else {
        NodeCodeGeneration::emitExpression(declaration, context, value);
    }
    append(context, Record::InitializeIdentifier(1, value, node->localName.string()), node);
    context.releaseRegister();
}

} // namespace

void NodeCodeGeneration::emitStatement(Node* node, ByteCodeGenerateContext& context)
{
    context.checkNativeStack();
    switch (node->nodeType()) {
    case NodeType::Program:
        emitStatementList(static_cast<ProgramNode*>(node)->body->first, context);
        append(context, Record::Return(0), nullptr);
        return;
    case NodeType::ExpressionStatement:
    case NodeType::Directive: {
        Node* expression = node->nodeType() == NodeType::Directive ? static_cast<DirectiveNode*>(node)->literal
                                                                    : static_cast<ExpressionStatementNode*>(node)->expression;
        // Function code has no completion value to keep.
        if (context.codeBlock->isFunctionCode() && emitDiscardedValue(expression, context))
            return;
        uint16_t reg = context.takeRegister();
        emitExpression(expression, context, reg);
        context.releaseRegister();
        return;
    }
    case NodeType::VariableDeclaration: {
        VariableDeclarationNode* declaration = static_cast<VariableDeclarationNode*>(node);
        for (NodeListEntry* entry = declaration->declarations.begin(); entry; entry = entry->next)
            emitDeclarator(static_cast<VariableDeclaratorNode*>(entry->node), context);
        return;
    }
    case NodeType::BlockStatement:
        return emitBlock(static_cast<BlockStatementNode*>(node), context);
    case NodeType::EmptyStatement:
    case NodeType::DebuggerStatement:
        return;
    // Function declarations get their closures when their scope is entered;
    // a sloppy block function's closure reaches the var of its name here.
    case NodeType::FunctionDeclaration:
        return emitBlockFunctionVarCopy(static_cast<FunctionDeclarationNode*>(node), context);
    case NodeType::FunctionBody:
        return emitFunctionBody(static_cast<FunctionBodyNode*>(node), context);
    case NodeType::IfStatement:
        return emitIf(static_cast<IfStatementNode*>(node), context);
    case NodeType::DoWhileStatement:
        return emitDoWhile(static_cast<DoWhileStatementNode*>(node), context);
    case NodeType::WhileStatement:
        return emitWhile(static_cast<WhileStatementNode*>(node), context);
    case NodeType::ForStatement:
        return emitFor(static_cast<ForStatementNode*>(node), context);
    case NodeType::ForInStatement:
        return LiteralCodeGeneration::emitForIn(static_cast<ForInOrOfStatementNode*>(node), context);
    case NodeType::ForOfStatement:
        return LiteralCodeGeneration::emitForOf(static_cast<ForInOrOfStatementNode*>(node), context);
    case NodeType::ClassDeclaration:
        return LiteralCodeGeneration::emitClassDeclaration(static_cast<ClassDeclarationNode*>(node), context);
    // Imports and re-exports are resolved when the module is linked.
    case NodeType::ImportDeclaration:
    case NodeType::ExportAllDeclaration:
    case NodeType::ExportNamespaceDeclaration:
        return;
    case NodeType::ExportNamedDeclaration:
        if (Node* declaration = static_cast<ExportNamedDeclarationNode*>(node)->declaration)
            emitStatement(declaration, context);
        return;
    case NodeType::ExportDefaultDeclaration:
        return emitExportDefault(static_cast<ExportDefaultDeclarationNode*>(node), context);
    case NodeType::SwitchStatement:
        return emitSwitch(static_cast<SwitchStatementNode*>(node), context);
    case NodeType::BreakStatement:
        context.breakPositions.push_back(appendJump(context, node));
        return;
    case NodeType::ContinueStatement:
        context.continuePositions.push_back(appendJump(context, node));
        return;
    case NodeType::BreakStatementLabeled:
        context.labelledBreakPositions.emplace_back(
            static_cast<BreakStatementLabeledNode*>(node)->label.string(), appendJump(context, node));
        return;
    case NodeType::ContinueStatementLabeled:
        context.labelledContinuePositions.emplace_back(
            static_cast<ContinueStatementLabeledNode*>(node)->label.string(), appendJump(context, node));
        return;
    case NodeType::TryStatement:
        return emitTry(static_cast<TryStatementNode*>(node), context);
    case NodeType::WithStatement:
        return emitWith(static_cast<WithStatementNode*>(node), context);
    case NodeType::LabeledStatement:
        return emitLabeled(static_cast<LabeledStatementNode*>(node), context);
    case NodeType::ReturnStatement: {
        ReturnStatementNode* statement = static_cast<ReturnStatementNode*>(node);
        uint16_t value;
        if (statement->argument) {
            value = resultRegister(statement->argument, context);
            emitExpression(statement->argument, context, value);
        } else {
            value = context.takeRegister();
            append(context, Record::LoadLiteral(value, Value()), node);
        }
        // An async generator awaits what it returns.
        bool awaits = false;
        if (const CodeBlockInfo* info = context.codeBlock->info();
            info && info->isGenerator && info->isAsync && statement->argument) {
            uint16_t awaited = context.takeRegister();
            append(context, Record::Move(value, awaited), node);
            SuspensionCodeGeneration::emitAwaitRegister(context, node, awaited);
            value = awaited;
            awaits = true;
        }
        if (context.recursiveStatementStack.empty()) {
            append(context, Record::Return(value), node);
        } else {
            append(context, Record::ReturnOutOfNested(value), node);
            context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
        }
        if (awaits)
            context.releaseRegister();
        context.releaseRegister();
        return;
    }
    case NodeType::ThrowStatement: {
        ThrowStatementNode* statement = static_cast<ThrowStatementNode*>(node);
        context.takeRegister();
        uint16_t value = resultRegister(statement->argument, context);
        emitExpression(statement->argument, context, value);
        append(context, Record::Throw(value), node);
        context.releaseRegister();
        context.releaseRegister();
        return;
    }
    default:
        NodeCodeGeneration::unsupported(node);
    }
}

bool NodeCodeGeneration::forEachIdentifier(Node* node, const std::function<void(AtomicString, bool)>& callback)
{
    if (!node)
        return true;
    // Deep operator chains recurse here first.
    if (ThreadLocal::isStackExhausted())
        throw CompileError::generatorLimit("native stack limit exceed while generate byte code");
    NodeType type = node->nodeType();
    if (type == NodeType::Identifier) {
        callback(static_cast<IdentifierNode*>(node)->name, false);
        return true;
    }
    if (type == NodeType::Literal || type == NodeType::ThisExpression)
        return true;
    // A paused body's variable slots change only by its own code, so a
    // yield or await reports the names of its operand.
    if (type == NodeType::YieldExpression)
        return forEachIdentifier(static_cast<YieldExpressionNode*>(node)->argument, callback);
    if (type == NodeType::AwaitExpression)
        return forEachIdentifier(static_cast<AwaitExpressionNode*>(node)->argument, callback);
    if (isBinaryNodeType(type)) {
        auto* binary = static_cast<BinaryExpressionNode*>(node);
        return forEachIdentifier(binary->left, callback) && forEachIdentifier(binary->right, callback);
    }
    if (isUnaryNodeType(type))
        return forEachIdentifier(static_cast<UnaryExpressionNode*>(node)->argument, callback);
    if (isUpdateNodeType(type) || isAssignmentNodeType(type)) {
        Node* target = isUpdateNodeType(type) ? static_cast<UnaryExpressionNode*>(node)->argument
                                              : static_cast<AssignmentExpressionNode*>(node)->left;
        if (target->nodeType() != NodeType::Identifier)
            return false;
        callback(static_cast<IdentifierNode*>(target)->name, true);
        if (isUpdateNodeType(type))
            return true;
        if (type != NodeType::AssignmentExpressionPlain)
            callback(static_cast<IdentifierNode*>(target)->name, false);
        return forEachIdentifier(static_cast<AssignmentExpressionNode*>(node)->right, callback);
    }
    if (type == NodeType::SequenceExpression) {
        for (NodeListEntry* entry = static_cast<SequenceExpressionNode*>(node)->expressions.begin(); entry; entry = entry->next) {
            if (!forEachIdentifier(entry->node, callback))
                return false;
        }
        return true;
    }
    if (type == NodeType::ConditionalExpression) {
        auto* conditional = static_cast<ConditionalExpressionNode*>(node);
        return forEachIdentifier(conditional->test, callback) && forEachIdentifier(conditional->consequent, callback)
            && forEachIdentifier(conditional->alternate, callback);
    }
    if (type == NodeType::ArrayExpression) {
        for (NodeListEntry* entry = static_cast<ArrayExpressionNode*>(node)->elements.begin(); entry; entry = entry->next) {
            if (!forEachIdentifier(entry->node, callback))
                return false;
        }
        return true;
    }
    if (type == NodeType::ObjectExpression) {
        for (NodeListEntry* entry = static_cast<ObjectExpressionNode*>(node)->properties.begin(); entry; entry = entry->next) {
            if (entry->node->nodeType() == NodeType::SpreadElement) {
                if (!forEachIdentifier(entry->node, callback))
                    return false;
                continue;
            }
            auto* property = static_cast<PropertyNode*>(entry->node);
            if ((property->key->nodeType() != NodeType::Identifier || (property->flags & PropertyNode::Computed))
                && !forEachIdentifier(property->key, callback))
                return false;
            if (!forEachIdentifier(property->value, callback))
                return false;
        }
        return true;
    }
    // A spread reads and writes what its argument does.
    if (type == NodeType::SpreadElement)
        return forEachIdentifier(static_cast<SpreadElementNode*>(node)->argument, callback);
    if (type == NodeType::TemplateLiteral) {
        for (NodeListEntry* entry = static_cast<TemplateLiteralNode*>(node)->expressions.begin(); entry; entry = entry->next) {
            if (!forEachIdentifier(entry->node, callback))
                return false;
        }
        return true;
    }
    // Member reads and calls run code (getters, callees) that cannot reach a
    // variable slot, since no closure captures one: only the names their own
    // parts assign matter.
    if (type == NodeType::MemberExpression) {
        auto* member = static_cast<MemberExpressionNode*>(node);
        if (member->object->nodeType() == NodeType::Super)
            return false;
        return forEachIdentifier(member->object, callback)
            && (member->nonComputed || member->isPrivate || forEachIdentifier(member->property, callback));
    }
    if (type == NodeType::CallExpression || type == NodeType::NewExpression) {
        bool isCall = type == NodeType::CallExpression;
        Node* callee = isCall ? static_cast<CallExpressionNode*>(node)->callee : static_cast<NewExpressionNode*>(node)->callee;
        const NodeList& arguments
            = isCall ? static_cast<CallExpressionNode*>(node)->arguments : static_cast<NewExpressionNode*>(node)->arguments;
        if (callee->nodeType() == NodeType::Super || !forEachIdentifier(callee, callback))
            return false;
        for (NodeListEntry* entry = arguments.begin(); entry; entry = entry->next) {
            if (!forEachIdentifier(entry->node, callback))
                return false;
        }
        return true;
    }
    // Everything else may change any variable.
    return false;
}

bool NodeCodeGeneration::canUseDirectRegister(ByteCodeGenerateContext& context, Node* left, Node* right)
{
    Node* operands[] = { left, right };
    return canUseDirectRegister(context, operands, 2);
}

bool NodeCodeGeneration::canUseDirectRegister(ByteCodeGenerateContext& context, const std::vector<Node*>& operands)
{
    return canUseDirectRegister(context, operands.data(), operands.size());
}

bool NodeCodeGeneration::canUseDirectRegister(ByteCodeGenerateContext& context, Node* const* operands, size_t count)
{
    if (!context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed))
        return false;
    if (context.directRegisterCheckPassed)
        return true;
    // Operands name few identifiers: the lists stay inside the frame.
    InlineVector<String*, 16> read;
    InlineVector<String*, 16> written;
    auto collect = [&](AtomicString name, bool isWrite) {
        InlineVector<String*, 16>& list = isWrite ? written : read;
        if (std::find(list.begin(), list.end(), name.string()) == list.end())
            list.push_back(name.string());
    };
    for (size_t index = 0; index < count; index++) {
        if (!forEachIdentifier(operands[index], collect))
            return false;
    }
    for (String* name : read) {
        if (std::find(written.begin(), written.end(), name) != written.end())
            return false;
    }
    return true;
}

// Steps shared with the other code-generation files.
namespace NodeCodeGenerationSupport {

size_t openBlockEnvironment(ByteCodeGenerateContext& context, uint16_t blockIndex, Node* node)
{
    return Kestrone::openBlockEnvironment(context, blockIndex, node);
}

void closeBlockEnvironment(ByteCodeGenerateContext& context, size_t position, Node* node)
{
    Kestrone::closeBlockEnvironment(context, position, node);
}

void enterBlock(ByteCodeGenerateContext& context, uint16_t blockIndex)
{
    Kestrone::enterBlock(context, blockIndex);
}

void resetCompletionValue(ByteCodeGenerateContext& context, Node* node)
{
    Kestrone::resetCompletionValue(context, node);
}

bool appendCompoundOperation(
    NodeType type, ByteCodeGenerateContext& context, Node* node, uint16_t left, uint16_t right, uint16_t dst)
{
    if (isLogicalAssignment(type))
        return false;
    Kestrone::appendCompoundOperation(type, context, node, left, right, dst);
    return true;
}

bool isLogicalAssignment(NodeType type)
{
    return Kestrone::isLogicalAssignment(type);
}

size_t appendLogicalAssignmentJump(NodeType type, ByteCodeGenerateContext& context, Node* node, uint16_t value)
{
    return Kestrone::appendLogicalAssignmentJump(type, context, node, value);
}

uint16_t emitReferenceBase(IdentifierNode* target, ByteCodeGenerateContext& context)
{
    return Kestrone::emitReferenceBase(target, context);
}

void emitReferenceStore(IdentifierNode* target, ByteCodeGenerateContext& context, uint16_t depth, uint16_t source)
{
    Kestrone::emitReferenceStore(target, context, depth, source);
}

} // namespace NodeCodeGenerationSupport

void NodeCodeGeneration::unsupported(Node* node)
{
    std::string message = std::string(nodeTypeName(node->nodeType()))
        + " is not supported by the byte-code generator yet";
    CompileError error;
    error.kind = ErrorCode::SyntaxError;
    error.message = String::fromASCII(message.data(), message.size());
    error.index = static_cast<int64_t>(node->sourceIndex);
    throw error;
}

} // namespace Kestrone
