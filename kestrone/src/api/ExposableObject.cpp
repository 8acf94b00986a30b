/*
 * Lets an embedder back an object's properties with callbacks. String and index keys are offered
 * to the callbacks first, and what they do not handle falls through to ordinary object behaviour;
 * symbol keys go straight to the ordinary path. Enumeration reports the callback's entries before
 * the object's ordinary ones. The constructors also record a tag per class, read from the object's
 * first word.
 */
#include "api/ExposableObject.h"

#include "api/HandleConversion.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ObjectStructure.h"

#include <gc.h>

namespace Kestrone {

template<typename T>
GCManagedVector<T>::GCManagedVector(size_t size)
    : m_data(nullptr)
    , m_size(size)
{
    // A vector of size zero keeps a null pointer and allocates nothing.
    if (!size)
        return;
    m_data = static_cast<T*>(GC_MALLOC(size * sizeof(T)));
    KESTRONE_RELEASE_ASSERT(m_data);
    for (size_t i = 0; i < size; i++)
        new (&m_data[i]) T();
}

// Element destructors are not run. Resetting the fields leaves an empty vector, and a second call
// is harmless because GC_FREE ignores null.
template<typename T>
void GCManagedVector<T>::release()
{
    GC_FREE(m_data);
    m_data = nullptr;
    m_size = 0;
}

// The member bodies live in this source file, so another element type needs its own instantiation
// here to link.
template class GCManagedVector<ExposableObjectEnumerationCallbackResult>;

const void* ExposableObject::s_classTag = nullptr;
const void* ExposableObject::s_inheritedNamesFirstClassTag = nullptr;

ExposableObject::ExposableObject(ExecutionState& state, ExposableObjectGetOwnPropertyCallback getOwnProperty,
    ExposableObjectDefineOwnPropertyCallback defineOwnProperty, ExposableObjectEnumerationCallback enumeration,
    ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty)
    : Object(state)
    , m_getOwnProperty(getOwnProperty)
    , m_defineOwnProperty(defineOwnProperty)
    , m_enumeration(enumeration)
    , m_deleteOwnProperty(deleteOwnProperty)
{
    // The first word is the vtable pointer. During this constructor it is ExposableObject's own,
    // even when a derived object is being built, so each construction stores the same tag. It
    // stays null until the first one.
    s_classTag = *reinterpret_cast<const void* const*>(this);
}

InheritedNamesFirstExposableObject::InheritedNamesFirstExposableObject(ExecutionState& state,
    ExposableObjectGetOwnPropertyCallback getOwnProperty, ExposableObjectDefineOwnPropertyCallback defineOwnProperty,
    ExposableObjectEnumerationCallback enumeration, ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty)
    : ExposableObject(state, getOwnProperty, defineOwnProperty, enumeration, deleteOwnProperty)
{
    // By now the vtable pointer has moved on to this class, which gives a tag distinct from the
    // base's.
    s_inheritedNamesFirstClassTag = *reinterpret_cast<const void* const*>(this);
}

// The key as the callbacks see it: an index as its small integer, a string
// name as its string.
static ValueRef* callbackKey(const ObjectPropertyName& name)
{
    // Symbols have no form here, so callers must deal with them beforehand.
    if (name.isIndex())
        return ValueRef::createInt32(static_cast<int32_t>(name.index()));
    return toValueRef(Value(name.string()));
}

ObjectGetResult ExposableObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (name.isSymbol())
        return Object::getOwnProperty(state, name);
    ExposableObjectGetOwnPropertyCallbackResult result
        = m_getOwnProperty(toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(this), callbackKey(name));
    // A null value handle means the callback does not know the name; a property whose value is
    // undefined needs the undefined handle instead.
    if (!result.value)
        return Object::getOwnProperty(state, name);
    return ObjectGetResult::dataProperty(
        toValue(result.value), result.isWritable, result.isEnumerable, result.isConfigurable);
}

bool ExposableObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    // Accessors and descriptors without a value skip the callback, which receives only key and
    // value, not the attributes. The order matters: the value is read only once it is known to be
    // present. A false answer leads to the ordinary definition below.
    if (!name.isSymbol() && descriptor.isDataDescriptor() && descriptor.isValuePresent()
        && m_defineOwnProperty(toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(this), callbackKey(name),
            toValueRef(descriptor.value())))
        return true;
    return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
}

bool ExposableObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (name.isSymbol())
        return Object::deleteOwnProperty(state, name);
    ValueRef* key = callbackKey(name);
    // The get callback decides who owns the name, so the delete callback sees only names it
    // reports, and its answer is final.
    if (!m_getOwnProperty(toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(this), key).value)
        return Object::deleteOwnProperty(state, name);
    return m_deleteOwnProperty(toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(this), key);
}

void ExposableObject::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    ExposableObjectEnumerationCallbackResultVector entries
        = m_enumeration(toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(this));
    bool goOn = true;
    for (size_t i = 0; goOn && i < entries.size(); i++) {
        const ExposableObjectEnumerationCallbackResult& entry = entries[i];
        // An entry that is writable and enumerable but not configurable gives isInline | writable
        // | enumerable.
        uintptr_t bits = StructureAttributes::isInline | (entry.isWritable ? StructureAttributes::writable : 0)
            | (entry.isEnumerable ? StructureAttributes::enumerable : 0)
            | (entry.isConfigurable ? StructureAttributes::configurable : 0);
        ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, toValue(entry.key));
        // A false answer ends the whole enumeration, including the ordinary properties after the
        // loop.
        goOn = callback(state, this, name, StructureAttributes(bits), data);
    }
    // Freed at once on both outcomes, as the ordinary enumeration no longer needs the entries.
    entries.release();
    if (goOn)
        Object::enumeration(state, callback, data, skipSymbolKeys);
}

} // namespace Kestrone
