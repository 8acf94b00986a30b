// The inline style of a box that the frame tree makes inside an element
// (the text of a form control, an option's label): it follows the element's
// inherited properties and nothing else.
#include "core/dom/Element.h"

#include "core/style/ComputedStyle.h"

namespace Quendril {

ComputedStyle* Element::anonymousInlineStyle()
{
    ComputedStyle* own = computedStyle();
    ComputedStyle* style = own ? ComputedStyle::createInheriting(*own) : new ComputedStyle;
    // The font follows the element's; loading keeps it unless the style
    // asks for another.
    if (own)
        style->setFont(own->font());
    style->loadResources(this, nullptr);
    style->arrangeStyleValues(own, this);
    style->setDisplay(ComputedStyle::Inline);
    return style;
}

} // namespace Quendril
