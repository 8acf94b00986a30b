/*
 * Makes the style declaration object for an element, with the pseudo-element name first turned
 * into a target.
 */
#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"
#include "core/dom/Element.h"

namespace Quendril {

ComputedStyleCSSStyleDeclaration* Element::createComputedStyleDeclaration(String* pseudoElement)
{
    return ComputedStyleCSSStyleDeclaration::create(
        this, ComputedStyleCSSStyleDeclaration::targetFromPseudoName(pseudoElement));
}

} // namespace Quendril
