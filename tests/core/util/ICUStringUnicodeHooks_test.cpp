/*
 * Checks that, once the ICU hooks are installed, String case mapping and the character queries
 * handle scripts beyond Latin, including a character outside the 16-bit range. The hooks are
 * global state, so the test installs them first and puts the fallback back at the end.
 */
#include "core/util/ICUStringUnicodeHooks.h"

#include "platform/text/String.h"
#include "platform/text/StringUnicodeHooks.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

using Quendril::String;

namespace {

TEST(ICUStringUnicodeHooks, CaseMappingReachesBeyondTheFallback)
{
    VexaTest::initializeCollectorForTests();
    Quendril::installICUStringUnicodeHooks();
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        { "ABC", "abc", "ABC" },
        { "\xC3\x80\xCE\xA9\xD0\x96", "\xC3\xA0\xCF\x89\xD0\xB6", "\xC3\x80\xCE\xA9\xD0\x96" }, // À Ω Ж
        { "\xD4\xB1", "\xD5\xA1", "\xD4\xB1" }, // Armenian Ա / ա
        { "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80" }, // Deseret 𐐀 / 𐐨
    };
    // The inputs are in upper case already, so toUpperCase() must leave them as they are.
    for (const Case& c : cases) {
        String* text = String::fromUTF8(c.text);
        EXPECT_EQ(text->toLowerCase()->toUTF8String(), c.lower) << c.text;
        EXPECT_EQ(text->toUpperCase()->toUTF8String(), c.upper) << c.text;
    }
    const auto& hooks = Quendril::stringUnicodeHooks();
    EXPECT_EQ(hooks.charDirection(0x3000), Quendril::bidiClassWhiteSpaceNeutral);
    EXPECT_EQ(hooks.charDirection('a'), 0); // left-to-right
    // 0x531 and 0x561 are the Armenian pair from the table above, asked for directly through the
    // hooks.
    EXPECT_TRUE(hooks.isUpper(0x531));
    EXPECT_TRUE(hooks.isLower(0x561));
    // Later tests in the same process would otherwise run with ICU. The checks above are EXPECTs,
    // so a failed one still reaches this line.
    Quendril::installStringUnicodeHooks(Quendril::fallbackStringUnicodeHooks());
}

} // namespace
