// The process-wide ICU binder. Neither engine links ICU: every ICU function is
// reached through this binder, which opens the ICU shared libraries with
// dlopen on first use, finds out whether the installed ICU exports plain or
// version-suffixed symbol names (u_tolower or u_tolower_72), and resolves each
// function once by its id.
//
// Typed calls go through ICUSignatures.h:
//     RuntimeICUBinder::call<RuntimeICUBinder::ICU::u_tolower>(c)
//
// This code is shared by the web engine and the JavaScript engine and depends
// on neither.
#pragma once

#include "runtime_icu_binder/ICUFunctionList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace RuntimeICUBinder {

class ICU {
public:
    enum Soname : int {
        LibICUUC = 0,
        LibICUI18N = 1,
        LibICUIO = 2,
    };
    static constexpr int sonameCount = 3;

    enum Function : int {
#define RUNTIME_ICU_BINDER_DECLARE_ID(name, soname) name,
        RUNTIME_ICU_BINDER_FOR_EACH_FUNCTION(RUNTIME_ICU_BINDER_DECLARE_ID)
#undef RUNTIME_ICU_BINDER_DECLARE_ID
    };
    static constexpr int functionCount = uidna_nameToASCII + 1; // the last entry

    // The file names the binder opens, indexed by Soname. Each may be a bare
    // library name (searched on the loader path) or a path.
    struct LibraryNames {
        const char* names[sonameCount];
    };
    static const LibraryNames& systemLibraryNames();

    // The process-wide binder, built (and libicuuc opened) on first use.
    static ICU& instance();

    // A binder over other library files. The engines use instance(); this is
    // for probing an ICU installed elsewhere. Opens the common library at once
    // and stops the process if that fails or if no u_tolower is exported.
    explicit ICU(const LibraryNames&);
    ICU(const ICU&) = delete;
    ICU& operator=(const ICU&) = delete;

    // The function of the given id, resolved on first use. Only opening a
    // library and resolving a symbol happen under the binder's mutex; the
    // caller then calls the function without holding it.
    void* function(Function id)
    {
        if (static_cast<unsigned>(id) < static_cast<unsigned>(functionCount)) {
            if (void* resolved = m_functions[id].load(std::memory_order_acquire))
                return resolved;
        }
        return resolveSlow(id);
    }

    // Opens one library. Stops the process when it is already open, when the
    // soname is unknown, or when neither the plain name nor any name with a
    // version suffix (".49" up to ".2047") opens.
    void loadSo(Soname);
    // Resolves one function in the given library (opening the library first
    // when needed) and stores it. Stops the process when the function is
    // already resolved, the id is unknown or the symbol is missing.
    void* loadFunction(Soname, Function);

    // The library that exports each function.
    static Soname sonameOf(Function);
    // ICU's plain name of each function ("u_tolower").
    static const char* functionName(Function);

    // -1 when the library exports plain names, else the version suffix N of
    // the exported names (name_N).
    int32_t version() const { return m_version; }
    bool isSoLoaded(Soname name) const;

    // The system locale name, such as en_US: LANG up to its first '.', else
    // LC_ALL or LC_CTYPE cut the same way when the system has that locale and
    // it is not "C" or "POSIX", else ICU's default locale. The process locale
    // is never changed.
    static std::string findSystemLocaleName();

    // The files the time-zone search reads, in order.
    struct TimezoneSources {
        const char* localtime;
        const char* timezone;
        const char* sysconfigClock;
        const char* timezoneConfig;
    };
    static const TimezoneSources& systemTimezoneSources();
    // The system time-zone name, such as Europe/Berlin: the zoneinfo name that
    // the /etc/localtime link chain reaches, else /etc/timezone, else ZONE of
    // /etc/sysconfig/clock, else TZ of /etc/TIMEZONE, else ICU's default.
    static std::string findSystemTimezoneName();
    static std::string findSystemTimezoneName(const TimezoneSources&);
    // Longest link chain the time-zone search follows from /etc/localtime; a
    // longer chain (or a cycle) ends the search there, as the kernel would.
    static constexpr int maximumLinkHops = 40;

    static constexpr size_t configValueSize = 128;
    // The value of `key` in a file of key=value lines: the first token after
    // the '=' without its double quotes, at most 127 characters, written into
    // destination (configValueSize bytes). Null when the file is missing, the
    // key never appears or its value is empty.
    static char* readConfigValue(const char* path, const char* key, char* destination);

private:
    ICU();
    void probeVersion();
    void loadSoLocked(Soname);
    void* loadFunctionLocked(Soname, Function);
    void* resolveSlow(Function);
    [[noreturn]] static void fatal(const char* message);

    void* m_soHandles[sonameCount];
    std::atomic<void*> m_functions[functionCount];
    int32_t m_version { -1 };
    std::mutex m_mutex;
    LibraryNames m_libraryNames;
};

} // namespace RuntimeICUBinder
