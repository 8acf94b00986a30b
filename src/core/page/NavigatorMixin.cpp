/*
 * Answers a navigator's questions without keeping any state: fixed ASCII names, a platform string
 * asked from the system at each call, and two helpers that read the view their caller passes in.
 */
#include "core/page/NavigatorMixin.h"

#include "core/page/WebView.h"
#include "platform/text/String.h"

#include <string>
#include <sys/utsname.h>

namespace Quendril {

String* NavigatorMixin::appCodeName() { return String::fromASCII("Mozilla"); }
String* NavigatorMixin::appName() { return String::fromASCII("Netscape"); }
String* NavigatorMixin::product() { return String::fromASCII("Gecko"); }
String* NavigatorMixin::vendor() { return String::fromASCII("Orvell Electronics Co., Ltd."); }
String* NavigatorMixin::vendorSub() { return String::emptyString; }

String* NavigatorMixin::platform()
{
    struct utsname names;
    if (uname(&names) != 0)
        return String::emptyString;
    // On 64-bit x86 Linux this gives "Linux x86_64".
    return String::fromUTF8(std::string(names.sysname) + " " + names.machine);
}

String* NavigatorMixin::userAgentOf(WebView* view)
{
    String* agent = view ? view->userAgent() : nullptr;
    // A view that returns null is treated like no view, so the caller gets a string either way.
    return agent ? agent : String::emptyString;
}

String* NavigatorMixin::languageOf(WebView* view)
{
    return view ? String::fromUTF8(view->locale()) : String::emptyString;
}

} // namespace Quendril
