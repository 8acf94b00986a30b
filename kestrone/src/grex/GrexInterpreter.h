// The backtracking interpreter of compiled patterns, one copy per code-unit
// width. Every compiled term has a forward action (match here and go on) and
// a backward action (undo its last choice: try the next one or hand the
// failure to the term before). Backtracking state lives in frame slots of
// scratch records, so the native stack deepens only with the nesting of
// repeated groups, never with the subject.
//
// Work is bounded: every activation of a disjunction and every backward
// action is a step; a call may take 10^7 steps plus 10^3 per subject unit,
// and every 64 steps spend one step of the embedder's ExecutionBudget. When
// that budget runs out the attempt ends normally (scratch memory trimmed)
// and ExecutionTerminated is thrown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RUZ {
namespace Grex {

class CompiledPattern;
class RequiredLiteral;
struct GrexCharacterClass;

// The result of running a disjunction; values other than Match and NoMatch
// are errors, passed up unchanged.
enum class MatchStatus : int32_t {
    Match = 1,
    NoMatch = 0,
    TooManySteps = -3,
    StackExhausted = -4,
    OutOfMemory = -5,
    Terminated = -6, // the embedder's budget ran out
};

// What interpret returns besides a match's start offset.
constexpr uint32_t interpretNoMatch = 0xFFFFFFFF;
constexpr uint32_t interpretTooManySteps = uint32_t(int32_t(MatchStatus::TooManySteps));
constexpr uint32_t interpretStackExhausted = uint32_t(int32_t(MatchStatus::StackExhausted));
constexpr uint32_t interpretOutOfMemory = uint32_t(int32_t(MatchStatus::OutOfMemory));

// A status of interpret that is neither a start offset nor interpretNoMatch.
inline bool isInterpretError(uint32_t result)
{
    return result == interpretTooManySteps || result == interpretStackExhausted || result == interpretOutOfMemory;
}

// One match is bounded by time (the matching thread's processor time), not
// by the subject's size: a pattern that
// backtracks over every pair of positions of a long subject is a legitimate
// (slow) search, and only a run past the limit is refused, as
// TooManySteps ("regular expression too complex"). The clock is read once
// every matchClockInterval steps, so a short match never reads it.
constexpr uint64_t defaultMatchTimeLimitMilliseconds = 10000;
constexpr uint64_t matchClockInterval = 1 << 16;
// The limit for the matches that start from now on (tests lower it); 0
// restores the default.
void setMatchTimeLimit(uint64_t milliseconds);
uint64_t matchTimeLimit();
// Interpreter steps per step of the embedder's ExecutionBudget.
constexpr unsigned stepsPerBudgetStep = 64;

// Whether the class holds c: lists of up to six entries are scanned, longer
// ones searched by halves.
bool classContains(const GrexCharacterClass&, uint32_t c);

// Runs the pattern from `start`: the start offset of the first match, with
// entries 2n and 2n + 1 of `output` holding the start and end of group n
// (-1 in the start entry for an unset group) and the duplicate-name entries
// the number of the group of each name that matched last; interpretNoMatch;
// or an error status. `output` must hold the pattern's outputSize entries.
// `stackLimit` replaces the engine thread's stack limit (0 keeps it).
uint32_t interpret(const CompiledPattern&, const uint8_t* characters, uint32_t length, uint32_t start,
    uint32_t* output, size_t stackLimit = 0);
uint32_t interpret(const CompiledPattern&, const char16_t* characters, uint32_t length, uint32_t start,
    uint32_t* output, size_t stackLimit = 0);

// The literal that answers every search of the pattern in a subject of
// this width by itself, as interpret answers it (a run of characters alone,
// without y): each match is the literal's next occurrence at or after the
// search's start, when the literal fits before the subject's end. Null for
// any other pattern.
const RequiredLiteral* literalAnsweringSearch(const CompiledPattern&, bool eightBit);

} // namespace Grex
} // namespace RUZ
