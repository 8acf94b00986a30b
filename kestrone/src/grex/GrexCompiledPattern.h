// The byte code of a regular expression: flat lists of fixed-size
// instructions (compiled terms) that the interpreter walks by index, forwards
// to match and backwards to backtrack. One list holds the pattern's body; every
// group that repeats as a unit has a list of its own (its block). All links
// between terms (next, end, span) are relative, so a run of terms can move to
// another list unchanged.
//
// A CompiledPattern lives in the collected heap; its lists and classes live in
// the process heap and are freed by its finalizer. One record serves 8-bit
// and 16-bit subjects alike.
#pragma once

#include "grex/GrexAnchoredLiterals.h"
#include "grex/GrexCharacterClass.h"
#include "grex/GrexClassRun.h"
#include "grex/GrexRequiredLiteral.h"
#include "grex/GrexStartFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestrone {
struct RegExpMemoryRegion;
}

namespace RUZ {
namespace Grex {

class GrexPattern;
struct CompiledDisjunction;

enum class CompiledTermKind : uint8_t {
    TopAlternativeOpen = 0,
    TopAlternativeNext,
    TopAlternativeClose,
    AlternativeOpen,
    AlternativeNext,
    AlternativeClose,
    BlockOpen,
    BlockClose,
    AssertLineStart,
    AssertLineEnd,
    AssertWordBoundary,
    CharacterOnce,
    CharacterFixed,
    CharacterGreedy,
    CharacterLazy,
    CasePairOnce,
    CasePairFixed,
    CasePairGreedy,
    CasePairLazy,
    ClassMatch,
    BackReferenceMatch,
    RepeatedGroup,
    OnceGroupOpen,
    OnceGroupClose,
    TailGroupOpen,
    TailGroupClose,
    LookaroundOpen,
    LookaroundClose,
    AdvanceInput,
    RetreatInput,
    RequireInputBehind,
    DotStarSpanExpand,
};

constexpr unsigned compiledTermKindCount = 32;

// Term flag bits, the same values as GrexTerm's.
enum CompiledTermFlag : uint8_t {
    TermCapturing = 0x1,
    TermInverted = 0x2,
    TermBackward = 0x4,
};

// DotStarSpanExpand's anchors.
enum SpanAnchor : uint8_t {
    SpanHadLineStart = 0x1,
    SpanHadLineEnd = 0x2,
};

struct CompiledTerm {
    // By kind: a character; a lower and an upper case form; a class; a
    // group number with a duplicate-name index or a last group number; the
    // relative next and end of a chain term; an input count; span anchors.
    union Operand {
        struct {
            uint32_t first;
            uint32_t second;
        } words;
        struct {
            int32_t next;
            int32_t end;
        } chain;
        const GrexCharacterClass* characterClass;
    } operand;
    // By kind: runsOnce of a top-level alternative; the block of a repeated
    // group; the span from an open term to its close term.
    union Operand2 {
        uint64_t value;
        CompiledDisjunction* block;
    } operand2;
    uint8_t quantifier = 0; // QuantifierKind
    CompiledTermKind kind;
    uint8_t flags = 0; // CompiledTermFlag
    uint32_t minCount = 1;
    uint32_t maxCount = 1;
    uint32_t frameLocation = 0;
    uint32_t inputPosition = 0;

    explicit CompiledTerm(CompiledTermKind termKind)
        : kind(termKind)
    {
        operand.words = { 0, 0 };
        operand2.value = 0;
    }

    bool capturing() const { return flags & TermCapturing; }
    bool inverted() const { return flags & TermInverted; }
    bool backward() const { return flags & TermBackward; }

    uint32_t character() const { return operand.words.first; }
    uint32_t lower() const { return operand.words.first; }
    uint32_t upper() const { return operand.words.second; }
    uint32_t groupNumber() const { return operand.words.first; }
    uint32_t duplicateNameIndex() const { return operand.words.second; }
    uint32_t lastGroupNumber() const { return operand.words.second; }
    uint32_t inputCount() const { return operand.words.first; }
    uint8_t spanAnchors() const { return uint8_t(operand.words.first); }
    int32_t next() const { return operand.chain.next; }
    // An AlternativeOpen or AlternativeNext whose alternative begins by
    // reading one unit: the distance to that alternative's first term (0
    // when it begins otherwise) and where the unit stands, relative to the
    // input position at the chain term. The interpreter tests the unit there
    // with the first term before it enters the alternative.
    // When that term is a character or a case pair, `quantifier` is
    // LeadUnitsPacked and maxCount holds its one or two units, the second in
    // the high half.
    uint32_t leadTerm() const { return inputPosition; }
    int32_t leadOffset() const { return int32_t(minCount); }
    // LeadSameAsBefore: the previous alternative's chain term tests the
    // same units at the same place, so this one may match exactly when that
    // one may.
    bool leadUnitsPacked() const { return quantifier & LeadUnitsPacked; }
    bool leadSameAsBefore() const { return quantifier & LeadSameAsBefore; }
    uint32_t leadUnits() const { return maxCount; }
    static constexpr uint8_t LeadUnitsPacked = 1;
    static constexpr uint8_t LeadSameAsBefore = 2;
    int32_t end() const { return operand.chain.end; }
    bool runsOnce() const { return operand2.value; }
    uint32_t span() const { return uint32_t(operand2.value); }
    CompiledDisjunction* block() const { return operand2.block; }
};

struct CompiledDisjunction {
    std::vector<CompiledTerm> terms;
    // Body: the pattern's group count; block: its group and the groups
    // inside it.
    uint32_t groupCount = 0;
    // 8-byte frame slots one activation needs.
    uint32_t frameSize = 0;
};

class CompiledPattern {
public:
    // Assembles the record in the collected heap from the compiler's lists,
    // taking over the pattern's classes (after adding the line-terminator
    // and word classes the interpreter needs). Throws std::bad_alloc.
    static CompiledPattern* create(std::unique_ptr<CompiledDisjunction> body,
        std::vector<std::unique_ptr<CompiledDisjunction>>& groupBlocks, GrexPattern&,
        Kestrone::RegExpMemoryRegion* scratch, uint32_t duplicateSlotBase, uint32_t outputSize);

    // Frees the record and everything it owns now, instead of at its
    // collection.
    static void release(CompiledPattern*);

    std::unique_ptr<CompiledDisjunction> body;
    uint16_t flags = 0; // RegExpObject::Option bits
    Kestrone::RegExpMemoryRegion* scratch = nullptr;
    uint32_t duplicateNameCount = 0;
    // (groupCount + 1) * 2: the slots of the duplicated names follow it.
    uint32_t duplicateSlotBase = 0;
    uint32_t outputSize = 0;
    std::vector<uint32_t> duplicateNameOf;
    const GrexCharacterClass* lineTerminatorClass = nullptr;
    // The class \b and \B test.
    const GrexCharacterClass* wordClass = nullptr;
    // Inner blocks before the blocks of the groups that contain them.
    std::vector<std::unique_ptr<CompiledDisjunction>> groupBlocks;
    std::vector<std::unique_ptr<GrexCharacterClass>> classes;
    // The units that can begin a match, to skip start positions quickly.
    StartFilter startFilter;
    // A run of units every match holds, searched for before attempts.
    RequiredLiteral requiredLiteral;
    // The one width of every match when each ends at the subject's end
    // (noEndAnchoredWidth otherwise): no match begins before length - width.
    uint32_t endAnchoredWidth = noEndAnchoredWidth;
    // The literals of a pattern that is literals anchored at the end, and
    // maybe at the start, of the subject.
    AnchoredLiterals anchoredLiterals;
    // The class of a pattern that is one unbounded repetition of it.
    ClassRun classRun;

private:
    CompiledPattern() = default;
};

// The collector finalizer of a CompiledPattern.
void compiledPatternFinalizer(void* record, void*);

} // namespace Grex
} // namespace RUZ
