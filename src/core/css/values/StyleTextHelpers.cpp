/*
 * Converts parsed CSS value pairs into Length values and supplies the byte-string operations used
 * to cut, compare and write CSS text. For positions, keywords become fractions of 100% and plain
 * values go through lengthFromValuePair; an offset from the right or bottom edge is printed to
 * text, put into a calc() and parsed again. The string functions keep no state and work on UTF-8
 * bytes, so characters outside ASCII pass through them byte by byte. The two append functions add
 * to the caller's string and leave what it already holds.
 */
#include "core/css/values/StyleTextHelpers.h"

#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/StyleLengthParsers.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

String* ClipRectValue::toString() const
{
    std::string text = "rect(";
    // The order of this array is the order in which rect() writes its edges.
    const Length* sides[] = { &top, &right, &bottom, &left };
    for (size_t i = 0; i < 4; ++i) {
        if (i)
            text += ", ";
        text += sides[i]->toString()->toUTF8String();
    }
    text += ")";
    return String::fromUTF8(text);
}

Length lengthFromValuePair(const CSSStyleValuePair& pair)
{
    if (pair.valueKind == CSSStyleValuePair::kLength)
        return CSSLength::fromPayload(pair.value).toLength();
    if (pair.valueKind == CSSStyleValuePair::kPercentage)
        return Length(pair.floatValue(), Length::Percent);
    // The kind is not checked here: whatever is neither a length nor a percentage is taken as a
    // CalcSum pointer. positionValueToLength filters the kinds before it calls.
    return Length(reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value)));
}

// Percentages are fractions here, so 1 means 100% and 0.5 means 50%. On a false return out has not
// been given a usable value, so callers must check the result.
bool positionValueToLength(const CSSStyleValuePair& pair, Length& out)
{
    switch (pair.valueKind) {
    case CSSStyleValuePair::kPositionKeyword:
        // The numbers are those of the position keywords stored by parseObjectPosition.
        switch (pair.keywordValue()) {
        case 1: // top
        case 4: // left
            out = Length(0, Length::Percent);
            return true;
        case 2: // right
        case 3: // bottom
            out = Length(1, Length::Percent);
            return true;
        case 5: // center
            out = Length(0.5f, Length::Percent);
            return true;
        default:
            return false;
        }
    case CSSStyleValuePair::kLength:
    case CSSStyleValuePair::kPercentage:
    case CSSStyleValuePair::kCalc:
        out = lengthFromValuePair(pair);
        return true;
    case CSSStyleValuePair::kValuePair: {
        // (keyword, offset): an offset from the left or top edge, or from
        // the right or bottom edge (100% less the offset).
        auto* record = reinterpret_cast<const CSSValuePairRecord*>(static_cast<uintptr_t>(pair.value));
        const CSSStyleValuePair& keyword = record->first;
        const CSSStyleValuePair& offset = record->second;
        if (keyword.valueKind != CSSStyleValuePair::kPositionKeyword)
            return false;
        uint32_t edge = keyword.keywordValue();
        // Left and top are where positions start, so the offset is already the answer: "left 10px"
        // is 10px.
        if (edge == 1 || edge == 4)
            return positionValueToLength(offset, out);
        if (edge != 2 && edge != 3)
            return false;
        // Two percentages can be subtracted directly, without a calc: "right 20%" gives 1 - 0.2,
        // which is 80%.
        if (offset.valueKind == CSSStyleValuePair::kPercentage) {
            out = Length(1 - offset.floatValue(), Length::Percent);
            return true;
        }
        if (offset.valueKind != CSSStyleValuePair::kLength && offset.valueKind != CSSStyleValuePair::kCalc)
            return false;
        std::string offsetText = CSSStyleValuePair::toString(offset)->toUTF8String();
        // Drops the word calc but keeps its parentheses, so that the whole sum is subtracted: an
        // offset of calc(10px + 1%) ends up as calc(100% - (10px + 1%)).
        if (!offsetText.compare(0, 5, "calc("))
            offsetText.replace(0, 4, "");
        CSSStyleValuePair difference;
        if (!updateValueCalc(difference, "calc(100% - " + offsetText + ")", CalcParseCategory::Length,
                kAllowNegative | kAllowPercentage)
            || difference.valueKind != CSSStyleValuePair::kCalc)
            return false;
        out = lengthFromValuePair(difference);
        return true;
    }
    default:
        return false;
    }
}

// Fails only when the pair is not a list. An empty list still succeeds with both sides at their
// default, and items after the second are not looked at.
bool sizeValueToLengthSize(const CSSStyleValuePair& pair, LengthSize& out)
{
    if (pair.valueKind != CSSStyleValuePair::kValueList)
        return false;
    const auto* list = reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
    LengthSize size;
    if (list->size() > 0 && !CSSStyleValuePair::valueToLength(list->at(0), size.width))
        size.width = Length();
    if (list->size() > 1 && !CSSStyleValuePair::valueToLength(list->at(1), size.height))
        size.height = Length();
    out = size;
    return true;
}

// Comparing sizes first keeps memcmp inside both buffers and makes a NUL byte inside text count as
// a difference. Case matters.
bool equalsASCII(const std::string& text, const char* nulTerminated)
{
    size_t length = std::strlen(nulTerminated);
    return text.size() == length && !std::memcmp(text.data(), nulTerminated, length);
}

// The size test comes first so that memcmp never reads past a short text. An empty prefix matches
// every text.
bool startsWithASCII(const std::string& text, const char* nulTerminatedPrefix)
{
    size_t length = std::strlen(nulTerminatedPrefix);
    return text.size() >= length && !std::memcmp(text.data(), nulTerminatedPrefix, length);
}

// The result has at least one piece: "a,,b" gives "a", "" and "b", a trailing separator adds an
// empty piece, and an empty text gives one empty piece.
std::vector<std::string> splitString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

namespace {

// No character from U+0080 to U+00FF is bidi class white-space neutral, so a
// byte test needs no Unicode data.
bool isStrippedSpace(unsigned char byte)
{
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0d);
}

} // namespace

std::string stripWhitespace(const std::string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && isStrippedSpace(static_cast<unsigned char>(text[start])))
        ++start;
    // Stops at start, so a text made only of white space gives an empty string.
    while (end > start && isStrippedSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

// Line breaks need the hexadecimal form because a raw one would end the CSS string early. Other
// bytes, UTF-8 sequences included, are copied as they are.
void appendQuotedCSSString(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // Line breaks as hexadecimal escapes; the space ends the escape.
        case '\n':
            out += "\\a ";
            break;
        case '\r':
            out += "\\d ";
            break;
        case '\f':
            out += "\\c ";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

void appendCSSIdentifier(std::string& out, const std::string& text, bool escapeLatin1Controls)
{
    // Writes one byte as a hexadecimal escape without a leading zero: 0x0a gives "\a " and the
    // digit 1 gives "\31 ".
    auto appendHex = [&out](unsigned char c) {
        static const char digits[] = "0123456789abcdef";
        out += '\\';
        if (c >= 0x10)
            out += digits[c >> 4];
        out += digits[c & 0xf];
        // The space ends the escape, so a following hex digit stays apart.
        out += ' ';
    };
    if (text == "-") {
        out += "\\-";
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool digit = c >= '0' && c <= '9';
        // NUL must be tested before the control characters, or it would be written as an escape.
        // In the next branch the lead byte C2 means that the second byte equals the code point, so
        // that byte alone is escaped and both bytes are consumed.
        if (!c) {
            out += "\xef\xbf\xbd";
        } else if (escapeLatin1Controls && c == 0xc2 && i + 1 < text.size()
            && static_cast<unsigned char>(text[i + 1]) <= 0xa0) {
            // U+0080 to U+00A0 (C2 80 to C2 A0) are no name characters.
            appendHex(static_cast<unsigned char>(text[++i]));
        } else if (c < 0x20 || c == 0x7f || (digit && (i == 0 || (i == 1 && text[0] == '-')))) {
            // A digit is escaped only where it would make the text read as a number: "1a" becomes
            // "\31 a" and "-1" becomes "-\31 ", while "a1" is unchanged.
            appendHex(c);
        } else if (c >= 0x80 || digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            // Printable ASCII that cannot stand in a name gets a backslash: "a.b" becomes "a\.b".
            out += '\\';
            out += static_cast<char>(c);
        }
    }
}

} // namespace Quendril
