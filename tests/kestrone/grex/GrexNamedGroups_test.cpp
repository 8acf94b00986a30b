/*
 * Checks how group names are built, hashed and looked up, and how flag strings are parsed. Code
 * points pass through appendNameCodePoint into a StringBuilder and come out as engine strings that
 * store 8-bit or 16-bit units. Hashing and lookup must ignore that difference, so equal text is
 * tried in both widths. The runtime fixture supplies the state used to build strings and parse
 * flags.
 */
#include "../runtime/RuntimeTestSupport.h"

#include "grex/GrexNameHash.h"
#include "grex/GrexNamedGroups.h"
#include "runtime/RegExpObject.h"
#include "runtime/StringBuilder.h"

#include <initializer_list>

namespace {

using Kestrone::RegExpObject;
using Kestrone::String;
using Kestrone::StringBuilder;
using Kestrone::Value;
using KestroneTest::RuntimeTest;
using RUZ::Grex::appendNameCodePoint;
using RUZ::Grex::findNamedGroup;
using RUZ::Grex::hashNameKey;
using RUZ::Grex::NamedGroupMap;
using RUZ::Grex::NamedGroupNumbers;

class GrexNamesTest : public RuntimeTest {
protected:
    String* buildName(std::initializer_list<uint32_t> codePoints)
    {
        StringBuilder builder;
        for (uint32_t codePoint : codePoints)
            appendNameCodePoint(builder, codePoint);
        return builder.finalize(&state);
    }
};

TEST_F(GrexNamesTest, NamesKeepTheNarrowestStorage)
{
    // U+1D49C takes two UTF-16 units, while the lone surrogate 0xD800 and the out-of-range
    // 0x110000 each turn into U+FFFD, which needs 16-bit storage. 0xFF is the last value that
    // still fits in 8 bits.
    struct Case {
        std::initializer_list<uint32_t> codePoints;
        std::u16string units;
        bool narrow;
    } cases[] = {
        { { 'a', 0xE9, 0xFF }, u"a\u00E9\u00FF", true },
        { { 'a', 0x100 }, u"a\u0100", false },
        { { 0x1D49C, 'x' }, u"\U0001D49Cx", false },
        { { 0xD800, 'b' }, u"\uFFFDb", false },
        { { 0x110000 }, u"\uFFFD", false },
    };
    for (const Case& c : cases) {
        String* name = buildName(c.codePoints);
        EXPECT_EQ(name->has8BitContent(), c.narrow) << name->toUTF8StdString();
        EXPECT_TRUE(name->equals(utf16(c.units))) << name->toUTF8StdString();
    }
}

TEST_F(GrexNamesTest, KeysHashAlikeInBothWidths)
{
    EXPECT_EQ(hashNameKey(nullptr), 0u);
    for (const char* text : { "", "abc", "groupName", "\xE9t\xE9" }) {
        std::string latin1(text);
        std::u16string wide(latin1.begin(), latin1.end());
        // Where char is signed, the copy above turns byte 0xE9 into 0xFFE9; going through unsigned
        // char brings back 0xE9.
        for (char16_t& unit : wide)
            unit = char16_t(static_cast<unsigned char>(unit));
        String* narrow = String::fromLatin1(latin1.data(), latin1.size());
        String* widened = String::createUTF16(wide.data(), wide.size());
        // Without two different storage widths, the hash comparison below would prove nothing.
        ASSERT_TRUE(narrow->has8BitContent());
        ASSERT_FALSE(widened->has8BitContent());
        EXPECT_EQ(hashNameKey(narrow), hashNameKey(widened)) << text;
        EXPECT_EQ(hashNameKey(narrow), RUZ::Grex::hashString8(narrow->latin1Data(), uint32_t(latin1.size()))) << text;
    }
    // A fixed value catches a change in the hash that affects both widths alike, which the
    // comparisons above would miss.
    EXPECT_EQ(hashNameKey(ascii("abc")), 0x946882u);
}

TEST_F(GrexNamesTest, FindsGroupNumbersByName)
{
    NamedGroupMap groups;
    groups.emplace(ascii("year"), NamedGroupNumbers { 1 });
    groups.emplace(buildName({ 'd', 'a', 'y' }), NamedGroupNumbers { 2, 3, 5 });
    groups.emplace(utf16(u"\u0101"), NamedGroupNumbers { 4 });

    // The key is a separate String object, so lookup has to compare content rather than pointers.
    const NamedGroupNumbers* year = findNamedGroup(groups, utf16(u"year"));
    ASSERT_TRUE(year) << "a 16-bit key finds an 8-bit name";
    EXPECT_EQ(*year, NamedGroupNumbers { 1 });
    const NamedGroupNumbers* day = findNamedGroup(groups, ascii("day"));
    ASSERT_TRUE(day);
    EXPECT_EQ(*day, (NamedGroupNumbers { 2, 3, 5 })) << "duplicate index, then the groups";
    EXPECT_TRUE(findNamedGroup(groups, buildName({ 0x101 })));
    // A prefix, a longer name, a change of case and the empty string must all miss.
    for (String* missing : { ascii("yea"), ascii("years"), ascii("Year"), String::emptyString() })
        EXPECT_FALSE(findNamedGroup(groups, missing)) << missing->toUTF8StdString();
    EXPECT_FALSE(findNamedGroup(groups, nullptr));
    EXPECT_FALSE(findNamedGroup(NamedGroupMap(), ascii("year"))) << "an empty table";
}

TEST_F(GrexNamesTest, ParseOptionReadsFlagsOrThrowsNamingTheFault)
{
    // A null message means that parsing succeeds. The first fault from the left decides the
    // message: "xgg" stops at x, but "ggx" stops at the second g.
    struct Case {
        std::u16string flags;
        unsigned options;
        const char* message;
    } cases[] = {
        { u"", RegExpObject::None, nullptr },
        { u"yig", 0x86, nullptr },
        { u"dgimsuy", 0xBF, nullptr },
        { u"v", RegExpObject::UnicodeSets, nullptr },
        { u"gg", 0, "RegExp has multiple 'g' flags" },
        { u"dd", 0, "RegExp has multiple 'd' flags" },
        { u"uu", 0, "RegExp has multiple 'u' flags" },
        { u"vv", 0, "RegExp has multiple 'v' flags" },
        { u"uv", 0, "RegExp already have 'u' flag" },
        { u"vu", 0, "RegExp already have 'v' flag" },
        { u"gx", 0, "RegExp has invalid flag" },
        { u"G", 0, "RegExp has invalid flag" },
        { u"xgg", 0, "RegExp has invalid flag" },
        { u"ggx", 0, "RegExp has multiple 'g' flags" },
        { u"g\u0100", 0, "RegExp has invalid flag" },
        { std::u16string(1, u'\0'), 0, "RegExp has invalid flag" },
    };
    for (const Case& c : cases) {
        // Narrowing cuts each unit to its low byte, so this also serves as the Latin-1 text,
        // except for U+0100, which would become a NUL. Such a case is tried in 16-bit form only.
        std::string label(c.flags.begin(), c.flags.end());
        // Both forms stay on the stack, where a collection during the first
        // parse (its error object) sees the second.
        String* texts[2] = { utf16(c.flags), nullptr };
        if (c.flags.find(u'\u0100') == std::u16string::npos)
            texts[1] = String::fromLatin1(label.data(), label.size());
        for (String* text : texts) {
            if (!text)
                continue;
            try {
                unsigned options = RegExpObject::parseOption(state, text);
                EXPECT_FALSE(c.message) << label;
                EXPECT_EQ(options, c.options) << label;
            } catch (const Value& thrown) {
                KestroneTest::ThrownError error = describeThrown(thrown);
                // Stops before the comparison below would read a null message.
                ASSERT_TRUE(c.message) << label << ": " << error.message;
                EXPECT_EQ(error.code, Kestrone::ErrorCode::SyntaxError) << label;
                EXPECT_EQ(error.message, c.message) << label;
            }
        }
    }
}

} // namespace
