#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"

namespace Quendril {

void applyBorderProperty(PropertyApplication&, const CSSStyleValuePair&)
{
}

} // namespace Quendril
