/*
 * Runs two header checks, checkCors for a response and checkCORSPreflight for the answer to a
 * preflight, over tables of cases. Each loop fills the header maps and a CORSCheckInput from one
 * row, calls the check and compares the verdict. A refusal also has to be logged, so a LogCapture
 * is in place before the check is called, a new one for each row so that counts do not add up
 * across rows.
 */
#include "core/loader/CORSChecks.h"
#include "core/loader/RequestData.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Quendril;

namespace {

TEST(CORSChecks, ResponseCheck)
{
    struct Case {
        const char* allowOrigin; // null: absent
        const char* allowCredentials;
        const char* origin; // the request's Origin header, null: absent
        int32_t credentials;
        int webSecurityMode;
        bool passes;
        const char* blamed; // the header the warning names
    } cases[] = {
        { "*", nullptr, "http://a", RequestCredentialsSameOrigin, 0, true, nullptr },
        { "*", nullptr, "http://a", RequestCredentialsOmit, 0, true, nullptr },
        { "*", "true", "http://a", RequestCredentialsInclude, 0, false, "Access-Control-Allow-Origin" },
        { nullptr, nullptr, "http://a", RequestCredentialsSameOrigin, 0, false, "Access-Control-Allow-Origin" },
        { "http://a", nullptr, "http://a", RequestCredentialsSameOrigin, 0, true, nullptr },
        { "http://A", nullptr, "http://a", RequestCredentialsSameOrigin, 0, false, "Access-Control-Allow-Origin" },
        { "http://a", nullptr, nullptr, RequestCredentialsSameOrigin, 0, false, "Access-Control-Allow-Origin" },
        { "http://a", "true", "http://a", RequestCredentialsInclude, 0, true, nullptr },
        { "http://a", "TRUE", "http://a", RequestCredentialsInclude, 0, false, "Access-Control-Allow-Credentials" },
        { "http://a", nullptr, "http://a", RequestCredentialsInclude, 0, false, "Access-Control-Allow-Credentials" },
        { nullptr, nullptr, nullptr, RequestCredentialsInclude, 1, true, nullptr },
    };
    for (const Case& c : cases) {
        VexaTest::LogCapture log;
        CurlHeaderMap request;
        CurlHeaderMap response;
        // A null field leaves the header out of the map, which is not the same case as a header
        // with an empty value.
        if (c.origin)
            request["Origin"] = c.origin;
        if (c.allowOrigin)
            response["Access-Control-Allow-Origin"] = c.allowOrigin;
        if (c.allowCredentials)
            response["Access-Control-Allow-Credentials"] = c.allowCredentials;
        CORSCheckInput input;
        input.url = "http://b/x";
        // The input holds the addresses of the two maps, so both must outlive the call.
        input.requestHeaders = &request;
        input.responseHeaders = &response;
        input.credentials = c.credentials;
        input.webSecurityMode = c.webSecurityMode;
        EXPECT_EQ(checkCors(input), c.passes) << c.allowOrigin << " " << c.credentials;
        if (c.blamed) {
            // The wording is matched as it stands, so this text and the text the check logs have
            // to change together. One such line is expected; a second warning for the same refusal
            // fails the test.
            std::string line = std::string("Failed to load http://b/x : request doesn't pass CORS check, please check ")
                + c.blamed + " header in reponse";
            EXPECT_EQ(log.linesContaining(line).size(), 1u) << line;
        }
    }
}

TEST(CORSChecks, PreflightCheck)
{
    // GET and post pass without a method list, PUT does not. Names compare without regard to case:
    // PUT is found in "get, put" and X-Custom in x-custom. A * stands for any method or header
    // until the credentials are RequestCredentialsInclude; then the same rows fail.
    struct Case {
        const char* method;
        const char* allowMethods;
        const char* allowHeaders;
        std::vector<std::string> unsafeHeaders;
        int32_t credentials;
        bool forced;
        int webSecurityMode;
        bool passes;
    } cases[] = {
        { "GET", nullptr, nullptr, {}, RequestCredentialsSameOrigin, false, 0, true },
        { "post", nullptr, nullptr, {}, RequestCredentialsInclude, false, 0, true },
        { "PUT", nullptr, nullptr, {}, RequestCredentialsSameOrigin, false, 0, false },
        // A forced preflight without a method list allows its own method.
        { "PUT", nullptr, nullptr, {}, RequestCredentialsSameOrigin, true, 0, true },
        { "PUT", "get, put", nullptr, {}, RequestCredentialsInclude, false, 0, true },
        { "PUT", "*", nullptr, {}, RequestCredentialsSameOrigin, false, 0, true },
        { "PUT", "*", nullptr, {}, RequestCredentialsInclude, false, 0, false },
        { "GET", nullptr, "x-custom", { "X-Custom" }, RequestCredentialsSameOrigin, false, 0, true },
        { "GET", nullptr, "x-other", { "X-Custom" }, RequestCredentialsSameOrigin, false, 0, false },
        { "GET", nullptr, "*", { "X-Custom" }, RequestCredentialsOmit, false, 0, true },
        { "GET", nullptr, "*", { "X-Custom" }, RequestCredentialsInclude, false, 0, false },
        { "DELETE", nullptr, nullptr, { "X-Custom" }, RequestCredentialsInclude, false, 1, true },
    };
    for (const Case& c : cases) {
        CurlHeaderMap response;
        if (c.allowMethods)
            response["Access-Control-Allow-Methods"] = c.allowMethods;
        if (c.allowHeaders)
            response["Access-Control-Allow-Headers"] = c.allowHeaders;
        CORSCheckInput input;
        input.url = "http://b/x";
        input.method = c.method;
        input.responseHeaders = &response;
        input.unsafeHeaderNames = c.unsafeHeaders;
        input.credentials = c.credentials;
        input.useCORSPreflight = c.forced;
        input.webSecurityMode = c.webSecurityMode;
        VexaTest::LogCapture log;
        EXPECT_EQ(checkCORSPreflight(input), c.passes) << c.method << " " << (c.allowMethods ? c.allowMethods : "-") << " "
                                                       << (c.allowHeaders ? c.allowHeaders : "-");
        // A refused row logs one line whether the method or a header was the cause.
        size_t expectedLines = c.passes ? 0 : 1;
        EXPECT_EQ(log.linesContaining("Failed to load http://b/x : Request doesn't pass CORS Preflight request, please check").size(),
            expectedLines);
    }
}

} // namespace
