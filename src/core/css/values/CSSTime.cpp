/*
 * Converts a declared time to milliseconds, to text and to and from payload words, keeping the
 * number in its declared unit until toTimeValue is called.
 */
#include "core/css/values/CSSTime.h"
#include "platform/text/ShortestNumberText.h"

#include "platform/logging/Assertions.h"
#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <cstdio>
#include <cstring>

namespace Quendril {

CSSTime::CSSTime(const std::string& unitText, double number)
    : m_unit(unitText == "ms" ? Ms : S)
    , m_number(number)
{
}

double CSSTime::toTimeValue() const
{
    switch (m_unit) {
    case S:
        // 1.5 seconds gives 1500.
        return m_number * 1000;
    case Ms:
        return m_number;
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
}

String* CSSTime::toString() const
{
    if (m_unit > Ms)
        RELEASE_ASSERT_NOT_REACHED();
    return String::fromASCII(shortestNumberText(m_number) + (m_unit == S ? "s" : "ms"));
}

uint64_t CSSTime::numberPayload() const
{
    uint64_t bits;
    std::memcpy(&bits, &m_number, sizeof(bits));
    return bits;
}

CSSTime CSSTime::fromPayload(uint64_t unitWord, uint64_t numberWord)
{
    double number;
    // Copies the bits, as numberPayload does, so the double survives exactly. The unit is not
    // checked here, and an unknown one stops the program in toTimeValue or toString.
    std::memcpy(&number, &numberWord, sizeof(number));
    return CSSTime(static_cast<Unit>(static_cast<uint32_t>(unitWord)), number);
}

} // namespace Quendril
