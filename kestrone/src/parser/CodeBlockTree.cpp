/*
 * Turns the scope records of a finished parse into a tree of code blocks in the collected heap,
 * and settles for each declared name whether it lives in a register, in a slot of a heap
 * environment, or is found by name at run time. The tree is built from the outside in: a record
 * starts with the best storage its own code allows, and the names used by inner code then take
 * storage away from the code around it. Registers and slots are numbered in a second pass, which
 * must wait until the whole tree exists, because a use in the last inner function can still move a
 * name of the outermost one. The parse entry points run both passes while the syntax tree is still
 * in the arena; the reparse functions feed the flags of a finished record back to the parser.
 */
#include "parser/CodeBlockTree.h"

#include "parser/ASTAllocator.h"
#include "parser/ASTBuilder.h"
#include "parser/ast/Node.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/ScopeRecord.h"
#include "parser/syntax/esprima.h"
#include "runtime/Context.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringView.h"
#include "kestrone/ThreadLocal.h"

#include <algorithm>
#include <cstring>
#include <gc.h>
#include <new>
#include <vector>

namespace Kestrone {

namespace {

// The index is left for computeVariables and computeBlockVariables, which run once all captures
// are known. Names start out mutable; the callers that copy constants clear that themselves.
CodeBlockIdentifier makeIdentifier(AtomicString name, bool onStack, uint8_t declaredFlags)
{
    CodeBlockIdentifier identifier;
    identifier.name = name;
    identifier.needToAllocateOnStack = onStack;
    identifier.isMutable = true;
    identifier.isParameter = declaredFlags & DeclaredName::IsParameter;
    identifier.isExplicitVar = declaredFlags & DeclaredName::IsExplicitVar;
    identifier.isVarDeclaration = declaredFlags & DeclaredName::IsVarDeclaration;
    identifier.isRedeclaredParameter = declaredFlags & DeclaredName::IsRedeclaredParameter;
    return identifier;
}

// A count of registers as the record keeps it: past the limit it only
// needs to stay past it (the code block is refused).
int16_t clampedRegisterCount(int64_t count)
{
    // A plain narrowing could wrap and slip under the check in computeRecursively: a count of
    // 65538 would become 2.
    return static_cast<int16_t>(std::min<int64_t>(count, CodeBlockInfo::registerLimit + 1));
}

[[noreturn]] void throwLimitError(const CodeBlockInfo* codeBlock)
{
    // The array's size includes the terminating zero, which is not part of the message.
    const char text[] = "variable limit exceeded";
    throw esprima::Error::create(String::fromASCII(text, sizeof(text) - 1), static_cast<int64_t>(codeBlock->startIndex),
        static_cast<int64_t>(codeBlock->startLine), static_cast<int64_t>(codeBlock->startColumn + 1),
        String::emptyString(), ErrorCode::SyntaxError);
}

} // namespace

// Every function of a loaded script keeps one record: keep it in the
// collector's 160-byte size class.
static_assert(sizeof(CodeBlockInfo) <= 160, "a code block record fits 160 bytes");
static_assert(sizeof(CodeBlockIdentifier) == 16, "a declared name takes two words");

void* CodeBlockInfo::operator new(size_t size)
{
    // The collector hands out zeroed memory and scans it, so the pointers in the record keep what
    // they point to. A null result must not be returned from here: the constructor would run on
    // it.
    void* memory = GC_MALLOC(size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

// Copies what must outlive the arena out of the scope record. The context stays null, so code that
// needs the static strings, such as captureArguments, must wait until buildTree has set it. The
// storage flags start as good as the code's own eval, with and suspension allow; captures found
// later clear them.
CodeBlockInfo::CodeBlockInfo(ScopeRecord* scope, CodeBlockInfo* parent, bool isEvalCode, bool isModule)
    : context(nullptr)
    , parent(parent)
    , functionName(scope->functionName)
    , inferredName(scope->inferredName)
    , startIndex(scope->startIndex)
    , endIndex(scope->endIndex)
    , startLine(scope->startLine)
    , startColumn(scope->startColumn)
    , functionLength(scope->functionLength)
    , parameterCount(scope->parameterCount)
    , functionBodyBlockIndex(scope->parameterBlockIndex)
    , parentBlockIndex(scope->parentBlockIndex)
    , constructedPropertyCount(0)
    , byteCodeReleasedOnce(false)
    , canUseIndexedVariableStorage(false)
    , declaresInOwnRecord(false)
    , varsOnGlobalObject(false)
    , canAllocateVariablesOnStack(false)
    , canAllocateEnvironmentOnStack(false)
    , hasDescendantWithNonIndexedStorage(false)
    , isFunctionNameSaveOnHeap(false)
    , isFunctionNameExplicitlyDeclared(false)
    , isFunctionNameUsedWithin(false)
    , usesArgumentsObject(false)
    , isStrict(scope->isStrict)
    , hasEval(scope->hasEval)
    , hasWith(scope->hasWith)
    , inWith(scope->inWith)
    , hasNonSimpleParameterList(scope->hasNonSimpleParameterList)
    , isArrowFunctionExpression(scope->isArrowFunctionExpression)
    , isGenerator(scope->isGenerator)
    , isAsync(scope->isAsync)
    , isFunctionExpression(scope->functionKind == FunctionKind::ArrowFunction
          || scope->functionKind == FunctionKind::FunctionExpression)
    , isFunctionDeclaration(scope->functionKind == FunctionKind::FunctionDeclaration)
    , isClassConstructor(scope->isClassConstructor)
    , isDerivedClassConstructor(scope->isDerivedClassConstructor)
    , isClassMethod(scope->isClassMethod)
    , isClassStaticMethod(scope->isClassStaticMethod)
    , isClassStaticBlock(scope->isClassStaticBlock)
    , isClassFieldInitializer(scope->isClassFieldInitializer)
    , inParentParameters(scope->inParentParameters)
    , isExpressionBodyOnly(scope->isExpressionBodyOnly)
    , isMethod(scope->allowSuperProperty && !scope->isArrowFunctionExpression)
    , allowSuperCall(scope->allowSuperCall)
    , allowSuperProperty(scope->allowSuperProperty)
    , allowArguments(scope->allowArguments)
    , isEvalCode(isEvalCode)
    , isEvalCodeInFunction(false)
    , allowNewTarget(false)
    , isModule(isModule)
    , namesValueByKey(false)
    , isDynamicFunctionSource(false)
    , isImmediatelyInvoked(scope->isImmediatelyInvoked)
    , readsArgumentsOnlyInPlace(false)
    , m_bodyParameterCopiesKnown(false)
{
    // A code block without a parent is a whole program, which covers the source from its beginning
    // whatever the scope recorded. This comes before the parameters' offset is taken, since that
    // offset is relative to startIndex. A body index of 0 means that no block counts as lying
    // before the body.
    if (!parent) {
        startIndex = 0;
        startLine = 1;
        startColumn = 1;
        functionBodyBlockIndex = 0;
    }
    // The start of the parameters is kept as a 16-bit distance where it fits: a function at 100
    // with parameters at 112 stores 12. A position before the start or too far from it goes to the
    // rare data, and farParametersOffset marks that case.
    size_t parametersIndex = scope->parametersStartIndex;
    if (parametersIndex >= startIndex && parametersIndex - startIndex < farParametersOffset) {
        m_parametersOffset = static_cast<uint16_t>(parametersIndex - startIndex);
    } else {
        m_parametersOffset = farParametersOffset;
        ensureRareData()->parametersStartIndex = static_cast<uint32_t>(parametersIndex);
    }
    // Direct eval and with can bring in names at run time, so a name used in such code cannot be
    // bound to a fixed slot beforehand.
    bool dynamicNames = hasEval || hasWith || isEvalCode;
    if (!parent) {
        canUseIndexedVariableStorage = canAllocateVariablesOnStack = canAllocateEnvironmentOnStack = !dynamicNames;
    } else if (dynamicNames) {
        canAllocateVariablesOnStack = true;
    } else {
        canUseIndexedVariableStorage = canAllocateVariablesOnStack = true;
        // A suspended generator or async function outlives the call's frame.
        canAllocateEnvironmentOnStack = !isGenerator && !isAsync;
    }

    parameterNames.assign(scope->parameterNames.data(), scope->parameterNames.size());
    if (scope->classPrivateNames)
        setClassPrivateNames(scope->classPrivateNames);
    // A first assumption that captures undo later. A program's function-level names never start in
    // registers, as functions inside it and other code reach them through its scope.
    bool namesOnStack = parent && canUseIndexedVariableStorage;
    size_t declaredCount = scope->declaredNameCount();
    identifiers.reserve(declaredCount);
    for (size_t i = 0; i < declaredCount; i++) {
        const DeclaredName& declared = scope->declaredName(i);
        CodeBlockIdentifier identifier = makeIdentifier(declared.name, namesOnStack, declared.flags);
        // Up to the limit no index is kept (appendIdentifier makes one past it).
        if (i < ScopeRecord::declaredNameArrayLimit)
            identifiers.append(identifier);
        else
            appendIdentifier(identifier);
    }
    blocks.reserve(scope->blockCount());
    for (size_t i = 0; i < scope->blockCount(); i++) {
        LexicalBlockRecord* record = scope->blockAt(i);
        CodeBlockBlock block;
        block.blockIndex = record->blockIndex;
        block.parentBlockIndex = record->parentBlockIndex;
        block.isCatchBlock = record->kind == LexicalBlockKind::CatchClause;
        block.isSwitchBlock = record->kind == LexicalBlockKind::SwitchStatement;
        block.canAllocateEnvironmentOnStack = canAllocateEnvironmentOnStack && !block.isSwitchBlock;
        block.identifiers.reserve(record->lexicallyDeclaredNames.size());
        for (const LexicallyDeclaredName& declared : record->lexicallyDeclaredNames) {
            // In a switch block the names start off the stack, like the block's environment, so
            // computeBlockVariables gives them heap slots even when no inner function uses them.
            CodeBlockIdentifier identifier = makeIdentifier(declared.name,
                canUseIndexedVariableStorage && !block.isSwitchBlock, 0);
            identifier.isMutable = !declared.isConst;
            block.identifiers.append(identifier);
        }
        // Within the capacity reserved above: the buffer never moves.
        blocks.append(block);
    }
}

// Readers test m_rare for null and take that as nothing set, so whatever stores a rare field has
// to come through here first.
CodeBlockRareData* CodeBlockInfo::ensureRareData()
{
    if (!m_rare) {
        void* memory = GC_MALLOC(sizeof(CodeBlockRareData));
        if (!memory)
            throw std::bad_alloc();
        m_rare = new (memory) CodeBlockRareData();
    }
    return m_rare;
}

// Keeps the pointer and copies nothing. parseWithOptions compares these pointers to see that
// neighbouring code blocks belong to the same class.
void CodeBlockInfo::setClassPrivateNames(GCVector<AtomicString>* names)
{
    ensureRareData()->classPrivateNames = names;
}

void CodeBlockInfo::setScript(Script* script)
{
    ensureRareData()->script = script;
}

// Recomputes a position that the record does not store, by scanning from the function's start to
// its parameters. A function at index 50, column 10, with parameters at 58 on the same line gives
// column 18; a line feed at 54 would give the next line and column 3.
SourcePosition CodeBlockInfo::parametersStart(String* source) const
{
    // The lexer's count from the function's first token on: every line
    // terminator (CR LF as one) starts a line, and a column is the distance
    // from the start of its line.
    SourcePosition position { parametersStartIndex(), startLine, startColumn };
    // Unsigned arithmetic: should this wrap below zero, the subtraction that yields the column
    // wraps back.
    size_t lineStart = startIndex - startColumn;
    StringBufferAccess access = source->bufferAccess();
    // Bounds the scan by the text itself, so a position past its end does not read outside the
    // buffer.
    size_t end = std::min(position.index, access.length);
    for (size_t index = startIndex; index < end;) {
        char16_t unit = access.charAt(index++);
        if (unit != '\n' && unit != '\r' && (access.has8BitContent || (unit != 0x2028 && unit != 0x2029)))
            continue;
        // Steps over the LF of a CR LF pair, which would otherwise be counted as a second line.
        if (unit == '\r' && index < access.length && access.charAt(index) == '\n')
            index++;
        position.line++;
        lineStart = index;
    }
    access.release();
    position.column = position.index - lineStart;
    return position;
}

// Answers null when the code has no block of that index, which callers use to end their walks
// outward.
CodeBlockBlock* CodeBlockInfo::findBlock(uint16_t blockIndex) const
{
    // The scope record lists its blocks in index order.
    CodeBlockBlock* found = std::lower_bound(blocks.begin(), blocks.end(), blockIndex,
        [](const CodeBlockBlock& block, uint16_t index) { return block.blockIndex < index; });
    // The binary search stops at the first block that is not smaller, which may be a later one or
    // the end.
    return found != blocks.end() && found->blockIndex == blockIndex ? found : nullptr;
}

// Looks among the function-level names alone, not those of blocks, and answers -1 when there is
// none. The map is asked when there is one; short lists are scanned, which needs no extra memory.
int64_t CodeBlockInfo::findVarName(AtomicString name) const
{
    if (DeclaredNameIndexMap* index = m_rare ? m_rare->identifierIndex : nullptr) {
        auto found = index->find(name.string());
        return found == index->end() ? -1 : static_cast<int64_t>(found->second);
    }
    for (size_t i = 0; i < identifiers.size(); i++) {
        if (identifiers[i].name == name)
            return static_cast<int64_t>(i);
    }
    return -1;
}

// Keeps the name map in step with the list. While the list is within the limit there is no map;
// the name that goes past the limit builds it from the whole list, and later names add just their
// own position.
void CodeBlockInfo::appendIdentifier(const CodeBlockIdentifier& identifier)
{
    identifiers.append(identifier);
    if (DeclaredNameIndexMap* index = m_rare ? m_rare->identifierIndex : nullptr) {
        index->insert({ identifier.name.string(), identifiers.size() - 1 });
    } else if (identifiers.size() > ScopeRecord::declaredNameArrayLimit) {
        void* memory = GC_MALLOC(sizeof(DeclaredNameIndexMap));
        if (!memory)
            throw std::bad_alloc();
        index = new (memory) DeclaredNameIndexMap();
        // Set before filling, so that the table grows by this rule from the first insertion.
        index->max_load_factor(0.5f);
        for (size_t i = 0; i < identifiers.size(); i++)
            index->insert({ identifiers[i].name.string(), i });
        ensureRareData()->identifierIndex = index;
    }
}

// Gives the function an arguments binding on the first use and takes it off the stack when the use
// comes from an inner arrow. `bySelf` is true for a use in the function's own code.
void CodeBlockInfo::captureArguments(bool bySelf)
{
    AtomicString arguments = context->staticStrings().arguments;
    int64_t index = findVarName(arguments);
    // A later use can at most move the binding to the heap. The parameters need no second look:
    // buildTree grants reading in place only to functions without inner functions, so a use by an
    // arrow cannot follow a call that left the parameters in registers.
    if (usesArgumentsObject) {
        if (!bySelf && index >= 0)
            identifiers[index].needToAllocateOnStack = false;
        return;
    }
    usesArgumentsObject = true;
    if (index < 0) {
        // The one name added after the record's names were copied: the
        // buffer grows by exactly one (the record is kept as long as its
        // script, and few functions add a second name).
        identifiers.reserve(identifiers.size() + 1);
        appendIdentifier(makeIdentifier(arguments, bySelf && canUseIndexedVariableStorage, 0));
    }
    else if (!bySelf)
        identifiers[index].needToAllocateOnStack = false;
    // A sloppy function with simple parameters maps its arguments object
    // onto the parameters: they must live where the object can reach them,
    // unless the code only reads the object in place, where the reads see
    // the parameters themselves.
    if (functionLength && !isStrict && !hasNonSimpleParameterList && !(bySelf && readsArgumentsInPlace())) {
        canAllocateEnvironmentOnStack = false;
        for (CodeBlockIdentifier& identifier : identifiers) {
            if (identifier.isParameter)
                identifier.needToAllocateOnStack = false;
        }
    }
}

// Tells captureArguments whether the parameters may stay in registers although the function uses
// arguments. Code that could suspend, or whose names may be found at run time, is refused.
bool CodeBlockInfo::readsArgumentsInPlace() const
{
    if (!readsArgumentsOnlyInPlace || hasEval || hasWith || inWith || isGenerator || isAsync || isArrowFunctionExpression
        || !canUseIndexedVariableStorage)
        return false;
    // Of a repeated name only the last parameter is tied to its element.
    for (size_t index = 0; index < parameterNames.size(); index++) {
        // For f(a, a) called with 1 and 2, the name reads 2 while element 0 is 1, so reading the
        // parameter in place of the element would give the wrong value.
        for (size_t later = index + 1; later < parameterNames.size(); later++) {
            if (parameterNames[index] == parameterNames[later])
                return false;
        }
    }
    return true;
}

// Looks for a name used by an inner function among the names visible from `blockIndex`, a block of
// this code, and takes the one it finds off the stack. On success `declaringBlock` holds the
// block's index, or -1 for a function-level name; on failure it is left untouched, and
// resolveUsedName goes on with the next code outward.
bool CodeBlockInfo::markIdentifierCaptured(
    uint16_t blockIndex, AtomicString name, bool fromParameters, bool assigned, int32_t& declaringBlock)
{
    // A parameter expression's function sees none of the body's lexical names.
    for (CodeBlockBlock* block = fromParameters ? nullptr : findBlock(blockIndex); block;
         block = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : findBlock(block->parentBlockIndex)) {
        for (CodeBlockIdentifier& identifier : block->identifiers) {
            if (identifier.name == name) {
                identifier.needToAllocateOnStack = false;
                // Once one inner function may assign the name, later captures that only read it
                // must not clear the mark.
                identifier.isAssignedByInnerCode = identifier.isAssignedByInnerCode || assigned;
                declaringBlock = block->blockIndex;
                return true;
            }
        }
    }
    // No block declares it, so the function-level names come next. In function f(g = () => x) {
    // var x; } the arrow's x must not reach the var: the test below refuses it and the search goes
    // on outside f.
    int64_t index = findVarName(name);
    if (index < 0)
        return false;
    // From the parameters only parameters (and arguments) are visible.
    if ((fromParameters || blockIndex < functionBodyBlockIndex) && !identifiers[index].isParameter
        && (name != context->staticStrings().arguments || isArrowFunctionExpression))
        return false;
    identifiers[index].needToAllocateOnStack = false;
    identifiers[index].isAssignedByInnerCode = identifiers[index].isAssignedByInnerCode || assigned;
    declaringBlock = -1;
    return true;
}

// Takes environments off the stack from the given block outward, through each enclosing code block
// up to and including `stop`. For an arrow inside another arrow that uses the arguments of f, this
// covers both arrows and f.
void CodeBlockInfo::markHeapAllocatedBlocks(uint16_t blockIndex, CodeBlockInfo* stop)
{
    CodeBlockInfo* codeBlock = this;
    while (codeBlock) {
        for (CodeBlockBlock* block = codeBlock->findBlock(blockIndex); block && block->canAllocateEnvironmentOnStack;
             block = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : codeBlock->findBlock(block->parentBlockIndex))
            block->canAllocateEnvironmentOnStack = false;
        codeBlock->canAllocateEnvironmentOnStack = false;
        if (codeBlock == stop)
            break;
        // Block indexes are counted per code block, so on the way out the walk switches to the
        // block that holds the inner function.
        blockIndex = codeBlock->parentBlockIndex;
        codeBlock = codeBlock->parent;
    }
}

// Numbers the names of one block and then of the blocks inside it, and raises `maximum` to the
// highest register count reached. If block 0 holds a and b in registers 0 and 1, two sibling
// blocks with one name each both use register 2, and the maximum is 3, not 4.
void CodeBlockInfo::computeBlockVariables(uint16_t blockIndex, int64_t firstRegister, int64_t& maximum)
{
    CodeBlockBlock* block = findBlock(blockIndex);
    int64_t next = firstRegister;
    if (block) {
        // Heap slots start again at 0 in each block, since each block with such names has an
        // environment of its own.
        int64_t heapSlot = 0;
        for (CodeBlockIdentifier& identifier : block->identifiers) {
            if (canAllocateVariablesOnStack && identifier.needToAllocateOnStack) {
                identifier.index = static_cast<int32_t>(next++);
                if (next > maximum)
                    maximum = next;
            } else {
                // The name may still carry its wish for a register although the whole code block
                // was denied them. The flag has to agree with the kind of index given, because
                // lookupName reads both.
                identifier.needToAllocateOnStack = false;
                identifier.index = static_cast<int32_t>(heapSlot++);
                block->canAllocateEnvironmentOnStack = false;
            }
        }
        // Without a heap name no environment is made at run time, and lookupName does not count
        // one for this block.
        block->shouldAllocateEnvironment = heapSlot > 0;
    }
    // Sibling blocks reuse the registers after their parent's.
    for (const CodeBlockBlock& child : blocks) {
        // The second test keeps a block that names itself as its parent from recursing without
        // end.
        if (child.parentBlockIndex == blockIndex && child.blockIndex != blockIndex)
            computeBlockVariables(child.blockIndex, next, maximum);
    }
}

// Gives the names their final places. It must run after all uses in the tree were resolved, and it
// can run again when flags have changed, as reanalyseForRunTimeScopes does.
void CodeBlockInfo::computeVariables()
{
    // Inner code that looks names up at run time can only find them in an environment, so a code
    // block around such code gives up its registers, even if its own names are all plain.
    if (isEvalCode || hasDescendantWithNonIndexedStorage || !canUseIndexedVariableStorage || inWith) {
        canAllocateVariablesOnStack = false;
        canAllocateEnvironmentOnStack = false;
    } else {
        canAllocateVariablesOnStack = true;
    }
    // A named function expression cannot assign its own name.
    if (isFunctionExpression && !functionName.string()->isEmpty()) {
        // An entry marked isExplicitVar is an ordinary variable that happens to share the
        // function's name, and stays assignable.
        int64_t index = findVarName(functionName);
        if (index >= 0 && !identifiers[index].isExplicitVar)
            identifiers[index].isMutable = false;
    }

    if (parent && canUseIndexedVariableStorage) {
        // Register 1 is set aside for the function's own name, so the other names count from 2
        // even when that one is unused. For f(a, b) with b captured by an inner function, a gets
        // register 2 and b heap slot 0, which makes a register count of 3 and a heap count of 1.
        int64_t nextRegister = 2;
        int64_t heapSlot = 0;
        for (CodeBlockIdentifier& identifier : identifiers) {
            bool isOwnName = identifier.name == functionName && !functionName.string()->isEmpty();
            if (!canAllocateVariablesOnStack)
                identifier.needToAllocateOnStack = false;
            if (isOwnName) {
                isFunctionNameExplicitlyDeclared = identifier.isExplicitVar;
                if (identifier.needToAllocateOnStack) {
                    identifier.index = 1;
                } else {
                    identifier.index = static_cast<int32_t>(heapSlot++);
                    isFunctionNameSaveOnHeap = true;
                }
            } else if (identifier.needToAllocateOnStack) {
                identifier.index = static_cast<int32_t>(nextRegister++);
            } else {
                identifier.index = static_cast<int32_t>(heapSlot++);
            }
        }
        identifierOnStackCount = clampedRegisterCount(nextRegister);
        identifierOnHeapCount = static_cast<int32_t>(heapSlot);
        int64_t maximum = 0;
        // Block registers are numbered from 0 here and placed after the function-level ones by
        // lookupName, which adds identifierOnStackCount.
        computeBlockVariables(0, 0, maximum);
        lexicalBlockStackAllocatedIdentifierMaximumDepth = clampedRegisterCount(maximum);
        return;
    }

    // Eval code inside a function means that function's arguments object.
    if (isEvalCodeInFunction) {
        int64_t index = findVarName(context->staticStrings().arguments);
        if (index >= 0) {
            identifiers.removeAt(static_cast<size_t>(index));
            if (DeclaredNameIndexMap* map = m_rare ? m_rare->identifierIndex : nullptr) {
                // Removing an entry moves each later name down by one, so the positions in the map
                // are rebuilt as a whole.
                map->clear();
                for (size_t i = 0; i < identifiers.size(); i++)
                    map->insert({ identifiers[i].name.string(), i });
            }
        }
    }
    // Names found by name at run time, or in the program's global scope.
    for (size_t i = 0; i < identifiers.size(); i++) {
        // The index is simply the position in the list; no name on this path gets a register.
        identifiers[i].needToAllocateOnStack = false;
        identifiers[i].index = static_cast<int32_t>(i);
        if (identifiers[i].name == functionName && parent) {
            isFunctionNameSaveOnHeap = true;
            isFunctionNameExplicitlyDeclared = identifiers[i].isExplicitVar;
        }
    }
    identifierOnStackCount = parent ? 2 : 1;
    identifierOnHeapCount = static_cast<int32_t>(identifiers.size());
    // Functions with indexed storage have returned above, so this is a program. Its inner blocks
    // can still use registers although its function-level names do not.
    if (canUseIndexedVariableStorage) {
        int64_t maximum = 0;
        computeBlockVariables(0, 0, maximum);
        lexicalBlockStackAllocatedIdentifierMaximumDepth = clampedRegisterCount(maximum);
    } else {
        // With names found at run time an index has no meaning, so it is -1, and a block needs an
        // environment as soon as it declares anything.
        for (CodeBlockBlock& block : blocks) {
            block.canAllocateEnvironmentOnStack = false;
            block.shouldAllocateEnvironment = !block.identifiers.empty();
            for (CodeBlockIdentifier& identifier : block.identifiers) {
                identifier.needToAllocateOnStack = false;
                identifier.index = -1;
            }
        }
    }
    if (!parent) {
        if (CodeBlockBlock* top = findBlock(0)) {
            // A module's lexical names follow its function-level ones in the same environment:
            // after three vars they take slots 3, 4 and so on. This replaces the indexes computed
            // for the block above.
            int64_t slot = identifierOnHeapCount;
            for (CodeBlockIdentifier& identifier : top->identifiers) {
                identifier.needToAllocateOnStack = false;
                // The module environment holds its lexical names too; a
                // script's are global and found by name.
                identifier.index = isModule ? static_cast<int32_t>(slot++) : -1;
            }
            // These names live with the program's own scope, so entering the top block must not
            // make another environment.
            top->shouldAllocateEnvironment = false;
        }
    }
}

// Switches this code block and all code inside it to names found at run time, after it may already
// have been compiled.
void CodeBlockInfo::reanalyseForRunTimeScopes()
{
    // A tree, so a plain work list visits each code block once, without
    // native recursion however deep the functions nest.
    std::vector<CodeBlockInfo*> pending { this };
    while (!pending.empty()) {
        CodeBlockInfo* codeBlock = pending.back();
        pending.pop_back();
        // These two flags send computeVariables down its by-name path whatever the children look
        // like, so the order of the visits does not matter.
        codeBlock->inWith = true;
        codeBlock->canUseIndexedVariableStorage = false;
        codeBlock->computeVariables();
        // Compiled code rests on the registers and slots that were just given up, so it has to be
        // made again.
        codeBlock->compiled = nullptr;
        codeBlock->plainCallBlock = nullptr;
        codeBlock->takeCodeReadInFull();
        for (CodeBlockInfo* child : codeBlock->children)
            pending.push_back(child);
    }
    hasDescendantWithNonIndexedStorage = true;
}

// Resolves a name used in block `blockIndex` to a register, or to a slot and the number of
// environments to go up to reach it. A default result means either that nothing around declares
// the name or that run-time names lie on the way. `functionLevel` and `owner` are written for a
// function-level name alone, so callers must preset them.
CodeBlockNameLookup CodeBlockInfo::lookupName(AtomicString name, uint16_t blockIndex,
    const CodeBlockIdentifier** functionLevel, const CodeBlockInfo** owner) const
{
    CodeBlockNameLookup result;
    AtomicString arguments = context->staticStrings().arguments;
    size_t count = 0;
    // Whether the walk came from a function made by this code's parameter list.
    bool fromParameters = false;
    for (const CodeBlockInfo* codeBlock = this; codeBlock; codeBlock = codeBlock->parent) {
        // This code may gain a name at run time that hides one further out, so even a declaration
        // found beyond it would prove nothing.
        if (!codeBlock->canUseIndexedVariableStorage)
            return CodeBlockNameLookup();
        // The function-level names of a classic script are properties of the global object and
        // have no slot to answer with, so they are passed over below.
        bool isClassicProgram = !codeBlock->parent && !codeBlock->isModule;
        for (const CodeBlockBlock* block = codeBlock->findBlock(blockIndex); block;
             block = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : codeBlock->findBlock(block->parentBlockIndex)) {
            for (const CodeBlockIdentifier& identifier : block->identifiers) {
                // A function made in the parameter list cannot see the body's lexical names, but
                // the loop still runs on to count environments.
                if (identifier.name != name || fromParameters)
                    continue;
                result.found = true;
                result.isStack = identifier.needToAllocateOnStack;
                result.isMutable = identifier.isMutable;
                result.blockIndex = block->blockIndex;
                result.upperEnvironmentCount = count;
                // The register base is that of the starting code, which is enough: a name used by
                // inner code was taken off the stack when the tree was built. With a count of 3,
                // block index 1 is register 4.
                result.index = identifier.needToAllocateOnStack ? identifier.index + identifierOnStackCount : identifier.index;
                result.isGlobalLexical = isClassicProgram && block->parentBlockIndex == noLexicalBlockIndex;
                return result;
            }
            if (block->shouldAllocateEnvironment)
                count++;
        }
        if (!isClassicProgram) {
            int64_t index = codeBlock->findVarName(name);
            if (index >= 0) {
                const CodeBlockIdentifier& identifier = codeBlock->identifiers[index];
                // From the parameters only parameters, the function's own
                // name and `arguments` are visible.
                // An arrow has no arguments of its own: a body var of that
                // name is not seen from the parameters.
                bool isVisible = (!fromParameters && blockIndex >= codeBlock->functionBodyBlockIndex)
                    || identifier.isParameter || name == codeBlock->functionName
                    || (name == arguments && !codeBlock->isArrowFunctionExpression);
                if (isVisible) {
                    result.found = true;
                    result.isStack = identifier.needToAllocateOnStack;
                    result.isMutable = identifier.isMutable;
                    result.upperEnvironmentCount = count;
                    result.index = identifier.index;
                    if (functionLevel)
                        *functionLevel = &identifier;
                    if (owner)
                        *owner = codeBlock;
                    return result;
                }
            }
        }
        // The starting code's own environment is counted in any case, an enclosing one only if it
        // is on the heap. From a block with an environment in g, a name of the heap environment of
        // f around g is 2 up: one for the block and one for g.
        if (codeBlock == this || !codeBlock->canAllocateEnvironmentOnStack)
            count++;
        blockIndex = codeBlock->parentBlockIndex;
        fromParameters = codeBlock->inParentParameters;
    }
    return result;
}

// True for a declaration standing directly in the body block of its parent, not in a nested block.
// Such a function exists from the start of the body, before its own statement is reached.
bool CodeBlockInfo::isInstantiatedByEnclosingCode() const
{
    return isFunctionDeclaration && parent && parentBlockIndex == parent->functionBodyBlockIndex;
}

bool CodeBlockInfo::isInstantiatedAfterParameters() const
{
    return isInstantiatedByEnclosingCode() && parent->hasNonSimpleParameterList;
}

// Whether a function declared in a nested block of sloppy code also sets a var of its name in the
// function around it, as web-compatible scripts expect.
bool CodeBlockInfo::isVarScopedBlockFunction() const
{
    if (!isFunctionDeclaration || !parent || parent->isStrict || isGenerator || isAsync
        || parentBlockIndex == parent->functionBodyBlockIndex)
        return false;
    // A parameter of the same name keeps its value, so the block's function must not overwrite it.
    for (AtomicString name : parent->parameterNames) {
        if (name == functionName)
            return false;
    }
    // A function that has an arguments object keeps it.
    if (parent->usesArgumentsObject && functionName == context->staticStrings().arguments)
        return false;
    // A var of this name would clash with a lexical name of an enclosing
    // block. A catch clause's parameter clashes only when it is a pattern:
    // the parser then declares no var of the name.
    const CodeBlockBlock* declaring = parent->findBlock(parentBlockIndex);
    // Starts one block further out than the declaration, whose own block holds the function's name
    // and would match at once. In { let f; { function f() {} } } the outer f is found, and no var
    // is set.
    for (const CodeBlockBlock* block = declaring && declaring->parentBlockIndex != noLexicalBlockIndex
             ? parent->findBlock(declaring->parentBlockIndex)
             : nullptr;
         block; block = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : parent->findBlock(block->parentBlockIndex)) {
        if (block->isCatchBlock)
            continue;
        for (const CodeBlockIdentifier& identifier : block->identifiers) {
            if (identifier.name == functionName)
                return false;
        }
    }
    // Last, the parser must have declared the var; without it there is nothing to write to.
    return parent->findVarName(functionName) >= 0;
}

// The binding for the function's own name can be left out when no code uses it and none could find
// it at run time.
bool CodeBlockInfo::ownNameNeedsRecord() const
{
    return isFunctionNameUsedWithin || isFunctionNameSaveOnHeap || !canUseIndexedVariableStorage || hasEval || hasWith
        || inWith || hasDescendantWithNonIndexedStorage;
}

bool CodeBlockInfo::bodyRecordHoldsTopLexicalNames() const
{
    return hasNonSimpleParameterList && hasEval;
}

// Lists the names for which the body needs bindings apart from the parameters', or answers null
// when there are none. It looks at the inner functions, so it must not be called before the tree
// is complete: the first answer is kept.
CodeBlockBlock* CodeBlockInfo::bodyParameterCopies()
{
    // A null list can also be a finished answer, so a separate flag tells whether the work was
    // done.
    if (m_bodyParameterCopiesKnown)
        return m_rare ? m_rare->bodyParameterCopies : nullptr;
    m_bodyParameterCopiesKnown = true;
    if (!hasNonSimpleParameterList)
        return nullptr;
    std::vector<CodeBlockIdentifier> names;
    AtomicString arguments = context->staticStrings().arguments;
    // A name that a function declared at the body's top level takes is left out of the var names
    // gathered below.
    auto isFunctionName = [&](AtomicString name) {
        for (CodeBlockInfo* child : children) {
            if (child->isInstantiatedByEnclosingCode() && child->functionName == name)
                return true;
        }
        return false;
    };
    for (const CodeBlockIdentifier& identifier : identifiers) {
        // In function f(a, g = () => a) { var a; a = 2; } the arrow goes on reading the parameter
        // while the body changes its own a, so a needs a second binding.
        if (identifier.isParameter && identifier.isRedeclaredParameter) {
            names.push_back(identifier);
        } else if (!identifier.isParameter && identifier.isVarDeclaration && (hasEval || identifier.name == arguments)
            && !isFunctionName(identifier.name)) {
            names.push_back(identifier);
            names.back().isRedeclaredParameter = true;
        }
    }
    if (bodyRecordHoldsTopLexicalNames()) {
        CodeBlockBlock* top = findBlock(functionBodyBlockIndex);
        for (size_t index = 0; top && index < top->identifiers.size(); index++) {
            // The body's lexical names share the record; a cleared isRedeclaredParameter tells
            // them from the parameters and vars gathered above, which have it set.
            names.push_back(top->identifiers[index]);
            names.back().isRedeclaredParameter = false;
        }
    }
    if (names.empty())
        return nullptr;
    auto* copies = new (GC_MALLOC(sizeof(CodeBlockBlock))) CodeBlockBlock();
    // The record is kept apart from `blocks`, so findBlock never returns it although it carries
    // the body block's index.
    copies->blockIndex = functionBodyBlockIndex;
    copies->parentBlockIndex = functionBodyBlockIndex;
    copies->isCatchBlock = false;
    copies->isSwitchBlock = false;
    copies->canAllocateEnvironmentOnStack = false;
    copies->shouldAllocateEnvironment = true;
    for (const CodeBlockIdentifier& identifier : names) {
        CodeBlockIdentifier copy = identifier;
        // A copy is a binding of the body: no longer a parameter, never in a register, and found
        // by name through its index of -1.
        copy.isParameter = false;
        copy.needToAllocateOnStack = false;
        copy.index = -1;
        copies->identifiers.append(copy);
    }
    ensureRareData()->bodyParameterCopies = copies;
    return copies;
}

// Answers the derived class constructor whose `this` this code shares, or null. Arrows and eval
// code are looked through; the first other kind of code decides.
const CodeBlockInfo* CodeBlockInfo::derivedClassConstructor() const
{
    if (isDerivedClassConstructor)
        return this;
    // An ordinary function has its own `this`. Field initializers and static blocks are stored as
    // arrows but have their own too, so they end the search here.
    if (!isEvalCode && (!isArrowFunctionExpression || isClassFieldInitializer || isClassStaticBlock))
        return nullptr;
    // An arrow runs in the constructor around it: past arrows and eval code.
    for (const CodeBlockInfo* codeBlock = parent; codeBlock; codeBlock = codeBlock->parent) {
        bool passes = codeBlock->isEvalCode
            || (codeBlock->isArrowFunctionExpression && !codeBlock->isClassFieldInitializer && !codeBlock->isClassStaticBlock);
        if (!passes)
            return codeBlock->isDerivedClassConstructor ? codeBlock : nullptr;
    }
    return nullptr;
}

// The tree ----------------------------------------------------------------------------------

namespace {

// Programs, arrows and eval code have no arguments object of their own, so a use inside them
// belongs to code further out.
bool isArgumentsOwner(const CodeBlockInfo* codeBlock)
{
    return codeBlock->parent && !codeBlock->isArrowFunctionExpression && !codeBlock->isEvalCode;
}

bool hasParameterNamed(const CodeBlockInfo* codeBlock, AtomicString name)
{
    for (AtomicString parameter : codeBlock->parameterNames) {
        if (parameter == name)
            return true;
    }
    return false;
}

// Records the effect of one used name on the code around it: which function must provide
// arguments, and which declaration must leave the stack because an inner function uses it. It
// changes records further out, so those must already exist; a name that stays within its own code
// changes no storage.
void resolveUsedName(CodeBlockInfo* codeBlock, LexicalBlockRecord* record, AtomicString name, bool assigned)
{
    AtomicString arguments = codeBlock->context->staticStrings().arguments;
    // Nearer declarations of the same name are not looked at, so the mark may also be set on a
    // function whose name is hidden here. That costs a binding but never loses one.
    for (CodeBlockInfo* around = codeBlock; around; around = around->parent) {
        if (name == around->functionName)
            around->isFunctionNameUsedWithin = true;
    }
    if (name == arguments) {
        // Walks out past arrows to the function whose arguments object is meant. A parameter
        // called arguments on the way makes it an ordinary name.
        CodeBlockInfo* owner = codeBlock;
        bool isPlainName = false;
        while (owner && !isArgumentsOwner(owner)) {
            if (hasParameterNamed(owner, name))
                isPlainName = true;
            // Eval code finds the caller's arguments by name; the caller's
            // records are not changed.
            owner = owner->isEvalCode ? nullptr : owner->parent;
        }
        if (owner && hasParameterNamed(owner, name))
            isPlainName = true;
        // If there is no such function, or a parameter has the name, the ordinary search below
        // handles it.
        if (owner && !isPlainName) {
            owner->captureArguments(owner == codeBlock);
            if (owner != codeBlock) {
                // The arrows in between pass the object through, so they are marked as users, and
                // the environments from the using block up to the owner must be on the heap for
                // the arrow to reach them later.
                for (CodeBlockInfo* between = codeBlock; between != owner; between = between->parent)
                    between->usesArgumentsObject = true;
                codeBlock->markHeapAllocatedBlocks(record->blockIndex, owner);
            }
            return;
        }
    }
    // Such code finds its names at run time. buildTree has already marked the code around it,
    // which makes computeVariables move all those names off the stack, so no single name needs
    // marking.
    if (!codeBlock->canUseIndexedVariableStorage)
        return;
    // Declared in this code: the using block or a block around it, or the function itself.
    for (CodeBlockBlock* block = codeBlock->findBlock(record->blockIndex); block;
         block = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : codeBlock->findBlock(block->parentBlockIndex)) {
        for (const CodeBlockIdentifier& identifier : block->identifiers) {
            if (identifier.name == name)
                return;
        }
    }
    // A use in the parameters sees a function-level name only if that is a parameter; a body var
    // of the name leaves the search to go on outside.
    int64_t index = codeBlock->findVarName(name);
    if (index >= 0 && (record->blockIndex >= codeBlock->functionBodyBlockIndex || codeBlock->identifiers[index].isParameter))
        return;
    // Declared around it: the declaring code keeps that name off the stack.
    uint16_t blockIndex = codeBlock->parentBlockIndex;
    // Stays true while the code passed on the way out has fixed slots.
    bool fromParameters = codeBlock->inParentParameters;
    bool allIndexed = true;
    for (CodeBlockInfo* outer = codeBlock->parent; outer && !codeBlock->isEvalCode; blockIndex = outer->parentBlockIndex,
                      fromParameters = outer->inParentParameters, outer = outer->isEvalCode ? nullptr : outer->parent) {
        int32_t declaringBlock = -1;
        if (outer->markIdentifierCaptured(blockIndex, name, fromParameters, assigned, declaringBlock)) {
            // A program's environment needs no mark. Where code without fixed slots lies in
            // between, buildTree has marked this code already and computeVariables clears the
            // flag. For a name in a nested block the block, those around it and the function are
            // marked; for a function-level name the function alone.
            if (outer->parent && allIndexed) {
                if (declaringBlock >= 0)
                    outer->markHeapAllocatedBlocks(static_cast<uint16_t>(declaringBlock), outer);
                else
                    outer->canAllocateEnvironmentOnStack = false;
            }
            return;
        }
        allIndexed = allIndexed && outer->canUseIndexedVariableStorage;
    }
}

// Arrows read `this`, `super` and `new.target` of the function around them,
// whose environment must then outlive its frame.
// Arrows pass them on; class field initializers and static blocks have their own.
bool passesBindingsOn(const CodeBlockInfo* codeBlock)
{
    return codeBlock->isArrowFunctionExpression && !codeBlock->isClassFieldInitializer && !codeBlock->isClassStaticBlock;
}

// Applies the uses of `this`, `super` and `new.target` to the function that holds the binding,
// passing over arrows.
void markEnclosingBindingsUsed(CodeBlockInfo* codeBlock, ScopeRecord* scope)
{
    if (passesBindingsOn(codeBlock) && scope->usesThis) {
        for (CodeBlockInfo* outer = codeBlock->parent; outer; outer = outer->parent) {
            if (passesBindingsOn(outer))
                continue;
            // In a derived constructor `this` is filled in by super(), possibly after the arrow
            // was made, so the arrow must reach the live binding. For other functions nothing is
            // marked.
            if (outer->isDerivedClassConstructor)
                outer->canAllocateEnvironmentOnStack = false;
            break;
        }
    }
    if (scope->usesSuperOrNewTarget) {
        // Unlike the walk for `this`, this one starts at the code itself, so a method that uses
        // super directly is marked too.
        for (CodeBlockInfo* outer = codeBlock; outer; outer = outer->parent) {
            if (passesBindingsOn(outer))
                continue;
            outer->canAllocateEnvironmentOnStack = false;
            break;
        }
    }
}

// Whether the code declares a binding named `arguments` anywhere: a var,
// a function, a parameter or a block's lexical name.
bool declaresArguments(const ScopeRecord* scope, AtomicString arguments)
{
    if (scope->findDeclaredName(arguments) != SIZE_MAX)
        return true;
    for (size_t position = 0; position < scope->blockCount(); position++) {
        if (scope->blockAt(position)->hasLexicallyDeclaredName(arguments))
            return true;
    }
    return false;
}

// Makes the record for one scope, applies its uses to the code around it, then does the same for
// each inner scope. The parent is complete in its names before a child is built, which lets the
// child's uses be resolved at once. The new record is not added to `parent`; the caller does that
// where it is wanted.
CodeBlockInfo* buildTree(Context* context, ScopeRecord* scope, CodeBlockInfo* parent, bool isEvalCode, bool isModule)
{
    CodeBlockInfo* codeBlock = new CodeBlockInfo(scope, parent, isEvalCode, isModule);
    // Must come before any name is resolved, since the lookups compare with the static strings of
    // the context.
    codeBlock->context = context;
    // Also needed before the names are resolved: captureArguments reads it on the first use of
    // arguments. Any inner function or any declaration of that name rules it out.
    codeBlock->readsArgumentsOnlyInPlace = scope->readsArgumentsOnlyInPlace() && !scope->firstChild
        && !declaresArguments(scope, context->staticStrings().arguments);
    // Done before the names are resolved, because resolveUsedName skips code without fixed slots
    // and relies on the code around it being marked here.
    if (!codeBlock->canUseIndexedVariableStorage) {
        // Up to the top of the new tree (an eval's caller keeps its records).
        for (CodeBlockInfo* block = codeBlock; block; block = block->isEvalCode ? nullptr : block->parent)
            block->hasDescendantWithNonIndexedStorage = true;
    }
    markEnclosingBindingsUsed(codeBlock, scope);
    for (size_t i = 0; i < scope->blockCount(); i++) {
        LexicalBlockRecord* record = scope->blockAt(i);
        for (AtomicString name : record->usedNames)
            resolveUsedName(codeBlock, record, name, scope->mayAssign(name));
    }
    // Kept for the script's life: exactly as many slots as children.
    size_t childCount = 0;
    for (ScopeRecord* child = scope->firstChild; child; child = child->nextSibling)
        childCount++;
    codeBlock->children.reserve(childCount);
    for (ScopeRecord* child = scope->firstChild; child; child = child->nextSibling)
        codeBlock->children.append(buildTree(context, child, codeBlock, false, isModule));
    return codeBlock;
}

// Runs the numbering pass over a finished tree and refuses code that needs more registers or slots
// than the limit. For direct eval it starts at the eval code, so the caller's numbering stays as
// it is.
void computeRecursively(CodeBlockInfo* codeBlock)
{
    for (CodeBlockInfo* child : codeBlock->children)
        computeRecursively(child);
    codeBlock->computeVariables();
    // The top-level names of a classic script are properties of the global
    // object, not slots: they have no limit.
    bool namesAreGlobal = codeBlock->isProgram() && !codeBlock->isModule && !codeBlock->isEvalCode;
    if (codeBlock->identifierOnStackCount > CodeBlockInfo::registerLimit
        || (codeBlock->identifierOnHeapCount > CodeBlockInfo::registerLimit && !namesAreGlobal)
        || codeBlock->lexicalBlockStackAllocatedIdentifierMaximumDepth > CodeBlockInfo::registerLimit)
        throwLimitError(codeBlock);
}

// Writes one line for a code block, one for each block worth showing, then the inner functions
// indented by two more spaces. A line may read: function f stack-env registers=3 heap=0 [10,40)
// a:r2.
void dumpInto(std::string& text, const CodeBlockInfo* codeBlock, int depth)
{
    text += std::string(depth * 2, ' ');
    text += codeBlock->parent ? "function" : "program";
    if (!codeBlock->nameValue().string()->isEmpty())
        text += ' ' + codeBlock->nameValue().string()->toUTF8StdString();
    if (codeBlock->isArrowFunctionExpression)
        text += " arrow";
    if (codeBlock->isGenerator)
        text += " generator";
    if (codeBlock->isAsync)
        text += " async";
    if (codeBlock->isStrict)
        text += " strict";
    if (codeBlock->usesArgumentsObject)
        text += " arguments";
    text += codeBlock->canAllocateEnvironmentOnStack ? " stack-env" : " heap-env";
    text += " registers=" + std::to_string(codeBlock->identifierOnStackCount);
    text += " heap=" + std::to_string(codeBlock->identifierOnHeapCount);
    text += " [" + std::to_string(codeBlock->startIndex) + "," + std::to_string(codeBlock->endIndex) + ")";
    // An index below 0 prints as byname, otherwise r or h with the number. For names in blocks the
    // register is the block-relative one, before the function's own registers are added.
    auto name = [&](const CodeBlockIdentifier& identifier) {
        text += ' ' + identifier.name.string()->toUTF8StdString() + ':';
        text += identifier.index < 0 ? std::string("byname")
                                     : (identifier.needToAllocateOnStack ? "r" : "h") + std::to_string(identifier.index);
    };
    for (const CodeBlockIdentifier& identifier : codeBlock->identifiers)
        name(identifier);
    text += '\n';
    for (const CodeBlockBlock& entry : codeBlock->blocks) {
        const CodeBlockBlock* block = &entry;
        // Blocks without names are left out, except catch clauses, which are shown even when
        // empty.
        if (block->identifiers.empty() && !block->isCatchBlock)
            continue;
        text += std::string(depth * 2 + 2, ' ') + "block " + std::to_string(block->blockIndex);
        text += block->canAllocateEnvironmentOnStack ? " stack-env" : " heap-env";
        for (const CodeBlockIdentifier& identifier : block->identifiers)
            name(identifier);
        text += '\n';
    }
    for (const CodeBlockInfo* child : codeBlock->children)
        dumpInto(text, child, depth + 1);
}

} // namespace

// For code without a caller's record: scripts, modules and eval code that runs in the global
// scope. The two passes must run in this order.
CodeBlockInfo* buildCodeBlockTree(Context* context, ScopeRecord* scope, bool isEvalCode, bool isModule)
{
    CodeBlockInfo* top = buildTree(context, scope, nullptr, isEvalCode, isModule);
    computeRecursively(top);
    return top;
}

std::string dumpCodeBlockTree(const CodeBlockInfo* codeBlock)
{
    std::string text;
    dumpInto(text, codeBlock, 0);
    return text;
}

CodeBlockParseResult parseScriptCodeBlocks(Context* context, String* source, bool isModule, bool strict)
{
    ScriptParseOptions options;
    options.isModule = isModule;
    options.strict = strict;
    return parseScriptCodeBlocks(context, source, options);
}

namespace {

// Parses a program with the permissions `options` give: those of a direct
// eval's caller, with the private names of the classes around it.
Node* parseWithOptions(esprima::Parser& parser, const ScriptParseOptions& options)
{
    CodeBlockInfo* parent = options.parent;
    // Direct eval code may do what its caller may do.
    esprima::ParserContext* top = parser.parserContext;
    top->allowSuperCall = options.allowSuperCall || (parent && parent->allowSuperCall);
    top->allowSuperProperty = options.allowSuperProperty || (parent && parent->allowSuperProperty);
    top->allowNewTarget = options.allowNewTarget;
    top->inWith = options.inWithStatement || (parent && parent->inWith);
    parser.allowArgumentsAtTop = !parent || parent->allowArguments;
    parser.isDynamicFunction = options.isDynamicFunction;
    // The private names of the classes around the caller, innermost last.
    std::vector<GCVector<AtomicString>*> classNames;
    // Goes outward through the code around the caller. Several functions of one class share one
    // list, so a list equal to the one just taken is not added again.
    for (CodeBlockInfo* block = parent; block; block = block->parent) {
        GCVector<AtomicString>* names = block->classPrivateNames();
        if (names && (classNames.empty() || classNames.back() != names))
            classNames.push_back(names);
    }
    PrivateNameContext* privateNames = nullptr;
    // The walk met the inner class first, so the list is read backwards to make the outer context
    // before its child. For class B inside class A the list is B, A; the context of A is made,
    // then that of B under it, and parsing starts in B.
    for (auto names = classNames.rbegin(); names != classNames.rend(); ++names) {
        auto* inner
            = new (parser.allocator.allocate(sizeof(PrivateNameContext))) PrivateNameContext();
        for (AtomicString name : **names)
            inner->declaredNames.append(name);
        if (privateNames)
            privateNames->appendChild(inner);
        privateNames = inner;
    }
    parser.currentPrivateNameContext = privateNames;
    NodeGenerator builder(parser.allocator);
    Node* program = parser.parseProgram(builder);
    // Uses in the eval code are checked against the enclosing classes.
    if (privateNames)
        parser.validatePrivateNames(privateNames);
    return program;
}

} // namespace

// Parses a program and builds its tree, within `options.parent` for direct eval. The program node
// in the result lies in the arena and is gone after the next reset. Errors pass through to the
// caller, who also looks after the arena and the collector.
ParsedProgram parseProgramCodeBlocks(
    Context* context, String* source, const ScriptParseOptions& options)
{
    ParsedProgram result;
    CodeBlockInfo* parent = options.parent;
    esprima::Parser parser(context, source, options.isModule, options.strict);
    Node* program = parseWithOptions(parser, options);
    esprima::ParserContext* top = parser.parserContext;
    ScopeRecord* scope = static_cast<ProgramNode*>(program)->scope;
    if (parent) {
        // Direct eval code stands in for code of its caller, so its scope takes over the caller's
        // kind and permissions before the record is made from it. Eval and with are added to its
        // own, as either is enough to make names dynamic.
        scope->hasEval |= parent->hasEval;
        scope->hasWith |= parent->hasWith;
        scope->isClassConstructor = parent->isClassConstructor;
        scope->isDerivedClassConstructor = parent->isDerivedClassConstructor;
        scope->isClassMethod = parent->isClassMethod;
        scope->isClassStaticMethod = parent->isClassStaticMethod;
        scope->isClassFieldInitializer = parent->isClassFieldInitializer;
        scope->allowSuperCall = top->allowSuperCall;
        scope->allowSuperProperty = top->allowSuperProperty;
        scope->allowArguments = parser.allowArgumentsAtTop;
        scope->inWith = top->inWith;
        // The new tree points to the caller's code block but is not entered among its children, so
        // later walks over the caller's tree do not meet it.
        CodeBlockInfo* codeBlock = buildTree(context, scope, parent, options.isEvalMode, false);
        // Must be set before the numbering, where computeVariables drops the eval code's own
        // arguments entry on account of it.
        codeBlock->isEvalCodeInFunction = options.isEvalCodeInFunction;
        codeBlock->allowNewTarget = top->allowNewTarget;
        computeRecursively(codeBlock);
        result.codeBlock = codeBlock;
    } else {
        result.codeBlock = buildCodeBlockTree(context, scope, options.isEvalMode, options.isModule);
    }
    result.program = program;
    result.moduleData = parser.moduleData;
    return result;
}

// Parses for the code block tree alone and reports a syntax error in the result instead of
// throwing it; codeBlock is then left at its default.
CodeBlockParseResult parseScriptCodeBlocks(
    Context* context, String* source, const ScriptParseOptions& options)
{
    CodeBlockParseResult result;
    // The collector does not scan the arena, so it must not run while syntax nodes and scope
    // records there may hold the only pointers to collected objects.
    GC_disable();
    try {
        result.codeBlock = parseProgramCodeBlocks(context, source, options).codeBlock;
    } catch (esprima::Error* error) {
        // Code and message are taken over before the error is released.
        result.errorCode = error->errorCode;
        result.errorMessage = error->message;
        esprima::Error::release(error);
    }
    // The tree holds its own copies in the collected heap by now. The program node dies here,
    // which is why just the code block was taken from the result.
    ThreadLocal::astAllocator().reset();
    GC_enable();
    return result;
}

// Parses a program once more for its syntax tree, without building code blocks. The options are
// read back from the record, so that the parser starts with the same mode and permissions as the
// record describes. The nodes are in the arena, and resetting it is left to the caller.
Node* parseProgramAgain(Context* context, String* source, CodeBlockInfo* codeBlock)
{
    ScriptParseOptions options;
    options.isModule = codeBlock->isModule;
    options.isEvalMode = codeBlock->isEvalCode;
    options.isEvalCodeInFunction = codeBlock->isEvalCodeInFunction;
    options.inWithStatement = codeBlock->inWith;
    options.strict = codeBlock->isStrict;
    options.allowSuperCall = codeBlock->allowSuperCall;
    options.allowSuperProperty = codeBlock->allowSuperProperty;
    options.allowNewTarget = codeBlock->allowNewTarget;
    options.parent = codeBlock->parent;
    options.isDynamicFunction = codeBlock->isDynamicFunctionSource;
    esprima::Parser parser(context, source, options.isModule, options.strict);
    return parseWithOptions(parser, options);
}

// Parses one function again from its parameters to its end, using the record for what the text
// before them would have told: name, kind, strictness and permissions. It runs on a view of the
// source, so the cost depends on the function and not on the script around it.
FunctionBodyNode* parseSingleFunction(Context* context, String* source, CodeBlockInfo* codeBlock)
{
    // A program has no parameters to start from, and a source shorter than the recorded end is not
    // the text this record was made from.
    KESTRONE_RELEASE_ASSERT(codeBlock->parent && codeBlock->endIndex <= source->length());
    SourcePosition parameters = codeBlock->parametersStart(source);
    size_t start = parameters.index;
    String* text = StringView::create(source, start, codeBlock->endIndex);
    // The line usually starts before the view does. With start 58 and column 18 it starts at 40,
    // and 40 - 58 passes -18 as the line's start in the view, so the view's first character gets
    // column 18.
    size_t lineStart = start - parameters.column;
    esprima::Parser parser(context, text, codeBlock->isModule, codeBlock->isStrict, parameters.line, lineStart - start, start);
    esprima::SingleFunction function;
    function.name = codeBlock->functionName;
    function.inferredName = codeBlock->inferredName;
    function.isStrict = codeBlock->isStrict;
    // Field initializers and static blocks are stored as arrows but parsed as their own kinds, so
    // they must not be announced as arrows.
    function.isArrow = codeBlock->isArrowFunctionExpression && !codeBlock->isClassFieldInitializer && !codeBlock->isClassStaticBlock;
    function.isGenerator = codeBlock->isGenerator;
    function.isAsync = codeBlock->isAsync;
    function.isClassFieldInitializer = codeBlock->isClassFieldInitializer;
    function.isClassStaticBlock = codeBlock->isClassStaticBlock;
    function.isClassConstructor = codeBlock->isClassConstructor;
    function.allowSuperCall = codeBlock->allowSuperCall;
    function.allowSuperProperty = codeBlock->allowSuperProperty;
    function.allowArguments = codeBlock->allowArguments;
    function.startIndex = codeBlock->startIndex;
    function.children.reserve(codeBlock->children.size());
    // The inner functions are handed over in the order of the first parse, with positions that
    // count from the start of the whole source and not of the view.
    for (const CodeBlockInfo* child : codeBlock->children)
        function.children.push_back(esprima::FunctionRange { child->startIndex, child->endIndex, child->startLine, child->startColumn });
    return parser.parseSingleFunctionBody(function);
}

} // namespace Kestrone
