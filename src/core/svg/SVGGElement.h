// The g element: a grouping graphics element with no handling of its own.
#pragma once

#include "core/svg/SVGElement.h"

namespace Quendril {

class SVGGElement final : public SVGElement {
public:
    SVGGElement(Document* document, const QualifiedName& name)
        : SVGElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(SVGGElement)

    bool isGraphicsElement() const override { return true; }
    bool isGroupingElement() const override { return true; }
};

} // namespace Quendril
