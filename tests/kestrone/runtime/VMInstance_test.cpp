/*
 * Tests the per-VM state of the engine: locale and time zone choice, well-known symbols,
 * ready-made object structures, ICU locale lists, the structure cache, memory release, the job
 * queue and collection listeners. Tests that need a fixed locale, zone or environment create their
 * own VM, while the rest use the fixture's. Several force a collection between storing something
 * and reading it back, so that whatever the VM holds has to stay reachable for the collector.
 */
#include "RuntimeTestSupport.h"
#include "ScopedEnvironment.h"

#include "runtime/ObjectStructure.h"
#include "runtime/AtomicString.h"
#include "runtime/ReloadableString.h"
#include "runtime/SandBox.h"
#include "runtime/Symbol.h"
#include "runtime_icu_binder/RuntimeICUBinder.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <algorithm>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

using VexaTest::ScopedEnvironment;

TEST(VMInstanceLocale, FinalPosixSuffixIsDropped)
{
    // In "en_POSIX_POSIX" the first match starts at index 2 and ends at 8, short of the length of
    // 14, so nothing is cut even though the text does end in the suffix. A name that is only the
    // suffix becomes empty.
    struct Case {
        const char* given;
        const char* kept;
    } cases[] = {
        { "en_US_POSIX", "en_US" },
        { "_POSIX", "" },
        { "en_US", "en_US" },
        // Only a suffix at the very end, and only its first occurrence counts.
        { "en_POSIX_US", "en_POSIX_US" },
        { "en_POSIX_POSIX", "en_POSIX_POSIX" },
        { "en_US_POSIXx", "en_US_POSIXx" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMInstance::normalizeLocale(c.given), c.kept) << c.given;

    // Creating a VM puts a locale passed by the caller through the same normalization.
    VMInstance* vm = VMInstance::create("en_US_POSIX", "UTC");
    EXPECT_EQ(vm->locale(), "en_US");
}

TEST(VMInstanceLocale, NullLocaleComesFromLocaleVariableElseTheSystem)
{
    ScopedEnvironment environment;
    environment.set("LOCALE", "fr_CA_POSIX");
    EXPECT_EQ(VMInstance::create(nullptr, "UTC")->locale(), "fr_CA");
    // An empty variable counts as not set, so the system's locale is used. That name is normalized
    // too, hence the call on the expected side.
    environment.set("LOCALE", "");
    EXPECT_EQ(VMInstance::create(nullptr, "UTC")->locale(),
        VMInstance::normalizeLocale(RuntimeICUBinder::ICU::findSystemLocaleName()));
}

TEST(VMInstanceTimezone, GivenZoneElseTZElseTheSystemOnFirstUse)
{
    ScopedEnvironment environment;
    environment.set("TZ", "Asia/Tokyo");
    // TZ is set to another zone here, which shows that the argument wins over the environment.
    EXPECT_EQ(VMInstance::create("en", "Europe/Berlin")->timezoneID(), "Europe/Berlin");
    EXPECT_EQ(VMInstance::create("en", nullptr)->timezoneID(), "Asia/Tokyo");
    environment.set("TZ", "");
    EXPECT_EQ(VMInstance::create("en", nullptr)->timezoneID(), RuntimeICUBinder::ICU::findSystemTimezoneName());
}

TEST(VMInstanceTimezone, DisplayNamesComeFromICUWithoutTouchingTheEnvironment)
{
    ScopedEnvironment environment;
    environment.set("TZ", "Asia/Tokyo");
    // The VM's zone differs from TZ on purpose. If looking up the names switched TZ to Berlin and
    // left it so, the check at the end would see it.
    VMInstance* vm = VMInstance::create("en_US", "Europe/Berlin");
    vm->ensureTimezoneNames();
    EXPECT_EQ(vm->timezoneStandardName(), "Central European Standard Time");
    EXPECT_EQ(vm->timezoneDaylightName(), "Central European Summer Time");
    ASSERT_NE(getenv("TZ"), nullptr);
    EXPECT_STREQ(getenv("TZ"), "Asia/Tokyo");

    // calendar() only reports what is already there and may be null; ensureCalendar() opens it
    // once and returns the same one afterwards.
    EXPECT_EQ(vm->calendar(), nullptr) << "opened on first use";
    EXPECT_NE(vm->ensureCalendar(), nullptr);
    EXPECT_EQ(vm->ensureCalendar(), vm->calendar());
}

// Adds nothing to the fixture, but gives these tests a suite name of their own.
class VMInstanceTest : public RuntimeTest {
};

TEST_F(VMInstanceTest, WellKnownSymbolsCarryTheirDescriptions)
{
    struct Case {
        Symbol* symbol;
        const char* description;
    } cases[] = {
        { vm->hasInstanceSymbol(), "Symbol.hasInstance" },
        { vm->isConcatSpreadableSymbol(), "Symbol.isConcatSpreadable" },
        { vm->iteratorSymbol(), "Symbol.iterator" },
        { vm->speciesSymbol(), "Symbol.species" },
        { vm->splitSymbol(), "Symbol.split" },
        { vm->toPrimitiveSymbol(), "Symbol.toPrimitive" },
        { vm->toStringTagSymbol(), "Symbol.toStringTag" },
        { vm->unscopablesSymbol(), "Symbol.unscopables" },
        { vm->searchSymbol(), "Symbol.search" },
        { vm->matchSymbol(), "Symbol.match" },
        { vm->matchAllSymbol(), "Symbol.matchAll" },
        { vm->replaceSymbol(), "Symbol.replace" },
        { vm->asyncIteratorSymbol(), "Symbol.asyncIterator" },
    };
    // Collecting before the checks means the symbols and their description strings have to survive
    // a collection.
    GC_gcollect();
    for (const Case& c : cases) {
        ASSERT_NE(c.symbol, nullptr) << c.description;
        EXPECT_EQ(c.symbol->descriptionString()->toUTF8StdString(), c.description);
    }
    // A well-known symbol of one VM is a different key from its namesake in another, so symbols
    // must not be carried between VMs.
    EXPECT_NE(VMInstance::create("en", "UTC")->iteratorSymbol(), vm->iteratorSymbol()) << "per VM";
}

TEST_F(VMInstanceTest, DefaultStructuresListTheirPropertiesInOrder)
{
    // A flag left out of a word means no. None of the three is enumerable; fixed is also not
    // writable, and hiddenPair is neither configurable nor writable and goes through a getter and
    // a setter.
    const uintptr_t fixed = StructureAttributes::isInline | StructureAttributes::configurable;
    const uintptr_t plain = fixed | StructureAttributes::writable;
    const uintptr_t hiddenPair = StructureAttributes::isInline | StructureAttributes::hasGetter
        | StructureAttributes::hasSetter | StructureAttributes::accessorPair;
    // Keys as text; a symbol shows as "@".
    auto describe = [](ObjectStructure* structure) {
        // Entries are collected in index order, so comparing the vectors checks the number of
        // properties, their order and the full attribute word at once.
        std::vector<std::pair<std::string, uintptr_t>> result;
        for (size_t i = 0; i < structure->propertyCount(); i++) {
            const StructureEntry& entry = structure->propertyAt(i);
            result.push_back({ entry.key.isSymbol() ? "@" : entry.key.string()->toUTF8StdString(),
                entry.attributes.word() });
        }
        return result;
    };
    typedef std::vector<std::pair<std::string, uintptr_t>> List;
    EXPECT_EQ(describe(vm->rootStructure()), List {});
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(describe(vm->structureWithLengthName()), (List { { "length", fixed }, { "name", fixed } }));
    EXPECT_EQ(describe(vm->structureForBoundFunction()), describe(vm->structureWithLengthName()));
    EXPECT_EQ(describe(vm->structureWithConstructor()), (List { { "constructor", plain } }));
    EXPECT_EQ(describe(vm->structureForMappedArguments()),
        (List { { "length", plain }, { "@", plain }, { "callee", plain } }));
    EXPECT_EQ(describe(vm->structureForUnmappedArguments()),
        (List { { "length", plain }, { "@", plain }, { "callee", hiddenPair } }));
    // The description shows every symbol as "@", so this lookup is what proves that the middle key
    // is the iterator symbol.
    EXPECT_TRUE(vm->structureForMappedArguments()->findProperty(StructureKey(vm->iteratorSymbol())).found());
}

TEST(VMInstanceLocaleLists, ICUNamesKeepLanguageAndRegion)
{
    // Scripts and variants are dropped, so "zh_Hans_CN" becomes "zh-CN" and "ca_ES_VALENCIA"
    // becomes "ca-ES". The language codes "sh" and "cnr" are mapped to "sr", letter case is
    // corrected as in "DE_de", and a name that does not begin with a language gives an empty tag.
    struct Case {
        const char* name;
        const char* tag;
    } cases[] = {
        { "en_US", "en-US" },
        { "zh_Hans_CN", "zh-CN" },
        { "zh_Hant", "zh" },
        { "sr_Latn_BA", "sr-BA" },
        { "sh_YU", "sr-YU" },
        { "cnr", "sr" },
        { "es_419", "es-419" },
        { "ca_ES_VALENCIA", "ca-ES" },
        { "DE_de", "de-DE" },
        { "en_US_POSIX", "en-US" },
        { "root", "root" },
        { "", "" },
        { "1x", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMInstance::normalizeICULocaleName(c.name), c.tag) << c.name;
}

TEST_F(VMInstanceTest, LocaleListsComeFromICUOnFirstRequest)
{
    auto texts = [](const VMInstance::LocaleList& list) {
        std::vector<std::string> result;
        for (String* tag : list)
            result.push_back(tag->toUTF8StdString());
        return result;
    };
    // This list is short and fixed, so its order is checked too. The lists below depend on the
    // installed ICU data and are only probed for a few members.
    EXPECT_EQ(texts(vm->caseMappingAvailableLocales()), (std::vector<std::string> { "tr", "el", "lt", "az" }));

    const VMInstance::LocaleList& available = vm->availableLocales();
    // Comparing addresses shows that both getters return the same list object, not equal copies.
    EXPECT_EQ(&vm->dateTimeFormatAvailableLocales(), &available) << "filled once and shared";
    GC_gcollect();
    std::vector<std::string> tags = texts(available);
    std::set<std::string> unique(tags.begin(), tags.end());
    // Dropping the script can make two ICU names equal, as with "sr_Cyrl_BA" and "sr_Latn_BA", so
    // the list has to be filtered for repeats.
    EXPECT_EQ(unique.size(), tags.size()) << "no duplicates";
    EXPECT_TRUE(unique.count("en-US"));
    EXPECT_TRUE(unique.count("zh-CN"));
    for (const std::string& tag : tags)
        EXPECT_EQ(tag.find('_'), std::string::npos) << tag;

    std::vector<std::string> collators = texts(vm->collatorAvailableLocales());
    EXPECT_NE(std::find(collators.begin(), collators.end(), "de"), collators.end());
    // Collator locales keep their script: zh-Hant does not sort as zh.
    EXPECT_NE(std::find(collators.begin(), collators.end(), "zh-Hant"), collators.end());
    std::vector<std::string> plurals = texts(vm->pluralRulesAvailableLocales());
    EXPECT_NE(std::find(plurals.begin(), plurals.end(), "en"), plurals.end());
    EXPECT_NE(std::find(plurals.begin(), plurals.end(), "ar"), plurals.end());
}

TEST_F(VMInstanceTest, StructureCacheMatchesNamesAndAttributes)
{
    const StructureAttributes plain(StructureAttributes::isInline | StructureAttributes::writable
        | StructureAttributes::enumerable | StructureAttributes::configurable);
    const StructureAttributes readOnly(StructureAttributes::isInline | StructureAttributes::enumerable);
    const StructureKey a(AtomicString(state, "a", 1));
    // A non-interned key and another non-interned copy of the same text.
    const StructureKey text(ascii("some text"));
    const StructureKey sameText(ascii("some text"));
    const StructureKey iterator(vm->iteratorSymbol());

    ObjectStructure* cached = vm->rootStructure()->addProperty(a, plain)->addProperty(text, plain)->addProperty(iterator, plain);
    // Building a structure by adding properties does not cache it; only the explicit insert does.
    EXPECT_EQ(vm->cachedStructureCount(), 0u);
    vm->insertCachedStructure(cached);
    EXPECT_EQ(vm->cachedStructureCount(), 1u);
    GC_gcollect();

    struct Case {
        // Each list is looked up against the one cached structure, whose keys are an interned
        // string, a string that is not interned, and a symbol, in that order.
        std::vector<StructureEntry> list;
        bool found;
        const char* what;
    } cases[] = {
        { { { a, plain }, { text, plain }, { iterator, plain } }, true, "the same list" },
        { { { a, plain }, { sameText, plain }, { iterator, plain } }, true, "strings compare by content" },
        { { { a, plain }, { text, readOnly }, { iterator, plain } }, false, "attributes differ" },
        { { { a, plain }, { text, plain } }, false, "fewer names" },
        { { { a, plain }, { text, plain }, { StructureKey(vm->speciesSymbol()), plain } }, false, "another symbol" },
        { { { a, plain }, { text, plain }, { StructureKey(ascii("Symbol.iterator")), plain } }, false,
            "a string never equals a symbol" },
        { {}, false, "the empty list" },
    };
    // A hit must return the very structure that was inserted, and a miss must return null. For the
    // empty list the data pointer may itself be null, with a size of 0.
    for (const Case& c : cases)
        EXPECT_EQ(vm->findCachedStructure(c.list.data(), c.list.size()), c.found ? cached : nullptr) << c.what;

    // The hash counts only the first six names.
    std::vector<StructureEntry> seven, sevenOther;
    // Builds the names "a" to "g". The copy below differs only in its seventh name, which the hash
    // does not look at.
    for (int i = 0; i < 7; i++) {
        std::string name(1, static_cast<char>('a' + i));
        seven.push_back({ StructureKey(AtomicString(state, name.data(), 1)), plain });
    }
    sevenOther = seven;
    sevenOther[6].key = StructureKey(AtomicString(state, "z", 1));
    // Two different lists share a hash here, so a lookup cannot rely on the hash and has to
    // compare the entries as well.
    EXPECT_EQ(VMInstance::structureListHash(seven.data(), 7), VMInstance::structureListHash(sevenOther.data(), 7));
    // The first six names are the same in both calls, so the difference comes from the length,
    // which is part of the hash.
    EXPECT_NE(VMInstance::structureListHash(seven.data(), 7), VMInstance::structureListHash(seven.data(), 6));
}

// Handed to the load and unload callbacks as their data. The unload count covers all strings made
// from the same source.
struct ReleaseSource {
    const char* text;
    int unloads = 0;
};

TEST_F(VMInstanceTest, ReleaseMemoryUnloadsReloadableStringsNotInUse)
{
    // Static: the strings' finalizers may run after this test returns.
    static ReleaseSource source { "let x = 1;" };
    // The buffer comes from strdup, so the unload callback must release it with free. The two have
    // to be changed together.
    auto load = [](void* data) -> void* { return strdup(static_cast<ReleaseSource*>(data)->text); };
    auto unload = [](void* buffer, void* data) {
        static_cast<ReleaseSource*>(data)->unloads++;
        free(buffer);
    };
    // The 10 is the length of "let x = 1;" and must match what the load callback delivers.
    ReloadableString* idle = ReloadableString::create(vm, true, 10, &source, load, unload);
    ReloadableString* held = ReloadableString::create(vm, true, 10, &source, load, unload);
    // Reading a character loads the text but keeps no hold on it, whereas the buffer access taken
    // next pins its string's buffer until it is released.
    EXPECT_EQ(idle->charAt(0), 'l');
    StringBufferAccess access = held->bufferAccess();
    ASSERT_FALSE(idle->isUnloaded());
    ASSERT_FALSE(held->isUnloaded());

    for (int i = 0; i < 64; i++)
        GC_MALLOC(1024); // more than 4096 bytes since the last collection
    vm->releaseMemory();
    EXPECT_FALSE(vm->isReleasingMemory());
    EXPECT_TRUE(idle->isUnloaded());
    EXPECT_FALSE(held->isUnloaded()) << "in use";
    // Only the idle string was unloaded. The held one must still be readable through the access,
    // where index 4 of the text is 'x'.
    EXPECT_EQ(source.unloads, 1);
    EXPECT_EQ(access.latin1()[4], 'x');
    access.release();
    vm->releaseMemory();
    EXPECT_TRUE(held->isUnloaded());
}

// A job that logs its tag and ends as its value says.
class LoggingJob : public Job {
public:
    // The log belongs to the test and is kept as a plain pointer, so it must outlive the job's
    // run.
    LoggingJob(Context* realm, std::vector<int>* log, int tag, bool throws)
        : Job(realm)
        , m_log(log)
        , m_tag(tag)
        , m_throws(throws)
    {
    }
    // Jobs live in collected memory, so the collector can follow their fields and reclaim them
    // without a delete. The shown tests never delete a job themselves.
    static void* operator new(size_t size) { return GC_MALLOC(size); }
    static void operator delete(void* pointer) { GC_FREE(pointer); }
    SandBoxResult run() override
    {
        // Logged before entering the sandbox, so that a job that throws still leaves its tag.
        m_log->push_back(m_tag);
        SandBox sandBox(realm());
        // The lambda captures nothing and gets the job through the data pointer. A thrown value
        // ends the lambda at once, and the sandbox hands it back as the error of its result
        // instead of letting it escape to the caller.
        return sandBox.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                auto* job = static_cast<LoggingJob*>(data);
                if (job->m_throws)
                    state.throwException(Value(job->m_tag));
                return Value(job->m_tag);
            },
            this);
    }

private:
    std::vector<int>* m_log;
    int m_tag;
    bool m_throws;
};

TEST_F(VMInstanceTest, JobsRunFirstInFirstOutWithTheirSandboxResults)
{
    std::vector<int> log;
    EXPECT_FALSE(vm->hasPendingJob());
    vm->enqueueJob(new LoggingJob(&context, &log, 1, false));
    vm->enqueueJob(new LoggingJob(&context, &log, 2, true));
    // The test keeps no pointer of its own to the jobs, so the queue has to keep them alive
    // through this collection.
    GC_gcollect();
    EXPECT_EQ(vm->pendingJobCount(), 2u);

    SandBoxResult first = vm->executePendingJob();
    EXPECT_TRUE(first.error.isEmpty());
    EXPECT_EQ(first.result.asNumber(), 1);
    // The job's exception arrives as the error of the returned result, with the thrown tag 2 as
    // its value, and the queue goes on working.
    SandBoxResult second = vm->executePendingJob();
    EXPECT_EQ(second.error.asNumber(), 2);
    EXPECT_FALSE(vm->hasPendingJob());
    EXPECT_EQ(log, (std::vector<int> { 1, 2 }));

    // The queue works again after emptying.
    vm->enqueueJob(new LoggingJob(&context, &log, 3, false));
    EXPECT_EQ(vm->executePendingJob().result.asNumber(), 3);
}

TEST_F(VMInstanceTest, RemovingTheJobsOfAContextKeepsTheOthersInOrder)
{
    std::vector<int> log;
    Context other(vm);
    // This context is a local variable, so its memory is registered for the collector to scan. The
    // range must be removed again before the variable goes away, as the last statement does.
    GC_add_roots(&other, &other + 1);
    // Tags 1 and 4 go to the other context, so the removal has to unlink both the head of the
    // queue and a job in the middle, leaving 2, 3, 5 and 6.
    for (int tag = 1; tag <= 6; tag++)
        vm->enqueueJob(new LoggingJob(tag % 3 == 1 ? &other : &context, &log, tag, false));
    vm->removeJobsOfContext(&other);
    EXPECT_EQ(vm->pendingJobCount(), 4u);
    // The queue's tail is still right: a new job goes last.
    vm->enqueueJob(new LoggingJob(&context, &log, 7, false));
    // By now no job of that context is left, and a second removal must change nothing.
    vm->removeJobsOfContext(&other);
    while (vm->hasPendingJob())
        vm->executePendingJob();
    EXPECT_EQ(log, (std::vector<int> { 2, 3, 5, 6, 7 }));
    // Removing the last job leaves an empty queue that works.
    vm->enqueueJob(new LoggingJob(&other, &log, 8, false));
    vm->removeJobsOfContext(&other);
    EXPECT_FALSE(vm->hasPendingJob());
    vm->enqueueJob(new LoggingJob(&context, &log, 9, false));
    EXPECT_EQ(vm->executePendingJob().result.asNumber(), 9);
    GC_remove_roots(&other, &other + 1);
}

TEST_F(VMInstanceTest, ClearCachesEmptiesTheSymbolRegistry)
{
    Symbol* first = Symbol::fromGlobalSymbolRegistry(vm, ascii("key"));
    EXPECT_EQ(Symbol::fromGlobalSymbolRegistry(vm, ascii("key")), first);
    vm->clearCaches();
    EXPECT_EQ(vm->globalSymbolRegistry().count, 0u);
    // The old symbol is still referenced here, so its address cannot be reused and the comparison
    // really shows a new symbol.
    EXPECT_NE(Symbol::fromGlobalSymbolRegistry(vm, ascii("key")), first);
}

TEST(VMInstanceLifetime, EachVMListensToMarkStartMarkEndAndReclaimEnd)
{
    // Counts the listeners registered for this VM only, since other VMs on the thread use the same
    // lists. The list for a kind may be null, which counts as zero.
    auto listenersOf = [](VMInstance* vm, CollectionEventKind kind) {
        CollectionEventListenerList* list = ThreadLocal::collectionEventListeners()[static_cast<unsigned>(kind)];
        size_t count = 0;
        for (size_t i = 0; list && i < list->size(); i++)
            count += (*list)[i].data == vm;
        return count;
    };
    VMInstance* vm = VMInstance::create("en", "UTC");
    EXPECT_EQ(listenersOf(vm, CollectionEventKind::MarkStart), 1u);
    EXPECT_EQ(listenersOf(vm, CollectionEventKind::ReclaimEnd), 1u);
    EXPECT_EQ(listenersOf(vm, CollectionEventKind::MarkEnd), 1u);
    EXPECT_EQ(listenersOf(vm, CollectionEventKind::ReclaimStart), 0u);
    // The listeners run inside collections without disturbing the VM.
    GC_gcollect();
    EXPECT_EQ(vm->locale(), "en");
}

} // namespace
