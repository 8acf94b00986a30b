// The web engine's process-wide instance. Exactly one exists between
// Vexa::Initialize and Vexa::Finalize; it owns what every page shares: the
// static names, the atomic-string table, the line-break iterator pool, the
// data directory and the collector settings. It is built and destroyed on
// the engine thread.
#pragma once

#include "core/util/AtomicStringTable.h"
#include "platform/canvas/RendererMode.h"
#include "platform/memory/GCAllocator.h"

#include <tsl/robin_set.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Quendril {

class CSSStyleSheet;
class LineBreakerIteratorPool;
class StaticNames;
class String;

// The start-up record the embedding API hands to the constructor.
struct StartupOptions {
    const char* dataDirectory; // NUL-terminated UTF-8 path
    uint8_t gcFrequency;
    bool threaded;
    const char* backend;
    int32_t rendererMode;
};

class Quendril {
public:
    // A block from the collector with a typed descriptor: only the members
    // that hold collected pointers are traced.
    static void* operator new(size_t);
    static void operator delete(void*);

    explicit Quendril(const StartupOptions&);
    Quendril(const Quendril&) = delete;
    Quendril& operator=(const Quendril&) = delete;

    // Tears the instance down and frees its block.
    void destroy();

    // Stores the parts of the engine version "1.3.7" through the pointers
    // that are not null.
    static void version(int32_t* major, int32_t* minor, int32_t* patch);
    // Full collections that release as much of the collected heap as they
    // can, until one frees nothing more, and return it to the system.
    static void collectGarbage();

    // dataDirectory + "/" + "localStorage.txt", decoded from UTF-8.
    String* localStoragePath() const;
    // Gives the network layer dataDirectory + "/" + "cookies.txt" as its
    // cookie jar and loads the jar.
    void loadCookies();

    StaticNames* staticNames() const { return m_staticNames; }
    // The instance that exists now (from construction to destroy), or null.
    static Quendril* current() { return s_current; }
    LineBreakerIteratorPool* lineBreakerIteratorPool() const { return m_lineBreakerIteratorPool; }
    const char* dataDirectory() const { return m_dataDirectory; }
    AtomicStringTable& atomicStringTable() { return m_atomicStringTable; }
    // The user-agent style sheet every document of the engine shares,
    // parsed on first use.
    CSSStyleSheet* userAgentStyleSheet();

    // Atomic strings compared by pointer; filled by the style resolver on
    // first use.
    // (Collected blocks start on 16-byte boundaries; the table places keys by
    // the hash's low bits.)
    struct PointerHash {
        size_t operator()(const String* string) const { return reinterpret_cast<uintptr_t>(string) >> 4; }
    };
    using AtomicStringSet
        = tsl::robin_set<String*, PointerHash, std::equal_to<String*>, GCAllocator<String*>>;
    AtomicStringSet& caseInsensitiveAttributeNames() { return m_caseInsensitiveAttributeNames; }
    const char* backend() const { return m_backend; }

    uint64_t liveWebViewCount() const { return m_liveWebViewCount; }
    void incrementLiveWebViewCount() { ++m_liveWebViewCount; }
    void decrementLiveWebViewCount() { --m_liveWebViewCount; }

    uint8_t gcFrequency() const { return m_gcFrequency; }
    void setGCFrequency(uint8_t frequency) { m_gcFrequency = frequency; }

    int32_t rendererMode() const { return m_rendererMode; }
    void setRendererMode(int32_t mode) { m_rendererMode = mode; }

    // The data-directory file paths, as byte strings.
    static std::string cookieFilePath(const char* dataDirectory);
    static std::string localStorageFilePath(const char* dataDirectory);

private:
    ~Quendril() = default;
    friend struct QuendrilLayout;

    static Quendril* s_current;

    StaticNames* m_staticNames;
    LineBreakerIteratorPool* m_lineBreakerIteratorPool;
    CSSStyleSheet* m_userAgentStyleSheet { nullptr };
    char* m_dataDirectory;
    AtomicStringTable m_atomicStringTable;
    AtomicStringSet m_caseInsensitiveAttributeNames;
    uint64_t m_liveWebViewCount;
    uint8_t m_gcFrequency;
    char* m_backend;
    int32_t m_rendererMode;
};

} // namespace Quendril
