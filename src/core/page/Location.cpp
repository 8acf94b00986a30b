/*
 * Gives scripts the parts of the document's URL and carries out the navigations they ask for. Most
 * of these first send a HEAD request for the target, and HeaderResourceClient then decides from
 * the response headers whether to load it, leave it to the host or report a download. Moves to a
 * fragment of the same document and replace() skip that request. The document's URL is read again
 * on each call, so the getters follow any change to it.
 */
#include "core/page/Location.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/HeaderTable.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/HostNotificationRecords.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstdlib>
#include <strings.h>

namespace Quendril {

namespace {

// Lets callers use a URL part without a null check; host() and pathname() call isEmpty() on the
// result directly.
String* orEmpty(String* text) { return text ? text : String::emptyString; }

bool containsWithoutCase(const std::string& text, const char* word)
{
    size_t length = strlen(word);
    // The bound is written as a sum because text.size() - length would wrap round for a text
    // shorter than the word.
    for (size_t i = 0; i + length <= text.size(); ++i) {
        if (strncasecmp(text.c_str() + i, word, length) == 0)
            return true;
    }
    return false;
}

} // namespace

// Lets navigate() tell whether two URLs differ in the fragment alone: "/a#x" and "/a#y" both give
// "/a". A null URL gives an empty text.
std::string urlTextWithoutFragment(ResourceURL* url)
{
    std::string text = url && url->urlString() ? url->urlString()->toUTF8String() : std::string();
    size_t hash = text.find('#');
    return hash == std::string::npos ? text : text.substr(0, hash);
}

Location::Location(Document* document)
    : m_document(document)
{
}

ScriptBindingInstance* Location::scriptBindingInstance()
{
    return m_document && m_document->executionContext() ? m_document->executionContext()->scriptBindingInstance()
                                                        : nullptr;
}

ResourceURL* Location::url() const { return m_document ? m_document->url() : nullptr; }

ReferrerURL* Location::documentReferrer() const
{
    ResourceURL* current = url();
    return current ? new ReferrerURL(*current) : new ReferrerURL(String::fromUTF8(""));
}

String* Location::href() const { return url() ? orEmpty(url()->urlString()) : String::emptyString; }
String* Location::origin() const { return url() ? orEmpty(url()->origin()) : String::emptyString; }

String* Location::protocol() const
{
    return url() ? String::fromUTF8(orEmpty(url()->protocol())->toUTF8String()) : String::emptyString;
}

// The port is added only when the URL has one: hostname "a" with port "8080" gives "a:8080",
// without a port just "a".
String* Location::host() const
{
    if (!url())
        return String::emptyString;
    String* hostname = orEmpty(url()->hostname());
    String* port = orEmpty(url()->port());
    if (hostname->isEmpty() || port->isEmpty())
        return hostname;
    return String::fromUTF8(hostname->toUTF8String() + ":" + port->toUTF8String());
}

String* Location::hostname() const { return url() ? orEmpty(url()->hostname()) : String::emptyString; }
String* Location::port() const { return url() ? orEmpty(url()->port()) : String::emptyString; }

// Unlike the other getters this one does not return an empty text: a missing path, or no URL at
// all, reads as "/".
String* Location::pathname() const
{
    String* path = url() ? orEmpty(url()->pathname()) : String::emptyString;
    return path->isEmpty() ? String::fromASCII("/") : path;
}

String* Location::search() const { return url() ? orEmpty(url()->search()) : String::emptyString; }
String* Location::hash() const { return url() ? orEmpty(url()->hash()) : String::emptyString; }

void Location::navigateTo(ResourceURL* target, bool force) { navigate(target, nullptr, force); }

// Chooses between a move within the document and a probe. From "/a#x", a target of "/a#y" stays in
// the document, and so does "/a#x" itself, which adds another entry. A target of "/a" has no
// fragment and goes to the probe. The referrer and force matter only to the probe.
void Location::navigate(ResourceURL* target, ReferrerURL* referrer, bool force)
{
    if (!target || !m_document)
        return;
    ResourceURL* current = url();
    // A new fragment of the same document: no load, a history entry, the
    // target scrolled to and "hashchange".
    if (current && target->hash() && target->hash()->length() > 0
        && urlTextWithoutFragment(target) == urlTextWithoutFragment(current)) {
        Window* window = m_document->window();
        BrowsingContext* context = m_document->browsingContext();
        // Without a window or a context the fragment move is dropped; it does not turn into a
        // load.
        if (!window || !context)
            return;
        // The entry goes in before the window moves, so the history's current entry already has
        // the new URL while navigateWithinDocument() runs.
        if (HistoryManager* history = context->sessionHistory())
            history->pushNavigationEntry(m_document, target);
        window->navigateWithinDocument(target);
        return;
    }
    startProbe(target, referrer ? referrer : documentReferrer(), force);
}

void Location::setHref(String* text)
{
    if (!m_document || !text)
        return;
    ExecutionContext* context = m_document->executionContext();
    ResourceURL* base = context ? context->baseURL() : url();
    // Without force, a target equal to the document's URL is not loaded again once the probe has
    // answered; see didReceiveResponse().
    navigateTo(new ResourceURL(text, base ? base->urlString() : nullptr), false);
}

void Location::assign(String* text)
{
    if (!m_document || !text)
        return;
    ExecutionContext* context = m_document->executionContext();
    ResourceURL* base = context ? context->baseURL() : url();
    // Force is set whenever the document has a URL, so assigning the current URL loads it again,
    // where setHref() would not.
    navigateTo(new ResourceURL(text, base ? base->urlString() : nullptr), url() != nullptr);
}

void Location::replace(String* text)
{
    if (!m_document || !text)
        return;
    // A fragment takes the setHash() path, which adds no history entry of its own.
    if (text->startsWith("#", 1)) {
        setHash(text);
        return;
    }
    // Relative text resolves against the document's base URL; text that
    // does not make a valid URL even then does nothing.
    ExecutionContext* context = m_document->executionContext();
    ResourceURL* base = context ? context->baseURL() : url();
    ResourceURL* target = new ResourceURL(text, base ? base->urlString() : nullptr);
    if (!ResourceURL::isValidAbsoluteURL(target->urlString()))
        return;
    // Goes to the browsing context without a HEAD request, so the decisions in
    // didReceiveResponse() play no part. HistoryReplace keeps the page being left from gaining an
    // entry after it.
    if (BrowsingContext* browsingContext = m_document->browsingContext())
        browsingContext->navigate(target, documentReferrer(), HistoryReplace);
}

// Calls startProbe() directly because navigate() would take a URL with a fragment, such as "/a#x",
// for a move within the document and load nothing. Force is needed since the target always equals
// the document's URL.
void Location::reload()
{
    if (url())
        startProbe(new ResourceURL(url()->urlString()), documentReferrer(), true);
}

// Like the setters for the other parts below, except setHash(), this probes a changed copy of the
// URL and leaves the document's own alone. Force is off, so a value that leaves the URL text the
// same leads to no load by the engine itself.
void Location::setProtocol(String* value)
{
    if (url())
        startProbe(url()->createWithProtocol(value), documentReferrer(), false);
}

void Location::setHost(String* value)
{
    if (url())
        startProbe(url()->createWithHost(value), documentReferrer(), false);
}

void Location::setHostname(String* value)
{
    if (url())
        startProbe(url()->createWithHostname(value), documentReferrer(), false);
}

void Location::setPort(String* value)
{
    if (url())
        startProbe(url()->createWithPort(value), documentReferrer(), false);
}

void Location::setPathname(String* value)
{
    if (url())
        startProbe(url()->createWithPathname(value), documentReferrer(), false);
}

void Location::setSearch(String* value)
{
    if (url())
        startProbe(url()->createWithSearch(value), documentReferrer(), false);
}

void Location::setHash(String* value)
{
    // url() is null without a document, so this test also covers the uses of m_document below.
    if (!url() || !value)
        return;
    ResourceURL* target = url()->createWithHash(value);
    m_document->setURL(target);
    String* hash = target->hash();
    Window* window = m_document->window();
    // The leading character is skipped for the scroll, so a hash of one character changes the URL
    // but scrolls nowhere.
    if (window && hash && hash->length() > 1)
        window->scrollToFragment(hash->substring(1, hash->length() - 1));
}

// Asks for the target's headers only; the navigation itself, if there is one, starts later from
// the client. Without a resource loader the request is dropped silently.
void Location::startProbe(ResourceURL* target, ReferrerURL* referrer, bool force)
{
    ResourceLoader* loader = m_document ? m_document->resourceLoader() : nullptr;
    if (!target || !loader)
        return;
    HeaderResource* resource = loader->createHeaderResource(target);
    // The probe does not hold the document's load event.
    resource->clearFlag(Resource::CountsForLoadEvent);
    // Attached before request() is called, so that headers arriving during that call already find
    // their client.
    resource->addResourceClient(new HeaderResourceClient(resource, this, target, referrer, force));
    auto* data = new RequestData();
    data->method = String::fromASCII("HEAD");
    data->url = target;
    data->referrer = referrer;
    data->mode = RequestModeNavigate;
    data->credentials = RequestCredentialsSameOrigin;
    data->cache = RequestCacheDefault;
    // Redirects are followed, so the type and disposition that get judged are those of the final
    // response.
    data->redirect = RequestRedirectFollow;
    resource->request(data, true);
}

// The first header table settles the navigation, and later ones are ignored. The flag is set
// before the decision is made, so a call that comes back in during a host notification or a
// navigation cannot decide twice. A null table leaves the decision open.
void HeaderResourceClient::didHeaderReceived(Resource*, HeaderTable* headers)
{
    if (m_decided || !headers)
        return;
    m_decided = true;
    didReceiveResponse(headers);
}

void HeaderResourceClient::didReceiveResponse(HeaderTable* headers)
{
    // The chain is looked up again here because the document may have lost its context or view
    // while the request was under way.
    Document* document = m_location ? m_location->document() : nullptr;
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    WebView* view = context ? context->webView() : nullptr;
    if (!view || view->isDestroyed())
        return;
    const std::string* type = headers->find("Content-type");
    const std::string* disposition = headers->find("Content-Disposition");
    // Either header is enough: a type such as "application/zip" counts as a download, and so does
    // "text/plain" with the disposition "attachment; filename=a.txt".
    bool download = (type && containsWithoutCase(*type, "application"))
        || (disposition && disposition->find("attachment") != std::string::npos);
    // Makes a fresh record for each notification. The argument tells the host whether the engine
    // will load the target if the host does not take it.
    auto overrideRecord = [this](uint8_t loadable) {
        auto* record = new UrlLoadingRecord();
        record->url = m_url;
        record->referrer = m_referrer;
        record->navigateIfNotOverridden = loadable;
        record->flag = m_force;
        return record;
    };
    if (!download) {
        // The engine has no load of its own for this kind, so without a handler the navigation
        // ends here.
        if (m_url->kind() == ResourceURL::Other) {
            if (view->hasPublicHandler(ShouldOverrideUrlLoading))
                view->notifyPublicHandler(ShouldOverrideUrlLoading, overrideRecord(0), false);
            return;
        }
        // With a handler, the navigation is left to follow the host's answer; calling navigate()
        // here as well could load the target twice.
        if (view->hasPublicHandler(ShouldOverrideUrlLoading)) {
            view->notifyPublicHandler(ShouldOverrideUrlLoading, overrideRecord(1), false);
            return;
        }
        // Stops an unforced navigation to the URL already shown. The whole text is compared,
        // fragment included.
        if (!m_force && document->url() && m_url->urlString()->equals(document->url()->urlString()))
            return;
        context->navigate(m_url, m_referrer, HistoryPush);
        return;
    }
    // A download can produce two notifications, this one and OnDownloadStart. The 0 keeps the
    // engine from navigating to the target.
    if (view->hasPublicHandler(ShouldOverrideUrlLoading))
        view->notifyPublicHandler(ShouldOverrideUrlLoading, overrideRecord(0), false);
    // Tested before the record is made, because the receiving adapter is what deletes it.
    if (!view->hasPublicHandler(OnDownloadStart))
        return;
    const std::string* length = headers->find("Content-Length");
    auto* record = new DownloadStartRecord();
    record->url = m_url->urlString()->toUTF8String();
    record->userAgent = view->userAgent() ? view->userAgent()->toUTF8String() : std::string();
    record->contentDisposition = disposition ? *disposition : std::string();
    record->mimeType = type ? *type : std::string();
    // A missing header gives -1, while one without a leading number gives 0, as strtol does.
    record->contentLength = length ? strtol(length->c_str(), nullptr, 10) : -1;
    view->notifyPublicHandler(OnDownloadStart, record, false);
}

} // namespace Quendril
