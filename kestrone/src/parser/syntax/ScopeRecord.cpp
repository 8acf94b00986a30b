/*
 * Collects the names, lexical blocks and child scopes that belong to a scope, and answers lookups
 * among them. In blocks and scopes, the declared, used and assigned names start out as lists
 * searched in place. Once a list passes its limit, a hash set or map is built from it and takes
 * over the lookups, while the list goes on holding the names in order. From then on both must grow
 * together. Blocks sit in a pointer array ordered by block index, and children hang from their
 * parent in linked lists.
 */
#include "parser/syntax/ScopeRecord.h"

#include <algorithm>
#include <new>

namespace Kestrone {

namespace {

// The limits are compared after an append, so the 33rd declaration of a block or the 17th assigned
// name is the one that builds the set.
constexpr size_t declaredNameSearchLimit = 32;
constexpr size_t assignedNameSearchLimit = 16;
constexpr size_t initialUsedNameCapacity = 8;
constexpr size_t initialDeclaredNameCapacity = 8;

UsedNameSet* createNameSet()
{
    UsedNameSet* set = createInArena<UsedNameSet>();
    // At most half the buckets fill before the table grows, which spends arena memory on shorter
    // probes.
    set->max_load_factor(0.5f);
    return set;
}

} // namespace

bool LexicalBlockRecord::hasLexicallyDeclaredName(AtomicString name) const
{
    // Once built, the set holds every declared name, so a miss here is final and the list need not
    // be read.
    if (declaredNameSet)
        return declaredNameSet->count(name.string());
    for (const LexicallyDeclaredName& declared : lexicallyDeclaredNames) {
        if (declared.name == name)
            return true;
    }
    return false;
}

// Adds without looking for a duplicate: a name added twice stands twice in the list and once in
// the set. A caller that must refuse a redeclaration has to ask hasLexicallyDeclaredName first.
void LexicalBlockRecord::addLexicallyDeclaredName(AtomicString name, bool isConst)
{
    lexicallyDeclaredNames.append(LexicallyDeclaredName { name, isConst });
    if (declaredNameSet) {
        declaredNameSet->insert(name.string());
    } else if (lexicallyDeclaredNames.size() > declaredNameSearchLimit) {
        declaredNameSet = createNameSet();
        // The new name is already in the list, so this loop covers it too.
        for (const LexicallyDeclaredName& declared : lexicallyDeclaredNames)
            declaredNameSet->insert(declared.name.string());
    }
}

void LexicalBlockRecord::addUsedName(AtomicString name)
{
    constexpr size_t linearSearchLimit = 16;
    if (usedNameSet) {
        // The second member tells whether the name was new. Only then does it join the list, which
        // keeps usedNames free of duplicates and in order of first use.
        if (usedNameSet->insert(name.string()).second)
            usedNames.append(name);
        return;
    }
    for (AtomicString used : usedNames) {
        if (used == name)
            return;
    }
    // Most blocks name several; the list lives only until the code block
    // tree is built, so the first buffer leaves room for a few at once.
    if (usedNames.empty())
        usedNames.reserve(initialUsedNameCapacity);
    usedNames.append(name);
    if (usedNames.size() > linearSearchLimit) {
        // Reached with the 17th distinct name; repeats have returned above and do not count.
        usedNameSet = createNameSet();
        for (AtomicString used : usedNames)
            usedNameSet->insert(used.string());
    }
}

// The bit-field flags have no initializers in the class, so each must be listed here or it starts
// with an indeterminate value. The remaining fields take their defaults from the class.
ScopeRecord::ScopeRecord(bool isStrict, bool inWith, AtomicString functionName)
    : isStrict(isStrict)
    , hasEval(false)
    , hasWith(false)
    , inWith(inWith)
    , isArrowFunctionExpression(false)
    , isExpressionBodyOnly(false)
    , isBlockBodyOnly(false)
    , isDerivedClassConstructor(false)
    , isClassConstructor(false)
    , isClassMethod(false)
    , isClassStaticMethod(false)
    , isClassStaticBlock(false)
    , isGenerator(false)
    , isAsync(false)
    , usesThis(false)
    , usesSuperOrNewTarget(false)
    , hasParenthesizedParameters(false)
    , hasNonSimpleParameterList(false)
    , hasClassPrivateNameExpression(false)
    , allowSuperCall(false)
    , allowSuperProperty(false)
    , allowArguments(false)
    , needsRareData(false)
    , isClassFieldInitializer(false)
    , inParentParameters(false)
    , isImmediatelyInvoked(false)
    , assignsThroughPattern(false)
    , functionKind(FunctionKind::None)
    , functionName(functionName)
{
}

// Keeps each name once, in order of first assignment. mayAssign reads only the set when there is
// one, so a name put in the list alone would be missed.
void ScopeRecord::addAssignedName(AtomicString name)
{
    if (m_assignedNameSet) {
        if (m_assignedNameSet->insert(name.string()).second)
            m_assignedNames.append(name);
        return;
    }
    for (AtomicString assigned : m_assignedNames) {
        if (assigned == name)
            return;
    }
    m_assignedNames.append(name);
    if (m_assignedNames.size() > assignedNameSearchLimit) {
        m_assignedNameSet = createNameSet();
        for (AtomicString assigned : m_assignedNames)
            m_assignedNameSet->insert(assigned.string());
    }
}

size_t ScopeRecord::findDeclaredName(AtomicString name) const
{
    if (m_declaredNameIndex) {
        auto found = m_declaredNameIndex->find(name.string());
        // The map's value is the position in m_declaredNames, the same result the loop below gives
        // for a short list.
        return found == m_declaredNameIndex->end() ? SIZE_MAX : found->second;
    }
    for (size_t i = 0; i < m_declaredNames.size(); i++) {
        if (m_declaredNames[i].name == name)
            return i;
    }
    return SIZE_MAX;
}

// The name must not be declared yet. A second entry for it would be appended but not found: both
// the list search and the map, whose insert keeps an existing key, lead to the first one.
size_t ScopeRecord::addDeclaredName(AtomicString name, uint8_t flags, uint16_t blockIndex)
{
    size_t index = m_declaredNames.size();
    // Only an explicit var counts here: one in block 3 starts with 3, while a parameter or another
    // kind of name starts with 0.
    uint16_t highestVarBlockIndex = (flags & DeclaredName::IsExplicitVar) ? blockIndex : 0;
    // The record lives only until the code block tree is built, and most
    // functions declare several names: the first buffer leaves room for a few.
    if (!index)
        m_declaredNames.reserve(initialDeclaredNameCapacity);
    m_declaredNames.append(DeclaredName { flags, blockIndex, highestVarBlockIndex, name });
    if (m_declaredNameIndex) {
        m_declaredNameIndex->insert({ name.string(), index });
    } else if (m_declaredNames.size() > declaredNameArrayLimit) {
        // Past the limit a hash map takes over the lookups; the map lives in
        // the arena like the rest of the record's growable parts.
        m_declaredNameIndex = createInArena<ScopeNameIndexMap>();
        m_declaredNameIndex->max_load_factor(0.5f);
        for (size_t i = 0; i < m_declaredNames.size(); i++)
            m_declaredNameIndex->insert({ m_declaredNames[i].name.string(), i });
        // Set together with the map, at the 37th declared name.
        needsRareData = true;
    }
    return index;
}

void ScopeRecord::appendBlock(LexicalBlockRecord* block)
{
    // Capacity goes 0, 4, 8, 16. Only the pointers are copied, so the block records stay where
    // they are and pointers to them remain valid; the old array is left in the arena.
    if (m_blockCount == m_blockCapacity) {
        size_t capacity = m_blockCapacity ? m_blockCapacity * 2 : 4;
        auto** blocks = static_cast<LexicalBlockRecord**>(
            ThreadLocal::astAllocator().allocate(capacity * sizeof(LexicalBlockRecord*)));
        for (size_t i = 0; i < m_blockCount; i++)
            blocks[i] = m_blocks[i];
        m_blocks = blocks;
        m_blockCapacity = capacity;
    }
    m_blocks[m_blockCount++] = block;
}

// The position must be below blockCount(). Later blocks move down one place, so positions found
// earlier are stale afterwards, while each block keeps its blockIndex.
void ScopeRecord::removeBlockAt(size_t position)
{
    for (size_t i = position + 1; i < m_blockCount; i++)
        m_blocks[i - 1] = m_blocks[i];
    m_blockCount--;
}

size_t ScopeRecord::findBlockPosition(uint16_t blockIndex) const
{
    // Blocks are appended as they open, so the list is in index order (and
    // stays so when a block is removed): a binary search finds one.
    LexicalBlockRecord** end = m_blocks + m_blockCount;
    LexicalBlockRecord** found = std::lower_bound(m_blocks, end, blockIndex,
        [](const LexicalBlockRecord* block, uint16_t index) { return block->blockIndex < index; });
    // The search stops at the first block whose index is not smaller, which may be a different
    // one. With blocks 0, 2 and 5, asking for 3 lands on 5 and gives SIZE_MAX.
    return found != end && (*found)->blockIndex == blockIndex ? static_cast<size_t>(found - m_blocks) : SIZE_MAX;
}

LexicalBlockRecord* ScopeRecord::findBlock(uint16_t blockIndex) const
{
    size_t position = findBlockPosition(blockIndex);
    return position == SIZE_MAX ? nullptr : m_blocks[position];
}

void ScopeRecord::appendChild(ScopeRecord* child)
{
    // The last child is kept: a function with thousands of children (arrows
    // in a long script) appends each in constant time.
    if (!firstChild)
        firstChild = child;
    else
        lastChild->nextSibling = child;
    lastChild = child;
}

// Looks at this class body alone; a name declared by an enclosing class is found only by following
// outer.
bool PrivateNameContext::declares(AtomicString name) const
{
    for (AtomicString declared : declaredNames) {
        if (declared == name)
            return true;
    }
    return false;
}

// Links the child both ways: outer leads up from it, and the sibling chain keeps children in the
// order they were appended.
void PrivateNameContext::appendChild(PrivateNameContext* child)
{
    child->outer = this;
    if (!firstChild) {
        firstChild = child;
        return;
    }
    PrivateNameContext* last = firstChild;
    while (last->nextSibling)
        last = last->nextSibling;
    last->nextSibling = child;
}

} // namespace Kestrone
