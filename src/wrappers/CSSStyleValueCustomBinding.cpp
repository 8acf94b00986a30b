// The typed-OM members the generator cannot write: the constructors of
// keyword and unit values (made for the running script's binding instance),
// their value setters (the native refuses an empty keyword or a number that
// is not finite and keeps the old value) and parseAll's array.
#include "binding/ScriptBindingInstance.h"
#include "core/css/om/CSSStyleValue.h"
#include "core/dom/CollectedArray.h"
#include "core/dom/ExecutionContext.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cmath>

namespace Quendril {

namespace {

ScriptBindingInstance* instanceOf(Kestrone::ExecutionStateRef* state)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    return context ? context->scriptBindingInstance() : nullptr;
}

} // namespace

ScriptWrappable* csskeywordvalueConstructorCustom(Kestrone::ExecutionStateRef* state, String* value)
{
    return new CSSKeywordValue(instanceOf(state), Bindings::executionContextOf(state), value);
}

void valueCSSKeywordValueSetterCustom(Kestrone::ExecutionStateRef* state, CSSKeywordValue* keyword, String* value)
{
    keyword->setValue(Bindings::executionContextOf(state), value);
}

ScriptWrappable* cssunitvalueConstructorCustom(Kestrone::ExecutionStateRef* state, double value, String* unit)
{
    if (!std::isfinite(value))
        Bindings::throwTypeError(state, "Failed to construct 'CSSUnitValue': The provided double value is non-finite");
    return new CSSUnitValue(instanceOf(state), Bindings::executionContextOf(state), value, unit);
}

void valueCSSUnitValueSetterCustom(Kestrone::ExecutionStateRef* state, CSSUnitValue* unitValue, double value)
{
    if (!std::isfinite(value)) {
        Bindings::throwTypeError(
            state, "Failed to set the 'value' property on 'CSSUnitValue': The provided double value is non-finite");
    }
    unitValue->setValue(Bindings::executionContextOf(state), value);
}

Kestrone::ValueRef* parseAllCSSStyleValueCustom(Kestrone::ExecutionStateRef* state, String* property, String* text)
{
    CollectedArray<CSSStyleValue*> values;
    CSSStyleValue::parseAll(property, text, values);
    GCVector<ScriptWrappable*> natives;
    for (size_t index = 0; index < values.size(); ++index)
        natives.append(values[index]);
    return Bindings::wrapperArray(state, natives.begin(), natives.size());
}

} // namespace Quendril
