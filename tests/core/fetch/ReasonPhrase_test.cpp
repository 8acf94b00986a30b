/*
 * Looks up the text for status codes, where an unlisted success code such as 299 falls back to
 * "OK" and other unlisted codes such as 418 give an empty string rather than null.
 */
#include "core/fetch/ReasonPhrase.h"

#include <gtest/gtest.h>

namespace ReasonPhraseTests {

TEST(ReasonPhrase, ListedCodesOtherSuccessesAndTheRest)
{
    struct Case {
        uint32_t status;
        const char* text;
    } cases[] = { { 200, "OK" }, { 201, "OK/Created" }, { 204, "OK/No Content" }, { 299, "OK" }, { 404, "Not Found" },
        { 418, "" }, { 599, "" }, { 100, "Continue" }, { 103, "" }, { 511, "Network Authentication Required" }, { 0, "" } };
    for (const Case& c : cases)
        EXPECT_STREQ(Quendril::reasonPhrase(c.status), c.text) << c.status;
}

} // namespace ReasonPhraseTests
