// new DOMParser() for the document of the calling script's window, its
// parseFromString over the checked type, and DOMImplementation.hasFeature.
#include "binding/generated/SupportedTypeBinding.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/Document.h"
#include "core/html/DOMParser.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// The parser is tied to the calling script's document; without one the result is null and no
// parser is created.
ScriptWrappable* domparserConstructorCustom(Kestrone::ExecutionStateRef* state)
{
    Document* document = Bindings::documentOf(state);
    return document ? new DOMParser(document) : nullptr;
}

Kestrone::ValueRef* parseFromStringDOMParserCustom(
    Kestrone::ExecutionStateRef*, DOMParser* parser, String* source, SupportedType type)
{
    // Indexed by the numeric value of the enumeration, so the entries must stay in the order of
    // SupportedType, and a new type needs an entry here. Value 1 selects "text/html".
    static const char* const types[] = { "", "text/html", "text/xml", "application/xml", "application/xhtml+xml",
        "image/svg+xml" };
    return Bindings::wrapperResult(parser->parseFromString(source, String::fromASCII(types[static_cast<int>(type)])));
}

// Answers true for every call, looking at neither the object nor any feature name.
Kestrone::ValueRef* hasFeatureDOMImplementationCustom(Kestrone::ExecutionStateRef*, DOMImplementation*)
{
    return Kestrone::ValueRef::createBoolean(true);
}

} // namespace Quendril
