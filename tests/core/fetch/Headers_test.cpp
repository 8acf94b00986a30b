/*
 * Tests the script-facing header object, which checks and normalizes its input and then stores it
 * in a header table that can also be handed in from outside. Errors are thrown as exception
 * pointers, so the tests pass each operation as a callable to a helper that recognizes the type
 * error. Names are lower-cased on every path, which is why lookups work in any case. The table's
 * guard decides whether changes are allowed, and the ways of filling an object differ in whether
 * they replace or join values.
 */
#include "core/dom/DOMException.h"
#include "core/fetch/HeaderTable.h"
#include "core/fetch/Headers.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quendril;

namespace HeadersTests {

class HeadersTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text) { return String::fromUTF8(text); }

std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }

// True only for the one expected code. It gives false both when nothing is thrown and when a
// DOMException has another code; other exception types pass through and fail the test.
bool throwsTypeError(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (DOMException* exception) {
        return exception->code() == DOMException::ScriptTypeErrorAlternate;
    }
    return false;
}

TEST_F(HeadersTest, NamesLowerCasedValuesTrimmedAndJoined)
{
    Headers headers(nullptr);
    headers.append(s("Accept"), s("a"));
    headers.append(s("accept"), s(" b "));
    EXPECT_EQ(text(headers.get(s("ACCEPT"))), "a, b");
    headers.set(s("Accept"), s("c"));
    EXPECT_EQ(text(headers.get(s("accept"))), "c");
    headers.remove(s("ACCEPT"));
    EXPECT_FALSE(headers.has(s("accept")));
    EXPECT_EQ(headers.get(s("accept")), nullptr);
    // U+00E9 fits in one byte and survives the round trip. The next test shows that U+0100, the
    // first character that does not fit, is refused.
    headers.append(s("X-Latin"), s("caf\xC3\xA9"));
    EXPECT_EQ(text(headers.get(s("x-latin"))), "caf\xC3\xA9");
}

TEST_F(HeadersTest, RefusesWhatCannotBeAHeaderLine)
{
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        { "a b", "v" },
        { "", "v" },
        { "a:b", "v" },
        { "a\r\nb", "v" },
        { "x", "\xC4\x80" }, // U+0100
        { "x", "a\r\nInjected: 1" },
        { "x", "a\nb" },
        { "x", "a\rb" },
    };
    for (const Case& c : cases) {
        Headers headers(nullptr);
        EXPECT_TRUE(throwsTypeError([&] { headers.append(s(c.name), s(c.value)); })) << c.name << " " << c.value;
        EXPECT_TRUE(throwsTypeError([&] { headers.set(s(c.name), s(c.value)); })) << c.name << " " << c.value;
        // Both calls must refuse before they write: a rejected header leaves no partial entry
        // behind.
        EXPECT_TRUE(headers.table()->map().empty());
    }
    // Built from UTF-16 with an explicit length, since a C string would end at the embedded zero.
    char16_t nul[] = { u'a', 0, u'b' };
    Headers headers(nullptr);
    EXPECT_TRUE(throwsTypeError([&] { headers.append(s("x"), String::fromUTF16(nul, 3)); }));
    // The plus sign turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list. Reading and removing check the name just
    // as append() does.
    for (auto operation : { +[](Headers& h) { h.get(s("a b")); }, +[](Headers& h) { h.has(s("")); },
             +[](Headers& h) { h.remove(s("(x)")); } })
        EXPECT_TRUE(throwsTypeError([&] { operation(headers); }));
}

TEST_F(HeadersTest, ImmutableTablesRefuseChanges)
{
    HeaderTable* table = HeaderTable::create(HeaderTable::GuardImmutable);
    // Works in spite of the guard: the table itself does not enforce it, only the Headers object
    // on top does. That lets the table be filled before it is exposed.
    table->set("a", "1");
    Headers headers(nullptr, table);
    EXPECT_TRUE(throwsTypeError([&] { headers.append(s("b"), s("2")); }));
    EXPECT_TRUE(throwsTypeError([&] { headers.set(s("a"), s("2")); }));
    EXPECT_TRUE(throwsTypeError([&] { headers.remove(s("a")); }));
    EXPECT_EQ(text(headers.get(s("a"))), "1");
    Headers response(nullptr, HeaderTable::create(HeaderTable::GuardResponse));
    response.append(s("b"), s("2"));
    EXPECT_TRUE(response.has(s("b")));
}

TEST_F(HeadersTest, FillsAndIteratesInNameOrder)
{
    Headers pairs(nullptr);
    pairs.fill(std::vector<std::vector<String*>> { { s("a"), s("1") }, { s("a"), s("2") } });
    // Pairs are stored with replacement, so the later "2" wins instead of giving "1, 2".
    EXPECT_EQ(text(pairs.get(s("a"))), "2");

    Headers partial(nullptr);
    EXPECT_TRUE(throwsTypeError([&] {
        // The middle item has one string instead of two. Filling stops there, so "x" is already
        // stored and "z" is never reached.
        partial.fill(std::vector<std::vector<String*>> { { s("x"), s("1") }, { s("y") }, { s("z"), s("3") } });
    }));
    EXPECT_TRUE(partial.has(s("x")));
    EXPECT_FALSE(partial.has(s("z")));

    Headers record(nullptr);
    record.fill(std::vector<std::pair<String*, String*>> { { s("b"), s("1") }, { s("a"), s("2") }, { s("C"), s("3") } });
    Headers copy(nullptr);
    copy.append(s("a"), s("0"));
    copy.fill(record);
    // Filling from another Headers object joins with what is there, unlike filling from pairs.
    EXPECT_EQ(text(copy.get(s("a"))), "0, 2");

    auto entries = record.entries();
    // The entries were taken before this call and must not change. A live view would show "0"
    // first, as it sorts before "a".
    record.append(s("0"), s("late"));
    std::vector<std::pair<std::string, std::string>> expected { { "a", "2" }, { "b", "1" }, { "c", "3" } };
    EXPECT_EQ(entries, expected);
}

} // namespace HeadersTests
