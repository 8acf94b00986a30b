/*
 * Gives meaning to the payload words of a pair: the value kind selects how they are written as
 * text, compared, turned into a Length or treated as a pointer to a collected object. The text and
 * equality switches call themselves for the members of lists and value pairs, so nested values
 * follow the same rules. Registration walks the same members and relies on valueKindHoldsObject to
 * tell pointers from plain numbers. A new value kind therefore has to be considered in each of
 * these places, since a kind without a case falls through to the keyword or 32-bit handling.
 */
#include "core/css/values/CSSStyleValuePair.h"
#include "platform/text/ShortestNumberText.h"

#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSGradientValue.h"
#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/CSSKeywords.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTime.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/FontFaceSrcData.h"
#include "core/css/values/NamedColors.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/canvas/Color.h"
#include "core/style/FilterFunction.h"
#include "core/style/GridStyleData.h"
#include "core/style/Length.h"
#include "core/style/TimingFunction.h"
#include "platform/text/CLocale.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

namespace Quendril {

// The three byte-sized fields and the bit-field take four bytes, padded to eight for the 64-bit
// words, so 8 + 8 + 8 = 24.
static_assert(sizeof(CSSStyleValuePair) == 24, "a pair is three words");

float CSSStyleValuePair::floatValue() const
{
    // Drops the high half of the word and copies the bits instead of converting the number: a word
    // of 0x3F800000 gives 1.0.
    uint32_t bits = static_cast<uint32_t>(value);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

void CSSStyleValuePair::setFloatValue(float number)
{
    uint32_t bits;
    std::memcpy(&bits, &number, sizeof(bits));
    // Widening the 32 bits clears the high half of the word, so nothing of an earlier payload
    // stays there. The second word is left alone.
    value = bits;
}

String* CSSStyleValuePair::keyKindToString(KeyKind keyKind)
{
    const char* name = keyKindName(keyKind);
    return String::fromASCII(name, std::strlen(name));
}

bool CSSStyleValuePair::valueKindHoldsObject(uint32_t valueKind)
{
    // A kind missing from this list gets null from heapObject, so registerHeapPointers records
    // nothing for it and the collector may free an object still in use. A kind listed here by
    // mistake would have its number taken for an address. kIdentifier is absent although its
    // payload is read as a String, because its names are interned.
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
    if (!valueKindHoldsObject(valueKind))
        return nullptr;
    // text-overflow keywords are odd tagged words, not pointers.
    if (valueKind == kTextOverflow && CSSTextOverflowValue::isKeyword(value))
        return nullptr;
    // A zero payload comes out as null, which the register and unregister functions skip.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

String* CSSStyleValuePair::keyName(const CSSStyleValuePair& pair)
{
    return keyKindToString(pair.key());
}

namespace {

// Nothing checks the type here: the caller must have tested the value kind first, as the switches
// below do.
template<typename T>
T* payloadObject(const CSSStyleValuePair& pair)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(pair.value));
}

String* payloadString(const CSSStyleValuePair& pair)
{
    return payloadObject<String>(pair);
}

// before, the payload text in double quotes (escaped), after.
String* quoted(const char* before, const CSSStyleValuePair& pair, const char* after)
{
    std::string text = before;
    String* inner = payloadString(pair);
    // A null payload string is written as an empty quoted text, so a kUrl pair without a string
    // gives url("").
    appendQuotedCSSString(text, inner ? inner->toUTF8String() : std::string());
    text += after;
    return String::fromUTF8(text);
}

// Whether a family name must be written as a quoted string to read back as
// one name: it holds a character that cannot stand in an unquoted name (a
// comma would split it, a quote or ";" would end the value), or white space
// when quoteWhiteSpace.
bool needsQuotes(const std::string& text, bool quoteWhiteSpace)
{
    // With quoteWhiteSpace false, Open Sans needs no quotes, and with it true the space alone asks
    // for them. A name such as A,B needs them in both cases, because the comma is not a name byte.
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || (byte >= 0x09 && byte <= 0x0d)) {
            if (quoteWhiteSpace)
                return true;
            continue;
        }
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a name in another script
        // can stay unquoted. The unsigned copy matters here, as a plain char may be negative for
        // those bytes.
        bool nameByte = byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
        if (!nameByte)
            return true;
    }
    return false;
}

String* listToString(const CSSStyleValueList& list)
{
    // Indexed by the Separator number, so the order must follow that enum. Entries 2 and 3 are the
    // same text because the two differ in how members are quoted, not in how they are joined.
    static const char* const separators[] = { "", " ", ", ", ", ", " / " };
    uint32_t separator = list.separator();
    std::string text;
    for (uint64_t i = 0; i < list.size(); ++i) {
        // The separator goes before each member but the first: members 1, 2 and 3 with SlashSpace
        // give 1 / 2 / 3. The bound keeps a number outside the table from being used as an index.
        if (i && separator < 5)
            text += separators[separator];
        // Goes back through toString, so a member that is itself a list is written with its own
        // separator before this list joins it.
        std::string member = CSSStyleValuePair::toString(list.at(i))->toUTF8String();
        if (separator == CSSStyleValueList::CommaSpaceQuoted && needsQuotes(member, true))
            appendQuotedCSSString(text, member);
        else
            text += member;
    }
    return String::fromUTF8(text);
}

float highHalfFloat(uint64_t word)
{
    // Lengths and angles keep their number in the upper 32 bits, where floatValue would read the
    // unit instead. The word 0x4120000000000001 gives 10.0 here, and its low half, 1, is the unit.
    uint32_t bits = static_cast<uint32_t>(word >> 32);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

bool sameImportance(const CSSStyleValuePair& a, const CSSStyleValuePair& b)
{
    return a.important == b.important;
}

bool sameString(const String* a, const String* b)
{
    // The pointer test also makes two null strings equal. One null and one non-null string differ,
    // even if the second is empty.
    if (a == b)
        return true;
    return a && b && a->equals(b);
}

} // namespace

String* CSSStyleValuePair::toString(const CSSStyleValuePair& pair)
{
    // Kinds with a text form of their own return from inside the switch. The remaining ones break
    // out of it and are looked up as keywords below.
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
        // Percentages are stored as fractions and scaled for the text, so 0.5 is written as 50%.
        // Scaling inside the helper lets it choose the digits for the scaled number.
        return String::fromASCII(shortestScaledNumberText(pair.floatValue(), 100) + "%");
    case kAuto:
        return String::fromASCII("auto");
    case kNone:
        return String::fromASCII("none");
    case kNormal:
        return String::fromASCII("normal");
    case kNumber:
        // Only an infinite iteration count stores infinity: written as the
        // keyword that sets it, so that the text reads back.
        if (std::isinf(pair.floatValue()))
            return String::fromASCII("infinite");
        return String::fromFloat(pair.floatValue());
    case kInteger:
        return String::fromInt(pair.intValue());
    case kAngle:
        return CSSAngle::fromPayload(pair.value).toString();
    case kTime:
        return CSSTime::fromPayload(pair.value, pair.value2).toString();
    case kQuotedString:
        return quoted("", pair, "");
    case kPlainString:
        // A single family name: unquoted (white space included) unless that
        // would not read back as the same name.
        if (pair.key() == KeyKind::FontFamily && payloadString(pair)) {
            std::string name = payloadString(pair)->toUTF8String();
            if (needsQuotes(name, false)) {
                std::string text;
                appendQuotedCSSString(text, name);
                return String::fromUTF8(text);
            }
        }
        return payloadString(pair);
    // Returns the String the payload points to, not a new one, so the result is shared with the
    // pair.
    case kIdentifier:
    case kVariableReference:
        return payloadString(pair);
    case kAttr: {
        // The attribute name, written back as the function it was read from.
        String* name = payloadString(pair);
        return String::fromUTF8("attr(" + (name ? name->toUTF8String() : std::string()) + ")");
    }
    case kUrl:
        return quoted("url(", pair, ")");
    case kPath:
        return quoted("path(", pair, ")");
    case kColor:
        return Color::fromPayload(pair.value).toString();
    case kNamedColor:
        return namedColorToString(pair.keywordValue());
    case kPropertyKind:
        // 0 is "none" or a name no transition applies to: written "none",
        // which reads back as 0 (an empty text would read as no value).
        if (pair.keywordValue() == 0)
            return String::fromASCII("none");
        return keyKindToString(static_cast<KeyKind>(pair.keywordValue() <= lastShorthand ? pair.keywordValue() : 0));
    case kFilterFunction:
        return payloadObject<CSSFilterFunctionValue>(pair)->toString();
    case kCalc:
        return payloadObject<CalcSum>(pair)->toString();
    case kFontFaceSources:
        return payloadObject<FontFaceSrcData>(pair)->toString();
    case kValueList:
        return listToString(*payloadObject<CSSStyleValueList>(pair));
    case kValuePair: {
        auto* record = payloadObject<CSSValuePairRecord>(pair);
        // Both halves go through toString and are joined by one space, so lengths of 10px and 20px
        // give 10px 20px. The halves' important bits are not written.
        std::string text = toString(record->first)->toUTF8String();
        text += ' ';
        text += toString(record->second)->toUTF8String();
        return String::fromUTF8(text);
    }
    case kTransformList:
        return payloadObject<CSSTransformFunctionList>(pair)->toString();
    case kTimingFunction:
        return payloadObject<TimingFunction>(pair)->toString();
    case kCounter:
        return payloadObject<CSSCounterValue>(pair)->toString();
    case kClipRect:
        return payloadObject<ClipRectValue>(pair)->toString();
    case kGridTrackList:
        return payloadObject<GridTrackList>(pair)->toString();
    case kGridTemplateAreas:
        return payloadObject<GridTemplateAreas>(pair)->toString();
    case kTextOverflow:
        // Takes the raw word, because the payload can be a tagged keyword that must not be
        // followed as a pointer.
        return CSSTextOverflowValue::toString(pair.value);
    case kGradient:
        return payloadObject<CSSGradientValue>(pair)->toString();
    default:
        break;
    }
    // Checked before the cast below, so the keyword lookup receives kinds under 96 and a number of
    // 96 or more is logged instead.
    if (pair.valueKind >= valueKindCount) {
        QUENDRIL_LOG_WARN("value kind %u has no text", static_cast<unsigned>(pair.valueKind));
        return String::emptyString;
    }
    // Null and an empty text mean different things here. An empty text is a known keyword that is
    // written as nothing and returns quietly, while null means the number is not in the list and
    // falls through to the warning.
    if (const char* keyword = cssKeywordText(static_cast<ValueKind>(pair.valueKind), pair.keywordValue()))
        return keyword[0] ? String::fromASCII(keyword) : String::emptyString;
    // A stored keyword number outside its kind's list (vertical-align keeps
    // keyword 8 beside lengths, for example): logged, written as nothing.
    QUENDRIL_LOG_WARN("keyword %u is outside the list of value kind %u", pair.keywordValue(),
        static_cast<unsigned>(pair.valueKind));
    return String::emptyString;
}

bool CSSStyleValuePair::valueEquals(const CSSStyleValuePair& a, const CSSStyleValuePair& b)
{
    // From here on both payloads can be read as the same type. It also means that values of
    // different kinds are unequal even if they would act alike: a kNumber of 0 does not equal a
    // kLength of 0.
    if (a.valueKind != b.valueKind)
        return false;
    switch (a.valueKind) {
    case kInitial:
    case kInherit:
    case kUnset:
    case kAuto:
    case kNone:
    case kNormal:
        // These kinds are complete without a payload, so whatever the words hold is ignored.
        return true;
    case kLength:
    case kAngle:
        // The unit (low half), then the numbers as floats (high half; 0
        // equals -0).
        return static_cast<uint32_t>(a.value) == static_cast<uint32_t>(b.value)
            && highHalfFloat(a.value) == highHalfFloat(b.value);
    case kTime: {
        double first;
        double second;
        std::memcpy(&first, &a.value2, sizeof(first));
        std::memcpy(&second, &b.value2, sizeof(second));
        // The units must match as well, with no conversion: 1s and 1000ms are unequal although
        // both last 1000 milliseconds. The numbers are compared as doubles, so 0 equals -0 and NaN
        // does not equal itself.
        return a.value == b.value && first == second;
    }
    case kPercentage:
    case kNumber:
        // Compares numbers and not bits, with the same results for -0 and NaN as for times.
        return a.floatValue() == b.floatValue();
    case kColor:
        // The form byte (rgb or hsl text) is not part of the colour.
        return static_cast<uint32_t>(a.value) == static_cast<uint32_t>(b.value);
    case kQuotedString:
    case kPlainString:
    case kUrl:
    case kPath:
    case kAttr:
    case kVariableReference:
        return sameString(payloadString(a), payloadString(b));
    case kIdentifier:
        // Interned names: identity.
        return a.value == b.value;
    case kCounter:
        // Two records read from one text hold the same interned names.
        return payloadObject<CSSCounterValue>(a)->equals(*payloadObject<CSSCounterValue>(b));
    case kFilterFunction:
        return payloadObject<CSSFilterFunctionValue>(a)->equals(*payloadObject<CSSFilterFunctionValue>(b));
    case kCalc:
        return payloadObject<CalcSum>(a)->equals(*payloadObject<CalcSum>(b));
    case kFontFaceSources:
        return payloadObject<FontFaceSrcData>(a)->equals(*payloadObject<FontFaceSrcData>(b));
    case kValueList: {
        // Member by member; the separators are not compared.
        auto* first = payloadObject<CSSStyleValueList>(a);
        auto* second = payloadObject<CSSStyleValueList>(b);
        if (first->size() != second->size())
            return false;
        for (uint64_t i = 0; i < first->size(); ++i) {
            // valueEquals leaves out the importance of the pairs it is given, so the members' bits
            // have to be tested separately, here and for value pairs below.
            if (!sameImportance(first->at(i), second->at(i)) || !valueEquals(first->at(i), second->at(i)))
                return false;
        }
        return true;
    }
    case kValuePair: {
        auto* first = payloadObject<CSSValuePairRecord>(a);
        auto* second = payloadObject<CSSValuePairRecord>(b);
        return sameImportance(first->first, second->first) && valueEquals(first->first, second->first)
            && sameImportance(first->second, second->second) && valueEquals(first->second, second->second);
    }
    case kTransformList:
        return payloadObject<CSSTransformFunctionList>(a)->equals(*payloadObject<CSSTransformFunctionList>(b));
    case kTimingFunction:
        return TimingFunction::equals(payloadObject<TimingFunction>(a), payloadObject<TimingFunction>(b));
    case kClipRect: {
        auto* first = payloadObject<ClipRectValue>(a);
        auto* second = payloadObject<ClipRectValue>(b);
        return first->top.equals(second->top) && first->right.equals(second->right)
            && first->bottom.equals(second->bottom) && first->left.equals(second->left);
    }
    case kGridTrackList:
        return payloadObject<GridTrackList>(a)->equals(*payloadObject<GridTrackList>(b));
    case kGridTemplateAreas:
        return payloadObject<GridTemplateAreas>(a)->equals(payloadObject<GridTemplateAreas>(b));
    case kTextOverflow:
        // Either side may be a tagged keyword, so both words are passed on without being turned
        // into pointers.
        return CSSTextOverflowValue::equals(a.value, b.value);
    case kGradient:
        return payloadObject<CSSGradientValue>(a)->equals(*payloadObject<CSSGradientValue>(b));
    default:
        // Integers, named colours, property names and every keyword kind
        // (font-kerning, box-orient, mask-type and the stroke keywords
        // included): the 32-bit payloads.
        return static_cast<uint32_t>(a.value) == static_cast<uint32_t>(b.value);
    }
}

bool CSSStyleValuePair::equals(const CSSStyleValuePair& a, const CSSStyleValuePair& b)
{
    return a.important == b.important && valueEquals(a, b);
}

namespace {

// The pairs a ValueList or ValuePair payload holds, visited in order.
template<typename Visit>
void forEachMember(const CSSStyleValuePair& pair, Visit visit)
{
    // Visits direct members only, and the visitors below recurse for deeper ones. Other kinds have
    // no members here. That includes transform lists, which live in scanned memory and so keep
    // their own arguments alive.
    if (pair.valueKind == CSSStyleValuePair::kValueList) {
        auto* members = payloadObject<CSSStyleValueList>(pair);
        for (uint64_t i = 0; i < members->size(); ++i)
            visit(members->at(i));
    } else if (pair.valueKind == CSSStyleValuePair::kValuePair) {
        auto* record = payloadObject<CSSValuePairRecord>(pair);
        visit(record->first);
        visit(record->second);
    }
}

} // namespace

void CSSStyleValuePair::registerHeapPointers(const CSSStyleValuePair& pair, CSSHeapPointerList& list)
{
    // For a list that holds one url pair, the url's String is added first and then the list object
    // itself.
    forEachMember(pair, [&](const CSSStyleValuePair& member) { registerHeapPointers(member, list); });
    if (void* object = pair.heapObject())
        list.append(object);
}

void CSSStyleValuePair::unregisterHeapPointers(const CSSStyleValuePair& pair, CSSHeapPointerList& list)
{
    // Walks the payload as it is now, so call this before the pair is overwritten or its members
    // change. Otherwise the old objects stay in the list.
    forEachMember(pair, [&](const CSSStyleValuePair& member) { unregisterHeapPointers(member, list); });
    if (void* object = pair.heapObject())
        list.removeAll(object);
}

bool CSSStyleValuePair::valueToLength(const CSSStyleValuePair& pair, Length& out)
{
    // out is written only when the result is true, so after a false the caller still has its
    // earlier Length.
    switch (pair.valueKind) {
    case kLength:
        out = CSSLength::fromPayload(pair.value).toLength();
        return true;
    case kPercentage:
        // The stored fraction is passed on unscaled: 50% arrives as 0.5.
        out = Length(pair.floatValue(), Length::Percent);
        return true;
    case kAuto:
        out = Length();
        return true;
    case kNumber:
        out = Length(pair.floatValue(), Length::Fixed);
        return true;
    case kCalc: {
        auto* sum = reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value));
        // The sum's result category decides. A sum that yields something else, such as an angle,
        // is refused before out is touched.
        uint8_t category = sum->resultCategory();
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
