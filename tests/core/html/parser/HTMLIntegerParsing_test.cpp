/*
 * Checks integer parsing over one table of texts, repeated for the three character widths a string
 * can be stored in, so that the widths cannot drift apart in whitespace, sign or overflow
 * handling.
 */
#include "core/html/parser/HTMLIntegerParsing.h"

#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendril;

namespace {

// The 8-bit branch narrows each code point to a char, so callers must pass ASCII for that width.
String* withWidth(const std::u32string& text, int charKind)
{
    if (charKind == CharKind8) {
        std::string bytes(text.begin(), text.end());
        return String::fromASCII(bytes.data(), bytes.size());
    }
    if (charKind == CharKind16)
        return String::fromUTF32StdStringAsBMP(text);
    return String::fromUTF32StdString(text);
}

TEST(HTMLIntegerParsingTest, ParsesByTheHTMLRulesInEveryWidth)
{
    VexaTest::initializeCollectorForTests();
    // The limits are asymmetric: -2147483648 fits while 2147483648 does not. Leading zeros do not
    // count towards overflow, and neither a vertical tab nor a no-break space is skipped as
    // whitespace.
    struct {
        std::u32string text;
        bool ok;
        int32_t value;
    } table[] = {
        { U"42", true, 42 }, { U"  42", true, 42 }, { U"\t\n\f\r 42", true, 42 }, { U"+42", true, 42 },
        { U"42px", true, 42 }, { U"42 43", true, 42 }, { U"-0", true, 0 }, { U"007", true, 7 },
        { U"-17", true, -17 },
        { U"2147483647", true, 2147483647 }, { U"2147483648", false, 0 },
        { U"-2147483648", true, INT32_MIN }, { U"-2147483649", false, 0 },
        { U"99999999999", false, 0 }, { U"00000000002147483647", true, 2147483647 },
        { U"", false, 0 }, { U"   ", false, 0 }, { U"-", false, 0 }, { U"+", false, 0 }, { U"+-1", false, 0 },
        { U"x1", false, 0 }, { U"- 1", false, 0 }, { U"\u00A01", false, 0 }, { U"\v1", false, 0 },
    };
    for (int kind : { CharKind8, CharKind16, CharKind32 }) {
        for (const auto& row : table) {
            if (kind == CharKind8 && row.text.find(U'\u00A0') != std::u32string::npos)
                continue; // 8-bit storage holds ASCII only
            // A failed parse must leave the output untouched, so it starts at a value that no row
            // expects.
            int32_t value = 12345;
            bool ok = withWidth(row.text, kind)->parseInteger(value);
            EXPECT_EQ(ok, row.ok) << "row " << (&row - table) << " width " << kind;
            EXPECT_EQ(value, row.ok ? row.value : 12345) << "row " << (&row - table) << " width " << kind;
        }
    }
}

} // namespace
