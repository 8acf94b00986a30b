#include "Quendril.h"

#include "core/dom/StaticNames.h"
#include "core/style/StyleResolver.h"
#include "core/util/ICUStringUnicodeHooks.h"
#include "core/util/LineBreakerIteratorPool.h"
#include "platform/file/PlatformDirectory.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"
#include "platform/stubs/hostlibs/host/HostWrapper.h"
#include "platform/text/String.h"
#include "platform/time/PassTimes.h"

#include "kestrone/Evaluator.h"
#include "kestrone/Heap.h"

#include <gc.h>
#include <gc/gc_typed.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Quendril {

// Word offsets of the members the collector traces.
struct QuendrilLayout {
    static GC_descr descriptor()
    {
        static GC_descr descriptor = build();
        return descriptor;
    }

private:
    static void markWords(GC_word* bitmap, size_t offset, size_t size)
    {
        for (size_t word = offset / sizeof(GC_word);
             word < (offset + size + sizeof(GC_word) - 1) / sizeof(GC_word); ++word)
            GC_set_bit(bitmap, word);
    }
    static GC_descr build()
    {
        constexpr size_t words = (sizeof(Quendril) + sizeof(GC_word) - 1) / sizeof(GC_word);
        GC_word bitmap[GC_BITMAP_SIZE(GC_word[words])] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        GC_set_bit(bitmap, GC_WORD_OFFSET(Quendril, m_staticNames));
        GC_set_bit(bitmap, GC_WORD_OFFSET(Quendril, m_lineBreakerIteratorPool));
        GC_set_bit(bitmap, GC_WORD_OFFSET(Quendril, m_userAgentStyleSheet));
        // The two hash sets: every word, so whatever holds their bucket
        // storage is traced.
        markWords(bitmap, offsetof(Quendril, m_atomicStringTable), sizeof(AtomicStringTable));
        markWords(bitmap, offsetof(Quendril, m_caseInsensitiveAttributeNames),
            sizeof(Quendril::AtomicStringSet));
#pragma GCC diagnostic pop
        return GC_make_descriptor(bitmap, words);
    }
};

void* Quendril::operator new(size_t size)
{
    void* block = GC_malloc_explicitly_typed(size, QuendrilLayout::descriptor());
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Quendril::operator delete(void* block) { GC_free(block); }

static char* copyText(const char* text)
{
    RELEASE_ASSERT(text);
    char* copy = strdup(text);
    RELEASE_ASSERT(copy);
    return copy;
}

static void onCollectorAbort(const char* message)
{
    QUENDRIL_LOG_ERROR("Quendril: GC aborted");
    QUENDRIL_LOG_ERROR("%s", message ? message : "");
}

static void onCollectorWarning(char* message, GC_word)
{
    QUENDRIL_LOG_ERROR("Quendril: GC warning");
    // The text is logged as it is; its numeric argument is not substituted.
    QUENDRIL_LOG_ERROR("%s", message ? message : "");
}

// The instance is kept alive by its own root; this pointer only finds it.
Quendril* Quendril::s_current = nullptr;

Quendril::Quendril(const StartupOptions& options)
    : m_staticNames(nullptr)
    , m_lineBreakerIteratorPool(nullptr)
    , m_dataDirectory(copyText(options.dataDirectory))
{
    // A directory that cannot be created is logged there; start-up goes on.
    PlatformDirectory::createDirectory(String::fromUTF8(m_dataDirectory));
    m_liveWebViewCount = 0;
    m_gcFrequency = options.gcFrequency;
    m_backend = copyText(options.backend);
    m_rendererMode = options.rendererMode;
    m_caseInsensitiveAttributeNames.max_load_factor(0.5f);
    m_caseInsensitiveAttributeNames.min_load_factor(0.0f);

    // The collector's settings belong to the process: the first instance
    // applies them, later ones leave them as they are.
    static bool collectorConfigured = false;
    if (!collectorConfigured) {
        collectorConfigured = true;
        GC_set_abort_func(&onCollectorAbort);
        GC_set_warn_proc(&onCollectorWarning);
        GC_set_free_space_divisor(m_gcFrequency ? m_gcFrequency : 1);
        GC_set_force_unmap_on_gcollect(1);
#if defined(__GLIBC__)
        // Blocks of 128 KiB and more get mappings of their own, given back
        // when freed, and an arena gives back what it frees at its top
        // beyond 128 KiB. Left to itself the allocator raises both limits
        // to the largest mapped block freed so far: once a page read into
        // one buffer of 5 MB was freed, every later temporary under 5 MB
        // came from the arena and up to 10 MB of freed memory stayed there
        // (3.4 MB of a 5 MB page's peak).
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
        // Case mapping and character classes of the string operations come
        // from ICU from now on.
        installICUStringUnicodeHooks();
    }

    // The shared empty string is the first atomic string; the static names
    // follow, interned here as they are built.
    m_atomicStringTable.add(String::emptyString);
    AtomicStringTable::setCurrent(&m_atomicStringTable);
    m_staticNames = new StaticNames(this);
    m_lineBreakerIteratorPool = new LineBreakerIteratorPool();
    s_current = this;
    // Script time for the benchmarks' account (off unless asked for).
    if (PassTimes::enabled())
        Kestrone::Evaluator::setRunHooks([] { PassTimes::enter(PassTimes::Script); }, [] { PassTimes::leave(); });

    loadCookies();
}

CSSStyleSheet* Quendril::userAgentStyleSheet()
{
    if (!m_userAgentStyleSheet)
        m_userAgentStyleSheet = StyleResolver::createUserAgentStyleSheet();
    return m_userAgentStyleSheet;
}

void Quendril::destroy()
{
    QUENDRIL_LOG_INFO("Quendril::destroy");
    if (s_current == this)
        s_current = nullptr;
    NetworkSharedResourceManager::destroy();
    Vexa::CookieManager::Destroy();
    // Closes every pooled ICU break iterator.
    delete m_lineBreakerIteratorPool;
    m_lineBreakerIteratorPool = nullptr;
    free(m_backend);
    m_backend = nullptr;
    AtomicStringSet().swap(m_caseInsensitiveAttributeNames);
    if (&AtomicStringTable::current() == &m_atomicStringTable)
        AtomicStringTable::setCurrent(nullptr);
    m_atomicStringTable.releaseStorage();
    free(m_dataDirectory);
    m_dataDirectory = nullptr;
    this->~Quendril();
    GC_free(this);
}

void Quendril::version(int32_t* major, int32_t* minor, int32_t* patch)
{
    int parts[3] = { 0, 0, 0 };
    char separators[2];
    sscanf(QUENDRIL_VERSION_STRING, "%d%c%d%c%d", &parts[0], &separators[0], &parts[1],
        &separators[1], &parts[2]);
    if (major)
        *major = parts[0];
    if (minor)
        *minor = parts[1];
    if (patch)
        *patch = parts[2];
}

void Quendril::collectGarbage()
{
    // The engine thread's stack is scanned as usual: the caller clears the
    // dead part of it first, so stale pointers there keep nothing alive, and
    // live frames keep what they really use. Each round's finalizers may
    // drop the last references to more, so rounds go on, up to nine, while
    // one frees something or runs a finalizer; the freed pages go back to
    // the system.
    Kestrone::Heap::collectUntilSettled(9, true);
}

std::string Quendril::cookieFilePath(const char* dataDirectory)
{
    return std::string(dataDirectory) + "/" + "cookies.txt";
}

std::string Quendril::localStorageFilePath(const char* dataDirectory)
{
    return std::string(dataDirectory) + "/" + "localStorage.txt";
}

String* Quendril::localStoragePath() const
{
    return String::fromUTF8(localStorageFilePath(m_dataDirectory));
}

void Quendril::loadCookies()
{
    NetworkSharedResourceManager* network = NetworkSharedResourceManager::instance();
    network->setCookieJarPath(cookieFilePath(m_dataDirectory));
    network->loadCookieJar();
}

} // namespace Quendril
