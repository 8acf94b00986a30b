#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"

namespace Quendril {

void applyContentProperty(PropertyApplication&, const CSSStyleValuePair&)
{
}

} // namespace Quendril
