#include "platform/canvas/Color.h"

#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

// The shortest alpha text (up to four decimals) that a colour reader, which
// takes the byte as the truncated product with 255, reads back as this byte:
// 64/255 is written "0.25", not "0.3".
std::string alphaText(uint8_t alpha)
{
    if (!alpha)
        return "0";
    // The bytes' texts lie in [alpha / 255, (alpha + 1) / 255): the smallest
    // number of each length at or above the start is the one to try.
    char buffer[16];
    for (int decimals = 1; decimals <= 4; ++decimals) {
        double unit = std::pow(10.0, decimals);
        std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, std::ceil(alpha / 255.0 * unit - 1e-9) / unit);
        float number = static_cast<float>(std::strtod(buffer, nullptr));
        if (static_cast<uint8_t>(number * 255.0f) == alpha)
            break;
    }
    // Trailing zeros say nothing.
    std::string text = buffer;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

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
        std::string a = alphaText(alpha);
        length = std::snprintf(buffer, sizeof(buffer), hslForm ? "hsla(%d, %d%%, %d%%, %s)" : "rgba(%d, %d, %d, %s)",
            first, second, third, a.c_str());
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
