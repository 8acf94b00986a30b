/*
 * Builds the garbage-collected records for value pairs and counters, and writes or compares
 * counters and text-overflow values. A counter is a record reached by pointer. A text-overflow
 * value is a bare 64-bit word whose lowest bit tells a keyword from a string pointer, so its
 * functions are static and take the word itself.
 */
#include "core/css/values/CSSValueRecords.h"

#include "core/css/values/StyleTextHelpers.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <gc.h>

#include <new>
#include <string>

namespace Quendril {

CSSValuePairRecord* CSSValuePairRecord::create(const CSSStyleValuePair& first, const CSSStyleValuePair& second)
{
    void* memory = GC_MALLOC(sizeof(CSSValuePairRecord));
    RELEASE_ASSERT(memory);
    return new (memory) CSSValuePairRecord { first, second };
}

CSSCounterValue* CSSCounterValue::create(String* name, String* separator, String* style)
{
    void* memory = GC_MALLOC(sizeof(CSSCounterValue));
    RELEASE_ASSERT(memory);
    return new (memory) CSSCounterValue { name, separator, static_cast<uint8_t>(style ? 1 : 0), style };
}

// Names and styles are compared by pointer, which holds only while both are interned. A null
// separator matches only another null, so counter(a) and counters(a, ".") differ.
bool CSSCounterValue::equals(const CSSCounterValue& other) const
{
    if (name != other.name || hasStyle != other.hasStyle || (hasStyle && style != other.style))
        return false;
    if (!separator || !other.separator)
        return separator == other.separator;
    return separator->equals(other.separator);
}

String* CSSCounterValue::toString() const
{
    std::string text = separator ? "counters(" : "counter(";
    if (name)
        text += name->toUTF8String();
    if (separator) {
        text += ", ";
        appendQuotedCSSString(text, separator->toUTF8String());
    }
    if (hasStyle && style) {
        text += ", ";
        text += style->toUTF8String();
    }
    text += ')';
    return String::fromUTF8(text);
}

String* CSSTextOverflowValue::toString(uint64_t word)
{
    if (word == clip)
        return String::fromASCII("clip");
    if (word == ellipsis)
        return String::fromASCII("ellipsis");
    // Other odd words and the null pointer 0 must not reach string(word), whose result is
    // dereferenced below.
    if (isKeyword(word) || !word) {
        QUENDRIL_LOG_WARN("text-overflow word %llu is no keyword", static_cast<unsigned long long>(word));
        return String::emptyString;
    }
    std::string text;
    appendQuotedCSSString(text, string(word)->toUTF8String());
    return String::fromUTF8(text);
}

bool CSSTextOverflowValue::equals(uint64_t a, uint64_t b)
{
    if (isKeyword(a) || isKeyword(b))
        return a == b;
    // A zero word equals only another zero; past this line both words are string pointers.
    if (!a || !b)
        return a == b;
    return string(a)->equals(string(b));
}

} // namespace Quendril
