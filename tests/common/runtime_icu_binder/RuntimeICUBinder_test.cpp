/*
 * Exercises the run-time binding of ICU: opening the libraries, working out whether symbols carry
 * a version suffix, resolving functions by id, and the locale and time zone lookups built beside
 * it. Some tests use the shared ICU::instance() against the installed ICU. Others build a private
 * binder over fake libraries whose functions add 1000 or 2000, so a result tells which symbol was
 * bound. A binder opens its common library on construction and the others on first use, so the
 * tests can pass dummy names for those. Failures end the process and are checked as death tests,
 * while the time zone tests point the search at files in a temporary folder.
 */
#include "ScopedEnvironment.h"
#include "runtime_icu_binder/ICUSignatures.h"
#include "runtime_icu_binder/RuntimeICUBinder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using RuntimeICUBinder::ICU;
namespace fs = std::filesystem;

namespace {

using LowerFunction = int (*)(int);

// Runs against the shared instance, so it sees what earlier code in the same process has already
// loaded. The last check on LibICUIO holds only while nothing before it has opened that library.
TEST(RuntimeICUBinder, SystemICUResolvesThroughTheBinder)
{
    ICU& binder = ICU::instance();
    EXPECT_EQ(&binder, &ICU::instance());
    EXPECT_TRUE(binder.isSoLoaded(ICU::LibICUUC));
    // Debian's ICU exports suffixed names (u_tolower_72); a plain build -1.
    EXPECT_TRUE(binder.version() == -1 || binder.version() >= 49) << binder.version();

    EXPECT_EQ(RuntimeICUBinder::call<ICU::u_tolower>('A'), 'a');
    EXPECT_EQ(RuntimeICUBinder::call<ICU::u_tolower>(0xC9), 0xE9);
    // An emoji has no case, so the mapping must return it unchanged; it also lies above 0xFFFF,
    // which shows that whole code points get through.
    EXPECT_EQ(RuntimeICUBinder::call<ICU::u_toupper>(0x1F600), 0x1F600);
    // Asking again must give the same pointer.
    EXPECT_EQ(binder.function(ICU::u_tolower), binder.function(ICU::u_tolower));

    // An i18n function opens the second library on first use.
    RuntimeICUBinder::UChar zone[256];
    RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    int32_t length = RuntimeICUBinder::call<ICU::ucal_getDefaultTimeZone>(zone, 256, &status);
    EXPECT_TRUE(RuntimeICUBinder::U_SUCCESS(status));
    EXPECT_GT(length, 0);
    EXPECT_TRUE(binder.isSoLoaded(ICU::LibICUI18N));
    EXPECT_FALSE(binder.isSoLoaded(ICU::LibICUIO));
}

// Pins sample ids to their number, symbol name and library. An id inserted in the middle shifts
// every later number, so rows such as 57 and 58 or 195 and 197 catch a table that has slipped out
// of step with the enum.
TEST(RuntimeICUBinder, FunctionTableNamesAndLibraries)
{
    struct Case {
        ICU::Function id;
        int number;
        const char* name;
        ICU::Soname soname;
    } cases[] = {
        { ICU::u_tolower, 0, "u_tolower", ICU::LibICUUC },
        { ICU::uldn_keyValueDisplayName, 57, "uldn_keyValueDisplayName", ICU::LibICUUC },
        { ICU::u_getVersion, 58, "u_getVersion", ICU::LibICUI18N },
        { ICU::ubrk_open, 111, "ubrk_open", ICU::LibICUI18N },
        { ICU::vzone_getOffset3, 195, "vzone_getOffset3", ICU::LibICUI18N },
        { ICU::ucnv_setSubstChars, 197, "ucnv_setSubstChars", ICU::LibICUUC },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.id), c.number) << c.name;
        EXPECT_STREQ(ICU::functionName(c.id), c.name);
        EXPECT_EQ(ICU::sonameOf(c.id), c.soname) << c.name;
    }
    // The count is one past the highest id, so the valid ids are 0 to 205.
    EXPECT_EQ(ICU::functionCount, 206);
}

TEST(RuntimeICUBinder, EveryFunctionResolvesInTheInstalledICU)
{
    // Each id names a function the installed ICU really exports, in the
    // library the binder asks (the i18n library also reaches the common one).
    ICU& binder = ICU::instance();
    // A symbol that cannot be resolved ends the process instead of returning null, as the death
    // tests below expect, so a gap in the table shows up as a crash of this test.
    for (int id = 0; id < ICU::functionCount; ++id)
        EXPECT_NE(binder.function(static_cast<ICU::Function>(id)), nullptr);
}

// The version is found by probing both the file name and the symbol name. For the first row the
// plain file is absent, so the binder has to reach the .67 file and then u_tolower_67; the second
// row needs no suffix and reports -1.
TEST(RuntimeICUBinder, ProbesVersionedFileAndSymbolNames)
{
    struct Case {
        const char* library;
        int version;
    } cases[] = {
        // Only libfakeicuuc.so.67 exists, exporting u_tolower_67.
        { FAKE_ICU_DIR "/libfakeicuuc.so", 67 },
        // The plain file exists and exports plain names.
        { FAKE_ICU_DIR "/libfakeplainicu.so", -1 },
    };
    for (const Case& c : cases) {
        // The names are in the order common, i18n, io. Both functions used here come from the
        // common library, so the two dummy names are not opened.
        ICU binder(ICU::LibraryNames { { c.library, "unused-i18n", "unused-io" } });
        EXPECT_EQ(binder.version(), c.version) << c.library;
        auto lower = reinterpret_cast<LowerFunction>(binder.function(ICU::u_tolower));
        ASSERT_NE(lower, nullptr);
        // The fake adds 1000, so 'A' (65) gives 1065; a real ICU would give 97.
        EXPECT_EQ(lower('A'), 'A' + 1000);
        auto upper = reinterpret_cast<LowerFunction>(binder.function(ICU::u_toupper));
        EXPECT_EQ(upper('a'), 'a' + 2000);
    }
}

// Eight threads ask a fresh binder for a function that none of them has resolved yet, and all must
// end up with the same pointer.
TEST(RuntimeICUBinder, ThreadsRacingToResolveGetOneFunction)
{
    ICU binder(ICU::LibraryNames { { FAKE_ICU_DIR "/libfakeicuuc.so", "unused-i18n", "unused-io" } });
    constexpr int threadCount = 8;
    // Sized before the threads start, so each writes only its own slot and the storage does not
    // move under them.
    std::vector<void*> seen(threadCount);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] { seen[i] = binder.function(ICU::u_toupper); });
    for (auto& thread : threads)
        thread.join();
    for (void* function : seen)
        EXPECT_EQ(function, seen[0]);
    EXPECT_EQ(reinterpret_cast<LowerFunction>(seen[0])('a'), 'a' + 2000);
}

TEST(RuntimeICUBinder, SystemICUFoundUnderVersionedNamesOnly)
{
    // The run-time package alone has libicuuc.so.NN but no libicuuc.so.
    char pattern[] = "/tmp/icu-binder-XXXXXX";
    // mkdtemp writes the folder's real name back into pattern, so the array must be writable.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    std::string version = std::to_string(ICU::instance().version());
    // Without a version suffix there is no versioned name to test. The folder is removed first
    // because GTEST_SKIP returns from the test.
    if (ICU::instance().version() == -1) {
        fs::remove_all(dir);
        GTEST_SKIP() << "installed ICU exports plain names";
    }
    Dl_info info;
    // Asks the loader which file holds the resolved u_tolower, so the test needs no fixed library
    // path. dladdr returns 0 on failure.
    ASSERT_NE(dladdr(ICU::instance().function(ICU::u_tolower), &info), 0);
    // The folder holds only the suffixed name, for example libicuuc.so.72 when the version is 72,
    // so opening plain libicuuc.so there has to fail first.
    fs::create_symlink(info.dli_fname, dir / ("libicuuc.so." + version));
    // Kept in a named string so that the pointer from c_str() stays valid while the binder exists.
    std::string common = (dir / "libicuuc.so").string();
    ICU binder(ICU::LibraryNames { { common.c_str(), "unused-i18n", "unused-io" } });
    EXPECT_EQ(binder.version(), ICU::instance().version());
    auto lower = reinterpret_cast<LowerFunction>(binder.function(ICU::u_tolower));
    EXPECT_EQ(lower(0x130), 'i');
    fs::remove_all(dir);
}

// Each statement runs in a child process and its error output is matched against the pattern, so
// no binder made here exists in the parent.
TEST(RuntimeICUBinderDeathTest, LoadFailuresStopTheProcess)
{
    EXPECT_DEATH(ICU(ICU::LibraryNames { { "/nonexistent/libicuuc.so", "x", "y" } }),
        "nonexistent/libicuuc.so.*\nfailed to open so\n");
    // A library without any u_tolower: the naming scheme cannot be found.
    EXPECT_DEATH(ICU(ICU::LibraryNames { { "libc.so.6", "x", "y" } }),
        "failed to read version from so");
    // The fake exports only u_tolower and u_toupper. The version probe therefore succeeds and the
    // lookup of u_islower fails, with the suffixed name in the message.
    EXPECT_DEATH(
        {
            ICU binder(ICU::LibraryNames { { FAKE_ICU_DIR "/libfakeicuuc.so", "x", "y" } });
            binder.function(ICU::u_islower);
        },
        "failed to load .*\nu_islower_67\n");
    // Construction succeeds although "x" does not exist, because the second library is opened only
    // when ucnv_close asks for it.
    EXPECT_DEATH(
        {
            ICU binder(ICU::LibraryNames { { FAKE_ICU_DIR "/libfakeicuuc.so", "x", "y" } });
            binder.function(ICU::ucnv_close);
        },
        "x.*\nfailed to open so\n");
}

// loadSo and loadFunction are the raw loading steps: each fills an empty slot and asserts that it
// was empty. Callers that may ask repeatedly go through function() instead.
TEST(RuntimeICUBinderDeathTest, LoadingTwiceIsAFatalAssertion)
{
    // The constructor has already opened the common library, so a single explicit call is the
    // second load.
    EXPECT_DEATH(
        {
            ICU binder(ICU::LibraryNames { { FAKE_ICU_DIR "/libfakeicuuc.so", "x", "y" } });
            binder.loadSo(ICU::LibICUUC);
        },
        "m_soHandles\\[name\\] == nullptr");
    EXPECT_DEATH(
        {
            ICU binder(ICU::LibraryNames { { FAKE_ICU_DIR "/libfakeicuuc.so", "x", "y" } });
            binder.loadFunction(ICU::LibICUUC, ICU::u_tolower);
            binder.loadFunction(ICU::LibICUUC, ICU::u_tolower);
        },
        "m_functions\\[kind\\] == nullptr");
    // Three libraries are numbered from 0, so 3 is the first value out of range.
    EXPECT_DEATH(
        {
            ICU binder(ICU::LibraryNames { { FAKE_ICU_DIR "/libfakeicuuc.so", "x", "y" } });
            binder.loadSo(static_cast<ICU::Soname>(3));
        },
        "invalid soname");
    EXPECT_DEATH(ICU::instance().function(static_cast<ICU::Function>(ICU::functionCount)), "failed to load function");
}

using VexaTest::ScopedEnvironment;

// LANG is cut at its first dot, so ko_KR.eucKR.extra gives ko_KR and a name without a dot is kept
// whole. If LANG gives nothing, the character-type locale is consulted, and "C" there leads on to
// ICU's default.
TEST(RuntimeICUBinder, SystemLocaleName)
{
    struct Case {
        const char* lang;
        const char* expected;
    } cases[] = {
        { "de_DE.UTF-8", "de_DE" },
        { "en_US", "en_US" },
        { "ko_KR.eucKR.extra", "ko_KR" },
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.set("LANG", c.lang);
        EXPECT_EQ(ICU::findSystemLocaleName(), c.expected) << c.lang;
    }

    // No LANG and the "C" character-type locale: ICU's default.
    ScopedEnvironment environment;
    environment.set("LANG", nullptr);
    environment.set("LC_ALL", nullptr);
    environment.set("LC_CTYPE", "C");
    EXPECT_EQ(ICU::findSystemLocaleName(), RuntimeICUBinder::call<ICU::uloc_getDefault>());
    EXPECT_FALSE(ICU::findSystemLocaleName().empty());
    // An empty LANG counts as unset.
    environment.set("LANG", "");
    EXPECT_EQ(ICU::findSystemLocaleName(), RuntimeICUBinder::call<ICU::uloc_getDefault>());
    setlocale(LC_CTYPE, "C");
}

TEST(RuntimeICUBinder, SystemLocaleQueryLeavesTheProcessLocale)
{
    ScopedEnvironment environment;
    environment.set("LANG", nullptr);
    environment.set("LC_CTYPE", nullptr);
    // setlocale with a null locale only queries. The result is copied because later calls may
    // overwrite the buffer it points to.
    const std::string before = setlocale(LC_CTYPE, nullptr);
    // An installed locale whose name cuts down to "C", and one the system
    // lacks: both fall through to ICU's default without touching the host's
    // locale.
    for (const char* name : { "C.utf8", "xx_YY.UTF-8" }) {
        // LC_ALL outranks LC_CTYPE and LANG when a locale is chosen from the environment. The test
        // itself never sets a locale, so a change seen below could only come from the query.
        environment.set("LC_ALL", name);
        EXPECT_EQ(ICU::findSystemLocaleName(), RuntimeICUBinder::call<ICU::uloc_getDefault>()) << name;
        EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before) << name;
    }
}

TEST(RuntimeICUBinder, SystemTimezoneNameOfThisMachine)
{
    std::string zone = ICU::findSystemTimezoneName();
    EXPECT_FALSE(zone.empty());
    std::error_code error;
    // The error_code overload reports a missing file or one that is not a link without throwing.
    fs::path target = fs::read_symlink("/etc/localtime", error);
    const std::string prefix = "/usr/share/zoneinfo/";
    // rfind with position 0 is a starts-with test. A link to /usr/share/zoneinfo/Europe/Berlin
    // must give Europe/Berlin; with a relative or indirect link only the check for a non-empty
    // name applies.
    if (!error && target.string().rfind(prefix, 0) == 0) {
        EXPECT_EQ(zone, target.string().substr(prefix.size()));
    }
}

// Redirects the four places searched for the zone name into a fresh folder. The search goes
// localtime link, timezone file, clock file, config file, then ICU's default, and moves on when a
// source yields nothing. A test picks the source that answers by creating only some of them.
class TimezoneFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/icu-timezone-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_localtime = path("localtime");
        m_timezone = path("timezone");
        m_clock = path("clock");
        // Differs from the timezone file only in case, so the temporary folder has to be on a
        // case-sensitive file system.
        m_config = path("TIMEZONE");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const char* name) const { return (m_dir / name).string(); }
    void write(const std::string& file, const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // find() reads it. Opening it also discards what the file held before.
        std::ofstream(file) << text;
    }
    // from is the link to create and to is what it points at, the reverse of create_symlink's
    // order. The target need not exist.
    void link(const std::string& from, const std::string& to) const { fs::create_symlink(to, from); }
    std::string find() const
    {
        // The sources are raw pointers into the member strings, valid for the length of the call.
        ICU::TimezoneSources sources { m_localtime.c_str(), m_timezone.c_str(), m_clock.c_str(),
            m_config.c_str() };
        return ICU::findSystemTimezoneName(sources);
    }

    fs::path m_dir;
    std::string m_localtime, m_timezone, m_clock, m_config;
};

// The name comes from the text of the link, not from the zone file behind it. Links are followed
// until a target lies under /usr/share/zoneinfo/, and the rest of that path is the zone.
TEST_F(TimezoneFiles, LocaltimeLinkChains)
{
    link(m_localtime, "/usr/share/zoneinfo/Asia/Seoul");
    EXPECT_EQ(find(), "Asia/Seoul");

    // create_symlink throws if the name is taken, so the old link has to go first.
    fs::remove(m_localtime);
    link(path("hop"), "/usr/share/zoneinfo/Europe/Berlin");
    link(m_localtime, path("hop"));
    EXPECT_EQ(find(), "Europe/Berlin");

    // A relative target is taken as written, so it never matches the zoneinfo
    // folder and the search moves on to the timezone file.
    fs::remove(m_localtime);
    link(m_localtime, "../usr/share/zoneinfo/Asia/Tokyo");
    write(m_timezone, "America/Chicago\n");
    EXPECT_EQ(find(), "America/Chicago");
}

TEST_F(TimezoneFiles, LinkCycleEndsTheChain)
{
    // localtime points to a, a to b, and b back to localtime. The walk must give up and let the
    // timezone file answer.
    link(m_localtime, path("a"));
    link(path("a"), path("b"));
    link(path("b"), m_localtime);
    write(m_timezone, "Africa/Cairo\n");
    EXPECT_EQ(find(), "Africa/Cairo");

    // A self-link, and a chain longer than the hop limit.
    fs::remove(m_localtime);
    link(m_localtime, m_localtime);
    EXPECT_EQ(find(), "Africa/Cairo");
    fs::remove(m_localtime);
    std::string previous = "/usr/share/zoneinfo/Asia/Seoul";
    // Builds the chain from its far end: the first link points at the zone and each later one at
    // the link before it. The chain does lead to Asia/Seoul, so getting Africa/Cairo proves that
    // the hop limit stopped the walk.
    for (int i = 0; i < ICU::maximumLinkHops + 5; ++i) {
        std::string next = path(("chain" + std::to_string(i)).c_str());
        link(next, previous);
        previous = next;
    }
    link(m_localtime, previous);
    EXPECT_EQ(find(), "Africa/Cairo");
}

// The zone is the first token of the first line that is neither blank nor a comment. Leading white
// space and anything after the token are dropped, and a final newline is not needed.
TEST_F(TimezoneFiles, TimezoneFileLines)
{
    struct Case {
        const char* text;
        const char* expected; // null: falls through to the next source
    } cases[] = {
        { "Europe/Paris\n", "Europe/Paris" },
        { "# comment\n\n   \n\tEurope/Rome  trailing\n", "Europe/Rome" },
        { "#Europe/Oslo\n", nullptr },
        { "", nullptr },
        { "Pacific/Auckland", "Pacific/Auckland" },
    };
    // The next source in line always has an answer, so a timezone file that yields nothing shows
    // up as Etc/Fallback.
    write(m_clock, "ZONE=Etc/Fallback\n");
    for (const Case& c : cases) {
        write(m_timezone, c.text);
        EXPECT_EQ(find(), c.expected ? c.expected : "Etc/Fallback") << c.text;
    }
    // A first token of 127 characters or more is skipped.
    write(m_timezone, std::string(126, 'x') + "\n");
    EXPECT_EQ(find(), std::string(126, 'x'));
    write(m_timezone, std::string(127, 'x') + "\n");
    EXPECT_EQ(find(), "Etc/Fallback");
}

TEST_F(TimezoneFiles, ConfigFilesThenICU)
{
    // The clock file is read for the key ZONE, passing over other keys and stripping the quotes;
    // the config file below is read for TZ.
    write(m_clock, "# clock\nUTC=true\nZONE=\"America/New_York\"\n");
    EXPECT_EQ(find(), "America/New_York");

    fs::remove(m_clock);
    write(m_config, "TZ=Australia/Sydney\n");
    EXPECT_EQ(find(), "Australia/Sydney");

    // Nothing on disk: ICU's default zone.
    fs::remove(m_config);
    RuntimeICUBinder::UChar zone[256];
    RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    int32_t length = RuntimeICUBinder::call<ICU::ucal_getDefaultTimeZone>(zone, 256, &status);
    ASSERT_TRUE(RuntimeICUBinder::U_SUCCESS(status));
    // Narrows each UTF-16 unit to a char, which keeps the name intact because zone ids are ASCII.
    EXPECT_EQ(find(), std::string(zone, zone + length));
}

// The key must start the line and be followed directly by '=', so XZONE, ZONE_2 and "ZONE =" do
// not match. The value runs from the first '=', so TZ=a=b gives a=b, and loses surrounding blanks,
// quotes and a trailing comment. The first matching line decides: an empty ZONE= returns null even
// when a later line has a value.
TEST_F(TimezoneFiles, ReadConfigValue)
{
    struct Case {
        const char* text;
        const char* key;
        const char* expected;
    } cases[] = {
        { "ZONE=Asia/Seoul\n", "ZONE", "Asia/Seoul" },
        { "ZONE=\"America/New_York\"\n", "ZONE", "America/New_York" },
        { "ZONE=  Europe/Lisbon  # comment\n", "ZONE", "Europe/Lisbon" },
        { "XZONE=a\nZONE_2=b\nZONE=c\n", "ZONE", "c" },
        { "TZ=a=b\n", "TZ", "a=b" },
        { "ZONE =Asia/Seoul\n", "ZONE", nullptr },
        { "ZONE=\n", "ZONE", nullptr },
        { "ZONE=\"\"\n", "ZONE", nullptr },
        { "ZONE=\nZONE=late\n", "ZONE", nullptr },
        { "OTHER=x\n", "ZONE", nullptr },
    };
    char buffer[ICU::configValueSize];
    for (const Case& c : cases) {
        write(m_clock, c.text);
        char* value = ICU::readConfigValue(m_clock.c_str(), c.key, buffer);
        if (c.expected) {
            // On success the function returns the caller's own buffer, so the value lasts only
            // until the buffer is used again.
            ASSERT_EQ(value, buffer) << c.text;
            EXPECT_STREQ(value, c.expected);
        } else {
            EXPECT_EQ(value, nullptr) << c.text;
        }
    }
    EXPECT_EQ(ICU::readConfigValue(path("missing").c_str(), "ZONE", buffer), nullptr);

    // Long values keep their first 127 characters.
    write(m_clock, "ZONE=" + std::string(200, 'z') + "\n");
    ASSERT_NE(ICU::readConfigValue(m_clock.c_str(), "ZONE", buffer), nullptr);
    // The limit of 127 covers the key and '=' as well: "ZONE=" takes 5 characters, which leaves
    // 122 for the value.
    EXPECT_EQ(std::string(buffer), std::string(122, 'z'));
}

} // namespace
