// The binding instance of a window: its context runs the window's scripts
// on the web view's VM, its uncaught exceptions become trusted "error"
// events at the window, and its console is the view's. Its global object
// carries the 230 interface globals (each built on first read), the Window
// members, and answers names it lacks through the document's named items
// and "self".
#pragma once

#include "binding/KestroneBindingInstance.h"

namespace Quendril {

class Document;
class Window;

class ScriptBindingWindowInstance final : public KestroneBindingInstance {
public:
    ScriptBindingWindowInstance(Kestrone::VMInstanceRef*, Window*);

    Window* window() const { return m_window; }
    Document* document() const;

    void reportError(const ScriptErrorReport&) override;
    Console* console() override;
    MessageLoop* messageLoop() override;
    void installGlobals(Kestrone::ExecutionStateRef*) override;
    ExecutionContext* scriptExecutionContext() override;
    // From the document's module scripts, and its base URL.
    ModuleLookup findModule(String* url, Kestrone::ScriptRef** module) override;
    String* moduleBaseURL() override;
    // The element's wrapper and its document's.
    bool eventHandlerScope(Element*, Kestrone::ObjectRef** element, Kestrone::ObjectRef** document) override;
    void close() override;
    // False in the window of an image's document.
    bool canExecuteScripts() override;

private:
    Window* m_window;
    // Set while an error event is being dispatched: an error thrown by one of
    // its listeners is only logged, or a throwing listener would report
    // itself again without end.
    bool m_reportingError { false };
};

} // namespace Quendril
