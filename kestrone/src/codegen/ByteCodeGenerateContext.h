// The state every code-generation step receives: the register allocator and
// its limit, the flags that say in what position an emitter runs, the
// pending break and continue jumps with the statements a jump must leave, and
// the lexical block being generated. Nested constructs work in a child
// context (a copy) and merge it back; the register stack and the list of
// initialised lexical names are shared between a context and its children.
#pragma once

#include "runtime/AtomicString.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kestrone {

class ByteCodeBlock;
class CodeBlockNameLookupCache;
struct CodeBlockIdentifier;
class Context;
class InterpretedCodeBlock;
class Node;

// `var name = arguments` at the top level of a function body: a name that
// holds the call's own arguments object from there on, which the code may
// read as `name.length` and `name[key]` like the object itself (see
// ByteCodeGenerator::generate).
struct ArgumentsAlias {
    // The declarator, until its Move record is emitted; null when the body
    // has none.
    Node* declarator = nullptr;
    AtomicString name;
    // The Move record that copies the object's slot into the name's
    // (SIZE_MAX: none).
    size_t move = SIZE_MAX;
};

typedef std::vector<std::pair<size_t, size_t>> ByteCodeLocationTable;

enum class RecursiveStatementKind : uint8_t {
    Try = 0,
    Catch = 1,
    Finally = 2,
    With = 3,
    Block = 4,
};

struct ByteCodeGenerateContext {
    enum Flag : uint16_t {
        GlobalScope = 1 << 0,
        EvalCode = 1 << 1,
        InsideWith = 1 << 3,
        InitializingFunctionBinding = 1 << 4,
        InitializingVarBinding = 1 << 5,
        InitializingLexicalBinding = 1 << 6,
        DirectRegisterAllowed = 1 << 7,
        NumeralLiteralsInRegisters = 1 << 8,
        InCallee = 1 << 9,
        RecordingParameterNames = 1 << 11,
        KeepCalleeObject = 1 << 12,
        InForInOfHead = 1 << 13,
        BindingAffectedByEval = 1 << 14,
        NeedsExtendedState = 1 << 15,
    };

    // The highest operand register: taking one more fails.
    static constexpr size_t lastOperandRegister = 32766;

    ByteCodeGenerateContext() = default;
    ByteCodeGenerateContext(InterpretedCodeBlock* codeBlock, ByteCodeBlock* byteCodeBlock, bool globalScope,
        bool evalCode, bool insideWith);
    // A child context for a nested construct.
    ByteCodeGenerateContext(const ByteCodeGenerateContext& parent);
    ByteCodeGenerateContext& operator=(const ByteCodeGenerateContext&) = delete;

    // Throws "register limit exceed while generate byte code" past the limit.
    uint16_t takeRegister();
    void releaseRegister();
    uint16_t lastRegister() const { return registerStack->back(); }
    // Hands out a register that is not a temporary (a variable slot).
    void pushRegister(uint16_t reg) { registerStack->push_back(reg); }
    // Throws "native stack limit exceed while generate byte code" when the
    // native stack is nearly used up.
    void checkNativeStack() const;

    bool hasFlag(Flag flag) const { return flags & flag; }
    void setFlag(Flag flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

    bool isLexicalNameInitialized(uint16_t blockIndex, AtomicString name) const;
    void markLexicalNameInitialized(uint16_t blockIndex, AtomicString name);

    // The pending jumps of the child go up to this context.
    void mergeChild(ByteCodeGenerateContext& child);
    // Points the pending unlabelled breaks (continues) at `target`.
    void consumeBreakPositions(ByteCodeBlock* block, size_t target, size_t depth);
    void consumeContinuePositions(ByteCodeBlock* block, size_t target, size_t depth);
    void consumeLabelledBreakPositions(ByteCodeBlock* block, size_t target, String* label, size_t depth);
    void consumeLabelledContinuePositions(ByteCodeBlock* block, size_t target, String* label, size_t depth);
    void convertToJumpOutOfNested(ByteCodeBlock* block, size_t position, size_t depth);

    size_t nextRegister = 0;
    ByteCodeLocationTable* locationRecords = nullptr;
    // The realm whose global-variable caches the records keep.
    Context* realm = nullptr;
    InterpretedCodeBlock* codeBlock = nullptr;
    ByteCodeBlock* byteCodeBlock = nullptr;
    uint16_t flags = 0;
    std::shared_ptr<std::vector<uint16_t>> registerStack = std::make_shared<std::vector<uint16_t>>();
    std::shared_ptr<std::vector<std::pair<size_t, String*>>> initializedLexicalNames
        = std::make_shared<std::vector<std::pair<size_t, String*>>>();
    std::vector<size_t> breakPositions;
    std::vector<size_t> continuePositions;
    std::vector<std::pair<String*, size_t>> labelledBreakPositions;
    std::vector<std::pair<String*, size_t>> labelledContinuePositions;
    size_t labelledContinueTarget = SIZE_MAX;
    // The nesting depth at that target: a loop that runs under records of its
    // own continues inside them, deeper than its label.
    size_t labelledContinueDepth = 0;
    std::vector<std::pair<RecursiveStatementKind, size_t>> recursiveStatementStack;
    size_t lexicalBlockIndex = 0;
    std::map<size_t, size_t> jumpDepths;
    // Code inside a `with` body: names not in slots are read by name.
    bool inWithBody = false;
    // The parameter initializers of a function (direct eval there may not
    // declare arguments).
    bool inParameterInitializers = false;
    // Set while the operands of an operator whose direct-register check
    // passed are generated: every part of them passes it too, so nested
    // operators need not walk their operands again (long chains stay linear).
    bool directRegisterCheckPassed = false;
    // The values of the numeral-literal slots, in slot order, while
    // NumeralLiteralsInRegisters is set; shared with child contexts.
    std::vector<Value>* numeralLiterals = nullptr;
    // The slot of each value there, by its word: large literal tables find
    // their repeated numbers without a walk over every slot.
    std::unordered_map<uint64_t, uint16_t>* numeralLiteralSlots = nullptr;
    // While an optional chain is generated: the jumps of its `?.` links to
    // where the chain gives undefined; shared with child contexts.
    std::vector<size_t>* optionalChainJumps = nullptr;
    // The positions of the `f.apply(thisArgument, arguments)` calls that may
    // pass the call's own arguments on (CallSpecial kind 6); shared with
    // child contexts.
    std::vector<size_t>* forwardingApplyCalls = nullptr;
    // Where the code's NewArgumentsObject record is (SIZE_MAX: none), for
    // the generator to skip it when the code makes the object on demand.
    size_t* argumentsObjectRecord = nullptr;
    // The body's name for its arguments object, if any; shared with child
    // contexts.
    ArgumentsAlias* argumentsAlias = nullptr;
    // The register of each closure name the code keeps for the call (see
    // NodeCodeGeneration's closureNameRegister), by the name's identifier in
    // the enclosing function's code block; null where no name is kept. Shared
    // with child contexts.
    std::unordered_map<const CodeBlockIdentifier*, uint16_t>* closureNameRegisters = nullptr;
    // The last lookup of a name in the code blocks (see
    // CodeBlockNameLookupCache); null where each lookup is made anew.
    // Shared with child contexts.
    CodeBlockNameLookupCache* nameLookups = nullptr;
};

} // namespace Kestrone
