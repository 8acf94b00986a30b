// What a navigator reports about the engine and the machine: the fixed
// identity names, the platform, and a view's user agent and language.
#pragma once

namespace Quendril {

class String;
class WebView;

class NavigatorMixin {
public:
    static String* appCodeName();
    static String* appName();
    static String* product();
    static String* vendor();
    static String* vendorSub();
    // The system's name and the machine's, joined by a space; empty when
    // they cannot be read.
    static String* platform();
    static bool onLine() { return true; }
    static bool cookieEnabled() { return true; }
    static bool javaEnabled() { return false; }

protected:
    // The view's user agent and locale; empty without a view.
    static String* userAgentOf(WebView*);
    static String* languageOf(WebView*);
};

} // namespace Quendril
