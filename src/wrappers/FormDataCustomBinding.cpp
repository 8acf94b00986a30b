// The FormData constructor and getAll.
#include "core/fetch/FormData.h"
#include "kestrone/ObjectRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// Only the empty form is made here: a form element argument waits for the
// form elements' bindings, so every other value is refused as a wrong
// argument.
ScriptWrappable* formdataConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* form)
{
    if (!form->isUndefined())
        Bindings::throwIllegalInvocation(state);
    return new FormData(Bindings::executionContextOf(state));
}

Kestrone::ValueRef* getAllFormDataCustom(Kestrone::ExecutionStateRef* state, FormData* data, String* name)
{
    GCVector<String*> values;
    for (String* value : data->getAll(name))
        values.append(value);
    Kestrone::ArrayObjectRef* array = Kestrone::ArrayObjectRef::create(state);
    for (uint32_t i = 0; i < values.size(); ++i)
        array->set(state, Kestrone::ValueRef::createUint32(i), Bindings::stringResult(values[i]));
    return array;
}

} // namespace Quendril
