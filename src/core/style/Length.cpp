#include "core/style/Length.h"

#include "core/layout/LayoutUnit.h"
#include "core/style/CalcData.h"

#include <algorithm>

namespace Quendril {

float Length::toPixelValue(const LayoutUnit* percentageBase, const LengthResolutionContext* context) const
{
    float number = value();
    switch (type()) {
    case Percent:
        return percentageBase ? percentageBase->toFloat() * number : 0;
    case Calc:
        return calc()->evaluate(percentageBase, context).toFloat();
    case Ex:
        return context ? number * context->exSize : 0;
    case Em:
        return context ? number * context->fontSize : 0;
    case Rem:
        return context ? number * context->rootFontSize : 0;
    case Ch:
        return context ? number * context->chSize : 0;
    case Vw:
        return context ? number * context->viewportWidth / 100 : 0;
    case Vh:
        return context ? number * context->viewportHeight / 100 : 0;
    case Vmin:
        return context ? number * std::min(context->viewportWidth, context->viewportHeight) / 100 : 0;
    case Vmax:
        return context ? number * std::max(context->viewportWidth, context->viewportHeight) / 100 : 0;
    default:
        return number;
    }
}

} // namespace Quendril
