// A JavaScript VM: the state every realm of it shares. It holds the
// atomic-string set, the static strings, the well-known symbols, the list of
// reloadable strings, the Symbol.for registry, the default structures, the
// innermost sandbox, the locale and time zone with an ICU calendar, and the
// job queue. It lives in the collected heap; its finalizer runs the
// destructor.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/ParserNameCacheEntry.h"
#include "kestrone/GCAllocator.h"

#include <algorithm>
#include "runtime/StaticStrings.h"
#include "runtime/Symbol.h"
#include "runtime/ToStringRecursionGuard.h"

#include <tsl/robin_set.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace RuntimeICUBinder {
struct UCalendar;
}

namespace Kestrone {

class ByteCodeBlock;
class CompressibleString;
class Context;
class DateObject;
class ExecutionState;
class ObjectStructure;
class PromiseObject;
class RegExpPatternCache;
class ReloadableString;
class SandBox;
struct StructureEntry;
struct SandBoxResult;

// A pending job (a promise reaction, a finalization callback). Jobs live in
// collected memory; run opens its own sandbox.
class Job {
public:
    explicit Job(Context* realm)
        : m_realm(realm)
    {
    }
    virtual ~Job() = default;
    Context* realm() const { return m_realm; }
    virtual SandBoxResult run() = 0;

private:
    Context* m_realm;
};

#define KESTRONE_FOR_EACH_WELL_KNOWN_SYMBOL(F) \
    F(hasInstance)                             \
    F(isConcatSpreadable)                      \
    F(iterator)                                \
    F(species)                                 \
    F(split)                                   \
    F(toPrimitive)                             \
    F(toStringTag)                             \
    F(unscopables)                             \
    F(search)                                  \
    F(match)                                   \
    F(matchAll)                                \
    F(replace)                                 \
    F(asyncIterator)

class VMInstance {
public:
    // `locale` and `timezone` may be null: the time zone then comes from TZ
    // (or the system, on first use), the locale from LOCALE or the system.
    static VMInstance* create(const char* locale = nullptr, const char* timezone = nullptr);

#define KESTRONE_DECLARE_SYMBOL_GETTER(name) \
    Symbol* name##Symbol() const { return m_##name##Symbol; }
    KESTRONE_FOR_EACH_WELL_KNOWN_SYMBOL(KESTRONE_DECLARE_SYMBOL_GETTER)
#undef KESTRONE_DECLARE_SYMBOL_GETTER

    SandBox* currentSandBox() const { return m_currentSandBox; }
    void setCurrentSandBox(SandBox* sandBox) { m_currentSandBox = sandBox; }

    const std::string& locale() const { return m_locale; }
    // The zone name, resolved from the system on first use.
    const std::string& timezoneID();
    // The ICU calendar of the zone; opened on first use. No calendar from
    // ICU stops the process.
    RuntimeICUBinder::UCalendar* ensureCalendar();
    RuntimeICUBinder::UCalendar* calendar() const { return m_calendar; }
    // The long standard and daylight names of the zone in the VM's locale.
    void ensureTimezoneNames();
    const std::string& timezoneStandardName() const { return m_timezoneStandardName; }
    const std::string& timezoneDaylightName() const { return m_timezoneDaylightName; }
    // Stands in for names ICU would give (UTF-8 texts of any length).
    void setTimezoneNamesForTesting(const std::string& standardName, const std::string& daylightName)
    {
        m_timezoneStandardName = standardName;
        m_timezoneDaylightName = daylightName;
    }
    // A Date object with a null prototype, made on first use, through which
    // dates compute their UTC fields; it keeps the last UTC conversion.
    DateObject* scratchDateObject(ExecutionState& state);

    // Object-literal structures keyed by their property lists: the cached
    // structure with exactly these names (strings by content, symbols by
    // identity) and attribute words, or null.
    ObjectStructure* findCachedStructure(const StructureEntry* properties, size_t count);
    // Called after building a new structure for an object literal.
    void insertCachedStructure(ObjectStructure* structure);
    size_t cachedStructureCount() const { return m_structureCache->size(); }
    // The cache's hash of a property list: the count plus, for the first six
    // names, the address of an atom or symbol or the content hash of another
    // string.
    static size_t structureListHash(const StructureEntry* properties, size_t count);

    // Intl's available-locale lists, each filled from ICU on first request:
    // language tags cut to "language" or "language-REGION", without
    // duplicates, in ICU's order.
    typedef std::vector<String*, GCAllocator<String*>> LocaleList;
    const LocaleList& availableLocales();
    const LocaleList& collatorAvailableLocales();
    const LocaleList& pluralRulesAvailableLocales();
    // Exactly "tr", "el", "lt", "az".
    const LocaleList& caseMappingAvailableLocales();
    // The UTF-8 texts of one of the lists above, for lookups by hash; built
    // on first request.
    const std::unordered_set<std::string>& localeSet(const LocaleList& list);
    const LocaleList& dateTimeFormatAvailableLocales() { return availableLocales(); }
    const LocaleList& numberFormatAvailableLocales() { return availableLocales(); }
    const LocaleList& relativeTimeFormatAvailableLocales() { return availableLocales(); }
    const LocaleList& displayNamesAvailableLocales() { return availableLocales(); }
    const LocaleList& listFormatAvailableLocales() { return availableLocales(); }
    // An ICU locale name as a list entry: '_' becomes '-', then only the
    // language (lower case; sh and cnr become sr) and the region (upper case)
    // stay; zh_Hans_CN gives zh-CN. Empty for a name with no language.
    static std::string normalizeICULocaleName(const std::string& name);

    // The job queue, first in first out. Enqueuing tells the platform.
    void enqueueJob(Job* job);
    bool hasPendingJob() const { return m_jobQueueHead; }
    size_t pendingJobCount() const { return m_jobCount; }
    SandBoxResult executePendingJob();
    // Drops every queued job of the realm (a realm that goes away); the
    // others keep their order.
    void removeJobsOfContext(Context* context);

    // The embedder's promise hook, told of every new promise of the fast
    // path (event 0), every call of a resolving function (1) and the start
    // (2) and end (3) of every reaction job. Called only while both the
    // callback and the data are set.
    typedef void (*PromiseHook)(
        ExecutionState& state, int event, PromiseObject* promise, const Value& parent, void* data);
    void registerPromiseHook(PromiseHook hook, void* data)
    {
        m_promiseHook = hook;
        m_promiseHookData = data;
    }
    PromiseHook promiseHook() const { return m_promiseHook; }
    void* promiseHookData() const { return m_promiseHookData; }
    // Told of a promise rejected without a handler (operation 0) and of a
    // handler added to a rejected promise (1); the same both-set rule.
    typedef void (*PromiseRejectionTracker)(
        ExecutionState& state, PromiseObject* promise, const Value& reason, int operation, void* data);
    void registerPromiseRejectionTracker(PromiseRejectionTracker tracker, void* data)
    {
        m_promiseRejectionTracker = tracker;
        m_promiseRejectionTrackerData = data;
    }
    PromiseRejectionTracker promiseRejectionTracker() const { return m_promiseRejectionTracker; }
    void* promiseRejectionTrackerData() const { return m_promiseRejectionTrackerData; }

    // Gives memory back at once: when more than 4096 bytes were allocated
    // since the last collection, three full collections that also unmap free
    // memory, then every compressible string not in use is compressed and
    // every loaded reloadable string not in use unloads.
    void releaseMemory();
    bool isReleasingMemory() const { return m_isReleasingMemory; }
    // Above this many bytes of compiled byte code, the byte code of idle
    // functions is released at the next collection (the embedder sets it
    // per VM).
    size_t maxCompiledByteCodeSize() const { return m_maxCompiledByteCodeSize; }
    void setMaxCompiledByteCodeSize(size_t size) { m_maxCompiledByteCodeSize = size; }
    // The estimated bytes of every live byte-code block: blocks count
    // themselves when generated and leave the count when found unreachable.
    size_t compiledByteCodeSize() const { return m_compiledByteCodeSize; }
    void countByteCode(size_t bytes);
    // The new byte code past the limit that asks for the next collection,
    // set when a collection starts from the limit, the code then held and
    // the heap's mapped bytes.
    static size_t byteCodeCollectionStep(size_t limit, size_t compiledBytes, size_t heapBytes);
    // Whether the byte code made since the last collection calls for one
    // (see countByteCode); the caller collects where no code being made
    // or started could be mistaken for unused.
    bool wantsByteCodeCollection() const { return m_wantsByteCodeCollection; }
    void collectForByteCode();
    void uncountByteCode(size_t bytes) { m_compiledByteCodeSize -= std::min(bytes, m_compiledByteCodeSize); }
    // Code that ran once and is done with (a classic script's top level)
    // leaves the total and the code made since the last collection: it no
    // longer asks for a collection, which is only wanted while the code the
    // program keeps passes the limit.
    void uncountFinishedByteCode(size_t bytes);
    // Drops the byte code of every function that is not running and was not
    // called since the last pass (any not running while memory is being
    // released); each is compiled again on its next call. Returns how many
    // blocks let go.
    size_t releaseByteCode();

    // Empties the caches and the Symbol.for registry.
    void clearCaches();
    bool isBeingDestroyed() const { return m_isBeingDestroyed; }

    // Collection-event listeners.
    static void onMarkStart(void* vm);
    static void onMarkEnd(void* vm);
    void dropUnmarkedByteCodeBlocks();
    static void onReclaimEnd(void* vm);

    // The locale text as the VM keeps it: a final "_POSIX" is dropped.
    static std::string normalizeLocale(std::string locale);
    // LOCALE when set and not empty, else the system locale.
    static std::string defaultLocale();

    AtomicStringMap& atomicStringSet() { return m_atomicStringSet; }
    StaticStrings& staticStrings() { return m_staticStrings; }
    // Not scanned by the collector: the list must not keep its strings alive.
    std::vector<ReloadableString*>& reloadableStrings() { return *m_reloadableStrings; }
    // The live compressible strings in creation order (not scanned either),
    // and the bytes of those that are not compressed.
    std::vector<CompressibleString*>& compressibleStrings() { return *m_compressibleStrings; }
    size_t compressibleStringBytes() const { return m_compressibleStringBytes; }
    void addCompressibleStringBytes(int64_t delta) { m_compressibleStringBytes += delta; }
    // Compresses the largest string that is not in use, idle for more than
    // a second and larger than 128 KiB; answers whether one was compressed.
    bool compressOneIdleString();
    ToStringRecursionList& toStringRecursionList() { return m_toStringRecursionList; }
    GlobalSymbolRegistry& globalSymbolRegistry() { return m_globalSymbolRegistry; }

    // The empty root of the shared structure chains, and the structure every
    // String wrapper starts with.
    ObjectStructure* rootStructure() const { return m_rootStructure; }
    ObjectStructure* stringObjectStructure() const { return m_stringObjectStructure; }
    // The default structures whose properties need no native accessor (the
    // function "prototype" and RegExp "lastIndex" structures join with
    // function and RegExp objects). "fixed" is read-only, hidden and
    // configurable; "plain" writable, hidden and configurable.
    // length (fixed), name (fixed).
    ObjectStructure* structureWithLengthName() const { return m_structureWithLengthName; }
    // constructor (plain).
    ObjectStructure* structureWithConstructor() const { return m_structureWithConstructor; }
    // length (fixed), name (fixed), for bound functions.
    ObjectStructure* structureForBoundFunction() const { return m_structureForBoundFunction; }
    // length, Symbol.iterator and callee, all plain.
    ObjectStructure* structureForMappedArguments() const { return m_structureForMappedArguments; }
    // length and Symbol.iterator plain; callee an accessor pair, hidden and
    // not configurable.
    ObjectStructure* structureForUnmappedArguments() const { return m_structureForUnmappedArguments; }
    // "lastIndex" as a writable, hidden, non-configurable native accessor
    // over the RegExp object's own field.
    ObjectStructure* regExpObjectStructure() const { return m_regExpObjectStructure; }
    // index, input and groups, in that order, as plain enumerable data: the
    // properties exec's result array gets beside its elements.
    ObjectStructure* regExpMatchArrayStructure() const { return m_regExpMatchArrayStructure; }
    // The structure a new error ends with, "stack" alone or "message" and
    // then "stack" (left by the first error of each, see ErrorObject).
    ObjectStructure*& errorStructure(bool withMessage) { return m_errorStructures[withMessage ? 1 : 0]; }

    // The parsed patterns of the VM's RegExp objects (emptied at a
    // collection above 64 entries, and whatever its size when memory is
    // released or the caches are cleared).
    RegExpPatternCache* regExpPatternCache() const { return m_regExpPatternCache; }

    // The atoms of the names the parser read lately, by a hash of their text
    // (1 << parserNameCacheBits entries, made on first use). Every parse of
    // the VM shares it: scripts and functions compiled one after another
    // share most of their names. Not traced: the atom set pins every atom the
    // parser interns for the VM's life.
    static constexpr size_t parserNameCacheBits = ParserNameCacheEntry::slotBits;
    ParserNameCacheEntry* parserNameCache()
    {
        if (!m_parserNameCache)
            m_parserNameCache.reset(new ParserNameCacheEntry[size_t(1) << parserNameCacheBits]);
        return m_parserNameCache.get();
    }
    // The flags text of each of the 256 letter sets, made on first use.
    String** regExpFlagsStrings() const { return m_regExpFlagsStrings; }
    // Object.prototype.toString's answers for string tags ("[object
    // HTMLDivElement]"), by the tag string's address: pairs of tag and
    // answer, in collected, scanned memory, made on first use.
    static constexpr size_t toStringTagCacheSlots = 16;
    String** toStringTagCache()
    {
        if (!m_toStringTagCache)
            allocateToStringTagCache();
        return m_toStringTagCache;
    }

    // Once any prototype object holds an array-index key, arrays leave their
    // fast element mode for good.
    bool didSomePrototypeObjectDefineIndexedProperty() const { return m_didSomePrototypeObjectDefineIndexedProperty; }
    void somePrototypeObjectDefineIndexedProperty(ExecutionState& state);

    // Every live byte-code block of the VM. Blocks list themselves; the list
    // is malloc memory, so it keeps none of them alive, and every collection
    // drops the blocks it found unreachable before they are reclaimed (no
    // block needs a finalizer).
    std::vector<ByteCodeBlock*>& byteCodeBlocks() { return m_byteCodeBlocks; }
    // Empties the list (the VM is going away).
    void forgetByteCodeBlocks();

    ~VMInstance();

private:
    VMInstance(const char* locale, const char* timezone);
    struct JobNode {
        Job* job;
        JobNode* next;
    };

    AtomicStringMap m_atomicStringSet;
    StaticStrings m_staticStrings;
    std::vector<ReloadableString*>* m_reloadableStrings;
    std::vector<CompressibleString*>* m_compressibleStrings;
    size_t m_compressibleStringBytes = 0;
    int64_t m_lastCompressionTime = 0;
    ToStringRecursionList m_toStringRecursionList;
    GlobalSymbolRegistry m_globalSymbolRegistry;
    ObjectStructure* m_rootStructure = nullptr;
    ObjectStructure* m_stringObjectStructure = nullptr;
    ObjectStructure* m_structureWithLengthName = nullptr;
    ObjectStructure* m_structureWithConstructor = nullptr;
    ObjectStructure* m_structureForBoundFunction = nullptr;
    ObjectStructure* m_structureForMappedArguments = nullptr;
    ObjectStructure* m_structureForUnmappedArguments = nullptr;
    ObjectStructure* m_regExpObjectStructure = nullptr;
    ObjectStructure* m_regExpMatchArrayStructure = nullptr;
    ObjectStructure* m_errorStructures[2] = {};
    // Both in collected, scanned memory.
    RegExpPatternCache* m_regExpPatternCache = nullptr;
    String** m_regExpFlagsStrings = nullptr;
    String** m_toStringTagCache = nullptr;
    void allocateToStringTagCache();
    std::unique_ptr<ParserNameCacheEntry[]> m_parserNameCache;
    bool m_didSomePrototypeObjectDefineIndexedProperty = false;
    bool m_isBeingDestroyed = false;
    bool m_isReleasingMemory = false;
    SandBox* m_currentSandBox = nullptr;
    size_t m_maxCompiledByteCodeSize = 0x40000;
    size_t m_compiledByteCodeSize = 0;
    size_t m_byteCodeSinceCollection = 0;
    // The new byte code that asks for the next collection (see onMarkStart).
    size_t m_byteCodeCollectionStep = 0;
    bool m_wantsByteCodeCollection = false;
#define KESTRONE_DECLARE_SYMBOL_FIELD(name) Symbol* m_##name##Symbol = nullptr;
    KESTRONE_FOR_EACH_WELL_KNOWN_SYMBOL(KESTRONE_DECLARE_SYMBOL_FIELD)
#undef KESTRONE_DECLARE_SYMBOL_FIELD
    // Malloc memory: the texts hold no collected pointers.
    std::string m_locale;
    std::string m_timezoneID;
    std::string m_timezoneStandardName;
    std::string m_timezoneDaylightName;
    RuntimeICUBinder::UCalendar* m_calendar = nullptr;
    DateObject* m_scratchDateObject = nullptr;
    // In collected memory: the VM's own memory is scanned, the vectors'
    // buffers come from the collector.
    LocaleList* m_availableLocales = nullptr;
    LocaleList* m_collatorAvailableLocales = nullptr;
    LocaleList* m_pluralRulesAvailableLocales = nullptr;
    LocaleList* m_caseMappingAvailableLocales = nullptr;
    std::unordered_map<const LocaleList*, std::unordered_set<std::string>>* m_localeSets = nullptr;
    struct PropertyList {
        const StructureEntry* properties;
        size_t count;
    };
    struct StructureCacheHash {
        size_t operator()(ObjectStructure* structure) const;
        size_t operator()(const PropertyList& list) const { return structureListHash(list.properties, list.count); }
    };
    struct StructureCacheEqual {
        using is_transparent = void;
        bool operator()(ObjectStructure* a, ObjectStructure* b) const;
        bool operator()(const PropertyList& list, ObjectStructure* structure) const;
        bool operator()(ObjectStructure* structure, const PropertyList& list) const { return (*this)(list, structure); }
    };
    typedef tsl::robin_set<ObjectStructure*, StructureCacheHash, StructureCacheEqual, GCAllocator<ObjectStructure*>>
        StructureCache;
    // In collected memory.
    StructureCache* m_structureCache = nullptr;
    // Nodes in collected memory, reachable from the VM.
    JobNode* m_jobQueueHead = nullptr;
    JobNode* m_jobQueueTail = nullptr;
    size_t m_jobCount = 0;
    PromiseHook m_promiseHook = nullptr;
    void* m_promiseHookData = nullptr;
    PromiseRejectionTracker m_promiseRejectionTracker = nullptr;
    void* m_promiseRejectionTrackerData = nullptr;
    std::vector<ByteCodeBlock*> m_byteCodeBlocks;
};

} // namespace Kestrone
