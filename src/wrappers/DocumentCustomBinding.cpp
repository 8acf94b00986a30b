// Document members the binding answers itself: the legacy body colours,
// the unforgeable location, opening and writing the document, and the
// legacy no-ops.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "core/page/Location.h"
#include "core/page/Window.h"
#include "wrappers/BindingSupport.h"

#include <vector>

namespace Quendril {

namespace {

// A colour attribute of the document's first body element: empty without
// a body or the attribute; setting does nothing without a body.
Kestrone::ValueRef* bodyColour(Document* document, const char* name)
{
    Element* body = document->body();
    return Bindings::stringResult(body ? body->getAttribute(name) : nullptr);
}

void setBodyColour(Document* document, const char* name, String* value)
{
    if (Element* body = document->body())
        body->setAttribute(name, value);
}

std::vector<String*> stringList(String* const* strings, size_t count)
{
    std::vector<String*> list;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
        list.push_back(strings[i]);
    return list;
}

} // namespace

Kestrone::ValueRef* fgColorDocumentGetterCustom(Kestrone::ExecutionStateRef*, Document* document)
{
    return bodyColour(document, "text");
}

void fgColorDocumentSetterCustom(Kestrone::ExecutionStateRef*, Document* document, String* value)
{
    setBodyColour(document, "text", value);
}

Kestrone::ValueRef* linkColorDocumentGetterCustom(Kestrone::ExecutionStateRef*, Document* document)
{
    return bodyColour(document, "link");
}

void linkColorDocumentSetterCustom(Kestrone::ExecutionStateRef*, Document* document, String* value)
{
    setBodyColour(document, "link", value);
}

Kestrone::ValueRef* vlinkColorDocumentGetterCustom(Kestrone::ExecutionStateRef*, Document* document)
{
    return bodyColour(document, "vlink");
}

void vlinkColorDocumentSetterCustom(Kestrone::ExecutionStateRef*, Document* document, String* value)
{
    setBodyColour(document, "vlink", value);
}

Kestrone::ValueRef* alinkColorDocumentGetterCustom(Kestrone::ExecutionStateRef*, Document* document)
{
    return bodyColour(document, "alink");
}

void alinkColorDocumentSetterCustom(Kestrone::ExecutionStateRef*, Document* document, String* value)
{
    setBodyColour(document, "alink", value);
}

Kestrone::ValueRef* bgColorDocumentGetterCustom(Kestrone::ExecutionStateRef*, Document* document)
{
    return bodyColour(document, "bgcolor");
}

void bgColorDocumentSetterCustom(Kestrone::ExecutionStateRef*, Document* document, String* value)
{
    setBodyColour(document, "bgcolor", value);
}

// The location of the window whose current document this is; null for any
// other document. An assignment navigates as location.href does.
Kestrone::ValueRef* locationDocumentGetterCustom(Kestrone::ExecutionStateRef*, Document* document)
{
    Window* window = document->window();
    if (!window || window->document() != document)
        return Kestrone::ValueRef::createNull();
    return Bindings::wrapperResult(window->location());
}

void locationDocumentSetterCustom(Kestrone::ExecutionStateRef*, Document* document, String* value)
{
    Window* window = document->window();
    if (window && window->document() == document)
        window->location()->setHref(value);
}

// Up to two arguments (type, replace): the document opened for writing,
// answered with itself. Three or more (url, name, features): the window
// form, which opens nothing and answers null.
Kestrone::ValueRef* openDocumentCustom(
    Kestrone::ExecutionStateRef* state, Document* document, size_t argc, Kestrone::ValueRef** argv)
{
    if (argc >= 3) {
        for (size_t i = 3; i-- > 0;)
            Bindings::toNativeString(state, argv[i]);
        QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "open");
        return Kestrone::ValueRef::createNull();
    }
    if (argc > 1 && !argv[1]->isUndefined())
        Bindings::toNativeString(state, argv[1]);
    String* type = argc > 0 && !argv[0]->isUndefined() ? Bindings::toNativeString(state, argv[0])
                                                        : String::fromASCII("text/html");
    return Bindings::wrapperResult(document->open(type, Bindings::documentOf(state)));
}

Kestrone::ValueRef* writeDocumentCustom(
    Kestrone::ExecutionStateRef* state, Document* document, String* const* strings, size_t count)
{
    document->write(stringList(strings, count), Bindings::documentOf(state));
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* writelnDocumentCustom(
    Kestrone::ExecutionStateRef* state, Document* document, String* const* strings, size_t count)
{
    document->writeln(stringList(strings, count), Bindings::documentOf(state));
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* clearDocumentCustom(Kestrone::ExecutionStateRef*, Document*)
{
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* captureEventsDocumentCustom(Kestrone::ExecutionStateRef*, Document*)
{
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* releaseEventsDocumentCustom(Kestrone::ExecutionStateRef*, Document*)
{
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
