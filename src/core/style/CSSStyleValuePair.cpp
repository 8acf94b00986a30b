#include "core/style/CSSStyleValuePair.h"

#include "core/util/String.h"

#include <cstring>

namespace Quendril {

static_assert(sizeof(CSSStyleValuePair) == 24, "a pair is three words");

float CSSStyleValuePair::floatValue() const
{
    uint32_t bits = static_cast<uint32_t>(value);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

void CSSStyleValuePair::setFloatValue(float number)
{
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof(bits));
    value = bits;
}

String* CSSStyleValuePair::keyKindToString(KeyKind keyKind)
{
    const char* name = keyKindName(keyKind);
    return String::fromASCII(name, std::strlen(name));
}

bool CSSStyleValuePair::valueKindHoldsObject(uint32_t valueKind)
{
    switch (valueKind) {
    case kQuotedString:
    case kPlainString:
    case kUrl:
    case kPath:
    case kFilterFunction:
    case kCalc:
    case kFontFaceSources:
    case kValueList:
    case kValuePair:
    case kTransformList:
    case kTimingFunction:
    case kAttr:
    case kCounter:
    case kClipRect:
    case kGridTrackList:
    case kGridTemplateAreas:
    case kTextOverflow:
    case kVariableReference:
    case kGradient:
        return true;
    default:
        return false;
    }
}

} // namespace Quendril
