// URL's constructor (the base, when given, converted before the URL; text
// that makes no valid URL is refused) and its static blob-URL members.
#include "core/fileapi/Blob.h"
#include "core/url/URL.h"
#include "platform/url/ResourceURL.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* urlConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* url,
    Kestrone::ValueRef* base)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    URL* result;
    if (base->isUndefined()) {
        result = new URL(context, Bindings::toNativeString(state, url));
    } else {
        String* baseText = Bindings::toNativeString(state, base);
        result = new URL(context, Bindings::toNativeString(state, url), baseText);
    }
    if (!result->resourceURL() || !result->resourceURL()->isValid())
        Bindings::throwTypeError(state, "Invalid URL");
    return result;
}

// Only a Blob (or File) matches; anything else, or nothing, matches no form.
Kestrone::ValueRef* createObjectURLURLCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* blob)
{
    if (!Bindings::hasBrand(blob, &ScriptWrappable::isBlob))
        Bindings::throwNoMatchingOverload(state, "", "URL");
    auto* native = static_cast<Blob*>(nativeObjectFromValue(blob));
    return Bindings::stringResult(URL::createObjectURL(Bindings::executionContextOf(state), native));
}

Kestrone::ValueRef* revokeObjectURLURLCustom(Kestrone::ExecutionStateRef* state, String* url)
{
    URL::revokeObjectURL(Bindings::executionContextOf(state), url);
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
