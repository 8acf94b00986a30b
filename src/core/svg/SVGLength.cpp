#include "core/svg/SVGLength.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/StyleLengthParsers.h"

namespace Quendril {

bool parseLengthValue(const char* text, size_t length, uint32_t flags, CSSStyleValuePair& pair)
{
    CSSValueScanner scanner(text, length);
    if (!parseNumber(scanner))
        return false;
    float number = scanner.number;
    if ((number < 0 && !(flags & kAllowNegative)) || !isFiniteCSSNumber(number))
        return false;
    bool hasUnit = scanner.readIdentifier((flags & kAllowPercentage) ? uint32_t(CSSValueScanner::kIdentifierPercent) : 0u);
    const std::string& unit = scanner.word;
    if (!hasUnit && ((flags & kAllowUnitless) || number == 0)) {
        pair.valueKind = CSSStyleValuePair::kLength;
        pair.value = CSSLength(CSSLength::Px, number).toPayload();
    } else if (hasUnit && isLengthUnitName(unit.data(), unit.size())) {
        pair.valueKind = CSSStyleValuePair::kLength;
        pair.value = CSSLength(CSSLength::unitFromText(unit.data(), unit.size()), number).toPayload();
    } else if (hasUnit && (flags & kAllowPercentage) && unit == "%") {
        pair.valueKind = CSSStyleValuePair::kPercentage;
        pair.setFloatValue(number / 100);
    } else {
        return false;
    }
    return scanner.atEnd();
}

} // namespace Quendril
