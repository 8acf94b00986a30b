#include "grex/GrexClassRun.h"

#include "grex/GrexCompiledPattern.h"
#include "grex/GrexInterpreter.h"
#include "grex/GrexPattern.h"
#include "runtime/RegExpObject.h"

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

bool ClassRun::admits(char16_t unit) const
{
    bool member = unit < 0x100 ? m_class->latin1[unit] != 0 : classContains(*m_class, unit);
    return member != m_inverted;
}

void ClassRun::build(const CompiledDisjunction& body, uint16_t flags, const GrexCharacterClass* wordClass)
{
    m_class = nullptr;
    m_leadingBoundary = false;
    const std::vector<CompiledTerm>& terms = body.terms;
    if (body.groupCount || terms.size() < 3 || terms.size() > 7)
        return;
    const CompiledTerm& open = terms.front();
    const CompiledTerm& close = terms.back();
    if (open.kind != CompiledTermKind::TopAlternativeOpen || open.next() || open.runsOnce()
        || close.kind != CompiledTermKind::TopAlternativeClose)
        return;
    // The terms between open and close, but for a word boundary before the
    // run (read at the match's start, after the input check) and one after
    // it (at the match's end).
    const CompiledTerm* inner[5];
    size_t count = 0;
    size_t end = terms.size() - 1;
    auto isBoundaryAt = [](const CompiledTerm& term, uint32_t position) {
        return term.kind == CompiledTermKind::AssertWordBoundary && !(term.flags & (TermInverted | TermBackward))
            && term.inputPosition == position;
    };
    bool trailingBoundary = end > 2 && isBoundaryAt(terms[end - 1], 0);
    if (trailingBoundary)
        end--;
    size_t boundaryIndex = terms[1].kind == CompiledTermKind::AdvanceInput ? 2 : 1;
    uint32_t checked = boundaryIndex == 2 ? terms[1].inputCount() : 0;
    bool leadingBoundary = boundaryIndex + 1 < end && isBoundaryAt(terms[boundaryIndex], checked);
    for (size_t i = 1; i < end; i++) {
        if (leadingBoundary && i == boundaryIndex)
            continue;
        if (count == 5)
            return;
        inner[count++] = &terms[i];
    }
    if (count != 1 && count != 3)
        return;
    // The repetition: every unit it may take, the class's members alone.
    const CompiledTerm& tail = *inner[count - 1];
    if (tail.kind != CompiledTermKind::ClassMatch || QuantifierKind(tail.quantifier) != QuantifierKind::Greedy
        || tail.flags & ~TermInverted || tail.minCount || tail.maxCount != unboundedCount || tail.inputPosition)
        return;
    const GrexCharacterClass* members = tail.operand.characterClass;
    if (!members->hasLatin1Table || !members->strings.empty())
        return;
    uint32_t minCount = 0;
    if (count == 3) {
        // Its least count first: the input check, then that many units.
        const CompiledTerm& check = *inner[0];
        const CompiledTerm& fixed = *inner[1];
        if (check.kind != CompiledTermKind::AdvanceInput || fixed.kind != CompiledTermKind::ClassMatch
            || QuantifierKind(fixed.quantifier) != QuantifierKind::Fixed || fixed.flags != tail.flags
            || fixed.operand.characterClass != members || !fixed.maxCount || fixed.minCount > fixed.maxCount
            || check.inputCount() != fixed.maxCount || fixed.inputPosition != fixed.maxCount)
            return;
        minCount = fixed.maxCount;
    }
    // A run of at least one unit of the boundaries' own word class: the
    // boundary after it always holds (the run takes every word unit up to
    // it), and the one before holds unless a word unit precedes the run.
    if ((leadingBoundary || trailingBoundary) && (members != wordClass || tail.inverted() || !minCount))
        return;
    m_class = members;
    m_minCount = minCount;
    m_inverted = tail.inverted();
    m_codePoints = flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    m_leadingBoundary = leadingBoundary;
}

} // namespace Grex
} // namespace RUZ
