// Navigator and Screen: values read from the view and the machine.
#include "core/page/Navigator.h"
#include "core/page/Screen.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/Geolocation.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"

#include <sys/utsname.h>

namespace Quendril {

namespace {

ScriptBindingInstance* instanceOf(Document* document)
{
    return document && document->executionContext() ? document->executionContext()->scriptBindingInstance()
                                                    : nullptr;
}

WebView* viewOf(Document* document)
{
    return document && document->executionContext() ? document->executionContext()->webView() : nullptr;
}

} // namespace

ScriptBindingInstance* Navigator::scriptBindingInstance() { return instanceOf(m_document); }

String* Navigator::appCodeName() { return String::fromASCII("Mozilla"); }
String* Navigator::appName() { return String::fromASCII("Netscape"); }
String* Navigator::product() { return String::fromASCII("Gecko"); }
String* Navigator::vendor() { return String::fromASCII("Orvell Electronics Co., Ltd."); }
String* Navigator::vendorSub() { return String::emptyString; }

String* Navigator::userAgent() const
{
    WebView* view = viewOf(m_document);
    String* agent = view ? view->userAgent() : nullptr;
    return agent ? agent : String::emptyString;
}

String* Navigator::platform()
{
    struct utsname names;
    if (uname(&names) != 0)
        return String::emptyString;
    return String::fromUTF8(std::string(names.sysname) + " " + names.machine);
}

String* Navigator::language() const
{
    WebView* view = viewOf(m_document);
    return view ? String::fromUTF8(view->locale()) : String::emptyString;
}

Geolocation* Navigator::geolocation()
{
    if (!m_geolocation)
        m_geolocation = new Geolocation(m_document ? m_document->executionContext() : nullptr);
    return m_geolocation;
}

ScriptBindingInstance* Screen::scriptBindingInstance() { return instanceOf(m_document); }

const ScreenInfo* Screen::info() const
{
    WebView* view = viewOf(m_document);
    return view ? &view->screenInfo() : nullptr;
}

uint32_t Screen::availWidth() const { return info() ? static_cast<uint32_t>(info()->availableRect.width / 64) : 0; }
uint32_t Screen::availHeight() const { return info() ? static_cast<uint32_t>(info()->availableRect.height / 64) : 0; }
uint32_t Screen::width() const { return info() ? static_cast<uint32_t>(info()->screenRect.width / 64) : 0; }
uint32_t Screen::height() const { return info() ? static_cast<uint32_t>(info()->screenRect.height / 64) : 0; }
uint32_t Screen::colorDepth() const { return info() ? static_cast<uint32_t>(info()->colorDepth) : 0; }

} // namespace Quendril
