#include "core/css/om/CustomPropertyMap.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

class CSSVariableSubstitutionTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

CustomPropertyMap* mapOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    CustomPropertyMap* map = CustomPropertyMap::create();
    for (const auto& entry : entries) {
        String* name = createAtomicStringFromUTF8(AtomicStringTable::current(), entry.first, std::strlen(entry.first));
        map->set(AtomicString(name), String::fromUTF8(entry.second));
    }
    return map;
}

std::vector<std::string> split(const std::string& text)
{
    CSSValueTokenList tokens;
    splitValueTokens(tokens, text.data(), text.size());
    std::vector<std::string> out;
    for (size_t i = 0; i < tokens.size(); ++i)
        out.push_back(tokens[i]);
    return out;
}

} // namespace

TEST_F(CSSVariableSubstitutionTest, SplitsValueTokens)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        { "10px  solid rgb(1,  2, 3),red", { "10px", "solid", "rgb(1, 2, 3)", ",", "red" } },
        { "a,b", { "a", ",", "b" } },
        { "  a \t b  ", { "a", "b" } },
        { "calc(var(--a) + 1px) x", { "calc(var(--a) + 1px)", "x" } },
        { "\"a  b\" c", { "\"a b\"", "c" } },
        { "x rgb(1, 2", { "x" } },
        { "f(a)(b)", { "f(a)", "(b)" } },
        { "é\xC2\xA0x", { "é\xC2\xA0x" } },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.text), c.tokens) << c.text;
}

TEST_F(CSSVariableSubstitutionTest, FindsReferences)
{
    struct Case {
        const char* text;
        int32_t from;
        bool found;
        int32_t start;
        int32_t end;
    } cases[] = {
        { "var(--a)", 0, true, 0, 7 },
        { "x var(--a, f(1)) y", 0, true, 2, 14 },
        { "var(--a) var(--b)", 1, true, 9, 16 },
        { "var(", 0, false, -1, -1 },
        { "no reference", 0, false, -1, -1 },
        { "var(--a)", -1, false, -1, -1 },
    };
    for (const Case& c : cases) {
        int32_t start = 99;
        int32_t end = 99;
        EXPECT_EQ(findVariableReference(c.text, std::strlen(c.text), c.from, start, end), c.found) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    EXPECT_FALSE(hasVariableReference("var(", 4));
    EXPECT_TRUE(hasVariableReference("x var(--a)", 10));
}

TEST_F(CSSVariableSubstitutionTest, ResolvesReferences)
{
    CustomPropertyMap* own = mapOf({ { "--a", "2px" }, { "--pair", " 1px   2px " } });
    CustomPropertyMap* parent = mapOf({ { "--a", "9px" }, { "--inherited", "red" } });
    const CustomPropertyMap* ancestors[] = { nullptr, parent };
    CustomPropertyScope scope { own, ancestors, 2 };
    struct Case {
        const char* text;
        const char* resolved;
    } cases[] = {
        { "1px var(--a)", "1px 2px" },
        { "var(--pair) 3px", "1px 2px 3px" },
        { "var(--inherited)", "red" },
        { "var(--missing, 4px)", "4px" },
        { "calc(var(--a) + 1px)", "calc(2px + 1px)" },
        { "calc(var(--a) + var(--a)) x", "calc(2px + 2px) x" },
        { "a,b", "a , b" },
        { "calc(var(--a, calc(1px + 2px)) * 2)", "calc(var(--a, calc(1px + 2px)) * 2)" },
        { "  plain   words ", "plain words" },
        { "var(", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveVariableReferences(scope, c.text, std::strlen(c.text)), c.resolved) << c.text;

    // Without a map of its own the lookup starts at the ancestors.
    CustomPropertyScope ancestorsOnly { nullptr, ancestors, 2 };
    EXPECT_EQ(resolveVariableReferences(ancestorsOnly, "var(--a)", 8), "9px");
}

TEST_F(CSSVariableSubstitutionTest, ResolvesPairText)
{
    CustomPropertyMap* own = mapOf({ { "--a", "2px" } });
    CustomPropertyScope scope { own, nullptr, 0 };
    struct Case {
        const char* text;
        uint8_t secondary;
        const char* resolved;
    } cases[] = {
        { "calc(var(--a) + 1px)", CSSStyleValuePair::kCalc, "calc(2px + 1px)" },
        { "calc(var(--a)   *  3)", CSSStyleValuePair::kCalc, "calc(2px * 3)" },
        { "1px var(--a)", CSSStyleValuePair::kNone, "1px 2px" },
    };
    for (const Case& c : cases) {
        CSSStyleValuePair pair;
        pair.valueKind = CSSStyleValuePair::kVariableReference;
        pair.secondaryValueKind = c.secondary;
        pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(c.text));
        EXPECT_EQ(resolveVariablePairText(scope, pair), c.resolved) << c.text;
    }
}
