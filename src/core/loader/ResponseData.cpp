/*
 * Creates collected response records and registers a finalizer for each: the collector runs no C++
 * destructor by itself, and the body vector's buffer would otherwise leak.
 */
#include "core/loader/ResponseData.h"

#include "platform/text/String.h"

namespace Quendril {

ResponseData* ResponseData::create()
{
    auto* response = new ResponseData();
    GC_register_finalizer_no_order(response, finalize, nullptr, nullptr, nullptr);
    return response;
}

ResponseData::ResponseData()
    : url(String::emptyString)
    , statusText(String::emptyString)
    , mimeType(String::emptyString)
{
}

void ResponseData::finalize(void* object, void*)
{
    static_cast<ResponseData*>(object)->~ResponseData();
}

} // namespace Quendril
