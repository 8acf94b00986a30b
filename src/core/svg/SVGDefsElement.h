// The defs element: holds definitions that are used elsewhere and painted
// nowhere; it maps no opacity and takes no clip path.
#pragma once

#include "core/svg/SVGElement.h"

namespace Quendril {

class SVGDefsElement final : public SVGElement {
public:
    SVGDefsElement(Document* document, const QualifiedName& name)
        : SVGElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(SVGDefsElement)

    bool isGroupingElement() const override { return true; }
    bool mapsOpacityAttribute() const override { return false; }
    bool acceptsClipPath() const override { return false; }
};

} // namespace Quendril
