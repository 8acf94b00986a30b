// Per-container configuration: a map of named text values with typed
// accessors for the keys the engine understands. Hosts call the operations
// by their position in the virtual table, so their order is fixed. All
// operations run on the caller's thread.
#pragma once

#include "VexaExport.h"

#include <functional>
#include <string>

namespace VexaDelegate {

// An abstract interface whose strings and std::function cross the library boundary, so host and
// engine need compatible C++ standard libraries. Inserting or reordering a virtual function shifts
// the slots after it, and hosts built against the earlier order would then call the wrong
// operation.
class VEXA_EXPORT Settings {
public:
    // Virtual, so deleting through a Settings pointer runs the implementation's destructor. Its
    // place at the top also fixes where the slots of the later operations begin.
    virtual ~Settings();

    // The untyped pair SetValue and GetValue works with text for any key, while the typed
    // accessors below convert to and from the types in their signatures.
    virtual bool SetValue(const std::string& key, const std::string& value) = 0;
    virtual std::string GetValue(const std::string& key) = 0;
    // There is a typed getter but no matching setter: the default user agent is a parameter of the
    // two-argument Create.
    virtual std::string GetDefaultUserAgent() = 0;
    virtual std::string GetUserAgent() = 0;
    virtual std::string GetProxyURL() = 0;
    virtual int GetCacheMode() = 0;
    virtual int GetTTSMode() = 0;
    virtual std::string GetTTSLanguage() = 0;
    virtual int GetWebSecurityMode() = 0;
    virtual unsigned int GetIdleModeJob() = 0;
    virtual unsigned int GetIdleModeCheckIntervalInMS() = 0;
    // Returns the colour through four out pointers, one 8-bit channel each, so a result lies
    // between 0 and 255.
    virtual void GetBackgroundColor(
        unsigned char* red, unsigned char* green, unsigned char* blue, unsigned char* alpha)
        = 0;
    virtual void GetForegroundColor(
        unsigned char* red, unsigned char* green, unsigned char* blue, unsigned char* alpha)
        = 0;
    virtual bool GetNeedsDownloadWebFontsEarly() = 0;
    virtual bool GetUseHttp2() = 0;
    virtual unsigned int GetNeedsDownScaleImageResourceLargerThan() = 0;
    virtual bool GetScrollbarVisible() = 0;
    virtual bool GetUseExternalPopup() = 0;
    virtual bool GetUseSpatialNavigation() = 0;
    virtual void SetUserAgent(const std::string& userAgent) = 0;
    virtual void SetCacheMode(int mode) = 0;
    virtual void SetProxyURL(const std::string& url) = 0;
    // Has no typed getter beside it, unlike the setters around it.
    virtual void SetDefaultFontSize(int size) = 0;
    virtual void SetTTSMode(int mode) = 0;
    virtual void SetTTSLanguage(const std::string& language) = 0;
    // Channels are passed as unsigned int although the getter delivers 8 bits, so a value above
    // 255 cannot come back unchanged.
    virtual void SetBackgroundColor(
        unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha)
        = 0;
    virtual void SetForegroundColor(
        unsigned int red, unsigned int green, unsigned int blue, unsigned int alpha)
        = 0;
    virtual void SetWebSecurityMode(int mode) = 0;
    virtual void SetIdleModeJob(unsigned int jobs) = 0;
    virtual void SetIdleModeCheckIntervalInMS(unsigned int milliseconds) = 0;
    virtual void SetNeedsDownloadWebFontsEarly(bool value) = 0;
    virtual void SetUseHttp2(bool value) = 0;
    virtual void SetNeedsDownScaleImageResourceLargerThan(unsigned int value) = 0;
    virtual void SetScrollbarVisible(bool value) = 0;
    virtual void SetUseExternalPopup(bool value) = 0;
    virtual void SetUseSpatialNavigation(bool value) = 0;
    // The visitor is taken by value, so a caller may pass a temporary lambda; its captures must
    // stay valid while it is being called.
    virtual void IterateEntries(
        std::function<void(const std::string& key, const std::string& value)> visitor)
        = 0;

    // An empty object.
    static Settings* Create();
    // An object holding every key the engine understands with its default.
    static Settings* Create(const std::string& defaultUserAgent, const std::string& userAgent);
    // A copy of `other`'s entries.
    static Settings* Create(Settings* other);
};

} // namespace VexaDelegate

extern "C" {
// C linkage allows no overloading, so the three Create overloads are exported under three
// different names.
VEXA_EXPORT VexaDelegate::Settings* VexaDelegate_Settings_Create_Empty();
VEXA_EXPORT VexaDelegate::Settings* VexaDelegate_Settings_Create(
    const char* defaultUserAgent, const char* userAgent);
VEXA_EXPORT VexaDelegate::Settings* VexaDelegate_Settings_Create_From_Other(
    VexaDelegate::Settings* other);
}
