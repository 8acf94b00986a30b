/*
 * Maps encoding types to their MIME texts and back, and serializes form entries as name=value
 * pairs joined by "&". Each name and value passes first through the character encoder and then
 * through byte-wise escaping, so the escaped text is plain ASCII whatever the encoding.
 * formDataSetURL() places the result in the action URL as its query.
 */
#include "core/loader/FormDataEncoding.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/CharsetEncoder.h"
#include "platform/text/TextEncodingLabels.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

#include <string>

namespace Quendril {

namespace {

// Indexed by EncodeType, so the order must match the enum values 0 to 2.
const char* const kEncodeTypeNames[] = { "application/x-www-form-urlencoded", "multipart/form-data", "text/plain" };

} // namespace

void* FormDataSetItem::operator new(size_t size)
{
    // GC_MALLOC memory is scanned by the collector, so the strings and the file an item points to
    // stay reachable through it.
    void* object = GC_MALLOC(size);
    RELEASE_ASSERT(object);
    return object;
}

void FormDataSetItem::operator delete(void* block) noexcept
{
    GC_FREE(block);
}

EncodeType parseEncodeType(String* enctype)
{
    for (int i = 0; i < 3; ++i) {
        if (enctype && enctype->equals(kEncodeTypeNames[i]))
            return static_cast<EncodeType>(i);
    }
    // Null and unknown texts end here; a caller that wants a default encoding has to choose it
    // itself.
    return EncodeTypeNone;
}

String* encodeTypeToString(EncodeType type)
{
    // Keeps the index inside the table: EncodeTypeNone is 3 and has no entry.
    if (type < EncodeTypeURLEncoded || type > EncodeTypeTextPlain)
        return String::emptyString;
    return String::fromASCII(kEncodeTypeNames[type]);
}

namespace {

// application/x-www-form-urlencoded over bytes: ASCII letters, digits and
// * - . _ stay, a space becomes "+", every other byte %XX.
std::string urlencodedBytes(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Unsigned, because a negative char would give a negative index into hex. Byte 0xE9 takes
        // hex[14] and hex[9] and becomes "%E9".
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '*'
            || byte == '-' || byte == '.' || byte == '_') {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

} // namespace

String* encodeFormDataSet(FormDataSetItem* const* items, size_t count, EncodeType type, const TextEncoding* encoding)
{
    if (type == EncodeTypeMultipart) {
        QUENDRIL_LOG_WARN("Unsupported Handling multi part formdata encoding type");
        return String::emptyString;
    }
    if (type == EncodeTypeTextPlain) {
        QUENDRIL_LOG_WARN("Unsupported Handling plain text encoding type");
        return String::emptyString;
    }
    if (type != EncodeTypeURLEncoded)
        return String::emptyString;

    std::string result;
    for (size_t i = 0; i < count; ++i) {
        const FormDataSetItem* item = items[i];
        std::string name = urlencodedBytes(encodeText(encoding, item->name));
        std::string value = urlencodedBytes(encodeText(encoding, item->value));
        // A text field named isindex in first place adds only its bare value: "cats" there,
        // followed by a=1, gives "cats&a=1".
        if (i == 0 && item->name->equalsWithoutCase("isindex") && item->type->equalsWithoutCase("text")) {
            result += value;
            continue;
        }
        // A hidden _charset_ entry reports the encoding of this submission instead of its own
        // value.
        if (item->name->equalsWithoutCase("_charset_") && item->type->equalsWithoutCase("hidden"))
            value = encodesAsUTF8(encoding) ? "UTF-8" : encoding->name;
        if (i > 0)
            result += '&';
        result += name;
        result += '=';
        result += value;
    }
    if (result.empty())
        return String::emptyString;
    return String::fromASCII(result);
}

ResourceURL* formDataSetURL(ResourceURL* action, FormDataSetItem* const* items, size_t count, const TextEncoding* encoding)
{
    return action->createWithSearch(encodeFormDataSet(items, count, EncodeTypeURLEncoded, encoding));
}

} // namespace Quendril
