// A failed load as the host sees it: an error code (1-15), the code's name as
// its description, and the URL that failed. Hosts call the operations by
// their position in the virtual table, so their order is fixed.
#pragma once

#include "VexaExport.h"

#include <string>

namespace VexaDelegate {

class VEXA_EXPORT ResourceError {
public:
    virtual ~ResourceError();
    virtual int GetErrorCode() = 0;
    virtual std::string GetDescription() = 0;
    virtual std::string GetUrl() = 0;

    // A new error holding copies of the arguments; the caller owns it.
    static ResourceError* Create(
        int errorCode, const std::string& description, const std::string& url);
};

} // namespace VexaDelegate

extern "C" {
VEXA_EXPORT VexaDelegate::ResourceError* VexaDelegate_ResourceError_Create(
    int errorCode, const char* description, const char* url);
}
