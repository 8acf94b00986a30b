// The response of one resource request, shared with the script-visible
// Response: type, URL, status, MIME type, the body bytes and the header
// names a CORS response exposes.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class String;

enum ResponseType : uint32_t {
    ResponseTypeBasic = 0,
    ResponseTypeCors = 1,
    ResponseTypeDefault = 2,
    ResponseTypeError = 3,
    ResponseTypeOpaque = 4,
    ResponseTypeOpaqueRedirect = 5,
};

class ResponseData : public Collected {
public:
    // A new record; the collector frees the body buffer with it.
    static ResponseData* create();

    // Empties the body and gives its memory back.
    void releaseBody() { std::vector<char>().swap(body); }

    uint32_t type { ResponseTypeDefault };
    String* url;
    // A 3xx response passed through the transfer.
    bool redirected { false };
    // Jobs set it; failures set 0.
    uint32_t status { 200 };
    String* statusText;
    // The "Content-type" response header, or the job's type.
    String* mimeType;
    std::vector<char> body;
    // From "Access-Control-Expose-Headers".
    GCVector<String*> exposedHeaderNames;

private:
    ResponseData();
    static void finalize(void* object, void*);
};

} // namespace Quendril
