// The pattern tree of the regular-expression engine: a parsed pattern with its
// disjunctions, alternatives and terms, the classes its terms point to, its
// group names and the caches of its built-in and property classes. The
// pattern constructor builds it from the parser's events, the rewriting and
// layout passes prepare it, and the byte compiler reads it.
//
// A GrexPattern lives in the collected heap (only its group names need the
// collector); everything else it owns lives in the process heap and is freed
// when the collector finalizes the record.
#pragma once

#include "grex/GrexCharacterClass.h"
#include "grex/GrexErrorCode.h"
#include "grex/GrexNamedGroups.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace RUZ {
namespace Grex {

struct GrexDisjunction;
struct GrexAlternative;

enum class GrexTermKind : uint8_t {
    LineStartAssertion = 0,
    LineEndAssertion,
    WordBoundaryAssertion,
    PatternCharacter,
    CharacterClass,
    BackReference,
    ForwardReference, // matches the empty string
    Group,
    Lookaround,
    DotStarSpan, // stands for a leading and a trailing greedy unbounded dot
};

enum class QuantifierKind : uint8_t {
    Fixed = 0,
    Greedy,
    Lazy,
};

enum class Direction : uint8_t {
    Forward = 0,
    Backward, // inside lookbehinds
};

constexpr uint32_t unboundedCount = 0xFFFFFFFF;
// A minimum length or input position past what any subject can hold: the
// alternative can never match.
constexpr uint32_t saturatedLength = 0xFFFFFFFF;

// One term, held by value in its alternative.
struct GrexTerm {
    GrexTermKind kind;
    bool capturing : 1; // a Group that captures
    bool inverted : 1; // negated class, \B, negative lookaround
    bool backward : 1; // made while inside a lookbehind
    bool isRemainder : 1; // Group: the variable half of a split quantifier
    bool isTail : 1; // Group: unbounded, last in a top-level alternative
    bool hadLineStart : 1; // DotStarSpan
    bool hadLineEnd : 1; // DotStarSpan
    QuantifierKind quantifier = QuantifierKind::Fixed;
    uint32_t minCount = 1;
    uint32_t maxCount = 1;
    union {
        uint32_t character; // PatternCharacter
        uint32_t groupNumber; // references, Group, Lookaround
    };
    uint32_t lastGroupNumber = 0; // Group, Lookaround: groupCount when it ended
    union {
        GrexCharacterClass* characterClass; // CharacterClass (owned by the pattern)
        GrexDisjunction* disjunction; // Group, Lookaround (owned by the pattern)
    };
    uint32_t inputPosition = 0; // layout
    uint32_t frameLocation = 0; // layout

    explicit GrexTerm(GrexTermKind termKind)
        : kind(termKind)
        , capturing(false)
        , inverted(false)
        , backward(false)
        , isRemainder(false)
        , isTail(false)
        , hadLineStart(false)
        , hadLineEnd(false)
        , groupNumber(0)
        , disjunction(nullptr)
    {
    }

    bool isParentheses() const { return kind == GrexTermKind::Group || kind == GrexTermKind::Lookaround; }
};

struct GrexAlternative {
    std::vector<GrexTerm> terms;
    GrexDisjunction* parent;
    uint32_t minimumLength = 0; // layout
    uint32_t firstGroupNumber;
    uint32_t lastGroupNumber = 0;
    Direction direction;
    bool runsOnce : 1; // a body alternative only the first start position needs
    bool fixedLength : 1; // layout
    bool startsWithLineStart : 1;
    bool containsLineStart : 1;

    GrexAlternative(GrexDisjunction* parentDisjunction, uint32_t firstGroup, Direction alternativeDirection)
        : parent(parentDisjunction)
        , firstGroupNumber(firstGroup)
        , direction(alternativeDirection)
        , runsOnce(false)
        , fixedLength(false)
        , startsWithLineStart(false)
        , containsLineStart(false)
    {
    }

    void eraseTerm(size_t index) { terms.erase(terms.begin() + static_cast<ptrdiff_t>(index)); }
};

struct GrexDisjunction {
    std::vector<std::unique_ptr<GrexAlternative>> alternatives;
    GrexAlternative* parent = nullptr; // holds the Group or Lookaround term; null for the body
    uint32_t minimumLength = 0; // layout
    uint32_t frameSize = 0; // layout
    bool fixedLength = false; // layout
};

// A new empty class, and the class of every code point.
std::unique_ptr<GrexCharacterClass> makeEmptyClass();
std::unique_ptr<GrexCharacterClass> makeAnyCharacterClass();

// Every group name, indexed by group number; null where no name starts.
using GroupNameList = std::vector<Kestrone::String*, Kestrone::GCAllocator<Kestrone::String*>>;

class GrexPattern {
public:
    enum Flag : uint8_t {
        HasBackReferences = 0x1,
        ContainsLineStart = 0x2,
        HasLookbehind = 0x4,
        HasOverlongAlternative = 0x8,
        HasCopiedGroups = 0x10,
        HasNamedGroups = 0x20,
        SavesStartPosition = 0x40,
    };

    // Compiles a pattern given in 8-bit or 16-bit code units under RegExp
    // option bits (RegExpObject::Option). The record is allocated in the
    // collected heap and released by the collector, whatever the outcome;
    // `error` receives the first fault (NoError on success). Running out of
    // memory throws std::bad_alloc and leaves nothing behind. `stackLimit`
    // replaces the engine thread's stack limit (for compiles on another
    // thread); 0 keeps it.
    static GrexPattern* create(const uint8_t* pattern, uint32_t length, uint16_t flags, ErrorCode& error,
        size_t stackLimit = 0);
    static GrexPattern* create(const char16_t* pattern, uint32_t length, uint16_t flags, ErrorCode& error,
        size_t stackLimit = 0);
    static GrexPattern* create(Kestrone::String* pattern, uint16_t flags, ErrorCode& error, size_t stackLimit = 0);
    // Frees the record and all it owns now, instead of at its collection.
    static void release(GrexPattern*);

    // The most terms and class members (singles, ranges and string code
    // points) one pattern may build; past either, compilation fails with
    // RegExpTooLarge.
    static constexpr size_t maximumTermCount = 1 << 21;
    static constexpr size_t maximumClassMemberCount = 1 << 22;

    bool has(Flag flag) const { return patternFlags & flag; }
    void set(Flag flag) { patternFlags |= flag; }
    void clear(Flag flag) { patternFlags &= ~flag; }

    uint8_t patternFlags = 0;
    uint16_t flags;
    uint32_t groupCount = 0;
    uint32_t startPositionSlot = 0;
    uint32_t duplicateNameCount = 0;
    GrexDisjunction* body = nullptr;
    std::vector<std::unique_ptr<GrexDisjunction>> disjunctions;
    std::vector<std::unique_ptr<GrexCharacterClass>> classes;
    GroupNameList groupNames;
    NamedGroupMap namedGroups;
    std::vector<uint32_t> duplicateNameOf;

    // The cached classes, created on first use.
    GrexCharacterClass* anyCharacterClass();
    GrexCharacterClass* lineTerminatorClass();
    GrexCharacterClass* digitClass();
    GrexCharacterClass* spaceClass();
    GrexCharacterClass* wordClass();
    GrexCharacterClass* wordIgnoreCaseClass();
    GrexCharacterClass* nonDigitClass();
    GrexCharacterClass* nonSpaceClass();
    GrexCharacterClass* nonWordClass();
    GrexCharacterClass* nonWordIgnoreCaseClass();

    // The property class of a class id (4 and above), created on first use.
    GrexCharacterClass* unicodeClassFor(uint32_t classId);
    // Under the i flag: the property class closed under the pattern's case
    // folding, or with `complemented` the class that \P{...} matches, which
    // under u is the closure of the complement and under v the complement of
    // the closure. Cached per id.
    GrexCharacterClass* caseClosedUnicodeClassFor(uint32_t classId, bool complemented);

    // Appends a class to `classes` and returns it.
    GrexCharacterClass* adoptClass(std::unique_ptr<GrexCharacterClass>);
    GrexDisjunction* makeDisjunction(GrexAlternative* parent);

    // Code points and terms built so far, against the caps.
    size_t termCount = 0;
    size_t classMemberCount = 0;
    bool overBudget() const
    {
        return termCount > maximumTermCount || classMemberCount > maximumClassMemberCount;
    }

    // Forgets everything built (before a second parse).
    void resetTree();

private:
    friend class GrexPatternConstructor;
    friend class GrexPatternDumper;
    explicit GrexPattern(uint16_t optionFlags)
        : flags(optionFlags)
    {
    }
    template<typename CharType>
    static GrexPattern* createFrom(const CharType*, uint32_t, uint16_t, ErrorCode&, size_t);
    template<typename CharType>
    ErrorCode compile(const CharType*, uint32_t, size_t stackLimit);
    static void finalize(void* record, void*);

    GrexCharacterClass* cached(GrexCharacterClass*& slot, std::unique_ptr<GrexCharacterClass> (*create)());

    GrexCharacterClass* m_anyCharacterClass = nullptr;
    GrexCharacterClass* m_lineTerminatorClass = nullptr;
    GrexCharacterClass* m_digitClass = nullptr;
    GrexCharacterClass* m_spaceClass = nullptr;
    GrexCharacterClass* m_wordClass = nullptr;
    GrexCharacterClass* m_wordIgnoreCaseClass = nullptr;
    GrexCharacterClass* m_nonDigitClass = nullptr;
    GrexCharacterClass* m_nonSpaceClass = nullptr;
    GrexCharacterClass* m_nonWordClass = nullptr;
    GrexCharacterClass* m_nonWordIgnoreCaseClass = nullptr;
    std::unordered_map<uint32_t, GrexCharacterClass*> m_propertyClasses;
    // Keyed by id * 2 + complemented.
    std::unordered_map<uint32_t, GrexCharacterClass*> m_caseClosedPropertyClasses;
};

} // namespace Grex
} // namespace RUZ
