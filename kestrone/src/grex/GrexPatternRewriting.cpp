// The passes that follow a successful parse: cloning (also used while parsing
// to split quantifiers), the tail-group, dot-star and line-start rewrites, and
// the layout of input positions, minimum lengths and frame slots.
#include "grex/GrexPatternConstructor.h"

#include "runtime/RegExpObject.h"

#include <algorithm>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// Positions and lengths saturate: a sum past the u32 range means the
// alternative can never match, which the byte compiler takes from the
// saturated minimum length.
uint32_t saturatingAdd(uint32_t a, uint64_t b, bool& saturated)
{
    // The addition is done in 64 bits because `b` may itself pass 32 bits, as the product of a
    // width of 2 and a large count does.
    uint64_t sum = uint64_t(a) + b;
    // The limit itself counts as saturated. The flag is only ever set here, so one flag can follow
    // a whole alternative.
    if (sum >= saturatedLength) {
        saturated = true;
        return saturatedLength;
    }
    return uint32_t(sum);
}

} // namespace

// Copies a term by value and gives parentheses a disjunction of their own, so that later layout of
// the copy leaves the original alone. Failure shows in m_error, not in the returned term, which
// then still points at the original's disjunction.
GrexTerm GrexPatternConstructor::cloneTerm(const GrexTerm& term, bool dropLineStarts)
{
    GrexTerm copy = term;
    if (!term.isParentheses())
        return copy;
    if (stackExhausted()) {
        m_error = ErrorCode::RegExpTooLarge;
        return copy;
    }
    m_pattern.set(GrexPattern::HasCopiedGroups);
    GrexDisjunction* disjunction = cloneDisjunction(*term.disjunction, dropLineStarts);
    // When every alternative would be dropped, the group is copied whole: it
    // may be optional, and a copy that keeps alternatives that can no longer
    // match is still sound.
    if (!disjunction && m_error == ErrorCode::NoError && dropLineStarts)
        disjunction = cloneDisjunction(*term.disjunction, false);
    // Null without an error means here that the original has no alternatives; the copy then shares
    // that empty disjunction.
    if (disjunction)
        copy.disjunction = disjunction;
    return copy;
}

// Returns null both on failure and when no alternative is left, so callers must look at m_error to
// tell the two apart. A finished copy is owned by m_pattern.disjunctions. Nested copies enter that
// list before the one that holds them, and stay there even if the outer copy fails.
GrexDisjunction* GrexPatternConstructor::cloneDisjunction(const GrexDisjunction& original, bool dropLineStarts)
{
    if (stackExhausted()) {
        m_error = ErrorCode::RegExpTooLarge;
        return nullptr;
    }
    auto copy = std::make_unique<GrexDisjunction>();
    copy->parent = original.parent;
    for (const auto& alternative : original.alternatives) {
        // For (^a|b) only b is copied. Backward alternatives stay, because a lookbehind can still
        // reach the line start from a later position: (?<=^a)b matches at index 1.
        if (dropLineStarts && alternative->startsWithLineStart && alternative->direction == Direction::Forward)
            continue;
        // Charged before anything is allocated: an alternative of three terms costs 4, and the
        // terms nested in its groups are charged by their own calls. This stops repeated copying
        // of nested groups from growing without bound.
        m_pattern.termCount += 1 + alternative->terms.size();
        if (m_pattern.overBudget())
            m_error = ErrorCode::RegExpTooLarge;
        if (m_error != ErrorCode::NoError)
            return nullptr;
        auto alternativeCopy
            = std::make_unique<GrexAlternative>(copy.get(), alternative->firstGroupNumber, alternative->direction);
        alternativeCopy->lastGroupNumber = alternative->lastGroupNumber;
        alternativeCopy->terms.reserve(alternative->terms.size());
        for (const GrexTerm& term : alternative->terms) {
            alternativeCopy->terms.push_back(cloneTerm(term, dropLineStarts));
            if (m_error != ErrorCode::NoError)
                return nullptr;
        }
        copy->alternatives.push_back(std::move(alternativeCopy));
    }
    if (copy->alternatives.empty())
        return nullptr;
    m_pattern.disjunctions.push_back(std::move(copy));
    return m_pattern.disjunctions.back().get();
}

// Walks the groups with a list of its own, so that deep nesting costs no
// native stack.
bool GrexPatternConstructor::hasCapturingTerms(const GrexAlternative& alternative, size_t first, size_t end) const
{
    std::vector<const GrexTerm*> pending;
    for (size_t i = first; i < end; i++)
        pending.push_back(&alternative.terms[i]);
    while (!pending.empty()) {
        const GrexTerm* term = pending.back();
        pending.pop_back();
        if (term->capturing)
            return true;
        if (term->kind != GrexTermKind::Group)
            continue;
        for (const auto& nested : term->disjunction->alternatives) {
            for (const GrexTerm& nestedTerm : nested->terms)
                pending.push_back(&nestedTerm);
        }
    }
    return false;
}

// The passes change the body in place and must precede layout(), which reads isTail and places the
// terms that remain. Tails are marked first so that the copies made for line starts carry the mark
// too.
void GrexPatternConstructor::rewrite()
{
    GrexDisjunction& body = *m_pattern.body;

    // A greedy unbounded non-capturing group that ends a top-level
    // alternative needs no saved state when nothing captures.
    if (!m_pattern.groupCount) {
        for (const auto& alternative : body.alternatives) {
            if (alternative->terms.empty())
                continue;
            GrexTerm& last = alternative->terms.back();
            // In a(?:bc)* the group is marked, in a(?:bc)*d it is not, as d may force it to give
            // iterations back. The mark lowers the group's own frame slots in the layout from 4 to
            // 1.
            if (last.kind == GrexTermKind::Group && last.quantifier == QuantifierKind::Greedy && !last.minCount
                && last.maxCount == unboundedCount && !last.capturing)
                last.isTail = true;
        }
    }

    // .*X.* (optionally anchored by ^ and $) becomes X with a span that
    // widens the match to the dots afterwards. A sticky pattern is tried at
    // its start index only, where a leading .* may not skip ahead, so it
    // keeps its dots.
    bool rewroteDotStar = false;
    if (body.alternatives.size() == 1 && !(m_pattern.flags & RegExpObject::Sticky)) {
        bool dotAll = m_pattern.flags & RegExpObject::DotAll;
        // No term can use a cached class that does not exist yet.
        GrexCharacterClass* dot = dotAll ? m_pattern.m_anyCharacterClass : m_pattern.m_lineTerminatorClass;
        // Without dotAll a dot is the line terminator class inverted; with it, the any-character
        // class as it stands. The quantifier kind is left to the caller, since only the trailing
        // dots must be greedy.
        auto isDotStar = [&](const GrexTerm& term) {
            return dot && term.kind == GrexTermKind::CharacterClass && term.characterClass == dot && term.inverted == !dotAll
                && !term.minCount && term.maxCount == unboundedCount;
        };
        std::vector<GrexTerm>& terms = body.alternatives[0]->terms;
        size_t count = terms.size();
        if (count >= 3) {
            bool hadLineStart = terms[0].kind == GrexTermKind::LineStartAssertion;
            bool hadLineEnd = terms[count - 1].kind == GrexTermKind::LineEndAssertion;
            size_t leading = hadLineStart ? 1 : 0;
            size_t trailing = hadLineEnd ? count - 2 : count - 1;
            // The trailing dots must be greedy because the span widens as far as it can, which a
            // lazy .*? would not. Captures rule the rewrite out because they would show which X
            // was found: .*a.* on "xaya" gives the same match from either a, but .*(a).* must
            // capture the last. The index test keeps X from being empty: ^.*$ has leading 1 and
            // trailing 1 and is left alone.
            if (isDotStar(terms[leading]) && isDotStar(terms[trailing])
                && terms[trailing].quantifier == QuantifierKind::Greedy && leading + 1 < trailing
                && !hasCapturingTerms(*body.alternatives[0], leading + 1, trailing)) {
                // The end goes first, while `trailing` is still a valid index. For ^.*ab.*$
                // leading is 1 and trailing 4, so a and b remain, followed by the span.
                terms.erase(terms.begin() + ptrdiff_t(trailing), terms.end());
                terms.erase(terms.begin(), terms.begin() + ptrdiff_t(leading + 1));
                GrexTerm span(GrexTermKind::DotStarSpan);
                span.hadLineStart = hadLineStart;
                span.hadLineEnd = hadLineEnd;
                terms.push_back(span);
                m_pattern.clear(GrexPattern::ContainsLineStart);
                rewroteDotStar = true;
            }
        }
    }

    // Alternatives anchored at the line start can only match at the first
    // start position: every body alternative runs there once, and copies of
    // the unanchored ones serve the later positions.
    if (!rewroteDotStar && m_pattern.has(GrexPattern::ContainsLineStart)
        && !(m_pattern.flags & RegExpObject::MultiLine)) {
        // For ^a|b the body ends up as ^a, b, b, with the first two run once. For ^a alone the
        // copy is null and no later start is tried. Under MultiLine ^ also matches after a line
        // terminator, so this pass is skipped.
        GrexDisjunction* copy = cloneDisjunction(body, true);
        if (m_error != ErrorCode::NoError)
            return;
        // This must come before the copies are appended, or they would be marked as well and never
        // serve later positions.
        for (const auto& alternative : body.alternatives)
            alternative->runsOnce = true;
        if (copy) {
            for (auto& alternative : copy->alternatives) {
                // The alternative was built with the copy as its parent and now belongs to the
                // body.
                alternative->parent = &body;
                body.alternatives.push_back(std::move(alternative));
            }
            // The emptied copy stays in the pattern's list, so the moved-from null pointers are
            // cleared out of it.
            copy->alternatives.clear();
        }
    }
    checkBudget();
}

ErrorCode GrexPatternConstructor::layout()
{
    uint32_t frame = 0;
    return computeDisjunctionLayout(*m_pattern.body, 0, 0, frame);
}

// All alternatives start at the same frame slot, as only one is in use at a time, and the largest
// end counts. Nested in a group and given frame 2, a*|b*c* takes slot 2 for the choice; a* then
// ends at 5 and b*c* at 7, so frameAfter is 7.
ErrorCode GrexPatternConstructor::computeDisjunctionLayout(GrexDisjunction& disjunction, uint32_t frame,
    uint32_t position, uint32_t& frameAfter)
{
    if (stackExhausted())
        return ErrorCode::TooManyNestedDisjunctions;
    if (&disjunction != m_pattern.body && disjunction.alternatives.size() >= 2)
        frame++;
    if (disjunction.alternatives.empty()) {
        disjunction.fixedLength = true;
        // With nothing to choose there can be no match, which the saturated length expresses.
        disjunction.minimumLength = saturatedLength;
        disjunction.frameSize = frame;
        frameAfter = frame;
        return ErrorCode::NoError;
    }
    uint32_t minimum = saturatedLength;
    uint32_t largestFrame = 0;
    bool fixedLength = true;
    for (const auto& alternative : disjunction.alternatives) {
        uint32_t alternativeFrame = 0;
        ErrorCode error = computeAlternativeLayout(*alternative, frame, position, alternativeFrame);
        if (error != ErrorCode::NoError)
            return error;
        minimum = std::min(minimum, alternative->minimumLength);
        largestFrame = std::max(largestFrame, alternativeFrame);
        // This tells that each alternative has a fixed length, not that the lengths agree: a|bc
        // stays fixed with minimum 1.
        fixedLength = fixedLength && alternative->fixedLength;
        if (alternative->minimumLength & 0x80000000)
            m_pattern.set(GrexPattern::HasOverlongAlternative);
    }
    disjunction.fixedLength = fixedLength;
    disjunction.minimumLength = minimum;
    disjunction.frameSize = largestFrame;
    frameAfter = largestFrame;
    return ErrorCode::NoError;
}

// `position` advances only by what terms must consume, so it is a lower bound wherever a variable
// term came before. In ab*c, a is at 0, b* at 1 with two slots, c also at 1, and the minimum
// length is 2.
ErrorCode GrexPatternConstructor::computeAlternativeLayout(GrexAlternative& alternative, uint32_t frame,
    uint32_t start, uint32_t& frameAfter)
{
    bool unicode = isUnicode();
    bool saturated = false;
    uint32_t position = start;
    alternative.fixedLength = true;
    for (GrexTerm& term : alternative.terms) {
        switch (term.kind) {
        case GrexTermKind::LineStartAssertion:
        case GrexTermKind::LineEndAssertion:
        case GrexTermKind::WordBoundaryAssertion:
            term.inputPosition = position;
            break;
        case GrexTermKind::ForwardReference:
            break;
        case GrexTermKind::BackReference:
            term.inputPosition = position;
            term.frameLocation = frame;
            frame += 3;
            // How much a back reference reads is known only while matching, so it adds nothing to
            // the position.
            alternative.fixedLength = false;
            break;
        case GrexTermKind::PatternCharacter:
            term.inputPosition = position;
            if (term.quantifier != QuantifierKind::Fixed) {
                term.frameLocation = frame;
                frame += 2;
                alternative.fixedLength = false;
            } else {
                // A character beyond U+FFFF is a surrogate pair in unicode mode: three of them
                // advance the position by 6.
                uint64_t units = unicode && term.character > 0xFFFF ? 2 : 1;
                position = saturatingAdd(position, units * term.maxCount, saturated);
            }
            break;
        case GrexTermKind::CharacterClass: {
            term.inputPosition = position;
            if (term.quantifier != QuantifierKind::Fixed) {
                term.frameLocation = frame;
                frame += 2;
                alternative.fixedLength = false;
                break;
            }
            if (!unicode) {
                position = saturatingAdd(position, term.maxCount, saturated);
                break;
            }
            // In unicode mode even a fixed count takes slots, since members may differ in width.
            term.frameLocation = frame;
            frame += 2;
            uint8_t widths = term.characterClass->widths;
            if (!term.inverted && widths == HasNonBmp) {
                position = saturatingAdd(position, uint64_t(2) * term.maxCount, saturated);
            } else {
                position = saturatingAdd(position, term.maxCount, saturated);
                if (term.inverted || widths != HasBmp)
                    alternative.fixedLength = false;
            }
            break;
        }
        case GrexTermKind::Group: {
            term.frameLocation = frame;
            alternative.fixedLength = false;
            ErrorCode error;
            // A group matched at most once records the position after its contents if it is
            // required: in (?:ab)c the group and c are both at 2. The nested layout must run
            // first, as it sets the minimumLength added here.
            if (term.maxCount == 1 && !term.isRemainder) {
                error = computeDisjunctionLayout(*term.disjunction, frame + 2, position, frame);
                if (term.quantifier == QuantifierKind::Fixed)
                    position = saturatingAdd(position, term.disjunction->minimumLength, saturated);
                term.inputPosition = position;
            } else {
                // A repeated group records the position before it and adds nothing to the minimum,
                // even for a fixed count such as (?:ab){3}.
                term.inputPosition = position;
                error = computeDisjunctionLayout(*term.disjunction, frame + (term.isTail ? 1 : 4), position, frame);
            }
            if (error != ErrorCode::NoError)
                return error;
            break;
        }
        case GrexTermKind::Lookaround: {
            term.inputPosition = position;
            term.frameLocation = frame;
            // A lookahead's contents continue from the current position, while a lookbehind counts
            // from an origin of its own. Neither moves `position`, as nothing is consumed.
            ErrorCode error
                = computeDisjunctionLayout(*term.disjunction, frame + 1, term.backward ? 0 : position, frame);
            if (error != ErrorCode::NoError)
                return error;
            break;
        }
        case GrexTermKind::DotStarSpan:
            term.inputPosition = start;
            // One slot for the whole pattern is enough: the rewrite that makes a span needs a sole
            // body alternative and adds just one.
            m_pattern.startPositionSlot = frame;
            m_pattern.set(GrexPattern::SavesStartPosition);
            frame += 1;
            alternative.fixedLength = false;
            break;
        }
    }
    // Positions carry on from the enclosing alternative, so the start is taken off: in a(bc) the
    // inner one runs from 1 to 3 and has length 2. After saturation that subtraction would give an
    // ordinary-looking length, hence the flag.
    alternative.minimumLength = saturated ? saturatedLength : position - start;
    frameAfter = frame;
    return ErrorCode::NoError;
}

} // namespace Grex
} // namespace RUZ
