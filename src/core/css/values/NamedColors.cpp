/*
 * Turns a colour keyword index into its text or its colour, aborting on an index that has none.
 */
#include "core/css/values/NamedColors.h"

#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

String* namedColorToString(uint32_t index)
{
    const char* name = namedColorName(index);
    if (!name)
        RELEASE_ASSERT_NOT_REACHED();
    return String::fromASCII(name, std::strlen(name));
}

Color namedColorToColor(uint32_t index)
{
    if (index == kNamedColorTransparent)
        return Color(0, 0, 0, 0);
    uint32_t rgb;
    if (!namedColorRGB(index, rgb))
        RELEASE_ASSERT_NOT_REACHED();
    // The bytes are cut from 0xRRGGBB from the top down: 0xFFA500 gives 255, 165, 0.
    return Color(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255);
}

} // namespace Quendril
