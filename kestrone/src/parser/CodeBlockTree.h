// The lasting description of every function of a script, made from the scope
// records of one parse: where its text lies, what kind of function it is, its
// child functions in source order, and for every name and every block where
// it lives: in a register of the interpreter frame or in a heap environment.
// The records are collected objects that outlive the syntax tree; a function
// whose body was only scanned is compiled later from its record
// (parseSingleFunction).
#pragma once

#include "parser/syntax/ScopeRecord.h"
#include "runtime/AtomicString.h"
#include "kestrone/ErrorCode.h"
#include "runtime/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrone {

class ByteCodeBlock;
class Context;
class FunctionBodyNode;
class Node;
class InterpretedCodeBlock;
class Script;
struct ModuleData;
class String;

// Kept for every name a function declares, in every function of a loaded
// script: 16 bytes (the name, the slot in 32 bits, the flags in bits).
struct CodeBlockIdentifier {
    CodeBlockIdentifier()
        : needToAllocateOnStack(false)
        , isMutable(false)
        , isParameter(false)
        , isExplicitVar(false)
        , isVarDeclaration(false)
        , isRedeclaredParameter(false)
        , isAssignedByInnerCode(false)
    {
    }

    AtomicString name;
    // A register when on the stack, a slot of the environment otherwise; -1
    // when the name is found by name at run time. A function's slots stay
    // far below 2^31 (a source holds at most 2^29 code units).
    int32_t index = -1;
    bool needToAllocateOnStack : 1;
    bool isMutable : 1;
    bool isParameter : 1;
    bool isExplicitVar : 1;
    bool isVarDeclaration : 1;
    // A parameter that the body declares again as a var or function.
    bool isRedeclaredParameter : 1;
    // A function inside the code may assign the name (see
    // ScopeRecord::mayAssign): the code's own statements are not counted.
    bool isAssignedByInnerCode : 1;
};

// Where a name used in a code block lives, as code generation addresses it.
struct CodeBlockNameLookup {
    bool found = false;
    bool isStack = false;
    bool isMutable = true;
    // A lexical name of a classic script's top level: global, found by name.
    bool isGlobalLexical = false;
    uint16_t blockIndex = 0;
    // How many environments lie between the use and the name's.
    size_t upperEnvironmentCount = 0;
    // A register (already past the code block's own identifier registers)
    // or a slot of the environment.
    int64_t index = -1;
};

struct CodeBlockBlock {
    uint16_t blockIndex;
    uint16_t parentBlockIndex;
    bool isCatchBlock;
    bool isSwitchBlock;
    bool canAllocateEnvironmentOnStack;
    bool shouldAllocateEnvironment = false;
    GCVector<CodeBlockIdentifier, true> identifiers;
};

// The fields of a code block that few functions need (class bodies, a
// script's top level, parameter lists that are not simple, very many names),
// apart from the record every function keeps: made on the first one set.
struct CodeBlockRareData {
    GCVector<AtomicString>* classPrivateNames = nullptr;
    Script* script = nullptr;
    CodeBlockBlock* bodyParameterCopies = nullptr;
    // Past a few dozen identifiers a map finds them by name.
    DeclaredNameIndexMap* identifierIndex = nullptr;
    // Byte code made together with the enclosing script's, for a function
    // whose body the first parse read in full; its first compile takes it.
    InterpretedCodeBlock* codeReadInFull = nullptr;
    // Where the parameters begin, when that is too far from the start of
    // the function for the record's own 16 bits.
    uint32_t parametersStartIndex = 0;
};

// Where a function's parameters begin in its script's text: the index, and
// the line and column (from 0) the lexer gives the first token there.
struct SourcePosition {
    size_t index;
    size_t line;
    size_t column;
};

class CodeBlockInfo {
public:
    static constexpr int64_t registerLimit = 16383;

    // Collected memory: the tree is reached from the script that owns it.
    static void* operator new(size_t size);
    static void operator delete(void*) { }

    CodeBlockInfo(ScopeRecord* scope, CodeBlockInfo* parent, bool isEvalCode, bool isModule);

    bool isProgram() const { return !parent; }
    bool isFunction() const { return parent; }
    CodeBlockBlock* findBlock(uint16_t blockIndex) const;
    // Index among the function-level identifiers, or -1.
    int64_t findVarName(AtomicString name) const;
    void appendIdentifier(const CodeBlockIdentifier& identifier);

    // The function owns an arguments object; `bySelf`: the function itself uses it.
    void captureArguments(bool bySelf);
    // Whether the parameters stay in variable slots though the code uses a
    // sloppy arguments object (see readsArgumentsOnlyInPlace).
    bool readsArgumentsInPlace() const;
    // Marks the name, looked up from `blockIndex`, as used by a nested
    // function: it leaves the registers (and, with `assigned`, counts as
    // assigned by inner code). Returns whether this code declares it;
    // `declaringBlock` is its block, or -1 for a function-level name.
    bool markIdentifierCaptured(
        uint16_t blockIndex, AtomicString name, bool fromParameters, bool assigned, int32_t& declaringBlock);
    // The blocks from `blockIndex` outwards, and the code blocks up to
    // `stop`, keep their environments on the heap.
    void markHeapAllocatedBlocks(uint16_t blockIndex, CodeBlockInfo* stop);
    // Decides registers and heap slots.
    void computeVariables();
    // For code an embedder runs under scopes the parser did not see: this
    // code and every function inside it find each name by name at run time,
    // as inside `with`, and keep no variable in registers. The variables are
    // numbered again and the compiled code is dropped (made anew on the next
    // call).
    void reanalyseForRunTimeScopes();
    // Finds a name used from `blockIndex` of this code block, through the
    // enclosing code blocks that address their names by index; not found
    // means the name is resolved by name at run time.
    // `functionLevel`, when given, is set to the function-level identifier
    // found (a parameter, var or function name of this code block or of
    // one around it) and `owner` to its code block; both stay as they are
    // for a block's name.
    CodeBlockNameLookup lookupName(AtomicString name, uint16_t blockIndex,
        const CodeBlockIdentifier** functionLevel = nullptr, const CodeBlockInfo** owner = nullptr) const;
    // A function declaration whose closure the enclosing code makes when it
    // starts: one at the top level of that code. Functions declared in
    // blocks belong to their block.
    bool isInstantiatedByEnclosingCode() const;
    // Of those, a declaration in a function whose parameter list is not
    // simple: its closure is made where the body starts, inside the body's
    // own bindings (it sees the body's vars, and the parameters' expressions
    // still see a parameter or the arguments object of its name).
    bool isInstantiatedAfterParameters() const;
    // A plain function declared in a block of sloppy code that the enclosing
    // code also sees as a var (undefined until the block is entered, then
    // the block's closure): unless a parameter, or a lexical name of the
    // blocks around it or of the top level, has the same name. Strict code,
    // generators and async functions keep the name in the block.
    bool isVarScopedBlockFunction() const;
    // Whether a named function expression's closure needs the record that
    // binds the name around it: when its own code or a function inside it
    // names it, or names are found by name at run time in or below it (eval,
    // with). Otherwise no lookup ever reaches the record (every other name
    // passes it by), and a closure made in a loop saves the allocation.
    bool ownNameNeedsRecord() const;
    // Whether this code runs in a derived class constructor (an arrow in one
    // counts), and which code block that is.
    const CodeBlockInfo* derivedClassConstructor() const;
    // With a parameter list that is not simple, the body's bindings of the
    // parameters it declares again (var or function) are its own, made when
    // the body starts with the parameters' values: the parameters'
    // expressions keep seeing the parameters. Null when there are none; made
    // on the first request.
    // The identifiers that came from parameters are marked isRedeclaredParameter.
    // A body var named `arguments` is the body's own too (starting as the
    // arguments object, in an arrow undefined), and so is every body var
    // that is no parameter or function when the code holds a direct eval
    // (one in the parameters declares its vars in the function's record,
    // where the parameters' closures see them): those start undefined and
    // are marked isRedeclaredParameter as well, being vars.
    // When the parameters may hold a direct eval (which may declare vars in
    // the function's record), the body's top-level lexical names live in
    // that record too.
    CodeBlockBlock* bodyParameterCopies();
    bool bodyRecordHoldsTopLexicalNames() const;

    Context* context;
    CodeBlockInfo* parent;
    GCVector<CodeBlockInfo*, true> children;
    // The own name of a declaration or named function expression.
    AtomicString functionName;
    // The name an anonymous function took from its position; see nameValue.
    AtomicString inferredName;
    // What the function's "name" property holds: its own name, else the
    // inferred one.
    AtomicString nameValue() const { return functionName.string()->isEmpty() ? inferredName : functionName; }
    GCVector<AtomicString, true> parameterNames;
    GCVector<CodeBlockIdentifier, true> identifiers;
    // The lexical blocks in index order, the records themselves in one
    // buffer (most functions have one block: one small block instead of a
    // list and a record). Made at full size with the record and never grown
    // after, so pointers to them (code generation, byte-code records) stay
    // valid; the record's reference keeps the buffer alive, pointers into it
    // do not (the collector does not follow interior pointers), and every
    // holder of one reaches the record.
    GCVector<CodeBlockBlock, true> blocks;
    // The private names of the innermost class whose body holds this code.
    GCVector<AtomicString>* classPrivateNames() const { return m_rare ? m_rare->classPrivateNames : nullptr; }
    void setClassPrivateNames(GCVector<AtomicString>* names);
    // The function's byte code and name layout, made on its first call.
    InterpretedCodeBlock* compiled = nullptr;
    // Its byte code while a call of it sets up only a frame of the common
    // shape (see ScriptFunctionObject::run), else null; cleared with
    // `compiled`. A call reads this one word to take the short way.
    ByteCodeBlock* plainCallBlock = nullptr;
    // On the root of a script's tree: that script.
    Script* script() const { return m_rare ? m_rare->script : nullptr; }
    void setScript(Script* script);
    // The byte code made with the enclosing script's (see
    // CodeBlockRareData::codeReadInFull), handed over once.
    void setCodeReadInFull(InterpretedCodeBlock* code) { ensureRareData()->codeReadInFull = code; }
    InterpretedCodeBlock* takeCodeReadInFull()
    {
        if (!m_rare)
            return nullptr;
        InterpretedCodeBlock* code = m_rare->codeReadInFull;
        m_rare->codeReadInFull = nullptr;
        return code;
    }

private:
    // (Among the pointers, ahead of the narrower fields, which then pack.)
    CodeBlockRareData* m_rare = nullptr;

public:
    // Source positions fit 32 bits (a string holds at most 2^29 units). A
    // record is kept for every function of a loaded script, most of them
    // never called, so its size counts.
    uint32_t startIndex;
    uint32_t endIndex;
    uint32_t startLine;
    uint32_t startColumn;

    // Where the parameters (or a class initializer's text) begin: the index
    // is kept, the line and column are counted from the function's start in
    // `source` (the text of the record's script) when asked for.
    uint32_t parametersStartIndex() const
    {
        return m_parametersOffset == farParametersOffset ? m_rare->parametersStartIndex
                                                         : startIndex + m_parametersOffset;
    }
    SourcePosition parametersStart(String* source) const;

private:
    static constexpr uint16_t farParametersOffset = UINT16_MAX;
    // parametersStartIndex() - startIndex, or farParametersOffset (then the
    // index is in the rare data).
    uint16_t m_parametersOffset;

public:
    uint16_t functionLength;
    uint16_t parameterCount;
    uint16_t functionBodyBlockIndex;
    uint16_t parentBlockIndex;
    // Kept in 16 bits, clamped past registerLimit (then the code block is
    // refused): the registers of the function's names and the most its
    // blocks' names take at once.
    int16_t identifierOnStackCount = 0;
    int16_t lexicalBlockStackAllocatedIdentifierMaximumDepth = 0;
    // The most properties (bounded) an object made by `new` on this
    // function had when its constructor returned: the next one starts with
    // room for them instead of growing one property at a time (at most 32,
    // six bits).
    uint8_t constructedPropertyCount : 6;
    // The VM let the function's byte code go once to keep byte code under
    // its limit: code compiled again after that stays until memory is given
    // back (see VMInstance::releaseByteCode).
    bool byteCodeReleasedOnce : 1;

    bool canUseIndexedVariableStorage : 1;
    // Strict eval code: its top-level names live in a record of its own,
    // found by name from the functions it contains.
    bool declaresInOwnRecord : 1;
    // Sloppy indirect eval code without eval or with of its own: its vars
    // and functions are made on the global object, so the functions it holds
    // reach every name it does not declare lexically as a global.
    bool varsOnGlobalObject : 1;
    bool canAllocateVariablesOnStack : 1;
    bool canAllocateEnvironmentOnStack : 1;
    bool hasDescendantWithNonIndexedStorage : 1;
    bool isFunctionNameSaveOnHeap : 1;
    bool isFunctionNameExplicitlyDeclared : 1;
    // The name of a named function expression is used in its code or in a
    // function inside it (in its parameters too), shadowed or not.
    bool isFunctionNameUsedWithin : 1;
    bool usesArgumentsObject : 1;
    bool isStrict : 1;
    bool hasEval : 1;
    bool hasWith : 1;
    bool inWith : 1;
    bool hasNonSimpleParameterList : 1;
    bool isArrowFunctionExpression : 1;
    bool isGenerator : 1;
    bool isAsync : 1;
    bool isFunctionExpression : 1;
    bool isFunctionDeclaration : 1;
    bool isClassConstructor : 1;
    bool isDerivedClassConstructor : 1;
    bool isClassMethod : 1;
    bool isClassStaticMethod : 1;
    bool isClassStaticBlock : 1;
    bool isClassFieldInitializer : 1;
    // A function made by a parameter expression of its parent: the parent's
    // body names (its vars and top-level lexical names) are not in its scope.
    bool inParentParameters : 1;
    bool isExpressionBodyOnly : 1;
    bool isMethod : 1;
    bool allowSuperCall : 1;
    bool allowSuperProperty : 1;
    bool allowArguments : 1;
    bool isEvalCode : 1;
    bool isEvalCodeInFunction : 1;
    // Direct eval code that may use new.target (its caller may).
    bool allowNewTarget : 1;
    // Code of a module source (the program and every function in it).
    bool isModule : 1;
    // The initializer of a field with a computed key whose value is an
    // anonymous function or class: the field takes the key as the value's
    // name once the initializer ran (known once its body is compiled).
    bool namesValueByKey : 1;
    // Code made from strings at run time by the Function constructor and its
    // siblings: the program and its one function.
    bool isDynamicFunctionSource : 1;
    // A function or arrow expression called where it is made (`(function () {})()`)
    // that has not been compiled yet: its first call lets its code go when
    // it ends (see ScriptFunctionObject::run).
    bool isImmediatelyInvoked : 1;
    // Sloppy code whose every `arguments` is a plain read of its length or
    // an element (none written, deleted, called as a method or passed on)
    // and that holds no inner function and declares no `arguments`: nothing
    // can tell a mapped object from one made when read, with the parameters'
    // values then. Its parameters stay in variable slots (see
    // captureArguments).
    bool readsArgumentsOnlyInPlace : 1;

private:
    void computeBlockVariables(uint16_t blockIndex, int64_t firstRegister, int64_t& maximum);
    CodeBlockRareData* ensureRareData();

    bool m_bodyParameterCopiesKnown : 1;

public:
    // The heap slots of the function's names. Not bounded for a classic
    // script's top level (its names are global), hence 32 bits, placed
    // after the flags so that the record takes 160 bytes.
    int32_t identifierOnHeapCount = 0;
};

// CodeBlockInfo::lookupName with the last answer kept: the code generator
// asks for a closure name up to three times in a row as it reads it once
// (for the register it may keep the value in, whether it is read by name,
// then for the read). The code blocks must not change while it is used.
class CodeBlockNameLookupCache {
public:
    CodeBlockNameLookup lookup(const CodeBlockInfo* codeBlock, AtomicString name, uint16_t blockIndex,
        const CodeBlockIdentifier** functionLevel = nullptr, const CodeBlockInfo** owner = nullptr)
    {
        if (codeBlock != m_codeBlock || name != m_name || blockIndex != m_blockIndex) {
            m_functionLevel = nullptr;
            m_owner = nullptr;
            m_result = codeBlock->lookupName(name, blockIndex, &m_functionLevel, &m_owner);
            m_codeBlock = codeBlock;
            m_name = name;
            m_blockIndex = blockIndex;
        }
        if (functionLevel && m_functionLevel)
            *functionLevel = m_functionLevel;
        if (owner && m_owner)
            *owner = m_owner;
        return m_result;
    }

private:
    const CodeBlockInfo* m_codeBlock = nullptr;
    AtomicString m_name;
    uint16_t m_blockIndex = 0;
    CodeBlockNameLookup m_result;
    const CodeBlockIdentifier* m_functionLevel = nullptr;
    const CodeBlockInfo* m_owner = nullptr;
};

// Builds the code block of `scope` and of every function inside it, and
// decides where every variable lives. An exceeded register limit throws the
// parser's error ("variable limit exceeded").
CodeBlockInfo* buildCodeBlockTree(Context* context, ScopeRecord* scope, bool isEvalCode, bool isModule);

// One line per code block (children indented), then its names and blocks:
// "r2" a register, "h0" a heap slot, "stack-env"/"heap-env" where the
// environment lives.
std::string dumpCodeBlockTree(const CodeBlockInfo* codeBlock);

// What parsing a script's code blocks gives: the tree, or the error. The
// collector runs again and the syntax-tree arena is empty either way.
struct CodeBlockParseResult {
    CodeBlockInfo* codeBlock = nullptr;
    ErrorCode errorCode = ErrorCode::None;
    String* errorMessage = nullptr;
};

// How a source is parsed, as its caller says.
struct ScriptParseOptions {
    bool isModule = false;
    bool isEvalMode = false;
    // Direct eval called from inside a function.
    bool isEvalCodeInFunction = false;
    bool inWithStatement = false;
    bool strict = false;
    bool allowSuperCall = false;
    bool allowSuperProperty = false;
    bool allowNewTarget = false;
    // The source is exactly one function expression whose name binds
    // nothing in it (the Function constructor and its siblings).
    bool isDynamicFunction = false;
    // Direct eval: the calling code's block, whose permissions the eval code
    // inherits; its variables are not changed.
    CodeBlockInfo* parent = nullptr;
};

// A program's syntax tree with its code-block tree.
struct ParsedProgram {
    Node* program = nullptr;
    CodeBlockInfo* codeBlock = nullptr;
    // A module's requests, imports and exports; null for other code.
    ModuleData* moduleData = nullptr;
};

// Parses a program as `options` say and builds its code-block tree. The
// syntax tree lives in the arena until the caller resets it; the collector
// must be paused; errors are thrown as esprima::Error.
ParsedProgram parseProgramCodeBlocks(
    Context* context, String* source, const ScriptParseOptions& options);

// Parse-only checking (the checkers, the fuzz targets, the tests): the code
// blocks of a program, or the error.
CodeBlockParseResult parseScriptCodeBlocks(
    Context* context, String* source, const ScriptParseOptions& options);
CodeBlockParseResult parseScriptCodeBlocks(Context* context, String* source, bool isModule, bool strict = false);

// Parses a program's text again as `codeBlock` (its top code block) was
// first parsed: as a module or not, strict or not, and for direct eval code
// with its caller's permissions (super, new.target, arguments, with, the
// private names of the classes around it). The tree lives in the arena until
// the caller resets it; errors are thrown as esprima::Error.
Node* parseProgramAgain(Context* context, String* source, CodeBlockInfo* codeBlock);

// Parses one function again from its record, building its syntax tree; the
// nested functions are jumped over by their recorded ranges and stay stubs.
// The tree lives in the arena until the caller resets it; errors are thrown
// as esprima::Error.
FunctionBodyNode* parseSingleFunction(Context* context, String* source, CodeBlockInfo* codeBlock);

} // namespace Kestrone
