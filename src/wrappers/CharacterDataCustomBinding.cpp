// new Text(data) and new Comment(data): nodes of the document of the
// calling script's window.
#include "core/dom/Comment.h"
#include "core/dom/Document.h"
#include "core/dom/Text.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* textConstructorCustom(Kestrone::ExecutionStateRef* state, String* data)
{
    Document* document = Bindings::documentOf(state);
    return document ? document->createTextNode(data) : nullptr;
}

ScriptWrappable* commentConstructorCustom(Kestrone::ExecutionStateRef* state, String* data)
{
    Document* document = Bindings::documentOf(state);
    return document ? document->createComment(data) : nullptr;
}

} // namespace Quendril
