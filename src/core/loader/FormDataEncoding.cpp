#include "core/loader/FormDataEncoding.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

namespace Quendril {

namespace {

const char* const kEncodeTypeNames[] = { "application/x-www-form-urlencoded", "multipart/form-data", "text/plain" };

} // namespace

void* FormDataSetItem::operator new(size_t size)
{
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
    return EncodeTypeNone;
}

String* encodeTypeToString(EncodeType type)
{
    if (type < EncodeTypeURLEncoded || type > EncodeTypeTextPlain)
        return String::emptyString;
    return String::fromASCII(kEncodeTypeNames[type]);
}

String* encodeFormDataSet(FormDataSetItem* const* items, size_t count, EncodeType type)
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
        String* name = createPercentEncodingString(item->name, true);
        String* value = createPercentEncodingString(item->value, true);
        if (i == 0 && name->equalsWithoutCase("isindex") && item->type->equalsWithoutCase("text")) {
            result += value->toUTF8String();
            continue;
        }
        if (name->equalsWithoutCase("_charset_") && item->type->equalsWithoutCase("hidden"))
            value = String::fromASCII("UTF-8");
        if (i > 0)
            result += '&';
        result += name->toUTF8String();
        result += '=';
        result += value->toUTF8String();
    }
    if (result.empty())
        return String::emptyString;
    return String::fromASCII(result);
}

ResourceURL* formDataSetURL(ResourceURL* action, FormDataSetItem* const* items, size_t count)
{
    return action->createWithSearch(encodeFormDataSet(items, count, EncodeTypeURLEncoded));
}

} // namespace Quendril
