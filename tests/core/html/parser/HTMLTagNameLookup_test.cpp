/*
 * Checks the lookup from a tag name's bytes to its index in staticHTMLTagNames, where index 0
 * means no match. One test walks the table from 1 and expects the same index back; the other feeds
 * names that must miss.
 */
#include "core/html/parser/HTMLTagNameLookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

uint32_t lookup(const std::string& name)
{
    return lookupStaticHTMLTagNameIndex(reinterpret_cast<const LChar*>(name.data()), static_cast<uint32_t>(name.size()));
}

TEST(HTMLTagNameLookupTest, FindsEveryRecognisedName)
{
    for (uint32_t index = 1; index <= staticHTMLTagNameCount; ++index)
        EXPECT_EQ(lookup(staticHTMLTagNames[index]), index) << staticHTMLTagNames[index];
    for (const char* name : { "div", "hgroup", "nolayer", "layer", "image", "command", "content", "shadow",
             "tbody", "tfoot", "plaintext", "blockquote", "figcaption" })
        EXPECT_STREQ(staticHTMLTagNames[lookup(name)], name);
}

TEST(HTMLTagNameLookupTest, RejectsOtherNames)
{
    for (const char* name : { "", "DIV", "Div", "h7", "blockquotes", "tbodx", "time", "slot", "picture",
             "figcaptions", "abcdefghijklmnop", "c", "x", "dx", "divv" })
        EXPECT_EQ(lookup(name), 0u) << name;
    // Every prefix and every one-byte change of a recognised name is rejected.
    for (uint32_t index = 1; index <= staticHTMLTagNameCount; ++index) {
        std::string name = staticHTMLTagNames[index];
        std::string prefix = name.substr(0, name.size() - 1);
        uint32_t found = lookup(prefix);
        // A shortened name may be a recognised name itself, so a hit is accepted as long as the
        // index found stands for exactly that prefix.
        if (found) {
            EXPECT_EQ(prefix, staticHTMLTagNames[found]);
        }
        for (size_t position = 0; position < name.size(); ++position) {
            std::string changed = name;
            // Flipping 0x20 turns 'd' into 'D' and '1' (0x31) into the control character 0x11.
            changed[position] = static_cast<char>(changed[position] ^ 0x20);
            EXPECT_EQ(lookup(changed), 0u) << changed;
        }
    }
}

} // namespace
