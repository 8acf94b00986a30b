/*
 * Prints compiled terms as text by switching on their kind. dumpCompiledPattern() writes a heading
 * for the body and for each block and hands their lists to dumpCompiledDisjunction(), which
 * numbers the terms and has dumpCompiledTerm() describe them. A term's line is built in a fixed
 * order: what it matches or where it jumps, then counts, position and frame slot, then flags.
 * Which operand fields are read depends on the kind, since kinds store different things in the
 * same words.
 */
#include "grex/GrexByteCodeDump.h"

#include "grex/GrexCompiledPattern.h"
#include "grex/GrexPattern.h"
#include "grex/GrexPatternDump.h"

#include <cstdio>

namespace RUZ {
namespace Grex {

namespace {

// Indexed by the kind's value, so the names must stand in the order of CompiledTermKind. A name
// too few would leave a null pointer at the end, from which no std::string can be built.
const char* const kindNames[compiledTermKindCount] = {
    "TopAlternativeOpen", "TopAlternativeNext", "TopAlternativeClose", "AlternativeOpen", "AlternativeNext",
    "AlternativeClose", "BlockOpen", "BlockClose", "AssertLineStart", "AssertLineEnd", "AssertWordBoundary",
    "CharacterOnce", "CharacterFixed", "CharacterGreedy", "CharacterLazy", "CasePairOnce", "CasePairFixed",
    "CasePairGreedy", "CasePairLazy", "ClassMatch", "BackReferenceMatch", "RepeatedGroup", "OnceGroupOpen",
    "OnceGroupClose", "TailGroupOpen", "TailGroupClose", "LookaroundOpen", "LookaroundClose", "AdvanceInput",
    "RetreatInput", "RequireInputBehind", "DotStarSpanExpand",
};

std::string codePointLabel(uint32_t c)
{
    // Space is spelled U+0020 because spaces separate the fields of a line. The longest label, U+
    // with eight hex digits, fits the 16 bytes below.
    if (c > 0x20 && c < 0x7F)
        return std::string(1, char(c));
    char text[16];
    snprintf(text, sizeof text, "U+%04X", c);
    return text;
}

std::string number(uint64_t value)
{
    return std::to_string(value);
}

// Two to five gives {2,5}, zero or more {0,}, and a lazy one to three {1,3}?.
std::string countText(const CompiledTerm& term)
{
    std::string text = "{" + number(term.minCount) + ",";
    if (term.maxCount != unboundedCount)
        text += number(term.maxCount);
    text += "}";
    if (QuantifierKind(term.quantifier) == QuantifierKind::Lazy)
        text += "?";
    return text;
}

} // namespace

std::string dumpCompiledTerm(const CompiledPattern& pattern, const CompiledTerm& term)
{
    std::string text = kindNames[unsigned(term.kind)];
    auto add = [&text](const std::string& part) { text += " " + part; };
    auto position = [&]() { add("@" + number(term.inputPosition)); };
    auto frame = [&]() { add("/" + number(term.frameLocation)); };
    // Exactly once is the plain case and prints nothing.
    auto groupCounts = [&]() {
        if (term.minCount != 1 || term.maxCount != 1 || QuantifierKind(term.quantifier) != QuantifierKind::Fixed)
            add(countText(term));
    };
    switch (term.kind) {
    case CompiledTermKind::TopAlternativeOpen:
    case CompiledTermKind::AlternativeOpen:
        add("next=" + std::to_string(term.next()));
        break;
    case CompiledTermKind::TopAlternativeNext:
    case CompiledTermKind::AlternativeNext:
        // The jumps are signed: in a chain of several alternatives the last `next` is negative and
        // leads back to the first, so number(), which takes an unsigned value, would print it
        // wrong.
        add("next=" + std::to_string(term.next()));
        add("end=" + std::to_string(term.end()));
        break;
    case CompiledTermKind::AssertLineStart:
    case CompiledTermKind::AssertLineEnd:
    case CompiledTermKind::AssertWordBoundary:
        position();
        break;
    case CompiledTermKind::CharacterOnce:
    case CompiledTermKind::CharacterFixed:
    case CompiledTermKind::CharacterGreedy:
    case CompiledTermKind::CharacterLazy:
        add(codePointLabel(term.character()));
        break;
    case CompiledTermKind::CasePairOnce:
    case CompiledTermKind::CasePairFixed:
    case CompiledTermKind::CasePairGreedy:
    case CompiledTermKind::CasePairLazy:
        add(codePointLabel(term.lower()) + "," + codePointLabel(term.upper()));
        break;
    case CompiledTermKind::ClassMatch:
        add(std::string(term.inverted() ? "[^" : "[") + dumpClassMembers(*term.operand.characterClass) + "]");
        break;
    case CompiledTermKind::BackReferenceMatch:
        add("\\" + number(term.groupNumber()));
        break;
    case CompiledTermKind::RepeatedGroup:
    case CompiledTermKind::OnceGroupOpen:
    case CompiledTermKind::OnceGroupClose:
    case CompiledTermKind::TailGroupOpen:
    case CompiledTermKind::TailGroupClose:
        add(term.capturing() ? "#" + number(term.groupNumber()) : "?:");
        break;
    case CompiledTermKind::LookaroundOpen:
        add(term.backward() ? (term.inverted() ? "?<!" : "?<=") : (term.inverted() ? "?!" : "?="));
        break;
    case CompiledTermKind::LookaroundClose:
        // The close term carries the first and last group numbers of the lookaround.
        add("groups=" + number(term.groupNumber()) + ".." + number(term.lastGroupNumber()));
        break;
    case CompiledTermKind::AdvanceInput:
    case CompiledTermKind::RetreatInput:
    case CompiledTermKind::RequireInputBehind:
        add(number(term.inputCount()));
        break;
    case CompiledTermKind::DotStarSpanExpand:
        if (term.spanAnchors() & SpanHadLineStart)
            add("hadLineStart");
        if (term.spanAnchors() & SpanHadLineEnd)
            add("hadLineEnd");
        break;
    default:
        break;
    }
    switch (term.kind) {
    case CompiledTermKind::CharacterFixed:
    case CompiledTermKind::CasePairFixed:
        add("x" + number(term.maxCount));
        position();
        break;
    case CompiledTermKind::CharacterOnce:
    case CompiledTermKind::CasePairOnce:
    case CompiledTermKind::BackReferenceMatch:
        if (term.kind == CompiledTermKind::BackReferenceMatch)
            groupCounts();
        position();
        break;
    case CompiledTermKind::CharacterGreedy:
    case CompiledTermKind::CharacterLazy:
    case CompiledTermKind::CasePairGreedy:
    case CompiledTermKind::CasePairLazy:
        add(countText(term));
        position();
        frame();
        break;
    case CompiledTermKind::ClassMatch:
        // The compiler stores minCount 1 for a class with a fixed count, so one taken exactly
        // three times shows {1,3}, while up to three greedily shows {0,3}.
        groupCounts();
        position();
        break;
    case CompiledTermKind::RepeatedGroup: {
        groupCounts();
        position();
        frame();
        // The index found here is the number in the block's heading in dumpCompiledPattern().
        for (size_t i = 0; i < pattern.groupBlocks.size(); i++) {
            if (pattern.groupBlocks[i].get() == term.block())
                add("block=" + number(i));
        }
        break;
    }
    case CompiledTermKind::OnceGroupOpen:
    case CompiledTermKind::OnceGroupClose:
    case CompiledTermKind::TailGroupOpen:
    case CompiledTermKind::TailGroupClose:
    case CompiledTermKind::LookaroundOpen:
    case CompiledTermKind::LookaroundClose:
        groupCounts();
        // emitLookaround() sets no inputPosition on its pair, so none is shown.
        if (term.kind != CompiledTermKind::LookaroundOpen && term.kind != CompiledTermKind::LookaroundClose)
            position();
        frame();
        add("span=" + number(term.span()));
        break;
    case CompiledTermKind::AlternativeOpen:
    case CompiledTermKind::AlternativeNext:
    case CompiledTermKind::AlternativeClose:
        frame();
        break;
    default:
        break;
    }
    if ((term.kind == CompiledTermKind::TopAlternativeOpen || term.kind == CompiledTermKind::TopAlternativeNext)
        && term.runsOnce())
        add("runsOnce");
    if (term.kind == CompiledTermKind::AssertWordBoundary && term.inverted())
        add("inverted");
    // The direction of a lookaround already shows in its ?<= or ?<! mark.
    if (term.backward() && term.kind != CompiledTermKind::LookaroundOpen && term.kind != CompiledTermKind::LookaroundClose)
        add("backward");
    // The second operand word holds the name index in these kinds but the upper case form in a
    // case pair, so the kind is checked first. The range test relies on the four group kinds
    // standing together in the enum. Index 0 means no duplicate name.
    bool hasNameIndex = term.kind == CompiledTermKind::BackReferenceMatch || term.kind == CompiledTermKind::RepeatedGroup
        || (term.kind >= CompiledTermKind::OnceGroupOpen && term.kind <= CompiledTermKind::TailGroupClose);
    if (hasNameIndex && term.duplicateNameIndex())
        add("name=" + number(term.duplicateNameIndex()));
    return text;
}

std::string dumpCompiledDisjunction(const CompiledPattern& pattern, const CompiledDisjunction& disjunction)
{
    std::string text;
    // `next`, `end` and `span` are distances, so the printed index lets a reader follow them: term
    // 4 with next=3 leads to term 7.
    for (size_t i = 0; i < disjunction.terms.size(); i++)
        text += "  " + number(i) + " " + dumpCompiledTerm(pattern, disjunction.terms[i]) + "\n";
    return text;
}

std::string dumpCompiledPattern(const CompiledPattern& pattern)
{
    std::string text = "body groups=" + number(pattern.body->groupCount) + " frame=" + number(pattern.body->frameSize)
        + "\n" + dumpCompiledDisjunction(pattern, *pattern.body);
    // A block nested in another comes before it, because emitGroup() stores a block after
    // compiling its contents.
    for (size_t i = 0; i < pattern.groupBlocks.size(); i++) {
        const CompiledDisjunction& block = *pattern.groupBlocks[i];
        text += "block " + number(i) + " groups=" + number(block.groupCount) + " frame=" + number(block.frameSize)
            + "\n" + dumpCompiledDisjunction(pattern, block);
    }
    return text;
}

} // namespace Grex
} // namespace RUZ
