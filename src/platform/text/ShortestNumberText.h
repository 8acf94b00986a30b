// Number text for values that are written out and read back (CSS value text,
// media queries): the shortest decimal that reads back as the same value,
// never in exponent form (a CSS reader may take "1e+06px" apart).
#pragma once

#include <string>

namespace Quendril {

// "1.25", "1234567.5", "0.1", "0" (also for -0); "inf", "-inf", "nan" for
// values that are not finite.
std::string shortestNumberText(float value);
std::string shortestNumberText(double value);
// The shortest text of value * scale that reads back as value when divided
// by scale: a percentage kept as a fraction (0.5 for "50%") gives "120" for
// 1.2f, where the float product would give "120.00001".
std::string shortestScaledNumberText(float value, float scale);

} // namespace Quendril
