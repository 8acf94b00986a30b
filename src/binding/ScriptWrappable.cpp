#include "binding/ScriptWrappable.h"

#include "binding/ScriptBindingInstance.h"
#include "kestrone/ObjectRef.h"
#include "platform/logging/Assertions.h"

namespace Quendril {

Kestrone::ObjectRef* ScriptWrappable::createScriptObject()
{
    // An object of a document without a script context (a window not yet
    // given its bindings) cannot have a wrapper.
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!instance)
        return nullptr;
    initScriptWrappable(instance, this);
    return storedScriptObject();
}

ScriptWrapperRecord* ScriptWrappable::makeWrapperRecord()
{
    // Only a class that keeps its own value in the word gets here, and it
    // makes its own record.
    RELEASE_ASSERT_NOT_REACHED();
}

void ScriptWrappable::initWrapper(
    ScriptBindingInstance* instance, ScriptWrappable* holder, WebInterface interface)
{
    Kestrone::ObjectRef* wrapper = instance->createWrapper(holder, interface);
    // A failed creation leaves the word as it was (the exception stays in
    // the binding instance); the next use tries again.
    if (!wrapper)
        return;
    setScriptObject(wrapper);
    postInitScriptWrappable(instance);
}

ScriptWrappable* nativeObjectFromObject(Kestrone::ObjectRef* object)
{
    return object ? static_cast<ScriptWrappable*>(object->extraData()) : nullptr;
}

} // namespace Quendril
