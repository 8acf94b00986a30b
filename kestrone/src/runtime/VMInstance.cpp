#include "runtime/VMInstance.h"

#include "api/HandleConversion.h"

#include "bytecode/ByteCodeBlock.h"
#include "bytecode/SourceLineIndex.h"
#include "interpreter/DirectEvalCache.h"
#include "interpreter/InlineCallStack.h"
#include "runtime/ForInKeyCache.h"
#include "runtime/CompressibleString.h"
#include "runtime/Context.h"
#include "runtime/DateObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/FinalizationRegistryObject.h"
#include "runtime/ObjectStructure.h"
#include "runtime/StringKinds.h"
#include "runtime/StringObject.h"
#include "runtime/ReloadableString.h"
#include "runtime/RegExpObject.h"
#include "runtime/RegExpPatternCache.h"
#include "runtime/Global.h"
#include "runtime/KestroneAssert.h"
#include "runtime/PlatformBridge.h"
#include "runtime/SandBox.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "kestrone/ThreadLocal.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <bigfloat.h>
#include <gc.h>
#include <gc/gc_mark.h>
#include <algorithm>
#include <cctype>
#include <set>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Kestrone {

VMInstance* VMInstance::create(const char* locale, const char* timezone)
{
    String::initializeEmptyString();
    void* memory = GC_MALLOC(sizeof(VMInstance));
    KESTRONE_RELEASE_ASSERT(memory);
    VMInstance* instance = new (memory) VMInstance(locale, timezone);
    GC_register_finalizer_no_order(
        memory, [](void* object, void*) { static_cast<VMInstance*>(object)->~VMInstance(); }, nullptr, nullptr,
        nullptr);
    return instance;
}

static void addCollectionListener(CollectionEventKind kind, CollectionEventCallback callback, void* data)
{
    CollectionEventListenerList** lists = ThreadLocal::collectionEventListeners();
    if (!lists)
        return;
    CollectionEventListenerList*& list = lists[static_cast<unsigned>(kind)];
    if (!list)
        list = new CollectionEventListenerList;
    list->push_back({ callback, data });
}

static void removeCollectionListener(CollectionEventKind kind, CollectionEventCallback callback, void* data)
{
    CollectionEventListenerList** lists = ThreadLocal::collectionEventListeners();
    if (!lists || !lists[static_cast<unsigned>(kind)])
        return;
    CollectionEventListenerList& list = *lists[static_cast<unsigned>(kind)];
    list.erase(std::remove_if(list.begin(), list.end(),
                   [&](const CollectionEventListener& listener) {
                       return listener.callback == callback && listener.data == data;
                   }),
        list.end());
}

std::string VMInstance::normalizeLocale(std::string locale)
{
    static const char posix[] = "_POSIX";
    size_t found = locale.find(posix);
    if (found != std::string::npos && found + sizeof(posix) - 1 == locale.size())
        locale.resize(found);
    return locale;
}

std::string VMInstance::defaultLocale()
{
    const char* fromEnvironment = getenv("LOCALE");
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return RuntimeICUBinder::ICU::findSystemLocaleName();
}

VMInstance::VMInstance(const char* locale, const char* timezone)
    : m_staticStrings(&m_atomicStringSet)
    , m_reloadableStrings(new std::vector<ReloadableString*>)
    , m_compressibleStrings(new std::vector<CompressibleString*>)
{
    m_staticStrings.initialize();

    if (timezone) {
        m_timezoneID = timezone;
    } else if (const char* fromEnvironment = getenv("TZ")) {
        m_timezoneID = fromEnvironment;
    }
    m_locale = normalizeLocale(locale ? std::string(locale) : defaultLocale());

    // The listeners hold the VM weakly: the destructor removes them.
    addCollectionListener(CollectionEventKind::MarkStart, onMarkStart, this);
    addCollectionListener(CollectionEventKind::MarkEnd, onMarkEnd, this);
    addCollectionListener(CollectionEventKind::ReclaimEnd, onReclaimEnd, this);


    // The descriptions are text over the constants, a block each of the
    // size most atoms take, instead of copies in blocks of their lengths.
#define KESTRONE_CREATE_SYMBOL(name)                                                                        \
    {                                                                                                       \
        static const char description[] = "Symbol." #name;                                                \
        m_##name##Symbol = Symbol::create(ExternalASCIIString::create(description, sizeof(description) - 1)); \
    }
    KESTRONE_FOR_EACH_WELL_KNOWN_SYMBOL(KESTRONE_CREATE_SYMBOL)
#undef KESTRONE_CREATE_SYMBOL

    void* cacheMemory = GC_MALLOC(sizeof(StructureCache));
    KESTRONE_RELEASE_ASSERT(cacheMemory);
    m_structureCache = new (cacheMemory) StructureCache();
    m_structureCache->max_load_factor(0.5f);

    m_rootStructure = ObjectStructureWithTransition::createRoot();
    // Every String wrapper starts with "length" as a read-only native accessor.
    m_stringObjectStructure = m_rootStructure->addProperty(
        StructureKey(m_staticStrings.length), StructureAttributes(StringObject::lengthAccessorData()));
    m_regExpObjectStructure = m_rootStructure->addProperty(
        StructureKey(m_staticStrings.lastIndex), StructureAttributes(RegExpObject::lastIndexAccessorData()));
    m_regExpPatternCache = RegExpPatternCache::create();
    m_regExpFlagsStrings = static_cast<String**>(GC_MALLOC(256 * sizeof(String*)));
    KESTRONE_RELEASE_ASSERT(m_regExpFlagsStrings);

    const StructureAttributes fixed(StructureAttributes::isInline | StructureAttributes::configurable);
    const StructureAttributes plain(
        StructureAttributes::isInline | StructureAttributes::writable | StructureAttributes::configurable);
    const StructureAttributes hiddenAccessorPair(StructureAttributes::isInline | StructureAttributes::hasGetter
        | StructureAttributes::hasSetter | StructureAttributes::accessorPair);
    const StructureKey length(m_staticStrings.length);
    const StructureKey name(m_staticStrings.name);
    const StructureKey callee(m_staticStrings.callee);
    const StructureKey iterator(m_iteratorSymbol);
    m_structureWithLengthName = m_rootStructure->addProperty(length, fixed)->addProperty(name, fixed);
    m_structureWithConstructor = m_rootStructure->addProperty(StructureKey(m_staticStrings.constructor), plain);
    m_structureForBoundFunction = m_structureWithLengthName;
    ObjectStructure* argumentsBase = m_rootStructure->addProperty(length, plain)->addProperty(iterator, plain);
    m_structureForMappedArguments = argumentsBase->addProperty(callee, plain);
    m_structureForUnmappedArguments = argumentsBase->addProperty(callee, hiddenAccessorPair);
    const StructureAttributes enumerable(plain.word() | StructureAttributes::enumerable);
    m_regExpMatchArrayStructure = m_rootStructure->addProperty(StructureKey(m_staticStrings.index), enumerable)
                                      ->addProperty(StructureKey(m_staticStrings.input), enumerable)
                                      ->addProperty(StructureKey(m_staticStrings.groups), enumerable);
}

void VMInstance::somePrototypeObjectDefineIndexedProperty(ExecutionState&)
{
    // Arrays keep no fast element mode yet; once they do, every array of the
    // heap leaves it here.
    m_didSomePrototypeObjectDefineIndexedProperty = true;
}

const std::string& VMInstance::timezoneID()
{
    if (m_timezoneID.empty())
        m_timezoneID = RuntimeICUBinder::ICU::findSystemTimezoneName();
    return m_timezoneID;
}

static std::u16string widenASCII(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

static RuntimeICUBinder::UCalendar* openCalendar(const std::string& zone)
{
    using namespace RuntimeICUBinder;
    std::u16string zoneID = widenASCII(zone);
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = call<ICU::ucal_open>(zoneID.data(), static_cast<int32_t>(zoneID.size()), "en", UCAL_TRADITIONAL, &status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

RuntimeICUBinder::UCalendar* VMInstance::ensureCalendar()
{
    if (!m_calendar) {
        m_calendar = openCalendar(timezoneID());
        KESTRONE_RELEASE_ASSERT(m_calendar);
    }
    return m_calendar;
}

DateObject* VMInstance::scratchDateObject(ExecutionState& state)
{
    if (!m_scratchDateObject)
        m_scratchDateObject = new DateObject(state, nullptr);
    return m_scratchDateObject;
}

static std::string toUTF8(const char16_t* units, size_t length)
{
    std::string result;
    for (size_t i = 0; i < length; i++) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

void VMInstance::ensureTimezoneNames()
{
    using namespace RuntimeICUBinder;
    if (!m_timezoneStandardName.empty())
        return;
    const std::string& zone = timezoneID();
    if (UCalendar* calendar = openCalendar(zone)) {
        char16_t buffer[128];
        auto displayName = [&](UCalendarDisplayNameType type) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t length = call<ICU::ucal_getTimeZoneDisplayName>(calendar, type, m_locale.c_str(), buffer, 128, &status);
            if (U_FAILURE(status) || length <= 0)
                return std::string();
            return toUTF8(buffer, std::min<int32_t>(length, 128));
        };
        m_timezoneStandardName = displayName(UCAL_STANDARD);
        m_timezoneDaylightName = displayName(UCAL_DST);
        call<ICU::ucal_close>(calendar);
    }
    // Without names from ICU the zone's own ID stands for both. The process
    // environment (TZ) is never touched: other threads of the host read it.
    if (m_timezoneStandardName.empty() || m_timezoneDaylightName.empty()) {
        m_timezoneStandardName = zone;
        m_timezoneDaylightName = zone;
    }
}

size_t VMInstance::structureListHash(const StructureEntry* properties, size_t count)
{
    size_t hash = count;
    for (size_t i = 0; i < count && i < 6; i++) {
        const StructureKey& key = properties[i].key;
        if (key.isAtom())
            hash += reinterpret_cast<size_t>(key.string());
        else if (key.isSymbol())
            hash += reinterpret_cast<size_t>(key.symbol());
        else
            hash += static_cast<size_t>(stringHash(key.string()->bufferAccess()));
    }
    return hash;
}

size_t VMInstance::StructureCacheHash::operator()(ObjectStructure* structure) const
{
    return structureListHash(structure->propertyList(), structure->propertyCount());
}

bool VMInstance::StructureCacheEqual::operator()(const PropertyList& list, ObjectStructure* structure) const
{
    if (structure->propertyCount() != list.count)
        return false;
    for (size_t i = 0; i < list.count; i++) {
        const StructureEntry& entry = structure->propertyAt(i);
        // Strings compare by content whatever their tagging, symbols by identity.
        if (!(entry.key == list.properties[i].key) || !(entry.attributes == list.properties[i].attributes))
            return false;
    }
    return true;
}

bool VMInstance::StructureCacheEqual::operator()(ObjectStructure* a, ObjectStructure* b) const
{
    return a == b || (*this)(PropertyList { b->propertyList(), b->propertyCount() }, a);
}

ObjectStructure* VMInstance::findCachedStructure(const StructureEntry* properties, size_t count)
{
    auto found = m_structureCache->find(PropertyList { properties, count });
    return found == m_structureCache->end() ? nullptr : *found;
}

void VMInstance::insertCachedStructure(ObjectStructure* structure)
{
    m_structureCache->insert(structure);
}

std::string VMInstance::normalizeICULocaleName(const std::string& name)
{
    std::vector<std::string> subtags;
    std::string current;
    for (char c : name) {
        if (c == '_' || c == '-') {
            subtags.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    subtags.push_back(current);

    auto isAlpha = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isalpha(static_cast<unsigned char>(c)); });
    };
    auto isDigits = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
    };
    std::string language = subtags[0];
    if (!isAlpha(language) || language.size() < 2 || language.size() > 8)
        return std::string();
    std::transform(language.begin(), language.end(), language.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    if (language == "sh" || language == "cnr")
        language = "sr";

    // After the language: up to three extended-language subtags, a script,
    // then the region (two letters or three digits).
    size_t index = 1;
    for (int extlang = 0; extlang < 3 && index < subtags.size() && language.size() <= 3 && subtags[index].size() == 3
         && isAlpha(subtags[index]);
         extlang++)
        index++;
    if (index < subtags.size() && subtags[index].size() == 4 && isAlpha(subtags[index]))
        index++;
    if (index < subtags.size()) {
        std::string region = subtags[index];
        if ((region.size() == 2 && isAlpha(region)) || (region.size() == 3 && isDigits(region))) {
            std::transform(region.begin(), region.end(), region.begin(), [](char c) { return static_cast<char>(toupper(c)); });
            return language + "-" + region;
        }
    }
    return language;
}

void VMInstance::allocateToStringTagCache()
{
    m_toStringTagCache = static_cast<String**>(GC_MALLOC(2 * toStringTagCacheSlots * sizeof(String*)));
    KESTRONE_RELEASE_ASSERT(m_toStringTagCache);
}

// Fills a list once from the names `next` produces (null ends them), each
// turned into a tag by `normalize` (an empty tag is left out).
template<typename Producer>
static VMInstance::LocaleList* buildLocaleList(Producer next, std::string (*normalize)(const std::string&) = VMInstance::normalizeICULocaleName)
{
    void* memory = GC_MALLOC(sizeof(VMInstance::LocaleList));
    KESTRONE_RELEASE_ASSERT(memory);
    auto* list = new (memory) VMInstance::LocaleList();
    std::set<std::string> seen;
    std::vector<std::string> ordered;
    while (const char* name = next()) {
        std::string tag = normalize(name);
        if (!tag.empty() && seen.insert(tag).second)
            ordered.push_back(tag);
    }
    // Grow once, to 1.25 times the needed size.
    list->reserve(ordered.size() + ordered.size() / 4);
    for (const std::string& tag : ordered)
        list->push_back(String::fromASCII(tag.data(), tag.size()));
    return list;
}

const VMInstance::LocaleList& VMInstance::availableLocales()
{
    using namespace RuntimeICUBinder;
    if (!m_availableLocales) {
        int32_t count = call<ICU::uloc_countAvailable>();
        int32_t index = 0;
        m_availableLocales = buildLocaleList([&]() -> const char* {
            return index < count ? call<ICU::uloc_getAvailable>(index++) : nullptr;
        });
    }
    return *m_availableLocales;
}

const VMInstance::LocaleList& VMInstance::collatorAvailableLocales()
{
    using namespace RuntimeICUBinder;
    if (!m_collatorAvailableLocales) {
        int32_t count = call<ICU::ucol_countAvailable>();
        int32_t index = 0;
        // Whole canonical tags: a collation may differ by script (zh-Hant
        // sorts by stroke, zh by pinyin).
        m_collatorAvailableLocales = buildLocaleList(
            [&]() -> const char* { return index < count ? call<ICU::ucol_getAvailable>(index++) : nullptr; },
            [](const std::string& name) {
                std::string tag = name;
                std::replace(tag.begin(), tag.end(), '_', '-');
                return Intl::canonicalTagText(tag);
            });
    }
    return *m_collatorAvailableLocales;
}

const VMInstance::LocaleList& VMInstance::pluralRulesAvailableLocales()
{
    using namespace RuntimeICUBinder;
    if (!m_pluralRulesAvailableLocales) {
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle* plurals = call<ICU::ures_openDirect>(nullptr, "plurals", &status);
        UResourceBundle* locales = nullptr;
        if (U_SUCCESS(status))
            locales = call<ICU::ures_getByKey>(plurals, "locales", nullptr, &status);
        UResourceBundle* entry = nullptr;
        m_pluralRulesAvailableLocales = buildLocaleList([&]() -> const char* {
            if (!locales || U_FAILURE(status) || !call<ICU::ures_hasNext>(locales))
                return nullptr;
            entry = call<ICU::ures_getNextResource>(locales, entry, &status);
            return U_SUCCESS(status) && entry ? call<ICU::ures_getKey>(entry) : nullptr;
        });
        if (entry)
            call<ICU::ures_close>(entry);
        if (locales)
            call<ICU::ures_close>(locales);
        if (plurals)
            call<ICU::ures_close>(plurals);
    }
    return *m_pluralRulesAvailableLocales;
}

const VMInstance::LocaleList& VMInstance::caseMappingAvailableLocales()
{
    if (!m_caseMappingAvailableLocales) {
        static const char* const names[] = { "tr", "el", "lt", "az" };
        size_t index = 0;
        m_caseMappingAvailableLocales
            = buildLocaleList([&]() -> const char* { return index < 4 ? names[index++] : nullptr; });
    }
    return *m_caseMappingAvailableLocales;
}

const std::unordered_set<std::string>& VMInstance::localeSet(const LocaleList& list)
{
    if (!m_localeSets)
        m_localeSets = new std::unordered_map<const LocaleList*, std::unordered_set<std::string>>();
    auto found = m_localeSets->find(&list);
    if (found != m_localeSets->end())
        return found->second;
    std::unordered_set<std::string>& set = (*m_localeSets)[&list];
    for (String* locale : list)
        set.insert(locale->toUTF8StdString());
    return set;
}

void VMInstance::enqueueJob(Job* job)
{
    auto* node = static_cast<JobNode*>(GC_MALLOC(sizeof(JobNode)));
    KESTRONE_RELEASE_ASSERT(node);
    node->job = job;
    node->next = nullptr;
    if (m_jobQueueTail)
        m_jobQueueTail->next = node;
    else
        m_jobQueueHead = node;
    m_jobQueueTail = node;
    m_jobCount++;
    if (PlatformBridge* platform = Global::platform())
        platform->notifyJobEnqueued(toRef<ContextRef>(job->realm()));
}

SandBoxResult VMInstance::executePendingJob()
{
    KESTRONE_RELEASE_ASSERT(m_jobQueueHead);
    JobNode* node = m_jobQueueHead;
    m_jobQueueHead = node->next;
    if (!m_jobQueueHead)
        m_jobQueueTail = nullptr;
    m_jobCount--;
    Job* job = node->job;
    GC_FREE(node);
    SandBoxResult result = job->run();
    // Registries that lost targets in a collection meanwhile queue their
    // clean-ups behind the jobs already waiting.
    FinalizationRegistryObject::scheduleCleanups();
    return result;
}

void VMInstance::removeJobsOfContext(Context* context)
{
    JobNode* previous = nullptr;
    JobNode* node = m_jobQueueHead;
    while (node) {
        JobNode* next = node->next;
        if (node->job->realm() == context) {
            if (previous)
                previous->next = next;
            else
                m_jobQueueHead = next;
            if (m_jobQueueTail == node)
                m_jobQueueTail = previous;
            m_jobCount--;
            GC_FREE(node);
        } else {
            previous = node;
        }
        node = next;
    }
}

void VMInstance::clearCaches()
{
    m_regExpPatternCache->clear();
    // A VM going away leaves no compiled eval code of its own behind.
    DirectEvalCache::clear();
    ForInKeyCache::clear();
    SourceLineIndex::clear();
    if (ThreadLocal::bigNumberContext())
        bf_context_release_caches(ThreadLocal::bigNumberContext());
    if (m_globalSymbolRegistry.entries)
        GC_FREE(m_globalSymbolRegistry.entries);
    m_globalSymbolRegistry = GlobalSymbolRegistry();
}

void VMInstance::releaseMemory()
{
    m_isReleasingMemory = true;
    m_regExpPatternCache->clear();
    if (GC_get_bytes_since_gc() > 4096) {
        for (int i = 0; i < 3; i++)
            GC_gcollect_and_unmap();
    }
    {
        std::vector<CompressibleString*> strings = *m_compressibleStrings;
        for (CompressibleString* string : strings) {
            if (!string->isCompressed())
                string->compress();
        }
    }
    // Unloading may run finalizers that remove strings: walk a copy.
    std::vector<ReloadableString*> strings = *m_reloadableStrings;
    for (ReloadableString* string : strings)
        string->unload();
    m_isReleasingMemory = false;
}

void VMInstance::onMarkStart(void* data)
{
    auto* vm = static_cast<VMInstance*>(data);
    // The cache is null while the VM is still being built (a collection may
    // start in between).
    RegExpPatternCache* cache = vm->m_regExpPatternCache;
    if (cache && vm->m_isReleasingMemory)
        cache->clear();
    else if (cache && cache->size() > 64)
        cache->trim();
    // Recent direct eval compilations, for-in key lists and line indexes
    // go unless something else holds them.
    DirectEvalCache::clear();
    ForInKeyCache::clear();
    SourceLineIndex::clear();
    // Byte code above the limit goes with this collection: the blocks of
    // functions that are not running lose their only reference. Blocks the
    // stack or a suspended generator still use stay alive through those.
    if (vm->m_compiledByteCodeSize > vm->m_maxCompiledByteCodeSize || vm->m_isReleasingMemory)
        vm->releaseByteCode();
    GC_prof_stats_s stats;
    GC_get_prof_stats_unsafe(&stats, sizeof(stats));
    vm->m_byteCodeCollectionStep = byteCodeCollectionStep(
        vm->m_maxCompiledByteCodeSize, vm->m_compiledByteCodeSize, stats.heapsize_full - stats.unmapped_bytes);
    vm->m_byteCodeSinceCollection = 0;
    vm->m_wantsByteCodeCollection = false;
}

size_t VMInstance::byteCodeCollectionStep(size_t limit, size_t compiledBytes, size_t heapBytes)
{
    // The code of running functions cannot go: while it alone is above the
    // limit, the next collection for byte code waits for half its size in
    // new code (a quarter of the limit at least). Without that, a program
    // whose running code is larger than the limit collected after every few
    // functions compiled again and spent its time marking the same heap.
    // Such a collection marks the whole heap to free a little malloc memory:
    // on a large heap it waits for new code worth a 32nd of the heap, up to
    // eight times the limit. A script that keeps loading new code into a
    // growing heap (code-load: 50 MB live, a quarter megabyte of new byte
    // code every iteration or two) made three quarters of its collections
    // for byte code and spent a third of its time marking in them; at twice
    // the limit, its library evaluated again beside 70 MB of live globals
    // still collected every 9 MB allocated, 35 ms each. Eight times the
    // limit runs the same work in a fifth less time, for a quarter more peak
    // (the collector's own pacing spaces its collections further) and at
    // most 2 MB more byte code held.
    size_t heapShare = std::min(heapBytes / 256, limit) * 8;
    return std::max({ limit / 4, compiledBytes / 2, heapShare });
}

void VMInstance::countByteCode(size_t bytes)
{
    m_compiledByteCodeSize += bytes;
    m_byteCodeSinceCollection += bytes;
    // Byte code lives in malloc memory, which the collector's pacing does not
    // see: past the limit, a quarter of the limit's worth of new byte code
    // (or half the code there was at the last collection, when more) asks
    // for a collection of its own, so what is held stays near the limit.
    if (m_compiledByteCodeSize > m_maxCompiledByteCodeSize
        && m_byteCodeSinceCollection > std::max(m_maxCompiledByteCodeSize / 4, m_byteCodeCollectionStep))
        m_wantsByteCodeCollection = true;
}

void VMInstance::uncountFinishedByteCode(size_t bytes)
{
    uncountByteCode(bytes);
    m_byteCodeSinceCollection -= std::min(bytes, m_byteCodeSinceCollection);
    m_wantsByteCodeCollection = m_wantsByteCodeCollection && m_compiledByteCodeSize > m_maxCompiledByteCodeSize
        && m_byteCodeSinceCollection > std::max(m_maxCompiledByteCodeSize / 4, m_byteCodeCollectionStep);
}

void VMInstance::collectForByteCode()
{
    m_wantsByteCodeCollection = false;
    // A collection to pace byte code, not to give memory back: the free heap
    // stays mapped (unmapping it page by page and faulting it in again as
    // the program allocates cost more than the marking).
    int unmaps = GC_get_force_unmap_on_gcollect();
    GC_set_force_unmap_on_gcollect(0);
    GC_gcollect();
    GC_set_force_unmap_on_gcollect(unmaps);
}

size_t VMInstance::releaseByteCode()
{
    // Functions called since the last pass keep their code unless memory is
    // being given back: dropping the code of a function in use only had it
    // compiled again at its next call, and the new code asked for the next
    // collection (a large program whose working code exceeds the limit
    // spent most of its time marking).
    // Nor does code compiled again after such a release go a second time: a
    // program whose working code exceeds the limit and moves through it in
    // phases (zlib's compression, then its decompression, 60 times a round)
    // had the idle phase's functions dropped at every pass and compiled
    // again in the next phase, whose new code asked for the next pass: 60
    // collections and 1,500 compilations a round for the same 400 KB of
    // code. Functions run once (a script's set-up, code loaded and left)
    // still lose theirs at the first pass.
    bool keepRecentlyCalled = !m_isReleasingMemory;
    size_t released = 0;
    InlineCallStack::countFrames(true);
    for (ByteCodeBlock* block : m_byteCodeBlocks) {
        bool calledRecently = block->takeRecentCall();
        if (!block->isReleasable())
            continue;
        if (keepRecentlyCalled && (calledRecently || block->followsAnEarlierRelease()))
            continue;
        block->releaseUnderLimit();
        released++;
    }
    InlineCallStack::countFrames(false);
    return released;
}

void VMInstance::onMarkEnd(void* data)
{
    auto* vm = static_cast<VMInstance*>(data);
    // Before anything is reclaimed, so no unmarked atom can be found again.
    vm->m_atomicStringSet.dropUnmarkedAtoms();
    vm->dropUnmarkedByteCodeBlocks();
}

void VMInstance::dropUnmarkedByteCodeBlocks()
{
    // The blocks' memory is intact until the reclaim that follows, so a
    // dying block's size can still be read.
    size_t kept = 0;
    for (ByteCodeBlock* block : m_byteCodeBlocks) {
        if (GC_is_marked(block))
            m_byteCodeBlocks[kept++] = block;
        else
            uncountByteCode(block->sizeEstimate());
    }
    m_byteCodeBlocks.resize(kept);
}

void VMInstance::onReclaimEnd(void* data)
{
    auto* vm = static_cast<VMInstance*>(data);
    if (vm->m_isBeingDestroyed || vm->m_compressibleStrings->empty())
        return;
    int64_t now = CompressibleString::now();
    if (now - vm->m_lastCompressionTime > 1000) {
        vm->compressOneIdleString();
        vm->m_lastCompressionTime = now;
    }
}

bool VMInstance::compressOneIdleString()
{
    constexpr size_t minimumBytes = 0x20000;
    int64_t now = CompressibleString::now();
    CompressibleString* largest = nullptr;
    for (CompressibleString* string : *m_compressibleStrings) {
        if (string->isCompressed() || string->accessCount() || now - string->lastAccessTime() <= 1000
            || string->uncompressedByteLength() <= minimumBytes)
            continue;
        if (!largest || string->uncompressedByteLength() > largest->uncompressedByteLength())
            largest = string;
    }
    return largest && largest->compress();
}

void VMInstance::forgetByteCodeBlocks()
{
    m_byteCodeBlocks.clear();
    m_compiledByteCodeSize = 0;
}

VMInstance::~VMInstance()
{
    forgetByteCodeBlocks();
    for (ReloadableString* string : *m_reloadableStrings)
        string->detachFromVM();
    for (CompressibleString* string : *m_compressibleStrings)
        string->detachFromVM();
    m_isBeingDestroyed = true;
    removeCollectionListener(CollectionEventKind::MarkStart, onMarkStart, this);
    removeCollectionListener(CollectionEventKind::MarkEnd, onMarkEnd, this);
    removeCollectionListener(CollectionEventKind::ReclaimEnd, onReclaimEnd, this);
    clearCaches();
    if (m_calendar)
        RuntimeICUBinder::call<RuntimeICUBinder::ICU::ucal_close>(m_calendar);
    m_structureCache->~StructureCache();
    for (LocaleList* list : { m_availableLocales, m_collatorAvailableLocales, m_pluralRulesAvailableLocales,
             m_caseMappingAvailableLocales }) {
        if (list)
            list->~LocaleList();
    }
    delete m_localeSets;
    delete m_reloadableStrings;
    delete m_compressibleStrings;
}


} // namespace Kestrone
