/*
 * Checks how property names and values resolve to character class ids, and the hash tables behind
 * that. Table-driven tests pass names to the two match functions in 8-bit and 16-bit storage and
 * expect the same id from both, or an empty optional for a name that is unknown or not allowed
 * there. Another test walks the five name tables directly, looking up each entry through its own
 * table and then through the others. The last one pins hash values, because the position of an
 * entry in a table's index depends on them.
 */
#include "grex/GrexNameHash.h"
#include "grex/UnicodePropertyLookup.h"
#include "grex/UnicodePropertyNameTables.h"
#include "runtime/SourceStringView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace RUZ::Grex;
using Kestrone::SourceStringView;

// An empty optional with the same type as the results, so that table rows can be set from it and
// EXPECT_EQ compares like with like.
const std::optional<uint32_t> none;

// A name in both storage widths, as the parser may hand it over.
struct Name {
    // Each char widens to one char16_t, which gives the same text only while the names stay ASCII:
    // where char is signed, a byte from 0x80 up would be sign-extended.
    explicit Name(const char* text)
        : latin1(text)
        , utf16(latin1.begin(), latin1.end())
    {
    }
    // The flag tells the view how wide its units are: true here for 8-bit, false below for 16-bit.
    // The length counts units, not bytes, so it is the same number for both.
    SourceStringView narrow() const { return SourceStringView(true, latin1.data(), latin1.size()); }
    SourceStringView wide() const { return SourceStringView(false, utf16.data(), utf16.size()); }

    // Must stay declared before utf16, which is initialised from it; members are built in
    // declaration order, whatever the initialiser list says.
    std::string latin1;
    std::u16string utf16;
};

TEST(UnicodePropertyLookup, NameAndValue)
{
    struct Case {
        const char* property;
        const char* value;
        std::optional<uint32_t> classId;
    };
    // Where the two script properties differ, a script has two ids, as Latin has 97 and 266; where
    // they agree, both names give the Script id, as Thai gives 115.
    const Case cases[] = {
        { "Script", "Latin", 97 }, { "sc", "Latn", 97 }, { "Script_Extensions", "Latin", 266 }, { "scx", "Latn", 266 },
        { "Script", "Greek", 98 }, { "scx", "Greek", 264 }, { "sc", "Thai", 115 }, { "scx", "Thai", 115 },
        { "sc", "Common", 96 }, { "scx", "Zyyy", 259 }, { "sc", "Qaai", 136 }, { "scx", "Qaac", 270 },
        { "sc", "Kawi", 257 }, { "scx", "Kawi", 257 }, { "sc", "Nag_Mundari", 258 }, { "scx", "Limbu", 328 },
        { "gc", "Lu", 24 }, { "General_Category", "Uppercase_Letter", 24 }, { "gc", "Combining_Mark", 36 },
        { "gc", "digit", 23 }, { "gc", "Co", 44 },
        // No script: both tables, both spellings.
        { "Script", "Unknown", 95 }, { "sc", "Zzzz", 95 }, { "scx", "Unknown", 95 }, { "scx", "Zzzz", 95 },
        // A Script value that no code point has: an empty class of its own.
        { "sc", "Hrkt", 336 }, { "sc", "Katakana_Or_Hiragana", 336 }, { "scx", "Hrkt", 336 },
        { "Script_Extensions", "Katakana_Or_Hiragana", 336 }, { "sc", "hrkt", none },
        // Any, ASCII and Assigned are lone names only.
        { "gc", "Any", none }, { "General_Category", "ASCII", none }, { "gc", "Assigned", none },
        // A value is looked up in its own property's table only; names are exact.
        { "gc", "Latin", none }, { "sc", "Lu", none }, { "sc", "Any", none }, { "Emoji", "Yes", none },
        { "script", "Latin", none }, { "Script", "latin", none }, { "gc", "lu", none },
        { "Script", "", none }, { "", "Latin", none }, { "Scriptx", "Latin", none },
    };
    for (const Case& c : cases) {
        Name property(c.property), value(c.value);
        SourceStringView narrowProperty = property.narrow(), narrowValue = value.narrow();
        SourceStringView wideProperty = property.wide(), wideValue = value.wide();
        EXPECT_EQ(unicodeMatchPropertyValue(&narrowProperty, &narrowValue), c.classId) << c.property << "=" << c.value;
        EXPECT_EQ(unicodeMatchPropertyValue(&wideProperty, &wideValue), c.classId) << c.property << "=" << c.value;
        // Mixing the widths shows that property and value are each read by their own flag and need
        // not match.
        EXPECT_EQ(unicodeMatchPropertyValue(&narrowProperty, &wideValue), c.classId) << c.property << "=" << c.value;
    }
    Name sc("sc");
    SourceStringView scName = sc.narrow();
    // A null argument on either side gives no id, even when the other one is a usable view.
    EXPECT_EQ(unicodeMatchPropertyValue(nullptr, &scName), none);
    EXPECT_EQ(unicodeMatchPropertyValue(&scName, nullptr), none);
}

TEST(UnicodePropertyLookup, LoneName)
{
    struct Case {
        const char* name;
        // The rows below show its effect: RGI_Emoji resolves with 2 and not with 1, while Math
        // resolves with 1.
        uint8_t mode;
        std::optional<uint32_t> classId;
    };
    // Script and General_Category need a value, so alone they give nothing, and a bare script name
    // such as Latin is no lone name either.
    const Case cases[] = {
        { "Any", 1, 4 }, { "ASCII", 1, 5 }, { "Assigned", 2, 6 }, { "Lu", 1, 24 }, { "L", 1, 9 },
        { "space", 1, 65 }, { "WSpace", 1, 65 }, { "White_Space", 2, 65 }, { "Math", 1, 46 },
        { "Extended_Pictographic", 1, 94 }, { "RI", 1, 88 }, { "Emoji", 2, 89 },
        // Properties of strings only under the v flag.
        { "RGI_Emoji", 2, 329 }, { "RGI_Emoji", 1, none }, { "RGI_Emoji_ZWJ_Sequence", 2, 335 },
        { "Basic_Emoji", 0, none },
        { "Script", 1, none }, { "General_Category", 1, none }, { "Latin", 1, none }, { "lu", 1, none },
        { "white_space", 1, none }, { "Unknown", 1, none }, { "", 2, none },
    };
    for (const Case& c : cases) {
        Name name(c.name);
        SourceStringView narrow = name.narrow(), wide = name.wide();
        EXPECT_EQ(unicodeMatchProperty(&narrow, c.mode), c.classId) << c.name;
        EXPECT_EQ(unicodeMatchProperty(&wide, c.mode), c.classId) << c.name;
    }
    EXPECT_EQ(unicodeMatchProperty(nullptr, 2), none);
}

TEST(UnicodePropertyLookup, EveryTableNameResolvesThroughItsOwnTableOnly)
{
    const UnicodePropertyNameTable* tables[] = { &generalCategoryValueTable, &binaryPropertyTable, &stringPropertyTable,
        &scriptValueTable, &scriptExtensionsValueTable };
    for (const UnicodePropertyNameTable* table : tables) {
        for (uint32_t i = 0; i < table->valueCount; i++) {
            const UnicodePropertyNameEntry& entry = table->values[i];
            Name name(entry.name);
            SourceStringView narrow = name.narrow(), wide = name.wide();
            // A name entered twice finds its first entry, with the same id.
            EXPECT_EQ(findUnicodePropertyName(*table, &narrow), std::optional<uint32_t>(entry.rawId + 4)) << entry.name;
            EXPECT_EQ(findUnicodePropertyName(*table, &wide), std::optional<uint32_t>(entry.rawId + 4)) << entry.name;
            for (const UnicodePropertyNameTable* other : tables) {
                // The two script tables may hold the same names, so a hit in the other one is no
                // error; this pair is left out of the check in both directions.
                bool scriptTables = (table == &scriptValueTable || table == &scriptExtensionsValueTable)
                    && (other == &scriptValueTable || other == &scriptExtensionsValueTable);
                if (other != table && !scriptTables) {
                    EXPECT_EQ(findUnicodePropertyName(*other, &narrow), none) << entry.name;
                }
            }
        }
        // No chain is longer than four slots.
        for (uint32_t bucket = 0; bucket < table->bucketCount; bucket++) {
            // A negative valueIndex marks a bucket that no name hashes to, so there is no chain to
            // measure.
            if (table->index[bucket].valueIndex < 0)
                continue;
            int length = 0;
            // The head counts as the first slot and a negative next ends the chain, hence the
            // signed type: a bucket whose next is a slot with next -1 has length 2.
            for (int32_t slot = bucket; slot >= 0; slot = table->index[slot].next)
                length++;
            EXPECT_LE(length, 4);
        }
    }
}

TEST(UnicodePropertyLookup, ClassesOfStrings)
{
    // The ids 328 and 336 sit just outside the classes of strings, 329 to 335, and pin both ends
    // of that span.
    const std::pair<uint32_t, bool> cases[] = { { 4, false }, { 95, false }, { 328, false }, { 329, true },
        { 332, true }, { 335, true }, { 336, false } };
    for (const auto& c : cases)
        EXPECT_EQ(characterClassMayContainStrings(c.first), c.second) << c.first;
}

TEST(GrexNameHash, HashesAlikeInBothWidths)
{
    // These are fixed results: a change to the hash moves names to other buckets, so the name
    // tables would have to be rebuilt with it. The low byte of the value for Latin is 0x1E, which
    // is 30, the bucket checked at the end.
    const std::pair<const char*, uint32_t> cases[] = { { "", 0xEC889E }, { "abc", 0x946882 }, { "Latin", 0xDF681E },
        { "Common", 0x66B69E }, { "Math", 0x743251 } };
    for (const auto& c : cases) {
        Name name(c.first);
        uint32_t length = static_cast<uint32_t>(name.latin1.size());
        EXPECT_EQ(hashString8(reinterpret_cast<const unsigned char*>(name.latin1.data()), length), c.second) << c.first;
        EXPECT_EQ(hashString16(name.utf16.data(), length), c.second) << c.first;
    }
    // So "Latin" heads bucket 30 of the script tables.
    EXPECT_STREQ(scriptValueTable.values[scriptValueTable.index[30].valueIndex].name, "Latin");
}

} // namespace
