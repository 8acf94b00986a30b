// What the parser records about every function (and the program) and every
// block that can hold lexical declarations: the records that survive a
// syntax-only scan and from which the compiler builds code blocks.
// All of them live in the syntax-tree arena, their growable parts too (see
// ArenaContainers.h); the collector stays paused while they are in use.
#pragma once

#include "runtime/AtomicString.h"
#include "kestrone/GCAllocator.h"
#include "parser/ArenaContainers.h"
#include "runtime/GCVector.h"

#include <cstdint>
#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

namespace Kestrone {

class ASTAllocator;
class FunctionBodyNode;

static constexpr uint16_t noLexicalBlockIndex = 0xffff;
static constexpr uint16_t maximumLexicalBlockIndex = 0xfffe;

// Kinds of the constructs that open lexical blocks.
enum class LexicalBlockKind : uint16_t {
    Block = 131,
    CatchClause = 132,
    SwitchStatement = 133,
};

struct LexicallyDeclaredName {
    AtomicString name;
    bool isConst;
};

struct AtomicStringPointerHash {
    size_t operator()(String* atom) const { return reinterpret_cast<uintptr_t>(atom) >> 3; }
};

typedef tsl::robin_set<String*, AtomicStringPointerHash, std::equal_to<String*>, ArenaAllocator<String*>, true>
    UsedNameSet;

struct LexicalBlockRecord {
    LexicalBlockRecord(LexicalBlockKind kind, uint16_t blockIndex, uint16_t parentBlockIndex)
        : kind(kind)
        , blockIndex(blockIndex)
        , parentBlockIndex(parentBlockIndex)
    {
    }

    bool hasLexicallyDeclaredName(AtomicString name) const;
    void addLexicallyDeclaredName(AtomicString name, bool isConst);
    // Adds a used name unless it is there already.
    void addUsedName(AtomicString name);

    LexicalBlockKind kind;
    uint16_t blockIndex;
    uint16_t parentBlockIndex;
    // Until the parser leaves the block.
    bool isOpen = true;
    ArenaVector<LexicallyDeclaredName> lexicallyDeclaredNames;
    // Past a few dozen declarations a set answers redeclaration checks, so
    // that a block of tens of thousands of declarations stays linear.
    UsedNameSet* declaredNameSet = nullptr;
    ArenaVector<AtomicString> usedNames;
    // Past a few names, a set answers whether a name is there already (a
    // block may reference thousands of names, each many times).
    UsedNameSet* usedNameSet = nullptr;
    // Names that an explicit var of the same name may not cross on its way
    // up to the function's scope.
    ArenaVector<AtomicString> namesVarMayNotCross;
    // Plain function declarations of the block in sloppy code, which may
    // declare one name again.
    ArenaVector<AtomicString> plainFunctionNames;
};

struct DeclaredName {
    enum : uint8_t {
        IsParameter = 1,
        IsExplicitVar = 2,
        IsVarDeclaration = 4,
        // A parameter that the body declares again (var or function).
        IsRedeclaredParameter = 8,
    };
    uint8_t flags;
    // The block of the first declaration.
    uint16_t blockIndex;
    // The highest block index of an explicit var of the name: a let or const
    // in an open block conflicts with any var declared at or inside it.
    uint16_t highestVarBlockIndex;
    AtomicString name;
};

typedef tsl::robin_map<String*, size_t, AtomicStringPointerHash, std::equal_to<String*>,
    GCAllocator<std::pair<String*, size_t>>, true>
    DeclaredNameIndexMap;

// The same, for a scope record: in the arena.
typedef tsl::robin_map<String*, size_t, AtomicStringPointerHash, std::equal_to<String*>,
    ArenaAllocator<std::pair<String*, size_t>>, true>
    ScopeNameIndexMap;

enum class FunctionKind : uint8_t {
    None = 0,
    ArrowFunction = 1,
    FunctionExpression = 2,
    FunctionDeclaration = 3,
};

class ScopeRecord {
public:
    static constexpr size_t declaredNameArrayLimit = 36;

    ScopeRecord(bool isStrict, bool inWith, AtomicString functionName);

    // Index of the name among the declared names, or SIZE_MAX.
    size_t findDeclaredName(AtomicString name) const;
    // Adds a name not declared yet; returns its index.
    size_t addDeclaredName(AtomicString name, uint8_t flags, uint16_t blockIndex);
    DeclaredName& declaredName(size_t index) const { return m_declaredNames[index]; }
    size_t declaredNameCount() const { return m_declaredNames.size(); }

    void appendBlock(LexicalBlockRecord* block);
    void removeBlockAt(size_t position);
    size_t blockCount() const { return m_blockCount; }
    // The position of the block with that index in the list, SIZE_MAX if none.
    size_t findBlockPosition(uint16_t blockIndex) const;
    LexicalBlockRecord* blockAt(size_t position) const { return m_blocks[position]; }
    LexicalBlockRecord* findBlock(uint16_t blockIndex) const;

    void appendChild(ScopeRecord* child);

    // The names the code's own expressions assign (`name = `, compound and
    // logical assignments, ++ and --, a for-in or for-of target), whatever
    // binding they turn out to name; patterns set assignsThroughPattern.
    void addAssignedName(AtomicString name);
    // Whether the code may assign a binding of that name.
    bool mayAssign(AtomicString name) const
    {
        if (assignsThroughPattern)
            return true;
        if (m_assignedNameSet)
            return m_assignedNameSet->count(name.string());
        for (AtomicString assigned : m_assignedNames) {
            if (assigned == name)
                return true;
        }
        return false;
    }

    // Flags, in record order.
    bool isStrict : 1;
    bool hasEval : 1;
    bool hasWith : 1;
    bool inWith : 1;
    bool isArrowFunctionExpression : 1;
    bool isExpressionBodyOnly : 1;
    bool isBlockBodyOnly : 1;
    bool isDerivedClassConstructor : 1;
    bool isClassConstructor : 1;
    bool isClassMethod : 1;
    bool isClassStaticMethod : 1;
    bool isClassStaticBlock : 1;
    bool isGenerator : 1;
    bool isAsync : 1;
    bool usesThis : 1;
    bool usesSuperOrNewTarget : 1;
    bool hasParenthesizedParameters : 1;
    bool hasNonSimpleParameterList : 1;
    bool hasClassPrivateNameExpression : 1;
    bool allowSuperCall : 1;
    bool allowSuperProperty : 1;
    bool allowArguments : 1;
    bool needsRareData : 1;
    bool isClassFieldInitializer : 1;
    // Made by an expression of the enclosing function's parameter list.
    bool inParentParameters : 1;
    // A function or arrow expression called where it is made: `(function () {})()`.
    bool isImmediatelyInvoked : 1;
    // The code assigns through a destructuring pattern (whose names a scan
    // does not keep): any name it uses may be assigned.
    bool assignsThroughPattern : 1;
    FunctionKind functionKind;

    // The code's own references to `arguments`, and how many of them are
    // plain reads `arguments.length` or `arguments[key]` (neither written,
    // deleted nor called as a method), made as the code is first parsed. A
    // target or callee that holds a plain read exposes the object: the
    // latest plain read's start (valid once there is one) tells whether one
    // does.
    uint32_t argumentsReferences = 0;
    uint32_t argumentsPlainReads = 0;
    size_t lastArgumentsReadStart = 0;
    bool argumentsReadExposed = false;
    // Whether every reference to `arguments` is a plain read the object
    // cannot be reached through.
    bool readsArgumentsOnlyInPlace() const
    {
        return argumentsReferences == argumentsPlainReads && !argumentsReadExposed;
    }

    uint16_t functionLength = 0;
    uint16_t parameterCount = 0;
    uint16_t parameterBlockIndex = 0;
    uint16_t parentBlockIndex = noLexicalBlockIndex;

private:
    ArenaVector<DeclaredName> m_declaredNames;
    // The assigned names: a short list, searched in place (most code
    // assigns a few names), and past a few dozen a set as well.
    ArenaVector<AtomicString> m_assignedNames;
    UsedNameSet* m_assignedNameSet = nullptr;
    ScopeNameIndexMap* m_declaredNameIndex = nullptr;

public:
    GCVector<AtomicString>* classPrivateNames = nullptr;
    ArenaVector<AtomicString> parameterNames;
    // The function's own name (`function f`), bound inside a function
    // expression.
    AtomicString functionName;
    // The name an anonymous function takes from where it stands (a binding,
    // a property key, a method): its "name" only, never a binding inside it.
    AtomicString inferredName;
    ScopeRecord* firstChild = nullptr;
    ScopeRecord* lastChild = nullptr;
    ScopeRecord* nextSibling = nullptr;
    // The function's tree when the first parse read its body in full (a
    // function expression that is most likely called where it is made), for
    // its byte code to be made with the enclosing script's.
    FunctionBodyNode* fullBody = nullptr;

private:
    LexicalBlockRecord** m_blocks = nullptr;
    size_t m_blockCount = 0;
    size_t m_blockCapacity = 0;

public:
    size_t startLine = 1;
    size_t startColumn = 1;
    size_t startIndex = 0;
    size_t endIndex = SIZE_MAX;
    // Where the parameters (or a class initializer's text) begin: a later
    // parse of the function alone starts there (its line and column are
    // counted again from the function's start then).
    size_t parametersStartIndex = 0;
};

struct UsedPrivateName {
    AtomicString name;
    size_t index;
    size_t lineNumber;
    size_t lineStart;
};

// The private names of one class body; nested class bodies form a tree.
struct PrivateNameContext {
    PrivateNameContext* outer = nullptr;
    PrivateNameContext* firstChild = nullptr;
    PrivateNameContext* nextSibling = nullptr;
    GCVector<AtomicString> declaredNames;
    GCVector<UsedPrivateName> usedNames;
    ScopeRecord* firstScope = nullptr;
    ScopeRecord* lastScope = nullptr;
    bool shadowsOuterName = false;

    bool declares(AtomicString name) const;
    void appendChild(PrivateNameContext* child);
};

} // namespace Kestrone
