// new Option(text, value, defaultSelected, selected).
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLOptionElement.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// An option of the window's document. The flags first, then the value (when
// given) before the text; an undefined text is empty.
ScriptWrappable* optionConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* text,
    Kestrone::ValueRef* value, Kestrone::ValueRef* defaultSelected, Kestrone::ValueRef* selected)
{
    bool selectedFlag = !selected->isUndefined() && selected->toBoolean(state);
    bool defaultSelectedFlag = !defaultSelected->isUndefined() && defaultSelected->toBoolean(state);
    String* valueText = value->isUndefined() ? String::emptyString : Bindings::toNativeString(state, value);
    String* textText = text->isUndefined() ? String::emptyString : Bindings::toNativeString(state, text);
    ExecutionContext* context = Bindings::executionContextOf(state);
    Document* document = context ? context->document() : nullptr;
    if (!document)
        Bindings::throwTypeError(state, "Illegal constructor");
    return HTMLOptionElement::create(document, textText, valueText, defaultSelectedFlag, selectedFlag);
}

} // namespace Quendril
