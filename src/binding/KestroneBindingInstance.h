// The binding instance over one JavaScript context: it runs scripts and
// script functions there, reports what they throw (to its window through
// reportError and to the platform log), installs the console and the host's
// JavaScript interfaces, and makes the script objects native code hands to
// scripts. Everything runs on the engine thread; script work runs inside
// the engine's evaluator so that no exception reaches native code. What
// depends on the window (the error event, the console of the view, the
// message loop for jobs) comes from the subclass.
#pragma once

#include "binding/ScriptBindingInstance.h"
#include "kestrone/Evaluator.h"
#include "platform/memory/GCVector.h"
#include "kestrone/ObjectRef.h"

#include <cstdint>

namespace Kestrone {
class ArrayBufferObjectRef;
class ContextRef;
class Float32ArrayObjectRef;
class Float64ArrayObjectRef;
class ScriptRef;
class Uint8ArrayObjectRef;
class Uint8ClampedArrayObjectRef;
class VMInstanceRef;
}

namespace Quendril {

class ClearingScriptRun;
class Console;
class ExecutionContext;
class MessageLoop;
struct InterfaceDescriptor;
struct InterfaceOperation;

// What an uncaught exception tells the page: the thrown value as text, the
// source and position of the innermost frame, and the value itself.
struct ScriptErrorReport {
    String* message { nullptr };
    String* filename { nullptr };
    int32_t lineno { 0 };
    int32_t colno { 0 };
    Kestrone::ValueRef* error { nullptr };
};

class KestroneBindingInstance : public ScriptBindingInstance {
public:
    explicit KestroneBindingInstance(Kestrone::VMInstanceRef*);

    Kestrone::ContextRef* context() const { return m_context; }
    Kestrone::VMInstanceRef* vm() const { return m_vm; }

    // Installs the globals (installGlobals) inside the evaluator; an
    // exception is dropped.
    void initialize();
    // The end of the context: its queued jobs are dropped and its device
    // plug-ins released.
    virtual void close();

    virtual void reportError(const ScriptErrorReport&) = 0;
    virtual bool canExecuteScripts() { return true; }
    // The console that console calls of this context print through.
    virtual Console* console() = 0;
    // The loop whose microtasks run this context's jobs; null runs none.
    virtual MessageLoop* messageLoop() = 0;
    // The base installs `console`.
    virtual void installGlobals(Kestrone::ExecutionStateRef*);

    // The instance of a context, through its global object's extra data (a
    // ScriptWrappable: the window, or the instance's own stand-in).
    static KestroneBindingInstance* fromContext(Kestrone::ContextRef*);
    static KestroneBindingInstance* fromState(Kestrone::ExecutionStateRef*);

    // Parses and runs a classic script. A syntax error logs "Script parse
    // error" and gives undefined (executed false); an uncaught exception is
    // reported and its value given back (executed true).
    Kestrone::ValueRef* evaluateString(String* source, String* sourceName, bool* executed = nullptr);
    // Parses a module without linking or running it. A syntax error logs
    // "Script parse error" and gives null, as does a context that may not
    // run scripts.
    Kestrone::ScriptRef* initModule(String* source, String* sourceName);
    // The import specifiers of a parsed module, in its order.
    GCVector<String*> moduleRequests(Kestrone::ScriptRef*);
    // Links and runs a parsed module that has not run yet; an uncaught
    // exception (also one of linking: an import that is missing) is
    // reported and gives false.
    bool executeModule(Kestrone::ScriptRef*);

    // The modules the engine's module hook may hand out: a module script is
    // found by its URL once some script element fetched it.
    enum class ModuleLookup {
        Unknown, // no script element asked for this URL
        Unavailable, // asked for, but not loaded, or its load or parse failed
        Found,
    };
    virtual ModuleLookup findModule(String* /* url */, Kestrone::ScriptRef** module)
    {
        *module = nullptr;
        return ModuleLookup::Unknown;
    }
    // The URL a specifier of a script without a source name (an inline
    // script) resolves against; null resolves nothing.
    virtual String* moduleBaseURL() { return nullptr; }

    // The values an iterable yields (the iteration protocol: its
    // Symbol.iterator, then next() until done); an exception goes through
    // the caller's sandbox.
    static GCVector<Kestrone::ValueRef*> collectIteratorValues(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
    // The same inside the evaluator: on an exception (ok false) the
    // exception is thrown again into the running script when rethrow is
    // set, and the vector is empty.
    GCVector<Kestrone::ValueRef*> iterateToVector(Kestrone::ValueRef*, bool rethrow, bool* ok = nullptr);
    // ToBoolean inside the evaluator; an exception gives false (ok false)
    // and is thrown again into the running script when rethrow is set.
    bool toBooleanOrThrow(Kestrone::ValueRef*, bool rethrow, bool* ok = nullptr);
    // Throws the string itself (not an Error) into the running script.
    [[noreturn]] static void throwString(Kestrone::ExecutionStateRef*, String*);
    // TypeError "Illegal constructor": the constructor of every interface
    // that scripts may not construct.
    [[noreturn]] static void throwIllegalConstructor(Kestrone::ExecutionStateRef*);
    // An accessor property whose getter and (optional) setter are new native
    // functions (strict, no constructor, empty name, lengths 0 and 1).
    static bool defineAccessorProperty(Kestrone::ExecutionStateRef*, Kestrone::ObjectRef*, Kestrone::StringRef* name,
        Kestrone::FunctionObjectRef::NativeFunctionPointer getter,
        Kestrone::FunctionObjectRef::NativeFunctionPointer setter, bool enumerable, bool configurable);
    // Defines a global (not writable, not enumerable, configurable) unless
    // the global object has an own property of that name; false when it
    // had one or the definition threw.
    bool defineGlobalIfAbsent(String* name, Kestrone::ValueRef*);

    // ToString inside the evaluator; the empty string (ok false) when it
    // throws.
    String* valueToString(Kestrone::ValueRef*, bool* ok = nullptr);
    // An error event through reportError, then the log lines. An exception
    // with a frame of a script whose errors are muted reaches the page as
    // "Script error." without its source, position or value (the log lines
    // keep them).
    void reportException(const Kestrone::Evaluator::EvaluatorResult&);
    // Marks the errors of the script of that source name (its URL) as muted:
    // a script the page may not read (a classic script of another origin
    // loaded without CORS, a file that a file page names), whose errors must
    // not tell the page what the script holds.
    void muteErrorsOfSource(String* sourceName);
    bool hasMutedErrors(const Kestrone::Evaluator::EvaluatorResult&) const;
    // "Uncaught %s", one "at" line per frame and an excerpt of the failing
    // line with a caret under the failure position.
    void loggingJSErrorInfo(const Kestrone::Evaluator::EvaluatorResult&);

    // Script objects for native code; null when the engine refused.
    Kestrone::ObjectRef* createObject();
    Kestrone::ArrayBufferObjectRef* createArrayBuffer(size_t byteLength);
    // Adopts memory from malloc: the buffer frees it with free.
    Kestrone::ArrayBufferObjectRef* createArrayBufferFromMemory(void* data, size_t byteLength);
    Kestrone::Uint8ArrayObjectRef* createUint8ArrayFromMemory(void* data, size_t byteLength);
    // Views without a buffer; the caller attaches one.
    Kestrone::Uint8ArrayObjectRef* createUint8Array();
    Kestrone::Uint8ClampedArrayObjectRef* createUint8ClampedArray();
    Kestrone::Float32ArrayObjectRef* createFloat32Array();
    Kestrone::Float64ArrayObjectRef* createFloat64Array();
    // JSON.parse: an exception is reported and gives undefined.
    Kestrone::ValueRef* parseJSON(String*);
    // JSON.parse: an exception gives null and is not reported.
    Kestrone::ValueRef* parseJSONQuietly(String*);
    // Milliseconds since the epoch of a date text; NaN when it does not parse.
    double parseDate(String*);

    // The host's interfaces: a global object of the interface's name (not
    // writable, not enumerable, configurable) holding one native function
    // per method with the same attributes; the function's extra data is the
    // handler. A global of that name that is not an object is left alone.
    void addJavaScriptInterface(String* objectName, String* methodName, ScriptWrappable* handler,
        Kestrone::FunctionObjectRef::NativeFunctionPointer);
    void removeJavaScriptInterfaceMethod(String* objectName, String* methodName);
    void removeJavaScriptInterface(String* objectName);

    // The objects an event-handler attribute of the element resolves names
    // on, innermost first (the element, its document); false for none.
    virtual bool eventHandlerScope(Element*, Kestrone::ObjectRef**, Kestrone::ObjectRef**) { return false; }

    // The execution context of the scripts of this instance; null without
    // a document.
    virtual ExecutionContext* scriptExecutionContext() { return nullptr; }

    // ---- Interface objects
    // The unforgeable members of an interface and its ancestors, in the
    // order every wrapper of the interface gets them as own properties:
    // their names as atoms and, for an attribute, its getter and setter
    // functions, made once per realm and shared by all wrappers of the realm
    // (an event's isTrusted costs a property definition, not two new
    // objects). An operation (null getter) gets a new function per wrapper.
    struct UnforgeableMember {
        Kestrone::ValueRef* name;
        Kestrone::AccessorPropertyDescriptor accessor;
        const InterfaceOperation* operation;
    };
    struct UnforgeableMembers {
        size_t count;
        UnforgeableMember members[1];
    };
    // One entry per interface number: the interface object, made once on
    // first use and never changed (wrappers and constructors read it), and
    // the current value of the window global of the same name.
    struct InterfaceObjectCacheEntry {
        Kestrone::FunctionObjectRef* interfaceObject { nullptr };
        Kestrone::ValueRef* globalValue { nullptr };
        // The interface object's "prototype" (fixed once it is built), read
        // on the first wrapper: every wrapper of the interface gets it.
        Kestrone::ValueRef* wrapperPrototype { nullptr };
        // Made on the first wrapper (see UnforgeableMembers).
        const UnforgeableMembers* unforgeableMembers { nullptr };
    };
    // The interface object of an interface number, built on first use; null
    // for a number without an interface or when building failed.
    Kestrone::FunctionObjectRef* interfaceObject(unsigned number);
    const InterfaceObjectCacheEntry& interfaceCacheEntry(unsigned number) const { return m_interfaceCache[number]; }
    // Defines the window globals (writable, configurable, not enumerable),
    // each building its interface object on first read.
    void installInterfaceGlobals(Kestrone::ExecutionStateRef*);
    // Defines the attributes and operations of a global interface (the
    // window) on an object: the global object.
    void defineGlobalMembers(Kestrone::ExecutionStateRef*, Kestrone::ObjectRef* target, unsigned number);

    // The DOM's operations.
    Kestrone::ObjectRef* createWrapper(ScriptWrappable* holder, WebInterface) override;
    ValueKind kindOfValue(Kestrone::ValueRef*) override;
    Kestrone::ValueRef* callFunction(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue,
        size_t argumentCount, Kestrone::ValueRef** arguments) override;
    Kestrone::ValueRef* callHandleEvent(Kestrone::ValueRef* object, Kestrone::ValueRef* argument) override;
    Kestrone::ValueRef* createScriptString(String*) override;
    Kestrone::ValueRef* compileEventHandler(Element* scope, String* source) override;
    Kestrone::ObjectRef* createError(int errorCode, String* message) override;
    Kestrone::ValueRef* valueOf(Kestrone::ObjectRef*) override;
    CallOutcome callFunctionHandingBackThrow(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue,
        size_t argumentCount, Kestrone::ValueRef** arguments) override;
    CallOutcome callAcceptNode(Kestrone::ValueRef* object, Kestrone::ValueRef* argument) override;
    // Constructs the class with new (its super() chain reaches the
    // HTMLElement constructor, which answers the element being upgraded).
    CallOutcome constructForUpgrade(Kestrone::ValueRef* constructor, Kestrone::ValueRef* object) override;
    Kestrone::ValueRef* createArray(Kestrone::ValueRef* const* values, size_t count) override;
    Kestrone::ValueRef* createNumberObject(
        const char* const* names, const double* values, size_t count) override;
    Kestrone::ValueRef* createFloat32ArrayOf(const float* values, size_t count) override;
    Kestrone::ValueRef* createFloat64ArrayOf(const double* values, size_t count) override;

private:
    // Reads a property inside the evaluator; a throw is logged only.
    Kestrone::ValueRef* readCallbackProperty(Kestrone::ValueRef* object, const char* name, bool& threw);
    // The outcome of an evaluation that called script: its result, or its
    // exception, reported.
    CallOutcome outcomeOf(Kestrone::Evaluator::EvaluatorResult&, const ClearingScriptRun&);
    CallOutcome call(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue, size_t argumentCount,
        Kestrone::ValueRef** arguments);

    static Kestrone::ValueRef* buildInterfaceObject(
        Kestrone::ExecutionStateRef*, KestroneBindingInstance*, const InterfaceDescriptor*);
    // The unforgeable members of an interface's wrappers, made on first use.
    static const UnforgeableMembers* unforgeableMembersOf(
        Kestrone::ExecutionStateRef*, KestroneBindingInstance*, const InterfaceDescriptor*);
    static Kestrone::ValueRef* createWrapperObject(
        Kestrone::ExecutionStateRef*, KestroneBindingInstance*, ScriptWrappable* holder, const InterfaceDescriptor*);

    Kestrone::VMInstanceRef* m_vm;
    Kestrone::ContextRef* m_context;
    InterfaceObjectCacheEntry m_interfaceCache[webInterfaceCount];
    // The records behind the window globals' accessors (collected memory
    // kept here so that the collector sees them).
    void* m_lazyGlobals { nullptr };
    GCVector<String*> m_mutedErrorSources;
};

} // namespace Quendril
