/*
 * Builds regular expression objects and runs them over strings. Source and flags are turned into
 * option bits and an escaped source, the per-VM pattern cache supplies the parsed pattern, and
 * bytecode is compiled at the first match that needs it and then shared through the cache entry.
 * The match functions run the interpreter into an array of offsets, two for each group, and record
 * the attempt in the context's legacy statics. The result builders turn those offsets into arrays
 * and strings. Slot 0 of an object is lastIndex throughout, and the group count is known only once
 * there is bytecode, so results are built after a match.
 */
#include "runtime/RegExpObject.h"

#include "grex/GrexByteCompiler.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexErrorCode.h"
#include "grex/GrexInterpreter.h"
#include "grex/GrexNamedGroups.h"
#include "grex/GrexPattern.h"
#include "grex/GrexSyntaxChecker.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/LegacyRegExpStatics.h"
#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/ObjectStructure.h"
#include "runtime/RegExpPatternCache.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

using RUZ::Grex::CompiledPattern;
using RUZ::Grex::GrexPattern;

// lastIndex is slot 0 of every RegExp structure, and the slot holds it
// (read from the holder: the slot word a lookup copied may be older).
struct RegExpLastIndexAccess {
    static Value get(ExecutionState&, Object* holder, const Value&, const StoredValue&) { return holder->valueAt(0); }
    static bool set(ExecutionState&, Object* holder, const Value&, StoredValue&, const Value& value)
    {
        holder->setValueAt(0, value);
        return true;
    }
};

namespace {

NativeAccessorPropertyData s_lastIndexAccessorData
    = { NativeAccessorPropertyData::writable, RegExpLastIndexAccess::get, RegExpLastIndexAccess::set };

// Being noreturn matters to the catch blocks that end in this call: pattern in compileSource and
// compiled in ensureByteCode have no value on that path, and control must not reach their use.
[[noreturn]] void throwMessage(ExecutionState& state, ErrorCode code, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, String::fromLatin1(message, strlen(message)));
}

bool isLineTerminator(char16_t unit)
{
    return unit == '\n' || unit == '\r' || unit == 0x2028 || unit == 0x2029;
}

// The escape letters of a line terminator, after the backslash.
const char* terminatorEscape(char16_t unit)
{
    switch (unit) {
    case '\n':
        return "n";
    case '\r':
        return "r";
    case 0x2028:
        return "u2028";
    default:
        return "u2029";
    }
}

// The place of a flag letter in "dgimsuvy" (its bit in the flag set), or
// -1 for any other unit.
int flagPlace(char16_t unit)
{
    switch (unit) {
    case 'd':
        return 0;
    case 'g':
        return 1;
    case 'i':
        return 2;
    case 'm':
        return 3;
    case 's':
        return 4;
    case 'u':
        return 5;
    case 'v':
        return 6;
    case 'y':
        return 7;
    default:
        return -1;
    }
}

// The record belongs to the context, so attempts by different objects running in one context
// overwrite each other's.
LegacyRegExpStatics& legacyStatics(ExecutionState& state)
{
    return state.context()->legacyRegExpStatics();
}

} // namespace

NativeAccessorPropertyData* RegExpObject::lastIndexAccessorData()
{
    return &s_lastIndexAccessorData;
}

// The object takes the structure shared by plain RegExp objects and has one value slot, lastIndex,
// starting at 0. hasOnlyLastIndexProperty later compares against this same structure to tell that
// nothing was added or redefined.
RegExpObject::RegExpObject(ExecutionState& state, Object* prototype)
    : Object(state, prototype, 1)
    , m_legacyFeaturesEnabled(true)
    , m_lastIndexNotWritable(false)
    , m_hasOwnFlagProperty(false)
{
    m_structure = state.context()->vmInstance()->regExpObjectStructure();
    m_values[0] = StoredValue(Value(0));
}

RegExpObject::RegExpObject(ExecutionState& state, Object* prototype, String* source, String* flags)
    : RegExpObject(state, prototype)
{
    initWithFlagsText(state, source, flags);
}

RegExpObject::RegExpObject(ExecutionState& state, String* source, String* flags)
    : RegExpObject(state, state.context()->globalObject()->regexpPrototype(state), source, flags)
{
}

// Evaluates a literal again without escaping, hashing or parsing: everything comes from the site
// that fillLiteralSite filled from an earlier object. The delegated constructor has already set
// lastIndex to 0. The bytecode copied may still be null, in which case ensureByteCode supplies it
// at the first match.
RegExpObject::RegExpObject(ExecutionState& state, const RegExpLiteralSite& site)
    : RegExpObject(state, state.context()->globalObject()->regexpPrototype(state))
{
    m_source = site.source;
    m_flagsText = site.flagsText;
    m_option = site.option;
    m_grexPattern = site.grexPattern;
    m_bytecode = site.bytecode;
}

void RegExpObject::fillLiteralSite(RegExpLiteralSite& site) const
{
    site.source = m_source;
    site.flagsText = m_flagsText;
    site.option = m_option;
    site.grexPattern = m_grexPattern;
    site.bytecode = m_bytecode;
}

// A site filled before the first match holds no bytecode. Once some object with the same source
// and options has compiled it, the cache entry has it, and copying it here spares later objects of
// the site the lookup. A pattern no longer in the cache leaves the site as it was.
void RegExpObject::refreshLiteralSite(ExecutionState& state, RegExpLiteralSite& site)
{
    RegExpPatternCache* cache = state.context()->vmInstance()->regExpPatternCache();
    if (RegExpCacheEntry* entry = cache->find(site.source, site.option))
        site.bytecode = entry->bytecode;
}

// Reports a bad flag through message instead of throwing, so that checkSyntax can use it too. The
// first problem ends the scan: "gg" gives the message at place 1 of the table, and "uv" fails at
// the v because the u bit is already seen. The returned bits are meaningful only when message is
// null.
RegExpObject::Option RegExpObject::readOption(String* flags, const char*& message)
{
    static const char* const repeated[] = { "RegExp has multiple 'd' flags", "RegExp has multiple 'g' flags",
        "RegExp has multiple 'i' flags", "RegExp has multiple 'm' flags", "RegExp has multiple 's' flags",
        "RegExp has multiple 'u' flags", "RegExp has multiple 'v' flags", "RegExp has multiple 'y' flags" };
    unsigned seen = None;
    message = nullptr;
    StringBufferAccess access = flags->bufferAccess();
    for (size_t i = 0; i < access.length && !message; i++) {
        int place = flagPlace(access.charAt(i));
        if (place < 0) {
            message = "RegExp has invalid flag";
            break;
        }
        unsigned bit = 1u << place;
        if (seen & bit)
            message = repeated[place];
        else if (bit == Unicode && (seen & UnicodeSets))
            message = "RegExp already have 'v' flag";
        else if (bit == UnicodeSets && (seen & Unicode))
            message = "RegExp already have 'u' flag";
        seen |= bit;
    }
    // Both ways out of the loop pass here, so the access is released before parseOption gets to
    // throw.
    access.release();
    return static_cast<Option>(seen);
}

RegExpObject::Option RegExpObject::parseOption(ExecutionState& state, String* flags)
{
    const char* message;
    Option option = readOption(flags, message);
    if (message)
        throwMessage(state, ErrorCode::SyntaxError, message);
    return option;
}

// Answers null for a valid pattern, otherwise the message. A cache hit counts only when the flags
// are valid and the entry has no error; everything else goes to the syntax checker. The cache is
// keyed by escaped source, so a body that escapePattern would change, such as one with a bare "/"
// inside a class, can miss, which costs a check but not a wrong answer.
String* RegExpObject::checkSyntax(String* body, String* flags, RegExpPatternCache* cache)
{
    // A pattern the cache holds as parsed is valid: a library evaluated
    // again and again finds the literals of its last evaluation there.
    if (cache) {
        const char* flagsMessage;
        Option option = readOption(flags, flagsMessage);
        if (!flagsMessage) {
            RegExpCacheEntry* entry = cache->find(body, option);
            if (entry && !entry->errorMessage)
                return nullptr;
        }
    }
    const char* message = RUZ::Grex::errorMessage(RUZ::Grex::checkSyntax(body, flags));
    return message ? String::fromLatin1(message, strlen(message)) : nullptr;
}

// Makes the text that can stand between two slashes of a literal. The first pass only looks for a
// unit that might need work, so the common source comes back as the same string without a builder.
// For "a/b" the second pass copies "a", adds a backslash, and leaves copiedUpTo at 1, so that the
// final copy brings "/b" and the result is a\/b.
String* RegExpObject::escapePattern(String* source)
{
    size_t length = source->length();
    if (!length)
        return source;
    StringBufferAccess access = source->bufferAccess();
    bool needed = false;
    for (size_t i = 0; i < length && !needed; i++) {
        char16_t unit = access.charAt(i);
        needed = unit == '/' || isLineTerminator(unit);
    }
    if (!needed) {
        access.release();
        return source;
    }
    // A "/" or a terminator after an odd run of backslashes is escaped by
    // the last of them already: the "/" stays, the terminator is written as
    // its escape letters. After an even run both get a backslash of their own.
    StringBuilder builder;
    size_t backslashes = 0;
    bool changed = false;
    size_t copiedUpTo = 0;
    for (size_t i = 0; i < length; i++) {
        char16_t unit = access.charAt(i);
        if (unit == '\\') {
            backslashes++;
            continue;
        }
        // Only the parity of the run matters: in \\/ the two backslashes make one escaped
        // backslash and the "/" is still bare, while in \/ it is already escaped.
        bool escaped = backslashes & 1;
        backslashes = 0;
        if (unit == '/' && !escaped) {
            builder.appendString(source, copiedUpTo, i);
            builder.appendChar('\\');
            // The "/" itself is not yet copied, so the next copy starts at i. A terminator is
            // replaced by its letters instead, and there the next copy starts after it.
            copiedUpTo = i;
            changed = true;
        } else if (isLineTerminator(unit)) {
            builder.appendString(source, copiedUpTo, i);
            if (!escaped)
                builder.appendChar('\\');
            builder.appendBytes(terminatorEscape(unit));
            copiedUpTo = i + 1;
            changed = true;
        }
    }
    access.release();
    // The first pass stops at a "/" even when it is already escaped, so a source such as a\/b gets
    // here with nothing to change and is returned as it is.
    if (!changed)
        return source;
    builder.appendString(source, copiedUpTo, length);
    return builder.finalize(nullptr);
}

RegExpCacheEntry* RegExpObject::compileSource(ExecutionState& state, String* source, Option option)
{
    return compileSource(state, source, option, RegExpPatternCache::hashText(source));
}

// Finds or makes the cache entry for an escaped source; hash must be RegExpPatternCache::hashText
// of that same source. A pattern that fails to parse is cached with its message, so a repeated
// attempt fails without parsing again. The failure is not thrown here: callers have to test
// errorMessage before using the pattern.
RegExpCacheEntry* RegExpObject::compileSource(ExecutionState& state, String* source, Option option, size_t hash)
{
    RegExpPatternCache* cache = state.context()->vmInstance()->regExpPatternCache();
    if (RegExpCacheEntry* entry = cache->find(source, option, hash))
        return entry;
    RUZ::Grex::ErrorCode error = RUZ::Grex::ErrorCode::NoError;
    GrexPattern* pattern;
    try {
        pattern = GrexPattern::create(source, option, error);
    } catch (const std::bad_alloc&) {
        throwMessage(state, ErrorCode::TypeError, "got too complicated RegExp pattern to process");
    }
    // The bytecode starts as null and is filled in by ensureByteCode, so a pattern that is created
    // but not run costs a parse only. Running out of memory throws above and leaves nothing in the
    // cache.
    return cache->insert(source, option, RegExpCacheEntry { RUZ::Grex::errorMessage(error), pattern, nullptr });
}

void RegExpObject::initWithFlagsText(ExecutionState& state, String* source, String* flags)
{
    Option option = parseOption(state, flags);
    init(state, source, option, flags);
}

// Gives the object a new pattern, both at construction and when an existing object is initialized
// again. A null flags keeps the flags text the object has.
void RegExpObject::init(ExecutionState& state, String* source, Option option, String* flags)
{
    String* previousSource = m_source;
    uint16_t previousOption = m_option;
    m_option = option;
    if (!source->length())
        source = state.context()->staticStrings().defaultRegExpSource.string();
    RegExpPatternCache::RecentSource& recent = state.context()->vmInstance()->regExpPatternCache()->recentSource();
    // The last source given is remembered by pointer along with its escaped form and hash, so
    // building many objects from one string value escapes and hashes it once. An equal string at
    // another address just does the work again.
    if (recent.given != source) {
        String* stored = escapePattern(source);
        recent = { source, stored, RegExpPatternCache::hashText(stored) };
    }
    m_source = recent.stored;
    RegExpCacheEntry* entry = compileSource(state, m_source, option, recent.hash);
    if (const char* message = entry->errorMessage) {
        // An object that already had a pattern keeps its old source and options after a syntax
        // error, in step with the pattern and bytecode, which have not been touched yet.
        m_source = previousSource;
        m_option = previousOption;
        throwMessage(state, ErrorCode::SyntaxError, message);
    }
    m_grexPattern = entry->grexPattern;
    // This may store null, and it has to: bytecode left from the former pattern would make
    // ensureByteCode return at once and run the wrong program.
    m_bytecode = entry->bytecode;
    if (flags)
        m_flagsText = flags;
    // The check comes last, so when lastIndex is read-only the TypeError is thrown with the new
    // pattern already in place.
    if (m_lastIndexNotWritable)
        throwLastIndexNotWritable(state);
    setValueAt(0, Value(0));
}

// Defines the property as usual, then notes two things that the fast paths rely on: an own
// property that hides one of the prototype's flag or source accessors, and a lastIndex that is no
// longer writable. Both are noted only after a successful definition.
bool RegExpObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    bool defined = defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    if (!defined || !name.isString())
        return defined;
    StaticStrings& strings = state.context()->staticStrings();
    String* key = name.string();
    for (const AtomicString* flagName : { &strings.global, &strings.ignoreCase, &strings.multiline, &strings.dotAll,
             &strings.unicode, &strings.unicodeSets, &strings.sticky, &strings.hasIndices, &strings.source,
             &strings.flags }) {
        // needsPropertyLookup reads this. A true that is no longer needed costs only slower
        // lookups, while a missing one would let a caller read the internal options past the
        // script's own property.
        if (key == flagName->string() || key->equals(flagName->string()))
            m_hasOwnFlagProperty = true;
    }
    if ((key == strings.lastIndex.string() || key->equals(strings.lastIndex.string()))
        && !m_structure->propertyAt(0).attributes.isWritable())
        m_lastIndexNotWritable = true;
    return defined;
}

void RegExpObject::throwLastIndexNotWritable(ExecutionState& state)
{
    Object::throwCannotWriteError(state, ObjectPropertyName(state.context()->staticStrings().lastIndex));
}

// A shortcut for assignments to lastIndex. False means nothing was stored and the caller has to
// take the general path, which also deals with a read-only lastIndex. The name is compared by
// pointer alone, so an equal string that is not the shared one simply gets false.
bool RegExpObject::storeLastIndexField(ExecutionState& state, Object* object, String* name, const Value& value)
{
    if (name != state.context()->staticStrings().lastIndex.string() || !object->isRegExpObject())
        return false;
    auto* regexp = static_cast<RegExpObject*>(object);
    if (!regexp->isLastIndexWritable())
        return false;
    regexp->setValueAt(0, value);
    return true;
}

// Makes sure m_bytecode is set before a match. False comes back only when the cache entry carries
// a parse error; a failure of the compilation itself throws.
bool RegExpObject::ensureByteCode(ExecutionState& state)
{
    if (m_bytecode)
        return true;
    RegExpCacheEntry* entry = compileSource(state, m_source, option());
    if (entry->errorMessage)
        return false;
    // The pattern is taken from the entry again, so that the group names in m_grexPattern and the
    // bytecode come from the same parse, even if the cache had to parse the source anew.
    m_grexPattern = entry->grexPattern;
    if (entry->bytecode) {
        m_bytecode = entry->bytecode;
        return true;
    }
    RUZ::Grex::ErrorCode error = RUZ::Grex::ErrorCode::NoError;
    CompiledPattern* compiled;
    try {
        compiled = RUZ::Grex::byteCompile(*m_grexPattern, ThreadLocal::regExpMemoryRegion(), error);
    } catch (const std::bad_alloc&) {
        throwMessage(state, ErrorCode::TypeError, "got too complicated RegExp pattern to process");
    }
    if (!compiled)
        throwMessage(state, ErrorCode::SyntaxError, RUZ::Grex::errorMessage(error));
    m_bytecode = compiled;
    // Storing it in the entry as well lets other objects with the same source and options skip the
    // compilation.
    entry->bytecode = compiled;
    return true;
}

// Null also when the bytecode is not there yet, so a caller that wants this shortcut has to call
// ensureByteCode first.
const RUZ::Grex::RequiredLiteral* RegExpObject::literalAnsweringSearch(bool eightBit) const
{
    return m_bytecode ? RUZ::Grex::literalAnsweringSearch(*m_bytecode, eightBit) : nullptr;
}

// Brings the legacy record up to date after searches done by plain text comparison instead of the
// interpreter. A null lastMatch means none was found: the input is still noted, but the previous
// match record stays. The group count passed is 0, so lastMatch needs only the two offsets of the
// whole match.
void RegExpObject::noteLiteralSearches(ExecutionState& state, String* subject, const uint32_t* lastMatch)
{
    // Every attempt begins alike and a match's record replaces the one
    // before: the last match's record and a beginning are all that stay.
    beginLegacyAttempt(state, subject);
    if (lastMatch)
        legacyStatics(state).record(subject, uint32_t(subject->length()), lastMatch, 0);
}

// The slots below duplicateSlotBase are start and end pairs, the first pair being the whole match:
// a base of 8 gives 8 / 2 - 1 = 3 groups. Without bytecode the answer is 0, whatever the pattern
// holds.
uint32_t RegExpObject::groupCount() const
{
    return m_bytecode ? m_bytecode->duplicateSlotBase / 2 - 1 : 0;
}

bool RegExpObject::hasNamedGroups() const
{
    return m_grexPattern && !m_grexPattern->namedGroups.empty();
}

bool RegExpObject::hasOnlyLastIndexProperty(ExecutionState& state) const
{
    return m_structure == state.context()->vmInstance()->regExpObjectStructure();
}

// Runs the interpreter on a subject's units from startIndex into output,
// which holds outputSize offsets; answers the interpreter's code.
static uint32_t runInterpreter(ExecutionState& state, const CompiledPattern& compiled, const StringBufferAccess& units,
    size_t startIndex, uint32_t* output)
{
    // A match sets every group's start entry (unset when it took no part);
    // no other entry is read after a match, nor any after none.
    size_t length = units.length;
    uint32_t start = RUZ::Grex::interpretNoMatch;
    // A start equal to the length still runs, because an empty match can succeed at the end: on a
    // subject of 3 units, 3 is tried and 4 is a plain no match.
    if (startIndex <= length) {
        if (units.has8BitContent)
            start = RUZ::Grex::interpret(compiled, units.latin1(), uint32_t(length), uint32_t(startIndex), output);
        else
            start = RUZ::Grex::interpret(compiled, units.utf16(), uint32_t(length), uint32_t(startIndex), output);
    }
    // The interpreter reports its failures as reserved values of the start offset. They are turned
    // into RangeErrors here, so callers need to tell only interpretNoMatch from a real start.
    if (start == RUZ::Grex::interpretTooManySteps)
        throwMessage(state, ErrorCode::RangeError, "regular expression too complex");
    if (start == RUZ::Grex::interpretStackExhausted)
        throwMessage(state, ErrorCode::RangeError, "Maximum call stack size exceeded");
    if (start == RUZ::Grex::interpretOutOfMemory)
        throwMessage(state, ErrorCode::RangeError, "out of memory");
    return start;
}

static uint32_t runInterpreter(
    ExecutionState& state, const CompiledPattern& compiled, String* subject, size_t startIndex, uint32_t* output)
{
    StringBufferAccess units = subject->bufferAccess();
    uint32_t start;
    // The inner call throws on the interpreter's failure codes, so the units have to be released
    // on that path as well as on the normal one.
    try {
        start = runInterpreter(state, compiled, units, startIndex, output);
    } catch (...) {
        units.release();
        throw;
    }
    units.release();
    return start;
}

// Runs ahead of every attempt, before its outcome is known, so the input is updated even when
// nothing matches. The offsets of the last match are replaced only by a later call of record.
void RegExpObject::beginLegacyAttempt(ExecutionState& state, String* subject)
{
    LegacyRegExpStatics& statics = legacyStatics(state);
    // A match by an object of the legacy kind makes the record readable
    // again after a subclass instance's exec result cleared it.
    if (m_legacyFeaturesEnabled)
        statics.valid = true;
    statics.input = subject;
    m_lastSubject = subject;
}

RegExpObject::SubjectSearch::SubjectSearch(RegExpObject* regexp, String* subject)
    : m_regexp(regexp)
    , m_subject(subject)
    , m_units(subject->bufferAccess())
{
}

bool RegExpObject::matchInto(ExecutionState& state, String* subject, size_t startIndex, RegExpMatchOutput& output)
{
    SubjectSearch search(this, subject);
    return search.matchFrom(state, startIndex, output);
}

// The match without side effects on lastIndex: it neither reads nor writes it, whatever the flags,
// and leaves that to the caller. The units must be those of subject, since the legacy record pairs
// the offsets found in them with subject.
bool RegExpObject::matchUnitsInto(ExecutionState& state, String* subject, const StringBufferAccess& units,
    size_t startIndex, RegExpMatchOutput& output)
{
    beginLegacyAttempt(state, subject);
    if (!m_bytecode && !ensureByteCode(state))
        return false;
    const CompiledPattern& compiled = *m_bytecode;
    uint32_t* entries = output.prepare(compiled.outputSize);
    uint32_t start = runInterpreter(state, compiled, units, startIndex, entries);
    if (start == RUZ::Grex::interpretNoMatch)
        return false;
    legacyStatics(state).record(subject, uint32_t(subject->length()), entries, groupCount());
    return true;
}

// Matches once from startIndex and appends the pairs to result without clearing it, which
// collectFollowingMatches builds on. With the g or y flag a failure resets lastIndex to 0. A
// success stores the match's end there only for testOnly, which in turn adds no pairs; otherwise
// lastIndex is left as it was.
bool RegExpObject::match(
    ExecutionState& state, String* subject, RegExpMatchRecord& result, bool testOnly, size_t startIndex)
{
    beginLegacyAttempt(state, subject);
    if (!ensureByteCode(state)) {
        result.groupCount = 0;
        return false;
    }
    const CompiledPattern& compiled = *m_bytecode;
    uint32_t groupCount = compiled.duplicateSlotBase / 2 - 1;
    result.groupCount = groupCount;

    // Patterns needing up to 128 offsets use the stack and avoid an allocation per match; an
    // outputSize of 130 goes to the vector.
    constexpr size_t inlineSlots = 128;
    uint32_t inlineOutput[inlineSlots];
    std::vector<uint32_t> heapOutput;
    uint32_t* output = inlineOutput;
    if (compiled.outputSize > inlineSlots) {
        heapOutput.resize(compiled.outputSize);
        output = heapOutput.data();
    }
    uint32_t start = runInterpreter(state, compiled, subject, startIndex, output);

    bool writesLastIndex = m_option & (Global | Sticky);
    if (start == RUZ::Grex::interpretNoMatch) {
        if (writesLastIndex)
            setLastIndex(state, Value(0));
        return false;
    }
    legacyStatics(state).record(subject, uint32_t(subject->length()), output, groupCount);
    if (testOnly && writesLastIndex)
        setLastIndex(state, Value(static_cast<double>(output[1])));
    if (!testOnly) {
        // The end of a group that took no part is copied along but means nothing; readers have to
        // test the start against unset first.
        for (uint32_t k = 0; k <= groupCount; k++)
            result.pairs.push_back({ output[2 * k], output[2 * k + 1] });
    }
    return true;
}

// Hides the g flag for one match, so that a g pattern does not have lastIndex reset when nothing
// is found. The y flag stays, with its effect on both matching and lastIndex. The flag is put back
// on a throw too, or the object would lose it for good.
bool RegExpObject::matchNonGlobally(
    ExecutionState& state, String* subject, RegExpMatchRecord& result, bool testOnly, size_t startIndex)
{
    uint16_t saved = m_option;
    m_option &= ~Global;
    try {
        bool matched = match(state, subject, result, testOnly, startIndex);
        m_option = saved;
        return matched;
    } catch (...) {
        m_option = saved;
        throw;
    }
}

void RegExpObject::collectFollowingMatches(ExecutionState& state, String* subject, RegExpMatchRecord& result)
{
    bool unicode = m_option & (Unicode | UnicodeSets);
    size_t length = subject->length();
    for (uint64_t attempts = 1;; attempts++) {
        // Each match appends its pairs: the last match's whole is at its
        // width from the end.
        RegExpMatchRecord::Pair whole = *result.match(result.matchCount() - 1);
        size_t next = whole.end;
        // Searching again at the end of an empty match would find the same one forever, so the
        // start moves on by at least one unit. Before a surrogate pair at 0 it moves to 2 under u
        // or v, and to 1 without them.
        if (whole.start == whole.end) {
            // Step over a whole code point under u or v.
            if (unicode && next + 1 < length && (subject->charAt(next) & 0xFC00) == 0xD800
                && (subject->charAt(next + 1) & 0xFC00) == 0xDC00)
                next += 2;
            else
                next += 1;
        }
        if (!matchNonGlobally(state, subject, result, false, next))
            return;
        if (attempts > 1000000000)
            throwMessage(state, ErrorCode::RangeError, "Maximum Reasonable match size exceeded.");
    }
}

RegExpObject::SubjectTexts::SubjectTexts(ExecutionState& state, String* subject)
    : m_strings(state.context()->staticStrings())
    , m_subject(subject)
    , m_units(subject->bufferAccess())
{
}

// Picks the cheapest way to make the text of a range. A single Latin-1 unit comes from the shared
// one-character strings, a short range is copied in the subject's own width, and the rest is left
// to substring.
String* RegExpObject::SubjectTexts::text(size_t start, size_t end)
{
    size_t count = end - start;
    if (count == 1) {
        char16_t unit = m_units.charAt(start);
        if (unit < 256)
            return m_strings.singleCharString(unit).string();
    }
    // The empty text, the whole subject and long views come without a copy.
    if (!count || count == m_units.length || count > String::longestCopiedSubstring)
        return m_subject->substring(start, end);
    return m_units.has8BitContent ? String::fromLatin1(m_units.latin1() + start, count)
                                  : String::fromUTF16(m_units.utf16() + start, count);
}

// Builds the result array of exec from the offsets of a successful match by this object. It needs
// the bytecode for the group count, and offsets must hold a pair for the whole match and for each
// group.
ArrayObject* RegExpObject::createRegExpMatchedArray(ExecutionState& state, const uint32_t* offsets, String* subject)
{
    StaticStrings& strings = state.context()->staticStrings();
    size_t elementCount = size_t(groupCount()) + 1;
    // The start and end of group k (0: the whole match).
    auto pairOf = [offsets](size_t k) { return RegExpMatchRecord::Pair { offsets[2 * k], offsets[2 * k + 1] }; };
    auto textOf = [&](SubjectTexts& texts, size_t k) {
        RegExpMatchRecord::Pair pair = pairOf(k);
        // The start alone decides whether a group took part, as the interpreter does not set the
        // end of one that did not. Such a group gives undefined, unlike a group that matched the
        // empty text.
        return pair.start == RegExpMatchRecord::unset ? Value() : Value(texts.text(pair.start, pair.end));
    };
    // The usual result keeps index, input and groups in the array's own
    // block, after its elements: one allocation for the whole result, made
    // first, whose elements are each stored as made (the array on the stack
    // holds those made before).
    bool usual = !(m_option & HasIndices) && elementCount <= ArrayObject::maximumInlineLength;
    ArrayObject* array;
    // The texts are held in memory from the collector's allocator, because making the later ones
    // may start a collection that has to see the earlier ones.
    std::vector<Value, GCAllocator<Value>> inHeap;
    if (usual) {
        array = ArrayObject::createWithValuesInBlock(state, static_cast<uint32_t>(elementCount), 3);
        SubjectTexts texts(state, subject);
        bool stored = array->tryDefineLiteralElementsInVector(
            0, elementCount, [&](size_t k) { return textOf(texts, k); });
        KESTRONE_RELEASE_ASSERT(stored);
    } else {
        inHeap.resize(elementCount);
        {
            SubjectTexts texts(state, subject);
            for (size_t k = 0; k < elementCount; k++)
                inHeap[k] = textOf(texts, k);
        }
        array = static_cast<ArrayObject*>(Builtins::createArrayFromList(state, elementCount, inHeap.data()).asPointerValue());
    }
    size_t firstCount = elementCount;
    // Named groups reuse the value already stored for the numbered element, so no text is made
    // twice.
    auto elementOf = [&](uint32_t group) { return usual ? array->fastElementAt(group) : inHeap[group]; };
    auto define = [&](const AtomicString& name, const Value& value) {
        array->defineOwnProperty(
            state, ObjectPropertyName(name), ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes));
    };

    const GrexPattern* pattern = m_grexPattern;
    bool named = pattern && !pattern->namedGroups.empty();
    // The group of a name that took part: the last of its groups that did.
    auto groupOfName = [&](String* name) -> uint32_t {
        const RUZ::Grex::NamedGroupNumbers* numbers = RUZ::Grex::findNamedGroup(pattern->namedGroups, name);
        if (!numbers || numbers->empty())
            return 0;
        if (numbers->size() == 1)
            return (*numbers)[0];
        // Zero can stand for no group because number 0 is the whole match, which has no name.
        // makeGroups turns it into undefined.
        uint32_t chosen = 0;
        for (size_t i = 1; i < numbers->size(); i++) {
            uint32_t group = (*numbers)[i];
            if (group < firstCount && offsets[2 * group] != RegExpMatchRecord::unset)
                chosen = group;
        }
        return chosen;
    };
    // Each distinct name once, in the order of its first group.
    std::vector<String*, GCAllocator<String*>> names;
    if (named) {
        // groupNames is indexed by group number, so the walk starts after the whole match, and
        // unnamed groups have a null name there.
        for (size_t number = 1; number < pattern->groupNames.size(); number++) {
            String* name = pattern->groupNames[number];
            if (!name)
                continue;
            bool seen = false;
            for (String* other : names)
                seen = seen || other == name || other->equals(name);
            if (!seen)
                names.push_back(name);
        }
    }
    // Used for the texts and, under the d flag, for the index pairs; valueOf supplies what a group
    // number stands for. Without named groups the value is undefined rather than an empty object.
    auto makeGroups = [&](auto valueOf) -> Value {
        if (!named)
            return Value();
        // The null prototype keeps a group name such as toString from mixing with inherited
        // properties.
        auto* groups = new Object(state, static_cast<Object*>(nullptr));
        for (String* name : names) {
            uint32_t group = groupOfName(name);
            groups->defineOwnProperty(state, ObjectPropertyName(state, Value(name)),
                ObjectPropertyDescriptor(group ? valueOf(group) : Value(), Builtins::dataPropertyAttributes));
        }
        return Value(groups);
    };

    Value index(static_cast<double>(offsets[0]));
    VMInstance* vm = state.context()->vmInstance();
    // The d flag adds a fourth property, indices, which the prebuilt structure does not have. An
    // array whose structure is not the root one also takes the definitions by name below.
    if (!(m_option & HasIndices) && array->structure() == vm->rootStructure()) {
        // The usual result: a fresh array gets index, input and groups at
        // once, as the prebuilt structure of the three, instead of three
        // definitions by name.
        Value groups = makeGroups(elementOf);
        StoredValue* values = array->values();
        if (!usual) {
            values = static_cast<StoredValue*>(GC_MALLOC(3 * sizeof(StoredValue)));
            KESTRONE_RELEASE_ASSERT(values);
        }
        // The order is that of regExpMatchArrayStructure, index, input, groups, since the
        // structure finds the values by position.
        values[0] = StoredValue(index);
        values[1] = StoredValue(Value(subject));
        values[2] = StoredValue(groups);
        array->adoptLiteralProperties(vm->regExpMatchArrayStructure(), values);
        // Done after the match was recorded: for an object without the legacy features the record
        // must not stay readable. beginLegacyAttempt makes it valid again for the next object that
        // has them.
        if (!m_legacyFeaturesEnabled)
            legacyStatics(state).invalidate();
        return array;
    }
    define(strings.index, index);
    define(strings.input, Value(subject));
    if (m_option & HasIndices) {
        std::vector<Value, GCAllocator<Value>> indices;
        for (size_t k = 0; k < firstCount; k++) {
            RegExpMatchRecord::Pair pair = pairOf(k);
            if (pair.start == RegExpMatchRecord::unset) {
                indices.push_back(Value());
                continue;
            }
            Value bounds[2] = { Value(static_cast<double>(pair.start)), Value(static_cast<double>(pair.end)) };
            indices.push_back(Builtins::createArrayFromList(state, 2, bounds));
        }
        auto* indexArray = static_cast<Object*>(
            Builtins::createArrayFromList(state, indices.size(), indices.data()).asPointerValue());
        define(strings.indices, Value(indexArray));
        // The groups object holds the same pair arrays as the numbered elements, not copies of
        // them.
        Value indexGroups = makeGroups([&](uint32_t group) { return indices[group]; });
        indexArray->defineOwnProperty(state, ObjectPropertyName(strings.groups),
            ObjectPropertyDescriptor(indexGroups, Builtins::dataPropertyAttributes));
    }
    define(strings.groups, makeGroups(elementOf));

    if (!m_legacyFeaturesEnabled)
        legacyStatics(state).invalidate();
    return array;
}

// Appends the captures of a single match to array, leaving out the whole match at 0, with
// undefined for groups that took no part. On entry index must be below limit, since the test comes
// after each store: with index 3 and limit 4 one capture is stored, index becomes 4 and the rest
// are dropped.
void RegExpObject::pushCapturesToArray(ExecutionState& state, Object* array, size_t& index, size_t limit,
    const RegExpMatchRecord& result, String* subject)
{
    for (size_t k = 1; k < result.pairs.size(); k++) {
        const RegExpMatchRecord::Pair& pair = result.pairs[k];
        Value value = pair.start == RegExpMatchRecord::unset ? Value() : Value(subject->substring(pair.start, pair.end));
        ObjectPropertyName name(state, Value(static_cast<double>(index)));
        if (!array->defineOwnProperty(state, name, ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes)))
            Object::throwCannotDefineError(state, name);
        if (++index == limit)
            return;
    }
}

// False lets the caller use the internal options and source instead of looking properties up by
// name. That takes a real RegExp object without own flag properties, directly under a RegExp
// prototype object; a subclass instance has another prototype in between and gets true. The cast
// is reached only after the type test.
bool RegExpObject::needsPropertyLookup(ExecutionState& state, Object* object)
{
    if (!object->isRegExpObject() || static_cast<RegExpObject*>(object)->m_hasOwnFlagProperty)
        return true;
    Object* prototype = object->getPrototypeObject(state);
    return !prototype || !prototype->isRegExpPrototypeObject();
}

// Makes each combination of flags once per VM and keeps it in a table indexed by the option bits.
// Bits 1 and 3, option 10, give "gm". The mask keeps the index below 256, and the letters come out
// in alphabetical order, which is the order the flags property uses.
String* RegExpObject::flagsStringOf(ExecutionState& state, unsigned option)
{
    String** table = state.context()->vmInstance()->regExpFlagsStrings();
    option &= 0xFF;
    if (!table[option]) {
        static const char letters[] = "dgimsuvy";
        char text[9];
        size_t count = 0;
        for (unsigned bit = 0; bit < 8; bit++) {
            if (option & (1u << bit))
                text[count++] = letters[bit];
        }
        table[option] = String::fromLatin1(text, count);
    }
    return table[option];
}

} // namespace Kestrone
