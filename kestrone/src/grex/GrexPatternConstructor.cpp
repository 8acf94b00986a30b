/*
 * Builds the tree of a regular expression from a stream of parse events. Events append terms to
 * m_currentAlternative; opening a group or lookaround hangs a new disjunction on a term and moves
 * that cursor into it, and endGroup moves it back to the parent. Class events gather in a separate
 * constructor object until endCharacterClass turns the result into a term. Begin and end events
 * must therefore nest, and a quantifier must come directly after the atom it applies to. Group
 * numbers, match direction and the list of unresolved references are shared between the events,
 * and an error or an exceeded budget stops further building.
 */
#include "grex/GrexPatternConstructor.h"

#include "grex/UnicodeClassCreators.h"
#include "grex/UnicodePropertyLookup.h"
#include "runtime/RegExpObject.h"
#include "runtime/String.h"

#include <algorithm>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// Unicode is tested first, so it decides the mode if both bits are set.
ParseMode parseModeOfFlags(uint16_t flags)
{
    if (flags & RegExpObject::Unicode)
        return ParseMode::Unicode;
    if (flags & RegExpObject::UnicodeSets)
        return ParseMode::UnicodeSets;
    return ParseMode::Legacy;
}

// A class may hold strings and no code points; callers then pass null to expandClassWithStrings,
// so that no class alternative is added for it.
bool hasCodePoints(const GrexCharacterClass& characterClass)
{
    return !characterClass.asciiSingles.empty() || !characterClass.asciiRanges.empty()
        || !characterClass.nonAsciiSingles.empty() || !characterClass.nonAsciiRanges.empty();
}

} // namespace

// Class constructors made here and later share the pattern's classMemberCount, so nested classes
// and case variants count toward the same total. The body is started last because startAlternative
// reads m_direction, which has to be initialized by then.
GrexPatternConstructor::GrexPatternConstructor(GrexPattern& pattern, size_t stackLimit)
    : m_pattern(pattern)
    , m_rootClassConstructor(pattern.flags & RegExpObject::IgnoreCase, parseModeOfFlags(pattern.flags),
          &pattern.classMemberCount)
    , m_currentClassConstructor(&m_rootClassConstructor)
    , m_stackLimit(stackLimit)
{
    startBody();
}

void GrexPatternConstructor::startBody()
{
    m_pattern.body = m_pattern.makeDisjunction(nullptr);
    m_currentAlternative = startAlternative(m_pattern.body);
    // Groups are numbered from 1, since beginGroup hands out groupCount + 1, so the range of the
    // first alternative begins there.
    m_currentAlternative->firstGroupNumber = 1;
}

bool GrexPatternConstructor::isUnicode() const
{
    return m_pattern.flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
}

// The gate of the event methods. An earlier error is kept; otherwise the budget is measured anew,
// so a call can itself raise RegExpTooLarge. Methods ask again halfway through, after a step that
// may have grown the pattern or failed.
bool GrexPatternConstructor::building()
{
    if (m_error != ErrorCode::NoError)
        return false;
    checkBudget();
    return m_error == ErrorCode::NoError;
}

void GrexPatternConstructor::checkBudget()
{
    if (m_error == ErrorCode::NoError && m_pattern.overBudget())
        m_error = ErrorCode::RegExpTooLarge;
}

// Compares the address of a local with the limit, which assumes a stack that grows downwards.
// Keeping the call out of line gives the probe a frame below the caller's, and volatile keeps it
// in memory.
__attribute__((noinline)) bool GrexPatternConstructor::stackExhausted() const
{
    volatile char probe = 0;
    return reinterpret_cast<size_t>(&probe) < m_stackLimit;
}

// An alternative counts as a term, so a pattern such as ||| also adds to termCount. The
// disjunction holds alternatives through unique_ptr, so the raw pointer returned stays good when
// its vector grows.
GrexAlternative* GrexPatternConstructor::startAlternative(GrexDisjunction* disjunction)
{
    m_pattern.termCount++;
    disjunction->alternatives.push_back(
        std::make_unique<GrexAlternative>(disjunction, m_pattern.groupCount, m_direction));
    return disjunction->alternatives.back().get();
}

// The reference points into the alternative's vector and is valid only until that alternative gets
// another term. Set the fields at once, and keep an index where the term is needed later, as
// PendingReference does.
GrexTerm& GrexPatternConstructor::appendTerm(GrexTermKind kind)
{
    m_pattern.termCount++;
    m_currentAlternative->terms.emplace_back(kind);
    return m_currentAlternative->terms.back();
}

void GrexPatternConstructor::appendClassTerm(GrexCharacterClass* characterClass, bool inverted, bool backward)
{
    GrexTerm& term = appendTerm(GrexTermKind::CharacterClass);
    term.characterClass = characterClass;
    term.inverted = inverted;
    term.backward = backward;
}

// Looks up in two steps: the text gives the String made by nameString, and that String is the key
// into namedGroups. Text that is not in m_names has had no group yet, hence the null.
const NamedGroupNumbers* GrexPatternConstructor::groupsNamed(const std::u16string& name) const
{
    auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : findNamedGroup(m_pattern.namedGroups, found->second);
}

// Makes one String for each distinct name, so a repeated name gives the same pointer and finds the
// existing entry in namedGroups. A name whose units all fit in 0xFF takes the first path, while a
// single U+0141 sends the whole name down the second.
Kestrone::String* GrexPatternConstructor::nameString(const std::u16string& name)
{
    auto found = m_names.find(name);
    if (found != m_names.end())
        return found->second;
    bool narrow = std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x100; });
    Kestrone::String* string = narrow ? Kestrone::String::fromUTF16(name.data(), name.size())
                                      : Kestrone::String::createUTF16(name.data(), name.size());
    m_names.emplace(name, string);
    return string;
}

// A literal with other case forms under i becomes a class of all of them.
void GrexPatternConstructor::addCaseVariantClass(uint32_t c)
{
    // The first argument turns case folding on, so adding the one character brings in its other
    // forms.
    GrexClassConstructor variants(true, parseModeOfFlags(m_pattern.flags), &m_pattern.classMemberCount);
    variants.addCharacter(c);
    GrexCharacterClass* characterClass = m_pattern.adoptClass(variants.takeClass());
    appendClassTerm(characterClass, false, m_direction == Direction::Backward);
}

void GrexPatternConstructor::addPatternCharacter(uint32_t c)
{
    if (!building())
        return;
    // Without u or v an ASCII character stays a plain term even under i. Under iu the letter k
    // goes on to the folding test and becomes a class, because the Kelvin sign U+212A folds to it.
    if ((m_pattern.flags & RegExpObject::IgnoreCase) && (c >= 0x80 || isUnicode())) {
        CaseFoldMode mode = isUnicode() ? CaseFoldMode::Unicode : CaseFoldMode::Legacy;
        // Legacy folding is asked only up to 0xFFFF. A character of kind Unique has no other form,
        // so it falls through to a plain term.
        if ((mode == CaseFoldMode::Unicode || c <= 0xFFFF) && caseFoldRangeFor(c, mode).kind != CaseFoldKind::Unique) {
            addCaseVariantClass(c);
            return;
        }
    }
    GrexTerm& term = appendTerm(GrexTermKind::PatternCharacter);
    term.character = c;
    term.backward = m_direction == Direction::Backward;
}

// Class strings become the alternatives of a non-capturing group, the longest
// first; the code points follow them, and the empty string comes last so that
// it is tried only when nothing longer matched.
void GrexPatternConstructor::expandClassWithStrings(const GrexCharacterClass& strings,
    GrexCharacterClass* codePoints, bool inverted)
{
    // The group is built with the ordinary events, so direction, group depth and budget are
    // handled as for a written (?:...). The strings are taken in their stored order, which must
    // already be longest first.
    beginGroup(false, false, std::u16string());
    if (!building())
        return;
    // One more than the strings, for the code points. With "ab", "c" and the empty string plus
    // code points, the alternatives are ab, c, the class and an empty one: 3 + 1 = 4.
    m_currentAlternative->parent->alternatives.reserve(strings.strings.size() + 1);
    bool first = true;
    bool hasEmptyString = false;
    for (const CodePointString& string : strings.strings) {
        if (string.empty()) {
            hasEmptyString = true;
            continue;
        }
        // beginGroup has already opened the first alternative, so a new one is needed only from
        // the second entry on. The flag true has no effect here, since addAlternative records a
        // group number only for alternatives of the body.
        if (!first)
            addAlternative(true);
        first = false;
        if (building())
            m_currentAlternative->terms.reserve(string.size());
        // Going through addPatternCharacter gives each character of the string its own case
        // variants under i.
        for (uint32_t c : string)
            addPatternCharacter(c);
    }
    if (codePoints) {
        if (!first)
            addAlternative(true);
        first = false;
        if (building())
            appendClassTerm(codePoints, inverted, m_direction == Direction::Backward);
    }
    // If the empty string is the sole entry, the alternative opened by beginGroup is already empty
    // and serves for it.
    if (hasEmptyString && !first)
        addAlternative(true);
    endGroup();
}

// Outside brackets a term can carry the inversion, so \D yields the digit class and the caller
// marks the term inverted. Inside brackets the members are merged into another class, so [\D]
// needs the real complement. Under i with u or v, \w and \W have classes of their own, while
// digits and spaces need none. An id without a case gives null.
GrexCharacterClass* GrexPatternConstructor::builtInClass(uint32_t classId, bool inverted, bool insideClass)
{
    bool ignoreCaseWord = (m_pattern.flags & RegExpObject::IgnoreCase) && isUnicode();
    switch (classId) {
    case DigitClassId:
        return insideClass && inverted ? m_pattern.nonDigitClass() : m_pattern.digitClass();
    case SpaceClassId:
        return insideClass && inverted ? m_pattern.nonSpaceClass() : m_pattern.spaceClass();
    case WordClassId:
        if (insideClass && inverted)
            return ignoreCaseWord ? m_pattern.nonWordIgnoreCaseClass() : m_pattern.nonWordClass();
        return ignoreCaseWord ? m_pattern.wordIgnoreCaseClass() : m_pattern.wordClass();
    default:
        return nullptr;
    }
}

void GrexPatternConstructor::addBuiltInClass(uint32_t classId, bool inverted)
{
    if (!building())
        return;
    bool backward = m_direction == Direction::Backward;
    // The dot has to be taken out first, as builtInClass has no case for it. Without the s flag it
    // is the line terminator class on an inverted term.
    if (classId == DotClassId) {
        if (m_pattern.flags & RegExpObject::DotAll)
            appendClassTerm(m_pattern.anyCharacterClass(), false, backward);
        else
            appendClassTerm(m_pattern.lineTerminatorClass(), true, backward);
        return;
    }
    if (classId < firstUnicodeClassId) {
        appendClassTerm(builtInClass(classId, inverted, false), inverted, backward);
        return;
    }
    GrexCharacterClass* characterClass = m_pattern.unicodeClassFor(classId);
    // Asked again because looking up the class may have used up the budget.
    if (!building())
        return;
    if (m_pattern.flags & RegExpObject::IgnoreCase) {
        // Under i the class is closed under case folding; \P{...} under u
        // matches the closure of the complement, which is not the complement
        // of the closure, so it gets a class of its own.
        if (inverted && !(m_pattern.flags & RegExpObject::UnicodeSets)) {
            characterClass = m_pattern.caseClosedUnicodeClassFor(classId, true);
            inverted = false;
        } else {
            characterClass = m_pattern.caseClosedUnicodeClassFor(classId, false);
        }
        if (!building())
            return;
    }
    // A term matches a single code point, so a property that also holds strings has to become a
    // group of alternatives.
    if (!characterClass->strings.empty()) {
        expandClassWithStrings(*characterClass, hasCodePoints(*characterClass) ? characterClass : nullptr, inverted);
        return;
    }
    appendClassTerm(characterClass, inverted, backward);
}

void GrexPatternConstructor::addLineStartAssertion()
{
    if (!building())
        return;
    // Tested before the term is appended, while an empty list still means that ^ comes first. In
    // a^ the term is added but no flag is set here, and the same holds for ^ in a lookbehind or
    // directly in a negative lookaround.
    if (m_currentAlternative->terms.empty() && !m_inNegativeLookaround && m_direction == Direction::Forward) {
        m_currentAlternative->startsWithLineStart = true;
        m_currentAlternative->containsLineStart = true;
        m_pattern.set(GrexPattern::ContainsLineStart);
    }
    appendTerm(GrexTermKind::LineStartAssertion).backward = m_direction == Direction::Backward;
}

void GrexPatternConstructor::addLineEndAssertion()
{
    if (!building())
        return;
    appendTerm(GrexTermKind::LineEndAssertion);
}

void GrexPatternConstructor::addWordBoundaryAssertion(bool inverted)
{
    if (!building())
        return;
    appendTerm(GrexTermKind::WordBoundaryAssertion).inverted = inverted;
}

// Just notes the inversion; endCharacterClass applies it once the members are known. There is one
// such flag, as nested classes pass theirs to endNestedClass.
void GrexPatternConstructor::beginCharacterClass(bool inverted)
{
    if (!building())
        return;
    m_classInverted = inverted;
}

void GrexPatternConstructor::addClassCharacter(uint32_t c)
{
    if (!building())
        return;
    m_currentClassConstructor->addCharacter(c);
}

void GrexPatternConstructor::addClassRange(uint32_t first, uint32_t last)
{
    if (!building())
        return;
    m_currentClassConstructor->addRange(first, last);
}

void GrexPatternConstructor::addClassStrings(const std::vector<std::u32string>& strings)
{
    if (!building())
        return;
    std::vector<CodePointString> converted;
    converted.reserve(strings.size());
    for (const std::u32string& string : strings)
        converted.emplace_back(string.begin(), string.end());
    m_currentClassConstructor->addStrings(std::move(converted));
}

void GrexPatternConstructor::addClassBuiltIn(uint32_t classId, bool inverted)
{
    if (!building())
        return;
    GrexClassConstructor& constructor = *m_currentClassConstructor;
    if (classId < firstUnicodeClassId) {
        // Asks for the complement as a class of its own, because members are copied in and no term
        // is there to carry an inversion. The id must be one that builtInClass knows, since the
        // result is dereferenced at once.
        constructor.appendClass(*builtInClass(classId, inverted, true));
        return;
    }
    GrexCharacterClass* characterClass = m_pattern.unicodeClassFor(classId);
    bool ignoreCase = m_pattern.flags & RegExpObject::IgnoreCase;
    if (!inverted) {
        if (ignoreCase)
            characterClass = m_pattern.caseClosedUnicodeClassFor(classId, false);
        constructor.appendClass(*characterClass);
        return;
    }
    // The fault is only noted on the constructor here; endCharacterClass turns it into an error.
    if (!characterClass->strings.empty())
        constructor.negatedWithStrings = true;
    if (ignoreCase && !(m_pattern.flags & RegExpObject::UnicodeSets)) {
        // Under u the complement is taken first and then closed.
        constructor.appendComplementOf(*characterClass, true);
        return;
    }
    // Under v the order is the reverse: the class is closed first and the complement taken of
    // that, so no folding is asked for afterwards.
    if (ignoreCase)
        characterClass = m_pattern.caseClosedUnicodeClassFor(classId, false);
    constructor.appendComplementOf(*characterClass, false);
}

void GrexPatternConstructor::setClassSetOperation(ClassSetOperation operation)
{
    if (!building())
        return;
    m_currentClassConstructor->setOperation(operation);
}

// The constructors form a stack, innermost last. They are held by unique_ptr, so
// m_currentClassConstructor stays valid when the vector grows.
void GrexPatternConstructor::beginNestedClass()
{
    if (!building())
        return;
    m_nestedClassConstructors.push_back(std::make_unique<GrexClassConstructor>(
        m_pattern.flags & RegExpObject::IgnoreCase, parseModeOfFlags(m_pattern.flags), &m_pattern.classMemberCount));
    m_currentClassConstructor = m_nestedClassConstructors.back().get();
}

void GrexPatternConstructor::endNestedClass(bool inverted)
{
    if (!building() || m_nestedClassConstructors.empty())
        return;
    // Ownership is moved out before the pop, so that the nested class is still alive when its
    // members are added to the enclosing one.
    std::unique_ptr<GrexClassConstructor> nested = std::move(m_nestedClassConstructors.back());
    m_nestedClassConstructors.pop_back();
    m_currentClassConstructor
        = m_nestedClassConstructors.empty() ? &m_rootClassConstructor : m_nestedClassConstructors.back().get();
    m_currentClassConstructor->appendNested(*nested, inverted);
    // Carries the mark outwards level by level, so that endCharacterClass finds it on the
    // outermost class however deep the negation was.
    if (nested->negatedWithStrings)
        m_currentClassConstructor->negatedWithStrings = true;
}

// Chooses the form of the finished class: an inverted term, a group of alternatives when it holds
// strings, the shared any-character class, or a class of its own. The constructor is reset once
// its members are taken, so the next class starts empty.
void GrexPatternConstructor::endCharacterClass()
{
    if (!building())
        return;
    GrexClassConstructor& constructor = *m_currentClassConstructor;
    if (constructor.negatedWithStrings) {
        m_error = ErrorCode::NegatedClassSetWithStrings;
        constructor.reset();
        return;
    }
    std::unique_ptr<GrexCharacterClass> finished = constructor.takeClass();
    constructor.reset();
    if (m_classInverted) {
        // The complement of a class is a set of code points, so one that holds strings cannot be
        // inverted and is reported instead.
        if (!finished->strings.empty()) {
            m_error = ErrorCode::NegatedClassSetWithStrings;
            return;
        }
        appendClassTerm(m_pattern.adoptClass(std::move(finished)), true, false);
        return;
    }
    if (!finished->strings.empty()) {
        // The strings of a class that also holds every code point must not
        // be lost: the longer strings are still tried first.
        GrexCharacterClass* characterClass = m_pattern.adoptClass(std::move(finished));
        GrexCharacterClass* codePoints = nullptr;
        if (characterClass->matchesAll)
            codePoints = m_pattern.anyCharacterClass();
        else if (hasCodePoints(*characterClass))
            codePoints = characterClass;
        expandClassWithStrings(*characterClass, codePoints, false);
        return;
    }
    // A class such as [\s\S] reuses the pattern's shared class instead of adopting another. The
    // inverted case has returned above, so [^\s\S] keeps its own class on an inverted term.
    if (finished->matchesAll) {
        appendClassTerm(m_pattern.anyCharacterClass(), false, false);
        return;
    }
    appendClassTerm(m_pattern.adoptClass(std::move(finished)), false, false);
}

void GrexPatternConstructor::beginGroup(bool capturing, bool hasName, const std::u16string& name)
{
    if (!building())
        return;
    // Non-capturing groups take this number too, without using it up: it is the first number a
    // group inside could get, and endGroup stores the last. For (?:(a)(b)) that gives 1 and 2; for
    // a leading (?:a) it gives 1 and 0, an empty range.
    uint32_t number = m_pattern.groupCount + 1;
    if (capturing) {
        m_pattern.groupCount = number;
        if (hasName) {
            m_pattern.set(GrexPattern::HasNamedGroups);
            Kestrone::String* key = nameString(name);
            auto found = m_pattern.namedGroups.find(key);
            if (found == m_pattern.namedGroups.end()) {
                // groupNames is indexed by group number, with null for groups without a name. In
                // (a)(?<x>b) the number is 2, so the list is padded to two entries and x lands at
                // index 2. A repeated name is listed only at its first group.
                m_pattern.groupNames.resize(number, nullptr);
                m_pattern.groupNames.push_back(key);
                // The real group numbers start at index 1. Index 0 repeats the number while the
                // name is unique and becomes the id of the duplicate name when a second group
                // bears it. For (?<x>a)|(?<x>b) the list goes from 1,1 to 1,1,2, the leading 1 now
                // being the id. In both forms back() is the latest group.
                NamedGroupNumbers numbers;
                numbers.push_back(number);
                numbers.push_back(number);
                m_pattern.namedGroups.emplace(key, std::move(numbers));
            } else {
                // Size 2 means exactly one group so far, so the id is given out once; a third
                // group finds size 3 and is just appended.
                if (found->second.size() == 2)
                    found->second[0] = ++m_pattern.duplicateNameCount;
                found->second.push_back(number);
            }
        }
    }
    GrexDisjunction* disjunction = m_pattern.makeDisjunction(m_currentAlternative);
    GrexTerm& term = appendTerm(GrexTermKind::Group);
    term.capturing = capturing;
    term.backward = m_direction == Direction::Backward;
    term.disjunction = disjunction;
    term.groupNumber = number;
    m_currentAlternative = startAlternative(disjunction);
    // The outermost group saves nothing, because outside it the state is known: forward and not
    // negated. In ((a)) only the inner group pushes an entry. endGroup must pop by the same rule.
    if (m_groupDepth++)
        m_savedLookaroundStates.push_back({ m_inNegativeLookaround, m_direction });
}

void GrexPatternConstructor::beginLookaround(bool inverted, bool backward)
{
    if (!building())
        return;
    GrexDisjunction* disjunction = m_pattern.makeDisjunction(m_currentAlternative);
    GrexTerm& term = appendTerm(GrexTermKind::Lookaround);
    term.inverted = inverted;
    // This is the direction of the lookaround itself, while a group term records the direction it
    // is found in.
    term.backward = backward;
    term.disjunction = disjunction;
    // The first number a group inside can get. referenceIsInsideItsGroup compares against it to
    // tell whether a group began within this lookaround.
    term.groupNumber = m_pattern.groupCount + 1;
    // The state has to be saved before the next lines replace it, and m_direction has to be set
    // before startAlternative, which hands it to the new alternative.
    if (m_groupDepth++)
        m_savedLookaroundStates.push_back({ m_inNegativeLookaround, m_direction });
    m_inNegativeLookaround = inverted;
    m_direction = backward ? Direction::Backward : Direction::Forward;
    if (backward)
        m_pattern.set(GrexPattern::HasLookbehind);
    m_currentAlternative = startAlternative(disjunction);
}

void GrexPatternConstructor::endGroup()
{
    if (!building() || !m_groupDepth)
        return;
    GrexDisjunction* disjunction = m_currentAlternative->parent;
    GrexAlternative* parent = disjunction->parent;
    m_currentAlternative = parent;
    // Sums the alternatives that start with ^. For a pattern that is just (^a|^b) the count is 2
    // of 2 and the parent gets both marks; for (^a|b) it is 1 of 2 and the parent is only marked
    // as containing one.
    size_t startingWithLineStart = 0;
    for (const auto& alternative : disjunction->alternatives)
        startingWithLineStart += alternative->startsWithLineStart;
    if (startingWithLineStart) {
        parent->containsLineStart = true;
        if (startingWithLineStart == disjunction->alternatives.size())
            parent->startsWithLineStart = true;
    }
    // Nothing is appended to the parent while the group is open, so its last term is the one that
    // opened this group.
    GrexTerm& term = parent->terms.back();
    term.lastGroupNumber = m_pattern.groupCount;
    // Worked out before the restore below, while m_direction is still that of the lookaround being
    // closed.
    bool endsLookbehindWithReferences = term.kind == GrexTermKind::Lookaround && !m_pendingReferences.empty()
        && m_direction == Direction::Backward;
    if (!--m_groupDepth) {
        m_inNegativeLookaround = false;
        m_direction = Direction::Forward;
    } else {
        m_inNegativeLookaround = m_savedLookaroundStates.back().inNegativeLookaround;
        m_direction = m_savedLookaroundStates.back().direction;
        m_savedLookaroundStates.pop_back();
    }
    // A lookbehind nested in another returns to backward matching, and groups may still follow
    // there, so its references wait for the outer one to end.
    if (endsLookbehindWithReferences && m_direction == Direction::Forward)
        resolvePendingReferences();
}

// A lookbehind is matched from its last term to its first, so a group written after a reference
// can be set before it. In (?<=\1(a)) the group count is 0 when \1 arrives, so it waits as a
// ForwardReference to 1. At the end the count is 1 and the term becomes a BackReference. A number
// that still has no group stays as it is.
void GrexPatternConstructor::resolvePendingReferences()
{
    for (const PendingReference& pending : m_pendingReferences) {
        std::vector<GrexTerm>& terms = pending.alternative->terms;
        // The term is named by its index, so check that the index still exists and still holds an
        // unresolved reference.
        if (pending.termIndex >= terms.size() || terms[pending.termIndex].kind != GrexTermKind::ForwardReference)
            continue;
        GrexTerm& term = terms[pending.termIndex];
        uint32_t target = term.groupNumber;
        if (pending.named) {
            const NamedGroupNumbers* numbers = groupsNamed(pending.name);
            if (!numbers)
                continue;
            target = numbers->back();
            if (term.groupNumber == target) {
                term.groupNumber = 0;
                continue;
            }
        } else if (!target || target > m_pattern.groupCount) {
            continue;
        }
        term.groupNumber = target;
        term.kind = GrexTermKind::BackReference;
        m_pattern.set(GrexPattern::HasBackReferences);
    }
    m_pendingReferences.clear();
}

// Whether a reference made now to group n would always see it unset: the
// group encloses the reference, or lies in the same lookbehind and so is
// matched after it.
bool GrexPatternConstructor::referenceIsInsideItsGroup(uint32_t groupNumber) const
{
    // Climbs from alternative to disjunction to enclosing alternative and stops at the body, whose
    // parent is null. The last term of each enclosing alternative is the group or lookaround still
    // open there.
    for (GrexAlternative* alternative = m_currentAlternative->parent->parent; alternative;
         alternative = alternative->parent->parent) {
        const GrexTerm& enclosing = alternative->terms.back();
        if (enclosing.kind == GrexTermKind::Group && enclosing.capturing && enclosing.groupNumber == groupNumber)
            return true;
        // In (?<=(a)\1) the lookaround has number 1, and 1 <= 1 places the group inside it. In
        // (b)(?<=\1) it has number 2, so group 1 lies outside and the reference is a real one. The
        // group must already have begun, which both callers check first.
        if (enclosing.kind == GrexTermKind::Lookaround && enclosing.backward && m_direction == Direction::Backward
            && enclosing.groupNumber <= groupNumber)
            return true;
    }
    return false;
}

void GrexPatternConstructor::addBackReference(uint32_t groupNumber)
{
    if (!building())
        return;
    // The group has not begun. When matching forward it cannot be set before this point, so the
    // term is final. In a lookbehind it may be, so the number is kept and the term put on the
    // pending list.
    if (groupNumber > m_pattern.groupCount) {
        GrexTerm& term = appendTerm(GrexTermKind::ForwardReference);
        if (m_direction == Direction::Backward) {
            term.backward = true;
            term.groupNumber = groupNumber;
            m_pendingReferences.push_back({ m_currentAlternative, m_currentAlternative->terms.size() - 1, false, {} });
        }
        return;
    }
    // For example \1 in (a\1), where the group is still open and has no value yet.
    if (referenceIsInsideItsGroup(groupNumber)) {
        appendTerm(GrexTermKind::ForwardReference);
        return;
    }
    appendTerm(GrexTermKind::BackReference).groupNumber = groupNumber;
    m_pattern.set(GrexPattern::HasBackReferences);
}

// A name already seen resolves like the number of its last group so far.
void GrexPatternConstructor::addNamedBackReference(const std::u16string& name)
{
    if (!building())
        return;
    const NamedGroupNumbers* numbers = groupsNamed(name);
    if (!numbers) {
        addNamedForwardReference(name);
        return;
    }
    uint32_t groupNumber = numbers->back();
    if (referenceIsInsideItsGroup(groupNumber)) {
        appendTerm(GrexTermKind::ForwardReference);
        return;
    }
    appendTerm(GrexTermKind::BackReference).groupNumber = groupNumber;
    m_pattern.set(GrexPattern::HasBackReferences);
}

// Here the name is kept instead of a number, since no group bears it yet; resolvePendingReferences
// looks it up when the lookbehind has ended.
void GrexPatternConstructor::addNamedForwardReference(const std::u16string& name)
{
    if (!building())
        return;
    GrexTerm& term = appendTerm(GrexTermKind::ForwardReference);
    if (m_direction == Direction::Backward) {
        term.backward = true;
        m_pendingReferences.push_back({ m_currentAlternative, m_currentAlternative->terms.size() - 1, true, name });
    }
}

// Removes the last term of the current alternative, with any pending
// reference that names it.
void GrexPatternConstructor::removeLastTerm()
{
    // The alternative must have a term, or the index would wrap around.
    size_t index = m_currentAlternative->terms.size() - 1;
    // A pending reference left behind would name an index that the next term appended is going to
    // take.
    m_pendingReferences.erase(std::remove_if(m_pendingReferences.begin(), m_pendingReferences.end(),
                                  [&](const PendingReference& pending) {
                                      return pending.alternative == m_currentAlternative && pending.termIndex == index;
                                  }),
        m_pendingReferences.end());
    m_currentAlternative->eraseTerm(index);
    // What may be skipped no longer anchors the alternative at a line start.
    if (!index)
        m_currentAlternative->startsWithLineStart = false;
}

void GrexPatternConstructor::quantifyLastAtom(uint32_t minimum, uint32_t maximum, bool greedy)
{
    if (!building() || m_currentAlternative->terms.empty())
        return;
    size_t index = m_currentAlternative->terms.size() - 1;
    GrexTerm& term = m_currentAlternative->terms[index];
    // Zero repetitions match nothing, so the atom goes. An optional lookaround consumes no input
    // and may be skipped, so it goes as well; one that is required at least once is left as a
    // single check below.
    if (!maximum || (term.kind == GrexTermKind::Lookaround && !minimum)) {
        removeLastTerm();
        return;
    }
    if (term.kind == GrexTermKind::Lookaround)
        return;
    if (minimum == maximum) {
        term.quantifier = QuantifierKind::Fixed;
        term.minCount = term.maxCount = minimum;
        return;
    }
    QuantifierKind kind = greedy ? QuantifierKind::Greedy : QuantifierKind::Lazy;
    // With a minimum of 0 there is no fixed part to split off. Once the pattern holds copied
    // groups, a group keeps its range on one term instead of being cloned again.
    if (!minimum || (term.kind == GrexTermKind::Group && m_pattern.has(GrexPattern::HasCopiedGroups))) {
        term.quantifier = kind;
        term.minCount = minimum;
        term.maxCount = maximum;
        if (!minimum && !index)
            m_currentAlternative->startsWithLineStart = false;
        return;
    }
    // A fixed part of `minimum` repetitions and a remainder; inside a
    // lookbehind the terms are matched from the last, so the fixed part is
    // put after the remainder there.
    GrexTerm clone = cloneTerm(term, false);
    if (m_error != ErrorCode::NoError)
        return;
    // For a{2,5} this is 5 - 2 = 3, giving a{2} followed by a{0,3}. For a{2,} the remainder stays
    // unbounded.
    uint32_t remainder = maximum == unboundedCount ? unboundedCount : maximum - minimum;
    // Fetched again by index after cloning. Both halves must be complete before the push below,
    // which may move the vector and leave these references dangling.
    GrexTerm& original = m_currentAlternative->terms[index];
    GrexTerm& fixedPart = original.backward ? clone : original;
    GrexTerm& variablePart = original.backward ? original : clone;
    fixedPart.quantifier = QuantifierKind::Fixed;
    fixedPart.minCount = fixedPart.maxCount = minimum;
    fixedPart.isRemainder = false;
    variablePart.quantifier = kind;
    variablePart.minCount = 0;
    variablePart.maxCount = remainder;
    variablePart.isRemainder = variablePart.kind == GrexTermKind::Group;
    m_pattern.termCount++;
    m_currentAlternative->terms.push_back(clone);
    // A reference waiting for its lookbehind to end is resolved in both halves.
    for (size_t i = 0, count = m_pendingReferences.size(); i < count; i++) {
        PendingReference pending = m_pendingReferences[i];
        if (pending.alternative == m_currentAlternative && pending.termIndex == index) {
            pending.termIndex = index + 1;
            m_pendingReferences.push_back(pending);
        }
    }
}

void GrexPatternConstructor::addAlternative(bool topLevel)
{
    if (!building())
        return;
    // Closes the group range of a finished body alternative. In (a)|(b) the first one gets 1 as
    // its last group number.
    if (topLevel && !m_currentAlternative->parent->parent)
        m_currentAlternative->lastGroupNumber = m_pattern.groupCount;
    m_currentAlternative = startAlternative(m_currentAlternative->parent);
}

// Returns to the state after construction so that the events can be sent again. The pending
// references go with the tree, as they point into its alternatives.
void GrexPatternConstructor::resetForReparse()
{
    m_pattern.resetTree();
    m_rootClassConstructor.reset();
    // Moved back to the root before the nested constructors are destroyed, so that it is not left
    // pointing at one of them.
    m_currentClassConstructor = &m_rootClassConstructor;
    m_nestedClassConstructors.clear();
    m_error = ErrorCode::NoError;
    m_classInverted = false;
    m_savedLookaroundStates.clear();
    m_pendingReferences.clear();
    m_groupDepth = 0;
    m_inNegativeLookaround = false;
    // Has to precede startBody, whose first alternative takes its direction from here.
    m_direction = Direction::Forward;
    m_names.clear();
    startBody();
}

} // namespace Grex
} // namespace RUZ
