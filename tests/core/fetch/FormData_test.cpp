/*
 * Exercises a form data set as an ordered list in which a name may occur more than once, then its
 * URL-encoded text. Entries go in through append() and set(), and the tests read them back either
 * through the object or by walking the underlying item list. That same list is what the submission
 * body takes to produce the query text.
 */
#include "core/fetch/FormData.h"
#include "core/loader/FormSubmissionBody.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

using namespace Quendril;

namespace FormDataTests {

class FormDataTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text) { return String::fromUTF8(text); }

// Flattens the list to "name:value" pieces joined by "|", so one comparison checks content and
// order together.
std::string entries(const FormData& data)
{
    std::string out;
    for (FormDataSetItem* item : *data.formDataSet())
        out += (out.empty() ? "" : "|") + item->name->toUTF8String() + ":" + item->value->toUTF8String();
    return out;
}

TEST_F(FormDataTest, EntriesKeepTheirOrder)
{
    FormData data(nullptr);
    data.append(s("a"), s("1"));
    data.append(s("b"), s("2"));
    data.append(s("a"), s("x"));
    EXPECT_EQ(data.getAll(s("a")).size(), 2u);
    EXPECT_EQ(data.get(s("a"))->toUTF8String(), "1");
    // Names are case-sensitive.
    EXPECT_EQ(data.get(s("A")), nullptr);
    EXPECT_FALSE(data.has(s("A")));
    data.set(s("a"), s("3"));
    // From a:1, b:2, a:x, set() drops both "a" entries and the new one ends up last.
    EXPECT_EQ(entries(data), "b:2|a:3");
    data.remove(s("none"));
    EXPECT_EQ(entries(data), "b:2|a:3");
    data.remove(s("b"));
    data.remove(s("a"));
    EXPECT_EQ(entries(data), "");
    // Removing the last entry also gives up the list's storage.
    EXPECT_EQ(data.formDataSet()->capacity(), 0u);
    EXPECT_TRUE(data.getAll(s("a")).empty());
}

TEST_F(FormDataTest, QueryTextEscapesNamesAndValues)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> items;
        const char* query;
    } cases[] = {
        { {}, "" },
        { { { "a", "1" }, { "b", "2" } }, "a=1&b=2" },
        // An "&" or "=" of a value stays in the value.
        { { { "v", "x&y=z" } }, "v=x%26y%3Dz" },
        { { { "n=m&", "a b" } }, "n%3Dm%26=a+b" },
        { { { "\xC3\xA9", "%" } }, "%C3%A9=%25" },
    };
    for (const Case& c : cases) {
        FormData data(nullptr);
        for (const auto& item : c.items)
            data.append(s(item.first), s(item.second));
        // Names and values are escaped alike, with a space written as "+", so the only bare "&"
        // and "=" are the separators.
        FormSubmissionBody body(data.formDataSet(), EncodeTypeURLEncoded, s("GET"));
        EXPECT_EQ(body.queryText()->toUTF8String(), c.query);
    }
}

} // namespace FormDataTests
