#include "platform/text/CharsetEncoder.h"

#include "platform/text/SingleByteCodec.h"
#include "platform/text/String.h"
#include "platform/text/TextEncodingLabels.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <cstring>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UChar;
using RuntimeICUBinder::UErrorCode;

namespace {

enum class Family { Other, EUCJP, ShiftJIS, ISO2022JP, Big5, EUCKR, GBK, GB18030 };

Family familyOf(const TextEncoding* encoding)
{
    if (!std::strcmp(encoding->name, "EUC-JP"))
        return Family::EUCJP;
    if (!std::strcmp(encoding->name, "Shift_JIS"))
        return Family::ShiftJIS;
    if (!std::strcmp(encoding->name, "ISO-2022-JP"))
        return Family::ISO2022JP;
    if (!std::strcmp(encoding->name, "Big5"))
        return Family::Big5;
    if (!std::strcmp(encoding->name, "EUC-KR"))
        return Family::EUCKR;
    if (!std::strcmp(encoding->name, "GBK"))
        return Family::GBK;
    if (!std::strcmp(encoding->name, "gb18030"))
        return Family::GB18030;
    return Family::Other;
}

void appendUTF8(std::string& out, char32_t codePoint)
{
    char16_t units[2];
    size_t count = codePointToUTF16(codePoint, units);
    std::u16string text(units, count);
    out += String::fromUTF16(text)->toUTF8String();
}

void appendReference(std::string& out, char32_t codePoint, TextReferences style)
{
    std::string number = std::to_string(static_cast<unsigned long>(codePoint));
    out += style == TextReferences::HTML ? "&#" + number + ";" : "%26%23" + number + "%3B";
}

bool isPrivateUse(char32_t codePoint) { return codePoint >= 0xE000 && codePoint <= 0xF8FF; }

// Bytes ICU writes for a character that the web's encoder has no bytes for:
// GBK's four-byte sequences (it shares gb18030's table), C1 controls in
// EUC-JP and EUC-KR, EUC-JP's JIS X 0212 row (lead 0x8F), Shift_JIS's
// user-defined rows (leads 0xF0-0xF9) and Big5's Hong Kong rows below lead
// 0xA1. Nothing at all (ICU drops some format characters) is refused too.
bool refusedBytes(Family family, const std::string& bytes)
{
    if (bytes.empty())
        return true;
    auto lead = static_cast<unsigned char>(bytes[0]);
    switch (family) {
    case Family::EUCJP:
        return lead == 0x8F || (bytes.size() == 1 && lead >= 0x80);
    case Family::ShiftJIS:
        return bytes.size() == 2 && lead >= 0xF0 && lead <= 0xF9;
    case Family::Big5:
        return bytes.size() == 2 && lead < 0xA1;
    case Family::EUCKR:
        return bytes.size() == 1 && lead >= 0x80;
    case Family::GBK:
        return bytes.size() == 4;
    default:
        return false;
    }
}

class Converter {
public:
    explicit Converter(const char* icuName)
    {
        UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        m_converter = call<ICU::ucnv_open>(icuName, &status);
        if (m_converter && RuntimeICUBinder::U_FAILURE(status)) {
            call<ICU::ucnv_close>(m_converter);
            m_converter = nullptr;
        }
        if (!m_converter)
            return;
        // Unmappable characters stop the conversion: the caller writes them.
        status = RuntimeICUBinder::U_ZERO_ERROR;
        call<ICU::ucnv_setFromUCallBack>(m_converter, RuntimeICUBinder::function<ICU::UCNV_FROM_U_CALLBACK_STOP>(),
            nullptr, nullptr, nullptr, &status);
    }
    ~Converter()
    {
        if (m_converter)
            call<ICU::ucnv_close>(m_converter);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isOpen() const { return m_converter; }

    // The bytes of the units; false when ICU could not write them.
    bool convert(const char16_t* units, size_t count, bool flush, std::string& bytes)
    {
        bytes.clear();
        const UChar* source = reinterpret_cast<const UChar*>(units);
        const UChar* sourceLimit = source + count;
        char buffer[64];
        for (;;) {
            char* target = buffer;
            UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
            call<ICU::ucnv_fromUnicode>(m_converter, &target, buffer + sizeof(buffer), &source, sourceLimit, nullptr,
                static_cast<RuntimeICUBinder::UBool>(flush), &status);
            bytes.append(buffer, target - buffer);
            if (status == RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR)
                continue;
            return RuntimeICUBinder::U_SUCCESS(status);
        }
    }

private:
    RuntimeICUBinder::UConverter* m_converter { nullptr };
};

// The JIS X 0208 row and cell (0-based) of a code point, read from ICU's
// EUC-JP table: two bytes from 0xA1 up are the row and cell plus 0xA1.
bool jis0208Position(Converter& eucJP, char32_t codePoint, unsigned& row, unsigned& cell)
{
    char16_t pair[2];
    size_t count = codePointToUTF16(codePoint, pair);
    std::string bytes;
    if (!eucJP.convert(pair, count, false, bytes) || bytes.size() != 2)
        return false;
    auto lead = static_cast<unsigned char>(bytes[0]);
    auto trail = static_cast<unsigned char>(bytes[1]);
    if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE)
        return false;
    row = lead - 0xA1;
    cell = trail - 0xA1;
    return true;
}

// The full-width form of a half-width katakana U+FF61..U+FF9F (JIS X 0201's
// katakana in JIS X 0208), the voiced marks as the spacing ones.
char32_t fullWidthKatakana(char32_t codePoint)
{
    static const char16_t forms[] = u"\u3002\u300C\u300D\u3001\u30FB\u30F2\u30A1\u30A3\u30A5\u30A7\u30A9\u30E3"
                                    u"\u30E5\u30E7\u30C3\u30FC\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF"
                                    u"\u30B1\u30B3\u30B5\u30B7\u30B9\u30BB\u30BD\u30BF\u30C1\u30C4\u30C6\u30C8"
                                    u"\u30CA\u30CB\u30CC\u30CD\u30CE\u30CF\u30D2\u30D5\u30D8\u30DB\u30DE\u30DF"
                                    u"\u30E0\u30E1\u30E2\u30E4\u30E6\u30E8\u30E9\u30EA\u30EB\u30EC\u30ED\u30EF"
                                    u"\u30F3\u309B\u309C";
    static_assert(sizeof(forms) / sizeof(forms[0]) == 0xFF9F - 0xFF61 + 2, "one form per half-width katakana");
    return forms[codePoint - 0xFF61];
}

// ISO-2022-JP as the web writes it: ASCII, JIS X 0201 Roman for the yen sign
// and the overline, and JIS X 0208 (half-width katakana as their full-width
// forms), each run behind its escape, ending in ASCII.
std::string encodeISO2022JP(const std::u32string& codePoints, TextReferences style)
{
    enum class State { ASCII, Roman, JIS0208 };
    State state = State::ASCII;
    std::string out;
    Converter eucJP("euc-jp-2007");
    auto toState = [&](State next) {
        if (state == next)
            return;
        out += next == State::ASCII ? "\x1B(B" : next == State::Roman ? "\x1B(J" : "\x1B$B";
        state = next;
    };
    auto error = [&](char32_t codePoint) {
        toState(State::ASCII);
        appendReference(out, codePoint, style);
    };
    for (char32_t codePoint : codePoints) {
        if (codePoint == 0x0E || codePoint == 0x0F || codePoint == 0x1B) {
            error(0xFFFD);
            continue;
        }
        if (codePoint < 0x80 && !(state == State::Roman && codePoint != 0x5C && codePoint != 0x7E)) {
            toState(State::ASCII);
            out += static_cast<char>(codePoint);
            continue;
        }
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
            continue;
        }
        if (codePoint == 0xA5 || codePoint == 0x203E) {
            toState(State::Roman);
            out += codePoint == 0xA5 ? '\x5C' : '\x7E';
            continue;
        }
        if (codePoint == 0x2212)
            codePoint = 0xFF0D;
        unsigned row = 0, cell = 0;
        bool found = false;
        if (codePoint >= 0xFF61 && codePoint <= 0xFF9F)
            codePoint = fullWidthKatakana(codePoint);
        if (eucJP.isOpen() && !isPrivateUse(codePoint)) {
            found = jis0208Position(eucJP, codePoint, row, cell);
        }
        if (!found) {
            error(codePoint);
            continue;
        }
        toState(State::JIS0208);
        out += static_cast<char>(row + 0x21);
        out += static_cast<char>(cell + 0x21);
    }
    toState(State::ASCII);
    return out;
}

} // namespace

bool encodesAsUTF8(const TextEncoding* encoding)
{
    return !encoding || isUTF16Encoding(encoding) || (!encoding->icuName && !isSingleByteEncoding(encoding))
        || !std::strcmp(encoding->name, "UTF-8");
}

std::string encodeText(const TextEncoding* encoding, const String* text, TextReferences style)
{
    std::string out;
    if (!text)
        return out;
    std::u16string units = text->toUTF16NonGCString();
    bool utf8 = encodesAsUTF8(encoding);
    Family family = encoding ? familyOf(encoding) : Family::Other;

    // The code points, with every lone surrogate U+FFFD.
    std::u32string codePoints;
    codePoints.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            codePoints.push_back(0xFFFD);
        } else {
            codePoints.push_back(unit);
        }
    }

    if (isSingleByteEncoding(encoding)) {
        for (char32_t codePoint : codePoints) {
            int byte = encodeSingleByte(encoding, codePoint);
            if (byte >= 0)
                out += static_cast<char>(byte);
            else
                appendReference(out, codePoint, style);
        }
        return out;
    }
    if (utf8) {
        for (char32_t codePoint : codePoints)
            appendUTF8(out, codePoint);
        return out;
    }

    if (family == Family::ISO2022JP)
        return encodeISO2022JP(codePoints, style);

    Converter converter(encoding->icuName);
    if (!converter.isOpen()) {
        for (char32_t codePoint : codePoints)
            appendUTF8(out, codePoint);
        return out;
    }
    // One character at a time, so that each one ICU cannot write (or that
    // the web's encoder refuses) becomes its reference.
    std::string bytes;
    for (char32_t codePoint : codePoints) {
        if (codePoint < 0x80 || (family == Family::ShiftJIS && codePoint == 0x80)) {
            out += static_cast<char>(codePoint);
            continue;
        }
        if (family == Family::EUCJP || family == Family::ShiftJIS) {
            // The yen sign and the overline are the ASCII bytes 0x5C and 0x7E
            // there, and the minus sign the full-width hyphen-minus.
            if (codePoint == 0xA5 || codePoint == 0x203E) {
                out += codePoint == 0xA5 ? '\x5C' : '\x7E';
                continue;
            }
        }
        if (family == Family::Big5 && ((codePoint >= 0x2400 && codePoint <= 0x241F) || codePoint == 0x2421)) {
            // Big5's row A3 holds the control pictures from C0 on (U+2421 at
            // E0), which ICU's table lacks.
            out += '\xA3';
            out += static_cast<char>(codePoint == 0x2421 ? 0xE0 : 0xC0 + (codePoint - 0x2400));
            continue;
        }
        if (family == Family::GBK && codePoint == 0x20AC) {
            out += '\x80';
            continue;
        }
        // U+E5E5 has no bytes in gb18030 (its old place is U+3000's).
        bool chinese = family == Family::GBK || family == Family::GB18030;
        if (chinese && codePoint == 0xE5E5) {
            appendReference(out, codePoint, style);
            continue;
        }
        if (family != Family::Other && !chinese && isPrivateUse(codePoint)) {
            appendReference(out, codePoint, style);
            continue;
        }
        char32_t mapped = (family == Family::EUCJP || family == Family::ShiftJIS) && codePoint == 0x2212 ? 0xFF0D : codePoint;
        char16_t pair[2];
        size_t count = codePointToUTF16(mapped, pair);
        if (!converter.convert(pair, count, false, bytes) || refusedBytes(family, bytes)) {
            appendReference(out, codePoint, style);
            continue;
        }
        out += bytes;
    }
    return out;
}

} // namespace Quendril
