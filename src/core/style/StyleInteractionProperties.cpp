#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StylePropertyApplication.h"

namespace Quendril {

void applyInteractionProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using Pair = CSSStyleValuePair;
    if (pair.keyKind != static_cast<uint32_t>(Pair::KeyKind::Appearance))
        return;
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
        return style.setAppearance(0);
    case Pair::kInherit:
    case Pair::kUnset:
        // Both take the parent's value and leave the parent unmarked.
        return style.setAppearance(application.parentStyle->appearance());
    default:
        return style.setAppearance(static_cast<uint32_t>(pair.keywordValue()));
    }
}

} // namespace Quendril
