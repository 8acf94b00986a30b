/*
 * Renders a built pattern as text without changing it. The dumper class recurses from disjunction
 * to alternative to term, and from a group or lookaround term into its own disjunction. When
 * layout is asked for, it adds lengths, input positions and frame slots, which have a meaning only
 * once the layout pass has run. Free functions print class members and group names, and
 * dumpPattern puts the pieces together, one body alternative or class to a line.
 */
#include "grex/GrexPatternDump.h"

#include "grex/GrexPattern.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/String.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace RUZ {
namespace Grex {

namespace {

// Without prefix or padding. A 32-bit value has at most 8 digits, so 16 bytes are enough.
std::string hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof(text), "%" PRIX32, value);
    return text;
}

// Visible ASCII is printed as it is, except the brackets and the bar, which the dump uses for its
// own structure. A space becomes U+0020 and an opening parenthesis U+0028; larger values take as
// many digits as they need, as in U+1F600.
std::string codePointText(uint32_t c)
{
    if (c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '|' && c != '[' && c != ']')
        return std::string(1, char(c));
    char text[16];
    snprintf(text, sizeof(text), "U+%04" PRIX32, c);
    return text;
}

// Brings the four member lists into one, ordered by first code point, with a single as a run whose
// ends are equal. Neighbouring runs are not joined, so the singles a and b stay two entries.
std::vector<ClassRange> runsOf(const GrexCharacterClass& characterClass)
{
    std::vector<ClassRange> runs;
    for (uint32_t c : characterClass.asciiSingles)
        runs.push_back({ c, c });
    runs.insert(runs.end(), characterClass.asciiRanges.begin(), characterClass.asciiRanges.end());
    for (uint32_t c : characterClass.nonAsciiSingles)
        runs.push_back({ c, c });
    runs.insert(runs.end(), characterClass.nonAsciiRanges.begin(), characterClass.nonAsciiRanges.end());
    std::stable_sort(runs.begin(), runs.end(), [](const ClassRange& a, const ClassRange& b) { return a.first < b.first; });
    return runs;
}

// Exactly one repetition prints nothing. Fixed 3 gives {3}, greedy zero or more gives {0,} and
// lazy two to five gives {2,5}?.
std::string quantifierText(const GrexTerm& term)
{
    switch (term.quantifier) {
    case QuantifierKind::Fixed:
        return term.minCount == 1 ? std::string() : "{" + std::to_string(term.minCount) + "}";
    case QuantifierKind::Greedy:
    case QuantifierKind::Lazy: {
        std::string text = "{" + std::to_string(term.minCount) + ","
            + (term.maxCount == unboundedCount ? std::string() : std::to_string(term.maxCount)) + "}";
        return term.quantifier == QuantifierKind::Lazy ? text + "?" : text;
    }
    }
    return std::string();
}

} // namespace

// Reads the pattern's cache slots without creating classes.
class GrexPatternDumper {
public:
    // The pattern is held by reference and must outlive the dumper.
    GrexPatternDumper(const GrexPattern& pattern, bool layout)
        : m_pattern(pattern)
        , m_layout(layout)
    {
    }

    std::string disjunction(const GrexDisjunction& disjunction)
    {
        // Nested groups recurse through here, so a very deep pattern is cut short with dots
        // instead of overflowing the stack. The thread's state is asked about only once it is
        // known to exist.
        if (Kestrone::ThreadLocal::isInitialized() && Kestrone::ThreadLocal::isStackExhausted())
            return "...";
        std::string text;
        for (const auto& alternative : disjunction.alternatives) {
            if (!text.empty())
                text += " | ";
            text += this->alternative(*alternative);
        }
        return text;
    }

    std::string alternative(const GrexAlternative& alternative)
    {
        std::string text;
        // A backward alternative of fixed length 3 begins with {3,fixed,backward}. The number is
        // the minimum length, and the space after the brace is left out when no terms follow.
        if (m_layout) {
            text += "{" + std::to_string(alternative.minimumLength);
            if (alternative.fixedLength)
                text += ",fixed";
            if (alternative.runsOnce)
                text += ",runsOnce";
            if (alternative.direction == Direction::Backward)
                text += ",backward";
            text += alternative.terms.empty() ? "}" : "} ";
        }
        for (size_t i = 0; i < alternative.terms.size(); i++)
            text += (i ? " " : "") + term(alternative.terms[i]);
        return text;
    }

    // Decides the name by identity, not by contents. A term that uses the shared digit class
    // prints as \d, while [\d] written in brackets has a class of its own and prints as [30-39].
    std::string characterClass(const GrexTerm& term)
    {
        GrexCharacterClass* characterClass = term.characterClass;
        const char* name = nullptr;
        // Compare against the cached classes without creating any.
        struct Named {
            GrexCharacterClass* characterClass;
            const char* name;
        };
        const Named named[] = {
            { m_pattern.m_anyCharacterClass, "any" },
            { m_pattern.m_digitClass, "\\d" },
            { m_pattern.m_spaceClass, "\\s" },
            { m_pattern.m_wordClass, "\\w" },
            { m_pattern.m_wordIgnoreCaseClass, "\\w(i)" },
            { m_pattern.m_nonDigitClass, "\\D" },
            { m_pattern.m_nonSpaceClass, "\\S" },
            { m_pattern.m_nonWordClass, "\\W" },
            { m_pattern.m_nonWordIgnoreCaseClass, "\\W(i)" },
        };
        // Handled before the table because its inverted form is how a dot without the s flag is
        // stored.
        if (characterClass == m_pattern.m_lineTerminatorClass)
            return term.inverted ? "." : "[lineTerminator]";
        for (const Named& entry : named) {
            if (entry.characterClass == characterClass)
                name = entry.name;
        }
        if (name)
            return term.inverted ? std::string("[^") + name + "]" : std::string(name);
        std::vector<ClassRange> runs = runsOf(*characterClass);
        std::string text = term.inverted ? "[^" : "[";
        // Long classes are cut after 12 runs and the rest is counted: 15 runs print 12 and then
        // +3. dumpClassMembers prints them in full.
        size_t shown = std::min<size_t>(runs.size(), 12);
        for (size_t i = 0; i < shown; i++) {
            if (i)
                text += " ";
            text += hex(runs[i].first);
            if (runs[i].last != runs[i].first)
                text += "-" + hex(runs[i].last);
        }
        if (shown < runs.size())
            text += " +" + std::to_string(runs.size() - shown);
        return text + "]";
    }

    // Builds the text of one term. hasFrame notes whether this kind of term has a frame slot worth
    // printing at the end.
    std::string term(const GrexTerm& term)
    {
        std::string text;
        bool hasFrame = false;
        switch (term.kind) {
        case GrexTermKind::LineStartAssertion:
            text = "^";
            break;
        case GrexTermKind::LineEndAssertion:
            text = "$";
            break;
        case GrexTermKind::WordBoundaryAssertion:
            text = term.inverted ? "\\B" : "\\b";
            break;
        case GrexTermKind::PatternCharacter:
            text = codePointText(term.character);
            // A character repeated a fixed number of times prints no frame slot; a greedy or lazy
            // one does.
            hasFrame = term.quantifier != QuantifierKind::Fixed;
            break;
        case GrexTermKind::CharacterClass:
            text = characterClass(term);
            hasFrame = true;
            break;
        case GrexTermKind::BackReference:
            text = "\\" + std::to_string(term.groupNumber);
            hasFrame = true;
            break;
        case GrexTermKind::ForwardReference:
            text = "fwd(" + std::to_string(term.groupNumber) + ")";
            break;
        case GrexTermKind::Group:
            text = term.capturing ? "(#" + std::to_string(term.groupNumber) + " " : "(?:";
            // The quantifier is added here so that it stands before the marks that follow. The
            // second half of a split (?:a){2,5} thus reads (?:a){0,3}~remainder.
            text += disjunction(*term.disjunction) + ")" + quantifierText(term);
            if (term.isRemainder)
                text += "~remainder";
            if (term.isTail)
                text += "~tail";
            hasFrame = true;
            break;
        case GrexTermKind::Lookaround:
            text = std::string("(?") + (term.backward ? "<" : "") + (term.inverted ? "!" : "=")
                + disjunction(*term.disjunction) + ")";
            hasFrame = true;
            break;
        case GrexTermKind::DotStarSpan:
            text = "DotStarSpan";
            if (term.hadLineStart || term.hadLineEnd) {
                text += "(";
                text += term.hadLineStart ? "hadLineStart" : "";
                text += term.hadLineStart && term.hadLineEnd ? "," : "";
                text += term.hadLineEnd ? "hadLineEnd" : "";
                text += ")";
            }
            break;
        }
        // Groups have their quantifier already and would otherwise show it twice.
        if (term.kind != GrexTermKind::Group)
            text += quantifierText(term);
        // Appends the input position and, where there is one, the frame slot: a greedy character
        // at position 1 with slot 2 ends in @1/2. Forward references get neither.
        if (m_layout && term.kind != GrexTermKind::ForwardReference) {
            text += "@" + std::to_string(term.inputPosition);
            if (hasFrame)
                text += "/" + std::to_string(term.frameLocation);
        }
        return text;
    }

private:
    const GrexPattern& m_pattern;
    bool m_layout;
};

std::string dumpDisjunction(const GrexPattern& pattern, const GrexDisjunction& disjunction, bool layout)
{
    return GrexPatternDumper(pattern, layout).disjunction(disjunction);
}

std::string dumpClassMembers(const GrexCharacterClass& characterClass)
{
    std::string text;
    for (const ClassRange& run : runsOf(characterClass)) {
        if (!text.empty())
            text += " ";
        text += hex(run.first);
        if (run.last != run.first)
            text += "-" + hex(run.last);
    }
    // Strings follow the code points in angle brackets, so a string of the letters a and b prints
    // as <61 62> and the empty string as <>.
    for (const CodePointString& string : characterClass.strings) {
        if (!text.empty())
            text += " ";
        text += "<";
        for (size_t i = 0; i < string.size(); i++)
            text += (i ? " " : "") + hex(string[i]);
        text += ">";
    }
    return text;
}

// Lists a name at its first group, with its numbers as stored. The first number repeats the group
// while the name is unique and is the duplicate id after that: a lone group 2 named x gives
// x:[2,2], and (?<x>a)|(?<x>b) gives x:[1,1,2].
std::string dumpGroupNames(const GrexPattern& pattern)
{
    std::string text;
    // Starts at 1 because groups are numbered from there; entries of unnamed groups are null and
    // are skipped.
    for (size_t number = 1; number < pattern.groupNames.size(); number++) {
        Kestrone::String* name = pattern.groupNames[number];
        if (!name)
            continue;
        const NamedGroupNumbers* numbers = findNamedGroup(pattern.namedGroups, name);
        if (!text.empty())
            text += " ";
        text += name->toUTF8StdString() + ":[";
        // The test for null is part of the loop condition, so a name without an entry prints empty
        // brackets.
        for (size_t i = 0; numbers && i < numbers->size(); i++)
            text += (i ? "," : "") + std::to_string((*numbers)[i]);
        text += "]";
    }
    if (!pattern.duplicateNameOf.empty()) {
        text += " duplicateNameOf [";
        for (size_t i = 0; i < pattern.duplicateNameOf.size(); i++)
            text += (i ? "," : "") + std::to_string(pattern.duplicateNameOf[i]);
        text += "]";
    }
    return text;
}

std::string dumpPattern(const GrexPattern& pattern)
{
    // The position of a name is its bit number in patternFlags, and the loop below runs over these
    // seven. A new flag needs an entry here and a higher bound there.
    static const char* const flagNames[] = { "HasBackReferences", "ContainsLineStart", "HasLookbehind",
        "HasOverlongAlternative", "HasCopiedGroups", "HasNamedGroups", "SavesStartPosition" };
    std::string text = "groupCount " + std::to_string(pattern.groupCount);
    for (unsigned bit = 0; bit < 7; bit++) {
        if (pattern.patternFlags & (1u << bit))
            text += std::string(" ") + flagNames[bit];
    }
    if (pattern.has(GrexPattern::SavesStartPosition))
        text += " startPositionSlot " + std::to_string(pattern.startPositionSlot);
    // The pattern must have a body, as it is dereferenced without a test.
    const GrexDisjunction& body = *pattern.body;
    text += "\nbody minimum " + std::to_string(body.minimumLength) + " frameSize " + std::to_string(body.frameSize)
        + (body.fixedLength ? " fixed" : "") + "\n";
    GrexPatternDumper dumper(pattern, true);
    // Goes through the alternatives directly instead of calling disjunction(), which would join
    // them on one line with bars.
    for (const auto& alternative : body.alternatives)
        text += "  " + dumper.alternative(*alternative) + "\n";
    if (pattern.has(GrexPattern::HasNamedGroups))
        text += "names " + dumpGroupNames(pattern) + "\n";
    for (size_t i = 0; i < pattern.classes.size(); i++)
        text += "class " + std::to_string(i) + ": " + dumpClassMembers(*pattern.classes[i]) + "\n";
    return text;
}

} // namespace Grex
} // namespace RUZ
