#include "grex/GrexRequiredLiteral.h"
#include "grex/GrexInterpreter.h"

#include "grex/GrexPattern.h"
#include "runtime/RegExpObject.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

constexpr uint64_t infinite = UINT64_MAX;
// Runs are kept to this many units: a prefix of a required run is required
// at the same offsets.
constexpr size_t longestRun = 64;
// Nesting looked into; deeper groups count as any length.
constexpr int deepestNesting = 32;

uint64_t plus(uint64_t a, uint64_t b)
{
    return a == infinite || b == infinite || a + b < a ? infinite : a + b;
}

uint64_t times(uint64_t units, uint32_t count)
{
    if (!units || !count)
        return 0;
    if (units == infinite || count == unboundedCount || units > UINT32_MAX)
        return infinite;
    return units * count;
}

// The fewest and the most code units a term or disjunction consumes. The
// fewest of a term that is not of fixed count is taken as 0: a repetition
// may be matched by a split into a fixed part and a remainder.
struct Span {
    uint64_t least = 0;
    uint64_t most = 0;
};

Span spanOf(const GrexDisjunction&, bool unicode, int depth);

// Assertions, lookarounds and references to later groups read nothing.
bool consumesNothing(GrexTermKind kind)
{
    return kind == GrexTermKind::LineStartAssertion || kind == GrexTermKind::LineEndAssertion
        || kind == GrexTermKind::WordBoundaryAssertion || kind == GrexTermKind::ForwardReference
        || kind == GrexTermKind::Lookaround;
}

Span spanOf(const GrexTerm& term, bool unicode, int depth)
{
    bool fixed = term.quantifier == QuantifierKind::Fixed;
    Span one;
    if (consumesNothing(term.kind))
        return Span();
    switch (term.kind) {
    case GrexTermKind::PatternCharacter:
        one.least = one.most = unicode && term.character > 0xFFFF ? 2 : 1;
        break;
    case GrexTermKind::CharacterClass: {
        const GrexCharacterClass& characterClass = *term.characterClass;
        if (!characterClass.strings.empty())
            return { 0, infinite };
        one.least = one.most = 1;
        if (unicode) {
            one.least = !term.inverted && characterClass.widths == HasNonBmp ? 2 : 1;
            one.most = !term.inverted && characterClass.widths == HasBmp ? 1 : 2;
        }
        break;
    }
    case GrexTermKind::Group:
        if (depth >= deepestNesting)
            return { 0, infinite };
        one = spanOf(*term.disjunction, unicode, depth + 1);
        break;
    case GrexTermKind::BackReference:
    case GrexTermKind::DotStarSpan:
        return { 0, infinite };
    default:
        return Span();
    }
    return { fixed ? times(one.least, term.maxCount) : 0, times(one.most, term.maxCount) };
}

Span spanOf(const GrexDisjunction& disjunction, bool unicode, int depth)
{
    Span result { infinite, 0 };
    for (const auto& alternative : disjunction.alternatives) {
        Span sum;
        for (const GrexTerm& term : alternative->terms) {
            Span span = spanOf(term, unicode, depth);
            sum.least = plus(sum.least, span.least);
            sum.most = plus(sum.most, span.most);
        }
        result.least = std::min(result.least, sum.least);
        result.most = std::max(result.most, sum.most);
    }
    if (result.least == infinite)
        result.least = 0;
    return result;
}

struct Run {
    std::vector<char16_t> units;
    uint64_t low = 0;
    uint64_t high = 0;
    // The index of the top-level term the run begins with, or -1 for a run
    // that begins inside a group.
    int32_t topTerm = -1;
};

class RunFinder {
public:
    RunFinder(uint16_t flags)
        : m_unicode(flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets))
        , m_ignoreCase(flags & RegExpObject::IgnoreCase)
    {
    }

    // Walks the terms of one alternative that every match passes through,
    // from `offset`; false when a term outside the run was met.
    bool walk(const GrexAlternative& alternative, Span& offset, int depth)
    {
        bool allRun = true;
        int32_t index = -1;
        for (const GrexTerm& term : alternative.terms) {
            index++;
            if (!depth)
                m_topTerm = index;
            if (consumesNothing(term.kind)) {
                // Nothing consumed: the run goes on past it.
                allRun = false;
                continue;
            }
            switch (term.kind) {
            case GrexTermKind::PatternCharacter:
                if (term.quantifier == QuantifierKind::Fixed && isExact(term.character)) {
                    uint32_t k = 0;
                    for (; k < term.maxCount && m_current.units.size() < longestRun; k++)
                        appendUnits(term.character, offset);
                    Span span = spanOf(term, m_unicode, depth);
                    offset.least = plus(offset.least, span.least);
                    offset.most = plus(offset.most, span.most);
                    // A run cut at its longest no longer spells the pattern.
                    if (k < term.maxCount)
                        allRun = false;
                    continue;
                }
                break;
            case GrexTermKind::Group:
                if (term.quantifier == QuantifierKind::Fixed && term.maxCount == 1
                    && term.disjunction->alternatives.size() == 1 && depth < deepestNesting) {
                    // A run that begins inside the group has no top-level term.
                    if (!depth)
                        m_topTerm = -1;
                    walk(*term.disjunction->alternatives[0], offset, depth + 1);
                    allRun = false;
                    continue;
                }
                break;
            default:
                break;
            }
            allRun = false;
            closeRun();
            Span span = spanOf(term, m_unicode, depth);
            offset.least = plus(offset.least, span.least);
            offset.most = plus(offset.most, span.most);
        }
        return allRun;
    }

    // Every run met, in order.
    const std::vector<Run>& finish()
    {
        closeRun();
        return m_runs;
    }

private:
    bool isExact(uint32_t c) const
    {
        if (m_ignoreCase)
            return c < 0x80 && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        return true;
    }

    void appendUnits(uint32_t c, const Span& offset)
    {
        if (m_current.units.empty()) {
            m_current.low = offset.least;
            m_current.high = offset.most;
            m_current.topTerm = m_topTerm;
        }
        if (m_unicode && c > 0xFFFF) {
            m_current.units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            m_current.units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            m_current.units.push_back(char16_t(c));
        }
    }

    void closeRun()
    {
        if (m_current.units.empty())
            return;
        m_runs.push_back(std::move(m_current));
        m_current = Run();
    }

    bool m_unicode;
    bool m_ignoreCase;
    int32_t m_topTerm = -1;
    Run m_current;
    std::vector<Run> m_runs;
};

bool better(const Run& a, const Run& b)
{
    if (a.units.size() != b.units.size())
        return a.units.size() > b.units.size();
    bool aBounded = a.high != infinite;
    bool bBounded = b.high != infinite;
    if (aBounded != bBounded)
        return aBounded;
    return aBounded && a.high - a.low < b.high - b.low;
}

// Where `runs` hold `units`: the offsets of every place, united; false when
// none does.
bool findWithin(const std::vector<Run>& runs, const std::vector<char16_t>& units, Span& offsets)
{
    bool found = false;
    for (const Run& run : runs) {
        auto at = std::search(run.units.begin(), run.units.end(), units.begin(), units.end());
        while (at != run.units.end()) {
            uint64_t k = uint64_t(at - run.units.begin());
            Span here { plus(run.low, k), plus(run.high, k) };
            offsets = found ? Span { std::min(offsets.least, here.least), std::max(offsets.most, here.most) } : here;
            found = true;
            at = std::search(at + 1, run.units.end(), units.begin(), units.end());
        }
    }
    return found;
}

// Adds to `units` what a term reads; false for a term that may read units
// no set tells beforehand (a back reference, a class of strings) and for a
// repeated group, whose backtracking is left to the step and memory limits
// of the starts it has always had. Units from U+0100 on are taken as read
// by every term.
bool addReadUnits(const GrexTerm& term, uint64_t* units, int depth)
{
    if (consumesNothing(term.kind))
        return true;
    switch (term.kind) {
    case GrexTermKind::PatternCharacter:
        if (term.character < 0x100)
            units[term.character >> 6] |= uint64_t(1) << (term.character & 63);
        return true;
    case GrexTermKind::CharacterClass:
        if (!term.characterClass->strings.empty())
            return false;
        for (uint32_t c = 0; c < 0x100; c++) {
            if (classContains(*term.characterClass, c) != term.inverted)
                units[c >> 6] |= uint64_t(1) << (c & 63);
        }
        return true;
    case GrexTermKind::Group:
        if (depth >= deepestNesting || term.quantifier != QuantifierKind::Fixed || term.maxCount != 1)
            return false;
        for (const auto& alternative : term.disjunction->alternatives) {
            for (const GrexTerm& inner : alternative->terms) {
                if (!addReadUnits(inner, units, depth + 1))
                    return false;
            }
        }
        return true;
    default:
        return false;
    }
}

bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The first start at or after `from` of the run `units` (`count` units, at
// least one, fitting in the subject from `from` on), or `length`. A start
// is a candidate when the run's first and last units both sit in place; a
// block of starts is told at once by comparing a vector of the subject at
// the start and one at the last unit's place, and only candidates are
// compared whole. Frequent units (a space, a '<') then cost no call per
// occurrence, where a scan for the first unit alone stops at each.
template<typename Unit>
uint32_t findRun(const Unit* characters, uint32_t from, uint32_t length, const Unit* units, size_t count)
{
    const Unit first = units[0];
    const Unit last = units[count - 1];
    const size_t middleBytes = count > 2 ? (count - 2) * sizeof(Unit) : 0;
    const size_t lastStart = length - count;
    size_t index = from;
#if defined(__SSE2__)
    constexpr size_t lanes = sizeof(__m128i) / sizeof(Unit);
    const __m128i firsts = sizeof(Unit) == 1 ? _mm_set1_epi8(char(first)) : _mm_set1_epi16(short(first));
    const __m128i lasts = sizeof(Unit) == 1 ? _mm_set1_epi8(char(last)) : _mm_set1_epi16(short(last));
    // Each start of the block reads its unit and the one count - 1 after it,
    // the last of which lies at lastStart + count - 1 at most.
    for (; index + lanes - 1 <= lastStart; index += lanes) {
        __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + index));
        __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + index + count - 1));
        __m128i both;
        if constexpr (sizeof(Unit) == 1)
            both = _mm_and_si128(_mm_cmpeq_epi8(heads, firsts), _mm_cmpeq_epi8(tails, lasts));
        else
            both = _mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts));
        // One bit a byte: a 16-bit start keeps the low bit of its two.
        unsigned candidates = unsigned(_mm_movemask_epi8(both));
        if constexpr (sizeof(Unit) == 2)
            candidates &= 0x5555;
        while (candidates) {
            size_t at = index + size_t(__builtin_ctz(candidates)) / sizeof(Unit);
            if (!memcmp(characters + at + 1, units + 1, middleBytes))
                return uint32_t(at);
            candidates &= candidates - 1;
        }
    }
#endif
    for (; index <= lastStart; index++) {
        if (characters[index] == first && characters[index + count - 1] == last
            && !memcmp(characters + index + 1, units + 1, middleBytes))
            return uint32_t(index);
    }
    return length;
}

} // namespace

uint32_t endAnchoredWidth(const GrexPattern& pattern)
{
    if (pattern.flags & (RegExpObject::MultiLine | RegExpObject::Unicode | RegExpObject::UnicodeSets))
        return noEndAnchoredWidth;
    if (!pattern.body || pattern.body->alternatives.empty())
        return noEndAnchoredWidth;
    for (const auto& alternative : pattern.body->alternatives) {
        if (alternative->terms.empty())
            return noEndAnchoredWidth;
        const GrexTerm& last = alternative->terms.back();
        if (last.kind != GrexTermKind::LineEndAssertion || last.backward)
            return noEndAnchoredWidth;
    }
    Span span = spanOf(*pattern.body, false, 0);
    if (span.least != span.most || !span.most || span.most >= noEndAnchoredWidth)
        return noEndAnchoredWidth;
    return uint32_t(span.most);
}

void RequiredLiteral::build(const GrexPattern& pattern)
{
    *this = RequiredLiteral();
    if (!pattern.body || pattern.body->alternatives.empty())
        return;
    // The runs of each top-level alternative (the copies that the line-start
    // rewrite adds among them): a literal is required when every one holds
    // it, at the union of their offsets.
    std::vector<std::vector<Run>> runs;
    bool allRun = false;
    for (const auto& alternative : pattern.body->alternatives) {
        RunFinder finder(pattern.flags);
        Span offset;
        allRun = finder.walk(*alternative, offset, 0);
        runs.push_back(finder.finish());
        if (runs.back().empty())
            return;
    }
    std::vector<const Run*> candidates;
    for (const Run& run : runs[0])
        candidates.push_back(&run);
    std::stable_sort(candidates.begin(), candidates.end(), [](const Run* a, const Run* b) { return better(*a, *b); });
    const Run* chosen = nullptr;
    Span offsets;
    for (const Run* candidate : candidates) {
        offsets = { candidate->low, candidate->high };
        bool everywhere = true;
        for (size_t i = 1; i < runs.size() && everywhere; i++) {
            Span within;
            everywhere = findWithin(runs[i], candidate->units, within);
            offsets = { std::min(offsets.least, within.least), std::max(offsets.most, within.most) };
        }
        if (everywhere) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        return;
    allRun = allRun && runs.size() == 1;
    m_units = chosen->units;
    m_lowOffset = uint32_t(std::min<uint64_t>(offsets.least, unboundedOffset - 1));
    m_highOffset = offsets.most >= unboundedOffset ? unboundedOffset : uint32_t(offsets.most);
    bool narrow = std::all_of(m_units.begin(), m_units.end(), [](char16_t unit) { return unit <= 0xFF; });
    if (narrow)
        m_narrowUnits.assign(m_units.begin(), m_units.end());
    // Under u or v a surrogate of the pattern matches only a unit outside a
    // pair, which a plain search does not tell.
    bool unicode = pattern.flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    m_whole = allRun && !pattern.groupCount && m_lowOffset == 0 && m_highOffset == 0
        && !(unicode && std::any_of(m_units.begin(), m_units.end(), isSurrogate));
    if (m_whole || (pattern.flags & RegExpObject::IgnoreCase))
        return;
    // The units a match may read before the literal: each alternative needs
    // a run that begins with the literal at a top-level term, after terms
    // whose units are known.
    uint64_t leadUnits[4] = {};
    for (size_t i = 0; i < runs.size(); i++) {
        const Run* place = nullptr;
        for (const Run& run : runs[i]) {
            if (run.topTerm >= 0 && run.units.size() >= m_units.size()
                && std::equal(m_units.begin(), m_units.end(), run.units.begin())) {
                place = &run;
                break;
            }
        }
        if (!place)
            return;
        const auto& terms = pattern.body->alternatives[i]->terms;
        for (int32_t k = 0; k < place->topTerm; k++) {
            if (!addReadUnits(terms[size_t(k)], leadUnits, 0))
                return;
        }
    }
    memcpy(m_leadUnits, leadUnits, sizeof(leadUnits));
    m_hasLeadUnits = true;
}

uint32_t RequiredLiteral::find(const uint8_t* characters, uint32_t from, uint32_t length) const
{
    size_t count = m_narrowUnits.size();
    if (!count || from >= length || length - from < count)
        return length;
    // One unit: memchr is the widest scan there is.
    if (count == 1) {
        const void* found = memchr(characters + from, m_narrowUnits[0], length - from);
        return found ? uint32_t(static_cast<const uint8_t*>(found) - characters) : length;
    }
    return findRun(characters, from, length, m_narrowUnits.data(), count);
}

uint32_t RequiredLiteral::find(const char16_t* characters, uint32_t from, uint32_t length) const
{
    size_t count = m_units.size();
    if (!count || from >= length || length - from < count)
        return length;
    return findRun(characters, from, length, m_units.data(), count);
}

} // namespace Grex
} // namespace RUZ
