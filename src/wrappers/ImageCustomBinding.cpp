// new Image(width, height).
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Namespaces.h"
#include "core/html/HTMLImageElement.h"
#include "core/util/AtomicString.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// An img element of the window's document. With a height, the height is
// converted first, then the width (an undefined width reads 0); with only a
// width, the width; each given size sets its attribute.
ScriptWrappable* imageConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* width,
    Kestrone::ValueRef* height)
{
    bool hasHeight = !height->isUndefined();
    bool hasWidth = hasHeight || !width->isUndefined();
    uint32_t heightValue = hasHeight ? height->toUint32(state) : 0;
    uint32_t widthValue = hasWidth ? width->toUint32(state) : 0;
    ExecutionContext* context = Bindings::executionContextOf(state);
    Document* document = context ? context->document() : nullptr;
    if (!document)
        Bindings::throwTypeError(state, "Illegal constructor");
    auto* image = new HTMLImageElement(
        document, QualifiedName(nullptr, htmlNamespaceURI(), AtomicString::createAtomicString("img")));
    if (hasWidth)
        image->setWidth(static_cast<int32_t>(widthValue));
    if (hasHeight)
        image->setHeight(static_cast<int32_t>(heightValue));
    return image;
}

} // namespace Quendril
