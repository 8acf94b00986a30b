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

void ClassRun::build(const CompiledDisjunction& body, uint16_t flags)
{
    m_class = nullptr;
    const std::vector<CompiledTerm>& terms = body.terms;
    if (body.groupCount || terms.size() < 3 || terms.size() > 5)
        return;
    const CompiledTerm& open = terms.front();
    const CompiledTerm& close = terms.back();
    if (open.kind != CompiledTermKind::TopAlternativeOpen || open.next() || open.runsOnce()
        || close.kind != CompiledTermKind::TopAlternativeClose)
        return;
    // The repetition: every unit it may take, the class's members alone.
    const CompiledTerm& tail = terms[terms.size() - 2];
    if (tail.kind != CompiledTermKind::ClassMatch || QuantifierKind(tail.quantifier) != QuantifierKind::Greedy
        || tail.flags & ~TermInverted || tail.minCount || tail.maxCount != unboundedCount || tail.inputPosition)
        return;
    const GrexCharacterClass* members = tail.operand.characterClass;
    if (!members->hasLatin1Table || !members->strings.empty())
        return;
    uint32_t minCount = 0;
    if (terms.size() == 5) {
        // Its least count first: the input check, then that many units.
        const CompiledTerm& check = terms[1];
        const CompiledTerm& fixed = terms[2];
        if (check.kind != CompiledTermKind::AdvanceInput || fixed.kind != CompiledTermKind::ClassMatch
            || QuantifierKind(fixed.quantifier) != QuantifierKind::Fixed || fixed.flags != tail.flags
            || fixed.operand.characterClass != members || !fixed.maxCount || fixed.minCount > fixed.maxCount
            || check.inputCount() != fixed.maxCount || fixed.inputPosition != fixed.maxCount)
            return;
        minCount = fixed.maxCount;
    } else if (terms.size() != 3) {
        return;
    }
    m_class = members;
    m_minCount = minCount;
    m_inverted = tail.inverted();
    m_codePoints = flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
}

} // namespace Grex
} // namespace RUZ
