/*
 * Makes error objects through the two factories and reads them back, checks the names of codes 1
 * to 15, and calls one getter through the raw virtual table. An object stores what it is given and
 * does not look its code up in the table of names: code 99 with an empty description reads back
 * unchanged. The lookup by code is separate and ends the process for a code outside its range.
 */
#include "public/delegate/ResourceError.h"
#include "public/delegate/ResourceErrorImpl.h"

#include <gtest/gtest.h>

#include <memory>

using VexaDelegate::ResourceError;

namespace {

TEST(ResourceError, CreateKeepsCopiesOfItsArguments)
{
    std::string url = "http://unresolvable.invalid/page";
    std::unique_ptr<ResourceError> error(ResourceError::Create(12, "BadURLError", url));
    url[0] = 'X';
    EXPECT_EQ(error->GetErrorCode(), 12);
    EXPECT_EQ(error->GetDescription(), "BadURLError");
    EXPECT_EQ(error->GetUrl(), "http://unresolvable.invalid/page");
    // Each getter returns a fresh copy.
    std::string first = error->GetUrl();
    first.clear();
    EXPECT_EQ(error->GetUrl(), "http://unresolvable.invalid/page");

    // The host may store any code.
    std::unique_ptr<ResourceError> odd(VexaDelegate_ResourceError_Create(99, "", "u"));
    EXPECT_EQ(odd->GetErrorCode(), 99);
    EXPECT_EQ(odd->GetDescription(), "");
    EXPECT_EQ(odd->GetUrl(), "u");
}

TEST(ResourceError, EveryCodeHasItsName)
{
    const char* names[] = { "UnknownError", "HostLookupError", "UnsupportedAuthSchemeError",
        "AuthenticationError", "ProxyAuthenticationError", "ConnectError", "IOError",
        "TimeoutError", "RedirectLoopError", "UnsupportedSchemeError", "FailedSSLHandshakeError",
        "BadURLError", "FileError", "FileNotFoundError", "TooManyRequestError" };
    // Codes start at 1 and the array at 0, so code 12 is compared with names[11], "BadURLError".
    for (int code = 1; code <= 15; ++code)
        EXPECT_EQ(VexaDelegate::convertErrorDescriton(code), names[code - 1]) << code;
}

TEST(ResourceError, CodesOutsideTheTableAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(VexaDelegate::convertErrorDescriton(0), "RELEASE_ASSERT_NOT_REACHED");
    EXPECT_DEATH(VexaDelegate::convertErrorDescriton(16), "RELEASE_ASSERT_NOT_REACHED");
}

// Hosts call the operations by position in the virtual table.
TEST(ResourceError, VirtualTableOrderIsFixed)
{
    std::unique_ptr<ResourceError> error(ResourceError::Create(8, "TimeoutError", "u"));
    // The object's first word points to its virtual table. Slot 2 has to be GetErrorCode, which
    // returns the 8 stored above.
    void** table = *reinterpret_cast<void***>(error.get());
    EXPECT_EQ(reinterpret_cast<int (*)(ResourceError*)>(table[2])(error.get()), 8);
}

} // namespace
