// The document's side of loading: the start of a load, the end of parsing
// and DOMContentLoaded with the host's page-parsed notice.
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/html/HTMLScriptElement.h"
#include "core/html/loader/HTMLDocumentBuilder.h"
#include "core/html/parser/HTMLParser.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "core/timing/Performance.h"
#include "kestrone/ScriptRef.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <string>

namespace Quendril {

namespace {

// A document without a browsing context does not count as top level, so it reports neither
// progress nor the parsed notice.
bool isTopLevel(Document* document)
{
    BrowsingContext* context = document->browsingContext();
    return context && !context->parent();
}

} // namespace

// Only full quirks mode answers "BackCompat"; every other mode answers "CSS1Compat".
String* Document::compatMode() const
{
    return String::fromASCII(compatibilityMode() == QuirksMode ? "BackCompat" : "CSS1Compat");
}

void Document::startLoading(ResourceURL* referrer)
{
    m_loadStarted = currentTimeInMilliseconds();
    m_resourceLoader->markDocumentLoadStarted();
    m_builder = new HTMLDocumentBuilder(this);
    // The type test guards the cast: a referrer of another URL kind is passed on as null.
    ReferrerURL* referrerURL = referrer && referrer->isReferrerURL() ? static_cast<ReferrerURL*>(referrer) : nullptr;
    m_builder->build(m_executionContext->url(), referrerURL);
}

void Document::finishParsing()
{
    if (isTopLevel(this))
        m_resourceLoader->setProgressPhase(ResourceLoader::ProgressParsed);
    // The pending idler carries this document as its data, so it is withdrawn once there is no
    // parse left to resume.
    if (m_resumeParserIdler) {
        if (WebView* view = m_executionContext->webView())
            view->messageLoop()->removeIdler(m_resumeParserIdler);
        m_resumeParserIdler = nullptr;
    }
    // From here on write() finds no parser and opens the document anew.
    m_builder = nullptr;
}

// At most one resume is pending: the stored idler doubles as the "already scheduled" mark.
void Document::resumeParserLater()
{
    WebView* view = m_executionContext->webView();
    if (!view || !view->messageLoop() || m_resumeParserIdler)
        return;
    m_resumeParserIdler = view->messageLoop()->addIdler(
        m_window,
        [](MessageLoopTask*, void* data) {
            auto* document = static_cast<Document*>(data);
            // Cleared before resuming, so that the resumed parse can schedule another pause.
            document->m_resumeParserIdler = nullptr;
            if (document->m_builder)
                document->m_builder->resume();
        },
        this);
}

// Parser-inserted modules run first, then DOMContentLoaded fires, then the other modules run. The
// function may be entered more than once, so the event part is guarded by a flag, and modules
// already evaluated are skipped.
void Document::notifyDomContentLoaded()
{
    // The last deferred script to finish starts it again.
    if (!m_deferredScripts.isEmpty())
        return;
    runModuleScripts(true);
    if (!m_domContentLoadedFired) {
        m_resourceLoader->decreasePendingResourceCount();
        // Set before the dispatch, so a listener that leads back here cannot fire the event twice.
        m_domContentLoadedFired = true;
        auto* event = new Event(m_executionContext, String::fromASCII("DOMContentLoaded"), EventInit(true, true));
        Window* window = m_window;
        // Only the document its window currently shows records timings; another one just gets the
        // event.
        if (window && window->document() == this) {
            PerformanceResourceTiming* timing = window->performance()->timing();
            timing->setDOMContentLoadedStart(static_cast<double>(currentTimeInMilliseconds()));
            dispatchEventByUA(event);
            timing->setDOMContentLoadedEnd(static_cast<double>(currentTimeInMilliseconds()));
            QUENDRIL_LOG_INFO("Document::notifyDomContentLoaded");
            if (compatibilityMode() != NoQuirksMode) {
                std::string url = URL()->toUTF8String();
                if (url.size() > 128)
                    url = url.substr(0, 128) + "...";
                QUENDRIL_LOG_INFO("No doctype is found or quirks mode is given in %s", url.c_str());
                QUENDRIL_LOG_INFO("Please make sure the document starts with \"<!DOCTYPE html>\"");
                QUENDRIL_LOG_INFO("Quirks mode is not supported.");
                QUENDRIL_LOG_INFO("Processing the document in no-quirks mode.");
            }
        } else {
            dispatchEventByUA(this, event, true);
        }
        // The page opens at its fragment's element.
        String* hash = m_url ? m_url->hash() : nullptr;
        // A bare "#" has length 1 and does not scroll.
        if (hash && hash->length() > 1 && window && window->document() == this)
            window->scrollToFragment(hash->substring(1, hash->length() - 1));
    }
    if (isTopLevel(this)) {
        m_resourceLoader->setProgressPhase(ResourceLoader::ProgressDone);
        if (WebView* view = browsingContext()->webView())
            view->notifyPageEvent(OnPageParsed, URL());
    }
    runModuleScripts(false);
}

// Entries without a URL never match. The result points at the list's own entry, so it must not be
// kept once the list is cleared, as runUnload does.
Document::ModuleScript* Document::findModuleScript(String* url)
{
    for (ModuleScript& entry : m_moduleScripts) {
        if (entry.url && entry.url->urlString()->equals(url))
            return &entry;
    }
    return nullptr;
}

void Document::runModuleScriptsLater()
{
    WebView* view = m_executionContext->webView();
    if (!view || !view->messageLoop())
        return;
    view->messageLoop()->addIdler(
        m_window,
        [](MessageLoopTask*, void* data) {
            auto* document = static_cast<Document*>(data);
            // If deferred scripts are still waiting at idle time, nothing runs here;
            // notifyDomContentLoaded runs these modules once that list is empty.
            if (document->m_deferredScripts.isEmpty())
                document->runModuleScripts(false);
        },
        this);
}

// Runs the modules of one kind in list order, each at most once. The size is read again on every
// step, so modules added during the run are reached, and a list cleared by a script ends the loop.
void Document::runModuleScripts(bool parserInserted)
{
    ScriptBindingWindowInstance* instance = m_window ? m_window->bindingInstance() : nullptr;
    // By index: a running module may add module scripts.
    for (uint64_t i = 0; i < m_moduleScripts.size(); ++i) {
        ModuleScript& entry = m_moduleScripts[i];
        if (entry.parserInserted != parserInserted || entry.evaluated)
            continue;
        // Marked before it runs, so a nested call cannot evaluate it again.
        entry.evaluated = true;
        // Copied out because a running module may add to the list, after which the entry reference
        // may no longer be valid.
        Kestrone::ScriptRef* module = entry.module;
        Element* element = entry.element;
        bool fires = entry.topLevel;
        // A module whose load or parse failed (or that was of a type that
        // does not run) only fires its element's error event.
        bool succeeded = module && !entry.failed && instance && instance->executeModule(module);
        // Entries that are not top level are evaluated without any event.
        if (!fires)
            continue;
        auto* script = static_cast<HTMLScriptElement*>(element);
        if (script->hasScriptFlag(HTMLScriptElement::LoadEventFired))
            continue;
        // Set before the dispatch, so an element fires load or error once at most.
        script->setScriptFlag(HTMLScriptElement::LoadEventFired);
        auto* event = new Event(m_executionContext, String::fromASCII(succeeded ? "load" : "error"), EventInit(false, false));
        script->dispatchEventByUA(script, event, true);
    }
}

// Tears down the current content and installs a parser fed by write(). The origin check applies
// only when another document is the caller; a null caller skips it.
Document* Document::open(String* type, Document* calling)
{
    if (isXMLDocument())
        throw new DOMException(m_executionContext, DOMException::InvalidStateError);
    if (calling && calling != this && !calling->securityOrigin()->isSameOrigin(securityOrigin()))
        throw new DOMException(m_executionContext, DOMException::SecurityError);
    // A page script (one the parse runs, or one the parser waits for)
    // cannot replace the document it is in.
    if (m_builder && m_builder->parser() && (m_builder->parser()->isRunning() || !m_scriptStack.isEmpty()))
        return this;
    // Must come before the children are removed, since the unload event goes to the body.
    reset();
    while (Node* child = firstChild())
        removeChild(child);
    m_executionContext->setCharacterSet(String::fromASCII("UTF-8"));
    m_resourceLoader->markDocumentLoadStarted();
    m_builder = new HTMLDocumentBuilder(this);
    m_builder->openForWriting();
    // close() acts only on a parser marked this way.
    m_hasScriptCreatedParser = true;

    std::string mime = type ? type->toUTF8String() : std::string("text/html");
    if (mime != "replace") {
        // Parameters are cut off, so "text/html; charset=x" counts as "text/html"; without a
        // semicolon the whole string stays.
        mime = mime.substr(0, mime.find(';'));
        // White space collapsed, and none at the ends.
        std::string collapsed;
        bool space = false;
        for (char c : mime) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                // A space is only remembered here and written before the next visible character,
                // so leading and trailing ones never get in.
                space = !collapsed.empty();
                continue;
            }
            if (space)
                collapsed.push_back(' ');
            space = false;
            collapsed.push_back(c);
        }
        mime = collapsed;
    } else {
        mime = "text/html";
    }
    if (mime == "text/html")
        return this;
    HTMLParser* parser = m_builder->parser();
    // Other types show as plain text. The pre tag must be parsed before the tokenizer changes
    // state, because in the PLAINTEXT state it would be read as text itself.
    parser->input().append(String::fromASCII("<pre>\n"));
    parser->parse();
    parser->tokenizer().state = HTMLTokenizer::PLAINTEXTState;
    return this;
}

void Document::write(const std::vector<String*>& strings, Document* calling)
{
    if (isXMLDocument())
        throw new DOMException(m_executionContext, DOMException::InvalidStateError);
    // Writing without a parser, for instance after parsing has finished, replaces the document,
    // and open's checks may throw from here.
    if (!m_builder || !m_builder->parser())
        open(String::fromASCII("text/html"), calling);
    HTMLParser* parser = m_builder->parser();
    // Prepended last first, so they are read in argument order before the
    // rest of the input.
    for (size_t i = strings.size(); i-- > 0;)
        parser->input().prepend(strings[i]);
    // Inside the parse (a script it runs), the running parse reads the text
    // next; parsing here would run the rest of the page inside write.
    parser->parse();
}

void Document::writeln(const std::vector<String*>& strings, Document* calling)
{
    std::vector<String*> withLineFeed = strings;
    // Added as a string of its own at the end, so the line feed follows all the arguments.
    withLineFeed.push_back(String::fromASCII("\n"));
    write(withLineFeed, calling);
}

void Document::close()
{
    if (isXMLDocument())
        throw new DOMException(m_executionContext, DOMException::InvalidStateError);
    // A close on a document whose parser did not come from open() has no effect.
    if (!m_hasScriptCreatedParser || !m_builder || !m_builder->parser())
        return;
    HTMLParser* parser = m_builder->parser();
    parser->closeInput();
    // A parse already under way is left to go on by itself; starting one here would nest it.
    if (!parser->isRunning())
        parser->parse();
}

void Document::reset()
{
    if (!isLoaded())
        m_resourceLoader->decreasePendingResourceCount();
    runUnload();
}

// The event goes first, while scripts and resources are still in place; only then are the script
// lists emptied and the loads cancelled. A document without a body gets no event, but the rest
// still runs.
void Document::runUnload()
{
    if (Element* body = this->body())
        body->dispatchEventByUA(new Event(m_executionContext, String::fromASCII("unload")));
    m_deferredScripts.clear();
    m_moduleScripts.clear();
    m_resourceLoader->cancelAllResources();
    m_executionContext->abortAllResourceRequests();
    m_executionContext->clearActiveResourceRequests();
    clearNativeGradientCache();
    disconnectObservers();
}

} // namespace Quendril
