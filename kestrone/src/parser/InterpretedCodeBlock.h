// The code block of a script: what the generator needs to know about the
// program's names, read from the parser's scope record. Top-level var and
// function names live on the global object, top-level let, const and class
// names in the realm's global declaration storage, and the lexical names of
// inner blocks in variable slots of the register file, or, when a closure
// captures one of them or the block is a switch's, in an environment record
// the block's code creates (direct eval and with are not run yet).
// Slot 0 holds `this` and slot 1 the running function.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/GCVector.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ByteCodeBlock;
struct CodeBlockBlock;
class CodeBlockInfo;
class Context;
class ScopeRecord;
class String;

struct NameLookupResult {
    bool found = false;
    bool inStackSlot = false;
    bool isMutable = true;
    bool globalLexical = false;
    bool lexical = false;
    // A name of an inner block with an environment record: read by name.
    bool inBlockEnvironment = false;
    uint16_t blockIndex = 0;
    size_t index = 0;
};

struct FunctionSlot {
    AtomicString name;
    bool isConst;
    bool isLexical;
};

struct BlockLexicalSlot {
    uint16_t blockIndex;
    uint16_t parentBlockIndex;
    bool isConst;
    AtomicString name;
};

class InterpretedCodeBlock {
public:
    static constexpr size_t firstBlockSlot = 2;

    // Collected memory: the block is reached from its script and its byte code.
    static void* operator new(size_t size);
    static void operator delete(void*) { }

    // `info` is the block's record in the script's code-block tree: the
    // program's, or a function's (then the block is function code).
    InterpretedCodeBlock(ScopeRecord* scope, CodeBlockInfo* info, bool isFunctionCode = false);

    CodeBlockInfo* info() const { return m_info; }
    // Function code keeps its parameters, var names and top-level lexical
    // names in the call's environment record, found by name.
    bool isFunctionCode() const { return m_isFunctionCode; }

    bool isStrict() const { return m_isStrict; }
    bool bindingsResolvedStatically() const { return !m_hasEval && !m_hasWith; }
    // Strict eval code: its vars, functions and lexical names live in a
    // record of its own, so every name outside slots is found by name.
    bool namesByName() const { return m_namesByName; }
    void setNamesByName(bool byName) { m_namesByName = byName; }
    InterpretedCodeBlock* parent() const { return nullptr; }
    uint16_t topBlockIndex() const { return m_topBlockIndex; }
    // The block a lookup starts from when `blockIndex` names a block the
    // parser merged into its parent (it declared nothing).
    bool hasBlock(uint16_t blockIndex) const;
    size_t variableSlotCount() const { return firstBlockSlot + m_blockSlots.size() + m_functionSlots.size(); }
    // The variable slot of a function-level name kept in the register file
    // (a parameter, var, function or body-level lexical name no closure
    // captures), or -1 when the name lives in the call's record.
    int64_t functionSlotOf(AtomicString name) const;
    // functionSlotOf of each parameter name, in the order of the parameters.
    const GCVector<int64_t>& parameterSlots() const { return m_parameterSlots; }
    // Whether nothing can keep a call's environment past the call's end: no
    // inner function, class or arrow closes over it, no direct eval reaches
    // it, no arguments object maps onto it and the call never suspends. Such
    // a call keeps its record and environment in its native frame.
    bool environmentStaysInFrame() const { return m_environmentStaysInFrame; }
    // Whether a call's record and environment start in its native frame and
    // move to collected memory when the call makes a closure (see
    // FrameFunctionEnvironmentRecord): code with closures whose record
    // nothing else can keep past the call.
    bool environmentMovesOnClosure() const { return m_environmentMovesOnClosure; }
    // A call of such code moved its record (on its first closure) or ended
    // with the record still in its frame. Code that moves it on every call
    // pays for the move on top of the block it would have made anyway: after
    // a few such calls in a row, its calls make their records in collected
    // memory from the start.
    void noteRecordMoved()
    {
        if (++m_recordMovesInARow >= recordMovesBeforeCollectedRecords)
            m_environmentMovesOnClosure = false;
    }
    void noteRecordStayed() { m_recordMovesInARow = 0; }
    // Whether a call binds nothing by name: every parameter in a variable
    // slot, no var or body-level lexical name in the record, no inner
    // function to instantiate, no arguments object and no direct eval. Such
    // a call only copies its arguments into their slots.
    bool callBindsOnlySlots() const { return m_callBindsOnlySlots; }
    // Both of the above, and this is neither an arrow function (whose this
    // is lexical) nor a derived class constructor (whose this starts
    // unbound): a call then only sets up its frame, with the receiver as
    // this, and runs the code.
    bool isPlainCall() const { return m_isPlainCall; }
    // Whether the arguments object is made only when first needed: the code
    // names it only as the list of `f.apply(thisArgument, arguments)` calls,
    // which pass the call's own arguments on while it does not exist. A call
    // then binds no arguments object (and may be a plain call).
    bool argumentsMadeOnDemand() const { return m_argumentsMadeOnDemand; }
    void setArgumentsMadeOnDemand();
    // Whether the code makes the arguments object itself as it starts (a
    // NewArgumentsObject record into the object's variable slot) rather than
    // the call's set-up: an object that ties no element to a parameter
    // (strict code, or sloppy code without parameters) in function code
    // without inner functions, direct eval, pauses or a derived class's this.
    // A call then binds no arguments object (and may be a plain call).
    bool argumentsMadeByCode() const { return m_argumentsMadeByCode; }
    // Whether a call's set-up binds an arguments object: the code names it,
    // or direct eval in it (or in an arrow inside it) may, and the object is
    // made neither on demand nor by the code. Not for an arrow (whose
    // arguments are its enclosing function's).
    bool callBindsArgumentsObject() const { return m_callBindsArgumentsObject; }
    // Whether the code declares inner functions at its top (which each call
    // makes and binds, and whose sloppy block forms bind their var).
    bool declaresFunctions() const { return m_declaresFunctions; }
    // Function code keeps uncaptured names in variable slots unless this is
    // switched off (the benchmark compares both; every name is then found by
    // name in the call's record).
    static void setFunctionSlotsEnabled(bool enabled);

    NameLookupResult lookupName(AtomicString name, uint16_t blockIndex) const;
    // The block, when it keeps its lexical names in an environment record of
    // its own (a closure captures one, or it is a switch's), else null.
    CodeBlockBlock* environmentBlock(uint16_t blockIndex) const;

    const GCVector<AtomicString, true>& varNames() const { return m_varNames; }
    // At most how many bindings a call's record gets from the call's set-up
    // (parameters outside slots, var and function names, top-level lexical
    // names), so that the record is allocated once at its full size.
    size_t recordBindingCount() const { return m_recordBindingCount; }
    // Whether a parameter name repeats (sloppy code with a simple list only):
    // otherwise a call's set-up adds each name to its fresh record without
    // looking for it, parameters and var names being distinct.
    bool parameterNamesRepeat() const { return m_parameterNamesRepeat; }
    const GCVector<BlockLexicalSlot, true>& topLexicalNames() const { return m_topLexicalNames; }

    // The realm and the source text the block was parsed from: line-info
    // regeneration parses the text again.
    Context* realm() const { return m_realm; }
    String* source() const { return m_source; }
    void setSource(Context* realm, String* source)
    {
        m_realm = realm;
        m_source = source;
    }

    ByteCodeBlock* byteCodeBlock() const { return m_byteCodeBlock; }
    void setByteCodeBlock(ByteCodeBlock* block) { m_byteCodeBlock = block; }

private:
    uint16_t parentOf(uint16_t blockIndex) const;
    void initializeFunctionNames(CodeBlockInfo* info);
    // callBindsOnlySlots and isPlainCall, for a call that does or does not
    // bind an arguments object.
    void computeCallShape(bool bindsArgumentsObject);
    // Whether the var-level name "arguments" has a variable slot.
    bool argumentsInVariableSlot(const CodeBlockInfo* info) const;

    CodeBlockInfo* m_info;
    bool m_isFunctionCode;
    bool m_isStrict;
    bool m_hasEval;
    bool m_hasWith;
    bool m_namesByName = false;
    bool m_environmentStaysInFrame = false;
    bool m_environmentMovesOnClosure = false;
    static constexpr uint8_t recordMovesBeforeCollectedRecords = 16;
    uint8_t m_recordMovesInARow = 0;
    bool m_callBindsOnlySlots = false;
    bool m_isPlainCall = false;
    bool m_argumentsMadeOnDemand = false;
    bool m_argumentsMadeByCode = false;
    bool m_parameterNamesRepeat = false;
    bool m_callBindsArgumentsObject = false;
    bool m_declaresFunctions = false;
    uint16_t m_topBlockIndex;
    // Counts names that vectors of 32-bit sizes hold. Beside the flags, it
    // keeps the block at 160 bytes, a size class the collector already has
    // blocks of for each compile's CodeBlockInfo.
    uint32_t m_recordBindingCount = 0;
    // Every block the parser kept: index and parent, and the names it declares.
    GCVector<BlockLexicalSlot, true> m_blocks;
    GCVector<BlockLexicalSlot, true> m_blockSlots;
    GCVector<BlockLexicalSlot, true> m_topLexicalNames;
    GCVector<AtomicString, true> m_varNames;
    GCVector<FunctionSlot, true> m_functionSlots;
    GCVector<int64_t> m_parameterSlots;
    GCVector<CodeBlockBlock*, true> m_environmentBlocks;
    ByteCodeBlock* m_byteCodeBlock = nullptr;
    Context* m_realm = nullptr;
    String* m_source = nullptr;
};

} // namespace Kestrone
