#include "core/layout/svg/FrameSVGResourceBoxes.h"

#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGContainerElements.h"
#include "platform/canvas/Path.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cstring>

namespace Quendril {

Path* FrameSVGClipPathBox::shapePath() { return unitedChildPaths(); }

bool FrameSVGClipPathBox::usesObjectBoundingBox() const
{
    Node* owner = node();
    if (!owner || !owner->isSVGElement() || !static_cast<Element*>(owner)->isSVGClipPathElement())
        return false;
    SVGAnimatedEnumeration* units = static_cast<SVGClipPathElement*>(owner)->clipPathUnits();
    return units && units->animVal() == 2;
}

bool FrameSVGClipPathBox::clipRuleIsNonZero() const
{
    // The rule an element names, else the one it inherits.
    auto ruleOf = [](Node* node, bool inherited) {
        String* rule = node && node->isElement() ? static_cast<Element*>(node)->getAttribute("clip-rule") : nullptr;
        if (!rule)
            return inherited;
        return !rule->equals("evenodd");
    };
    bool own = ruleOf(node(), true);
    bool any = false, nonZero = own;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameSVGBox())
            continue;
        bool rule = ruleOf(child->node(), own);
        if (any && rule != nonZero)
            return true;
        nonZero = rule;
        any = true;
    }
    return nonZero;
}

void luminanceToAlpha(uint8_t* pixels, size_t width, size_t height, size_t stride)
{
    if (!pixels)
        return;
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        for (size_t x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, 4);
            double red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            // The weights sum to 1; the small term keeps white at 255 after rounding.
            double luminance = 0.2125 * red + 0.7154 * green + 0.0721 * blue + 1e-6;
            uint32_t alpha = luminance >= 255 ? 255u : static_cast<uint32_t>(luminance);
            pixel = (pixel & 0x00ffffffu) | (alpha << 24);
            // Premultiplied colour may not exceed its alpha.
            uint32_t r = std::min((pixel >> 16) & 0xff, alpha), g = std::min((pixel >> 8) & 0xff, alpha),
                     b = std::min(pixel & 0xff, alpha);
            pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
            std::memcpy(row + x * 4, &pixel, 4);
        }
    }
}

} // namespace Quendril
