/*
 * Turns parsed CSS filter values into the objects a computed style keeps, and those objects back
 * into CSS values and text. FilterFunctions::createList walks a parsed value list and passes its
 * filter functions to create, which makes a blur object holding a Length, or for the other kinds
 * an object that remembers nothing but its kind. toCSSValueList goes the opposite way by asking
 * the objects in the list for their toCSSValue. Because the argument of a non-blur function is
 * dropped on the way in, its later text, comparison and CSS value rest on the kind alone.
 */
#include "core/style/FilterFunction.h"

#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CalcData.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/canvas/ShadowBlur.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Quendril {

namespace {

// Indexed directly by FilterFunctionKind, so the order must follow the enum from FilterBlur to
// FilterSepia. FilterUrl has no entry, which is why the lookups below stop before it.
const char* const kFilterNames[] = {
    "blur", "drop-shadow", "hue-rotate", "brightness", "contrast", "grayscale", "invert", "opacity", "saturate", "sepia",
};

String* formatted(const char* format, const char* argument)
{
    char buffer[100];
    int length = std::snprintf(buffer, sizeof(buffer), format, argument);
    if (length < 0)
        return String::emptyString;
    // snprintf returns the length the full text would have had, not what it stored. A 120-byte
    // result therefore has to be cut to the 99 bytes that fit before the terminator, or the read
    // would run past the buffer.
    return String::fromUTF8(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

} // namespace

const char* filterFunctionName(int32_t kind)
{
    return kind >= 0 && kind < FilterUrl ? kFilterNames[kind] : "";
}

int32_t filterFunctionKindFromName(const char* bytes, size_t length)
{
    // The length is compared first, so the name needs no terminator and a prefix does not match:
    // "blurs" has 5 bytes against the 4 of "blur".
    for (int32_t kind = 0; kind < FilterUrl; ++kind) {
        if (std::strlen(kFilterNames[kind]) == length && !std::memcmp(kFilterNames[kind], bytes, length))
            return kind;
    }
    return -1;
}

String* CSSFilterFunctionValue::toString() const
{
    String* argumentText = CSSStyleValuePair::toString(argument);
    if (kind == FilterUrl)
        return argumentText;
    return String::fromUTF8(std::string(filterFunctionName(kind)) + "(" + argumentText->toUTF8String() + ")");
}

bool CSSFilterFunctionValue::equals(const CSSFilterFunctionValue& other) const
{
    return kind == other.kind && CSSStyleValuePair::valueEquals(argument, other.argument);
}

void BlurFilterFunction::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    m_radius.convertFontRelativeToFixed(conversion);
}

bool BlurFilterFunction::isTrivial() const
{
    return m_radius.isFixed() && m_radius.value() == 1.0f;
}

String* BlurFilterFunction::toString() const
{
    return formatted("blur(%s) ", m_radius.toString()->toUTF8String().c_str());
}

CSSFilterFunctionValue* BlurFilterFunction::toCSSValue() const
{
    CSSFilterFunctionValue* value = new CSSFilterFunctionValue();
    value->kind = FilterBlur;
    value->argument.valueKind = CSSStyleValuePair::kLength;
    // The number is written as pixels without looking at the length's type, so a font-relative
    // radius has to go through convertFontRelativeToFixed before this.
    value->argument.value = CSSLength(CSSLength::Px, m_radius.value()).toPayload();
    return value;
}

bool BlurFilterFunction::equals(const FilterFunction* other) const
{
    if (!other || other->kind() != FilterBlur)
        return false;
    return m_radius.equals(static_cast<const BlurFilterFunction*>(other)->m_radius);
}

void BlurFilterFunction::apply(uint8_t* pixels, size_t stride, int32_t width, int32_t height) const
{
    ShadowBlur blur(pixels, stride, width, height);
    blur.process(m_radius.value());
    blur.release();
}

String* UnsupportedFilterFunction::toString() const
{
    return formatted("%s(not supported) ", filterFunctionName(kind()));
}

CSSFilterFunctionValue* UnsupportedFilterFunction::toCSSValue() const
{
    CSSFilterFunctionValue* value = new CSSFilterFunctionValue();
    value->kind = kind();
    value->argument.valueKind = kind() == FilterUrl ? CSSStyleValuePair::kUrl : CSSStyleValuePair::kPlainString;
    // The declared argument was not kept by create, so a fixed word takes its place. The payload
    // is a String pointer for both value kinds chosen above.
    value->argument.value = reinterpret_cast<uintptr_t>(String::fromASCII("unsupported"));
    return value;
}

bool UnsupportedFilterFunction::equals(const FilterFunction* other) const
{
    return other && other->kind() == kind();
}

void UnsupportedFilterFunction::apply(uint8_t*, size_t, int32_t, int32_t) const
{
    QUENDRIL_LOG_INFO("%s is unsupported", filterFunctionName(kind()));
}

namespace FilterFunctions {

FilterFunction* create(const CSSFilterFunctionValue& value)
{
    if (value.kind == FilterBlur) {
        Length radius;
        // A plain length is unpacked straight from its payload; other argument kinds go through
        // the general conversion, which fills radius by reference.
        if (value.argument.valueKind == CSSStyleValuePair::kLength)
            radius = CSSLength::fromPayload(value.argument.value).toLength();
        else
            CSSStyleValuePair::valueToLength(value.argument, radius);
        return new BlurFilterFunction(radius);
    }
    if (value.kind >= FilterDropShadow && value.kind <= FilterUrl)
        return new UnsupportedFilterFunction(value.kind);
    // Reached for a negative kind or one above FilterUrl. It ends the process, which is why no
    // value is returned here.
    RELEASE_ASSERT_NOT_REACHED();
}

FilterFunctionList* createList(const CSSStyleValuePair& pair)
{
    if (pair.valueKind != CSSStyleValuePair::kValueList)
        return nullptr;
    const auto* items = reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
    if (!items || !items->size())
        return nullptr;
    FilterFunctionList* list = new (GC_MALLOC(sizeof(FilterFunctionList))) FilterFunctionList();
    for (uint64_t i = 0; i < items->size(); ++i) {
        const CSSStyleValuePair& item = items->at(i);
        // Other items are dropped without failing the whole value, so a list holding none but such
        // items gives an empty list rather than null. toCSSValueList writes that as none.
        if (item.valueKind != CSSStyleValuePair::kFilterFunction)
            continue;
        list->push_back(create(*reinterpret_cast<const CSSFilterFunctionValue*>(static_cast<uintptr_t>(item.value))));
    }
    return list;
}

void toCSSValueList(const FilterFunctionList& list, CSSStyleValuePair& out)
{
    if (list.empty()) {
        out.valueKind = CSSStyleValuePair::kNone;
        out.value = 0;
        return;
    }
    CSSStyleValueList* values = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (const FilterFunction* function : list) {
        CSSStyleValuePair item;
        item.valueKind = CSSStyleValuePair::kFilterFunction;
        item.value = reinterpret_cast<uintptr_t>(function->toCSSValue());
        values->append(item);
    }
    out.valueKind = CSSStyleValuePair::kValueList;
    out.value = reinterpret_cast<uintptr_t>(values);
}

bool blurRadius(const FilterFunctionList& list, Length& out)
{
    for (const FilterFunction* function : list) {
        if (function->kind() == FilterBlur) {
            out = static_cast<const BlurFilterFunction*>(function)->radius();
            return true;
        }
    }
    // out is left as the caller set it when no blur was found.
    return false;
}

} // namespace FilterFunctions

} // namespace Quendril
