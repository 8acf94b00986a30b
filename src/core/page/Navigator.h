// window.navigator: the engine's identity strings, the view's user agent
// and locale, the machine's platform, and the geolocation service.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class Document;
class Geolocation;
class String;

class Navigator final : public ScriptWrappable {
public:
    explicit Navigator(Document* document)
        : m_document(document)
    {
    }

    QUENDRIL_WRAPPER_OF(Navigator)
    ScriptBindingInstance* scriptBindingInstance() override;

    static String* appCodeName();
    static String* appName();
    static String* product();
    static String* vendor();
    static String* vendorSub();
    // The view's user agent (empty without a view); appVersion is the same.
    String* userAgent() const;
    String* appVersion() const { return userAgent(); }
    // The system's name and the machine's, joined by a space; empty when
    // they cannot be read.
    static String* platform();
    // The view's locale.
    String* language() const;
    static bool onLine() { return true; }
    static bool cookieEnabled() { return true; }
    static bool javaEnabled() { return false; }
    // Made on first read.
    Geolocation* geolocation();
    Geolocation* geolocationIfExists() const { return m_geolocation; }

private:
    Document* m_document;
    Geolocation* m_geolocation { nullptr };
};

} // namespace Quendril
