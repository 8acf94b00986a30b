// The script element: decides whether, when and how its classic script
// runs. Inline scripts run at once; a parser-inserted external script
// without async or defer stops the parser until it has loaded and run;
// async and script-inserted external scripts run when their text arrives;
// deferred scripts run in the order they were prepared, before
// DOMContentLoaded. Module scripts (inline or external) are deferred: they
// and their imports load through the deferred list, and the document runs
// them when the list is done (those of the parser before
// DOMContentLoaded).
// A blocking script the scan of the page text already requested uses that
// load instead of a second one.
#pragma once

#include "core/html/HTMLElement.h"

#include <cstdint>

namespace Kestrone {
class ScriptRef;
}

namespace Quendril {

class ResourceURL;
struct MessageLoopTask;

class HTMLScriptElement final : public HTMLElement {
public:
    enum Flag : uint8_t {
        // Preparation got past the point of no return.
        AlreadyStarted = 1,
        // Made by the parser: every preparation returns at once until the
        // parser hands the script over.
        ParserOwned = 2,
        // Ran, was skipped for its response type, or its load ended.
        ScriptDone = 4,
        // The parser waits for this script.
        BlocksParser = 8,
        // A module script fired its load or error event.
        LoadEventFired = 16,
    };

    HTMLScriptElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLScriptElement)

    bool hasScriptFlag(Flag flag) const { return m_scriptFlags & flag; }
    void setScriptFlag(Flag flag) { m_scriptFlags |= flag; }
    void clearScriptFlag(Flag flag) { m_scriptFlags &= static_cast<uint8_t>(~flag); }

    // True when the caller (the parser) must stop until this script has
    // run. parserCannotPause: the parser was made by document.open or runs
    // inside document.write; parserInserted: the parser's hand-over.
    bool prepareScript(bool parserCannotPause, bool parserInserted);

    // The concatenated data of the direct Text children.
    String* childText() const;

    // The type tests of the type, language, event, for and nomodule
    // attributes.
    bool isModuleScript() const;
    bool isClassicScriptType() const;
    bool matchesEventAndFor() const;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void didConnect() override;
    void childInserted(Node* parent, Node* child) override;
    void childTextChanged(String* oldData, String* newData) override;
    Node* cloneNodeShallow() const override;

    // Asks for a module by URL unless the document has it already; topLevel
    // marks the element's own source, the others are imports.
    void fetchModuleScript(ResourceURL*, bool parserInserted, bool topLevel);
    // Asks for the imports of a parsed module, resolved against base.
    void fetchModuleImports(Kestrone::ScriptRef*, String* base, bool parserInserted);

private:
    void fetchScript(ResourceURL*, bool async, bool defer, bool parserInserted, bool blocksParser,
        bool parserCannotPause);
    bool prepareScriptSteps(bool parserCannotPause, bool parserInserted);
    // A parser-inserted blocking script whose URL the scan of the page text
    // already requested attaches to that load (or runs from the loop when
    // it has ended); false when there is none to use.
    bool attachToPreloadedScript(ResourceURL*, bool parserCannotPause);
    static void runPreloadedScript(MessageLoopTask*, void* resource, void* element);

    uint8_t m_scriptFlags { 0 };
};

// The accepted script MIME types: empty, or starting with one of the
// JavaScript types, "application/octet-stream", "text/plain" or
// "text/html" (byte-wise, lower case).
bool isSupportedJavaScriptMIMEType(const std::string& lowerCaseText);

} // namespace Quendril
