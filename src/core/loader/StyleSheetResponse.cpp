/*
 * Judges a style sheet reply in steps: scheme, then status, then origin and MIME type, each able
 * to settle the answer. Values come from the request's response record where there is one,
 * otherwise from the resource itself.
 */
#include "core/loader/StyleSheetResponse.h"

#include "core/dom/Document.h"
#include "core/loader/Resource.h"
#include "core/loader/ResponseData.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// "text/css" out of "Text/CSS; charset=utf-8".
bool isTextCSSType(String* mimeType)
{
    if (!mimeType)
        return false;
    std::string type = mimeType->toUTF8String();
    size_t end = type.find(';');
    if (end != std::string::npos)
        type.resize(end);
    size_t first = type.find_first_not_of(" \t");
    size_t last = type.find_last_not_of(" \t");
    // Nothing but blanks is left, as with "; charset=utf-8". Returning here also keeps substr from
    // throwing on a start of npos.
    if (first == std::string::npos)
        return false;
    type = type.substr(first, last - first + 1);
    for (char& c : type)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return type == "text/css";
}

} // namespace

bool isUsableStyleSheetResponse(Resource* resource, Document* document)
{
    ResourceURL* url = resource->url();
    ResourceRequest* request = resource->resourceRequest();
    ResourceURL* finalURL = url;
    // Origin and scheme are judged by the response's URL, so a redirect to another site counts as
    // cross-origin. Without such a URL the requested one is used.
    if (request && request->response() && request->response()->url && !request->response()->url->isEmpty())
        finalURL = ResourceURL::create(request->response()->url);
    bool network = finalURL->kind() == ResourceURL::Http || finalURL->kind() == ResourceURL::Https;
    // Replies by other schemes are accepted without a status or type test.
    if (!network)
        return true;
    uint32_t status = request && request->response() ? request->response()->status : resource->statusCode();
    std::string address = url->urlString()->toUTF8String();
    if (status < 200 || status > 299) {
        QUENDRIL_LOG_WARN("style sheet %s not used: status %u", address.c_str(), status);
        return false;
    }
    ResourceURL* documentURL = document ? document->url() : nullptr;
    // A missing document or document URL counts as cross-origin, so text/css is then required; a
    // same-origin sheet passes with any type.
    bool sameOrigin = documentURL && documentURL->origin()->equals(finalURL->origin());
    String* mimeType = request && request->response() ? request->response()->mimeType : resource->mimeType();
    if (!sameOrigin && !isTextCSSType(mimeType)) {
        std::string type = mimeType ? mimeType->toUTF8String() : std::string();
        QUENDRIL_LOG_WARN("style sheet %s not used: cross-origin reply of type \"%s\"", address.c_str(), type.c_str());
        return false;
    }
    return true;
}

} // namespace Quendril
