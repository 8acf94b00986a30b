#include "grex/GrexStartFilter.h"

#include "grex/GrexCompiledPattern.h"
#include "grex/GrexInterpreter.h"
#include "grex/GrexParser.h"
#include "grex/GrexPattern.h"
#include "runtime/RegExpObject.h"

#include <algorithm>
#include <vector>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// The unit of a set of units below U+0100 (a bit each) that holds exactly
// one, with none above; -1 for any other set.
int32_t onlyUnit(const uint64_t units[4], bool highUnits)
{
    if (highUnits)
        return -1;
    int32_t only = -1;
    for (uint32_t word = 0; word < 4; word++) {
        if (!units[word])
            continue;
        if (only >= 0 || (units[word] & (units[word] - 1)))
            return -1;
        only = int32_t(word * 64 + uint32_t(__builtin_ctzll(units[word])));
    }
    return only;
}

// Leading terms looked at per alternative, and the widest offset range kept.
constexpr size_t termsLookedAt = 24;
constexpr uint64_t widestReach = 64;

// Units that one term accepts, with where it reads them.
struct Requirement {
    uint64_t units[4] = { 0, 0, 0, 0 };
    bool highUnits = false;
    uint64_t lowOffset = 0;
    uint64_t highOffset = 0;

    void add(uint32_t unit)
    {
        if (unit < 0x100)
            units[unit >> 6] |= uint64_t(1) << (unit & 63);
        else
            highUnits = true;
    }
    void unite(const Requirement& other)
    {
        for (int i = 0; i < 4; i++)
            units[i] |= other.units[i];
        highUnits = highUnits || other.highUnits;
        lowOffset = std::min(lowOffset, other.lowOffset);
        highOffset = std::max(highOffset, other.highOffset);
    }
    // Lower is more selective: the units admitted, those from U+0100 on
    // counting as many, and the width of the range.
    uint64_t cost() const
    {
        uint64_t count = 0;
        for (uint64_t word : units)
            count += uint64_t(__builtin_popcountll(word));
        return (count + (highUnits ? 1024 : 0)) * (highOffset - lowOffset + 1);
    }
};

bool reachesAbove(const GrexCharacterClass& characterClass, uint32_t bound)
{
    if (characterClass.matchesAll)
        return true;
    for (uint32_t single : characterClass.nonAsciiSingles) {
        if (single > bound)
            return true;
    }
    for (const ClassRange& range : characterClass.nonAsciiRanges) {
        if (range.last > bound)
            return true;
    }
    return false;
}

// A group taken exactly once, read forward: it only records where it began
// and ended.
bool isPlainOnceGroup(const CompiledTerm& term)
{
    return QuantifierKind(term.quantifier) == QuantifierKind::Fixed && !term.backward();
}

// The units a character, case-pair or class term accepts as its first
// character.
bool addUnitsOf(const CompiledTerm& term, Requirement& requirement)
{
    switch (term.kind) {
    case CompiledTermKind::CharacterOnce:
    case CompiledTermKind::CharacterFixed:
    case CompiledTermKind::CharacterGreedy:
    case CompiledTermKind::CharacterLazy:
        requirement.add(term.character());
        return true;
    case CompiledTermKind::CasePairOnce:
    case CompiledTermKind::CasePairFixed:
    case CompiledTermKind::CasePairGreedy:
    case CompiledTermKind::CasePairLazy:
        requirement.add(term.lower());
        requirement.add(term.upper());
        return true;
    case CompiledTermKind::ClassMatch: {
        const GrexCharacterClass& characterClass = *term.operand.characterClass;
        if (!characterClass.strings.empty())
            return false;
        for (uint32_t unit = 0; unit < 0x100; unit++) {
            if (classContains(characterClass, unit) != term.inverted())
                requirement.add(unit);
        }
        // A unit from U+0100 on: a character of its own, or the lead of a
        // pair read as one character.
        if (term.inverted() || reachesAbove(characterClass, 0xFF))
            requirement.highUnits = true;
        return true;
    }
    default:
        return false;
    }
}

// The requirements of the leading terms of the alternative beginning at
// `index`, in order. The interpreter's position is the start plus the
// AdvanceInput counts plus what variable terms took; a term reads behind it
// by its inputPosition.
//
// Past a variable term that may take more than the widest reach, the first
// fixed term still must be matched somewhere at or after its least offset:
// that one is `far` (highOffset unbounded), and the walk ends there.
//
// A group of alternatives (taken once) contributes the union of each
// alternative's first requirement, and the walk ends there too: the terms
// after it stand at offsets that differ from one alternative to another.
// `advanced` and `taken` are what the terms before `index` account for.
void collectRequirements(const CompiledTerm* terms, size_t count, size_t index, bool unicode,
    std::vector<Requirement>& found, Requirement* far = nullptr, bool* farFound = nullptr, uint64_t advanced = 0,
    uint64_t taken = 0)
{
    bool unbounded = false;
    for (size_t looked = 0; index < count && looked < termsLookedAt; index++, looked++) {
        const CompiledTerm& term = terms[index];
        switch (term.kind) {
        case CompiledTermKind::AlternativeOpen: {
            if (term.backward() || unbounded)
                return;
            Requirement united;
            std::vector<Requirement> first;
            for (size_t chain = index;;) {
                first.clear();
                collectRequirements(terms, count, chain + 1, unicode, first, nullptr, nullptr, advanced, taken);
                if (first.empty())
                    return;
                if (chain == index)
                    united = first[0];
                else
                    united.unite(first[0]);
                if (terms[chain].next() <= 0)
                    break;
                chain += size_t(terms[chain].next());
            }
            found.push_back(united);
            return;
        }
        case CompiledTermKind::AdvanceInput:
            advanced += term.inputCount();
            continue;
        case CompiledTermKind::AssertLineStart:
        case CompiledTermKind::AssertLineEnd:
        case CompiledTermKind::AssertWordBoundary:
        case CompiledTermKind::RequireInputBehind:
            // An assertion reads no input at the start.
            continue;
        case CompiledTermKind::LookaroundOpen:
            // Nor does a lookaround: on to the term after its close.
            index += term.span();
            continue;
        case CompiledTermKind::OnceGroupOpen:
        case CompiledTermKind::OnceGroupClose:
            if (!isPlainOnceGroup(term))
                return;
            continue;
        case CompiledTermKind::CharacterOnce:
        case CompiledTermKind::CharacterFixed:
        case CompiledTermKind::CasePairOnce:
        case CompiledTermKind::CasePairFixed:
        case CompiledTermKind::ClassMatch:
        case CompiledTermKind::CharacterGreedy:
        case CompiledTermKind::CharacterLazy:
        case CompiledTermKind::CasePairGreedy:
        case CompiledTermKind::CasePairLazy: {
            if (term.backward() || !term.maxCount || term.inputPosition > advanced)
                return;
            bool fixed = term.kind == CompiledTermKind::CharacterOnce || term.kind == CompiledTermKind::CharacterFixed
                || term.kind == CompiledTermKind::CasePairOnce || term.kind == CompiledTermKind::CasePairFixed
                || (term.kind == CompiledTermKind::ClassMatch && QuantifierKind(term.quantifier) == QuantifierKind::Fixed);
            if (fixed) {
                Requirement requirement;
                if (!addUnitsOf(term, requirement))
                    return;
                requirement.lowOffset = advanced - term.inputPosition;
                if (unbounded) {
                    if (far) {
                        requirement.highOffset = UINT64_MAX;
                        *far = requirement;
                        *farFound = true;
                    }
                    return;
                }
                requirement.highOffset = requirement.lowOffset + taken;
                found.push_back(requirement);
                // Under u or v a class may read a pair: later offsets are
                // not known.
                if (unicode)
                    return;
                continue;
            }
            // A term that may take nothing requires nothing, but moves the
            // terms after it by up to its count.
            if (unicode)
                return;
            taken += term.maxCount;
            if (taken > widestReach) {
                if (!far)
                    return;
                unbounded = true;
            }
            continue;
        }
        default:
            return;
        }
    }
}

} // namespace

void StartFilter::buildRequiredUnits(const CompiledTerm* terms, size_t count, bool unicode)
{
    // Every alternative, those of the first start included, must yield one.
    Requirement united;
    bool first = true;
    std::vector<Requirement> found;
    for (size_t index = 0;;) {
        found.clear();
        Requirement far;
        bool farFound = false;
        collectRequirements(terms, count, index + 1, unicode, found, &far, &farFound);
        if (!found.empty())
            far = found[0];
        else if (!farFound)
            return;
        if (first)
            united = far;
        else
            united.unite(far);
        first = false;
        if (terms[index].next() <= 0)
            break;
        index += size_t(terms[index].next());
    }
    m_hasRequired = true;
    m_requiredHighUnits = united.highUnits;
    m_requiredLowOffset = uint32_t(std::min<uint64_t>(united.lowOffset, UINT32_MAX));
    memcpy(m_requiredUnits, united.units, sizeof(m_requiredUnits));
    m_requiredSingle = onlyUnit(m_requiredUnits, m_requiredHighUnits);
}

namespace {

// Whether `term` repeats one character or class without an upper bound,
// reading forward from the match's start (the input already checked for the
// alternative's least length is `advanced`).
bool isUnboundedRun(const CompiledTerm& term, uint64_t advanced)
{
    if (term.backward() || term.inputPosition != advanced || term.maxCount != unboundedQuantifier)
        return false;
    switch (term.kind) {
    case CompiledTermKind::CharacterGreedy:
    case CompiledTermKind::CharacterLazy:
    case CompiledTermKind::CasePairGreedy:
    case CompiledTermKind::CasePairLazy:
        return true;
    case CompiledTermKind::ClassMatch:
        return QuantifierKind(term.quantifier) != QuantifierKind::Fixed && term.operand.characterClass->strings.empty();
    default:
        return false;
    }
}

} // namespace

void StartFilter::buildTrailingRun(const CompiledTerm* terms, size_t count, uint16_t flags)
{
    // Line ends inside the subject (m) and pairs read as one character (u,
    // v) would need more than a set of units.
    if (flags & (RegExpObject::MultiLine | RegExpObject::Unicode | RegExpObject::UnicodeSets))
        return;
    // The one alternative that later starts run.
    size_t live = count;
    for (size_t index = 0;;) {
        if (!terms[index].runsOnce()) {
            if (live != count)
                return;
            live = index;
        }
        if (terms[index].next() <= 0)
            break;
        index += size_t(terms[index].next());
    }
    if (live == count)
        return;
    // Each term reads units of its own set (addUnitsOf refuses any other
    // kind), records a group's ends, or checks the input's length, up to
    // the end anchor that ends the alternative.
    Requirement units;
    for (size_t index = live + 1; index < count; index++) {
        const CompiledTerm& term = terms[index];
        if (term.kind == CompiledTermKind::AdvanceInput)
            continue;
        if (term.kind == CompiledTermKind::OnceGroupOpen || term.kind == CompiledTermKind::OnceGroupClose) {
            if (!isPlainOnceGroup(term))
                return;
            continue;
        }
        if (term.kind != CompiledTermKind::AssertLineEnd) {
            if (term.backward() || !addUnitsOf(term, units))
                return;
            continue;
        }
        const CompiledTerm& after = terms[index + 1];
        if (term.backward() || term.inputPosition
            || (after.kind != CompiledTermKind::TopAlternativeNext && after.kind != CompiledTermKind::TopAlternativeClose))
            return;
        m_hasTrailing = true;
        m_trailingHighUnits = units.highUnits;
        memcpy(m_trailingUnits, units.units, sizeof(m_trailingUnits));
        return;
    }
}

void StartFilter::buildRow(const CompiledTerm* terms, size_t count)
{
    size_t index = 1;
    uint64_t advanced = 0;
    if (index < count && terms[index].kind == CompiledTermKind::AdvanceInput)
        advanced = terms[index++].inputCount();
    for (; index < count && m_rowLength < longestRow; index++) {
        const CompiledTerm& term = terms[index];
        if ((term.kind != CompiledTermKind::CharacterOnce && term.kind != CompiledTermKind::CasePairOnce)
            || term.backward() || term.inputPosition > advanced)
            break;
        bool pair = term.kind == CompiledTermKind::CasePairOnce;
        uint32_t lower = pair ? term.lower() : term.character();
        uint32_t upper = pair ? term.upper() : term.character();
        if (lower > 0xFFFF || upper > 0xFFFF)
            break;
        uint32_t offset = uint32_t(advanced - term.inputPosition);
        m_row[m_rowLength++] = { offset, char16_t(lower), char16_t(upper) };
        m_rowReach = std::max(m_rowReach, offset + 1);
    }
}

void StartFilter::build(const CompiledDisjunction& body, uint16_t flags, bool restSeesStart)
{
    *this = StartFilter();
    if (body.terms.size() && body.terms[0].kind == CompiledTermKind::TopAlternativeOpen)
        buildRequiredUnits(body.terms.data(), body.terms.size(), flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets));
    // A sticky pattern tries one position only.
    if (flags & RegExpObject::Sticky)
        return;
    const CompiledTerm* terms = body.terms.data();
    size_t count = body.terms.size();
    if (!count || terms[0].kind != CompiledTermKind::TopAlternativeOpen)
        return;
    buildTrailingRun(terms, count, flags);
    if (!restSeesStart && terms[0].next() <= 0 && !terms[0].runsOnce()) {
        size_t first = 1;
        uint64_t advanced = 0;
        if (first < count && terms[first].kind == CompiledTermKind::AdvanceInput)
            advanced = terms[first++].inputCount();
        if (first < count && isUnboundedRun(terms[first], advanced))
            m_leadingRun = int32_t(first);
    }
    bool unicode = flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    // The alternatives of later start positions: those not marked to run at
    // the first only. Each one's first requirement, and its most selective.
    bool runsOnceSeen = false;
    std::vector<Requirement> firsts;
    std::vector<Requirement> found;
    Requirement best;
    for (size_t index = 0;;) {
        if (terms[index].runsOnce()) {
            runsOnceSeen = true;
        } else {
            found.clear();
            collectRequirements(terms, count, index + 1, unicode, found);
            if (found.empty())
                return;
            firsts.push_back(found[0]);
            best = found[0];
            for (const Requirement& requirement : found) {
                if (requirement.cost() < best.cost())
                    best = requirement;
            }
        }
        if (terms[index].next() <= 0)
            break;
        index += size_t(terms[index].next());
    }
    if (firsts.empty())
        return;
    // Offsets of different alternatives line up only from the start: the
    // union of their first requirements.
    Requirement requirement = best;
    if (firsts.size() > 1) {
        requirement = firsts[0];
        for (const Requirement& first : firsts)
            requirement.unite(first);
    }
    if (requirement.highOffset > widestReach)
        return;
    m_laterStarts = true;
    m_firstStart = !runsOnceSeen;
    m_highUnits = requirement.highUnits;
    m_lowOffset = uint32_t(requirement.lowOffset);
    m_highOffset = uint32_t(requirement.highOffset);
    memcpy(m_units, requirement.units, sizeof(m_units));
    m_single = onlyUnit(m_units, m_highUnits);
    if (m_single < 0 && !m_highUnits) {
        uint32_t few = 0;
        for (uint32_t unit = 0; unit < 0x100 && few <= 4; unit++) {
            if (admits(unit) && few++ < 4)
                m_few[few - 1] = uint8_t(unit);
        }
        if (few >= 2 && few <= 4) {
            m_fewCount = few;
            for (uint32_t k = few; k < 4; k++)
                m_few[k] = m_few[0];
        }
    }
    // A row is worth testing past the filter's unit when the filter looks
    // at one alternative, every start's.
    if (!unicode && terms[0].next() <= 0 && !terms[0].runsOnce())
        buildRow(terms, count);
}

} // namespace Grex
} // namespace RUZ
