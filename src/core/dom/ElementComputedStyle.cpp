#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"
#include "core/dom/Element.h"

namespace Quendril {

ComputedStyleCSSStyleDeclaration* Element::createComputedStyleDeclaration(String*)
{
    return ComputedStyleCSSStyleDeclaration::create(this);
}

} // namespace Quendril
