/*
 * Converts a declared angle to degrees, to CSS text and to a 64-bit payload that can be read back,
 * each time from the stored number and unit, so the text keeps the unit it was given.
 */
#include "core/css/values/CSSAngle.h"
#include "platform/text/ShortestNumberText.h"

#include "core/css/values/CSSUnitConversion.h"
#include "platform/logging/Assertions.h"
#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <cstdio>
#include <cstring>

namespace Quendril {

// Indexed by Unit, so the order must follow the enum; None writes no unit.
static const char* const angleUnitTexts[] = { "", "deg", "grad", "rad", "turn" };

CSSAngle::CSSAngle(const std::string& unitText, float number)
    : m_unit(Deg)
    , m_number(number)
{
    if (unitText == "grad")
        m_unit = Grad;
    else if (unitText == "rad")
        m_unit = Rad;
    else if (unitText == "turn")
        m_unit = Turn;
}

float CSSAngle::toDegreeValue() const
{
    switch (m_unit) {
    case None:
    case Deg:
        return m_number;
    case Grad:
        return gradToDeg(m_number);
    case Rad:
        return radToDeg(m_number);
    case Turn:
        return turnToDeg(m_number);
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
}

String* CSSAngle::toString() const
{
    if (m_unit > Turn)
        RELEASE_ASSERT_NOT_REACHED();
    return String::fromASCII(shortestNumberText(m_number) + angleUnitTexts[m_unit]);
}

uint64_t CSSAngle::toPayload() const
{
    uint32_t bits;
    std::memcpy(&bits, &m_number, sizeof(bits));
    // Unit in the low half, the float's bits in the high half: 1turn packs as 0x3F80000000000004,
    // and fromPayload splits it the same way.
    return uint64_t(m_unit) | uint64_t(bits) << 32;
}

CSSAngle CSSAngle::fromPayload(uint64_t payload)
{
    uint32_t bits = static_cast<uint32_t>(payload >> 32);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    return CSSAngle(static_cast<Unit>(static_cast<uint32_t>(payload)), number);
}

} // namespace Quendril
