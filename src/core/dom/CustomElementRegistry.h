// The custom element definitions of one window and the machinery that runs
// their lifecycle callbacks. A definition names an element class by its
// constructor, the callbacks read from its prototype and the attributes it
// observes. Defining a name upgrades the elements of that name already in
// the document, in tree order; the element factory and insertion upgrade
// the ones made later.
//
// Callbacks never run inside the DOM operation that queued them: each
// element has a queue of reactions, and the element goes on the element
// queue of the current reaction scope (run when the outermost [CEReactions]
// call returns) or, outside every scope, on the registry's backup queue,
// which a microtask drains.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/QualifiedName.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class CustomElementRegistry;
class Document;
class Element;
class ExecutionContext;
class Node;
class Promise;
class String;

enum class CustomElementReactionType : uint8_t {
    Upgrade = 0,
    UpgradeWithoutConnected = 1,
    Connected = 2,
    Disconnected = 3,
    Adopted = 4,
    AttributeChanged = 5,
};

// What define is given: the constructor and the values the binding read
// from it and its prototype (callbacks may be any value; only callable ones
// are called).
struct CustomElementDefinitionInit {
    Kestrone::ValueRef* constructor { nullptr };
    Kestrone::ValueRef* connectedCallback { nullptr };
    Kestrone::ValueRef* disconnectedCallback { nullptr };
    Kestrone::ValueRef* adoptedCallback { nullptr };
    Kestrone::ValueRef* attributeChangedCallback { nullptr };
    GCVector<String*> observedAttributes;
    // extends as given (only checked, then logged as unsupported).
    String* extends { nullptr };
    bool hasExtends { false };
    // The features disabledFeatures names: "internals" (kept, no effect)
    // and "shadow" (attachShadow refuses the elements).
    bool disableInternals { false };
    bool disableShadow { false };
};

class CustomElementDefinition final : public Collected {
public:
    CustomElementDefinition(CustomElementRegistry*, String* localName, const CustomElementDefinitionInit&);

    CustomElementRegistry* registry() const { return m_registry; }
    const QualifiedName& name() const { return m_name; }
    Kestrone::ValueRef* constructor() const { return m_constructor; }
    // The callback a reaction of the type calls (the constructor for the
    // upgrades); null when the definition has none.
    Kestrone::ValueRef* callbackFor(CustomElementReactionType) const;
    bool observesAttribute(String* localName) const;
    const GCVector<String*>& observedAttributes() const { return m_observedAttributes; }
    bool disableInternals() const { return m_disableInternals; }
    bool disableShadow() const { return m_disableShadow; }

private:
    CustomElementRegistry* m_registry;
    QualifiedName m_name;
    Kestrone::ValueRef* m_constructor;
    Kestrone::ValueRef* m_connectedCallback;
    Kestrone::ValueRef* m_disconnectedCallback;
    Kestrone::ValueRef* m_adoptedCallback;
    Kestrone::ValueRef* m_attributeChangedCallback;
    GCVector<String*> m_observedAttributes;
    bool m_disableInternals;
    bool m_disableShadow;
};

// One queued reaction: its type and, for adopted and attribute changed, its
// arguments.
struct CustomElementReaction {
    CustomElementReactionType type;
    Kestrone::ValueRef** arguments;
    uint32_t argumentCount;
};

class CustomElementRegistry final : public ScriptWrappable {
public:
    explicit CustomElementRegistry(ExecutionContext*);

    QUENDRIL_WRAPPER_OF(CustomElementRegistry)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Checks in order (a thrown DOMException, leaving the registry as it
    // was): a constructor that cannot be called (TypeError), an invalid name
    // (SyntaxError), a name or constructor already defined, a bad extends,
    // a define already running (NotSupportedError each). Then upgrades the
    // document's elements of that name in tree order.
    void define(String* name, const CustomElementDefinitionInit&);
    // The checks of define that come before the definition's members are
    // read from script (everything but the prototype and its callbacks).
    void validateDefinition(String* name, const CustomElementDefinitionInit&);
    // Set while the binding reads a definition's members: a define from
    // inside fails.
    void setElementDefinitionIsRunning(bool running) { m_elementDefinitionIsRunning = running; }
    // The name of the definition whose constructor is the value, or null.
    String* getName(Kestrone::ValueRef* constructor) const;
    // The promise whenDefined hands out for a name not defined yet (the
    // same one until define resolves it with the constructor), or null.
    Promise* pendingWhenDefined(String* name) const;
    void addPendingWhenDefined(String* name, Promise*);
    // The element an upgrade of the definition is constructing, taken once
    // by the HTMLElement constructor that the definition's class reaches
    // through super(); null when no upgrade of it runs. already is set when
    // one runs and its element was taken before.
    Element* takeElementUnderConstruction(CustomElementDefinition*, bool& already);
    // The constructor defined for the name, or null.
    Kestrone::ValueRef* get(String* name) const;
    CustomElementDefinition* findDefinitionByName(String* localName) const;
    CustomElementDefinition* findDefinitionByConstructor(Kestrone::ValueRef*) const;
    // Upgrades root and its descendants, in tree order, that are undefined
    // custom elements of a defined name.
    void upgrade(Node* root) { tryToUpgradeSubtree(root, CustomElementReactionType::Upgrade); }
    void tryToUpgradeSubtree(Node* root, CustomElementReactionType);
    // Attaches the definition to an undefined custom element (same object)
    // and, when asked, queues its upgrade reaction.
    void upgradeElement(Element*, CustomElementDefinition*, bool enqueue, CustomElementReactionType);

    // Queues a reaction for an element with a definition; nothing when the
    // definition has no callback for the type.
    static void enqueueCallbackReaction(
        Element*, CustomElementReactionType, Kestrone::ValueRef** arguments = nullptr, uint32_t count = 0);
    // Runs the reactions of the elements in the queue, in order, emptying it
    // (reactions queued meanwhile run in the same pass).
    static void invokeReactions(GCVector<Element*>& elementQueue);
    // The backup queue's microtask body (public so that a document without a
    // view can be drained).
    void processBackupQueue();

private:
    void enqueueElement(Element*);
    void invokeReaction(Element*, const CustomElementReaction&);
    void upgradeReaction(Element*, CustomElementDefinition*, CustomElementReactionType);

    ExecutionContext* m_context;
    bool m_elementDefinitionIsRunning { false };
    bool m_backupQueueScheduled { false };
    GCVector<CustomElementDefinition*> m_definitions;
    GCVector<Element*> m_backupElementQueue;
    GCVector<Element*> m_constructionStack;
    GCVector<CustomElementDefinition*> m_constructionDefinitions;
    GCVector<String*> m_pendingNames;
    GCVector<Promise*> m_pendingPromises;
};

} // namespace Quendril
