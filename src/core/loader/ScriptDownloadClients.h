// The resource clients that run external classic scripts: one runs its
// script as soon as the text has arrived (blocking, async and
// script-inserted scripts), the other runs deferred scripts in the order
// they were prepared, each once it and every one before it have loaded.
// The second also carries module scripts: in their turn they are parsed
// into the document's module list and their imports asked for; the
// document runs them when the list is done.
#pragma once

#include "core/loader/Resource.h"

namespace Quendril {

class Document;
class Element;
class ScriptElement;
class String;
class TextResource;

// Runs a classic script of the element's document with the element as the
// current script; errors are reported by the binding instance, muted ones
// (a script the document may not read) as "Script error.".
void runClassicScript(ScriptElement*, String* source, String* sourceName, bool mutedErrors = false);

class ScriptDownloadClient final : public ResourceClient {
public:
    ScriptDownloadClient(TextResource*, ScriptElement*, bool blocksParser);

    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource*) override;

    Element* element() const { return m_element; }

private:
    void end();

    TextResource* m_resource;
    ScriptElement* m_script;
    // The element itself (the script points inside it): keeps it alive.
    Element* m_element;
    bool m_blocksParser;
};

class DeferredScriptDownloadClient final : public ResourceClient {
public:
    DeferredScriptDownloadClient(TextResource*, ScriptElement*, bool parserInserted, bool isModule = false);

    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource*) override;

    bool loaded() const { return m_loaded; }
    bool parserInserted() const { return m_parserInserted; }

private:
    // Runs (or parses, for a module) the entries at the head of the list
    // that have loaded, in order.
    static void runLoadedScripts(Document*);
    void runScript();
    // Starts DOMContentLoaded when the parser is gone and no deferred script
    // the parser inserted is left.
    void notifyDocumentIfDone();

    TextResource* m_resource;
    ScriptElement* m_script;
    Element* m_element;
    String* m_mimeType;
    bool m_loaded { false };
    bool m_succeeded { false };
    bool m_parserInserted;
    bool m_isModule;
};

} // namespace Quendril
