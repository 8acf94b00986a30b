/*
 * Decides from a context's origin, or failing that its URL, whether it may load file: URLs and
 * whether it may also read them, and logs refusals. The reading check builds on the loading check,
 * so a context that may read may also load. A web security mode other than 0 opens both.
 */
#include "core/loader/FileURLAccess.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace FileURLAccess {

bool isAllowedFor(ExecutionContext* context)
{
    if (!context)
        return false;
    if (WebView* view = context->webView()) {
        if (view->webSecurityMode() != 0)
            return true;
    }
    // Climbs from an about: context to its parent's document until another kind of URL settles the
    // answer: about:blank framed by a file: page gives true, framed by an http: page false. A
    // chain that runs out first, such as a top-level about:blank, ends in the false below.
    while (context) {
        SecurityOrigin* origin = context->securityOrigin();
        ResourceURL* url = origin && origin->url() ? origin->url() : context->url();
        if (!url)
            return false;
        if (url->kind() == ResourceURL::File)
            return true;
        if (url->kind() != ResourceURL::About)
            return false;
        Document* document = context->document();
        BrowsingContext* frame = document ? document->browsingContext() : nullptr;
        BrowsingContext* parent = frame ? frame->parent() : nullptr;
        Document* parentDocument = parent ? parent->document() : nullptr;
        context = parentDocument ? parentDocument->executionContext() : nullptr;
    }
    return false;
}

bool mayReadFiles(ExecutionContext* context)
{
    WebView* view = context ? context->webView() : nullptr;
    if (!view || !isAllowedFor(context))
        return false;
    return view->webSecurityMode() != 0 || view->allowFileAccessFromFiles();
}

namespace {

std::string urlText(ResourceURL* url)
{
    return url && url->urlString() ? url->urlString()->toUTF8String() : std::string();
}

} // namespace

void logRefused(ResourceURL* url)
{
    QUENDRIL_LOG_WARN("Refused to load %s: only a page opened from a file may load files", urlText(url).c_str());
}

void logRefusedRead(ResourceURL* url)
{
    QUENDRIL_LOG_WARN("Refused to read %s: a page opened from a file may read files only where the host allows file "
                      "access from files",
        urlText(url).c_str());
}

} // namespace FileURLAccess

} // namespace Quendril
