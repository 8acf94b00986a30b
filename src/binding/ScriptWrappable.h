// Base of every native object a script can see. One word leads to the
// object's JavaScript wrapper: null until the first scriptObject() call makes
// the wrapper, then the wrapper itself. A subclass may instead hang a record
// of its own on the word (tagged with bit 0, which the collector counts as a
// reference to the record); the record's first member then holds the wrapper,
// so a node keeps its wrapper with its other rarely set members and pays no
// word of its own for it. Wrappers are never replaced, so constructing a
// native object costs no script work and most objects never get a wrapper.
// While an object has neither wrapper nor record, a subclass may keep a
// value of its own in the word (tagged with 3, also counted as a reference):
// the wrapper's creation then asks the subclass for a record to hold both.
//
// The virtual table starts with one brand check per web interface, in
// interface-number order (generated from WebInterfaces.txt); a class answers
// true for its own interface and every interface it derives from.
#pragma once

#include "binding/WebInterfaceIds.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Kestrone {
class ObjectRef;
}

namespace Quendril {

class ScriptBindingInstance;
class Serializable;
class Transferable;

// The record a subclass keeps in the wrapper word; it starts with the
// wrapper's slot.
struct ScriptWrapperRecord : Collected {
    Kestrone::ObjectRef* scriptObject { nullptr };
};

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
    virtual bool isAttributeEventFunction() const { return false; }
    virtual bool isSerializable() const { return false; }
    virtual bool isTransferable() const { return false; }
    virtual Serializable* asSerializable() { return nullptr; }
    virtual Transferable* asTransferable() { return nullptr; }
    virtual bool isJavaScriptNativeHandler() const { return false; }

    // The wrapper, created on first use.
    Kestrone::ObjectRef* scriptObject()
    {
        if (Kestrone::ObjectRef* object = storedScriptObject())
            return object;
        return createScriptObject();
    }
    bool hasScriptObject() const { return storedScriptObject(); }
    // The object itself while no wrapper exists (the native object the
    // wrapper's extra data will point to), else null.
    ScriptWrappable* holder() const
    {
        return hasScriptObject() ? nullptr : const_cast<ScriptWrappable*>(this);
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
    ScriptWrappable()
        : m_word(0)
    {
    }

    // What initScriptWrappable does for a class whose wrapper is a plain
    // object with the prototype of `interface`: asks the binding instance for
    // it, stores it, then runs postInitScriptWrappable.
    void initWrapper(ScriptBindingInstance*, ScriptWrappable* holder, WebInterface interface);
    // Stores a wrapper made elsewhere (the window stores its global object).
    void setScriptObject(Kestrone::ObjectRef* object)
    {
        if ((m_word & ownValueTag) == ownValueTag)
            setWrapperRecord(makeWrapperRecord());
        if (ScriptWrapperRecord* record = wrapperRecord())
            record->scriptObject = object;
        else
            m_word = reinterpret_cast<uintptr_t>(object);
    }
    // The record that takes over the word when a wrapper is stored while
    // the word holds the subclass's own value: only a subclass that keeps
    // one (setOwnValue) is asked, and moves its value into the record.
    virtual ScriptWrapperRecord* makeWrapperRecord();

    // The subclass's record, null while it has none.
    ScriptWrapperRecord* wrapperRecord() const
    {
        return (m_word & ownValueTag) == 1 ? reinterpret_cast<ScriptWrapperRecord*>(m_word - 1)
                                           : nullptr;
    }
    // The subclass's own value (a collected block's address), null while the
    // word holds a wrapper or a record or nothing.
    void* ownValue() const
    {
        return (m_word & ownValueTag) == ownValueTag ? reinterpret_cast<void*>(m_word - ownValueTag)
                                                     : nullptr;
    }
    // Keeps value in the word: only while the object has neither wrapper
    // nor record. Null empties the word.
    void setOwnValue(void* value)
    {
        m_word = value ? reinterpret_cast<uintptr_t>(value) | ownValueTag : 0;
    }
    // The word as it stands, for a subclass's decoding in one read.
    uintptr_t wrapperWord() const { return m_word; }
    static constexpr uintptr_t ownValueTag = 3;
    // Hangs record on the word in place of the wrapper or the record held
    // so far; the wrapper moves into it.
    void setWrapperRecord(ScriptWrapperRecord* record)
    {
        record->scriptObject = storedScriptObject();
        m_word = reinterpret_cast<uintptr_t>(record) | 1;
    }

private:
    Kestrone::ObjectRef* storedScriptObject() const
    {
        if (m_word & 1) {
            return (m_word & ownValueTag) == 1
                ? reinterpret_cast<ScriptWrapperRecord*>(m_word - 1)->scriptObject
                : nullptr;
        }
        return reinterpret_cast<Kestrone::ObjectRef*>(m_word);
    }
    Kestrone::ObjectRef* createScriptObject();

    // Null, the wrapper, a subclass's record plus one, or a subclass's own
    // value plus three.
    uintptr_t m_word;
};

// The native object behind a script value: the extra data of an object
// (every extra data the engine sets is a ScriptWrappable: wrappers' holders,
// windows, promises, host-interface handlers), null for other values and
// for objects without extra data.
inline ScriptWrappable* nativeObjectFromValue(Kestrone::ValueRef* value)
{
    return value ? static_cast<ScriptWrappable*>(value->objectExtraData()) : nullptr;
}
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
