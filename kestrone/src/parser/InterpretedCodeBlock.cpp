#include "parser/InterpretedCodeBlock.h"

#include "parser/CodeBlockTree.h"
#include "parser/syntax/ScopeRecord.h"
#include "runtime/Context.h"
#include "runtime/StaticStrings.h"
#include "runtime/KestroneAssert.h"

#include <gc.h>

namespace Kestrone {

void* InterpretedCodeBlock::operator new(size_t size)
{
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

namespace {

// Whether an inner block keeps its lexical names in an environment of its
// own, found by name: a closure captures one of them, or the block is a
// switch's (its cases are entered by jumps, so whether a name is initialised
// is only known at run time).
bool blockNeedsEnvironment(const CodeBlockBlock* block)
{
    if (block->identifiers.empty())
        return false;
    if (block->isSwitchBlock)
        return true;
    for (const CodeBlockIdentifier& identifier : block->identifiers) {
        if (!identifier.needToAllocateOnStack)
            return true;
    }
    return false;
}

// Whether nothing but an arguments object can keep a call's record past the
// call: no closure, no direct eval, no suspended body.
bool recordCanStayInFrame(const CodeBlockInfo* info)
{
    return info->children.empty() && !info->hasEval && !info->isGenerator && !info->isAsync;
}

// Whether a call's record may start in its frame and move to collected
// memory only when the call makes a closure (FrameFunctionEnvironmentRecord):
// nothing but closures made while the call runs keeps it past the call, and
// nothing adds bindings to it once the call's set-up is done. Not with
// direct eval or with anywhere inside (they find and declare names by name),
// a pause, an arguments object, function declarations (made as the call
// starts, so the record moves at once anyway), a parameter list with
// defaults, nor a derived constructor (whose this the record binds later).
bool recordCanMoveOnClosure(const CodeBlockInfo* info)
{
    if (info->hasEval || info->hasWith || info->inWith || info->hasDescendantWithNonIndexedStorage
        || !info->canUseIndexedVariableStorage || info->isGenerator || info->isAsync || info->usesArgumentsObject
        || info->hasNonSimpleParameterList || info->isDerivedClassConstructor || info->isClassFieldInitializer
        || info->isClassStaticBlock)
        return false;
    for (const CodeBlockInfo* child : info->children) {
        if (child->isFunctionDeclaration)
            return false;
    }
    return true;
}

} // namespace

InterpretedCodeBlock::InterpretedCodeBlock(ScopeRecord* scope, CodeBlockInfo* info, bool isFunctionCode)
    : m_info(info)
    , m_isFunctionCode(isFunctionCode)
    , m_isStrict(scope->isStrict)
    , m_hasEval(scope->hasEval)
    , m_hasWith(scope->hasWith)
    , m_topBlockIndex(isFunctionCode ? info->functionBodyBlockIndex : scope->parameterBlockIndex)
{
    // Inner blocks keep their lexical names in variable slots unless they
    // need an environment record of their own.
    if (info) {
        for (CodeBlockBlock& block : info->blocks) {
            if (block.blockIndex == m_topBlockIndex || !blockNeedsEnvironment(&block))
                continue;
            m_environmentBlocks.append(&block);
        }
    }
    if (isFunctionCode) {
        initializeFunctionNames(info);
        // Each call binds its parameters by position: their slots are found once.
        for (AtomicString name : info->parameterNames)
            m_parameterSlots.append(functionSlotOf(name));
        if (!info->isStrict && !info->hasNonSimpleParameterList && !info->isArrowFunctionExpression) {
            size_t count = info->parameterNames.size();
            for (size_t i = 0; i < count && !m_parameterNamesRepeat; i++) {
                for (size_t j = i + 1; j < count && !m_parameterNamesRepeat; j++)
                    m_parameterNamesRepeat = info->parameterNames[i] == info->parameterNames[j];
            }
        }
        // An arguments object holds on to the call's record only when it ties
        // elements to parameters (sloppy code, a simple list of at least one
        // parameter, the object not only read in place); otherwise nothing
        // outlives the call that points to it.
        bool argumentsKeepRecord = info->usesArgumentsObject && !info->isStrict && !info->hasNonSimpleParameterList
            && !info->parameterNames.empty() && !info->readsArgumentsInPlace();
        m_environmentStaysInFrame = !argumentsKeepRecord && recordCanStayInFrame(info);
        m_environmentMovesOnClosure = !m_environmentStaysInFrame && recordCanMoveOnClosure(info);
        m_argumentsMadeByCode = info->usesArgumentsObject && !argumentsKeepRecord && !info->hasNonSimpleParameterList
            && recordCanStayInFrame(info) && !info->isArrowFunctionExpression && !info->isDerivedClassConstructor
            && argumentsInVariableSlot(info);
        computeCallShape(info->usesArgumentsObject && !m_argumentsMadeByCode);
        // varNames holds the function declarations' names and that of the
        // arguments object too.
        m_recordBindingCount = static_cast<uint32_t>(m_varNames.size() + m_topLexicalNames.size());
        for (int64_t slot : m_parameterSlots)
            m_recordBindingCount += slot < 0;
        return;
    }
    for (size_t position = 0; position < scope->blockCount(); position++) {
        LexicalBlockRecord* block = scope->blockAt(position);
        m_blocks.append({ block->blockIndex, block->parentBlockIndex, false, AtomicString() });
        for (const LexicallyDeclaredName& declared : block->lexicallyDeclaredNames) {
            BlockLexicalSlot slot { block->blockIndex, block->parentBlockIndex, declared.isConst, declared.name };
            if (block->blockIndex == m_topBlockIndex)
                m_topLexicalNames.append(slot);
            else if (!environmentBlock(block->blockIndex))
                m_blockSlots.append(slot);
        }
    }
    for (size_t index = 0; index < scope->declaredNameCount(); index++) {
        const DeclaredName& declared = scope->declaredName(index);
        if (declared.flags & DeclaredName::IsVarDeclaration)
            m_varNames.append(declared.name);
    }
}

namespace {

// Whether an arrow function in `info` (or in such an arrow) calls eval, which
// then sees this function's arguments. Only code with a descendant that
// finds names by name can have one.
bool arrowInsideUsesEval(const CodeBlockInfo* info)
{
    if (!info->hasDescendantWithNonIndexedStorage)
        return false;
    for (const CodeBlockInfo* child : info->children) {
        if (child->isArrowFunctionExpression && (child->hasEval || arrowInsideUsesEval(child)))
            return true;
    }
    return false;
}

} // namespace

void InterpretedCodeBlock::computeCallShape(bool bindsArgumentsObject)
{
    CodeBlockInfo* info = m_info;
    m_callBindsArgumentsObject = (info->usesArgumentsObject || info->hasEval || arrowInsideUsesEval(info))
        && !info->isArrowFunctionExpression && !m_argumentsMadeOnDemand && !m_argumentsMadeByCode;
    m_declaresFunctions = false;
    for (const CodeBlockInfo* child : info->children)
        m_declaresFunctions = m_declaresFunctions || child->isFunctionDeclaration;
    m_callBindsOnlySlots = info->children.empty() && !info->hasEval && !bindsArgumentsObject && m_varNames.empty()
        && m_topLexicalNames.empty();
    for (int64_t slot : m_parameterSlots)
        m_callBindsOnlySlots = m_callBindsOnlySlots && slot >= 0;
    m_isPlainCall = m_environmentStaysInFrame && m_callBindsOnlySlots && !info->isArrowFunctionExpression
        && !info->isDerivedClassConstructor;
}

void InterpretedCodeBlock::setArgumentsMadeOnDemand()
{
    m_argumentsMadeOnDemand = true;
    // No object is tied to the call's record any more.
    m_environmentStaysInFrame = recordCanStayInFrame(m_info);
    computeCallShape(false);
}

// A function's names come from its code block: the var and function names
// (without the parameters, and without its own name unless declared again:
// that one is bound around the function), the lexical names of the body's
// block, and the inner blocks' lexical names in variable slots.
static bool s_functionSlotsEnabled = true;

void InterpretedCodeBlock::setFunctionSlotsEnabled(bool enabled)
{
    s_functionSlotsEnabled = enabled;
}

void InterpretedCodeBlock::initializeFunctionNames(CodeBlockInfo* info)
{
    bool slots = s_functionSlotsEnabled && info->canUseIndexedVariableStorage && !info->hasEval && !info->hasWith;
    for (const CodeBlockIdentifier& identifier : info->identifiers) {
        if (identifier.name == info->functionName && !identifier.isExplicitVar)
            continue;
        // Parameters of a list with defaults are initialised by name, in order.
        bool inSlot = slots && identifier.needToAllocateOnStack
            && !(identifier.isParameter && info->hasNonSimpleParameterList);
        if (inSlot) {
            if (functionSlotOf(identifier.name) < 0)
                m_functionSlots.append({ identifier.name, false, false });
        } else if (!identifier.isParameter) {
            m_varNames.append(identifier.name);
        }
    }
    for (CodeBlockBlock& entry : info->blocks) {
        CodeBlockBlock* block = &entry;
        m_blocks.append({ block->blockIndex, block->parentBlockIndex, false, AtomicString() });
        // The body's record (entered by the body's code) binds them then.
        if (block->blockIndex == m_topBlockIndex && info->bodyRecordHoldsTopLexicalNames())
            continue;
        for (const CodeBlockIdentifier& identifier : block->identifiers) {
            BlockLexicalSlot slot { block->blockIndex, block->parentBlockIndex, !identifier.isMutable, identifier.name };
            if (block->blockIndex != m_topBlockIndex) {
                if (!environmentBlock(block->blockIndex))
                    m_blockSlots.append(slot);
            }
            else if (slots && identifier.needToAllocateOnStack)
                m_functionSlots.append({ identifier.name, !identifier.isMutable, true });
            else
                m_topLexicalNames.append(slot);
        }
    }
}

bool InterpretedCodeBlock::argumentsInVariableSlot(const CodeBlockInfo* info) const
{
    for (const FunctionSlot& slot : m_functionSlots) {
        if (slot.name == info->context->staticStrings().arguments)
            return !slot.isLexical;
    }
    return false;
}

int64_t InterpretedCodeBlock::functionSlotOf(AtomicString name) const
{
    for (size_t position = 0; position < m_functionSlots.size(); position++) {
        if (m_functionSlots[position].name == name)
            return static_cast<int64_t>(firstBlockSlot + m_blockSlots.size() + position);
    }
    return -1;
}

bool InterpretedCodeBlock::hasBlock(uint16_t blockIndex) const
{
    for (const BlockLexicalSlot& block : m_blocks) {
        if (block.blockIndex == blockIndex)
            return true;
    }
    return false;
}

CodeBlockBlock* InterpretedCodeBlock::environmentBlock(uint16_t blockIndex) const
{
    for (CodeBlockBlock* block : m_environmentBlocks) {
        if (block->blockIndex == blockIndex)
            return block;
    }
    return nullptr;
}

uint16_t InterpretedCodeBlock::parentOf(uint16_t blockIndex) const
{
    for (const BlockLexicalSlot& block : m_blocks) {
        if (block.blockIndex == blockIndex)
            return block.parentBlockIndex;
    }
    return noLexicalBlockIndex;
}

NameLookupResult InterpretedCodeBlock::lookupName(AtomicString name, uint16_t blockIndex) const
{
    NameLookupResult result;
    for (uint16_t block = blockIndex; block != noLexicalBlockIndex && block != m_topBlockIndex; block = parentOf(block)) {
        if (CodeBlockBlock* environment = environmentBlock(block)) {
            for (const CodeBlockIdentifier& identifier : environment->identifiers) {
                if (identifier.name == name) {
                    result.found = true;
                    result.inBlockEnvironment = true;
                    result.lexical = true;
                    result.isMutable = identifier.isMutable;
                    result.blockIndex = block;
                    return result;
                }
            }
            continue;
        }
        for (size_t slot = 0; slot < m_blockSlots.size(); slot++) {
            const BlockLexicalSlot& entry = m_blockSlots[slot];
            if (entry.blockIndex == block && entry.name == name) {
                result.found = true;
                result.inStackSlot = true;
                result.lexical = true;
                result.isMutable = !entry.isConst;
                result.blockIndex = block;
                result.index = firstBlockSlot + slot;
                return result;
            }
        }
    }
    if (m_isFunctionCode) {
        for (size_t position = 0; position < m_functionSlots.size(); position++) {
            const FunctionSlot& entry = m_functionSlots[position];
            if (entry.name == name) {
                result.found = true;
                result.inStackSlot = true;
                result.lexical = entry.isLexical;
                result.isMutable = !entry.isConst;
                result.blockIndex = m_topBlockIndex;
                result.index = firstBlockSlot + m_blockSlots.size() + position;
                return result;
            }
        }
        return result;
    }
    for (const BlockLexicalSlot& entry : m_topLexicalNames) {
        if (entry.name == name) {
            result.found = true;
            result.globalLexical = true;
            result.lexical = true;
            result.isMutable = !entry.isConst;
            result.blockIndex = m_topBlockIndex;
            return result;
        }
    }
    return result;
}

} // namespace Kestrone
