/*
 * Checks the splitter that cuts a CSS value into words at white space and at separators chosen by
 * the caller. A helper runs it on one text and copies the resulting list into plain strings, which
 * the tests compare with what they expect. The last test works on the list directly, to see it
 * grow and be used again after a clear.
 */
#include "core/css/tokenizer/CSSValueTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// An empty separator string means that only white space and brackets split words.
std::vector<std::string> words(const std::string& text, const char* separators = "", bool keepCase = false,
    bool rawWhiteSpace = false)
{
    CSSValueTokenList list;
    tokenizeCSSValue(list, text.data(), text.size(), separators, std::strlen(separators), keepCase, rawWhiteSpace);
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

using Words = std::vector<std::string>;

} // namespace

TEST(CSSValueTokenizer, SplitsAndLowersWords)
{
    struct Case {
        const char* text;
        // Every character here is a separator by itself and comes back as its own word, so "a,,b"
        // gives four words. Inside brackets or quotes it does not split: "f(a,b)" stays whole.
        const char* separators;
        // Words are lowered and inner runs of white space shrink to one space, but the argument of
        // url( keeps its case. An unclosed "rgb(1,2" gives no words at all, whereas an unclosed
        // url or quote is kept.
        Words expected;
    } cases[] = {
        { "  1PX \t Solid   RED  ", "", { "1px", "solid", "red" } },
        { "rgb(1, 2,  3) url(Foo.PNG)", "", { "rgb(1, 2, 3)", "url(Foo.PNG)" } },
        { "rgb(1,2,3)red", "", { "rgb(1,2,3)", "red" } },
        { "a,b , c", ",", { "a", ",", "b", ",", "c" } },
        { ",a", ",", { ",", "a" } },
        { "a,,b", ",", { "a", ",", ",", "b" } },
        { "f(a,b) , g", ",", { "f(a,b)", ",", "g" } },
        { "Arial, \"Times  New\", serif", ",", { "arial", ",", "\"times new\"", ",", "serif" } },
        { "VAR(--Foo)", "", { "var(--foo)" } },
        { "var(--Foo)", "", { "var(--Foo)" } },
        { "URL(A.png)", "", { "url(A.png)" } },
        { "rgb(1,2", "", {} },
        { "url(abc", "", { "url(abc" } },
        { "1e-5 -2", "-", { "1e-5", "-", "2" } },
        { "a-b", "-", { "a", "-", "b" } },
        { "1E-5", "-", { "1e", "-", "5" } },
        { "x (a)", "", { "x", "(a)" } },
        { "a)b c", "", { "a)b", "c" } },
        { "1px/2px", "/", { "1px", "/", "2px" } },
        { "", "", {} },
        { "   ", "", {} },
        { "\"Open", "", { "\"Open" } },
        { "\"'a  b'\" c", "", { "\"'a b'\"", "c" } },
        { "'say \"hi there\"' x", "", { "'say \"hi there\"'", "x" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(c.text, c.separators), c.expected) << c.text;
}

TEST(CSSValueTokenizer, KeepCaseAndRawWhiteSpace)
{
    // With both flags on, the two spaces and the capitals survive.
    EXPECT_EQ(words("\"A  b\" X", "", true, true), (Words { "\"A  b\"", "X" }));
    EXPECT_EQ(words("translateX(10PX) Scale(2)", "", true), (Words { "translateX(10PX)", "Scale(2)" }));
    EXPECT_EQ(words("f( a\t b )", "", false, true), (Words { "f( a\t b )" }));
}

TEST(CSSValueTokenizer, ListMovesToTheHeapAtTheFifthWord)
{
    CSSValueTokenList list;
    const char* text = "a b c d e f";
    tokenizeCSSValue(list, text, std::strlen(text), "", 0, false, false);
    // Words 0 and 3 must survive the growth past the fourth; word 5 is added after it.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], "a");
    EXPECT_EQ(list[3], "d");
    EXPECT_EQ(list[5], "f");
    list.clear();
    EXPECT_TRUE(list.empty());
    // After a clear, appending starts again at index 0.
    list.append("x", 1);
    EXPECT_EQ(list[0], "x");
}
