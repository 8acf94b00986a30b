/*
 * Maps unit texts to units, converts declared lengths into style lengths, and packs a length into
 * the 64-bit payload of a pair and back. Number and unit stay as declared until toLength, which
 * turns absolute units into pixels and passes relative ones on for later resolution. The percent
 * unit exists only as a lookup result: converting or writing a length that carries it stops the
 * program.
 */
#include "core/css/values/CSSLength.h"
#include "platform/text/ShortestNumberText.h"

#include "core/css/values/CSSUnitConversion.h"
#include "platform/logging/Assertions.h"
#include "platform/text/CLocale.h"
#include "platform/text/String.h"

#include <cstdio>
#include <cstring>

namespace Quendril {

// Indexed by Unit, so the order must match the enum from Px to Ch; there is no entry for
// PercentUnit.
static const char* const lengthUnitTexts[] = { "px", "em", "ex", "in", "cm", "mm", "pt", "pc", "vw", "vh",
    "vmin", "vmax", "rem", "ch" };

CSSLength::Unit CSSLength::unitFromText(const char* s, size_t length)
{
    // Switching on the length first means that no byte beyond the text is read. Empty and unknown
    // texts end as Px, so a caller that must reject them has to check the text itself.
    switch (length) {
    case 1:
        return s[0] == '%' ? PercentUnit : Px;
    case 2:
        switch (s[0]) {
        case 'c':
            return s[1] == 'm' ? Cm : s[1] == 'h' ? Ch : Px;
        case 'e':
            return s[1] == 'm' ? Em : s[1] == 'x' ? Ex : Px;
        case 'i':
            return s[1] == 'n' ? In : Px;
        case 'm':
            return s[1] == 'm' ? Mm : Px;
        case 'p':
            return s[1] == 't' ? Pt : s[1] == 'c' ? Pc : Px;
        case 'v':
            return s[1] == 'w' ? Vw : s[1] == 'h' ? Vh : Px;
        default:
            return Px;
        }
    case 3:
        return !std::memcmp(s, "rem", 3) ? Rem : Px;
    case 4:
        if (!std::memcmp(s, "vmin", 4))
            return Vmin;
        if (!std::memcmp(s, "vmax", 4))
            return Vmax;
        return Px;
    default:
        return Px;
    }
}

CSSLength::CSSLength(const std::string& unitText, float number)
    : m_unit(unitFromText(unitText.data(), unitText.size()))
    , m_number(number)
{
}

CSSLength::CSSLength(const String* unitText, float number)
    : m_number(number)
{
    std::string text = unitText->toUTF8String();
    m_unit = unitFromText(text.data(), text.size());
}

Length CSSLength::toLength() const
{
    switch (m_unit) {
    case Px:
        return Length(m_number, Length::Fixed);
    case Em:
        return Length(m_number, Length::Em);
    case Ex:
        return Length(m_number, Length::Ex);
    case In:
        return Length(inToPx(m_number), Length::Fixed);
    case Cm:
        return Length(cmToPx(m_number), Length::Fixed);
    case Mm:
        return Length(mmToPx(m_number), Length::Fixed);
    case Pt:
        return Length(ptToPx(m_number), Length::Fixed);
    case Pc:
        return Length(pcToPx(m_number), Length::Fixed);
    case Vw:
        return Length(m_number, Length::Vw);
    case Vh:
        return Length(m_number, Length::Vh);
    case Vmin:
        return Length(m_number, Length::Vmin);
    case Vmax:
        return Length(m_number, Length::Vmax);
    case Rem:
        return Length(m_number, Length::Rem);
    case Ch:
        return Length(m_number, Length::Ch);
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
}

String* CSSLength::toString() const
{
    // This has to come before the table lookup, which has no text for larger values.
    if (m_unit > Ch)
        RELEASE_ASSERT_NOT_REACHED();
    return String::fromASCII(shortestNumberText(m_number) + lengthUnitTexts[m_unit]);
}

uint64_t CSSLength::toPayload() const
{
    // The float's bits are copied, not converted, so the number survives the round trip exactly.
    // For 2em the unit is 1 and the bits are 0x40000000, which gives 0x4000000000000001.
    uint32_t bits;
    std::memcpy(&bits, &m_number, sizeof(bits));
    return uint64_t(m_unit) | uint64_t(bits) << 32;
}

CSSLength CSSLength::fromPayload(uint64_t payload)
{
    uint32_t bits = static_cast<uint32_t>(payload >> 32);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    // The low half is cast without a check, so the payload must come from toPayload.
    return CSSLength(static_cast<Unit>(static_cast<uint32_t>(payload)), number);
}

} // namespace Quendril
