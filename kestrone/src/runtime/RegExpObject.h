// The engine's RegExp objects: an escaped source text, the flag set, the
// parsed pattern and byte code shared through the VM's pattern cache, and
// "lastIndex", the first property of the VM-wide RegExp structure, whose
// value lives in the object's first value slot (a native accessor reads and
// writes it there, and a write site's cache may store to it directly). Also the matching operations the
// RegExp and String builtins build on, and the syntax check the lexer runs
// on every regular-expression literal.
#pragma once

#include "parser/syntax/InlineVector.h"
#include "runtime/Object.h"

#include <cstdint>
#include <vector>

namespace RUZ {
namespace Grex {
class CompiledPattern;
class GrexPattern;
class RequiredLiteral;
}
}

namespace Kestrone {

class ArrayObject;
class ExecutionState;
class StaticStrings;
class String;
struct NativeAccessorPropertyData;
struct RegExpCacheEntry;
class RegExpPatternCache;

// What a regular-expression literal's code site keeps after its first
// evaluation, so that the next ones make their object without parsing the
// flags, escaping the source or looking it up in the VM's pattern cache
// (whose entries move on insertion, so they are never held). Collected,
// scanned memory kept alive by the code block.
struct RegExpLiteralSite {
    String* source;
    String* flagsText;
    RUZ::Grex::GrexPattern* grexPattern;
    // Null until an object of the literal has matched and the site has
    // been evaluated again.
    RUZ::Grex::CompiledPattern* bytecode;
    uint16_t option;
};

// The output of one search (see matchInto): patterns of up to 15 groups
// without duplicated names fit in the record itself, so a search allocates
// nothing.
class RegExpMatchOutput {
public:
    RegExpMatchOutput() = default;
    RegExpMatchOutput(const RegExpMatchOutput&) = delete;
    RegExpMatchOutput& operator=(const RegExpMatchOutput&) = delete;

    // Room for `size` entries; earlier entries are not kept.
    uint32_t* prepare(size_t size)
    {
        if (size > inlineSize) {
            if (m_heap.size() < size)
                m_heap.resize(size);
            m_data = m_heap.data();
        }
        return m_data;
    }
    uint32_t operator[](size_t index) const { return m_data[index]; }
    const uint32_t* data() const { return m_data; }

private:
    static constexpr size_t inlineSize = 32;
    uint32_t m_inline[inlineSize];
    uint32_t* m_data = m_inline;
    std::vector<uint32_t> m_heap;
};

// The captures of one or more matches: per match groupCount + 1 pairs of
// code-unit offsets {start, end}, pair 0 the whole match; a start of
// 0xFFFFFFFF marks a group that did not take part.
struct RegExpMatchRecord {
    struct Pair {
        uint32_t start;
        uint32_t end;
    };
    static constexpr uint32_t unset = 0xFFFFFFFF;

    uint32_t groupCount = 0;
    // The pairs of every match found, groupCount + 1 of them per match, in
    // order (one match's fit without an allocation).
    InlineVector<Pair, 16> pairs;
    size_t width() const { return size_t(groupCount) + 1; }
    size_t matchCount() const { return pairs.size() / width(); }
    const Pair* match(size_t index) const { return pairs.data() + index * width(); }
};

class RegExpObject : public Object {
public:
    // The flag set, one bit per letter in canonical order.
    enum Option : uint8_t {
        None = 0,
        HasIndices = 0x01,
        Global = 0x02,
        IgnoreCase = 0x04,
        MultiLine = 0x08,
        DotAll = 0x10,
        Unicode = 0x20,
        UnicodeSets = 0x40,
        Sticky = 0x80,
    };

    // The realm's RegExp.prototype as prototype (literals, String methods).
    RegExpObject(ExecutionState& state, String* source, String* flags);
    // A given prototype (the RegExp constructor).
    RegExpObject(ExecutionState& state, Object* prototype, String* source, String* flags);
    // Empty pattern fields, for the two forms above.
    RegExpObject(ExecutionState& state, Object* prototype);
    // A literal's object from what its site kept (see fillLiteralSite).
    RegExpObject(ExecutionState& state, const RegExpLiteralSite& site);

    bool isRegExpObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;

    // Parses the flags, then runs init; the flags text is kept for compile.
    void initWithFlagsText(ExecutionState& state, String* source, String* flags);
    // Sets source, option and pattern together (SyntaxError for an invalid
    // pattern, leaving the object as it was), then lastIndex = 0: TypeError
    // when lastIndex is not writable, which leaves lastIndex alone.
    void init(ExecutionState& state, String* source, Option option, String* flags = nullptr);
    // The stored form of a source text: every unescaped "/" and every line
    // terminator is escaped, so the text reads back as a literal's body.
    static String* escapePattern(String* source);

    // Copies what a literal's later objects share with this one.
    void fillLiteralSite(RegExpLiteralSite& site) const;
    // Takes the byte code a match of an earlier object of the literal left
    // in the pattern cache, when the site has none yet.
    static void refreshLiteralSite(ExecutionState& state, RegExpLiteralSite& site);

    // The cache entry of a source and option set, parsing on a miss.
    static RegExpCacheEntry* compileSource(ExecutionState& state, String* source, Option option);
    // The same with the hash of `source` (RegExpPatternCache::hashText) known.
    static RegExpCacheEntry* compileSource(ExecutionState& state, String* source, Option option, size_t hash);

    // One match attempt from startIndex, the g flag ignored, into `output`
    // ((groupCount() + 1) pairs of offsets, unset for a group that did not
    // take part), with the legacy record filled and lastIndex left alone.
    // Errors as for match.
    bool matchInto(ExecutionState& state, String* subject, size_t startIndex, RegExpMatchOutput& output);

    // The searches of one subject that a global match, replace or split
    // makes one after another, each matchInto's: the subject's units are
    // read once for all of them.
    class SubjectSearch {
    public:
        SubjectSearch(RegExpObject* regexp, String* subject);
        ~SubjectSearch() { m_units.release(); }
        SubjectSearch(const SubjectSearch&) = delete;
        SubjectSearch& operator=(const SubjectSearch&) = delete;
        bool matchFrom(ExecutionState& state, size_t startIndex, RegExpMatchOutput& output)
        {
            return m_regexp->matchUnitsInto(state, m_subject, m_units, startIndex, output);
        }
        const StringBufferAccess& units() const { return m_units; }

    private:
        RegExpObject* m_regexp;
        String* m_subject;
        StringBufferAccess m_units;
    };
    // Once a match attempt compiled the pattern: the literal that answers
    // each of its searches in a subject of this width alone (see
    // RUZ::Grex::literalAnsweringSearch), null for other patterns. The
    // searches of a global replace then go to it directly, and
    // noteLiteralSearches leaves the legacy record as their attempts would.
    const RUZ::Grex::RequiredLiteral* literalAnsweringSearch(bool eightBit) const;
    // After such searches of `subject`: `lastMatch` ({start, end}) the last
    // that found the literal, null when none did.
    void noteLiteralSearches(ExecutionState& state, String* subject, const uint32_t* lastMatch);
    // The number of capture groups (after a first match attempt).
    uint32_t groupCount() const;
    // Whether the pattern has named groups.
    bool hasNamedGroups() const;
    // Whether the object has no own property but lastIndex.
    bool hasOnlyLastIndexProperty(ExecutionState& state) const;

    // One match attempt from startIndex. testOnly records nothing but the
    // legacy values and, with g or y, lastIndex. Interpreter failures throw
    // RangeError; a pattern that cannot be compiled throws SyntaxError.
    bool match(ExecutionState& state, String* subject, RegExpMatchRecord& result, bool testOnly, size_t startIndex);
    // match with the g flag ignored.
    bool matchNonGlobally(
        ExecutionState& state, String* subject, RegExpMatchRecord& result, bool testOnly, size_t startIndex);
    // After one successful match, appends every further match.
    void collectFollowingMatches(ExecutionState& state, String* subject, RegExpMatchRecord& result);
    // The strings of stretches of one subject (a match's groups, the fields
    // of a split), copied from one reading of its units; a single unit up to
    // 0xFF is the interned string of that unit, which allocates nothing (a
    // match array often holds several).
    class SubjectTexts {
    public:
        SubjectTexts(ExecutionState& state, String* subject);
        ~SubjectTexts() { m_units.release(); }
        SubjectTexts(const SubjectTexts&) = delete;
        SubjectTexts& operator=(const SubjectTexts&) = delete;
        // The text of [start, end), as substring gives it.
        String* text(size_t start, size_t end);

    private:
        StaticStrings& m_strings;
        String* m_subject;
        StringBufferAccess m_units;
    };
    // The array exec returns for a match of this pattern, from the output of
    // matchInto.
    ArrayObject* createRegExpMatchedArray(ExecutionState& state, const uint32_t* offsets, String* subject);
    // For split: the captures of every match (but the first whole match)
    // appended to `array` from `index` until it reaches `limit`.
    // A store of `name` on `object` that is a store to a RegExp's lastIndex,
    // always its own data property, kept in the first value slot: while it
    // is writable the store is the slot's, and true is returned.
    static bool storeLastIndexField(ExecutionState& state, Object* object, String* name, const Value& value);
    void pushCapturesToArray(ExecutionState& state, Object* array, size_t& index, size_t limit,
        const RegExpMatchRecord& result, String* subject);

    // Whether flags and source must be read through property access (the
    // object is not a RegExp with its own flag properties untouched and a
    // RegExp prototype).
    static bool needsPropertyLookup(ExecutionState& state, Object* object);
    // The interned text of a letter set.
    static String* flagsStringOf(ExecutionState& state, unsigned option);

    String* source() const { return m_source; }
    String* flagsText() const { return m_flagsText; }
    Option option() const { return static_cast<Option>(m_option); }
    bool legacyFeaturesEnabled() const { return m_legacyFeaturesEnabled; }
    void setLegacyFeaturesEnabled(bool enabled) { m_legacyFeaturesEnabled = enabled; }
    Value lastIndex() const { return valueAt(0); }
    // Writes lastIndex directly; TypeError when it is not writable. Inline:
    // every exec, replace and split of a g or y pattern writes it.
    void setLastIndex(ExecutionState& state, const Value& value)
    {
        if (m_lastIndexNotWritable)
            throwLastIndexNotWritable(state);
        setValueAt(0, value);
    }
    bool isLastIndexWritable() const { return !m_lastIndexNotWritable; }

    // The accessor record of "lastIndex" in the RegExp structure.
    static NativeAccessorPropertyData* lastIndexAccessorData();

    // The flag set of a flags text. The first unknown or repeated letter, or
    // u together with v, raises a SyntaxError naming the fault.
    static Option parseOption(ExecutionState& state, String* flags);
    // The same without throwing: `message` is set for invalid flags.
    static Option readOption(String* flags, const char*& message);

    // Null when the literal is valid, else a new 8-bit string holding the
    // message of the first error in its flags or its body. A body `cache`
    // holds as a valid pattern with these flags is valid without a new check.
    static String* checkSyntax(String* body, String* flags, RegExpPatternCache* cache = nullptr);

private:
    bool ensureByteCode(ExecutionState& state);
    bool matchUnitsInto(ExecutionState& state, String* subject, const StringBufferAccess& units, size_t startIndex,
        RegExpMatchOutput& output);
    // The start of every attempt: the legacy record's input and validity.
    void beginLegacyAttempt(ExecutionState& state, String* subject);
    [[noreturn]] void throwLastIndexNotWritable(ExecutionState& state);

    String* m_source = nullptr;
    String* m_flagsText = nullptr;
    uint16_t m_option = None;
    bool m_legacyFeaturesEnabled : 1;
    bool m_lastIndexNotWritable : 1;
    bool m_hasOwnFlagProperty : 1;
    RUZ::Grex::GrexPattern* m_grexPattern = nullptr;
    RUZ::Grex::CompiledPattern* m_bytecode = nullptr;
    String* m_lastSubject = nullptr;
};

} // namespace Kestrone
