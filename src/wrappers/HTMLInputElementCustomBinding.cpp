// The input's size setter (the number goes to the native as text) and its
// labels (none when the type attribute is exactly "hidden").
#include "core/dom/HTMLCollection.h"
#include "core/html/HTMLInputElement.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <string>

namespace Quendril {

void sizeHTMLInputElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLInputElement* input, uint32_t size)
{
    // The native reads the text as a signed 32-bit number: 0 throws, a
    // negative one stores the default.
    input->setSize(String::fromASCII(std::to_string(static_cast<int32_t>(size))));
}

Kestrone::ValueRef* labelsHTMLInputElementGetterCustom(Kestrone::ExecutionStateRef*, HTMLInputElement* input)
{
    String* type = input->getAttribute("type");
    if (type && type->equals("hidden"))
        return Kestrone::ValueRef::createNull();
    return Bindings::wrapperResult(input->labels());
}

} // namespace Quendril
