// Navigator and Screen: values read from the view and the machine.
#include "core/page/Navigator.h"
#include "core/page/Screen.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/Geolocation.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

ScriptBindingInstance* instanceOf(Document* document)
{
    // Both steps can be missing, the document and its execution context; either one gives null,
    // which the callers pass on.
    return document && document->executionContext() ? document->executionContext()->scriptBindingInstance()
                                                    : nullptr;
}

WebView* viewOf(Document* document)
{
    return document && document->executionContext() ? document->executionContext()->webView() : nullptr;
}

} // namespace

ScriptBindingInstance* Navigator::scriptBindingInstance() { return instanceOf(m_document); }

// A null view needs no check here: userAgentOf turns it into the empty string.
String* Navigator::userAgent() const { return userAgentOf(viewOf(m_document)); }

String* Navigator::language() const { return languageOf(viewOf(m_document)); }

Geolocation* Navigator::geolocation()
{
    // Later reads return the same object. It keeps being the one made with the context the
    // document had at the first read, or with null when there was no document.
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

// The rectangles are in layout units, 64 to a CSS pixel: 122880 units give 1920. The integer
// division drops a fraction, so 100 units give 1.
uint32_t Screen::availWidth() const { return info() ? static_cast<uint32_t>(info()->availableRect.width / 64) : 0; }
uint32_t Screen::availHeight() const { return info() ? static_cast<uint32_t>(info()->availableRect.height / 64) : 0; }
uint32_t Screen::width() const { return info() ? static_cast<uint32_t>(info()->screenRect.width / 64) : 0; }
uint32_t Screen::height() const { return info() ? static_cast<uint32_t>(info()->screenRect.height / 64) : 0; }
// The depth is not a length, so it is not divided by 64.
uint32_t Screen::colorDepth() const { return info() ? static_cast<uint32_t>(info()->colorDepth) : 0; }

} // namespace Quendril
