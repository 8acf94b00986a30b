// An element in the SVG namespace. The SVG element classes derive from it.
#pragma once

#include "core/dom/Element.h"

namespace Quendril {

class SVGElement : public Element {
public:
    SVGElement(Document*, String* localName);

    QUENDRIL_WRAPPER_OF(SVGElement)
};

} // namespace Quendril
