#include "platform/text/ShortestNumberText.h"

#include <double-conversion/double-to-string.h>
#include <double-conversion/string-to-double.h>

namespace Quendril {

namespace {

using double_conversion::DoubleToStringConverter;

// Decimal notation for every exponent a double can have.
const DoubleToStringConverter& converter()
{
    static const DoubleToStringConverter instance(DoubleToStringConverter::UNIQUE_ZERO, "inf", "nan", 'e', -400, 400, 0, 0);
    return instance;
}

// The longest text: a sign, 309 integer digits or "0." and 324 fraction
// digits, and the terminator.
constexpr int kBufferSize = 340;

} // namespace

std::string shortestNumberText(float value)
{
    char buffer[kBufferSize];
    double_conversion::StringBuilder builder(buffer, kBufferSize);
    converter().ToShortestSingle(value, &builder);
    int length = builder.position();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string shortestNumberText(double value)
{
    char buffer[kBufferSize];
    double_conversion::StringBuilder builder(buffer, kBufferSize);
    converter().ToShortest(value, &builder);
    int length = builder.position();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string shortestScaledNumberText(float value, float scale)
{
    double scaled = static_cast<double>(value) * static_cast<double>(scale);
    // Fixed notation works up to 1e60; beyond, and for values that are not
    // finite, the product's own text.
    if (scaled == scaled && scaled < 1e60 && scaled > -1e60) {
        static const double_conversion::StringToDoubleConverter reader(
            double_conversion::StringToDoubleConverter::NO_FLAGS, 0.0, 0.0, nullptr, nullptr);
        char buffer[kBufferSize];
        for (int decimals = 0; decimals <= 9; ++decimals) {
            double_conversion::StringBuilder builder(buffer, kBufferSize);
            if (!converter().ToFixed(scaled, decimals, &builder))
                break;
            int length = builder.position();
            int processed = 0;
            double read = reader.StringToDouble(buffer, length, &processed);
            if (static_cast<float>(read / static_cast<double>(scale)) == value
                || static_cast<float>(read) / scale == value) {
                std::string text(buffer, static_cast<size_t>(length));
                return text == "-0" ? "0" : text;
            }
        }
    }
    return shortestNumberText(static_cast<float>(scaled));
}

} // namespace Quendril
