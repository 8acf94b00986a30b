// What the HTML and the SVG script elements share: the decision whether,
// when and how a classic script runs. Inline scripts run at once; a
// parser-inserted external script without async or defer stops the parser
// until it has loaded and run; async and script-inserted external scripts
// run when their text arrives; deferred scripts run in the order they were
// prepared, before DOMContentLoaded, through the document's one deferred
// list. Module scripts (inline or external, HTML only) are deferred: they
// and their imports load through the deferred list, and the document runs
// them when the list is done. A blocking script the scan of the page text
// already requested uses that load instead of a second one.
//
// The element classes derive from their element base and from this class,
// which keeps a pointer to the element itself: the download clients hold
// that pointer too, so that the collector, which sees only pointers to the
// start of a block, keeps the element.
#pragma once

#include <cstdint>
#include <string>

namespace Kestrone {
class ScriptRef;
}

namespace Quendril {

class Element;
class ResourceURL;
class String;
struct MessageLoopTask;

class ScriptElement {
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

    Element* scriptElement() const { return m_element; }
    bool hasScriptFlag(Flag flag) const { return m_scriptFlags & flag; }
    void setScriptFlag(Flag flag) { m_scriptFlags |= flag; }
    void clearScriptFlag(Flag flag) { m_scriptFlags &= static_cast<uint8_t>(~flag); }
    // A clone takes over whether the script started and ran.
    void copyScriptStateTo(ScriptElement* clone) const
    {
        clone->m_scriptFlags |= m_scriptFlags & (AlreadyStarted | ScriptDone);
    }

    // True when the caller (the parser) must stop until this script has
    // run. parserCannotPause: the parser was made by document.open or runs
    // inside document.write; parserInserted: the parser's hand-over.
    bool prepareScript(bool parserCannotPause, bool parserInserted);

    // The concatenated data of the direct Text children.
    String* childText() const;

    // The script's source URL text (src, or href / xlink:href), null for an
    // inline script.
    virtual String* scriptSourceText() const = 0;
    // The type tests of the element's attributes.
    virtual bool isModuleScript() const = 0;
    virtual bool isClassicScriptType() const = 0;
    // event and for, when both are given, must name the window's onload.
    bool matchesEventAndFor() const;

    // Asks for a module by URL unless the document has it already; topLevel
    // marks the element's own source, the others are imports.
    void fetchModuleScript(ResourceURL*, bool parserInserted, bool topLevel);
    // Asks for the imports of a parsed module, resolved against base.
    void fetchModuleImports(Kestrone::ScriptRef*, String* base, bool parserInserted);

protected:
    explicit ScriptElement(Element* element)
        : m_element(element)
    {
    }
    ~ScriptElement() = default;

    // Whether a type attribute's value names JavaScript.
    static bool isJavaScriptTypeText(String* type);
    // Whether a lower-cased type text, white space trimmed, is one of the
    // JavaScript types.
    static bool isJavaScriptTypeEssence(const std::string& lowerCaseText);

private:
    void fetchScript(ResourceURL*, bool async, bool defer, bool parserInserted, bool blocksParser,
        bool parserCannotPause);
    bool prepareScriptSteps(bool parserCannotPause, bool parserInserted);
    // A parser-inserted blocking script whose URL the scan of the page text
    // already requested attaches to that load (or runs from the loop when
    // it has ended); false when there is none to use.
    bool attachToPreloadedScript(ResourceURL*, bool parserCannotPause);
    static void runPreloadedScript(MessageLoopTask*, void* resource, void* client);

    Element* m_element;
    uint8_t m_scriptFlags { 0 };
};

// The accepted script MIME types: empty, or starting with one of the
// JavaScript types, "application/octet-stream", "text/plain" or
// "text/html" (byte-wise, lower case).
bool isSupportedJavaScriptMIMEType(const std::string& lowerCaseText);

// ASCII lower case.
std::string scriptTypeLowerASCII(std::string text);

} // namespace Quendril
