#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"

namespace Quendril {

void applyBoxProperty(PropertyApplication&, const CSSStyleValuePair&)
{
}

} // namespace Quendril
