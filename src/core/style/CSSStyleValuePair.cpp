/*
 * Interprets a style value stored as a kind and a raw 64-bit payload: writes it as CSS text,
 * compares two of them, converts one to a Length and reports the collected objects it points to.
 * The kind alone decides whether the payload is read as float bits, a packed number with its unit,
 * a keyword or a pointer, so kind and payload have to be set together. Value lists hold further
 * pairs, so writing, comparing and registering call themselves for the members.
 */
#include "core/style/CSSStyleValuePair.h"

#include "core/style/CSSAngle.h"
#include "core/style/CSSHeapPointerList.h"
#include "core/style/CSSKeywords.h"
#include "core/style/CSSLength.h"
#include "core/style/CSSStyleValueList.h"
#include "core/style/CSSTime.h"
#include "core/style/CalcData.h"
#include "core/style/Color.h"
#include "core/style/FilterFunction.h"
#include "core/style/Length.h"
#include "core/style/NamedColors.h"
#include "core/util/CLocale.h"
#include "core/util/String.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Quendril {

static_assert(sizeof(CSSStyleValuePair) == 24, "a pair is three words");

// The number sits in the low 32 bits as its bit pattern; memcpy reads it without breaking the
// aliasing rules.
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
    // Assigning the whole word clears the upper half, so 1.0f is stored as 0x3f800000 with nothing
    // left of an earlier pointer.
    value = bits;
}

String* CSSStyleValuePair::keyKindToString(KeyKind keyKind)
{
    const char* name = keyKindName(keyKind);
    return String::fromASCII(name, std::strlen(name));
}

// Decides which payloads heapObject hands to registerHeapPointers. A kind whose object nothing
// else keeps alive has to be listed here, or the collector could free the object while a pair
// still points to it. Conversely, a kind with a plain number must stay out, since its bits would
// be taken for an address.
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

void* CSSStyleValuePair::heapObject() const
{
    return valueKindHoldsObject(valueKind) ? reinterpret_cast<void*>(static_cast<uintptr_t>(value)) : nullptr;
}

String* CSSStyleValuePair::keyName(const CSSStyleValuePair& pair)
{
    return keyKindToString(pair.key());
}

namespace {

String* payloadString(const CSSStyleValuePair& pair)
{
    return reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value));
}

std::string formatNumber(const char* format, double number)
{
    // The C locale keeps the decimal separator a point, where the user's locale could make it a
    // comma and the text invalid CSS.
    ScopedCLocale cLocaleScope;
    char buffer[64];
    // snprintf returns the full length even if it had to cut the text, so a format has to stay
    // below 64 characters; "%g" does, with its six significant digits.
    int length = std::snprintf(buffer, sizeof(buffer), format, number);
    return std::string(buffer, static_cast<size_t>(length));
}

String* wrapped(const char* before, String* inner, const char* after)
{
    std::string text = before;
    text += inner->toUTF8String();
    text += after;
    return String::fromUTF8(text);
}

// Tests the bytes of UTF-8 text for a space or the controls from tab to carriage return. Bytes of
// non-ASCII characters cannot match, whether char is signed or not.
bool containsWhiteSpace(const std::string& text)
{
    for (char c : text) {
        if (c == ' ' || (c >= 0x09 && c <= 0x0d))
            return true;
    }
    return false;
}

String* listToString(const CSSStyleValueList& list)
{
    // Indexed by CSSStyleValueList::Separator, so the order has to follow that enum. The two comma
    // entries are alike because quoting is done per member below.
    static const char* const separators[] = { "", " ", ", ", ", ", " / " };
    uint32_t separator = list.separator();
    std::string text;
    for (uint64_t i = 0; i < list.size(); ++i) {
        if (i && separator < 5)
            text += separators[separator];
        std::string member = CSSStyleValuePair::toString(list.at(i))->toUTF8String();
        // With CommaSpaceQuoted, the plain strings "Old Face" and "serif" come out as "Old Face",
        // serif: only the member with white space gets quotes.
        if (separator == CSSStyleValueList::CommaSpaceQuoted && containsWhiteSpace(member))
            text += "\"" + member + "\"";
        else
            text += member;
    }
    return String::fromUTF8(text);
}

} // namespace

// Expects a payload that fits the kind: for the object kinds handled here the pointer is followed
// without a null check. Only times read value2, and the important flag is not written.
String* CSSStyleValuePair::toString(const CSSStyleValuePair& pair)
{
    switch (pair.valueKind) {
    case kInitial:
        return String::initialString;
    case kInherit:
        return String::inheritString;
    case kUnset:
        return String::unsetString;
    case kLength:
        return CSSLength::fromPayload(pair.value).toString();
    case kPercentage:
        // Percentages are stored as fractions: 0.5 becomes 50 and is written as 50%, a third as
        // 33.3333%.
        return String::fromASCII(formatNumber("%g", static_cast<double>(pair.floatValue() * 100)) + "%");
    case kAuto:
        return String::fromASCII("auto");
    case kNone:
        return String::fromASCII("none");
    case kNormal:
        return String::fromASCII("normal");
    case kNumber:
        return String::fromFloat(pair.floatValue());
    case kInteger:
        return String::fromInt(pair.intValue());
    case kAngle:
        return CSSAngle::fromPayload(pair.value).toString();
    case kTime:
        return CSSTime::fromPayload(pair.value, pair.value2).toString();
    case kQuotedString:
        return wrapped("\"", payloadString(pair), "\"");
    case kIdentifier:
    case kPlainString:
    case kVariableReference:
        // These return the pair's own string object, without quotes or a wrapper.
        return payloadString(pair);
    case kUrl:
        return wrapped("url(\"", payloadString(pair), "\")");
    case kPath:
        return wrapped("path(\"", payloadString(pair), "\")");
    case kAttr:
        return wrapped("attr(", payloadString(pair), ")");
    case kColor:
        return Color::fromPayload(pair.value).toString();
    case kNamedColor:
        return namedColorToString(pair.keywordValue());
    case kPropertyKind:
        return keyKindToString(static_cast<KeyKind>(pair.keywordValue()));
    case kCalc:
        return reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value))->toString();
    case kValueList:
        return listToString(*reinterpret_cast<CSSStyleValueList*>(static_cast<uintptr_t>(pair.value)));
    case kFilterFunction:
        return reinterpret_cast<CSSFilterFunctionValue*>(static_cast<uintptr_t>(pair.value))->toString();
    default:
        break;
    }
    // Kinds without a case above are tried as keywords; a null name leads on to the empty string.
    if (const char* keyword = cssKeywordName(static_cast<ValueKind>(pair.valueKind), pair.keywordValue()))
        return String::fromASCII(keyword);
    // Kinds whose objects write their own text arrive with the value parsers
    // that build them; until then they read as empty.
    return String::emptyString;
}

// Compares kind and value only. The key and the important flag of the two pairs are ignored, so a
// caller that cares has to compare them itself. Different kinds are unequal even if they mean the
// same, such as a number 0 and a length 0.
bool CSSStyleValuePair::valueEquals(const CSSStyleValuePair& a, const CSSStyleValuePair& b)
{
    if (a.valueKind != b.valueKind)
        return false;
    switch (a.valueKind) {
    case kInitial:
    case kInherit:
    case kUnset:
    case kAuto:
    case kNone:
    case kNormal:
        // These kinds say everything by themselves, so leftover payload bits do not count.
        return true;
    case kTime:
        return a.value == b.value && a.value2 == b.value2;
    case kPercentage:
    case kNumber:
        // Compared as floats rather than bits: 0 and -0 are equal, and a NaN differs even from
        // itself.
        return a.floatValue() == b.floatValue();
    case kQuotedString:
    case kPlainString:
    case kUrl:
    case kPath:
    case kAttr:
    case kVariableReference:
        // Compares the text, so two separate string objects with the same characters are equal.
        return payloadString(a)->equals(payloadString(b));
    case kCalc:
        return reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(a.value))
            ->equals(*reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(b.value)));
    case kValueList: {
        auto* first = reinterpret_cast<CSSStyleValueList*>(static_cast<uintptr_t>(a.value));
        auto* second = reinterpret_cast<CSSStyleValueList*>(static_cast<uintptr_t>(b.value));
        if (first->size() != second->size() || first->separator() != second->separator())
            return false;
        for (uint64_t i = 0; i < first->size(); ++i) {
            // Members are compared in order, and here the important flag does count, since the
            // recursive call would miss it.
            if (first->at(i).important != second->at(i).important || !valueEquals(first->at(i), second->at(i)))
                return false;
        }
        return true;
    }
    case kFilterFunction:
        return reinterpret_cast<CSSFilterFunctionValue*>(static_cast<uintptr_t>(a.value))
            ->equals(*reinterpret_cast<CSSFilterFunctionValue*>(static_cast<uintptr_t>(b.value)));
    default:
        // Numbers, units and keywords by value; identifiers and the objects
        // without an equality of their own by identity.
        return a.value == b.value;
    }
}

// Appends the objects of the members first and then the list object itself, which is a heap object
// too. A list of a URL and a number thus adds two entries: the URL's string and the list. A pair
// without an object adds none.
void CSSStyleValuePair::registerHeapPointers(const CSSStyleValuePair& pair, CSSHeapPointerList& list)
{
    if (pair.valueKind == kValueList) {
        auto* members = reinterpret_cast<CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
        for (uint64_t i = 0; i < members->size(); ++i)
            registerHeapPointers(members->at(i), list);
    }
    if (void* object = pair.heapObject())
        list.append(object);
}

// Mirrors registerHeapPointers with one removal for each append. The pair therefore needs the same
// payload, and a list the same members, as when it was registered; unregister before overwriting
// the pair.
void CSSStyleValuePair::unregisterHeapPointers(const CSSStyleValuePair& pair, CSSHeapPointerList& list)
{
    if (pair.valueKind == kValueList) {
        auto* members = reinterpret_cast<CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
        for (uint64_t i = 0; i < members->size(); ++i)
            unregisterHeapPointers(members->at(i), list);
    }
    if (void* object = pair.heapObject())
        list.removeFirst(object);
}

// Returns false and leaves out untouched when the value has no length form, so a caller can keep a
// default in it.
bool CSSStyleValuePair::valueToLength(const CSSStyleValuePair& pair, Length& out)
{
    switch (pair.valueKind) {
    case kLength:
        out = CSSLength::fromPayload(pair.value).toLength();
        return true;
    case kPercentage:
        // The fraction is passed on as stored, without the factor of 100 that toString applies.
        out = Length(pair.floatValue(), Length::Percent);
        return true;
    case kAuto:
        out = Length();
        return true;
    case kNumber:
        // A bare number counts as pixels: 10 becomes a fixed length of 10.
        out = Length(pair.floatValue(), Length::Fixed);
        return true;
    case kCalc: {
        auto* sum = reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value));
        uint8_t category = sum->resultCategory();
        // The category has to be checked before the sum is wrapped, since a calc() can also yield
        // a result that is no length, such as an angle or a time.
        if (category != kCalcNumber && category != kCalcLength && category != kCalcPercentage)
            return false;
        out = Length(sum);
        return true;
    }
    default:
        return false;
    }
}

} // namespace Quendril
