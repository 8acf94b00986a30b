/*
 * Creates, compiles and destroys pattern records, and builds the character classes they share. The
 * create overloads lead to createFrom, which places a record in collected memory and runs compile
 * on it: parse, budget check, rewrite, layout, then the tables of group names. While the tree is
 * built, terms hold raw pointers to classes and disjunctions that the pattern's two vectors own.
 * Class getters fill a slot or map entry on first use and return the same pointer afterwards, so
 * resetTree has to drop the caches together with the vectors.
 */
#include "grex/GrexPattern.h"

#include "grex/GrexBuiltInClasses.h"
#include "grex/GrexClassConstructor.h"
#include "grex/GrexParserImpl.h"
#include "grex/GrexPatternConstructor.h"
#include "grex/UnicodePropertyLookup.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/RegExpObject.h"
#include "runtime/String.h"

#include <gc.h>

#include <new>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

namespace {

// The recursive steps keep this much native stack above the engine's limit.
constexpr size_t stackLimitReserve = 0x20000;

// The u bit is tested first, so it wins if both bits are set.
ParseMode parseModeOf(uint16_t flags)
{
    if (flags & RegExpObject::Unicode)
        return ParseMode::Unicode;
    if (flags & RegExpObject::UnicodeSets)
        return ParseMode::UnicodeSets;
    return ParseMode::Legacy;
}

} // namespace

std::unique_ptr<GrexCharacterClass> makeEmptyClass()
{
    return std::make_unique<GrexCharacterClass>();
}

std::unique_ptr<GrexCharacterClass> makeAnyCharacterClass()
{
    // The full range is split at 0x7F/0x80 because a class keeps ASCII and non-ASCII members in
    // separate lists.
    auto result = makeEmptyClass();
    result->asciiRanges.push_back({ 0, 0x7F });
    result->nonAsciiRanges.push_back({ 0x80, 0x10FFFF });
    result->widths = HasBmp | HasNonBmp;
    result->matchesAll = true;
    return result;
}

// The returned pointer survives later growth of the vector, which moves the owning unique_ptrs but
// not the classes themselves.
GrexCharacterClass* GrexPattern::adoptClass(std::unique_ptr<GrexCharacterClass> characterClass)
{
    classes.push_back(std::move(characterClass));
    return classes.back().get();
}

GrexDisjunction* GrexPattern::makeDisjunction(GrexAlternative* parent)
{
    // A disjunction counts against the term cap too, so groups with no terms inside still use up
    // budget.
    termCount++;
    disjunctions.push_back(std::make_unique<GrexDisjunction>());
    disjunctions.back()->parent = parent;
    return disjunctions.back().get();
}

// The slot is taken by reference so that the first call fills the member itself; a null slot means
// the class has not been built yet.
GrexCharacterClass* GrexPattern::cached(GrexCharacterClass*& slot, std::unique_ptr<GrexCharacterClass> (*create)())
{
    if (!slot)
        slot = adoptClass(create());
    return slot;
}

GrexCharacterClass* GrexPattern::anyCharacterClass() { return cached(m_anyCharacterClass, makeAnyCharacterClass); }
GrexCharacterClass* GrexPattern::lineTerminatorClass() { return cached(m_lineTerminatorClass, makeLineTerminatorClass); }
GrexCharacterClass* GrexPattern::digitClass() { return cached(m_digitClass, makeDigitClass); }
GrexCharacterClass* GrexPattern::spaceClass() { return cached(m_spaceClass, makeSpaceClass); }
GrexCharacterClass* GrexPattern::wordClass() { return cached(m_wordClass, makeWordClass); }
GrexCharacterClass* GrexPattern::wordIgnoreCaseClass() { return cached(m_wordIgnoreCaseClass, makeWordIgnoreCaseClass); }
GrexCharacterClass* GrexPattern::nonDigitClass() { return cached(m_nonDigitClass, makeNonDigitClass); }
GrexCharacterClass* GrexPattern::nonSpaceClass() { return cached(m_nonSpaceClass, makeNonSpaceClass); }
GrexCharacterClass* GrexPattern::nonWordClass() { return cached(m_nonWordClass, makeNonWordClass); }
GrexCharacterClass* GrexPattern::nonWordIgnoreCaseClass()
{
    return cached(m_nonWordIgnoreCaseClass, makeNonWordIgnoreCaseClass);
}

namespace {

size_t memberCount(const GrexCharacterClass& characterClass)
{
    size_t count = characterClass.asciiSingles.size() + characterClass.asciiRanges.size()
        + characterClass.nonAsciiSingles.size() + characterClass.nonAsciiRanges.size();
    // Each string costs its length plus one, so a string of three code points adds 4 and an empty
    // one still adds 1.
    for (const CodePointString& string : characterClass.strings)
        count += string.size() + 1;
    return count;
}

} // namespace

GrexCharacterClass* GrexPattern::unicodeClassFor(uint32_t classId)
{
    auto found = m_propertyClasses.find(classId);
    if (found != m_propertyClasses.end())
        return found->second;
    GrexCharacterClass* characterClass = adoptClass(createUnicodeCharacterClassFor(classId));
    // Members are charged only when the class is built; later requests for the same id return
    // above and cost nothing.
    classMemberCount += memberCount(*characterClass);
    m_propertyClasses.emplace(classId, characterClass);
    return characterClass;
}

GrexCharacterClass* GrexPattern::caseClosedUnicodeClassFor(uint32_t classId, bool complemented)
{
    // Both variants of an id share one map: id 5 gives key 10 plain and 11 complemented.
    uint32_t key = classId * 2 + complemented;
    auto found = m_caseClosedPropertyClasses.find(key);
    if (found != m_caseClosedPropertyClasses.end())
        return found->second;
    const GrexCharacterClass& uncased = *unicodeClassFor(classId);
    ParseMode mode = parseModeOf(flags);
    GrexClassConstructor constructor(true, mode, &classMemberCount);
    if (!complemented) {
        // Only the strings travel through this temporary class; the code points are added one by
        // one below.
        GrexCharacterClass strings;
        strings.strings = uncased.strings;
        constructor.appendClass(strings);
        for (uint32_t c : uncased.asciiSingles)
            constructor.addCharacter(c);
        for (const ClassRange& range : uncased.asciiRanges)
            constructor.addRange(range.first, range.last);
        for (uint32_t c : uncased.nonAsciiSingles)
            constructor.addCharacter(c);
        for (const ClassRange& range : uncased.nonAsciiRanges)
            constructor.addRange(range.first, range.last);
    } else if (mode == ParseMode::UnicodeSets) {
        // Complementing comes after closing here, so the two modes differ: for \P{Lu}, the closure
        // of Lu holds both a and A and its complement neither, while the u branch below starts
        // from a complement holding a and closes it to include A. The nested call passes false, so
        // it recurses only once, and it caches the plain variant as well.
        GrexClassConstructor plain(false, mode, &classMemberCount);
        plain.appendComplementOf(*caseClosedUnicodeClassFor(classId, false), false);
        constructor.appendClass(plain.members());
    } else {
        constructor.appendComplementOf(uncased, true);
    }
    GrexCharacterClass* characterClass = adoptClass(constructor.takeClass());
    m_caseClosedPropertyClasses.emplace(key, characterClass);
    return characterClass;
}

// The option bits in flags are kept, so a second parse runs under the same options.
void GrexPattern::resetTree()
{
    patternFlags = 0;
    groupCount = 0;
    startPositionSlot = 0;
    duplicateNameCount = 0;
    body = nullptr;
    // These pointers refer to objects in classes; left set, they would make cached() return a
    // class freed below.
    m_anyCharacterClass = m_lineTerminatorClass = m_digitClass = m_spaceClass = m_wordClass = nullptr;
    m_wordIgnoreCaseClass = m_nonDigitClass = m_nonSpaceClass = m_nonWordClass = m_nonWordIgnoreCaseClass = nullptr;
    m_propertyClasses.clear();
    m_caseClosedPropertyClasses.clear();
    disjunctions.clear();
    classes.clear();
    // Swapping with a temporary gives up the buffer as well, where clear() would keep its
    // capacity.
    GroupNameList().swap(groupNames);
    namedGroups.clear();
    duplicateNameOf.clear();
    termCount = 0;
    classMemberCount = 0;
}

template<typename CharType>
ErrorCode GrexPattern::compile(const CharType* pattern, uint32_t length, size_t stackLimit)
{
    if (!stackLimit)
        stackLimit = Kestrone::ThreadLocal::stackLimit();
    GrexPatternConstructor constructor(*this, stackLimit + stackLimitReserve);
    ErrorCode parsed = parsePattern(constructor, pattern, length, parseModeOf(flags));
    constructor.checkBudget();
    // An error recorded by the constructor takes precedence over the parser's result.
    if (constructor.error() != ErrorCode::NoError)
        return constructor.error();
    if (parsed != ErrorCode::NoError)
        return parsed;
    constructor.rewrite();
    if (constructor.error() != ErrorCode::NoError)
        return constructor.error();
    ErrorCode laidOut = constructor.layout();
    if (laidOut != ErrorCode::NoError)
        return laidOut;
    if (has(HasNamedGroups)) {
        // Group numbers index this list directly, hence the extra slot for number 0.
        groupNames.resize(groupCount + 1, nullptr);
        for (auto& entry : namedGroups) {
            NamedGroupNumbers& numbers = entry.second;
            // A two-element list is cut to its first element. In a longer one, the first element
            // is the value shared by the groups listed after it: {1, 2, 5} sets duplicateNameOf[2]
            // and duplicateNameOf[5] to 1. Groups without an entry keep 0.
            if (numbers.size() == 2) {
                numbers.resize(1);
            } else if (numbers.size() > 2 && duplicateNameCount) {
                duplicateNameOf.resize(groupCount + 1, 0);
                for (size_t i = 1; i < numbers.size(); i++)
                    duplicateNameOf[numbers[i]] = numbers[0];
            }
        }
    }
    return ErrorCode::NoError;
}

// Runs the destructor only; the collector reclaims the record's own memory.
void GrexPattern::finalize(void* record, void*)
{
    static_cast<GrexPattern*>(record)->~GrexPattern();
}

void GrexPattern::release(GrexPattern* pattern)
{
    // The finalizer is removed first, since the destructor runs by hand here and must not run
    // again at collection.
    GC_REGISTER_FINALIZER_NO_ORDER(pattern, nullptr, nullptr, nullptr, nullptr);
    pattern->~GrexPattern();
    GC_FREE(pattern);
}

template<typename CharType>
GrexPattern* GrexPattern::createFrom(const CharType* pattern, uint32_t length, uint16_t flags, ErrorCode& error,
    size_t stackLimit)
{
    void* memory = GC_MALLOC(sizeof(GrexPattern));
    if (!memory)
        throw std::bad_alloc();
    GrexPattern* result = new (memory) GrexPattern(flags);
    try {
        // A compile error is not an exception: the record is still returned and gets its
        // finalizer.
        error = result->compile(pattern, length, stackLimit);
    } catch (...) {
        // No finalizer is registered yet, so what the partly built record owns has to be destroyed
        // here.
        result->~GrexPattern();
        GC_FREE(memory);
        throw;
    }
    GC_REGISTER_FINALIZER_NO_ORDER(result, finalize, nullptr, nullptr, nullptr);
    return result;
}

GrexPattern* GrexPattern::create(const uint8_t* pattern, uint32_t length, uint16_t flags, ErrorCode& error,
    size_t stackLimit)
{
    return createFrom(pattern, length, flags, error, stackLimit);
}

GrexPattern* GrexPattern::create(const char16_t* pattern, uint32_t length, uint16_t flags, ErrorCode& error,
    size_t stackLimit)
{
    return createFrom(pattern, length, flags, error, stackLimit);
}

GrexPattern* GrexPattern::create(Kestrone::String* pattern, uint16_t flags, ErrorCode& error, size_t stackLimit)
{
    Kestrone::StringBufferAccess access = pattern->bufferAccess();
    // An overlong string is passed on as one unit past the maximum, so it still exceeds the limit;
    // a bare cast would turn a length of 2^32 + 5 into 5.
    uint32_t length = access.length > maximumPatternLength ? maximumPatternLength + 1 : uint32_t(access.length);
    try {
        GrexPattern* result = access.has8BitContent ? create(access.latin1(), length, flags, error, stackLimit)
                                                    : create(access.utf16(), length, flags, error, stackLimit);
        access.release();
        return result;
    } catch (...) {
        // The buffer access is released on the throwing path too, matching the normal return.
        access.release();
        throw;
    }
}

} // namespace Grex
} // namespace RUZ
