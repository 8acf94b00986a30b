/*
 * Stores page settings as key and value texts and converts them to and from typed values. The
 * factories build an object that is empty, filled with starting values, or copied from another.
 * After that the typed setters format their argument and store it through SetValue, and the typed
 * getters interpret what GetValue returns. SetValue checks nothing, so a text stored directly
 * under a known key is judged only when it is read. The exported C functions at the end check
 * their pointers and call the factories. The map has no lock, so threads sharing an object must
 * serialise their calls.
 */
#include "public/delegate/SettingsImpl.h"

#include "platform/logging/Assertions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace VexaDelegate {

namespace {

    // Reads a leading base-10 number the way the standard string-to-int
    // conversion does (leading white space and a sign accepted, trailing text
    // ignored). False when there is no number or it lies outside [lowest, highest].
    bool parseLeadingNumber(const std::string& text, long long lowest, long long highest, long long& result)
    {
        const char* start = text.c_str();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE from
        // an earlier call would make a good number fail.
        errno = 0;
        result = strtoll(start, &end, 10);
        // When no digits are found, end stays at start. The result is written even when this is
        // false, so the callers pass a local and copy it out only on success.
        return end != start && errno != ERANGE && result >= lowest && result <= highest;
    }

    bool parseLeadingInt(const std::string& text, int& result)
    {
        long long value;
        if (!parseLeadingNumber(text, INT_MIN, INT_MAX, value))
            return false;
        result = static_cast<int>(value);
        return true;
    }

    // For an unsigned 32-bit setting the whole unsigned range is taken, and a
    // negative number down to the smallest int wraps as it would through int.
    bool parseLeadingUnsigned(const std::string& text, unsigned int& result)
    {
        long long value;
        // "-1" becomes 4294967295 and "12px" becomes 12, while "4294967296" and "-2147483649" are
        // refused.
        if (!parseLeadingNumber(text, INT_MIN, UINT_MAX, value))
            return false;
        result = static_cast<unsigned int>(value);
        return true;
    }

    std::string formatUnsigned(unsigned int value)
    {
        // The longest text is the ten digits of 4294967295 plus the terminator.
        char text[16];
        snprintf(text, sizeof(text), "%u", value);
        return text;
    }

    // The boolean getters compare with exactly "True", so the spelling here and there must change
    // together.
    const char* boolText(bool value) { return value ? "True" : "False"; }

} // namespace

Settings::~Settings() = default;

// With no entries the getters give their fallbacks: GetCacheMode answers -1, GetIdleModeJob 7,
// GetWebSecurityMode 1, and the colour getters write nothing.
Settings* Settings::Create() { return new SettingsImpl(); }

// Starting values are written as the same texts the getters look for, so a fresh object reads back
// cache mode 2, an idle check interval of 3000 and an opaque white background. The caller owns the
// result.
Settings* Settings::Create(const std::string& defaultUserAgent, const std::string& userAgent)
{
    auto* settings = new SettingsImpl();
    settings->SetValue("defaultUserAgent", defaultUserAgent);
    settings->SetValue("userAgent", userAgent);
    settings->SetValue("proxyURL", "");
    settings->SetValue("cacheMode", "LOAD_NO_CACHE");
    settings->SetValue("defaultFontSize", "16");
    settings->SetValue("ttsMode", "Default");
    settings->SetValue("ttsLanguage", "");
    settings->SetValue("backgroundColor", "255, 255, 255, 255");
    settings->SetValue("foregroundColor", "0, 0, 0, 255");
    settings->SetValue("webSecurityMode", "Enable");
    settings->SetValue("idleModeJob", formatUnsigned(7));
    char interval[16];
    snprintf(interval, sizeof(interval), "%d", 3000);
    settings->SetValue("idleModeCheckIntervalInMS", interval);
    settings->SetValue("needsDownloadWebFontsEarly", "False");
    settings->SetValue("useHttp2", "False");
    settings->SetValue("needsDownScaleImageResourceLargerThan", "0");
    settings->SetValue("scrollbarVisible", "True");
    settings->SetValue("useExternalPopup", "False");
    settings->SetValue("useSpatialNavigation", "False");
    return settings;
}

Settings* Settings::Create(Settings* other)
{
    auto* copy = new SettingsImpl();
    // Going through the virtual iteration works for whatever implements Settings and carries over
    // keys that have no typed accessor. The visitor runs before the call returns, so capturing the
    // raw pointer is enough.
    other->IterateEntries(
        [copy](const std::string& key, const std::string& value) { copy->SetValue(key, value); });
    return copy;
}

bool SettingsImpl::SetValue(const std::string& key, const std::string& value)
{
    // A repeated key replaces the earlier value, and the result is true either way.
    m_entries[key] = value;
    return true;
}

std::string SettingsImpl::GetValue(const std::string& key)
{
    // Looking up with find instead of the index operator keeps a read from inserting an empty
    // entry, which IterateEntries would then report and a copy would inherit.
    auto it = m_entries.find(key);
    return it == m_entries.end() ? std::string() : it->second;
}

std::string SettingsImpl::GetDefaultUserAgent() { return GetValue("defaultUserAgent"); }

std::string SettingsImpl::GetUserAgent() { return GetValue("userAgent"); }

std::string SettingsImpl::GetProxyURL() { return GetValue("proxyURL"); }

// Reverses the name table in SetCacheMode. A missing key or another text, including the
// "LOAD_DEFAULT" stored for an out-of-range mode, gives -1.
int SettingsImpl::GetCacheMode()
{
    std::string mode = GetValue("cacheMode");
    if (mode == "LOAD_NORMAL")
        return 0;
    if (mode == "LOAD_CACHE_ELSE_NETWORK")
        return 1;
    if (mode == "LOAD_NO_CACHE")
        return 2;
    if (mode == "LOAD_CACHE_ONLY")
        return 3;
    return -1;
}

// Anything but the exact text "Forced" counts as mode 0, a missing entry included.
int SettingsImpl::GetTTSMode() { return GetValue("ttsMode") == "Forced" ? 1 : 0; }

std::string SettingsImpl::GetTTSLanguage() { return GetValue("ttsLanguage"); }

// Only the exact text "Enable" gives 0; a missing entry or a different spelling gives 1.
int SettingsImpl::GetWebSecurityMode() { return GetValue("webSecurityMode") == "Enable" ? 0 : 1; }

// An empty text gives `whenEmpty`; a text without a leading number, or one
// whose number does not fit, gives the same default instead of failing.
unsigned int SettingsImpl::number(const char* key, unsigned int whenEmpty)
{
    std::string text = GetValue(key);
    unsigned int value;
    if (text.empty() || !parseLeadingUnsigned(text, value))
        return whenEmpty;
    return value;
}

unsigned int SettingsImpl::GetIdleModeJob() { return number("idleModeJob", 7); }

unsigned int SettingsImpl::GetIdleModeCheckIntervalInMS()
{
    return number("idleModeCheckIntervalInMS", 0);
}

unsigned int SettingsImpl::GetNeedsDownScaleImageResourceLargerThan()
{
    return number("needsDownScaleImageResourceLargerThan", 0);
}

// The comma-separated parts fill red, green, blue and alpha in order; an
// out-parameter whose part is missing or holds no number is left untouched.
void SettingsImpl::color(const char* key, unsigned char* red, unsigned char* green,
    unsigned char* blue, unsigned char* alpha)
{
    std::string text = GetValue(key);
    unsigned char* outputs[4] = { red, green, blue, alpha };
    size_t start = 0;
    // For "10,,30" red becomes 10, green keeps its value because its part is empty, blue becomes
    // 30, and alpha is not reached.
    for (unsigned char* output : outputs) {
        if (start > text.size())
            return;
        size_t comma = text.find(',', start);
        std::string part
            = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // After the last part, start goes one past the size so that the next turn stops. A
        // trailing comma leaves start equal to the size, which still yields one empty part and
        // keeps substr within its valid range.
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        int value;
        // A null output skips its component but still uses up the part, so later components keep
        // their places. The cast keeps the low eight bits, so 300 is written as 44.
        if (output && parseLeadingInt(part, value))
            *output = static_cast<unsigned char>(value);
    }
}

void SettingsImpl::GetBackgroundColor(
    unsigned char* red, unsigned char* green, unsigned char* blue, unsigned char* alpha)
{
    color("backgroundColor", red, green, blue, alpha);
}

void SettingsImpl::GetForegroundColor(
    unsigned char* red, unsigned char* green, unsigned char* blue, unsigned char* alpha)
{
    color("foregroundColor", red, green, blue, alpha);
}

bool SettingsImpl::GetNeedsDownloadWebFontsEarly()
{
    return GetValue("needsDownloadWebFontsEarly") == "True";
}

bool SettingsImpl::GetUseHttp2() { return GetValue("useHttp2") == "True"; }

bool SettingsImpl::GetScrollbarVisible() { return GetValue("scrollbarVisible") == "True"; }

bool SettingsImpl::GetUseExternalPopup() { return GetValue("useExternalPopup") == "True"; }

bool SettingsImpl::GetUseSpatialNavigation() { return GetValue("useSpatialNavigation") == "True"; }

void SettingsImpl::SetUserAgent(const std::string& userAgent) { SetValue("userAgent", userAgent); }

void SettingsImpl::SetCacheMode(int mode)
{
    static const char* const names[]
        = { "LOAD_NORMAL", "LOAD_CACHE_ELSE_NETWORK", "LOAD_NO_CACHE", "LOAD_CACHE_ONLY" };
    // The range test protects the array index. Mode 1 stores "LOAD_CACHE_ELSE_NETWORK"; mode 7
    // stores "LOAD_DEFAULT", which reads back as -1.
    SetValue("cacheMode", mode >= 0 && mode <= 3 ? names[mode] : "LOAD_DEFAULT");
}

void SettingsImpl::SetProxyURL(const std::string& url) { SetValue("proxyURL", url); }

void SettingsImpl::SetDefaultFontSize(int size)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", size);
    SetValue("defaultFontSize", text);
}

void SettingsImpl::SetTTSMode(int mode) { SetValue("ttsMode", mode == 1 ? "Forced" : "Default"); }

void SettingsImpl::SetTTSLanguage(const std::string& language)
{
    SetValue("ttsLanguage", language);
}

void SettingsImpl::setColor(
    const char* key, unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha)
{
    char text[32];
    // Each component is cut to 0 to 255, so the longest text is 18 characters and fits. The space
    // before the last comma does no harm on reading: in "1, 2, 3 ,4" the third part is " 3 ",
    // whose leading space is skipped and trailing one ignored.
    snprintf(text, sizeof(text), "%d, %d, %d ,%d", static_cast<int>(red & 0xff),
        static_cast<int>(green & 0xff), static_cast<int>(blue & 0xff),
        static_cast<int>(alpha & 0xff));
    SetValue(key, text);
}

void SettingsImpl::SetBackgroundColor(
    unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha)
{
    setColor("backgroundColor", red, green, blue, alpha);
}

void SettingsImpl::SetForegroundColor(
    unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha)
{
    setColor("foregroundColor", red, green, blue, alpha);
}

void SettingsImpl::SetWebSecurityMode(int mode)
{
    // Every nonzero mode is stored as "Disable", so 5 reads back as 1.
    SetValue("webSecurityMode", mode ? "Disable" : "Enable");
}

void SettingsImpl::SetIdleModeJob(unsigned int jobs)
{
    SetValue("idleModeJob", formatUnsigned(jobs));
}

void SettingsImpl::SetIdleModeCheckIntervalInMS(unsigned int milliseconds)
{
    SetValue("idleModeCheckIntervalInMS", formatUnsigned(milliseconds));
}

void SettingsImpl::SetNeedsDownloadWebFontsEarly(bool value)
{
    SetValue("needsDownloadWebFontsEarly", boolText(value));
}

void SettingsImpl::SetUseHttp2(bool value) { SetValue("useHttp2", boolText(value)); }

void SettingsImpl::SetNeedsDownScaleImageResourceLargerThan(unsigned int value)
{
    SetValue("needsDownScaleImageResourceLargerThan", formatUnsigned(value));
}

void SettingsImpl::SetScrollbarVisible(bool value)
{
    SetValue("scrollbarVisible", boolText(value));
}

void SettingsImpl::SetUseExternalPopup(bool value)
{
    SetValue("useExternalPopup", boolText(value));
}

void SettingsImpl::SetUseSpatialNavigation(bool value)
{
    SetValue("useSpatialNavigation", boolText(value));
}

// The order is that of the hash map and therefore unspecified. The visitor must not add keys to
// this same object, since an insertion may rehash the map and invalidate the loop's iterator.
void SettingsImpl::IterateEntries(
    std::function<void(const std::string& key, const std::string& value)> visitor)
{
    if (m_entries.empty())
        return;
    for (const auto& entry : m_entries)
        visitor(entry.first, entry.second);
}

} // namespace VexaDelegate

extern "C" {

VexaDelegate::Settings* VexaDelegate_Settings_Create_Empty()
{
    return VexaDelegate::Settings::Create();
}

VexaDelegate::Settings* VexaDelegate_Settings_Create(
    const char* defaultUserAgent, const char* userAgent)
{
    // Building a std::string from a null pointer is undefined, so both pointers are checked before
    // the conversion.
    RELEASE_ASSERT(defaultUserAgent && userAgent);
    return VexaDelegate::Settings::Create(std::string(defaultUserAgent), std::string(userAgent));
}

VexaDelegate::Settings* VexaDelegate_Settings_Create_From_Other(VexaDelegate::Settings* other)
{
    // The factory dereferences its argument without a check, so null has to stop here.
    RELEASE_ASSERT(other);
    return VexaDelegate::Settings::Create(other);
}
}
