/*
 * Keeps the custom element definitions of one context and runs their constructors and callbacks on
 * elements. define checks and stores a definition, settles the promise waiting for its name and
 * upgrades the matching elements of the document; other trees come in through tryToUpgradeSubtree.
 * Callbacks are not called on the spot: each goes on its element's reaction queue, and the element
 * on the queue of the current CustomElementReactionScope or, without one, on a backup queue
 * emptied by a microtask. invokeReactions drains those queues, and an upgrade runs the constructor
 * on the element's existing script object.
 */
#include "core/dom/CustomElementRegistry.h"

#include "binding/Promise.h"
#include "binding/ScriptBindingInstance.h"
#include "core/dom/CustomElementName.h"
#include "core/dom/CustomElementReactionScope.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Namespaces.h"
#include "core/page/BrowsingContext.h"
#include "core/page/GlobalScope.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    bool isCallbackValue(Kestrone::ValueRef* value) { return value && !value->isUndefined() && !value->isNull(); }

    // Clears the running flag on every way out of define.
    struct DefinitionRunning {
        explicit DefinitionRunning(bool& flag)
            : flag(flag)
        {
            flag = true;
        }
        ~DefinitionRunning() { flag = false; }
        bool& flag;
    };

} // namespace

// ---- Definitions ------------------------------------------------------------------------------

CustomElementDefinition::CustomElementDefinition(
    CustomElementRegistry* registry, String* localName, const CustomElementDefinitionInit& init)
    : m_registry(registry)
    , m_name(nullptr, htmlNamespaceURI(), localName)
    , m_constructor(init.constructor)
    , m_connectedCallback(init.connectedCallback)
    , m_disconnectedCallback(init.disconnectedCallback)
    , m_adoptedCallback(init.adoptedCallback)
    , m_attributeChangedCallback(init.attributeChangedCallback)
    , m_disableInternals(init.disableInternals)
    , m_disableShadow(init.disableShadow)
{
    // Observed names matter only to a definition that can hear of them.
    if (isCallbackValue(m_attributeChangedCallback)) {
        // Kept as atoms because observesAttribute and upgradeReaction compare names by pointer;
        // null entries are left out.
        for (String* name : init.observedAttributes) {
            if (name)
                m_observedAttributes.append(AtomicString::createAtomicString(name));
        }
    }
}

// Null means the definition does not want this reaction, whether the member was absent, undefined
// or null, and enqueueCallbackReaction then queues nothing. Both upgrade types lead to the
// constructor.
Kestrone::ValueRef* CustomElementDefinition::callbackFor(CustomElementReactionType type) const
{
    Kestrone::ValueRef* callback = nullptr;
    switch (type) {
    case CustomElementReactionType::Upgrade:
    case CustomElementReactionType::UpgradeWithoutConnected:
        callback = m_constructor;
        break;
    case CustomElementReactionType::Connected:
        callback = m_connectedCallback;
        break;
    case CustomElementReactionType::Disconnected:
        callback = m_disconnectedCallback;
        break;
    case CustomElementReactionType::Adopted:
        callback = m_adoptedCallback;
        break;
    case CustomElementReactionType::AttributeChanged:
        callback = m_attributeChangedCallback;
        break;
    }
    return isCallbackValue(callback) ? callback : nullptr;
}

bool CustomElementDefinition::observesAttribute(String* localName) const
{
    String* atom = AtomicString::createAtomicString(localName);
    for (String* name : m_observedAttributes) {
        if (name == atom)
            return true;
    }
    return false;
}

// ---- Registry -------------------------------------------------------------------------------------

CustomElementRegistry::CustomElementRegistry(ExecutionContext* context)
    : m_context(context)
{
}

ScriptBindingInstance* CustomElementRegistry::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

// Throws at the first rule broken and stores nothing, so a refused define leaves the definitions
// as they were.
void CustomElementRegistry::validateDefinition(String* name, const CustomElementDefinitionInit& init)
{
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!init.constructor || !instance
        || instance->kindOfValue(init.constructor) != ScriptBindingInstance::ValueKind::Callable)
        throw new DOMException(m_context, DOMException::ScriptTypeError, "constructor is not constructible");
    if (!name || !isValidCustomElementName(name))
        throw new DOMException(m_context, DOMException::SyntaxError, "Invalid custom element name");
    String* localName = AtomicString::createAtomicString(name);
    if (findDefinitionByName(localName))
        throw new DOMException(m_context, DOMException::NotSupportedError, "Same name already exists");
    if (findDefinitionByConstructor(init.constructor))
        throw new DOMException(m_context, DOMException::NotSupportedError, "Same constructor already exists");
    if (init.hasExtends && init.extends) {
        if (isValidCustomElementName(init.extends))
            throw new DOMException(m_context, DOMException::NotSupportedError, "option extends has valid custom element name");
        Document* document = m_context ? m_context->document() : nullptr;
        // Making an element is the test of whether the name is known: an unknown one comes out as
        // an unknown HTML element. Without a document there is no probe, and the name is refused
        // as well.
        Element* probe = document ? document->createElement(init.extends) : nullptr;
        if (!probe || probe->isHTMLUnknownElement())
            throw new DOMException(m_context, DOMException::NotSupportedError, "option extends has unknown name");
    }
    if (m_elementDefinitionIsRunning)
        throw new DOMException(m_context, DOMException::NotSupportedError, "element definition is already running");
}

void CustomElementRegistry::define(String* name, const CustomElementDefinitionInit& init)
{
    validateDefinition(name, init);
    String* localName = AtomicString::createAtomicString(name);
    CustomElementDefinition* definition;
    {
        DefinitionRunning running(m_elementDefinitionIsRunning);
        definition = new CustomElementDefinition(this, localName, init);
    }
    if (init.hasExtends)
        QUENDRIL_LOG_WARN("Unsupported 'extends' property of CustomElementRegistry is unsupported");
    // Stored before the promise and the elements are dealt with, so a lookup by name or
    // constructor succeeds from here on.
    m_definitions.append(definition);

    // A whenDefined promise for the name settles with the constructor.
    for (size_t i = 0; i < m_pendingNames.size(); ++i) {
        if (m_pendingNames[i]->equals(localName)) {
            Promise* promise = m_pendingPromises[i];
            m_pendingNames.removeAt(i);
            m_pendingPromises.removeAt(i);
            promise->resolve(init.constructor);
            break;
        }
    }

    // The elements already made for the name, in tree order.
    Document* document = m_context ? m_context->document() : nullptr;
    if (!document)
        return;
    // upgradeElement only queues the constructor, so no constructor reshapes the tree during the
    // walk.
    for (Node* node = document; node; node = node->traverseNext(document)) {
        if (!node->isElement())
            continue;
        auto* element = static_cast<Element*>(node);
        if (!element->customElementDefinition() && element->tagQName() == definition->name())
            upgradeElement(element, definition, true, CustomElementReactionType::Upgrade);
    }
}

String* CustomElementRegistry::getName(Kestrone::ValueRef* constructor) const
{
    CustomElementDefinition* definition = findDefinitionByConstructor(constructor);
    return definition ? definition->name().localName() : nullptr;
}

Promise* CustomElementRegistry::pendingWhenDefined(String* name) const
{
    for (size_t i = 0; i < m_pendingNames.size(); ++i) {
        if (m_pendingNames[i]->equals(name))
            return m_pendingPromises[i];
    }
    return nullptr;
}

// Add a name only after pendingWhenDefined returned null for it: define settles the first entry it
// finds and stops. A name and its promise have to keep the same index in both lists.
void CustomElementRegistry::addPendingWhenDefined(String* name, Promise* promise)
{
    m_pendingNames.append(name);
    m_pendingPromises.append(promise);
}

// Hands out the element being upgraded, once. The first request with the definition on top of the
// stack gets the element and leaves null in its place; the next gets null with already set to
// true. With an empty stack or another definition on top, the result is null with already false.
Element* CustomElementRegistry::takeElementUnderConstruction(CustomElementDefinition* definition, bool& already)
{
    already = false;
    if (m_constructionStack.isEmpty() || m_constructionDefinitions.last() != definition)
        return nullptr;
    Element* element = m_constructionStack.last();
    already = !element;
    m_constructionStack.last() = nullptr;
    return element;
}

Kestrone::ValueRef* CustomElementRegistry::get(String* name) const
{
    CustomElementDefinition* definition = name ? findDefinitionByName(AtomicString::createAtomicString(name)) : nullptr;
    return definition ? definition->constructor() : nullptr;
}

CustomElementDefinition* CustomElementRegistry::findDefinitionByName(String* localName) const
{
    String* atom = AtomicString::createAtomicString(localName);
    for (CustomElementDefinition* definition : m_definitions) {
        if (definition->name().localName() == atom)
            return definition;
    }
    return nullptr;
}

CustomElementDefinition* CustomElementRegistry::findDefinitionByConstructor(Kestrone::ValueRef* constructor) const
{
    for (CustomElementDefinition* definition : m_definitions) {
        if (definition->constructor() == constructor)
            return definition;
    }
    return nullptr;
}

// Covers root and everything below it. An element that has a definition or lies outside the HTML
// namespace is passed over, so a second call on the same tree does not upgrade it twice.
void CustomElementRegistry::tryToUpgradeSubtree(Node* root, CustomElementReactionType type)
{
    if (m_definitions.isEmpty())
        return;
    for (Node* node = root; node; node = node->traverseNext(root)) {
        if (!node->isElement())
            continue;
        auto* element = static_cast<Element*>(node);
        if (element->customElementDefinition() || !element->namespaceURI()
            || element->namespaceURI() != htmlNamespaceURI())
            continue;
        if (CustomElementDefinition* definition = findDefinitionByName(element->localName()))
            upgradeElement(element, definition, true, type);
    }
}

void CustomElementRegistry::upgradeElement(
    Element* element, CustomElementDefinition* definition, bool enqueue, CustomElementReactionType type)
{
    // The script object exists before the element changes, so that the
    // constructor runs on the object scripts already hold.
    if (scriptBindingInstance())
        element->scriptObject();
    // Attaching comes before queueing because enqueueCallbackReaction reads the definition from
    // the element. With enqueue false the definition is attached but no constructor call is
    // queued.
    if (!element->attachCustomElementDefinition(definition))
        return;
    element->setNeedsStyleRecalc(16);
    if (enqueue)
        enqueueCallbackReaction(element, type);
}

// The reaction keeps the pointer to arguments, not a copy, so the array must outlive this call and
// stay visible to the collector until the reaction runs; an array on the caller's stack will not
// do. A reaction without a callback in the definition is dropped.
void CustomElementRegistry::enqueueCallbackReaction(
    Element* element, CustomElementReactionType type, Kestrone::ValueRef** arguments, uint32_t count)
{
    CustomElementDefinition* definition = element->customElementDefinition();
    GCVector<CustomElementReaction>* queue = element->customElementReactionQueue();
    if (!definition || !queue || !definition->callbackFor(type))
        return;
    queue->append({ type, arguments, count });
    definition->registry()->enqueueElement(element);
}

void CustomElementRegistry::enqueueElement(Element* element)
{
    // An open scope runs the reactions when its script call ends; the backup queue is for changes
    // made outside any such call.
    if (CustomElementReactionScope* scope = CustomElementReactionScope::current()) {
        scope->enqueueElement(element);
        return;
    }
    m_backupElementQueue.append(element);
    if (m_backupQueueScheduled)
        return;
    Window* window = m_context ? m_context->globalScope() : nullptr;
    BrowsingContext* context = window ? window->browsingContext() : nullptr;
    WebView* view = context ? context->webView() : nullptr;
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    if (!loop)
        return;
    m_backupQueueScheduled = true;
    loop->queueMicrotask(
        window->globalScope(),
        [](uint64_t, void* registry) { static_cast<CustomElementRegistry*>(registry)->processBackupQueue(); }, this);
}

void CustomElementRegistry::processBackupQueue()
{
    invokeReactions(m_backupElementQueue);
    // Cleared only after the drain: an element added to the backup queue meanwhile is picked up by
    // the loop still running and needs no microtask of its own.
    m_backupQueueScheduled = false;
}

void CustomElementRegistry::invokeReactions(GCVector<Element*>& elementQueue)
{
    // Taken from the front one at a time, since callbacks may append to this queue while it is
    // worked off. An element may be queued more than once: the first visit empties its reaction
    // queue and a later one finds nothing left.
    while (!elementQueue.isEmpty()) {
        Element* element = elementQueue[0];
        elementQueue.removeAt(0);
        GCVector<CustomElementReaction>* queue = element->customElementReactionQueue();
        CustomElementDefinition* definition = element->customElementDefinition();
        if (!queue || !definition)
            continue;
        while (!queue->isEmpty()) {
            // Copied and removed before it runs, so that a callback which opens a nested scope and
            // drains the same element does not run it again, and so that an append cannot move the
            // entry in use.
            CustomElementReaction reaction = (*queue)[0];
            queue->removeAt(0);
            // Elements in one queue may belong to different registries, so the call goes to the
            // one that holds the element's definition.
            definition->registry()->invokeReaction(element, reaction);
        }
    }
    elementQueue.clear();
}

void CustomElementRegistry::invokeReaction(Element* element, const CustomElementReaction& reaction)
{
    CustomElementDefinition* definition = element->customElementDefinition();
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!definition || !instance)
        return;
    if (reaction.type == CustomElementReactionType::Upgrade
        || reaction.type == CustomElementReactionType::UpgradeWithoutConnected) {
        upgradeReaction(element, definition, reaction.type);
        return;
    }
    Kestrone::ValueRef* callback = definition->callbackFor(reaction.type);
    if (!callback || instance->kindOfValue(callback) != ScriptBindingInstance::ValueKind::Callable)
        return;
    Kestrone::ValueRef* self = instance->valueOf(element->scriptObject());
    // An exception is reported by the binding and goes no further.
    instance->callFunctionHandingBackThrow(callback, self, reaction.argumentCount, reaction.arguments);
}

// The attribute and connected reactions are only queued here. invokeReactions has already taken
// the upgrade reaction off, so its loop comes to them when the constructor has returned.
void CustomElementRegistry::upgradeReaction(
    Element* element, CustomElementDefinition* definition, CustomElementReactionType type)
{
    ScriptBindingInstance* instance = scriptBindingInstance();
    // The attributes already there reach attributeChangedCallback first,
    // in the order the definition observes them.
    if (definition->callbackFor(CustomElementReactionType::AttributeChanged)) {
        // The outer loop is over the observed names, so with "b", "a" observed the value of b is
        // queued first even if the element lists a first.
        for (String* name : definition->observedAttributes()) {
            for (size_t i = 0; i < element->attributeCount(); ++i) {
                const QualifiedName& attribute = element->attributeAt(i).name();
                if (attribute.localName() != name)
                    continue;
                // The four arguments are name, old value, new value and namespace; the old value
                // is null because the callback has not heard of the attribute before. GC_MALLOC
                // memory is scanned, which keeps the values reachable while the reaction waits.
                auto** arguments = static_cast<Kestrone::ValueRef**>(GC_MALLOC(4 * sizeof(Kestrone::ValueRef*)));
                arguments[0] = instance->createScriptString(name);
                arguments[1] = Kestrone::ValueRef::createNull();
                arguments[2] = instance->createScriptString(element->attributeAt(i).value);
                arguments[3] = attribute.namespaceURI() ? instance->createScriptString(attribute.namespaceURI())
                                                        : Kestrone::ValueRef::createNull();
                enqueueCallbackReaction(element, CustomElementReactionType::AttributeChanged, arguments, 4);
                break;
            }
        }
    }
    // UpgradeWithoutConnected skips this step, but its attribute reactions above are queued all
    // the same.
    if (type == CustomElementReactionType::Upgrade && element->isConnected())
        enqueueCallbackReaction(element, CustomElementReactionType::Connected);
    // The constructor runs on the element's own script object.
    Kestrone::ValueRef* self = instance->valueOf(element->scriptObject());
    // The two stacks grow and shrink together. An upgrade that runs inside this constructor puts
    // its own pair on top, so takeElementUnderConstruction sees the innermost one, and removing
    // that pair brings the outer one back.
    m_constructionStack.append(element);
    m_constructionDefinitions.append(definition);
    instance->constructForUpgrade(definition->constructor(), self);
    m_constructionStack.removeAt(m_constructionStack.size() - 1);
    m_constructionDefinitions.removeAt(m_constructionDefinitions.size() - 1);
}

} // namespace Quendril
