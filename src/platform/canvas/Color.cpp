#include "platform/canvas/Color.h"

#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quendril {

String* Color::toString() const
{
    int first = red;
    int second = green;
    int third = blue;
    if (hslForm) {
        double r = red / 255.0;
        double g = green / 255.0;
        double b = blue / 255.0;
        double max = std::max(r, std::max(g, b));
        double min = std::min(r, std::min(g, b));
        double l = (max + min) / 2;
        double hue = 0;
        double saturation = 0;
        if (max != min) {
            double d = max - min;
            saturation = l > 0.5 ? d / (2 - max - min) : d / (max + min);
            if (max == r)
                hue = (g - b) / d + (g < b ? 6 : 0);
            else if (max == g)
                hue = (b - r) / d + 2;
            else
                hue = (r - g) / d + 4;
        }
        first = static_cast<int>(std::round(hue / 6 * 360));
        second = static_cast<int>(std::round(saturation * 100));
        third = static_cast<int>(std::round(l * 100));
    }
    ScopedCLocale cLocaleScope;
    char buffer[96];
    int length;
    if (alpha == 255) {
        length = std::snprintf(buffer, sizeof(buffer), hslForm ? "hsl(%d, %d%%, %d%%)" : "rgb(%d, %d, %d)", first,
            second, third);
    } else {
        float a = alpha / 255.0f;
        if (a > 0.05f) {
            length = std::snprintf(buffer, sizeof(buffer),
                hslForm ? "hsla(%d, %d%%, %d%%, %.1f)" : "rgba(%d, %d, %d, %.1f)", first, second, third,
                static_cast<double>(a));
        } else {
            length = std::snprintf(buffer, sizeof(buffer), hslForm ? "hsla(%d, %d%%, %d%%, 0)" : "rgba(%d, %d, %d, 0)",
                first, second, third);
        }
    }
    return String::fromASCII(buffer, static_cast<size_t>(length));
}

String* Color::toHexString() const
{
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x", red, green, blue);
    return String::fromASCII(buffer, 7);
}

} // namespace Quendril
