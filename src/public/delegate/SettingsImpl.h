// The settings object the factories make: an unordered map from key text to
// value text. Keys are case-sensitive and any key may be stored.
#pragma once

#include "public/delegate/Settings.h"

#include <unordered_map>

namespace VexaDelegate {

// Typed accessors are views over the text map and no parsed value is cached, so a SetValue on a
// known key shows in the next typed read.
class SettingsImpl final : public Settings {
public:
    SettingsImpl() = default;
    // Takes the map by value and moves it in, so a caller passing a temporary pays for no copy.
    // The entries are kept as given; no starting values are added.
    explicit SettingsImpl(std::unordered_map<std::string, std::string> entries)
        : m_entries(std::move(entries))
    {
    }

    bool SetValue(const std::string& key, const std::string& value) override;
    // Returns a copy; an absent key and an empty value both come back as an empty string, so use
    // the entries to tell them apart.
    std::string GetValue(const std::string& key) override;
    std::string GetDefaultUserAgent() override;
    std::string GetUserAgent() override;
    std::string GetProxyURL() override;
    int GetCacheMode() override;
    int GetTTSMode() override;
    std::string GetTTSLanguage() override;
    int GetWebSecurityMode() override;
    unsigned int GetIdleModeJob() override;
    unsigned int GetIdleModeCheckIntervalInMS() override;
    void GetBackgroundColor(unsigned char* red, unsigned char* green, unsigned char* blue,
        unsigned char* alpha) override;
    void GetForegroundColor(unsigned char* red, unsigned char* green, unsigned char* blue,
        unsigned char* alpha) override;
    bool GetNeedsDownloadWebFontsEarly() override;
    bool GetUseHttp2() override;
    unsigned int GetNeedsDownScaleImageResourceLargerThan() override;
    bool GetScrollbarVisible() override;
    bool GetUseExternalPopup() override;
    bool GetUseSpatialNavigation() override;
    void SetUserAgent(const std::string& userAgent) override;
    void SetCacheMode(int mode) override;
    void SetProxyURL(const std::string& url) override;
    // This class declares no typed getter for the size; it is read back as text with
    // GetValue("defaultFontSize").
    void SetDefaultFontSize(int size) override;
    void SetTTSMode(int mode) override;
    void SetTTSLanguage(const std::string& language) override;
    void SetBackgroundColor(
        unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha) override;
    void SetForegroundColor(
        unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha) override;
    void SetWebSecurityMode(int mode) override;
    void SetIdleModeJob(unsigned int jobs) override;
    void SetIdleModeCheckIntervalInMS(unsigned int milliseconds) override;
    void SetNeedsDownloadWebFontsEarly(bool value) override;
    void SetUseHttp2(bool value) override;
    void SetNeedsDownScaleImageResourceLargerThan(unsigned int value) override;
    void SetScrollbarVisible(bool value) override;
    void SetUseExternalPopup(bool value) override;
    void SetUseSpatialNavigation(bool value) override;
    void IterateEntries(
        std::function<void(const std::string& key, const std::string& value)> visitor) override;

    // The reference refers to the live map: it shows later changes and must not outlive this
    // object.
    const std::unordered_map<std::string, std::string>& entries() const { return m_entries; }

private:
    // The key must not be null, because it is converted to a std::string for the lookup.
    unsigned int number(const char* key, unsigned int whenEmpty);
    // Callers should preset their outputs, since a missing entry leaves all four unchanged.
    void color(const char* key, unsigned char* red, unsigned char* green, unsigned char* blue,
        unsigned char* alpha);
    void setColor(const char* key, unsigned int red, unsigned int green, unsigned int blue,
        unsigned int alpha);

    // The only state of the object, and what IterateEntries walks, so a value kept elsewhere would
    // be lost when settings are copied.
    std::unordered_map<std::string, std::string> m_entries;
};

} // namespace VexaDelegate
