/*
 * Checks a store of settings in which each value is kept as text under a string key. Typed setters
 * write a fixed text form and typed getters parse it again at each call, so a text put in with
 * SetValue is read by the same rules. The tests compare both sides, the stored text and the value
 * read back, and cover absent keys and unreadable text, where each getter has its own fallback.
 * The last tests check copying and the positions of the operations in the virtual table, on which
 * hosts depend.
 */
#include "public/delegate/Settings.h"
#include "public/delegate/SettingsImpl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using VexaDelegate::Settings;

namespace {

// Gives a new object with the known keys filled in, owned by the caller. The first argument is the
// default user agent, the second the one in use.
std::unique_ptr<Settings> withDefaults()
{
    return std::unique_ptr<Settings>(Settings::Create("default agent", "agent"));
}

std::map<std::string, std::string> entriesOf(Settings& settings)
{
    // A sorted map makes the comparisons independent of the order in which the entries are
    // visited.
    std::map<std::string, std::string> entries;
    settings.IterateEntries(
        [&](const std::string& key, const std::string& value) { entries[key] = value; });
    return entries;
}

TEST(Settings, FactoryStoresEveryKnownKeyWithItsDefault)
{
    auto settings = withDefaults();
    // The expected map is complete, so a key that is added, dropped or renamed in the factory
    // fails here. It has 18 entries, a number that the copy test also uses.
    std::map<std::string, std::string> expected {
        { "defaultUserAgent", "default agent" },
        { "userAgent", "agent" },
        { "proxyURL", "" },
        { "cacheMode", "LOAD_NO_CACHE" },
        { "defaultFontSize", "16" },
        { "ttsMode", "Default" },
        { "ttsLanguage", "" },
        { "backgroundColor", "255, 255, 255, 255" },
        { "foregroundColor", "0, 0, 0, 255" },
        { "webSecurityMode", "Enable" },
        { "idleModeJob", "7" },
        { "idleModeCheckIntervalInMS", "3000" },
        { "needsDownloadWebFontsEarly", "False" },
        { "useHttp2", "False" },
        { "needsDownScaleImageResourceLargerThan", "0" },
        { "scrollbarVisible", "True" },
        { "useExternalPopup", "False" },
        { "useSpatialNavigation", "False" },
    };
    EXPECT_EQ(entriesOf(*settings), expected);
    EXPECT_EQ(settings->GetDefaultUserAgent(), "default agent");
    EXPECT_EQ(settings->GetUserAgent(), "agent");
    EXPECT_EQ(settings->GetCacheMode(), 2);
    EXPECT_EQ(settings->GetTTSMode(), 0);
    EXPECT_EQ(settings->GetWebSecurityMode(), 0);
    EXPECT_EQ(settings->GetIdleModeJob(), 7u);
    EXPECT_EQ(settings->GetIdleModeCheckIntervalInMS(), 3000u);
    EXPECT_TRUE(settings->GetScrollbarVisible());
    EXPECT_FALSE(settings->GetUseHttp2());
    // The parts start at 1 because black is 0, 0, 0: zeros left over from the start would hide a
    // getter that writes nothing.
    unsigned char rgba[4] = { 1, 1, 1, 1 };
    settings->GetForegroundColor(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    // The length is given because the text starts with a null character, which would otherwise end
    // it at once.
    EXPECT_EQ(std::string(rgba, rgba + 4), std::string("\0\0\0\xff", 4));
}

TEST(Settings, EmptyObjectReadsAbsentKeysAsDefaults)
{
    std::unique_ptr<Settings> settings(Settings::Create());
    EXPECT_TRUE(entriesOf(*settings).empty());
    EXPECT_EQ(settings->GetValue("userAgent"), "");
    // An absent key reads as 1, the value for "Disable", although the factory's default reads as
    // 0.
    EXPECT_EQ(settings->GetWebSecurityMode(), 1);
    // The fallback differs by key: 7 for the idle mode job, but 0 for the check interval and for
    // the image limit.
    EXPECT_EQ(settings->GetIdleModeJob(), 7u);
    EXPECT_EQ(settings->GetIdleModeCheckIntervalInMS(), 0u);
    EXPECT_EQ(settings->GetNeedsDownScaleImageResourceLargerThan(), 0u);
    EXPECT_EQ(settings->GetCacheMode(), -1);
    EXPECT_FALSE(settings->GetScrollbarVisible());
    // The value 9 is the tab character, so the four tabs expected below mean that no part was
    // written.
    unsigned char rgba[4] = { 9, 9, 9, 9 };
    settings->GetBackgroundColor(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(std::string(rgba, rgba + 4), "\t\t\t\t"); // untouched
}

TEST(Settings, EnumeratedSettersAndGetters)
{
    struct CacheCase {
        int mode;
        const char* stored;
        int readBack;
    };
    // A mode outside 0 to 3 is stored as "LOAD_DEFAULT", which reads back as -1. So 7 goes in and
    // -1 comes out.
    for (CacheCase c :
        { CacheCase { 0, "LOAD_NORMAL", 0 }, CacheCase { 1, "LOAD_CACHE_ELSE_NETWORK", 1 },
            CacheCase { 2, "LOAD_NO_CACHE", 2 }, CacheCase { 3, "LOAD_CACHE_ONLY", 3 },
            CacheCase { 7, "LOAD_DEFAULT", -1 }, CacheCase { -1, "LOAD_DEFAULT", -1 } }) {
        auto settings = withDefaults();
        settings->SetCacheMode(c.mode);
        EXPECT_EQ(settings->GetValue("cacheMode"), c.stored) << c.mode;
        EXPECT_EQ(settings->GetCacheMode(), c.readBack) << c.mode;
    }
    struct ModeCase {
        int mode;
        const char* tts;
        int ttsBack;
        const char* security;
        int securityBack;
    };
    // The two setters treat unknown modes in opposite ways. For speech just 1 means "Forced" and
    // the rest become "Default"; for web security just 0 means "Enable" and the rest become
    // "Disable". Mode 2 therefore reads back as 0 for one and 1 for the other.
    for (ModeCase c : { ModeCase { 0, "Default", 0, "Enable", 0 },
             ModeCase { 1, "Forced", 1, "Disable", 1 }, ModeCase { 2, "Default", 0, "Disable", 1 },
             ModeCase { -5, "Default", 0, "Disable", 1 } }) {
        auto settings = withDefaults();
        settings->SetTTSMode(c.mode);
        settings->SetWebSecurityMode(c.mode);
        EXPECT_EQ(settings->GetValue("ttsMode"), c.tts);
        EXPECT_EQ(settings->GetTTSMode(), c.ttsBack);
        EXPECT_EQ(settings->GetValue("webSecurityMode"), c.security);
        EXPECT_EQ(settings->GetWebSecurityMode(), c.securityBack);
    }
    auto settings = withDefaults();
    // The comparison is by exact case: "enable" is not "Enable" and reads as 1.
    settings->SetValue("webSecurityMode", "enable");
    EXPECT_EQ(settings->GetWebSecurityMode(), 1);
}

TEST(Settings, NumbersParseLikeTheStandardConversionAndFallBackWhenUnreadable)
{
    struct Case {
        const char* text;
        unsigned int idleModeJob;
        unsigned int interval;
    };
    // Leading spaces and a plus sign are accepted, and parsing stops at the first character that
    // is not a digit, so "12abc" is 12. Texts from -2147483648 to 4294967295 are taken, and
    // negative ones wrap round: "-1" becomes 4294967295. One step outside either end gives the
    // fallback, as empty text and "abc" do.
    for (Case c : { Case { "12abc", 12, 12 }, Case { "  42", 42, 42 }, Case { "+5", 5, 5 },
             Case { "-1", 4294967295u, 4294967295u }, Case { "", 7, 0 }, Case { "abc", 7, 0 },
             Case { "99999999999", 7, 0 }, Case { "2147483647", 2147483647u, 2147483647u },
             Case { "2147483648", 2147483648u, 2147483648u },
             Case { "4294967295", 4294967295u, 4294967295u }, Case { "4294967296", 7, 0 },
             Case { "-2147483648", 2147483648u, 2147483648u }, Case { "-2147483649", 7, 0 } }) {
        // The object starts empty, so the getters see just the text that is set here.
        std::unique_ptr<Settings> settings(Settings::Create());
        settings->SetValue("idleModeJob", c.text);
        settings->SetValue("idleModeCheckIntervalInMS", c.text);
        settings->SetValue("needsDownScaleImageResourceLargerThan", c.text);
        EXPECT_EQ(settings->GetIdleModeJob(), c.idleModeJob) << '"' << c.text << '"';
        EXPECT_EQ(settings->GetIdleModeCheckIntervalInMS(), c.interval) << '"' << c.text << '"';
        EXPECT_EQ(settings->GetNeedsDownScaleImageResourceLargerThan(), c.interval)
            << '"' << c.text << '"';
    }
    auto settings = withDefaults();
    // The largest unsigned value must be stored without turning into "-1".
    settings->SetIdleModeJob(4294967295u);
    EXPECT_EQ(settings->GetValue("idleModeJob"), "4294967295");
    EXPECT_EQ(settings->GetIdleModeJob(), 4294967295u);
    settings->SetDefaultFontSize(-3);
    EXPECT_EQ(settings->GetValue("defaultFontSize"), "-3");
}

TEST(Settings, ColorsKeepTheLowEightBitsAndReadBackPartByPart)
{
    auto settings = withDefaults();
    settings->SetBackgroundColor(256, 1, 2, 3);
    // 256 is 0x100, whose low eight bits are 0. The uneven spacing before the last comma is part
    // of the stored form, which hosts can read through GetValue, and the getter accepts it.
    EXPECT_EQ(settings->GetValue("backgroundColor"), "0, 1, 2 ,3");
    unsigned char rgba[4] = { 9, 9, 9, 9 };
    settings->GetBackgroundColor(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(std::string(rgba, rgba + 4), std::string("\0\1\2\3", 4));

    struct Case {
        const char* text;
        const char* expected; // 9 = left untouched
    };
    // Each part is parsed by itself, and one that is missing or unreadable leaves its output at 9
    // without stopping the rest: "1,x,3,4" still sets the third and fourth. In the third text 300
    // keeps its low eight bits, 300 - 256 = 44 or 0x2c, and the fifth part is ignored.
    for (Case c : { Case { "10, 20", "\x0a\x14\x09\x09" }, Case { "1,x,3,4", "\x01\x09\x03\x04" },
             Case { " 300 , 2 ,3,4,5", "\x2c\x02\x03\x04" }, Case { "", "\x09\x09\x09\x09" } }) {
        settings->SetValue("foregroundColor", c.text);
        unsigned char out[4] = { 9, 9, 9, 9 };
        settings->GetForegroundColor(&out[0], &out[1], &out[2], &out[3]);
        EXPECT_EQ(std::string(out, out + 4), std::string(c.expected, 4)) << '"' << c.text << '"';
    }
}

TEST(Settings, BooleansAreExactlyTrue)
{
    using Setter = void (Settings::*)(bool);
    using Getter = bool (Settings::*)();
    struct Case {
        const char* key;
        Setter set;
        Getter get;
    };
    for (Case c : { Case { "needsDownloadWebFontsEarly", &Settings::SetNeedsDownloadWebFontsEarly,
                        &Settings::GetNeedsDownloadWebFontsEarly },
             Case { "useHttp2", &Settings::SetUseHttp2, &Settings::GetUseHttp2 },
             Case { "scrollbarVisible", &Settings::SetScrollbarVisible,
                 &Settings::GetScrollbarVisible },
             Case { "useExternalPopup", &Settings::SetUseExternalPopup,
                 &Settings::GetUseExternalPopup },
             Case { "useSpatialNavigation", &Settings::SetUseSpatialNavigation,
                 &Settings::GetUseSpatialNavigation } }) {
        // Setting true and then false makes each setter change the value at least once, whatever
        // the key's default is.
        auto settings = withDefaults();
        (settings.get()->*c.set)(true);
        EXPECT_EQ(settings->GetValue(c.key), "True");
        EXPECT_TRUE((settings.get()->*c.get)());
        (settings.get()->*c.set)(false);
        EXPECT_EQ(settings->GetValue(c.key), "False");
        EXPECT_FALSE((settings.get()->*c.get)());
        // Other spellings read as false, even with just a trailing space, so a host that uses
        // SetValue has to write "True" exactly.
        for (const char* text : { "true", "TRUE", "True " }) {
            settings->SetValue(c.key, text);
            EXPECT_FALSE((settings.get()->*c.get)()) << c.key << " " << text;
        }
    }
}

TEST(Settings, CopyTakesEveryEntryIncludingUnknownKeys)
{
    auto original = withDefaults();
    // The factory does not know this key. It must be kept and copied like the others.
    original->SetValue("--show-fps", "true");
    original->SetTTSLanguage("ko-KR");
    std::unique_ptr<Settings> copy(Settings::Create(original.get()));
    EXPECT_EQ(entriesOf(*copy), entriesOf(*original));
    // Changing the copy must leave the original as it was, so the two do not share their entries.
    copy->SetValue("--show-fps", "false");
    EXPECT_EQ(original->GetValue("--show-fps"), "true");

    // The exported functions have to behave like the Create overloads: a copy, an empty object,
    // and one with the 18 defaults.
    std::unique_ptr<Settings> plain(VexaDelegate_Settings_Create_From_Other(original.get()));
    EXPECT_EQ(entriesOf(*plain), entriesOf(*original));
    std::unique_ptr<Settings> empty(VexaDelegate_Settings_Create_Empty());
    EXPECT_TRUE(entriesOf(*empty).empty());
    std::unique_ptr<Settings> made(VexaDelegate_Settings_Create("d", "u"));
    EXPECT_EQ(made->GetUserAgent(), "u");
    EXPECT_EQ(entriesOf(*made).size(), 18u);
}

// Hosts call the operations by position in the virtual table.
TEST(Settings, VirtualTableOrderIsFixed)
{
    auto settings = withDefaults();
    // The slot numbers are a contract with hosts that are already built. Adding or moving a
    // virtual method ahead of a slot shifts it, and the host would then call another operation.
    // The object is passed as an ordinary first argument.
    void** table = *reinterpret_cast<void***>(settings.get());
    using IntGetter = int (*)(Settings*);
    using UnsignedGetter = unsigned int (*)(Settings*);
    using BoolGetter = bool (*)(Settings*);
    using IntSetter = void (*)(Settings*, int);
    // Mode 3 is not the default, 2, so reading it back through slot 7 shows that both slots are
    // right. The next two pairs likewise set 1 where the default is 0.
    reinterpret_cast<IntSetter>(table[22])(settings.get(), 3); // SetCacheMode
    EXPECT_EQ(reinterpret_cast<IntGetter>(table[7])(settings.get()), 3); // GetCacheMode
    reinterpret_cast<IntSetter>(table[25])(settings.get(), 1); // SetTTSMode
    EXPECT_EQ(reinterpret_cast<IntGetter>(table[8])(settings.get()), 1); // GetTTSMode
    reinterpret_cast<IntSetter>(table[29])(settings.get(), 1); // SetWebSecurityMode
    EXPECT_EQ(reinterpret_cast<IntGetter>(table[10])(settings.get()), 1); // GetWebSecurityMode
    EXPECT_EQ(reinterpret_cast<UnsignedGetter>(table[12])(settings.get()),
        3000u); // GetIdleModeCheckIntervalInMS
    EXPECT_TRUE(reinterpret_cast<BoolGetter>(table[18])(settings.get())); // GetScrollbarVisible
    EXPECT_FALSE(
        reinterpret_cast<BoolGetter>(table[20])(settings.get())); // GetUseSpatialNavigation
}

} // namespace
