// customElements.define, which reads the class's prototype callbacks and
// static members, getName and whenDefined.
#include "binding/KestroneBindingInstance.h"
#include "binding/Promise.h"
#include "binding/generated/ElementDefinitionOptionsBinding.h"
#include "core/dom/CustomElementName.h"
#include "core/dom/CustomElementRegistry.h"
#include "core/dom/DOMException.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

namespace {

// Marks a definition as running while script reads its members, also when
// that script throws.
class DefinitionReading {
public:
    explicit DefinitionReading(CustomElementRegistry* registry)
        : m_registry(registry)
    {
        registry->setElementDefinitionIsRunning(true);
    }
    ~DefinitionReading() { m_registry->setElementDefinitionIsRunning(false); }

private:
    CustomElementRegistry* m_registry;
};

} // namespace

// Checks the constructor and the name first, then reads the prototype, the
// four lifecycle callbacks in order and, when attributeChangedCallback is
// neither undefined nor null, the static observedAttributes (each name
// through ToString), then disabledFeatures and formAssociated; then defines,
// which upgrades the elements already made.
Kestrone::ValueRef* defineCustomElementRegistryCustom(Kestrone::ExecutionStateRef* state,
    CustomElementRegistry* registry, String* name, Kestrone::ValueRef* constructor, ElementDefinitionOptions options)
{
    if (!constructor->isConstructor())
        Bindings::throwTypeError(state, "constructor is not constructible");
    CustomElementDefinitionInit init;
    init.constructor = constructor;
    init.extends = options.extends;
    init.hasExtends = options.hasExtends;
    registry->validateDefinition(name, init);
    {
        DefinitionReading reading(registry);
        Kestrone::ObjectRef* constructorObject = constructor->asObject();
        Kestrone::ValueRef* prototype = constructorObject->get(state, Bindings::asciiString("prototype"));
        if (!prototype->isObject())
            Bindings::throwTypeError(state, "prototype is not Object");
        Kestrone::ObjectRef* prototypeObject = prototype->asObject();
        init.connectedCallback = prototypeObject->get(state, Bindings::asciiString("connectedCallback"));
        init.disconnectedCallback = prototypeObject->get(state, Bindings::asciiString("disconnectedCallback"));
        init.adoptedCallback = prototypeObject->get(state, Bindings::asciiString("adoptedCallback"));
        init.attributeChangedCallback = prototypeObject->get(state, Bindings::asciiString("attributeChangedCallback"));
        if (!init.attributeChangedCallback->isUndefinedOrNull()) {
            Kestrone::ValueRef* observed = constructorObject->get(state, Bindings::asciiString("observedAttributes"));
            if (!observed->isUndefined())
                init.observedAttributes = Bindings::stringSequence(state, observed);
        }
        // Disabled features are kept with the definition (attachShadow
        // refuses a disabled shadow) and logged; form association is read
        // and reported as unsupported.
        Kestrone::ValueRef* disabled = constructorObject->get(state, Bindings::asciiString("disabledFeatures"));
        if (!disabled->isUndefined()) {
            for (String* feature : Bindings::stringSequence(state, disabled)) {
                if (feature->equals("internals"))
                    init.disableInternals = true;
                else if (feature->equals("shadow"))
                    init.disableShadow = true;
            }
        }
        if (init.disableInternals)
            QUENDRIL_LOG_WARN("Unsupported 'disableInternals' property of CustomElementRegistry is unsupported");
        if (init.disableShadow)
            QUENDRIL_LOG_WARN("Unsupported 'disableShadow' property of CustomElementRegistry is unsupported");
        if (constructorObject->get(state, Bindings::asciiString("formAssociated"))->toBoolean(state)) {
            static const char* const formCallbacks[] = { "formAssociatedCallback", "formResetCallback",
                "formDisabledCallback", "formStateRestoreCallback" };
            for (const char* callback : formCallbacks) {
                if (!prototypeObject->get(state, Bindings::asciiString(callback))->isUndefinedOrNull())
                    QUENDRIL_LOG_WARN("Unsupported '%s' property of CustomElementRegistry is unsupported", callback);
            }
        }
    }
    registry->define(name, init);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* getNameCustomElementRegistryCustom(
    Kestrone::ExecutionStateRef*, CustomElementRegistry* registry, Kestrone::ValueRef* constructor)
{
    return Bindings::nullableStringResult(registry->getName(constructor));
}

// A promise resolved with the constructor once the name is defined: a new
// settled one when it already is, the same pending one while it is not, a
// rejected one (SyntaxError) for an invalid name.
Kestrone::ValueRef* whenDefinedCustomElementRegistryCustom(
    Kestrone::ExecutionStateRef* state, CustomElementRegistry* registry, String* name)
{
    if (!isValidCustomElementName(name)) {
        auto* promise = new Promise(KestroneBindingInstance::fromState(state));
        auto* exception = new DOMException(
            Bindings::executionContextOf(state), DOMException::SyntaxError, "Invalid custom element name");
        promise->reject(Bindings::exceptionValue(exception));
        return promise->promise();
    }
    if (Kestrone::ValueRef* constructor = registry->get(name)) {
        auto* promise = new Promise(KestroneBindingInstance::fromState(state));
        promise->resolve(constructor);
        return promise->promise();
    }
    if (Promise* pending = registry->pendingWhenDefined(name))
        return pending->promise();
    auto* promise = new Promise(KestroneBindingInstance::fromState(state));
    registry->addPendingWhenDefined(name, promise);
    return promise->promise();
}

} // namespace Quendril
