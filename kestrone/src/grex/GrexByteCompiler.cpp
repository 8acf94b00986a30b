/*
 * Flattens a parsed pattern into term lists for the interpreter. byteCompile() checks the native
 * stack, opens the body's chain and starts emitAlternatives(), which recurses through emitTerm(),
 * emitGroup() and emitLookaround() and appends to one shared list; groups that repeat as a unit
 * are cut out of it into blocks. `guaranteed` travels along as the count of units already checked,
 * and terms store their place as a distance back from it. Alternatives are linked by relative
 * offsets as they are emitted, and closing the chain gives it its final links. Errors return as
 * nonzero words that each caller passes up.
 */
#include "grex/GrexByteCompiler.h"

#include "grex/GrexCompiledPattern.h"
#include "grex/GrexPattern.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/RegExpObject.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <memory>
#include <vector>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// The recursive steps keep this much native stack above the engine's limit.
constexpr size_t compilerStackReserve = 0x20000;

// An emitter error: low byte 1, second byte the error code.
constexpr uint32_t errorWord(ErrorCode code)
{
    return 1 | uint32_t(code) << 8;
}

// Guaranteed counts saturate: an alternative that needs more code units than
// any subject can hold keeps a count that no subject reaches, so it compiles
// and never matches.
uint32_t saturatingAdd(uint32_t a, uint32_t b)
{
    uint64_t sum = uint64_t(a) + b;
    return sum > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(sum);
}

bool stackAtOrBelow(size_t limit)
{
    // The address of a local stands in for the stack pointer, on a stack that grows towards lower
    // addresses.
    volatile char probe = 0;
    return reinterpret_cast<size_t>(&probe) <= limit;
}

uint8_t directionBit(Direction direction)
{
    return direction == Direction::Backward ? TermBackward : 0;
}

// The two case forms of a case-insensitive character, or false when it has
// none. ASCII letters pair by arithmetic (never through the process locale);
// above U+007F ICU answers, for characters it does not call alphabetic.
bool caseForms(uint32_t c, uint32_t& lower, uint32_t& upper)
{
    using RuntimeICUBinder::ICU;
    using RuntimeICUBinder::UChar32;
    using RuntimeICUBinder::UProperty;
    if (c <= 0x7F) {
        lower = c >= 'A' && c <= 'Z' ? c + 0x20 : c;
        upper = c >= 'a' && c <= 'z' ? c - 0x20 : c;
    } else {
        if (RuntimeICUBinder::call<ICU::u_getIntPropertyValue>(UChar32(c), UProperty(0)))
            return false;
        lower = uint32_t(RuntimeICUBinder::call<ICU::u_tolower>(UChar32(c)));
        upper = uint32_t(RuntimeICUBinder::call<ICU::u_toupper>(UChar32(c)));
    }
    return lower != upper;
}

// Nested groups write into the same list, so positions are kept as indexes and links as distances,
// which stay right when the list grows or a run of terms is copied out.
class TermEmitter {
public:
    TermEmitter(GrexPattern& pattern, size_t stackLimit)
        : m_pattern(pattern)
        , m_stackLimit(stackLimit)
        , current(std::make_unique<CompiledDisjunction>())
    {
    }

    uint32_t emitAlternatives(const GrexDisjunction&, uint32_t guaranteed, uint32_t groupGuaranteed, Direction);
    void closeTopChain();

private:
    GrexPattern& m_pattern;
    size_t m_stackLimit;

public:
    std::unique_ptr<CompiledDisjunction> current;
    // Index of the chain term whose alternative is being emitted. emitChain() saves and restores
    // it around a nested group.
    uint32_t currentAlternative = 0;
    std::vector<std::unique_ptr<CompiledDisjunction>> groupBlocks;

private:
    std::vector<CompiledTerm>& terms() { return current->terms; }
    uint32_t size() const { return uint32_t(current->terms.size()); }
    // The reference is good only until the next append, which may move the terms. Code that
    // returns to a term later looks it up by index.
    CompiledTerm& append(CompiledTermKind kind)
    {
        current->terms.emplace_back(kind);
        return current->terms.back();
    }
    uint32_t emitTerm(const GrexTerm&, uint32_t& guaranteed, Direction);
    void emitCharacter(const GrexTerm&, uint32_t offset, Direction);
    uint32_t emitGroup(const GrexTerm&, uint32_t guaranteed, uint32_t offset, Direction);
    uint32_t emitLookaround(const GrexTerm&, uint32_t& guaranteed);
    uint32_t emitChain(const GrexDisjunction&, uint32_t openIndex, uint32_t alternativeSlot, uint32_t guaranteed,
        uint32_t groupGuaranteed, Direction);
    void closeChain(uint32_t first);
    static constexpr uint32_t noChain = UINT32_MAX;
    void markLead(uint32_t advanced, uint32_t previousChain);
    uint32_t duplicateNameIndexOf(uint32_t groupNumber) const
    {
        if (!m_pattern.duplicateNameCount || groupNumber >= m_pattern.duplicateNameOf.size())
            return 0;
        return m_pattern.duplicateNameOf[groupNumber];
    }
};

// `guaranteed` is what the enclosing code has checked, and `groupGuaranteed` the part of it that
// belongs to this disjunction. Each alternative counts on from the same start in its own
// `running`, adding what it needs beyond that part.
uint32_t TermEmitter::emitAlternatives(const GrexDisjunction& disjunction, uint32_t guaranteed,
    uint32_t groupGuaranteed, Direction direction)
{
    if (stackAtOrBelow(m_stackLimit))
        return errorWord(ErrorCode::TooManyNestedDisjunctions);
    bool isBody = &disjunction == m_pattern.body;
    uint32_t previousChain = noChain;
    for (size_t i = 0; i < disjunction.alternatives.size(); i++) {
        const GrexAlternative& alternative = *disjunction.alternatives[i];
        if (i) {
            previousChain = currentAlternative;
            // size() is the index the new chain term is about to get, so the link is written
            // before the append: from term 4 with 9 terms in the list, `next` is 5.
            terms()[currentAlternative].operand.chain.next = int32_t(size() - currentAlternative);
            CompiledTerm& next = append(isBody ? CompiledTermKind::TopAlternativeNext : CompiledTermKind::AlternativeNext);
            if (isBody)
                next.operand2.value = alternative.runsOnce;
            currentAlternative = size() - 1;
        }
        uint32_t minimum = alternative.minimumLength;
        uint32_t count = 0;
        uint32_t running = guaranteed;
        if (direction == Direction::Forward) {
            // With a minimum of 5 and 2 units already checked for the group, AdvanceInput takes
            // the remaining 3 and `running` rises by 3. Nothing is emitted when the minimum is
            // covered.
            count = minimum > groupGuaranteed ? minimum - groupGuaranteed : 0;
            if (count) {
                append(CompiledTermKind::AdvanceInput).operand.words.first = count;
                running = saturatingAdd(guaranteed, count);
            }
        } else {
            if (minimum > groupGuaranteed) {
                append(CompiledTermKind::RequireInputBehind).operand.words.first = minimum;
                count = minimum - groupGuaranteed;
            } else if (minimum > disjunction.minimumLength) {
                append(CompiledTermKind::RequireInputBehind).operand.words.first = guaranteed;
                count = minimum - disjunction.minimumLength;
            }
            running = saturatingAdd(guaranteed, count);
        }
        size_t termCount = alternative.terms.size();
        for (size_t j = 0; j < termCount; j++) {
            // A lookbehind is matched from right to left, so its terms are emitted last to first.
            const GrexTerm& term = alternative.terms[direction == Direction::Forward ? j : termCount - 1 - j];
            if (uint32_t error = emitTerm(term, running, direction))
                return error;
        }
        if (direction == Direction::Backward && count)
            append(CompiledTermKind::RetreatInput).operand.words.first = count;
        else if (direction == Direction::Forward && !isBody)
            markLead(count, previousChain);
    }
    return 0;
}

// An alternative of a group whose first term reads one unit at a known
// place (a character, a case pair or a class, taken once or a fixed number
// of times, with at most one unit per character): its chain term records
// the term and the place, so the interpreter tests that unit before it
// enters the alternative.
void TermEmitter::markLead(uint32_t advanced, uint32_t previousChain)
{
    // The lead stands right behind the chain term, or one further when an AdvanceInput comes
    // between. An empty alternative has none, which the size test catches.
    uint32_t first = currentAlternative + 1;
    if (advanced)
        first++;
    if (first >= size())
        return;
    const CompiledTerm& lead = terms()[first];
    if (lead.backward())
        return;
    switch (lead.kind) {
    case CompiledTermKind::CharacterOnce:
    case CompiledTermKind::CharacterFixed:
        // Such a character takes two units and would not fit a 16-bit half of the packed pair.
        if (lead.character() > 0xFFFF)
            return;
        break;
    case CompiledTermKind::CasePairOnce:
    case CompiledTermKind::CasePairFixed:
        if (lead.lower() > 0xFFFF || lead.upper() > 0xFFFF)
            return;
        break;
    case CompiledTermKind::ClassMatch:
        // A greedy or lazy class may take nothing, so its unit cannot decide whether the
        // alternative matches.
        if (QuantifierKind(lead.quantifier) != QuantifierKind::Fixed || !lead.maxCount)
            return;
        break;
    default:
        return;
    }
    // The place counts from where the input stands on entering the alternative: 3 advanced and
    // position 3 give 0, while nothing advanced and position 2 give -2, a unit already checked
    // outside the group. 64 bits keep the subtraction from wrapping.
    int64_t offset = int64_t(advanced) - int64_t(lead.inputPosition);
    if (offset < INT32_MIN || offset > INT32_MAX)
        return;
    CompiledTerm& chain = terms()[currentAlternative];
    // The chain term lends its position and count fields to the lead; minCount holds the bits of
    // the signed offset, so -2 is stored as 0xFFFFFFFE.
    chain.inputPosition = first - currentAlternative;
    chain.minCount = uint32_t(int32_t(offset));
    if (lead.kind != CompiledTermKind::ClassMatch) {
        bool pair = lead.kind == CompiledTermKind::CasePairOnce || lead.kind == CompiledTermKind::CasePairFixed;
        chain.quantifier = CompiledTerm::LeadUnitsPacked;
        // The lower form goes in the low half: a and A give 0x00410061, and a character without a
        // pair is stored twice, x as 0x00780078.
        chain.maxCount = pair ? lead.lower() | lead.upper() << 16 : lead.character() | lead.character() << 16;
        if (previousChain != noChain) {
            const CompiledTerm& previous = terms()[previousChain];
            // Equal units at an equal place give the same answer as in the alternative before, as
            // with foo|fob. A class lead packs no units, so it is not compared.
            if (previous.leadUnitsPacked() && previous.leadUnits() == chain.leadUnits()
                && previous.leadOffset() == chain.leadOffset())
                chain.quantifier |= CompiledTerm::LeadSameAsBefore;
        }
    }
}

uint32_t TermEmitter::emitTerm(const GrexTerm& term, uint32_t& guaranteed, Direction direction)
{
    // The distance from the term's place to the end of the checked input: place 1 with 3 units
    // checked gives 2. A term beyond the checked input gets 0 instead of a wrapped value.
    uint32_t offset = guaranteed >= term.inputPosition ? guaranteed - term.inputPosition : 0;
    switch (term.kind) {
    case GrexTermKind::LineStartAssertion:
        append(CompiledTermKind::AssertLineStart).inputPosition = offset;
        return 0;
    case GrexTermKind::LineEndAssertion:
        append(CompiledTermKind::AssertLineEnd).inputPosition = offset;
        return 0;
    case GrexTermKind::WordBoundaryAssertion: {
        CompiledTerm& compiled = append(CompiledTermKind::AssertWordBoundary);
        compiled.flags = (term.inverted ? TermInverted : 0) | directionBit(direction);
        compiled.inputPosition = offset;
        return 0;
    }
    case GrexTermKind::PatternCharacter:
        emitCharacter(term, offset, direction);
        return 0;
    case GrexTermKind::CharacterClass: {
        CompiledTerm& compiled = append(CompiledTermKind::ClassMatch);
        compiled.operand.characterClass = term.characterClass;
        compiled.flags = (term.inverted ? TermInverted : 0) | directionBit(direction);
        compiled.quantifier = uint8_t(term.quantifier);
        compiled.maxCount = term.maxCount;
        compiled.minCount = term.quantifier == QuantifierKind::Fixed ? 1 : 0;
        compiled.frameLocation = term.frameLocation;
        compiled.inputPosition = offset;
        return 0;
    }
    case GrexTermKind::BackReference: {
        CompiledTerm& compiled = append(CompiledTermKind::BackReferenceMatch);
        compiled.operand.words = { term.groupNumber, duplicateNameIndexOf(term.groupNumber) };
        compiled.flags = directionBit(direction);
        compiled.quantifier = uint8_t(term.quantifier);
        compiled.maxCount = term.maxCount;
        compiled.minCount = 1;
        compiled.frameLocation = term.frameLocation;
        compiled.inputPosition = offset;
        return 0;
    }
    // Emits no term, so such a reference matches the empty string.
    case GrexTermKind::ForwardReference:
        return 0;
    case GrexTermKind::Group:
        return emitGroup(term, guaranteed, offset, direction);
    case GrexTermKind::Lookaround:
        return emitLookaround(term, guaranteed);
    case GrexTermKind::DotStarSpan: {
        CompiledTerm& compiled = append(CompiledTermKind::DotStarSpanExpand);
        compiled.operand.words.first = (term.hadLineStart ? SpanHadLineStart : 0) | (term.hadLineEnd ? SpanHadLineEnd : 0);
        return 0;
    }
    }
    return 0;
}

void TermEmitter::emitCharacter(const GrexTerm& term, uint32_t offset, Direction direction)
{
    uint32_t lower = 0;
    uint32_t upper = 0;
    bool pair = (m_pattern.flags & RegExpObject::IgnoreCase) && caseForms(term.character, lower, upper);
    CompiledTermKind kind;
    uint32_t minimum = 0;
    // Greedy and lazy characters get minimum 0 and the term's own minCount is not read, so a
    // required part has to arrive as a separate fixed term.
    switch (term.quantifier) {
    case QuantifierKind::Fixed:
        kind = term.maxCount == 1 ? (pair ? CompiledTermKind::CasePairOnce : CompiledTermKind::CharacterOnce)
                                  : (pair ? CompiledTermKind::CasePairFixed : CompiledTermKind::CharacterFixed);
        minimum = term.maxCount;
        break;
    case QuantifierKind::Greedy:
        kind = pair ? CompiledTermKind::CasePairGreedy : CompiledTermKind::CharacterGreedy;
        break;
    default:
        kind = pair ? CompiledTermKind::CasePairLazy : CompiledTermKind::CharacterLazy;
        break;
    }
    CompiledTerm& compiled = append(kind);
    if (pair)
        compiled.operand.words = { lower, upper };
    else
        compiled.operand.words.first = term.character;
    compiled.quantifier = uint8_t(term.quantifier);
    compiled.minCount = minimum;
    compiled.maxCount = term.maxCount;
    compiled.frameLocation = term.frameLocation;
    compiled.inputPosition = offset;
    compiled.flags = directionBit(direction);
}

// The caller has just appended its open term at `openIndex`, so the chain starts right behind it,
// where closeChain() looks. currentAlternative is put back before the error test, since the
// enclosing alternative still needs it to link its successor.
uint32_t TermEmitter::emitChain(const GrexDisjunction& disjunction, uint32_t openIndex, uint32_t alternativeSlot,
    uint32_t guaranteed, uint32_t groupGuaranteed, Direction direction)
{
    append(CompiledTermKind::AlternativeOpen).frameLocation = alternativeSlot;
    uint32_t savedAlternative = currentAlternative;
    currentAlternative = size() - 1;
    uint32_t error = emitAlternatives(disjunction, guaranteed, groupGuaranteed, direction);
    currentAlternative = savedAlternative;
    if (error)
        return error;
    closeChain(openIndex + 1);
    return 0;
}

// Picks one of three layouts: an open and close pair for a group taken at most once, a tail pair,
// or a block run by one RepeatedGroup term. The pairs stay in the enclosing list; a block has its
// own list and frame.
uint32_t TermEmitter::emitGroup(const GrexTerm& term, uint32_t guaranteed, uint32_t offset, Direction direction)
{
    const GrexDisjunction& disjunction = *term.disjunction;
    uint32_t duplicateIndex = term.capturing ? duplicateNameIndexOf(term.groupNumber) : 0;
    auto finishPair = [&](uint32_t openIndex, uint32_t closeIndex) {
        // Both ends get the same span, so either can find the other: open at 4 and close at 9
        // store 5.
        for (uint32_t index : { openIndex, closeIndex }) {
            CompiledTerm& compiled = terms()[index];
            compiled.operand.words.second = duplicateIndex;
            compiled.operand2.value = closeIndex - openIndex;
            compiled.quantifier = uint8_t(term.quantifier);
            compiled.minCount = term.minCount;
            compiled.maxCount = term.maxCount;
        }
    };
    uint8_t groupFlags = (term.capturing ? TermCapturing : 0) | directionBit(direction);

    if (term.maxCount == 1 && !term.isRemainder) {
        bool fixed = term.quantifier == QuantifierKind::Fixed;
        // A fixed group has to match, so its minimum is already in the enclosing check. An
        // optional one may be skipped and is not counted there, so its alternatives check their
        // whole length.
        uint32_t groupGuaranteed = fixed ? disjunction.minimumLength : 0;
        uint32_t slot = fixed ? term.frameLocation : term.frameLocation + 2;
        uint32_t openIndex = size();
        CompiledTerm& open = append(CompiledTermKind::OnceGroupOpen);
        open.operand.words.first = term.groupNumber;
        open.flags = groupFlags;
        open.frameLocation = term.frameLocation;
        // The open term stands before the group's guaranteed units and the close term after them:
        // with a minimum of 2 and offset 1 they lie 3 and 1 back.
        open.inputPosition = saturatingAdd(groupGuaranteed, offset);
        if (uint32_t error = emitChain(disjunction, openIndex, slot, guaranteed, groupGuaranteed, direction))
            return error;
        CompiledTerm& close = append(CompiledTermKind::OnceGroupClose);
        close.operand.words.first = term.groupNumber;
        close.flags = groupFlags;
        close.frameLocation = term.frameLocation;
        close.inputPosition = offset;
        uint32_t closeIndex = size() - 1;
        // Read backward, the group is entered at its right end, so the two places change roles.
        if (direction == Direction::Backward)
            std::swap(terms()[openIndex].inputPosition, terms()[closeIndex].inputPosition);
        finishPair(openIndex, closeIndex);
        return 0;
    }

    if (term.isTail) {
        uint32_t openIndex = size();
        CompiledTerm& open = append(CompiledTermKind::TailGroupOpen);
        open.operand.words.first = term.groupNumber;
        open.flags = groupFlags;
        open.frameLocation = term.frameLocation;
        open.inputPosition = offset;
        if (uint32_t error = emitChain(disjunction, openIndex, term.frameLocation + 1, guaranteed, 0, direction))
            return error;
        CompiledTerm& close = append(CompiledTermKind::TailGroupClose);
        close.operand.words.first = term.groupNumber;
        close.flags = term.capturing ? TermCapturing : 0;
        close.frameLocation = term.frameLocation;
        close.inputPosition = direction == Direction::Backward ? 0 : offset;
        finishPair(openIndex, size() - 1);
        return 0;
    }

    // A group that repeats as a unit: compile it in place, then cut its terms
    // out into a block of their own.
    uint32_t openIndex = size();
    // A placeholder that keeps the chain at openIndex + 1 for emitChain(); it is dropped below.
    // The chain gets slot 0 because the block counts slots in a frame of its own.
    append(CompiledTermKind::OnceGroupOpen);
    if (uint32_t error = emitChain(disjunction, openIndex, 0, guaranteed, 0, direction))
        return error;
    auto block = std::make_unique<CompiledDisjunction>();
    block->groupCount = term.lastGroupNumber + 1 - term.groupNumber;
    block->frameSize = disjunction.frameSize;
    block->terms.reserve(size() - openIndex + 1);
    block->terms.emplace_back(CompiledTermKind::BlockOpen);
    // The copy works because links, spans and leads are distances within the run. The reserve is
    // exact: open at 4 and 10 terms in all leave 5, plus the two block ends.
    block->terms.insert(block->terms.end(), terms().begin() + openIndex + 1, terms().end());
    block->terms.emplace_back(CompiledTermKind::BlockClose);
    terms().resize(openIndex, CompiledTerm(CompiledTermKind::BlockOpen));
    CompiledTerm& repeated = append(CompiledTermKind::RepeatedGroup);
    repeated.operand.words = { term.groupNumber, duplicateIndex };
    // Moving the owner into groupBlocks below does not move the block, so this pointer stays
    // valid.
    repeated.operand2.block = block.get();
    repeated.flags = groupFlags;
    repeated.inputPosition = offset;
    repeated.quantifier = uint8_t(term.quantifier);
    repeated.minCount = term.minCount;
    repeated.maxCount = term.maxCount;
    repeated.frameLocation = term.frameLocation;
    groupBlocks.push_back(std::move(block));
    return 0;
}

uint32_t TermEmitter::emitLookaround(const GrexTerm& term, uint32_t& guaranteed)
{
    const GrexDisjunction& disjunction = *term.disjunction;
    uint32_t minimum = disjunction.minimumLength;
    uint32_t offset = guaranteed >= term.inputPosition ? guaranteed - term.inputPosition : 0;
    auto finishPair = [&](uint32_t openIndex, uint32_t closeIndex) {
        terms()[closeIndex].operand.words = { term.groupNumber, term.lastGroupNumber };
        for (uint32_t index : { openIndex, closeIndex }) {
            CompiledTerm& compiled = terms()[index];
            compiled.operand2.value = closeIndex - openIndex;
            compiled.quantifier = uint8_t(term.quantifier);
            compiled.maxCount = term.maxCount;
            compiled.frameLocation = term.frameLocation;
            compiled.flags = (term.inverted ? TermInverted : 0) | (term.backward ? TermBackward : 0);
        }
    };

    if (!term.backward) {
        uint32_t retreat = 0;
        uint32_t groupGuaranteed = offset;
        uint32_t inner = guaranteed;
        // The checked input may reach past what the lookahead needs. With 5 checked, the lookahead
        // at place 1 and a minimum of 1, the offset is 4: the input steps back 3, leaving 2
        // checked, 1 of them for the lookahead.
        if (offset > minimum) {
            retreat = offset - minimum;
            append(CompiledTermKind::RetreatInput).operand.words.first = retreat;
            inner = guaranteed - retreat;
            groupGuaranteed = minimum;
        }
        uint32_t openIndex = size();
        append(CompiledTermKind::LookaroundOpen).operand.words.first = term.groupNumber;
        if (uint32_t error
            = emitChain(disjunction, openIndex, term.frameLocation + 1, inner, groupGuaranteed, Direction::Forward))
            return error;
        append(CompiledTermKind::LookaroundClose);
        finishPair(openIndex, size() - 1);
        // Restores the position that the terms after the lookahead were placed against.
        if (retreat)
            append(CompiledTermKind::AdvanceInput).operand.words.first = retreat;
        return 0;
    }

    uint32_t behind = minimum ? saturatingAdd(offset, minimum) : offset;
    // This check fails the enclosing alternative when too little input lies behind. A negated
    // lookbehind succeeds in that case, so it must not be guarded this way.
    if (minimum && behind > guaranteed && !term.inverted)
        append(CompiledTermKind::RequireInputBehind).operand.words.first = behind;
    uint32_t openIndex = size();
    append(CompiledTermKind::LookaroundOpen).operand.words.first = term.groupNumber;
    if (uint32_t error = emitChain(disjunction, openIndex, term.frameLocation + 1, behind, behind, Direction::Backward))
        return error;
    append(CompiledTermKind::LookaroundClose);
    finishPair(openIndex, size() - 1);
    return 0;
}

void TermEmitter::closeChain(uint32_t first)
{
    std::vector<CompiledTerm>& list = terms();
    uint32_t slot = list[first].frameLocation;
    // A single alternative needs no chain term. Erasing it shifts the terms behind it together, so
    // the distances among them hold.
    if (!list[first].next()) {
        list.erase(list.begin() + first);
        return;
    }
    uint32_t count = size();
    uint32_t i = first;
    // `count` is the index the close term will get. For chain terms at 1, 5 and 9 with 12 in the
    // list, the ends become 7 and 3 and the last `next` becomes -8, back to the first. That link
    // is written after the walk because 0 is what stops it.
    while (list[i].next()) {
        i += uint32_t(list[i].next());
        list[i].operand.chain.end = int32_t(count - i);
        list[i].frameLocation = slot;
    }
    list[i].operand.chain.next = int32_t(first) - int32_t(i);
    append(CompiledTermKind::AlternativeClose).frameLocation = slot;
}

// Works like closeChain(), but keeps the opening term even for one alternative, whose `next` then
// stays 0; AnchoredLiterals::build() relies on that.
void TermEmitter::closeTopChain()
{
    std::vector<CompiledTerm>& list = terms();
    uint32_t count = size();
    uint32_t i = 0;
    while (list[i].next()) {
        i += uint32_t(list[i].next());
        list[i].operand.chain.end = int32_t(count - i);
        list[i].frameLocation = 0;
    }
    list[i].operand.chain.next = -int32_t(i);
    append(CompiledTermKind::TopAlternativeClose);
}

} // namespace

// Returns null and sets `error` when the native stack runs short. A `stackLimit` of 0 selects the
// current thread's limit.
CompiledPattern* byteCompile(GrexPattern& pattern, Kestrone::RegExpMemoryRegion* scratch, ErrorCode& error,
    size_t stackLimit)
{
    if (!stackLimit)
        stackLimit = Kestrone::ThreadLocal::stackLimit();
    // The stack grows down, so adding the reserve raises the limit and stops the recursion 128 KiB
    // early.
    stackLimit += compilerStackReserve;
    if (stackAtOrBelow(stackLimit)) {
        error = ErrorCode::TooManyNestedDisjunctions;
        return nullptr;
    }
    TermEmitter emitter(pattern, stackLimit);
    emitter.current->groupCount = pattern.groupCount;
    emitter.current->frameSize = pattern.body->frameSize;
    const GrexDisjunction& body = *pattern.body;
    CompiledTerm open(CompiledTermKind::TopAlternativeOpen);
    // The first alternative has no TopAlternativeNext, so the opening term carries its runsOnce.
    // It must be at index 0 before emitAlternatives() runs, which links from currentAlternative.
    open.operand2.value = !body.alternatives.empty() && body.alternatives[0]->runsOnce;
    emitter.current->terms.push_back(open);
    emitter.currentAlternative = 0;
    if (uint32_t word = emitter.emitAlternatives(body, 0, 0, Direction::Forward)) {
        error = ErrorCode(word >> 8);
        return nullptr;
    }
    emitter.closeTopChain();
    // Groups, counting the whole match as group 0, take two slots each, and the duplicate names
    // follow: 2 groups and 1 such name give base 6 and size 7.
    uint32_t duplicateSlotBase = (pattern.groupCount + 1) * 2;
    uint32_t outputSize = duplicateSlotBase + pattern.duplicateNameCount;
    return CompiledPattern::create(std::move(emitter.current), emitter.groupBlocks, pattern, scratch,
        duplicateSlotBase, outputSize);
}

} // namespace Grex
} // namespace RUZ
