/*
 * Resolves names inside a `with` statement as properties of the bound object. Reading a name first
 * repeats the visibility test of hasBinding and then fetches the value, while writing and deleting
 * go straight to the object without that test. Nothing found is kept between steps, because a
 * getter run by one step can change the object before the next.
 */
#include "runtime/ObjectEnvironmentRecord.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

BindingLookupResult ObjectEnvironmentRecord::hasBinding(ExecutionState& state, const AtomicString& name)
{
    BindingLookupResult missing { this, BindingLookupResult::notFoundIndex, false };
    // Asked first, so a name the object lacks ends here and no unscopables getter runs for it.
    if (!m_bindingObject->hasProperty(state, ObjectPropertyName(name)).hasProperty())
        return missing;
    Value unscopables = m_bindingObject->get(state, ObjectPropertyName(state.context()->vmInstance()->unscopablesSymbol()))
                            .value(state, Value(m_bindingObject));
    // An unscopables value that is not an object hides nothing. With `{ x: true }` there, x is
    // reported missing although the object has it.
    if (unscopables.isObject()
        && static_cast<Object*>(unscopables.asPointerValue())->get(state, ObjectPropertyName(name)).value(state, unscopables).toBoolean())
        return missing;
    // The same constant stands for every name found, so the value has to be fetched by name, not
    // by position.
    return { this, BindingLookupResult::objectPropertyIndex, false };
}

void ObjectEnvironmentRecord::setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value)
{
    m_bindingObject->setThrowsExceptionWhenStrictMode(state, ObjectPropertyName(name), value, Value(m_bindingObject));
}

BindingValueResult ObjectEnvironmentRecord::getBindingValue(ExecutionState& state, const AtomicString& name)
{
    if (!hasBinding(state, name).isFound())
        return { false, Value() };
    // The property may have gone meanwhile (a Symbol.unscopables getter can
    // delete it): strict code then meets a ReferenceError, sloppy code undefined.
    if (!m_bindingObject->hasProperty(state, ObjectPropertyName(name)).hasProperty()) {
        if (state.inStrictMode())
            ErrorObject::throwBuiltinError(
                state, ErrorCode::ReferenceError, name.string(), false, String::emptyString(), "%s is not defined");
        return { true, Value() };
    }
    return { true, m_bindingObject->get(state, ObjectPropertyName(name)).value(state, Value(m_bindingObject)) };
}

bool ObjectEnvironmentRecord::deleteBinding(ExecutionState& state, const AtomicString& name)
{
    return m_bindingObject->deleteOwnProperty(state, ObjectPropertyName(name));
}

} // namespace Kestrone
