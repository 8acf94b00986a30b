// A script element's text: the data of its own Text children (not of
// comments or of the text inside child elements); setting it rewrites the
// first child when that is text, else replaces every child.
#include "core/dom/CharacterData.h"
#include "core/html/HTMLScriptElement.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* textHTMLScriptElementGetterCustom(Kestrone::ExecutionStateRef*, HTMLScriptElement* script)
{
    String* text = String::emptyString;
    for (Node* child = script->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Node::TextNode)
            text = text->concat(static_cast<CharacterData*>(child)->data());
    }
    return Bindings::stringResult(text);
}

void textHTMLScriptElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLScriptElement* script, String* value)
{
    Node* first = script->firstChild();
    if (first && first->isText()) {
        static_cast<CharacterData*>(first)->setData(value);
        return;
    }
    script->setTextContent(value);
}

} // namespace Quendril
