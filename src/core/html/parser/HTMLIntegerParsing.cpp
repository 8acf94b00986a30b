/*
 * Reads a signed decimal integer from the front of a string, with one template serving whichever
 * code unit type visitUnits passes in.
 */
#include "core/html/parser/HTMLIntegerParsing.h"

#include "platform/text/StringUnitAccess.h"

namespace Quendril {

template<typename Unit>
static bool parseHTMLIntegerUnits(const Unit* position, size_t length, int32_t& result)
{
    const Unit* end = position + length;
    while (position < end
        && (*position == ' ' || *position == '\t' || *position == '\n' || *position == '\f' || *position == '\r'))
        ++position;
    if (position == end)
        return false;
    bool negative = false;
    if (*position == '-') {
        negative = true;
        ++position;
    } else if (*position == '+') {
        ++position;
    }
    // A lone sign or a second one, as in "+-5", fails here.
    if (position == end || *position < '0' || *position > '9')
        return false;
    uint32_t value = 0;
    const uint32_t lastDigitLimit = negative ? 8 : 7;
    for (; position < end && *position >= '0' && *position <= '9'; ++position) {
        uint32_t digit = static_cast<uint32_t>(*position - '0');
        // Tested before multiplying, so value never passes 2147483648 and cannot wrap: at
        // 214748364 a next digit 8 fails, but passes after a minus sign.
        if (value > 214748364 || (value == 214748364 && digit > lastDigitLimit))
            return false;
        value = value * 10 + digit;
    }
    // Negated while unsigned, since the magnitude 2147483648 has no positive int32_t; 0u -
    // 2147483648 keeps its bits and converts to -2147483648.
    result = negative ? static_cast<int32_t>(0u - value) : static_cast<int32_t>(value);
    return true;
}

bool parseHTMLInteger(const String& text, int32_t& result)
{
    StringBufferAccessData data = text.bufferAccessData();
    if (!data.length)
        return false;
    return visitUnits(data, [&](auto units, size_t length) { return parseHTMLIntegerUnits(units, length, result); });
}

bool String::parseInteger(int32_t& result) const
{
    return parseHTMLInteger(*this, result);
}

} // namespace Quendril
