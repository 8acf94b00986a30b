// Base of every native object a script can see. One tagged word leads to the
// object's JavaScript wrapper: while bit 0 is set the word minus one is the
// holder (the native object the wrapper's extra data will point to) and no
// wrapper exists yet; the first scriptObject() call makes the wrapper and
// stores it untagged. Wrappers are never replaced, so constructing a native
// object costs no script work and most objects never get a wrapper.
//
// The virtual table starts with one brand check per web interface, in
// interface-number order (generated from WebInterfaces.txt); a class answers
// true for its own interface and every interface it derives from.
#pragma once

#include "binding/WebInterfaceIds.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Kestrone {
class ObjectRef;
class ValueRef;
}

namespace Quendril {

class ScriptBindingInstance;
class Serializable;
class Transferable;

class ScriptWrappable : public Collected {
public:
#include "binding/WebInterfaceBrandChecks.h"

    virtual ~ScriptWrappable() = default;

    // Creates the wrapper in the instance's context with its extra data set
    // to holder (generated bindings implement it; see initWrapper).
    virtual void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable* holder) = 0;
    // Runs once the wrapper exists (only the window needs it).
    virtual void postInitScriptWrappable(ScriptBindingInstance*) { }
    // The binding instance whose context owns this object's wrapper.
    virtual ScriptBindingInstance* scriptBindingInstance() = 0;
    // The holder is the object itself whatever the tagged word says.
    virtual bool isOwnHolder() const { return false; }
    virtual bool isAttributeEventFunction() const { return false; }
    virtual bool isSerializable() const { return false; }
    virtual bool isTransferable() const { return false; }
    virtual Serializable* asSerializable() { return nullptr; }
    virtual Transferable* asTransferable() { return nullptr; }
    virtual bool isJavaScriptNativeHandler() const { return false; }

    // The wrapper, created on first use.
    Kestrone::ObjectRef* scriptObject()
    {
        if (m_object & 1)
            return createScriptObject();
        return reinterpret_cast<Kestrone::ObjectRef*>(m_object);
    }
    bool hasScriptObject() const { return !(m_object & 1); }
    // The holder given at construction while no wrapper exists, else null.
    ScriptWrappable* holder() const
    {
        return (m_object & 1) ? reinterpret_cast<ScriptWrappable*>(m_object - 1) : nullptr;
    }

    // The brand check of interface `number` (false for numbers out of range).
    bool implementsInterface(unsigned number) const;
    bool implementsInterface(WebInterface interface) const
    {
        return implementsInterface(static_cast<unsigned>(interface));
    }
    // The interface's name, null for a number that names no interface.
    static const char* interfaceName(unsigned number);
    // False for interfaces without instances and numbers without a name.
    static bool interfaceHasNativeClass(unsigned number);

protected:
    explicit ScriptWrappable(ScriptWrappable* holder)
        : m_object(reinterpret_cast<uintptr_t>(holder) | 1)
    {
    }

    // What initScriptWrappable does for a class whose wrapper is a plain
    // object with the prototype of `interface`: asks the binding instance for
    // it, stores it, then runs postInitScriptWrappable.
    void initWrapper(ScriptBindingInstance*, ScriptWrappable* holder, WebInterface interface);
    // Stores a wrapper made elsewhere (the window stores its global object).
    void setScriptObject(Kestrone::ObjectRef* object)
    {
        m_object = reinterpret_cast<uintptr_t>(object);
    }

private:
    Kestrone::ObjectRef* createScriptObject();

    uintptr_t m_object;
};

// The native object behind a script value: the extra data of an object
// (every extra data the engine sets is a ScriptWrappable: wrappers' holders,
// windows, promises, host-interface handlers), null for other values and
// for objects without extra data.
ScriptWrappable* nativeObjectFromValue(Kestrone::ValueRef*);
ScriptWrappable* nativeObjectFromObject(Kestrone::ObjectRef*);

// Declares the brand checks and wrapper creation of a class whose interface
// is Interface: use it in the class body next to the checks of the ancestors.
#define QUENDRIL_WRAPPER_OF(Interface)                                                             \
    bool is##Interface() const override { return true; }                                           \
    void initScriptWrappable(ScriptBindingInstance* instance, ScriptWrappable* holder) override    \
    {                                                                                              \
        initWrapper(instance, holder, WebInterface::Interface);                                    \
    }

} // namespace Quendril
