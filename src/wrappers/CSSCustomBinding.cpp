// CSS.supports in its two forms, asked of the running script's document.
#include "core/css/CSSNamespace.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* supportsCSS1Custom(Kestrone::ExecutionStateRef* state, String* property, String* value)
{
    return Kestrone::ValueRef::createBoolean(CSSNamespace::supports(Bindings::documentOf(state), property, value));
}

Kestrone::ValueRef* supportsCSS2Custom(Kestrone::ExecutionStateRef* state, String* conditionText)
{
    return Kestrone::ValueRef::createBoolean(CSSNamespace::supports(Bindings::documentOf(state), conditionText));
}

} // namespace Quendril
