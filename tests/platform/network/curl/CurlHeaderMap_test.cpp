/*
 * Checks the helpers that build request header maps and turn them into curl lists and preflight
 * lines. Each test fills a map, from a braced list or through addHeader and addEngineHeaders, then
 * compares the map or the text made from it. Map keys are case-sensitive, so several checks turn
 * on which spelling of a name is present. The tests share no state, and listLines is the one place
 * where a curl list is read and freed.
 */
#include "platform/network/curl/CurlHeaderMap.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quendril;

namespace {

// Takes ownership of the list: the strings are copied out before curl_slist_free_all, so the
// caller must not touch the list afterwards. Sorting lets the tests compare contents without
// depending on the map's iteration order.
std::vector<std::string> listLines(struct curl_slist* list)
{
    std::vector<std::string> lines;
    for (struct curl_slist* item = list; item; item = item->next)
        lines.emplace_back(item->data);
    curl_slist_free_all(list);
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(CurlHeaderMap, CanonicalNames)
{
    // Known names are matched in any letter case and come back in one fixed spelling, which for
    // "CONTENT-TYPE" is "Content-type" with a small t. Unknown names such as "x-custom", and the
    // empty name, come back unchanged.
    struct Case {
        const char* name;
        const char* canonical;
    } cases[] = {
        { "CONTENT-TYPE", "Content-type" }, { "content-type", "Content-type" }, { "Content-Type", "Content-type" },
        { "x-custom", "x-custom" }, { "X-Custom", "X-Custom" }, { "etag", "ETag" }, { "TE", "TE" },
        { "last-event-id", "Last-Event-ID" }, { "access-control-allow-origin", "Access-Control-Allow-Origin" },
        { "SET-COOKIE", "Set-Cookie" }, { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonicalHeaderName(c.name), c.canonical) << c.name;
}

TEST(CurlHeaderMap, JoiningInsertAndValueLists)
{
    CurlHeaderMap map;
    addHeader(map, "Vary", "a");
    addHeader(map, "Vary", "b");
    // A different letter case is a different key here, so "c" does not join "a, b".
    addHeader(map, "vary", "c");
    EXPECT_EQ(map["Vary"], "a, b");
    EXPECT_EQ(map["vary"], "c");
    addHeader(map, "List", " x ,, y ");
    // The value is cut at commas and each piece is trimmed; the empty piece between two adjacent
    // commas is kept, which gives three entries.
    EXPECT_EQ(getHeaderValues(map, "List"), (std::vector<std::string> { "x", "", "y" }));
    EXPECT_TRUE(getHeaderValues(map, "Missing").empty());
}

TEST(CurlHeaderMap, CurlListsAndPreflightLines)
{
    CurlHeaderMap map = { { "X-B", "2" }, { "X-A", "1" }, { "User-Agent", "ua" }, { "Host", "h" }, { "Cookie", "c=1" } };
    EXPECT_EQ(listLines(toCurlList(map)),
        (std::vector<std::string> { "Cookie: c=1", "Host: h", "User-Agent: ua", "X-A: 1", "X-B: 2" }));
    EXPECT_EQ(listLines(toPreflightCurlList(map)), (std::vector<std::string> { "Host: h", "User-Agent: ua" }));
    // Only the names found unsafe are announced, never an engine header.
    map["Content-Type"] = "text/plain;charset=UTF-8";
    // "host" is in the name list but is left out as an engine header, and Content-Type is in the
    // map but not in the list, so neither is announced.
    EXPECT_EQ(accessControlRequestHeadersLine(map, { "cookie", "host", "x-a", "x-b" }),
        "Access-Control-Request-Headers: cookie,x-a,x-b");
    EXPECT_EQ(accessControlRequestHeadersLine(map, { "content-type" }), "Access-Control-Request-Headers: content-type");
    EXPECT_EQ(accessControlRequestHeadersLine(map, {}), "Access-Control-Request-Headers: ");
    for (const char* name : { "Accept-Language", "User-Agent", "Host", "Origin", "Referer", "Connection" })
        EXPECT_TRUE(isEngineHeader(name)) << name;
    // The match is exact in letter case: "Host" counts, "host" does not.
    EXPECT_FALSE(isEngineHeader("host"));
    EXPECT_FALSE(isEngineHeader("Accept"));
}

TEST(CurlHeaderMap, EngineHeaders)
{
    EngineHeaderValues values;
    values.locale = "ko_KR";
    values.userAgent = "ua";
    values.host = "h:81";
    CurlHeaderMap plain;
    addEngineHeaders(plain, values);
    // The locale's underscore becomes a hyphen, ko_KR giving ko-KR, and sendOrigin was not set, so
    // no Origin appears.
    EXPECT_EQ(plain, (CurlHeaderMap { { "Accept-Language", "ko-KR , en-US , en" }, { "User-Agent", "ua" }, { "Host", "h:81" },
                         { "Connection", "keep-alive" } }));

    // A page-set Accept-Language in any letter case and a page-set Referer
    // win; Origin joins; Connection joins a page-set one.
    values.sendOrigin = true;
    values.origin = "http://o";
    values.referrer = "http://r/";
    CurlHeaderMap page = { { "accept-language", "fr" }, { "Referer", "http://page/" }, { "Connection", "close" } };
    addEngineHeaders(page, values);
    EXPECT_EQ(page.count("Accept-Language"), 0u);
    EXPECT_EQ(page["Referer"], "http://page/");
    EXPECT_EQ(page["Origin"], "http://o");
    EXPECT_EQ(page["Connection"], "close, keep-alive");

    CurlHeaderMap withReferrer;
    addEngineHeaders(withReferrer, values);
    EXPECT_EQ(withReferrer["Referer"], "http://r/");

    // An Origin that is already there (a form submission's) is sent once.
    for (const char* name : { "Origin", "origin" }) {
        CurlHeaderMap submission = { { name, "http://o" } };
        addEngineHeaders(submission, values);
        EXPECT_EQ(submission[name], "http://o") << name;
        // The other spelling must be absent too, or the request would carry two Origin lines.
        EXPECT_EQ(submission.count(std::string(name) == "Origin" ? "origin" : "Origin"), 0u) << name;
    }
}
