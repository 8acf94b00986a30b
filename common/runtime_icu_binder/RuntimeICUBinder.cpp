/*
 * Opens the ICU shared libraries at run time and turns function ids into addresses, and separately
 * works out the host's locale and time-zone names. Construction opens the common library first and
 * probes it for the symbol suffix, because later symbol lookups build their names from that
 * suffix. A lookup that misses the header's lock-free path takes the mutex, opens the owning
 * library if needed, then publishes the address in an atomic slot. Library and symbol failures end
 * in an abort, whereas the locale and time-zone searches fall through a list of sources and may
 * return an empty string.
 */
#include "runtime_icu_binder/RuntimeICUBinder.h"

#include "runtime_icu_binder/ICUSignatures.h"

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeICUBinder {

namespace {

// Version suffixes tried for library files (libicuuc.so.N) and symbols
// (u_tolower_N).
constexpr int firstVersion = 49;
constexpr int lastVersion = 2047;

// Expanded from the same list as the Function enum, so an id indexes its own name here and its own
// library in the table below.
const char* const functionNames[ICU::functionCount] = {
#define RUNTIME_ICU_BINDER_NAME(name, soname) #name,
    RUNTIME_ICU_BINDER_FOR_EACH_FUNCTION(RUNTIME_ICU_BINDER_NAME)
#undef RUNTIME_ICU_BINDER_NAME
};

const ICU::Soname functionSonames[ICU::functionCount] = {
#define RUNTIME_ICU_BINDER_SONAME(name, soname) ICU::soname,
    RUNTIME_ICU_BINDER_FOR_EACH_FUNCTION(RUNTIME_ICU_BINDER_SONAME)
#undef RUNTIME_ICU_BINDER_SONAME
};

std::string upToFirstDot(const char* text)
{
    const char* dot = std::strchr(text, '.');
    return dot ? std::string(text, dot - text) : std::string(text);
}

const char* const tokenSeparators = " \t\n";

} // namespace

// functionCount is derived from the id of the list's last entry, so adding or dropping an entry
// before it changes the count and stops the build here.
static_assert(ICU::functionCount == 206, "the function ids are fixed");

const ICU::LibraryNames& ICU::systemLibraryNames()
{
    static const LibraryNames names { { "libicuuc.so", "libicui18n.so", "libicuio.so" } };
    return names;
}

const ICU::TimezoneSources& ICU::systemTimezoneSources()
{
    static const TimezoneSources sources {
        "/etc/localtime", "/etc/timezone", "/etc/sysconfig/clock", "/etc/TIMEZONE"
    };
    return sources;
}

ICU& ICU::instance()
{
    // A function-local static is constructed once even when several threads arrive together; the
    // others wait until the library is open and the version known.
    static ICU binder;
    return binder;
}

ICU::ICU()
    : ICU(systemLibraryNames())
{
}

// Only the pointers are copied, so the strings must outlive the binder: the other libraries are
// opened from them later, on demand.
ICU::ICU(const LibraryNames& names)
    : m_libraryNames(names)
{
    for (void*& handle : m_soHandles)
        handle = nullptr;
    // Relaxed order is enough while no other thread can see the object.
    for (auto& slot : m_functions)
        slot.store(nullptr, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_mutex);
    loadSoLocked(LibICUUC);
    probeVersion();
}

void ICU::probeVersion()
{
    void* handle = m_soHandles[LibICUUC];
    // The plain name is tried first and recorded as -1; otherwise the lowest suffix that resolves
    // is kept and used for the symbols of all three libraries.
    if (dlsym(handle, "u_tolower")) {
        m_version = -1;
        return;
    }
    char symbol[64];
    for (int version = firstVersion; version <= lastVersion; ++version) {
        snprintf(symbol, sizeof(symbol), "u_tolower_%d", version);
        if (dlsym(handle, symbol)) {
            m_version = version;
            return;
        }
    }
    fatal("failed to read version from so");
}

ICU::Soname ICU::sonameOf(Function id)
{
    return functionSonames[id];
}

const char* ICU::functionName(Function id)
{
    return functionNames[id];
}

bool ICU::isSoLoaded(Soname name) const
{
    return name >= 0 && name < sonameCount && m_soHandles[name];
}

void ICU::loadSo(Soname name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    loadSoLocked(name);
}

void* ICU::loadFunction(Soname name, Function id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return loadFunctionLocked(name, id);
}

void* ICU::resolveSlow(Function id)
{
    // The inline function() sends out-of-range ids here too, so the range is checked before the
    // slot is indexed.
    if (id < 0 || id >= functionCount)
        fatal("failed to load function");
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have resolved it while this one waited.
    if (void* resolved = m_functions[id].load(std::memory_order_relaxed))
        return resolved;
    return loadFunctionLocked(sonameOf(id), id);
}

// The caller must hold m_mutex. It is not recursive, so code already under the lock has to call
// this and not loadSo().
void ICU::loadSoLocked(Soname name)
{
    if (name < 0 || name >= sonameCount)
        fatal("invalid soname");
    if (m_soHandles[name] != nullptr)
        fatal("m_soHandles[name] == nullptr");

    const char* fileName = m_libraryNames.names[name];
    void* handle = dlopen(fileName, RTLD_LAZY);
    // Without the development package only versioned file names exist
    // (libicuuc.so.72): try every version in turn.
    std::string versioned;
    // Runs only if the plain name failed. Versions go upwards, so with libicuuc.so.70 and
    // libicuuc.so.72 both present, 70 is opened.
    for (int version = firstVersion; !handle && version <= lastVersion; ++version) {
        versioned = std::string(fileName) + "." + std::to_string(version);
        handle = dlopen(versioned.c_str(), RTLD_LAZY);
    }
    if (!handle) {
        // Ask again for the plain name so that the loader's message names it.
        dlopen(fileName, RTLD_LAZY);
        const char* error = dlerror();
        fprintf(stderr, "%s\n", error ? error : fileName);
        fatal("failed to open so");
    }
    // The handle is never closed, which keeps the resolved addresses valid.
    m_soHandles[name] = handle;
}

void* ICU::loadFunctionLocked(Soname name, Function id)
{
    if (id < 0 || id >= functionCount)
        fatal("failed to load function");
    if (m_functions[id].load(std::memory_order_relaxed) != nullptr)
        fatal("m_functions[kind] == nullptr");
    if (name < 0 || name >= sonameCount)
        fatal("invalid soname");

    char symbol[256];
    // With version 72, u_tolower is looked up as u_tolower_72; with -1 the name is used as it
    // stands.
    if (m_version == -1)
        snprintf(symbol, sizeof(symbol), "%s", functionName(id));
    else
        snprintf(symbol, sizeof(symbol), "%s_%d", functionName(id), m_version);

    if (!m_soHandles[name])
        loadSoLocked(name);
    // Clears an older error, so that the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* resolved = dlsym(m_soHandles[name], symbol);
    if (!resolved) {
        const char* error = dlerror();
        fprintf(stderr, "failed to load %s\n", error ? error : "");
        fatal(symbol);
    }
    // Release pairs with the acquire load in function(): a thread that sees the address also sees
    // the library loading that came before it.
    m_functions[id].store(resolved, std::memory_order_release);
    return resolved;
}

void ICU::fatal(const char* message)
{
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    abort();
}

std::string ICU::findSystemLocaleName()
{
    const char* lang = getenv("LANG");
    if (lang && *lang)
        return upToFirstDot(lang);

    // The character-type locale the environment asks for (LC_ALL, then
    // LC_CTYPE), when the system has it. Read without setlocale: the process
    // locale belongs to the host and stays as it is.
    const char* characterLocale = getenv("LC_ALL");
    if (!characterLocale || !*characterLocale)
        characterLocale = getenv("LC_CTYPE");
    if (characterLocale && *characterLocale) {
        // Creating a locale object only tests that the system has this locale, so it is freed at
        // once.
        if (locale_t probe = newlocale(LC_CTYPE_MASK, characterLocale, static_cast<locale_t>(0))) {
            freelocale(probe);
            std::string name = upToFirstDot(characterLocale);
            // Compared after the cut, so "C.UTF-8" counts as "C" and falls through to ICU's
            // default.
            if (name != "C" && name != "POSIX")
                return name;
        }
    }

    const char* defaultLocale = call<ICU::uloc_getDefault>();
    return defaultLocale ? std::string(defaultLocale) : std::string();
}

std::string ICU::findSystemTimezoneName()
{
    return findSystemTimezoneName(systemTimezoneSources());
}

std::string ICU::findSystemTimezoneName(const TimezoneSources& sources)
{
    static const char zoneinfoPrefix[] = "/usr/share/zoneinfo/";
    constexpr size_t zoneinfoPrefixLength = sizeof(zoneinfoPrefix) - 1;

    // The link chain from /etc/localtime. Each hop replaces the path by the
    // link's target as written (a relative target is not resolved against the
    // link's folder, so it ends the chain). The hop limit stops a cycle.
    std::string path = sources.localtime;
    // Hop 0 looks at the starting path itself, so at most 40 link targets are examined.
    for (int hop = 0; hop <= maximumLinkHops; ++hop) {
        struct stat status;
        bool known = lstat(path.c_str(), &status) == 0;
        // Tested before the file type, so a zone entry that is itself a link keeps the name first
        // reached: /usr/share/zoneinfo/Europe/Berlin gives Europe/Berlin even if that file is
        // missing.
        if (path.size() > zoneinfoPrefixLength && path.compare(0, zoneinfoPrefixLength, zoneinfoPrefix) == 0)
            return path.substr(zoneinfoPrefixLength);
        if (!known || !S_ISLNK(status.st_mode))
            break;
        char target[4097];
        ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
        if (length <= 0)
            break;
        // readlink does not terminate its result; the byte held back from its size leaves room for
        // this.
        target[length] = '\0';
        path = target;
    }

    if (FILE* file = fopen(sources.timezone, "r")) {
        char line[128];
        std::string found;
        while (fgets(line, sizeof(line), file)) {
            char* rest = nullptr;
            char* token = strtok_r(line, tokenSeparators, &rest);
            // Blank lines and comments are passed over, as is a 127-character token, which fills
            // the whole buffer and may have been cut short.
            if (token && *token && *token != '#' && strlen(token) < 127) {
                found = token;
                break;
            }
        }
        fclose(file);
        if (!found.empty())
            return found;
    }

    char value[configValueSize];
    if (readConfigValue(sources.sysconfigClock, "ZONE", value))
        return value;
    if (readConfigValue(sources.timezoneConfig, "TZ", value))
        return value;

    UChar zone[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call<ICU::ucal_getDefaultTimeZone>(zone, 256, &status);
    if (U_SUCCESS(status)) {
        std::string name;
        // Bounded by the returned length, because a name that exactly fills the buffer succeeds
        // without a terminator.
        for (int32_t i = 0; i < length && i < 256; ++i)
            name.push_back(static_cast<char>(zone[i]));
        return name;
    }
    // Last resort: tm_zone holds an abbreviation such as CET, not a region name.
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) && local.tm_zone)
        return local.tm_zone;
    return std::string();
}

char* ICU::readConfigValue(const char* path, const char* key, char* destination)
{
    FILE* file = fopen(path, "r");
    if (!file)
        return nullptr;
    size_t keyLength = strlen(key);
    char line[configValueSize];
    char* result = nullptr;
    while (fgets(line, sizeof(line), file)) {
        char* equals = strchr(line, '=');
        // The key must fill everything before the '=': for "TZ" the sign has to be at offset 2, so
        // "#TZ=UTC" and "export TZ=UTC" do not match.
        if (!equals || static_cast<size_t>(equals - line) != keyLength || strncmp(line, key, keyLength) != 0)
            continue;
        char* rest = nullptr;
        char* token = strtok_r(equals + 1, tokenSeparators, &rest);
        // The first line with the key decides; an empty value ends the search with null.
        if (!token || !*token)
            break;
        size_t written = 0;
        // At most 127 characters are read, so the terminator always fits. Quotes are dropped
        // wherever they stand: "Europe/Berlin" in double quotes becomes Europe/Berlin.
        for (size_t i = 0; token[i] && i < configValueSize - 1; ++i) {
            if (token[i] != '"')
                destination[written++] = token[i];
        }
        destination[written] = '\0';
        // A value that was only quotes names nothing.
        if (written)
            result = destination;
        break;
    }
    fclose(file);
    return result;
}

} // namespace RuntimeICUBinder
