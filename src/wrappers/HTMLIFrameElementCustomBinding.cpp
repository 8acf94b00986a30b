// The iframe's document, only for a script that may reach it, and its
// window proxy.
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/page/WindowProxy.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// Null without a child document, and when the running script's document
// (else the iframe's own) may not reach the child's origin.
Kestrone::ValueRef* contentDocumentHTMLIFrameElementGetterCustom(
    Kestrone::ExecutionStateRef* state, HTMLIFrameElement* frame)
{
    Document* child = frame->contentDocument();
    if (!child)
        return Kestrone::ValueRef::createNull();
    ExecutionContext* context = Bindings::executionContextOf(state);
    Document* accessing = context && context->document() ? context->document() : frame->ownerDocument();
    if (!accessing || !accessing->canAccess(child))
        return Kestrone::ValueRef::createNull();
    return Bindings::wrapperResult(child);
}

// The frame's window proxy: cross-origin checks belong to the proxy.
Kestrone::ValueRef* contentWindowHTMLIFrameElementGetterCustom(Kestrone::ExecutionStateRef*, HTMLIFrameElement* frame)
{
    return Bindings::wrapperResult(frame->contentWindow());
}

} // namespace Quendril
