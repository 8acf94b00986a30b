/*
 * Turns the end of a script load into execution. One client runs its script straight from the load
 * callback; the other marks itself loaded and drains the head of the document's deferred list, so
 * a script that arrives early waits for those before it. Classic scripts from both go through the
 * same response type test and then runClassicScript. Modules are parsed and recorded in the
 * document's module list here, not run, and their imports are requested. When a deferred load
 * ends, its client also checks whether DOMContentLoaded may start.
 */
#include "core/loader/ScriptDownloadClients.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/loader/ScriptElement.h"
#include "core/loader/MIMEType.h"
#include "core/loader/TextResource.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "kestrone/ScriptRef.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <string>

namespace Quendril {

namespace {

std::string lowerCaseScriptEssence(String* mimeType)
{
    // A null type gives an empty text, which the type test accepts, so a reply that names no type
    // still runs.
    std::string essence = mimeType ? MIMEType::parse(mimeType).essence()->toUTF8String() : std::string();
    for (char& c : essence) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return essence;
}

void runDownloadedScript(ScriptElement* element, TextResource* resource, const std::string& essence)
{
    if (!isSupportedJavaScriptMIMEType(essence))
        return;
    String* text = resource->text() ? resource->text() : String::emptyString;
    Document* document = element->scriptElement()->ownerDocument();
    // A script of another origin that its server did not share by CORS
    // runs, but its errors tell the page nothing of it.
    bool muted = !document || !resource->isCORSSameOrigin(document->executionContext());
    runClassicScript(element, text, resource->url()->urlString(), muted);
}

} // namespace

void runClassicScript(ScriptElement* script, String* source, String* sourceName, bool mutedErrors)
{
    Element* element = script->scriptElement();
    Document* document = element->ownerDocument();
    Window* window = document ? document->window() : nullptr;
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    if (!instance)
        return;
    // Muting comes before the evaluation, so that errors thrown while the source runs are covered
    // already.
    if (mutedErrors)
        instance->muteErrorsOfSource(sourceName);
    // Push and pop must stay paired around the evaluation: a script inserted by this one can run
    // inside it and push its own element.
    document->pushCurrentScript(element);
    instance->evaluateString(source, sourceName);
    document->popCurrentScript();
}

ScriptDownloadClient::ScriptDownloadClient(TextResource* resource, ScriptElement* script, bool blocksParser)
    : m_resource(resource)
    , m_script(script)
    , m_element(script->scriptElement())
    , m_blocksParser(blocksParser)
{
}

void ScriptDownloadClient::didLoadFinished(Resource*)
{
    runDownloadedScript(m_script, m_resource, lowerCaseScriptEssence(m_resource->mimeType()));
    end();
}

void ScriptDownloadClient::didLoadFailed(Resource*) { end(); }

void ScriptDownloadClient::end()
{
    // Success and failure both end here. A blocking script that failed must still resume the
    // parser, which would otherwise go on waiting for it.
    m_script->setScriptFlag(ScriptElement::ScriptDone);
    if (m_blocksParser) {
        if (Document* document = m_element->ownerDocument())
            document->resumeParserLater();
    }
}

DeferredScriptDownloadClient::DeferredScriptDownloadClient(
    TextResource* resource, ScriptElement* script, bool parserInserted, bool isModule)
    : m_resource(resource)
    , m_script(script)
    , m_element(script->scriptElement())
    , m_mimeType(String::emptyString)
    , m_parserInserted(parserInserted)
    , m_isModule(isModule)
{
}

void DeferredScriptDownloadClient::runLoadedScripts(Document* document)
{
    GCVector<Document::DeferredScript>& scripts = document->deferredScripts();
    // The list is read afresh in each round because a running script can change it. With A, B and
    // C queued, B arriving first runs nothing; when A arrives, A and B run and the loop stops at
    // C.
    while (!scripts.isEmpty() && scripts[0].client->m_loaded) {
        DeferredScriptDownloadClient* first = scripts[0].client;
        // Off the list before it runs: a script that the running one
        // inserts with defer joins behind the others.
        scripts.removeAt(0);
        first->runScript();
    }
}

void DeferredScriptDownloadClient::runScript()
{
    if (!m_isModule) {
        runDownloadedScript(m_script, m_resource, m_mimeType->toUTF8String());
        return;
    }
    Document* document = m_element->ownerDocument();
    String* url = m_resource->url()->urlString();
    Document::ModuleScript* entry = document->findModuleScript(url);
    if (!entry)
        return;
    Window* window = document->window();
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    Kestrone::ScriptRef* module = nullptr;
    if (instance && isSupportedJavaScriptMIMEType(m_mimeType->toUTF8String())) {
        String* text = m_resource->text() ? m_resource->text() : String::emptyString;
        module = instance->initModule(text, url);
        // A module of another origin came through a CORS check; what is
        // still not the page's to read (the files a file page names) runs
        // with its errors muted, as a classic script would.
        if (module && !m_resource->isCORSSameOrigin(document->executionContext()))
            instance->muteErrorsOfSource(url);
    }
    // The entry may move while the imports are appended.
    entry->module = module;
    // A missing binding instance, an unsupported response type and a failed parse all leave the
    // module null, and all count as failure.
    entry->failed = !module;
    bool parserInserted = entry->parserInserted;
    if (module)
        m_script->fetchModuleImports(module, url, parserInserted);
}

void DeferredScriptDownloadClient::didLoadFinished(Resource*)
{
    m_loaded = true;
    m_succeeded = true;
    // Stored before the list is drained: if an earlier entry is still loading, runScript reads the
    // type later, from that entry's callback.
    m_mimeType = String::fromUTF8(lowerCaseScriptEssence(m_resource->mimeType()));
    runLoadedScripts(m_element->ownerDocument());
    // This marks the end of the load; the script itself may still be waiting behind an earlier
    // entry.
    m_script->setScriptFlag(ScriptElement::ScriptDone);
    notifyDocumentIfDone();
}

void DeferredScriptDownloadClient::didLoadFailed(Resource*)
{
    m_loaded = true;
    m_script->setScriptFlag(ScriptElement::ScriptDone);
    Document* document = m_element->ownerDocument();
    // A failure reported after a successful finish leaves the list alone: the entry has run
    // already or keeps its place.
    if (!m_succeeded) {
        GCVector<Document::DeferredScript>& scripts = document->deferredScripts();
        for (uint64_t i = 0; i < scripts.size(); ++i) {
            if (scripts[i].client == this) {
                scripts.removeAt(i);
                break;
            }
        }
        if (m_isModule) {
            if (Document::ModuleScript* entry = document->findModuleScript(m_resource->url()->urlString()))
                entry->failed = true;
        }
        // The scripts behind this one that have loaded already run now: no
        // later arrival may be left to start them.
        runLoadedScripts(document);
    }
    notifyDocumentIfDone();
}

void DeferredScriptDownloadClient::notifyDocumentIfDone()
{
    Document* document = m_element->ownerDocument();
    if (document->builder())
        return;
    // Imports carry the parserInserted value of the module that asked for them and join the list
    // before this check, so they hold the event back too. Deferred scripts that were not
    // parser-inserted do not.
    for (const Document::DeferredScript& entry : document->deferredScripts()) {
        if (entry.client->m_parserInserted)
            return;
    }
    document->notifyDomContentLoaded();
}

} // namespace Quendril
