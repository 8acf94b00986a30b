/*
 * Sorts will-change names into flags and an ordered list: contents and scroll-position return
 * early and set only a flag, while any other name is appended, repeats included.
 */
#include "core/style/WillChangeData.h"

#include "platform/text/String.h"

namespace Quendril {

void WillChangeData::addIdentifier(String* name)
{
    if (!name)
        return;
    if (name->equals("contents")) {
        contents = 1;
        return;
    }
    if (name->equals("scroll-position")) {
        scrollPosition = 1;
        return;
    }
    if (name->equals("transform"))
        transform = 1;
    else if (name->equals("opacity"))
        opacity = 1;
    properties.append(name);
}

} // namespace Quendril
