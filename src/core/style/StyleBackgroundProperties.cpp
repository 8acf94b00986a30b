#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"

namespace Quendril {

void applyBackgroundProperty(PropertyApplication&, const CSSStyleValuePair&)
{
}

} // namespace Quendril
