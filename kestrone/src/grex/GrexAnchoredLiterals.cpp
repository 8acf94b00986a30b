/*
 * Answers patterns made of nothing but literals that end the subject by comparing units. build()
 * walks the compiled terms once, copies the characters into one unit array and leaves the object
 * empty for a body of any other shape. It then sorts and indexes the literals by length, so that
 * both find() overloads reach the candidates of one length directly. The lookups read that index
 * without testing it, so present() must hold before find() is called.
 */
#include "grex/GrexAnchoredLiterals.h"

#include "grex/GrexCompiledPattern.h"
#include "grex/GrexPattern.h"
#include "runtime/RegExpObject.h"

#include <algorithm>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// Literals longer than this are left to the interpreter (a{100000} would
// otherwise be stored unit by unit).
constexpr uint32_t longestLiteral = 1024;

// Under the u or v flag a lone surrogate must not match half of a pair, which a comparison unit by
// unit would not notice.
bool isSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// A group taken exactly once, read forward, recording nothing.
bool isPlainGroupTerm(const CompiledTerm& term)
{
    return !term.capturing() && !term.backward() && QuantifierKind(term.quantifier) == QuantifierKind::Fixed
        && term.minCount == 1 && term.maxCount == 1;
}

} // namespace

void AnchoredLiterals::build(const CompiledDisjunction& body, uint16_t flags)
{
    *this = AnchoredLiterals();
    if ((flags & RegExpObject::MultiLine) || body.groupCount)
        return;
    bool unicode = flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    const std::vector<CompiledTerm>& terms = body.terms;
    size_t count = terms.size();
    // Past the end it yields a kind that no test below accepts, so a list that stops early is
    // refused without separate bounds checks.
    auto kindAt = [&](size_t index) { return index < count ? terms[index].kind : CompiledTermKind::DotStarSpanExpand; };

    // The characters from `index` on, after an AdvanceInput that checks the
    // input they read: each unit must stand right after the one before, the
    // first at the match's start, and together they take what was checked.
    auto readLiteral = [&](size_t& index, uint64_t advanced) {
        // `advanced` is a copy, so each alternative starts from the count checked outside the
        // group. With 2 units checked there, an alternative that opens with AdvanceInput 1 must
        // hold exactly 3.
        if (kindAt(index) == CompiledTermKind::AdvanceInput)
            advanced += terms[index++].inputCount();
        uint32_t begin = uint32_t(m_units.size());
        uint64_t length = 0;
        for (; index < count; index++) {
            const CompiledTerm& term = terms[index];
            bool pair;
            switch (term.kind) {
            case CompiledTermKind::CharacterOnce:
            case CompiledTermKind::CharacterFixed:
                pair = false;
                break;
            case CompiledTermKind::CasePairOnce:
            case CompiledTermKind::CasePairFixed:
                pair = true;
                break;
            default:
                if (length != advanced)
                    return false;
                m_literals.push_back({ begin, uint32_t(length) });
                return true;
            }
            uint32_t first = pair ? term.lower() : term.character();
            uint32_t second = pair ? term.upper() : term.character();
            // inputPosition counts back from the end of the checked input, so `advanced -
            // inputPosition` is the place in the literal: for abc with 3 checked, positions 3, 2,
            // 1 give places 0, 1, 2. A position beyond `advanced` is tested first because the
            // unsigned subtraction would wrap.
            if (term.backward() || first > 0xFFFF || second > 0xFFFF
                || (unicode && (isSurrogate(first) || isSurrogate(second)))
                || length + term.maxCount > longestLiteral || term.inputPosition > advanced
                || advanced - term.inputPosition != length)
                return false;
            for (uint32_t k = 0; k < term.maxCount; k++)
                m_units.push_back({ char16_t(first), char16_t(second) });
            length += term.maxCount;
        }
        return false;
    };

    // The one top-level alternative: ^ or nothing, the literal or a group
    // of literals, then $ at the end.
    auto readBody = [&]() {
        // closeTopChain() leaves `next` at 0 when the body has one alternative, so another value
        // means that there are more.
        if (kindAt(0) != CompiledTermKind::TopAlternativeOpen || terms[0].next())
            return false;
        size_t index = 1;
        uint64_t advanced = 0;
        if (kindAt(index) == CompiledTermKind::AdvanceInput)
            advanced = terms[index++].inputCount();
        if (kindAt(index) == CompiledTermKind::AssertLineStart) {
            if (terms[index].inputPosition != advanced)
                return false;
            m_wholeSubject = true;
            index++;
        }
        if (kindAt(index) == CompiledTermKind::OnceGroupOpen) {
            if (!isPlainGroupTerm(terms[index]))
                return false;
            index++;
            if (kindAt(index) == CompiledTermKind::AlternativeOpen) {
                for (;;) {
                    index++;
                    if (!readLiteral(index, advanced))
                        return false;
                    if (kindAt(index) == CompiledTermKind::AlternativeClose)
                        break;
                    if (kindAt(index) != CompiledTermKind::AlternativeNext)
                        return false;
                }
                index++;
            } else if (!readLiteral(index, advanced)) {
                return false;
            }
            if (kindAt(index) != CompiledTermKind::OnceGroupClose || !isPlainGroupTerm(terms[index]))
                return false;
            index++;
        } else if (!readLiteral(index, advanced)) {
            return false;
        }
        return kindAt(index) == CompiledTermKind::AssertLineEnd && !terms[index].inputPosition
            && !terms[index].backward() && kindAt(index + 1) == CompiledTermKind::TopAlternativeClose
            && index + 2 == count;
    };
    // A refusal can come after units, literals or m_wholeSubject were stored, so everything is
    // reset.
    if (!readBody()) {
        *this = AnchoredLiterals();
        return;
    }
    m_units.shrink_to_fit();
    m_literals.shrink_to_fit();
    std::stable_sort(m_literals.begin(), m_literals.end(),
        [](const Literal& a, const Literal& b) { return a.length < b.length; });
    // Counts go one slot up and are then summed. Lengths 2, 2 and 5 give 0, 0, 0, 2, 2, 2, 3:
    // length 2 has entries 0 and 1, length 3 none, length 5 entry 2.
    m_firstOfLength.assign(m_literals.back().length + 2, 0);
    for (const Literal& literal : m_literals)
        m_firstOfLength[literal.length + 1]++;
    for (size_t n = 1; n < m_firstOfLength.size(); n++)
        m_firstOfLength[n] += m_firstOfLength[n - 1];
    m_sticky = flags & RegExpObject::Sticky;
    m_present = true;
}

template<typename CharType>
bool AnchoredLiterals::equalsLiteral(const CharType* at, uint32_t count) const
{
    // `count` may be at most the longest length, as the entry after it is read too. For count 0 an
    // empty literal matches at once.
    for (uint32_t i = m_firstOfLength[count]; i < m_firstOfLength[count + 1]; i++) {
        const Unit* units = m_units.data() + m_literals[i].begin;
        uint32_t k = 0;
        while (k < count && (at[k] == units[k].first || at[k] == units[k].second))
            k++;
        if (k == count)
            return true;
    }
    return false;
}

template<typename CharType>
int64_t AnchoredLiterals::findIn(const CharType* characters, uint32_t length, uint32_t start) const
{
    uint32_t longest = uint32_t(m_firstOfLength.size() - 2);
    if (m_wholeSubject) {
        // Starts after the first cannot be at a line start.
        return !start && length <= longest && equalsLiteral(characters, length) ? 0 : -1;
    }
    // The first start that can match is the one of the longest literal
    // that ends the subject.
    uint32_t room = length - start;
    // Under the y flag the match must begin at `start`, so `room` is the one length allowed; when
    // it exceeds `longest` the loop does not run.
    uint32_t shortest = m_sticky ? room : 0;
    // Longer literals start earlier, so the first hit is the leftmost match: in foobar, obar
    // (start 2) is found before bar (start 3).
    for (uint32_t count = std::min(room, longest); count >= shortest; count--) {
        if (equalsLiteral(characters + length - count, count))
            return length - count;
        // `count` is unsigned, so without this stop 0 would wrap while `shortest` is 0.
        if (!count)
            break;
    }
    return -1;
}

int64_t AnchoredLiterals::find(const uint8_t* characters, uint32_t length, uint32_t start) const
{
    return findIn(characters, length, start);
}

int64_t AnchoredLiterals::find(const char16_t* characters, uint32_t length, uint32_t start) const
{
    return findIn(characters, length, start);
}

} // namespace Grex
} // namespace RUZ
