/*
 * Calls the language tag functions directly, without running a script. The main table feeds tags
 * through the helper canonical, which turns a refused tag into the word "invalid" so that good and
 * bad input fit one table, and then feeds accepted results back in. The other tests look at the
 * parsed parts, the check on the shape of Unicode type values, and the mapping from ICU names to
 * the names used in tags.
 */
#include "../runtime/RuntimeTestSupport.h"

#include "runtime/String.h"
#include "runtime/intl/IntlLanguageTag.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Kestrone;

class IntlLanguageTag : public KestroneTest::RuntimeTest { };

// The canonical text, or "invalid". A leading '!' drops the hc keyword as
// DateTimeFormat does (no legacy-tag step then).
std::string canonical(const std::string& tag)
{
    // rfind with position 0 looks only at the start of the string, so this is a prefix test. The
    // '!' is cut off before the call and never reaches the parser.
    LanguageTagParts parts = tag.rfind('!', 0) == 0 ? Intl::canonicalizeLanguageTag(tag.substr(1), "hc")
                                                    : Intl::canonicalizeTag(tag);
    return parts.canonicalTag ? parts.canonicalTag->toUTF8StdString() : "invalid";
}

TEST_F(IntlLanguageTag, CanonicalForms)
{
    // An alias fills in only what the tag leaves open: "sh" becomes sr-Latn, but "sh-Cyrl" keeps
    // its script and gives sr-Cyrl; "cnr" becomes sr-ME, but "cnr-XK" gives sr-XK. An extended
    // language replaces only its own prefix, so "zh-yue" becomes yue while "en-yue" stays. After x
    // everything is private use: in "en-u-kn-ca-x-co" the co is not a keyword and is not sorted
    // with ca and kn.
    const struct {
        const char* tag;
        const char* expected;
    } cases[] = {
        { "EN-latn-us", "en-Latn-US" },
        { "en-us-u-ca-gregory", "en-US-u-ca-gregory" },
        // Aliases of languages, extended languages, regions and whole tags.
        { "sh", "sr-Latn" },
        { "sh-RS", "sr-Latn-RS" },
        { "sh-Cyrl", "sr-Cyrl" },
        { "cnr", "sr-ME" },
        { "cnr-XK", "sr-XK" },
        { "zh-yue", "yue" },
        { "zh-gan-wuu", "gan-wuu" },
        // An extended language that replaces its prefix takes its alias.
        { "zh-cmn", "zh" },
        { "zh-cmn-Hans-CN", "zh-Hans-CN" },
        { "en-yue", "en-yue" },
        { "iw", "he" },
        { "in-ID", "id-ID" },
        { "de-DD", "de-DE" },
        { "sgn-US", "ase" },
        { "hy-arevela", "hy" },
        { "ja-Latn-heploc-hepburn", "ja-Latn-alalc97" },
        // Variants sorted and unique.
        { "de-1996-1901", "de-1901-1996" },
        { "de-1996-1996", "invalid" },
        { "de-DE-1901-1901", "invalid" },
        // Extensions: keywords by key, attributes first and sorted, singletons ordered.
        { "en-u-kn-true", "en-u-kn" },
        { "en-u-co-phonebk-ca-gregory", "en-u-ca-gregory-co-phonebk" },
        { "en-u-foo-bar-ca-gregory", "en-u-bar-foo-ca-gregory" },
        { "en-u-kn-ca-x-co", "en-u-ca-kn-x-co" },
        { "en-b-ab-a-cd", "en-a-cd-b-ab" },
        { "en-u-ca-x-foo", "en-u-ca-x-foo" },
        { "en-a-b", "invalid" },
        { "en-a-ab-a-cd", "invalid" },
        { "en-u", "invalid" },
        // Private use.
        { "en-x", "invalid" },
        { "x-private", "invalid" },
        { "en-US-x-Foo-BAR", "en-US-x-foo-bar" },
        { "en-US-toolongsubtag", "invalid" },
        // Legacy tags.
        { "i-klingon", "invalid" },
        { "i-klingon-x-a", "invalid" },
        // A refused prefix must end a subtag; a longer subtag is a variant.
        { "no-nyn", "invalid" },
        { "no-nynll", "no-nynll" },
        { "no-nyNLL", "no-nynll" },
        { "No-nyn-nyn", "invalid" },
        { "I-KLINGON", "invalid" },
        { "zh-hak-CN", "invalid" },
        { "zh-hak", "hak" },
        { "art-lojban", "jbo" },
        { "en-GB-oed", "invalid" },
        { "cel-gaulish", "xtg-x-cel-gaulish" },
        { "i-default", "invalid" },
        // Shapes that are no tag.
        { "abcd", "invalid" },
        { "a", "invalid" },
        { "en--US", "invalid" },
        { "-en", "invalid" },
        { "en-", "invalid" },
        { "en_US", "invalid" },
        { "", "invalid" },
        { "d\xC3\xA9", "invalid" },
        // A key dropped (DateTimeFormat's hc).
        { "!en-u-hc-h12", "en" },
        { "!en-u-hc-h12-ca-gregory", "en-u-ca-gregory" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonical(c.tag), c.expected) << c.tag;
        // A canonical tag is its own canonical form.
        if (c.tag[0] != '!' && std::string(c.expected) != "invalid") {
            // "EN-latn-us" gives en-Latn-US, which must come back unchanged. Rows that expect a
            // refusal are left out because their expected text is a marker and not a tag.
            EXPECT_EQ(canonical(c.expected), c.expected) << c.tag;
        }
    }
}

// The parts hold the subtags as given, before aliases apply: region stays DD although the
// canonical tag for de-DD says DE. Case is still normalised, and keywords are sorted by key, so ca
// comes before kn.
TEST_F(IntlLanguageTag, PartsKeepWhatTheTagSaid)
{
    LanguageTagParts parts = Intl::canonicalizeTag("de-DD-u-kn-ca-gregory-x-Priv");
    ASSERT_TRUE(parts.canonicalTag);
    EXPECT_EQ(parts.language, "de");
    EXPECT_EQ(parts.region, "DD");
    // ASSERT stops the test here on a wrong size; with EXPECT the indexing below could read past
    // the end.
    ASSERT_EQ(parts.unicodeKeywords.size(), 2u);
    EXPECT_EQ(parts.unicodeKeywords[0].key, "ca");
    EXPECT_EQ(parts.unicodeKeywords[0].value, "gregory");
    EXPECT_EQ(parts.unicodeKeywords[1].key, "kn");
    // A keyword without a value is kept with an empty value, not dropped.
    EXPECT_EQ(parts.unicodeKeywords[1].value, "");
    EXPECT_EQ(parts.privateUse, "x-priv");
    // The script is the one written in the tag, not the Latn that the alias of sh would supply.
    parts = Intl::canonicalizeTag("sh-Cyrl");
    EXPECT_EQ(parts.script, "Cyrl");
}

TEST_F(IntlLanguageTag, UnicodeTypeSequences)
{
    // The two flags are the expected results without and with underscores allowed. Each part needs
    // 3 to 8 characters, so "ab", the 11 letters of "toolongtype" and the empty part after "greg-"
    // fail both ways. With underscores allowed the order still matters: "ghi-abc_def" passes,
    // "abc_def-ghi" does not.
    const struct {
        const char* text;
        bool plain;
        bool underscored;
    } cases[] = {
        { "gregory", true, true },
        { "islamic-civil", true, true },
        { "ab", false, false },
        { "toolongtype", false, false },
        { "greg-", false, false },
        { "a_b", false, false },
        { "abc_def", false, true },
        { "abc_def-ghi", false, false },
        { "ghi-abc_def", false, true },
    };
    for (const auto& c : cases) {
        size_t length = std::strlen(c.text);
        EXPECT_EQ(Intl::isUnicodeTypeSequence(c.text, length, false), c.plain) << c.text;
        EXPECT_EQ(Intl::isUnicodeTypeSequence(c.text, length, true), c.underscored) << c.text;
    }
}

TEST_F(IntlLanguageTag, IcuNamesAsUnicodeTypes)
{
    // A tag has room for at most 8 characters in a part, so "gregorian" with 9 could not stand in
    // one. Names that need no change, such as japanese and pinyin, pass through.
    EXPECT_EQ(Intl::calendarToBCP47("gregorian"), "gregory");
    EXPECT_EQ(Intl::calendarToBCP47("ethiopic-amete-alem"), "ethioaa");
    EXPECT_EQ(Intl::calendarToBCP47("japanese"), "japanese");
    EXPECT_EQ(Intl::collationToBCP47("phonebook"), "phonebk");
    EXPECT_EQ(Intl::collationToBCP47("traditional"), "trad");
    EXPECT_EQ(Intl::collationToBCP47("pinyin"), "pinyin");
}

} // namespace
