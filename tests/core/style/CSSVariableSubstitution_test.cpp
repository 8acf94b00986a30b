/*
 * Checks how var() references in CSS value text are split out, located and replaced from maps of
 * custom properties. The tests climb from the tokenizer, through the search for one reference, to
 * whole values resolved against a scope, which looks in its own map before its ancestors. The last
 * test lets properties refer to one another and covers cycles, fallbacks and the limits on length
 * and depth. Results are compared as exact text, so the spacing that substitution produces is part
 * of what is checked.
 */
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

class CSSVariableSubstitutionTest : public ::testing::Test {
protected:
    // Maps, strings and atoms are created in the test bodies, so the collector must be initialised
    // first.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Builds a map from literal pairs. Names are interned in the current atomic string table because
// the map is keyed by AtomicString; values stay ordinary strings.
CustomPropertyMap* mapOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    CustomPropertyMap* map = CustomPropertyMap::create();
    for (const auto& entry : entries) {
        String* name = createAtomicStringFromUTF8(AtomicStringTable::current(), entry.first, std::strlen(entry.first));
        map->set(AtomicString(name), String::fromUTF8(entry.second));
    }
    return map;
}

// Copies the tokens into standard strings so that a whole result can be compared, and printed on
// failure, at once.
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
    // Whitespace and commas separate tokens only outside parentheses and quotes, and a top-level
    // comma is a token itself. Inside them a run of spaces shrinks to one. A closing parenthesis
    // ends its token, so "f(a)(b)" gives two. An unclosed one drops the token, leaving just "x"
    // from "x rgb(1, 2". The bytes C2 A0 do not separate.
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
    // The end index is inclusive and marks the first closing parenthesis after the start: in "x
    // var(--a, f(1)) y" that is 14, the one closing f(1), not 15. Searching from 1 skips the
    // reference at 0 and finds the one at 9. A negative start position finds nothing, even with a
    // reference at 0.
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
        // 99 is neither an expected index nor the -1 of a failed search, so the checks show that
        // both outputs are written in either case.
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
    // A null entry is an ancestor without custom properties: it is passed over but still counts in
    // the length of 2. The parent's 9px for --a stays hidden behind the scope's own 2px.
    const CustomPropertyMap* ancestors[] = { nullptr, parent };
    CustomPropertyScope scope { own, ancestors, 2 };
    // The result is made of tokens joined by single spaces, which is why "a,b" comes back as "a ,
    // b" and the padding in --pair vanishes. A reference inside calc() is replaced in place, but
    // one whose fallback has nested parentheses is left as it was.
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
    // For a calc pair the text includes its calc() wrapper, and the result keeps it, with inner
    // runs of spaces reduced to one.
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
        // The payload is a String pointer, to be read as such only under the variable reference
        // kind, so kind and value are set together.
        CSSStyleValuePair pair;
        pair.valueKind = CSSStyleValuePair::kVariableReference;
        pair.secondaryValueKind = c.secondary;
        pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(c.text));
        EXPECT_EQ(resolveVariablePairText(scope, pair), c.resolved) << c.text;
    }
}

// Custom properties that refer to each other: a property substituted in its
// turn, one in a reference cycle invalid (as if defined nowhere, so a
// fallback is taken), whatever names it without a fallback invalid too, and
// a text past the bound invalid.
TEST_F(CSSVariableSubstitutionTest, SubstitutesPropertiesInTheirTurn)
{
    // --two stands before the --one it needs, so the result cannot depend on definition order.
    // --p, --q and --r form a loop, and --onCycle hangs off it without being part of it. In the
    // laterPass entries a reference appears only once a fallback has been taken.
    std::vector<std::pair<std::string, std::string>> entries = {
        { "--two", "var(--one) 2px" },
        { "--one", "1px" },
        { "--self", "var(--self) var(--self)" },
        { "--selfFallback", "var(--selfFallback, 1px)" },
        { "--p", "var(--q) 1px" },
        { "--q", "var(--r, 4px)" },
        { "--r", "var(--p)" },
        { "--onCycle", "var(--p)" },
        { "--undefinedInside", "1px var(--none)" },
        { "--laterPass", "var(--none, var(--one))" },
        { "--laterPassCycle", "var(--none, var(--laterPassCycle))" },
        { "--empty", "" },
        { "--d0", "var(--empty)var(--empty)" },
    };
    // Sixty levels that double the number of references to nothing: each
    // level is substituted once.
    for (int level = 1; level <= 60; ++level) {
        // Expanding every reference separately would visit 2^60 copies of --d0, so this test would
        // not finish if a level were substituted more than once.
        std::string previous = "var(--d" + std::to_string(level - 1) + ")";
        entries.push_back({ "--d" + std::to_string(level), previous + " " + previous });
    }
    // Twenty levels that double a text: 2^20 lengths are past the bound.
    entries.push_back({ "--m0", "1px" });
    for (int level = 1; level <= 20; ++level) {
        // Level n holds 2^n copies of "1px", which makes --m20 more than four million characters
        // long.
        std::string previous = "var(--m" + std::to_string(level - 1) + ")";
        entries.push_back({ "--m" + std::to_string(level), previous + " " + previous });
    }
    // A long chain, each level adding one word: 128 properties substituted
    // one inside another are within the bound, 129 past it.
    entries.push_back({ "--l0", "w" });
    for (int level = 1; level <= 129; ++level)
        entries.push_back({ "--l" + std::to_string(level), "var(--l" + std::to_string(level - 1) + ") w" });
    // mapOf takes a list of literals, while these entries are built at run time, so the map is
    // filled here with explicit lengths.
    CustomPropertyMap* own = CustomPropertyMap::create();
    for (const auto& entry : entries) {
        String* name = createAtomicStringFromUTF8(AtomicStringTable::current(), entry.first.data(), entry.first.size());
        own->set(AtomicString(name), String::fromUTF8(entry.second.data(), entry.second.size()));
    }
    CustomPropertyScope scope { own, nullptr, 0 };
    // The expected text of --l128 is 129 words: the one from --l0 and one more for each of the 128
    // levels above it.
    std::string words = "w";
    for (int level = 1; level <= 128; ++level)
        words += " w";
    // An invalid reference discards the whole value, so "1px var(--self)" gives an empty text and
    // not "1px". Empty is not the same as invalid: --d60 leaves "a b" with the flag clear. A
    // fallback rescues a cycle or an undefined name, but not a value past the length bound, as the
    // two --m20 cases show.
    struct Case {
        std::string text;
        std::string resolved;
        bool invalid;
    } cases[] = {
        { "var(--two) 3px", "1px 2px 3px", false },
        { "var(--self)", "", true },
        { "var(--self, 5px)", "5px", false },
        { "1px var(--self)", "", true },
        { "var(--selfFallback, 6px)", "6px", false },
        // --p, --q and --r are in one cycle: --q's fallback is not taken,
        // and --onCycle, which only names one of them, is invalid too.
        { "var(--q, 7px)", "7px", false },
        { "var(--p, 7px) var(--r, 8px)", "7px 8px", false },
        { "var(--onCycle, 9px)", "9px", false },
        { "var(--onCycle)", "", true },
        { "var(--undefinedInside, 2px)", "2px", false },
        { "var(--undefinedInside)", "", true },
        { "var(--laterPass)", "1px", false },
        { "var(--none, var(--one))", "1px", false },
        { "var(--laterPassCycle, 3px)", "3px", false },
        { "a var(--d60) b", "a b", false },
        { "var(--m20)", "", true },
        { "var(--m20, 1px)", "", true },
        { "var(--l128)", words, false },
        { "var(--l129)", "", true },
        { "calc(var(--two) + 1px)", "calc(1px 2px + 1px)", false },
    };
    for (const Case& c : cases) {
        // A new capture per case keeps the message of one case out of the count of the next.
        VexaTest::LogCapture log;
        bool invalid = false;
        EXPECT_EQ(resolveVariableReferences(scope, c.text.data(), c.text.size(), &invalid), c.resolved) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
        // Only a value past a bound says so, in one line.
        bool pastBound = c.text.find("--m20") != std::string::npos || c.text == "var(--l129)";
        EXPECT_EQ(log.linesContaining("var() substitution past").size(), pastBound ? 1u : 0u) << c.text;
    }
    // Eight levels of --m are 256 lengths, within the bound.
    std::string eight = resolveVariableReferences(scope, "var(--m8)", 9);
    // 256 copies of three characters with 255 spaces between them are 1023 characters.
    EXPECT_EQ(eight.size(), 256 * 4 - 1u);

    // A property's own value, read as that property's: a reference back to
    // it is a cycle.
    auto propertyValue = [&](const char* name, bool& invalid) {
        // Passing the property's own name is what makes a reference to itself a cycle at once:
        // --selfFallback gives an empty, invalid result and its inner 1px is not used. The name
        // must be in the map, since the looked-up string is dereferenced.
        String* atom = createAtomicStringFromUTF8(AtomicStringTable::current(), name, std::strlen(name));
        std::string text = own->get(AtomicString(atom))->toUTF8String();
        return resolveCustomPropertyValue(scope, atom, text.data(), text.size(), &invalid);
    };
    bool invalid = false;
    EXPECT_EQ(propertyValue("--selfFallback", invalid), "");
    EXPECT_TRUE(invalid);
    // The flag is still true from the call before, so the check after this one shows that a
    // successful call clears it.
    EXPECT_EQ(propertyValue("--two", invalid), "1px 2px");
    EXPECT_FALSE(invalid);
}
