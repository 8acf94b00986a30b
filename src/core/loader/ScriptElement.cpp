/*
 * Decides whether a script element runs and by which route. prepareScript handles nesting and
 * microtasks, then prepareScriptSteps filters by flags, type, attributes and content policy. An
 * inline classic script runs on the spot; an external one attaches to a preloaded resource or gets
 * a new one, with a client that runs it on arrival or through the document's deferred list.
 * Modules are entered in the document's module list, and the imports of a parsed module come back
 * through fetchModuleScript. The script flags carry the state from preparation to the later load
 * callbacks.
 */
#include "core/loader/ScriptElement.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Text.h"
#include "core/loader/CrossOriginAttribute.h"
#include "core/loader/ElementResourceClient.h"
#include "core/loader/MIMEType.h"
#include "core/loader/PreloadedResources.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/ScriptDownloadClients.h"
#include "core/loader/TextResource.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"
#include "platform/url/ResourceURL.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

// Nested preparations (a script that inserts a script); the outermost one
// runs the pending microtasks first. Engine thread only.
uint32_t prepareScriptDepth = 0;

// Counts by scope, so that every return path out of the preparation restores the depth.
struct PrepareDepthScope {
    PrepareDepthScope() { ++prepareScriptDepth; }
    ~PrepareDepthScope() { --prepareScriptDepth; }
};

// Trims ASCII white space and lower-cases.
std::string trimmedScriptAttribute(String* value)
{
    std::string text = value ? value->toUTF8String() : std::string();
    const char* space = " \t\n\f\r";
    size_t start = text.find_first_not_of(space);
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(space);
    return scriptTypeLowerASCII(text.substr(start, end - start + 1));
}

bool isNonEmptyScriptAttribute(String* value) { return value && value->length(); }

} // namespace

std::string scriptTypeLowerASCII(std::string text)
{
    for (char& c : text) {
        // Bytes outside A to Z stay as they are, so UTF-8 sequences survive and the locale plays
        // no part.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return text;
}

bool isSupportedJavaScriptMIMEType(const std::string& text)
{
    static const char* const accepted[] = {
        "text/javascript",
        "application/javascript",
        "application/x-javascript",
        "application/octet-stream",
        "application/ecmascript",
        "text/ecmascript",
        "text/plain",
        "text/html",
    };
    if (text.empty())
        return true;
    for (const char* prefix : accepted) {
        // This is a prefix test: "text/javascript1.5" passes through "text/javascript". A text
        // shorter than the prefix, such as "text/java", compares unequal and does not match.
        if (!text.compare(0, strlen(prefix), prefix))
            return true;
    }
    return false;
}

bool ScriptElement::isJavaScriptTypeText(String* type)
{
    // An empty type means JavaScript; otherwise the text without the white
    // space around it names one of the JavaScript types, in any case and
    // without parameters. Anything else (templates such as "text/html",
    // "text/plain" or a type with a NUL in it) is data, not script.
    if (!type || !type->length())
        return true;
    // A type made only of white space is not empty at the test above; it trims to an empty text,
    // matches no name and so counts as data.
    return isJavaScriptTypeEssence(trimmedScriptAttribute(type));
}

// The whole text must match, unlike the prefix test for response types: "text/javascript1.6" is
// refused here though a response of that type would be accepted.
bool ScriptElement::isJavaScriptTypeEssence(const std::string& lowerCaseText)
{
    static const char* const types[] = {
        "application/ecmascript",
        "application/javascript",
        "application/x-ecmascript",
        "application/x-javascript",
        "text/ecmascript",
        "text/javascript",
        "text/javascript1.0",
        "text/javascript1.1",
        "text/javascript1.2",
        "text/javascript1.3",
        "text/javascript1.4",
        "text/javascript1.5",
        "text/jscript",
        "text/livescript",
        "text/x-ecmascript",
        "text/x-javascript",
    };
    for (const char* name : types) {
        if (lowerCaseText == name)
            return true;
    }
    return false;
}

String* ScriptElement::childText() const
{
    StringBuilder text;
    for (Node* child = m_element->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Node::TextNode)
            text.appendString(static_cast<Text*>(child)->data());
    }
    return text.finalize();
}

bool ScriptElement::matchesEventAndFor() const
{
    if (isModuleScript())
        return true;
    String* event = m_element->getAttribute("event");
    String* forValue = m_element->getAttribute("for");
    // Unless both attributes are there and non-empty, they put no restriction on the script.
    if (!isNonEmptyScriptAttribute(event) || !isNonEmptyScriptAttribute(forValue))
        return true;
    std::string eventText = trimmedScriptAttribute(event);
    // For example, event=" OnLoad() " with for="Window" passes after trimming and lower-casing,
    // while event="onclick" keeps the script from running.
    if (eventText != "onload" && eventText != "onload()")
        return false;
    return trimmedScriptAttribute(forValue) == "window";
}

bool ScriptElement::prepareScript(bool parserCannotPause, bool parserInserted)
{
    if (hasScriptFlag(ParserOwned))
        return false;
    Document* document = m_element->ownerDocument();
    // Microtasks run before the steps look at the element, since they can change its attributes or
    // position. The depth is raised only afterwards, so a script prepared from such a microtask
    // still counts as outermost.
    if (!prepareScriptDepth && document && m_element->isConnected()) {
        if (WebView* view = document->executionContext()->webView())
            view->messageLoop()->runMicrotasks();
    }
    PrepareDepthScope depth;
    return prepareScriptSteps(parserCannotPause, parserInserted);
}

bool ScriptElement::prepareScriptSteps(bool parserCannotPause, bool parserInserted)
{
    // The refusals from here down to the nomodule test leave AlreadyStarted unset, so the element
    // can be prepared again once its type, attributes or place in the document have changed.
    if (hasScriptFlag(AlreadyStarted) || !m_element->isInRenderedDocument())
        return false;
    bool module = isModuleScript();
    if (!module && !isClassicScriptType())
        return false;
    if (!matchesEventAndFor())
        return false;
    if (!module && m_element->getAttribute("nomodule"))
        return false;
    Document* document = m_element->ownerDocument();

    if (String* src = scriptSourceText()) {
        // Set before the checks that follow: an empty source or a refusal by the content policy
        // uses the element up, and a later preparation returns at the first test.
        setScriptFlag(AlreadyStarted);
        if (!src->length())
            return false;
        ExecutionContext* context = document->executionContext();
        ResourceURL* url = ResourceURL::create(ExecutionContext::resolve(context, src));
        if (!context->contentSecurityPolicy()->allowNonceOrSource(
                ContentSecurityPolicy::ScriptSrc, m_element->getAttribute("nonce"), url))
            return false;
        if (module) {
            // The parser is never stopped for a module, which takes its turn in the deferred list
            // whatever async or defer say.
            fetchModuleScript(url, parserInserted, true);
            return false;
        }
        bool async = m_element->getAttribute("async");
        bool defer = m_element->getAttribute("defer");
        // If attaching fails, BlocksParser may have been changed already. That does no harm to the
        // fetch below: defer is false on this path, so the flag is decided anew.
        if (parserInserted && !async && !defer && attachToPreloadedScript(url, parserCannotPause))
            return true;
        if (!defer) {
            // Only a parser-inserted script without async, under a parser able to pause, blocks.
            // The value goes on to the download client, which resumes the parser when the load
            // ends.
            bool blocks = parserInserted && !parserCannotPause && !async;
            if (blocks)
                setScriptFlag(BlocksParser);
            else
                clearScriptFlag(BlocksParser);
        }
        fetchScript(url, async, defer, parserInserted, hasScriptFlag(BlocksParser), parserCannotPause);
        return !async && !defer;
    }

    // An element without children is left unstarted, so it can still run when text is added and it
    // is prepared again. With a child of any kind, it counts as started even if the text is empty.
    if (!m_element->firstChild())
        return false;
    String* text = childText();
    setScriptFlag(AlreadyStarted);
    if (!document->executionContext()->contentSecurityPolicy()->allowInline(
            ContentSecurityPolicy::ScriptSrc, text, m_element->getAttribute("nonce")))
        return false;
    if (module) {
        Window* window = document->window();
        ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
        Kestrone::ScriptRef* parsed = instance ? instance->initModule(text, String::emptyString) : nullptr;
        // A module that does not parse is finished here and never enters the document's module
        // list.
        if (!parsed) {
            setScriptFlag(ScriptDone);
            return false;
        }
        // The entry has no URL, and the module needs no load of its own, so it does not join the
        // deferred list; only its imports do.
        document->moduleScripts().append({ parsed, nullptr, m_element, parserInserted, false, false, false });
        // An inline module resolves its imports against the document's base URL, whereas an
        // external one uses its own URL.
        fetchModuleImports(parsed, document->executionContext()->baseURL()->urlString(), parserInserted);
        setScriptFlag(ScriptDone);
        // A module inserted after DOMContentLoaded whose imports are all
        // in runs from an idle callback: not inside the inserting script.
        if (!parserInserted && document->domContentLoadedFired())
            document->runModuleScriptsLater();
        return false;
    }
    runClassicScript(this, text, String::emptyString);
    setScriptFlag(ScriptDone);
    return false;
}

bool ScriptElement::attachToPreloadedScript(ResourceURL* url, bool parserCannotPause)
{
    Document* document = m_element->ownerDocument();
    PreloadedResources* preloaded = document->preloadedResources();
    TextResource* resource = preloaded ? preloaded->findScript(url->urlString()) : nullptr;
    if (!resource)
        return false;
    bool blocksParser = !parserCannotPause;
    if (blocksParser)
        setScriptFlag(BlocksParser);
    else
        clearScriptFlag(BlocksParser);
    // While the load is still under way, the script client is added before the element client, so
    // that the script runs ahead of the element's load event.
    if (resource->state() == Resource::Loading) {
        resource->addResourceClient(new ScriptDownloadClient(resource, this, blocksParser));
        resource->addResourceClient(new ElementResourceClient(resource, m_element, document, true));
        return true;
    }
    // A preload that ended in any other state is of no use; returning false makes the caller start
    // a normal fetch.
    if (resource->state() != Resource::Finished)
        return false;
    // Already here: the script runs from the loop, never inside the
    // parser's own call.
    WebView* view = document->executionContext()->webView();
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    // This client is not added to the resource, whose load is over. The idle callback calls it by
    // hand instead.
    auto* client = new ScriptDownloadClient(resource, this, blocksParser);
    // Without a loop, or when the idler cannot be added, the result is false and the script is
    // fetched anew.
    return loop && loop->addIdler(document->executionContext()->globalScope(), runPreloadedScript, resource, client);
}

// The two untyped arguments must keep the order given to addIdler, resource then client. The calls
// below repeat what a live load does: first the script, then the element's events.
void ScriptElement::runPreloadedScript(MessageLoopTask*, void* resourceArgument, void* clientArgument)
{
    auto* resource = static_cast<TextResource*>(resourceArgument);
    auto* client = static_cast<ScriptDownloadClient*>(clientArgument);
    Element* element = client->element();
    Document* document = element->ownerDocument();
    if (!document)
        return;
    client->didLoadFinished(resource);
    (new ElementResourceClient(resource, element, document, true))->didLoadFinished(resource);
}

void ScriptElement::fetchScript(ResourceURL* url, bool async, bool defer, bool parserInserted, bool blocksParser,
    bool parserCannotPause)
{
    Document* document = m_element->ownerDocument();
    String* charset = m_element->getAttribute("charset");
    TextResource* resource
        = document->resourceLoader()->createTextResource(url, charset ? charset->trim() : String::emptyString);
    // async wins over defer: with both attributes the script runs on arrival and stays out of the
    // deferred list.
    if (!defer || async) {
        resource->addResourceClient(new ScriptDownloadClient(resource, this, blocksParser));
    } else {
        auto* client = new DeferredScriptDownloadClient(resource, this, parserInserted);
        // The list entry fixes the script's place in the order, at preparation and not at arrival.
        // It and the clients are in place before the request starts, so that even a synchronous
        // load finds them.
        document->deferredScripts().append({ m_element, client });
        resource->addResourceClient(client);
    }
    // The element's load and error events follow right after the script ran.
    resource->addResourceClient(new ElementResourceClient(resource, m_element, document, true));

    auto* data = new RequestData();
    data->url = url;
    data->referrer = new ReferrerURL(*document->executionContext()->url());
    data->destination = DestinationScript;
    // A parser that cannot pause would otherwise go on past the script before its text was there.
    data->syncMode = parserCannotPause ? RequestSyncModeSynchronous : RequestSyncModeAsynchronous;
    applyCrossOriginAttribute(m_element, data);
    resource->request(data, true);
}

void ScriptElement::fetchModuleScript(ResourceURL* url, bool parserInserted, bool topLevel)
{
    Document* document = m_element->ownerDocument();
    // The entry is appended before the load starts, which also ends import cycles: if A imports B
    // and B imports A, the second request for A finds its entry and returns. A module imported
    // from two places is loaded once for the same reason.
    if (document->findModuleScript(url->urlString()))
        return;
    document->moduleScripts().append({ nullptr, url, m_element, parserInserted, false, topLevel, false });
    String* charset = m_element->getAttribute("charset");
    TextResource* resource
        = document->resourceLoader()->createTextResource(url, charset ? charset->trim() : String::emptyString);
    auto* client = new DeferredScriptDownloadClient(resource, this, parserInserted, true);
    document->deferredScripts().append({ m_element, client });
    resource->addResourceClient(client);

    auto* data = new RequestData();
    data->url = url;
    data->referrer = new ReferrerURL(*document->executionContext()->url());
    data->destination = DestinationScript;
    data->syncMode = RequestSyncModeAsynchronous;
    // Every module is asked for with CORS: one of another origin runs only
    // when that origin shares it. The crossorigin attribute (of the element
    // that asked first, for its imports too) only chooses the credentials:
    // to the page's own origin without it, to any with "use-credentials".
    applyCrossOriginAttribute(m_element, data);
    // Set after the attribute has been applied, so that CORS mode holds whatever that call chose.
    data->mode = RequestModeCors;
    resource->request(data, true);
}

void ScriptElement::fetchModuleImports(Kestrone::ScriptRef* module, String* base, bool parserInserted)
{
    Document* document = m_element->ownerDocument();
    ScriptBindingWindowInstance* instance = document->window() ? document->window()->bindingInstance() : nullptr;
    if (!instance)
        return;
    GCVector<String*> requests = instance->moduleRequests(module);
    String* directory = ResourceURL(base).baseURL();
    // Imports inherit parserInserted, so those of a parser-inserted module delay DOMContentLoaded
    // as it does. Passing false marks them as not being the element's own source.
    for (String* specifier : requests)
        fetchModuleScript(ResourceURL::create(ResourceURL::resolve(directory, specifier)), parserInserted, false);
}

} // namespace Quendril
