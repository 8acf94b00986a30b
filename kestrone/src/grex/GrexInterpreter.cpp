/*
 * Matches a compiled pattern against a subject of 8-bit or 16-bit units by backtracking. The
 * public entry points first try answers that need no backtracking and narrow the first start
 * position, then hand the body to the interpreter. It walks an array of terms with a forward and a
 * backward action, keeping choices in frame slots and captures in the shared output array.
 * Repeated groups run the same walk recursively on records that save the captures they replace.
 * Steps, stack depth and processor time are checked along the way, and such failures travel up as
 * a status of their own.
 */
#include "grex/GrexInterpreter.h"

#include "grex/GrexCanonicalize.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexDuplicateGroupSet.h"
#include "grex/GrexPattern.h"
#include "grex/GrexScratchAllocator.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/KestroneAssert.h"
#include "runtime/RegExpObject.h"

#include <algorithm>
#include <ctime>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// Added to the stack limit before a match, so recursion stops while 0x20000 bytes (128 KiB) are
// still left above the caller's limit.
constexpr size_t matchStackReserve = 0x20000;
// The largest activation of a pattern's body kept on the native stack.
constexpr size_t topActivationBytes = 1024;
constexpr uint32_t unset = 0xFFFFFFFF;
// Stored in slot 0 of an optional group that was passed over. Positions have 32 bits, so a 64-bit
// value of all ones cannot equal one.
constexpr uint64_t skipped = ~uint64_t(0);

bool isLead(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isTrail(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Each half carries 10 bits above 0x10000: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
// 0x1F600. The caller must have checked both halves.
uint32_t joinPair(uint32_t lead, uint32_t trail) { return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00); }
bool isError(MatchStatus status) { return status != MatchStatus::Match && status != MatchStatus::NoMatch; }
uint32_t asciiUpper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

// Looks c up through a three-way comparison of entry and character. Up to 6 entries are scanned in
// order; a longer list is halved, which needs entries in ascending order without overlap. An empty
// list holds nothing.
template<typename Entry, typename Key>
bool searchList(const std::vector<Entry>& list, uint32_t c, Key key)
{
    if (list.size() <= 6) {
        for (const Entry& entry : list) {
            if (key(entry, c) == 0)
                return true;
        }
        return false;
    }
    size_t low = 0;
    size_t high = list.size();
    while (low < high) {
        size_t middle = (low + high) / 2;
        int order = key(list[middle], c);
        if (!order)
            return true;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// Where an entry lies against c: negative below, 0 holding it, positive above.
int singleOrder(uint32_t single, uint32_t c) { return single < c ? -1 : single > c ? 1 : 0; }
int rangeOrder(const ClassRange& range, uint32_t c) { return range.last < c ? -1 : range.first > c ? 1 : 0; }

// The activation record of one disjunction: its term index, where its match
// began and ended, then its frame slots.
struct DisjunctionState {
    // The term at which the last match ended. A resumed run starts its backward walk just before
    // it, so the value must survive between calls.
    int32_t termIndex;
    uint32_t matchBegin;
    uint32_t matchEnd;
    uint32_t unused;
    uint64_t* frame() { return reinterpret_cast<uint64_t*>(this + 1); }
    void clear()
    {
        termIndex = 0;
        matchBegin = matchEnd = 0;
        frame()[0] = 0;
    }
    // At least one slot is counted because clear writes frame()[0] even for a frame of size 0. A
    // frame of 3 slots takes 16 + 24 = 40 bytes.
    static size_t bytesFor(uint32_t frameSize) { return sizeof(DisjunctionState) + sizeof(uint64_t) * std::max(frameSize, 1u); }
};

// One live iteration of a repeated group: the output entries as they were
// before it began, then its block's activation.
struct GroupIterationState {
    GroupIterationState* link;
    const CompiledPattern* pattern;
    uint32_t groupCount;
    uint32_t firstGroup; // the repeated group's number
    // Two entries per group in the block, then one per duplicated name in duplicateSet, in the
    // ascending order in which the set is visited.
    uint64_t savedCount;
    uint64_t duplicateSet; // a DuplicateGroupSet word; a block lives in this record
    DisjunctionState* nested;
    uint32_t* saved() { return reinterpret_cast<uint32_t*>(this + 1); }
    bool isEmpty() const { return nested->matchBegin == nested->matchEnd; }
};

} // namespace

// Goes from the cheapest test to the dearest. Without a table, 0xE9 is looked up in the non-ASCII
// lists, since the lists are split at 0x80.
bool classContains(const GrexCharacterClass& characterClass, uint32_t c)
{
    if (characterClass.matchesAll)
        return true;
    if (c < 0x100 && characterClass.hasLatin1Table)
        return characterClass.latin1[c];
    if (c < 0x80)
        return searchList(characterClass.asciiSingles, c, singleOrder) || searchList(characterClass.asciiRanges, c, rangeOrder);
    return searchList(characterClass.nonAsciiSingles, c, singleOrder)
        || searchList(characterClass.nonAsciiRanges, c, rangeOrder);
}

// Runs one search over one subject. m_position is shared by the whole walk, and terms read at a
// distance behind it: after an advance of 3 from 5 to 8, a term with inputPosition 3 reads unit 5
// and one with inputPosition 1 reads unit 7. Backward actions must therefore put m_position back
// before an earlier term runs again.
template<typename CharType>
class Interpreter {
public:
    // `position` is the first start position to try, at or after `start`.
    Interpreter(const CompiledPattern& pattern, const CharType* characters, uint32_t length, uint32_t start,
        uint32_t position, uint32_t literalAt, uint32_t* output, size_t stackLimit, ScratchAllocator& scratch)
        : m_pattern(pattern)
        , m_characters(characters)
        , m_length(length)
        , m_position(position)
        , m_start(start)
        , m_output(output)
        , m_unicode(pattern.flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets))
        , m_joinPairs(m_unicode && sizeof(CharType) == 2)
        , m_stackLimit(stackLimit)
        , m_scratch(scratch)
        , m_literalAt(literalAt)
    {
    }

    MatchStatus run(DisjunctionState*);

private:
    MatchStatus runDisjunction(const CompiledDisjunction&, DisjunctionState*, bool backtrack);
    // One step of a match: the embedder's budget is asked every
    // stepsPerBudgetStep steps and the clock every matchClockInterval steps
    // (a multiple of it), out of line.
    static_assert(matchClockInterval % stepsPerBudgetStep == 0, "the clock is read on a budget step");
    MatchStatus countStep()
    {
        if (__builtin_expect(++m_steps % stepsPerBudgetStep, 1))
            return MatchStatus::Match;
        return countDueStep();
    }
    MatchStatus countDueStep();
    // The address of a local stands in for the stack pointer; the test assumes a stack that grows
    // towards lower addresses.
    bool stackExhausted() const
    {
        volatile char probe = 0;
        return reinterpret_cast<size_t>(&probe) <= m_stackLimit;
    }
    bool has(uint16_t flag) const { return m_pattern.flags & flag; }
    bool skipToLiteral();

    // Reading the subject; -1 is no character.
    int64_t unitAt(int64_t index) const
    {
        return index >= 0 && index < int64_t(m_length) ? int64_t(m_characters[index]) : -1;
    }
    int64_t peekAt(int64_t index) const;
    int64_t readForward(int64_t offset);
    int64_t readBackward(int64_t offset);
    bool testPatternCharacter(const CompiledTerm& term, int64_t c) const { return c >= 0 && uint32_t(c) == term.character(); }
    bool testCaseFormPair(const CompiledTerm& term, int64_t c) const
    {
        return c >= 0 && (uint32_t(c) == term.lower() || uint32_t(c) == term.upper());
    }
    bool testClass(const CompiledTerm& term, int64_t c) const
    {
        // The end of the subject fails even an inverted class, because the sign test stands
        // outside the comparison with inverted().
        return c >= 0 && classContains(*term.operand.characterClass, uint32_t(c)) != term.inverted();
    }
    bool testTerm(const CompiledTerm& term, int64_t c) const
    {
        switch (term.kind) {
        case CompiledTermKind::ClassMatch:
            return testClass(term, c);
        case CompiledTermKind::CasePairOnce:
        case CompiledTermKind::CasePairFixed:
        case CompiledTermKind::CasePairGreedy:
        case CompiledTermKind::CasePairLazy:
            return testCaseFormPair(term, c);
        default:
            return testPatternCharacter(term, c);
        }
    }
    // Whether the alternative after chain term `chain` may match here: false
    // when its first term must fail on the unit it reads first.
    bool leadAdmits(const CompiledTerm* terms, int32_t chain) const
    {
        // leadTerm() is an offset from the chain term, and 0 means that nothing is known about the
        // first unit, so the alternative has to be tried.
        const CompiledTerm& term = terms[chain];
        if (!term.leadTerm())
            return true;
        int64_t c = unitAt(int64_t(m_position) + term.leadOffset());
        if (term.leadUnitsPacked())
            return c == (term.leadUnits() & 0xFFFF) || c == (term.leadUnits() >> 16);
        const CompiledTerm& lead = terms[chain + int32_t(term.leadTerm())];
        if (testTerm(lead, c))
            return true;
        // Under u or v a class may hold the pair that begins here.
        return lead.kind == CompiledTermKind::ClassMatch && m_joinPairs && c >= 0 && isLead(uint32_t(c));
    }
    // The chain term of the first alternative after chain term `chain` that
    // may match here, or the chain's open term when there is none.
    // `admitted`: whether the alternative after `chain` may match here.
    int32_t nextAdmittedAlternative(const CompiledTerm* terms, int32_t chain, bool admitted) const
    {
        // next() is relative: a positive value leads to the following chain term, anything else
        // back to the open term. With chain terms at 2, 6 and 11 the offsets are 4, 5 and -9, and
        // the result 2 tells callers that no alternative is left.
        for (;;) {
            int32_t next = terms[chain].next();
            chain += next;
            if (next <= 0)
                return chain;
            if (!terms[chain].leadSameAsBefore())
                admitted = leadAdmits(terms, chain);
            if (admitted)
                return chain;
        }
    }
    bool isLineTerminator(int64_t c) const { return c >= 0 && classContains(*m_pattern.lineTerminatorClass, uint32_t(c)); }
    // Without u or v: tests the single character (or case pair) term at
    // `index` and each such forward term right after it, in place, as the
    // forward loop would one after another (a literal compiles to a row of
    // them). Answers the index of the first that fails, with `matched`
    // false, or that of the term after the row.
    int32_t matchUnitRow(const CompiledTerm* terms, int32_t index, bool& matched) const
    {
        for (;;) {
            const CompiledTerm& term = terms[index];
            // Before the subject's start the difference wraps past its end.
            uint32_t at = m_position - term.inputPosition;
            bool pair = term.kind == CompiledTermKind::CasePairOnce;
            uint32_t c = at < m_length ? uint32_t(m_characters[at]) : 0;
            if (at >= m_length || (c != term.lower() && (!pair || c != term.upper()))) {
                matched = false;
                return index;
            }
            // This reads the term after the row without a bounds check, so a row must be followed
            // by some other term, such as the one that closes the alternative.
            const CompiledTerm& next = terms[++index];
            if ((next.kind != CompiledTermKind::CharacterOnce && next.kind != CompiledTermKind::CasePairOnce)
                || next.backward()) {
                matched = true;
                return index;
            }
        }
    }

    bool matchFixedCharacters(const CompiledTerm&) const;
    bool takeGreedily(const CompiledTerm&, uint64_t* slots);
    bool takeLazily(const CompiledTerm&, uint64_t* slots);
    bool giveBackGreedily(const CompiledTerm&, uint64_t* slots);
    bool matchFixedClass(const CompiledTerm&, uint64_t* slots);
    bool testWordBoundary(const CompiledTerm&) const;
    bool matchDotStarSpan(const CompiledTerm&, DisjunctionState*);

    bool referencedGroup(const CompiledTerm&, uint32_t& begin, uint32_t& length) const;
    bool consumeBackReference(const CompiledTerm&, uint32_t begin, uint32_t length);
    bool equalUnderCase(uint32_t captured, int64_t subject) const;
    bool matchBackReference(const CompiledTerm&, uint64_t* slots);
    bool backtrackBackReference(const CompiledTerm&, uint64_t* slots);

    MatchStatus matchGroupIterations(const CompiledTerm&, uint64_t* frame);
    MatchStatus backtrackGroupIterations(const CompiledTerm&, uint64_t* frame);
    GroupIterationState* pushGroupIteration(const CompiledDisjunction& block, const CompiledTerm&);
    void restoreIterationOutput(GroupIterationState*);
    void writeGroupCapture(const CompiledTerm&, GroupIterationState*);
    MatchStatus fillToMinimum(const CompiledTerm&, uint64_t* slots);
    MatchStatus addNonEmptyIterations(const CompiledTerm&, uint64_t* slots);
    MatchStatus resumeIteration(const CompiledTerm&, uint64_t* slots);
    // The group's three slots are the start position, the number of live iterations and the newest
    // record. Count and link change together, here and in popIteration.
    void linkIteration(uint64_t* slots, GroupIterationState* iteration)
    {
        iteration->link = last(slots);
        slots[2] = reinterpret_cast<uintptr_t>(iteration);
        slots[1]++;
    }
    void undoIteration(GroupIterationState* iteration)
    {
        // The saved entries live inside the record, so they have to be written back before the
        // memory is returned.
        restoreIterationOutput(iteration);
        m_scratch.giveBack(iteration);
    }
    void popIteration(uint64_t* slots)
    {
        GroupIterationState* iteration = last(slots);
        slots[2] = reinterpret_cast<uintptr_t>(iteration->link);
        slots[1]--;
        undoIteration(iteration);
    }
    static GroupIterationState* last(uint64_t* slots) { return reinterpret_cast<GroupIterationState*>(slots[2]); }

    // Indices are 1-based, hence the - 1. An entry holds the number of the group that captured
    // under the name, or 0 for none.
    uint32_t& duplicateEntry(uint32_t index) { return m_output[m_pattern.duplicateSlotBase + index - 1]; }
    // Both bounds are included. Ends may stay, since an unset start alone makes a group count as
    // not captured.
    void clearGroupStarts(uint32_t first, uint32_t lastGroup)
    {
        for (uint32_t group = first; group <= lastGroup; group++)
            m_output[2 * group] = unset;
    }

    const CompiledPattern& m_pattern;
    const CharType* m_characters;
    uint32_t m_length;
    uint32_t m_position;
    uint32_t m_start;
    // Entries 2 * g and 2 * g + 1 are the begin and end of group g; those of duplicated names
    // start at duplicateSlotBase.
    uint32_t* m_output;
    bool m_unicode;
    bool m_joinPairs;
    size_t m_stackLimit;
    ScratchAllocator& m_scratch;
    uint64_t m_steps = 0;
    // Where the start filter's required unit was last found.
    uint64_t m_requiredAt = 0;
    // Where the required literal was last found.
    uint32_t m_literalAt;
    // The literal's occurrence whose run of lead units was last found, and
    // where that run begins (see skipToLiteral).
    uint32_t m_leadRunFor = unset;
    uint32_t m_leadRunStart = 0;
    // Where the start filter's trailing run begins, once looked for.
    uint32_t m_trailingStart = unset;
    // When the clock was first read (after the first interval of steps).
    int64_t m_clockStart = -1;
};

namespace {

uint64_t s_matchTimeLimit = defaultMatchTimeLimitMilliseconds;

// The processor time of the matching thread: a match is bounded by its own
// work, which other processes on a loaded machine do not shorten.
int64_t threadMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void setMatchTimeLimit(uint64_t milliseconds)
{
    s_matchTimeLimit = milliseconds ? milliseconds : defaultMatchTimeLimitMilliseconds;
}

uint64_t matchTimeLimit()
{
    return s_matchTimeLimit;
}

template<typename CharType>
MatchStatus Interpreter<CharType>::countDueStep()
{
    if (!(m_steps % matchClockInterval)) {
        int64_t now = threadMilliseconds();
        // The first reading only sets the starting point, so the limit can be exceeded at the
        // second reading at the earliest.
        if (m_clockStart < 0)
            m_clockStart = now;
        else if (uint64_t(now - m_clockStart) >= s_matchTimeLimit)
            return MatchStatus::TooManySteps;
    }
    // The last budget step is left for the throw after the attempt.
    if (Kestrone::ExecutionBudget::remaining() <= 1)
        return MatchStatus::Terminated;
    Kestrone::ExecutionBudget::spend();
    return MatchStatus::Match;
}

// A later start position: the required literal's next occurrence must lie
// within its offsets of it. Positions before the first such start are
// skipped; false when the literal occurs no more.
template<typename CharType>
bool Interpreter<CharType>::skipToLiteral()
{
    const RequiredLiteral& literal = m_pattern.requiredLiteral;
    for (;;) {
        uint64_t from = uint64_t(m_position) + literal.lowOffset();
        // The cached occurrence stays usable while it lies at or after the nearest place this
        // start allows; only otherwise is the subject searched again.
        if (from > m_literalAt) {
            if (from >= m_length)
                return false;
            m_literalAt = literal.find(m_characters, uint32_t(from), m_length);
            if (m_literalAt == m_length)
                return false;
        }
        if (literal.highOffset() != RequiredLiteral::unboundedOffset
            && m_literalAt > uint64_t(m_position) + literal.highOffset()) {
            // With a high offset of 4, a start at 10 and the literal at 20, no start before 16 can
            // reach it, so the position becomes 16. It always grows here, which keeps the look at
            // the unit before it in range.
            m_position = m_literalAt - literal.highOffset();
            // Under u or v a start never splits a surrogate pair.
            if (m_joinPairs && isTrail(m_characters[m_position]) && isLead(m_characters[m_position - 1]))
                m_position--;
        }
        if (!literal.hasLeadUnits())
            return true;
        // The run of lead units that ends at the occurrence, found once per
        // occurrence: starts only move forward, so a run found from an
        // earlier start still bounds a later one.
        if (m_leadRunFor != m_literalAt) {
            m_leadRunStart = literal.leadRunStart(m_characters, m_position, m_literalAt);
            m_leadRunFor = m_literalAt;
        }
        if (m_leadRunStart <= m_position)
            return true;
        m_position = m_leadRunStart;
        // Moving to the run can leave the occurrence nearer than the low offset: with a start at
        // 18, a low offset of 3 and the literal at 20, 21 lies past it and the loop looks for a
        // later one.
        if (uint64_t(m_position) + literal.lowOffset() <= m_literalAt)
            return true;
    }
}

// Looks without moving. A lead joins with the trail after it, but a trail is returned as it is, so
// callers must step over whole pairs themselves.
template<typename CharType>
int64_t Interpreter<CharType>::peekAt(int64_t index) const
{
    int64_t c = unitAt(index);
    if (m_joinPairs && c >= 0 && isLead(uint32_t(c))) {
        int64_t trail = unitAt(index + 1);
        if (trail >= 0 && isTrail(uint32_t(trail)))
            return joinPair(uint32_t(c), uint32_t(trail));
    }
    return c;
}

// Reads a character whose first unit the caller has already counted in m_position. A pair needs
// one unit more: at position 5 with offset 1, a pair in units 4 and 5 is joined and the position
// becomes 6. At the end of the subject there is no room for that unit and the read fails.
template<typename CharType>
int64_t Interpreter<CharType>::readForward(int64_t offset)
{
    int64_t index = int64_t(m_position) - offset;
    int64_t c = unitAt(index);
    if (m_joinPairs && c >= 0 && isLead(uint32_t(c))) {
        int64_t trail = unitAt(index + 1);
        if (trail >= 0 && isTrail(uint32_t(trail))) {
            if (m_position == m_length)
                return -1;
            m_position++;
            return joinPair(uint32_t(c), uint32_t(trail));
        }
    }
    return c;
}

// The mirror of readForward: the unit found is taken as the end of a character, and a trail with a
// lead before it moves m_position back one more.
template<typename CharType>
int64_t Interpreter<CharType>::readBackward(int64_t offset)
{
    if (int64_t(m_position) < offset)
        return -1;
    int64_t index = int64_t(m_position) - offset;
    int64_t c = unitAt(index);
    if (m_joinPairs && c >= 0 && isTrail(uint32_t(c)) && index > 0) {
        int64_t lead = unitAt(index - 1);
        if (isLead(uint32_t(lead))) {
            m_position--;
            return joinPair(uint32_t(lead), uint32_t(c));
        }
    }
    return c;
}

// Compares maxCount copies of a character at fixed distances and leaves m_position alone, so going
// backward has nothing to undo. For U+1F600 three times at distance 6 behind position 6, the pairs
// at 0, 2 and 4 are read.
template<typename CharType>
bool Interpreter<CharType>::matchFixedCharacters(const CompiledTerm& term) const
{
    bool pair = term.kind == CompiledTermKind::CasePairOnce || term.kind == CompiledTermKind::CasePairFixed;
    uint32_t widest = pair ? std::max(term.lower(), term.upper()) : term.character();
    int64_t width = m_unicode && widest > 0xFFFF ? 2 : 1;
    int64_t d = term.inputPosition;
    if (term.backward() && m_position < d)
        return false;
    int64_t first = int64_t(m_position) - d;
    for (int64_t k = 0; k < int64_t(term.maxCount); k++) {
        int64_t c = peekAt(first + width * k);
        if (width == 2 && c <= 0xFFFF)
            return false;
        if (!testTerm(term, c))
            return false;
    }
    return true;
}

// The forward action of greedy characters and classes: take as many as the
// count allows.
template<typename CharType>
bool Interpreter<CharType>::takeGreedily(const CompiledTerm& term, uint64_t* slots)
{
    int64_t d = term.inputPosition;
    uint32_t taken = 0;
    if (!term.backward() && !m_joinPairs && int64_t(m_position) >= d) {
        // One unit per step: the run is scanned in place, each unit at its
        // distance d behind the position.
        uint32_t begin = m_position;
        // The sum is made in 64 bits because maxCount may be large enough to wrap 32. With a
        // length of 10 and d = 2 the last unit tested is 7, which leaves units 8 and 9 to the
        // terms that read closer to the position.
        uint32_t limit = uint32_t(std::min<uint64_t>(m_length, uint64_t(begin) + term.maxCount));
        uint32_t position = begin;
        const CharType* units = m_characters;
        auto scan = [&](auto admits) {
            while (position < limit && admits(uint32_t(units[position - d])))
                position++;
        };
        switch (term.kind) {
        case CompiledTermKind::ClassMatch: {
            const GrexCharacterClass& members = *term.operand.characterClass;
            bool inverted = term.inverted();
            if (members.hasLatin1Table) {
                const uint8_t* table = members.latin1;
                if constexpr (sizeof(CharType) == 1) {
                    // Every unit has its entry: the test is one byte's.
                    uint8_t wanted = inverted ? 0 : 1;
                    scan([&](uint32_t c) { return table[c] == wanted; });
                } else {
                    scan([&](uint32_t c) { return (c < 0x100 ? table[c] != 0 : classContains(members, c)) != inverted; });
                }
            } else {
                scan([&](uint32_t c) { return classContains(members, c) != inverted; });
            }
            break;
        }
        case CompiledTermKind::CasePairOnce:
        case CompiledTermKind::CasePairFixed:
        case CompiledTermKind::CasePairGreedy:
        case CompiledTermKind::CasePairLazy: {
            uint32_t lower = term.lower(), upper = term.upper();
            scan([&](uint32_t c) { return c == lower || c == upper; });
            break;
        }
        default: {
            uint32_t character = term.character();
            scan([&](uint32_t c) { return c == character; });
            break;
        }
        }
        m_position = position;
        slots[1] = position - begin;
        return true;
    }
    if (!term.backward()) {
        while (taken < term.maxCount && m_position < m_length) {
            uint32_t saved = m_position;
            // The position moves first, so the new character starts at distance d + 1 behind it. A
            // failed test restores the saved position, which also undoes the extra unit
            // readForward takes for a pair.
            m_position++;
            if (!testTerm(term, readForward(d + 1))) {
                m_position = saved;
                break;
            }
            taken++;
        }
    } else {
        if (m_position < d)
            return false;
        while (taken < term.maxCount && m_position > 0) {
            uint32_t saved = m_position;
            m_position--;
            if (!testTerm(term, readBackward(d))) {
                m_position = saved;
                break;
            }
            taken++;
        }
    }
    slots[1] = taken;
    return true;
}

// The backward action of lazy characters and classes: take one more.
template<typename CharType>
bool Interpreter<CharType>::takeLazily(const CompiledTerm& term, uint64_t* slots)
{
    int64_t d = term.inputPosition;
    if (!term.backward()) {
        if (slots[1] < term.maxCount && m_position < m_length) {
            m_position++;
            slots[1]++;
            if (testTerm(term, readForward(d + 1)))
                return true;
        }
    } else if (m_position >= d && m_position > 0 && slots[1] < term.maxCount) {
        m_position--;
        slots[1]++;
        if (testTerm(term, readBackward(d)))
            return true;
    }
    // Nothing more can be taken: the position recorded when the term was first reached is put
    // back, which drops the characters taken so far.
    m_position = uint32_t(slots[0]);
    return false;
}

// The backward action of greedy characters and classes: give one back.
template<typename CharType>
bool Interpreter<CharType>::giveBackGreedily(const CompiledTerm& term, uint64_t* slots)
{
    if (!slots[1])
        return false;
    slots[1]--;
    int64_t d = term.inputPosition;
    if (term.kind == CompiledTermKind::ClassMatch) {
        if (!term.backward()) {
            m_position--;
            if (m_joinPairs) {
                // A class may hold characters of one or two units, and the count does not tell
                // which. Landing on a trail with its lead before it means that half a pair was
                // passed: with d = 0, a pair in units 4 and 5 leads from 6 to 5 and then to 4.
                int64_t index = int64_t(m_position) - d;
                int64_t c = unitAt(index);
                if (index > 0 && c >= 0 && isTrail(uint32_t(c)) && isLead(uint32_t(unitAt(index - 1))))
                    m_position--;
            }
        } else {
            // The read is made for its side effect: it adds one unit when the character is a pair,
            // and the increment after it adds the other.
            readForward(d);
            if (m_position < m_length)
                m_position++;
        }
        return true;
    }
    // A character term takes the same width each time, so the move follows from the character
    // alone: U+1F600 gives back two units under u or v.
    uint32_t width = term.kind == CompiledTermKind::CharacterGreedy && m_unicode && term.character() > 0xFFFF ? 2 : 1;
    if (!term.backward())
        m_position -= width;
    else
        m_position += width;
    return true;
}

template<typename CharType>
bool Interpreter<CharType>::matchFixedClass(const CompiledTerm& term, uint64_t* slots)
{
    int64_t d = term.inputPosition;
    int64_t count = term.maxCount;
    bool onlyNonBmp = !term.inverted() && term.operand.characterClass->widths == HasNonBmp;
    if (m_unicode)
        slots[0] = m_position;
    if (!m_joinPairs) {
        // Units are not joined here although u or v is set, so the subject is 8-bit and cannot
        // hold a character above 0xFFFF.
        if (m_unicode && onlyNonBmp)
            return false;
        if (term.backward() && m_position < d)
            return false;
        int64_t first = int64_t(m_position) - d;
        for (int64_t k = 0; k < count; k++) {
            if (!testClass(term, unitAt(first + k)))
                return false;
        }
        return true;
    }
    if (onlyNonBmp) {
        int64_t first = int64_t(m_position) - d;
        for (int64_t k = 0; k < count; k++) {
            int64_t c = peekAt(first + 2 * k);
            if (c <= 0xFFFF || !testClass(term, c))
                return false;
        }
        return true;
    }
    bool matched = true;
    if (!term.backward()) {
        // Widths are mixed, so the position shifts as pairs turn up. With d = 3 at position 3, the
        // first read takes unit 0; if a pair starts there the position becomes 4, and the next
        // read at distance 2 takes unit 2, just after the pair.
        for (int64_t k = 0; k < count && matched; k++)
            matched = testClass(term, readForward(d - k));
    } else if (m_position < d) {
        matched = false;
    } else {
        // The nearest character comes first: for a count of 3 and d = 3 the distances are 1, 2 and
        // 3, each from a position that earlier pairs have moved back.
        for (int64_t k = 0; k < count && matched; k++)
            matched = testClass(term, readBackward(d - count + 1 + k));
    }
    // A failure midway may leave the position shifted by pairs already read. slots[0] is valid
    // here because joining pairs implies m_unicode.
    if (!matched)
        m_position = uint32_t(slots[0]);
    return matched;
}

template<typename CharType>
bool Interpreter<CharType>::testWordBoundary(const CompiledTerm& term) const
{
    // Outside the subject counts as no word character, so position 0 before a letter is a
    // boundary, while an empty subject has none.
    const GrexCharacterClass& word = *m_pattern.wordClass;
    int64_t at = int64_t(m_position) - term.inputPosition;
    int64_t beforeUnit = at != 0 ? unitAt(at - 1) : -1;
    int64_t afterUnit = at != int64_t(m_length) ? unitAt(at) : -1;
    bool before = beforeUnit >= 0 && classContains(word, uint32_t(beforeUnit));
    bool after = afterUnit >= 0 && classContains(word, uint32_t(afterUnit));
    return term.inverted() ? before == after : before != after;
}

template<typename CharType>
bool Interpreter<CharType>::matchDotStarSpan(const CompiledTerm& term, DisjunctionState* state)
{
    if (has(RegExpObject::DotAll)) {
        state->matchBegin = m_start;
        state->matchEnd = m_length;
        return true;
    }
    uint32_t begin = state->matchBegin;
    // In x, a newline and then foo bar, a match of bar at 6 to 9 has its begin moved back to 2,
    // just after the newline, while the end stays at 9.
    if (begin > m_start) {
        uint32_t index = begin;
        while (index > m_start && !isLineTerminator(unitAt(index - 1)))
            index--;
        begin = index;
    }
    uint32_t end = m_position;
    while (end < m_length && !isLineTerminator(unitAt(end)))
        end++;
    // Without MultiLine, a line start in the pattern needs begin 0 and a line end needs the end of
    // the subject, so a span that stopped at a line break fails.
    if (!has(RegExpObject::MultiLine)
        && ((begin && (term.spanAnchors() & SpanHadLineStart)) || (end != m_length && (term.spanAnchors() & SpanHadLineEnd))))
        return false;
    state->matchBegin = begin;
    state->matchEnd = end;
    return true;
}

// Finds the text a back reference stands for. An unset group and one that captured nothing both
// answer false, and matchBackReference treats that as matching the empty string, so a length
// handed out is at least 1.
template<typename CharType>
bool Interpreter<CharType>::referencedGroup(const CompiledTerm& term, uint32_t& begin, uint32_t& length) const
{
    uint32_t group = term.groupNumber();
    if (uint32_t index = term.duplicateNameIndex()) {
        group = m_output[m_pattern.duplicateSlotBase + index - 1];
        if (!group)
            return false;
    }
    uint32_t start = m_output[2 * group];
    uint32_t end = m_output[2 * group + 1];
    if (start == unset || end == unset || end <= start)
        return false;
    begin = start;
    length = end - start;
    return true;
}

template<typename CharType>
bool Interpreter<CharType>::equalUnderCase(uint32_t captured, int64_t subject) const
{
    if (subject < 0)
        return false;
    uint32_t c = uint32_t(subject);
    if (captured == c)
        return true;
    if (!has(RegExpObject::IgnoreCase))
        return false;
    if (!m_unicode) {
        // With an ASCII character on either side only a to z fold, so s and U+017F stay different.
        // Two characters from 0x80 up go to areCaseFoldEquivalent.
        if (captured < 0x80 || c < 0x80)
            return asciiUpper(captured) == asciiUpper(c);
        return areCaseFoldEquivalent(captured, c, CaseFoldMode::Legacy);
    }
    return areCaseFoldEquivalent(captured, c, CaseFoldMode::Unicode);
}

template<typename CharType>
bool Interpreter<CharType>::consumeBackReference(const CompiledTerm& term, uint32_t begin, uint32_t length)
{
    // One copy of the captured text is compared, and m_position moves only after the whole
    // comparison has succeeded, so a false answer leaves it as it was.
    int64_t d = term.inputPosition;
    int64_t subject;
    if (!term.backward()) {
        if (uint64_t(m_position) + length > m_length || m_position < d)
            return false;
        subject = int64_t(m_position) - d;
    } else {
        if (int64_t(m_position) < d + length)
            return false;
        // Going backward the copy ends d units behind the position: at position 9 with d = 1 and a
        // length of 3 it covers units 5 to 7.
        subject = int64_t(m_position) - d - length;
    }
    for (uint32_t i = 0; i < length;) {
        uint32_t captured = m_characters[begin + i];
        // A captured pair is compared as one code point and must face a whole pair in the subject;
        // half a pair gives -1, which equalUnderCase refuses.
        if (m_joinPairs && isLead(captured) && i + 1 < length && isTrail(m_characters[begin + i + 1])) {
            int64_t lead = unitAt(subject + i);
            int64_t trail = unitAt(subject + i + 1);
            int64_t c = lead >= 0 && isLead(uint32_t(lead)) && trail >= 0 && isTrail(uint32_t(trail))
                ? int64_t(joinPair(uint32_t(lead), uint32_t(trail)))
                : -1;
            if (!equalUnderCase(joinPair(captured, m_characters[begin + i + 1]), c))
                return false;
            i += 2;
            continue;
        }
        if (!equalUnderCase(captured, unitAt(subject + i)))
            return false;
        i++;
    }
    // Under u or v the subject is read by code points: a match may not end
    // on the lead or begin on the trail of a pair (a lone lead captured does
    // not match half of one).
    if (m_joinPairs && length) {
        int64_t last = unitAt(subject + length - 1);
        int64_t after = unitAt(subject + length);
        if (last >= 0 && isLead(uint32_t(last)) && after >= 0 && isTrail(uint32_t(after)))
            return false;
        int64_t first = unitAt(subject);
        int64_t before = unitAt(subject - 1);
        if (first >= 0 && isTrail(uint32_t(first)) && before >= 0 && isLead(uint32_t(before)))
            return false;
    }
    if (!term.backward())
        m_position += length;
    else
        m_position -= length;
    return true;
}

template<typename CharType>
bool Interpreter<CharType>::matchBackReference(const CompiledTerm& term, uint64_t* slots)
{
    uint32_t begin = 0;
    uint32_t length = 0;
    // A group without text matches the empty string. The slots stay unwritten, and
    // backtrackBackReference asks the same question before it reads them.
    if (!referencedGroup(term, begin, length))
        return true;
    switch (QuantifierKind(term.quantifier)) {
    case QuantifierKind::Greedy: {
        uint32_t taken = 0;
        // The captured length is not zero here, so the loop ends at the end of the subject even
        // for a very large maximum.
        while (taken < term.maxCount && consumeBackReference(term, begin, length))
            taken++;
        slots[1] = taken;
        slots[2] = length;
        return true;
    }
    case QuantifierKind::Lazy:
        slots[0] = m_position;
        slots[1] = 0;
        return true;
    case QuantifierKind::Fixed:
        slots[0] = m_position;
        for (uint32_t k = 0; k < term.maxCount; k++) {
            if (!consumeBackReference(term, begin, length)) {
                m_position = uint32_t(slots[0]);
                return false;
            }
        }
        return true;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

template<typename CharType>
bool Interpreter<CharType>::backtrackBackReference(const CompiledTerm& term, uint64_t* slots)
{
    uint32_t begin = 0;
    uint32_t length = 0;
    if (!referencedGroup(term, begin, length))
        return false;
    switch (QuantifierKind(term.quantifier)) {
    case QuantifierKind::Greedy:
        if (!slots[1])
            return false;
        if (term.backward() && uint64_t(m_position) + length > m_length)
            return false;
        // One copy fewer means a move by the captured length: with a length of 3 and 4 copies from
        // position 2, the position goes from 14 to 11.
        slots[1]--;
        if (!term.backward())
            m_position -= length;
        else
            m_position += length;
        return true;
    case QuantifierKind::Lazy:
        if (slots[1] < term.maxCount && consumeBackReference(term, begin, length)) {
            slots[1]++;
            return true;
        }
        m_position = uint32_t(slots[0]);
        return false;
    case QuantifierKind::Fixed:
        m_position = uint32_t(slots[0]);
        return false;
    }
    return false;
}

// Makes the record for a fresh iteration and clears the captures in the group, which start each
// iteration unset. The record comes back unlinked: callers link it after a match or undo it
// otherwise. Null means that memory ran out, with the output still untouched.
template<typename CharType>
GroupIterationState* Interpreter<CharType>::pushGroupIteration(const CompiledDisjunction& block, const CompiledTerm& term)
{
    uint32_t groupCount = block.groupCount;
    uint32_t first = term.groupNumber();
    // Collects each name index once, though several groups of the block may share it; saving an
    // entry twice would bring back the cleared value.
    DuplicateGroupSet names;
    if (m_pattern.duplicateNameCount && groupCount) {
        for (uint32_t group = first; group < first + groupCount && group < m_pattern.duplicateNameOf.size(); group++) {
            if (uint32_t index = m_pattern.duplicateNameOf[group]) {
                if (!names.add(index))
                    return nullptr;
            }
        }
    }
    uint64_t savedCount = 2 * uint64_t(groupCount) + names.count();
    // Rounded up to 8 bytes so that what follows is aligned for 64-bit words: one group and one
    // name give 3 entries, 12 bytes, rounded to 16.
    size_t savedBytes = (savedCount * sizeof(uint32_t) + 7) & ~size_t(7);
    size_t setBytes = names.blockBytes();
    size_t bytes = sizeof(GroupIterationState) + savedBytes + setBytes + DisjunctionState::bytesFor(block.frameSize);
    char* memory = static_cast<char*>(m_scratch.take(bytes));
    if (!memory)
        return nullptr;
    GroupIterationState* iteration = reinterpret_cast<GroupIterationState*>(memory);
    iteration->link = nullptr;
    iteration->pattern = &m_pattern;
    iteration->groupCount = groupCount;
    iteration->firstGroup = first;
    iteration->savedCount = savedCount;
    // The set's block is copied into the record, as names frees its own block when this method
    // returns.
    iteration->duplicateSet = names.placeCopy(memory + sizeof(GroupIterationState) + savedBytes);
    iteration->nested = reinterpret_cast<DisjunctionState*>(memory + sizeof(GroupIterationState) + savedBytes + setBytes);
    uint32_t* saved = iteration->saved();
    for (uint32_t i = 0; i < 2 * groupCount; i++) {
        saved[i] = m_output[2 * first + i];
        m_output[2 * first + i] = unset;
    }
    uint32_t next = 2 * groupCount;
    DuplicateGroupSet::forEachIn(iteration->duplicateSet, [&](uint32_t index) {
        saved[next++] = duplicateEntry(index);
        duplicateEntry(index) = 0;
    });
    iteration->nested->clear();
    return iteration;
}

template<typename CharType>
void Interpreter<CharType>::restoreIterationOutput(GroupIterationState* iteration)
{
    // Entries are put back in the order pushGroupIteration stored them. Both visit the same set
    // word, so the running index meets the same name each time.
    uint32_t* saved = iteration->saved();
    uint32_t groupEntries = 2 * iteration->groupCount;
    uint32_t base = 2 * iteration->firstGroup;
    for (uint32_t i = 0; i < groupEntries; i++)
        m_output[base + i] = saved[i];
    uint32_t next = groupEntries;
    DuplicateGroupSet::forEachIn(iteration->duplicateSet, [&](uint32_t index) { duplicateEntry(index) = saved[next++]; });
}

template<typename CharType>
void Interpreter<CharType>::writeGroupCapture(const CompiledTerm& term, GroupIterationState* iteration)
{
    // The capture is the nested match shifted by the term's distance. A backward group ends at the
    // lower position, so 9 and 4 become begin 4 and end 9.
    uint32_t group = term.groupNumber();
    uint32_t begin = iteration->nested->matchBegin - term.inputPosition;
    uint32_t end = iteration->nested->matchEnd - term.inputPosition;
    if (term.backward())
        std::swap(begin, end);
    m_output[2 * group] = begin;
    m_output[2 * group + 1] = end;
    if (uint32_t index = term.duplicateNameIndex())
        duplicateEntry(index) = group;
}

// Adds iterations until the minimum is reached; when one fails, earlier
// iterations are resumed for their next way to match, and when none is left
// the group fails.
template<typename CharType>
MatchStatus Interpreter<CharType>::fillToMinimum(const CompiledTerm& term, uint64_t* slots)
{
    const CompiledDisjunction& block = *term.block();
    while (slots[1] < term.minCount) {
        GroupIterationState* iteration = pushGroupIteration(block, term);
        if (!iteration)
            return MatchStatus::OutOfMemory;
        MatchStatus result = runDisjunction(block, iteration->nested, false);
        if (result == MatchStatus::Match) {
            linkIteration(slots, iteration);
            continue;
        }
        undoIteration(iteration);
        if (isError(result))
            return result;
        // With a minimum of 3 and a failing third iteration, the second is resumed. If it matches
        // another way, the outer loop tries a fresh third; if not, it is popped and the first gets
        // its turn.
        for (;;) {
            if (!slots[1]) {
                m_position = uint32_t(slots[0]);
                return MatchStatus::NoMatch;
            }
            result = runDisjunction(block, last(slots)->nested, true);
            if (result == MatchStatus::Match)
                break;
            // The iteration is popped before an error is passed on, so its captures and memory are
            // returned in that case too.
            popIteration(slots);
            if (isError(result))
                return result;
        }
    }
    return MatchStatus::Match;
}

// Adds non-empty iterations up to the maximum; an iteration that cannot be
// made non-empty ends the adding.
template<typename CharType>
MatchStatus Interpreter<CharType>::addNonEmptyIterations(const CompiledTerm& term, uint64_t* slots)
{
    const CompiledDisjunction& block = *term.block();
    while (slots[1] < term.maxCount) {
        GroupIterationState* iteration = pushGroupIteration(block, term);
        if (!iteration)
            return MatchStatus::OutOfMemory;
        MatchStatus result = runDisjunction(block, iteration->nested, false);
        // An empty iteration could be repeated without end, so it is resumed until it consumes
        // something or has no way left.
        while (result == MatchStatus::Match && iteration->isEmpty())
            result = runDisjunction(block, iteration->nested, true);
        if (result != MatchStatus::Match) {
            undoIteration(iteration);
            if (isError(result))
                return result;
            break;
        }
        linkIteration(slots, iteration);
    }
    return MatchStatus::Match;
}

// Resumes the last iteration for its next way to match; one beyond the
// minimum must not be empty.
template<typename CharType>
MatchStatus Interpreter<CharType>::resumeIteration(const CompiledTerm& term, uint64_t* slots)
{
    // slots[1] still counts the iteration being resumed, so with a minimum of 2 the second may be
    // empty and the third may not.
    GroupIterationState* iteration = last(slots);
    MatchStatus result;
    do
        result = runDisjunction(*term.block(), iteration->nested, true);
    while (result == MatchStatus::Match && slots[1] > term.minCount && iteration->isEmpty());
    return result;
}

template<typename CharType>
MatchStatus Interpreter<CharType>::matchGroupIterations(const CompiledTerm& term, uint64_t* frame)
{
    uint64_t* slots = frame + term.frameLocation;
    slots[0] = m_position;
    slots[1] = 0;
    slots[2] = 0;
    MatchStatus result = fillToMinimum(term, slots);
    if (result != MatchStatus::Match)
        return result;
    // Written before greedy iterations are added: a fresh iteration saves these entries, and
    // undoing it brings this capture back if it fails.
    if (term.minCount && term.capturing())
        writeGroupCapture(term, last(slots));
    switch (QuantifierKind(term.quantifier)) {
    case QuantifierKind::Lazy:
    case QuantifierKind::Fixed:
        return MatchStatus::Match;
    case QuantifierKind::Greedy:
        result = addNonEmptyIterations(term, slots);
        if (result != MatchStatus::Match)
            return result;
        if (slots[1] && term.capturing())
            writeGroupCapture(term, last(slots));
        return MatchStatus::Match;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// Looks for the group's next way to match after the rest of the pattern has failed. Greedy groups
// give up iterations, lazy ones try to add one first, and a fixed count may only change what its
// iterations matched. A NoMatch answer sends the walk to earlier terms.
template<typename CharType>
MatchStatus Interpreter<CharType>::backtrackGroupIterations(const CompiledTerm& term, uint64_t* frame)
{
    uint64_t* slots = frame + term.frameLocation;
    const CompiledDisjunction& block = *term.block();
    switch (QuantifierKind(term.quantifier)) {
    case QuantifierKind::Greedy: {
        if (!slots[1])
            return MatchStatus::NoMatch;
        MatchStatus result = resumeIteration(term, slots);
        if (result != MatchStatus::Match) {
            popIteration(slots);
            if (slots[1] < term.minCount) {
                while (slots[1])
                    popIteration(slots);
                m_position = uint32_t(slots[0]);
                return result;
            }
            if (isError(result))
                return result;
            // Popping restored the entries saved by the popped iteration, in which the group's own
            // capture may be unset, so it is written again from the iteration that is now last.
            if (slots[1] && term.capturing())
                writeGroupCapture(term, last(slots));
            return MatchStatus::Match;
        }
        result = addNonEmptyIterations(term, slots);
        if (result != MatchStatus::Match)
            return result;
        if (slots[1] && term.capturing())
            writeGroupCapture(term, last(slots));
        return MatchStatus::Match;
    }
    case QuantifierKind::Lazy: {
        if (slots[1] < term.maxCount) {
            GroupIterationState* iteration = pushGroupIteration(block, term);
            if (!iteration)
                return MatchStatus::OutOfMemory;
            MatchStatus result = runDisjunction(block, iteration->nested, false);
            while (result == MatchStatus::Match && iteration->isEmpty())
                result = runDisjunction(block, iteration->nested, true);
            if (result == MatchStatus::Match) {
                linkIteration(slots, iteration);
                if (term.capturing())
                    writeGroupCapture(term, iteration);
                return MatchStatus::Match;
            }
            undoIteration(iteration);
            if (isError(result))
                return result;
        }
        // No further iteration fits, so the newest is resumed for another match, and when it has
        // none it is popped and the one before is tried.
        while (slots[1]) {
            MatchStatus result = resumeIteration(term, slots);
            if (result == MatchStatus::Match) {
                // Below the minimum, fresh iterations must bring the count
                // back up before the group may match.
                if (slots[1] < term.minCount) {
                    result = fillToMinimum(term, slots);
                    if (result != MatchStatus::Match)
                        return result;
                }
                if (term.capturing())
                    writeGroupCapture(term, last(slots));
                return MatchStatus::Match;
            }
            popIteration(slots);
            if (isError(result))
                return result;
        }
        m_position = uint32_t(slots[0]);
        return MatchStatus::NoMatch;
    }
    case QuantifierKind::Fixed:
        while (slots[1]) {
            MatchStatus result = runDisjunction(block, last(slots)->nested, true);
            if (result == MatchStatus::Match) {
                // Iterations popped along the way have to be replaced, and fillToMinimum does so
                // from the present position.
                result = fillToMinimum(term, slots);
                if (result != MatchStatus::Match)
                    return result;
                if (term.capturing())
                    writeGroupCapture(term, last(slots));
                return MatchStatus::Match;
            }
            popIteration(slots);
            if (isError(result))
                return result;
        }
        m_position = uint32_t(slots[0]);
        return MatchStatus::NoMatch;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// Walks one disjunction until it matches, fails or must stop. With backtrack set it continues a
// run that ended in Match, so the state must be as that run left it. The caller keeps the state,
// which is why a match can be resumed later.
template<typename CharType>
MatchStatus Interpreter<CharType>::runDisjunction(const CompiledDisjunction& disjunction, DisjunctionState* state,
    bool backtrack)
{
    // Nested repeated groups recurse through this function, so the stack is tested on each entry
    // and not inside the walk.
    if (stackExhausted())
        return MatchStatus::StackExhausted;
    MatchStatus counted = countStep();
    if (counted != MatchStatus::Match)
        return counted;
    const CompiledTerm* terms = disjunction.terms.data();
    uint64_t* frame = state->frame();
    int32_t index;

// Moves on to the forward action of the next term, or turns to the backward
// action of the term before. Each action goes straight to the next one's
// dispatch: no direction flag is tested between them.
#define NEXT                  \
    {                         \
        index++;              \
        goto forwardStep;     \
    }
// These macros are blocks that end in a jump or a return, so they are written without a semicolon
// and can form the body of an if.
#define FAIL                  \
    {                         \
        index--;              \
        goto backwardStep;    \
    }
#define GIVE_UP               \
    {                         \
        index--;              \
        goto backwardStep;    \
    }
#define RESUME_AT(target)     \
    {                         \
        index = (target);     \
        goto forwardStep;     \
    }
#define MATCHED                         \
    {                                   \
        state->termIndex = index;       \
        return MatchStatus::Match;      \
    }

    if (backtrack) {
        // The term at termIndex ended the match and has nothing to retry; with termIndex 7 the
        // backward walk begins at 6.
        index = state->termIndex - 1;
        goto backwardStep;
    }
    index = 0;
    state->matchBegin = m_position;

forwardStep: {
        const CompiledTerm& term = terms[index];
        uint64_t* slots = frame + term.frameLocation;
        uint32_t d = term.inputPosition;
        switch (term.kind) {
        case CompiledTermKind::TopAlternativeOpen:
        case CompiledTermKind::BlockOpen:
            NEXT
        case CompiledTermKind::AlternativeOpen:
            // When the first alternative is refused by its lead, the walk goes to the first
            // admitted one; getting the open term's own index back means that there is none.
            if (leadAdmits(terms, index))
                NEXT
            if (int32_t chain = nextAdmittedAlternative(terms, index, false); chain > index)
                RESUME_AT(chain + 1)
            FAIL
        case CompiledTermKind::TopAlternativeNext:
        case CompiledTermKind::TopAlternativeClose:
        case CompiledTermKind::BlockClose:
            state->matchEnd = m_position;
            MATCHED
        case CompiledTermKind::AlternativeNext:
        case CompiledTermKind::AlternativeClose: {
            // A finished alternative jumps over those after it, and slot 0 remembers the distance.
            // From term 5 with end() 6 the close term is 11 and the walk goes on at 12; backing
            // into 11 later goes to 11 - 7 = 4, the last term of the alternative that matched.
            int32_t end = term.kind == CompiledTermKind::AlternativeNext ? term.end() : 0;
            slots[0] = uint64_t(end);
            index += end + 1;
            goto forwardStep;
        }
        case CompiledTermKind::AssertLineStart:
            if (m_position == d
                || (has(RegExpObject::MultiLine) && isLineTerminator(unitAt(int64_t(m_position) - d - 1))))
                NEXT
            FAIL
        case CompiledTermKind::AssertLineEnd:
            if (int64_t(m_position) - d == int64_t(m_length)
                || (has(RegExpObject::MultiLine) && isLineTerminator(unitAt(int64_t(m_position) - d))))
                NEXT
            FAIL
        case CompiledTermKind::AssertWordBoundary:
            if (testWordBoundary(term))
                NEXT
            FAIL
        case CompiledTermKind::CharacterOnce:
        case CompiledTermKind::CasePairOnce:
            // Without u or v a character is one unit: read in place,
            // with the row of such terms that follows.
            if (!m_unicode && !term.backward()) {
                bool matched;
                // On failure index is the term that failed, so FAIL backs into the one before it,
                // which may be an earlier term of the same row.
                index = matchUnitRow(terms, index, matched);
                if (matched)
                    goto forwardStep;
                FAIL
            }
            if (matchFixedCharacters(term))
                NEXT
            FAIL
        case CompiledTermKind::CharacterFixed:
        case CompiledTermKind::CasePairFixed:
            if (matchFixedCharacters(term))
                NEXT
            FAIL
        case CompiledTermKind::CharacterGreedy:
        case CompiledTermKind::CasePairGreedy:
            if (takeGreedily(term, slots))
                NEXT
            FAIL
        case CompiledTermKind::CharacterLazy:
        case CompiledTermKind::CasePairLazy:
            slots[0] = m_position;
            slots[1] = 0;
            NEXT
        case CompiledTermKind::ClassMatch:
            switch (QuantifierKind(term.quantifier)) {
            case QuantifierKind::Greedy:
                if (takeGreedily(term, slots))
                    NEXT
                FAIL
            case QuantifierKind::Lazy:
                slots[0] = m_position;
                slots[1] = 0;
                NEXT
            case QuantifierKind::Fixed:
                if (matchFixedClass(term, slots))
                    NEXT
                FAIL
            }
            KESTRONE_RELEASE_ASSERT_NOT_REACHED();
        case CompiledTermKind::BackReferenceMatch:
            if (matchBackReference(term, slots))
                NEXT
            FAIL
        case CompiledTermKind::RepeatedGroup: {
            MatchStatus result = matchGroupIterations(term, frame);
            if (result == MatchStatus::Match)
                NEXT
            if (result == MatchStatus::NoMatch)
                FAIL
            return result;
        }
        case CompiledTermKind::OnceGroupOpen:
            // A lazy group is passed over first. The open and close terms share their slot, so the
            // mark written here is seen when the walk backs into the close term. With the open
            // term at 3 and a span of 4 the walk goes on at 8.
            if (QuantifierKind(term.quantifier) == QuantifierKind::Lazy) {
                slots[0] = skipped;
                index += int32_t(term.span()) + 1;
                goto forwardStep;
            }
            if (QuantifierKind(term.quantifier) == QuantifierKind::Greedy)
                slots[0] = m_position;
            // A backward group is entered at its end, so it fills the end entry now and the begin
            // entry at the close term.
            if (term.capturing())
                m_output[2 * term.groupNumber() + (term.backward() ? 1 : 0)] = m_position - d;
            NEXT
        case CompiledTermKind::OnceGroupClose:
            if (term.capturing()) {
                m_output[2 * term.groupNumber() + (term.backward() ? 0 : 1)] = m_position - d;
                if (uint32_t duplicate = term.duplicateNameIndex())
                    duplicateEntry(duplicate) = term.groupNumber();
            }
            // An optional group that consumed nothing is refused, which sends the walk back into
            // its content for another match. A fixed group has no such rule.
            if (QuantifierKind(term.quantifier) != QuantifierKind::Fixed && m_position == slots[0])
                FAIL
            NEXT
        case CompiledTermKind::TailGroupOpen:
            slots[0] = m_position;
            NEXT
        case CompiledTermKind::TailGroupClose:
            // A pass that consumed nothing would repeat forever, so it fails. Otherwise the walk
            // goes back to the open term for another pass: from a close term at 8 with a span of 5
            // to 3.
            if (m_position == slots[0])
                FAIL
            index -= int32_t(term.span());
            goto forwardStep;
        case CompiledTermKind::LookaroundOpen:
            slots[0] = m_position;
            NEXT
        case CompiledTermKind::LookaroundClose:
            m_position = uint32_t(slots[0]);
            if (term.inverted()) {
                // The content of a negative lookaround has matched, so the lookaround fails: its
                // captures are cleared and the walk backs into the term before the open term.
                clearGroupStarts(term.groupNumber(), term.lastGroupNumber());
                index -= int32_t(term.span()) + 1;
                goto backwardStep;
            }
            NEXT
        case CompiledTermKind::AdvanceInput:
            // Room for the whole advance is checked once, and later terms read at distances behind
            // the new position. The 64-bit sum cannot wrap.
            if (uint64_t(m_position) + term.inputCount() > m_length)
                FAIL
            m_position += term.inputCount();
            NEXT
        case CompiledTermKind::RetreatInput:
            m_position -= term.inputCount();
            NEXT
        case CompiledTermKind::RequireInputBehind:
            // The first comparison keeps the subtraction from wrapping: with a count of 2 at
            // position 1 the term fails without it.
            if (term.inputCount() <= m_position && m_position - term.inputCount() < m_length)
                NEXT
            FAIL
        case CompiledTermKind::DotStarSpanExpand:
            if (!matchDotStarSpan(term, state))
                FAIL
            MATCHED
        }
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    }

backwardStep: {
        // A backward action is a step of its own.
        counted = countStep();
        if (counted != MatchStatus::Match)
            return counted;
        const CompiledTerm& term = terms[index];
        uint64_t* slots = frame + term.frameLocation;
        uint32_t d = term.inputPosition;
        switch (term.kind) {
        case CompiledTermKind::TopAlternativeOpen:
        case CompiledTermKind::TopAlternativeNext: {
            // A positive next() leads to the following top alternative. Otherwise the alternatives
            // are used up, and the walk chooses a later start and goes on in this same call.
            index += term.next();
            if (term.next() > 0)
                RESUME_AT(index + 1)
            if (m_position == m_length || has(RegExpObject::Sticky))
                return MatchStatus::NoMatch;
            // Starts inside the leading run and at its end would retry what
            // this start tried: go on from its end.
            if (int32_t run = m_pattern.startFilter.leadingRunTerm(); run >= 0) {
                // For a+b on aaaac, the start at 0 takes units 0 to 3 and fails. Starts at 1 to 4
                // cannot do better, so the position is moved to 4 here and to 5 by the step below.
                const CompiledTerm& repeated = terms[run];
                while (m_position < m_length) {
                    uint32_t saved = m_position;
                    m_position++;
                    if (!testTerm(repeated, readForward(1))) {
                        m_position = saved;
                        break;
                    }
                }
                if (m_position == m_length)
                    return MatchStatus::NoMatch;
            }
            // The next start position; under u or v a start never splits a
            // surrogate pair.
            if (m_joinPairs && isLead(m_characters[m_position]) && m_position + 1 < m_length
                && isTrail(m_characters[m_position + 1]))
                m_position += 2;
            else
                m_position++;
            // A later start must lie in the run of units that ends the
            // subject (found once per search).
            if (m_pattern.startFilter.hasTrailingRun()) {
                // Looked for on first need and kept, since it depends on the subject and not on
                // the start.
                if (m_trailingStart == unset)
                    m_trailingStart = m_pattern.startFilter.trailingRunStart(m_characters, m_length);
                m_position = std::max(m_position, m_trailingStart);
            }
            if (m_pattern.startFilter.skipsLaterStarts()) {
                m_position = m_pattern.startFilter.skip(m_characters, m_position, m_length);
                if (m_position == m_length)
                    return MatchStatus::NoMatch;
            }
            if (m_pattern.requiredLiteral.present() && !skipToLiteral())
                return MatchStatus::NoMatch;
            // The required unit last found lies behind this start's reach:
            // look again from here (each unit is looked at once per match).
            if (m_pattern.startFilter.hasRequiredUnit()
                && uint64_t(m_position) + m_pattern.startFilter.requiredLowOffset() > m_requiredAt) {
                m_requiredAt = m_pattern.startFilter.findRequired(m_characters, m_position, m_length);
                if (m_requiredAt == m_length)
                    return MatchStatus::NoMatch;
            }
            state->matchBegin = m_position;
            // Alternatives that only the first start position needs are
            // skipped; when all are, no later position can match.
            int32_t first = 0;
            // first walks the chain of top alternatives from term 0. With two of them marked and
            // next() values of 4 and 5, the walk resumes at term 9 + 1 = 10.
            while (terms[first].runsOnce()) {
                if (terms[first].next() <= 0)
                    return MatchStatus::NoMatch;
                first += terms[first].next();
            }
            RESUME_AT(first + 1)
        }
        case CompiledTermKind::AlternativeOpen:
        case CompiledTermKind::AlternativeNext: {
            // The alternative left was entered: its lead was admitted.
            int32_t chain = nextAdmittedAlternative(terms, index, true);
            // A chain term beyond this one heads an alternative to try. Otherwise the open term
            // came back, and the walk leaves through the term before it.
            if (chain > index)
                RESUME_AT(chain + 1)
            index = chain;
            GIVE_UP
        }
        case CompiledTermKind::AlternativeClose:
            // Slot 0 leads back to the alternative that matched; it is 0 for the last one, whose
            // final term stands just before this close term.
            index -= int32_t(slots[0]) + 1;
            goto backwardStep;
        case CompiledTermKind::BlockOpen:
            return MatchStatus::NoMatch;
        // These terms match in one way and have not moved m_position, so there is nothing to undo.
        case CompiledTermKind::AssertLineStart:
        case CompiledTermKind::AssertLineEnd:
        case CompiledTermKind::AssertWordBoundary:
        case CompiledTermKind::RequireInputBehind:
        case CompiledTermKind::CharacterOnce:
        case CompiledTermKind::CharacterFixed:
        case CompiledTermKind::CasePairOnce:
        case CompiledTermKind::CasePairFixed:
            GIVE_UP
        case CompiledTermKind::CharacterGreedy:
        case CompiledTermKind::CasePairGreedy:
            if (giveBackGreedily(term, slots))
                RESUME_AT(index + 1)
            GIVE_UP
        case CompiledTermKind::CharacterLazy:
        case CompiledTermKind::CasePairLazy:
            if (takeLazily(term, slots))
                RESUME_AT(index + 1)
            GIVE_UP
        case CompiledTermKind::ClassMatch:
            switch (QuantifierKind(term.quantifier)) {
            case QuantifierKind::Greedy:
                if (giveBackGreedily(term, slots))
                    RESUME_AT(index + 1)
                GIVE_UP
            case QuantifierKind::Lazy:
                if (takeLazily(term, slots))
                    RESUME_AT(index + 1)
                GIVE_UP
            case QuantifierKind::Fixed:
                // A fixed class moves the position under u or v alone, for pairs; without these
                // slot 0 was not written.
                if (m_unicode)
                    m_position = uint32_t(slots[0]);
                GIVE_UP
            }
            GIVE_UP
        case CompiledTermKind::BackReferenceMatch:
            if (backtrackBackReference(term, slots))
                RESUME_AT(index + 1)
            GIVE_UP
        case CompiledTermKind::RepeatedGroup: {
            MatchStatus result = backtrackGroupIterations(term, frame);
            if (result == MatchStatus::Match)
                RESUME_AT(index + 1)
            if (result == MatchStatus::NoMatch)
                GIVE_UP
            return result;
        }
        case CompiledTermKind::OnceGroupOpen:
            if (term.capturing()) {
                m_output[2 * term.groupNumber()] = unset;
                m_output[2 * term.groupNumber() + 1] = unset;
                if (uint32_t duplicate = term.duplicateNameIndex())
                    duplicateEntry(duplicate) = 0;
            }
            if (QuantifierKind(term.quantifier) == QuantifierKind::Greedy) {
                // Passing a greedy group over is its last choice. The mark tells the close term
                // that both choices are used when the walk comes back.
                slots[0] = skipped;
                RESUME_AT(index + int32_t(term.span()) + 1)
            }
            GIVE_UP
        case CompiledTermKind::OnceGroupClose:
            switch (QuantifierKind(term.quantifier)) {
            case QuantifierKind::Greedy:
                // The group was passed over and that failed too, so the walk jumps to the term
                // before the open term. Without the mark it backs into the content.
                if (slots[0] == skipped) {
                    index -= int32_t(term.span()) + 1;
                    goto backwardStep;
                }
                GIVE_UP
            case QuantifierKind::Lazy:
                // The mark means that passing over has failed, so the group is entered now: its
                // begin is recorded as the open term would have done, and the walk goes to the
                // first term inside.
                if (slots[0] != skipped)
                    GIVE_UP
                slots[0] = m_position;
                if (term.capturing())
                    m_output[2 * term.groupNumber() + (term.backward() ? 1 : 0)] = m_position - d;
                RESUME_AT(index - int32_t(term.span()) + 1)
            case QuantifierKind::Fixed:
                GIVE_UP
            }
            GIVE_UP
        case CompiledTermKind::TailGroupOpen:
            // The latest pass failed, so the loop ends with the passes before it and the walk goes
            // on behind the close term. Nothing after it may fail back into that close term, which
            // has no backward action.
            RESUME_AT(index + int32_t(term.span()) + 1)
        case CompiledTermKind::LookaroundOpen:
            // The content has failed. A negative lookaround succeeds by that and the walk goes on
            // behind its close term; a positive one fails.
            if (term.backward())
                m_position = uint32_t(slots[0]);
            if (term.inverted())
                RESUME_AT(index + int32_t(term.span()) + 1)
            GIVE_UP
        case CompiledTermKind::LookaroundClose:
            // Once decided, a lookaround is not searched for a second answer: the walk skips its
            // content and clears the captures it made.
            m_position = uint32_t(slots[0]);
            clearGroupStarts(term.groupNumber(), term.lastGroupNumber());
            index -= int32_t(term.span()) + 1;
            goto backwardStep;
        case CompiledTermKind::AdvanceInput:
            m_position -= term.inputCount();
            GIVE_UP
        case CompiledTermKind::RetreatInput:
            if (uint64_t(m_position) + term.inputCount() <= m_length)
                m_position += term.inputCount();
            GIVE_UP
        case CompiledTermKind::TopAlternativeClose:
        // The walk does not back into these: a resumed run begins one term before the one that
        // ended it, and a tail group is left through its open term.
        case CompiledTermKind::BlockClose:
        case CompiledTermKind::TailGroupClose:
        case CompiledTermKind::DotStarSpanExpand:
            break;
        }
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    }
#undef NEXT
#undef FAIL
#undef GIVE_UP
#undef RESUME_AT
#undef MATCHED
}

template<typename CharType>
MatchStatus Interpreter<CharType>::run(DisjunctionState* state)
{
    return runDisjunction(*m_pattern.body, state, false);
}

namespace {

// Returns the begin of the match, the no-match value or a status as an unsigned number. Cheaper
// answers come first, and the checks after them either raise the first position or refuse; the
// interpreter runs when none of them has settled the search.
template<typename CharType>
uint32_t interpretUnits(const CompiledPattern& pattern, const CharType* characters, uint32_t length, uint32_t start,
    uint32_t* output, size_t stackLimit)
{
    if (start > length)
        return interpretNoMatch;
    if (pattern.anchoredLiterals.present()) {
        // The match ends the subject, or there is none.
        int64_t found = pattern.anchoredLiterals.find(characters, length, start);
        if (found < 0)
            return interpretNoMatch;
        output[0] = uint32_t(found);
        output[1] = length;
        return uint32_t(found);
    }
    const RequiredLiteral& literal = pattern.requiredLiteral;
    bool sticky = pattern.flags & RegExpObject::Sticky;
    if (pattern.classRun.answers<CharType>())
        return pattern.classRun.find(characters, length, start, sticky, output, interpretNoMatch);
    // A pattern that is its literal alone is answered by one search: the
    // start filters below only tell where that search would fail.
    if (literal.isWholePattern()) {
        if (uint64_t(start) + literal.length() > length)
            return interpretNoMatch;
        uint32_t literalAt = literal.find(characters, start, length);
        // The search answers length for no occurrence; a sticky pattern also refuses one that is
        // not exactly at the start.
        if (literalAt == length || (sticky && literalAt != start))
            return interpretNoMatch;
        output[0] = literalAt;
        output[1] = literalAt + literal.length();
        return literalAt;
    }
    // The positions before `position` cannot begin a match.
    uint32_t position = start;
    if (pattern.endAnchoredWidth != noEndAnchoredWidth) {
        // With a width of 5, a length of 20 and a start at 3, the one possible begin is 15. The
        // subtraction cannot wrap, as start is at most length.
        if (pattern.endAnchoredWidth > length - start || (sticky && pattern.endAnchoredWidth != length - start))
            return interpretNoMatch;
        position = length - pattern.endAnchoredWidth;
    }
    if (pattern.startFilter.skipsFirstStart()) {
        position = pattern.startFilter.skip(characters, position, length);
        if (position == length)
            return interpretNoMatch;
    }
    if (pattern.startFilter.hasRequiredUnit() && pattern.startFilter.findRequired(characters, position, length) == length)
        return interpretNoMatch;
    // Every match holds the required literal: a subject without it from the
    // start on matches nowhere, and a match starts at most the literal's
    // high offset before its first occurrence.
    uint32_t literalAt = 0;
    if (literal.present()) {
        uint64_t from = uint64_t(start) + literal.lowOffset();
        for (;;) {
            if (from >= length)
                return interpretNoMatch;
            literalAt = literal.find(characters, uint32_t(from), length);
            if (literalAt == length)
                return interpretNoMatch;
            if (literal.highOffset() != RequiredLiteral::unboundedOffset
                && literalAt > uint64_t(position) + literal.highOffset()) {
                // A sticky match may not begin later than start, so having to move the position
                // settles the search.
                if (sticky)
                    return interpretNoMatch;
                // literalAt is more than the high offset beyond position, so the new value is at
                // least 1 and the unit before it can be read for the pair test.
                position = literalAt - literal.highOffset();
                if (sizeof(CharType) == 2 && (pattern.flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets))
                    && (characters[position] & 0xFC00) == 0xDC00 && (characters[position - 1] & 0xFC00) == 0xD800)
                    position--;
            }
            // What a match reads before the literal lies in the run of the
            // literal's lead units that ends at it.
            if (!literal.hasLeadUnits())
                break;
            uint32_t runStart = literal.leadRunStart(characters, position, literalAt);
            if (runStart <= position)
                break;
            if (sticky)
                return interpretNoMatch;
            position = runStart;
            // The start has moved to the run, so the occurrence may now be too near; then the
            // search goes on from the new nearest place.
            from = uint64_t(position) + literal.lowOffset();
            if (from <= literalAt)
                break;
        }
    }
    // A match that ends where the subject ends, with a fixed width, begins
    // at one place only, which the skips below must leave in reach.
    if (pattern.endAnchoredWidth != noEndAnchoredWidth && position != length - pattern.endAnchoredWidth)
        return interpretNoMatch;
    if (!stackLimit)
        stackLimit = Kestrone::ThreadLocal::stackLimit();
    const CompiledDisjunction& body = *pattern.body;
    // The range includes group 0, the whole match. Unset starts are enough to mark groups as not
    // captured, so the ends are not written.
    for (uint32_t group = 0; group <= body.groupCount; group++)
        output[2 * group] = unset;
    for (uint32_t slot = pattern.duplicateSlotBase; slot < pattern.outputSize; slot++)
        output[slot] = 0;
    MatchStatus result;
    {
        // The body's activation sits on the stack unless its frame is large;
        // the pools serve the records the match takes after it.
        ScratchAllocator scratch(pattern.scratch);
        // 1024 bytes hold the 16-byte head and up to 126 slots; a larger frame comes from the
        // scratch allocator and is returned after the run.
        alignas(DisjunctionState) char onStack[topActivationBytes];
        size_t bytes = DisjunctionState::bytesFor(body.frameSize);
        auto* state = bytes <= sizeof(onStack) ? reinterpret_cast<DisjunctionState*>(onStack)
                                               : static_cast<DisjunctionState*>(scratch.take(bytes));
        if (!state)
            return interpretOutOfMemory;
        state->clear();
        Interpreter<CharType> interpreter(pattern, characters, length, start, position, literalAt, output,
            stackLimit + matchStackReserve,
            scratch);
        result = interpreter.run(state);
        if (result == MatchStatus::Match) {
            output[0] = state->matchBegin;
            output[1] = state->matchEnd;
        }
        if (state != reinterpret_cast<DisjunctionState*>(onStack))
            scratch.giveBack(state);
        // The scratch chain is trimmed here, before any throw.
    }
    switch (result) {
    case MatchStatus::Match:
        return output[0];
    case MatchStatus::NoMatch:
        return interpretNoMatch;
    case MatchStatus::Terminated:
        // The interpreter stopped before using the last budget step. It is spent here, outside the
        // block that owns the scratch allocator, and the result reads as no match.
        output[0] = unset;
        Kestrone::ExecutionBudget::spend();
        return interpretNoMatch;
    default:
        output[0] = unset;
        // An error status travels in the same 32-bit result as a position, by way of a signed
        // value.
        return uint32_t(int32_t(result));
    }
}

// The checks of interpretUnits before its literal's search, in its order.
template<typename CharType>
const RequiredLiteral* literalAnsweringUnits(const CompiledPattern& pattern)
{
    // Answers the literal when a search for it alone settles the match, so these tests must stay
    // in step with the ones in interpretUnits. Sticky is refused because a later occurrence would
    // not count.
    if (pattern.anchoredLiterals.present() || pattern.classRun.answers<CharType>()
        || !pattern.requiredLiteral.isWholePattern() || (pattern.flags & RegExpObject::Sticky))
        return nullptr;
    return &pattern.requiredLiteral;
}

} // namespace

const RequiredLiteral* literalAnsweringSearch(const CompiledPattern& pattern, bool eightBit)
{
    // The class-run shortcut may answer for one unit size and not the other, hence the choice by
    // width.
    return eightBit ? literalAnsweringUnits<uint8_t>(pattern) : literalAnsweringUnits<char16_t>(pattern);
}

uint32_t interpret(const CompiledPattern& pattern, const uint8_t* characters, uint32_t length, uint32_t start,
    uint32_t* output, size_t stackLimit)
{
    return interpretUnits(pattern, characters, length, start, output, stackLimit);
}

uint32_t interpret(const CompiledPattern& pattern, const char16_t* characters, uint32_t length, uint32_t start,
    uint32_t* output, size_t stackLimit)
{
    return interpretUnits(pattern, characters, length, start, output, stackLimit);
}

} // namespace Grex
} // namespace RUZ
