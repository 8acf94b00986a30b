// The Script classes (ids 96 to 258), the Script_Extensions classes (259 to
// 328) and Katakana_Or_Hiragana (336), taken as a whole and code point by code
// point, reached through their names as \p{sc=...} and \p{scx=...} reach them.
#include "UnicodeClassManifest.h"
#include "grex/UnicodePropertyLookup.h"
#include "runtime/SourceStringView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RUZ::Grex;

// One past the last code point, U+10FFFF, so it serves as a size and as an exclusive loop bound.
constexpr uint32_t codeSpace = 0x110000;
constexpr uint32_t noScriptId = 95;
constexpr uint32_t firstScriptId = 96;
// Inclusive, so 96 to 258 makes 163 script classes, the number the tests below expect.
constexpr uint32_t lastScriptId = 258;
constexpr uint32_t firstScriptExtensionsId = 259;
// Also inclusive: 259 to 328 makes 70 classes. Scripts without a class here reuse their Script
// class for both properties.
constexpr uint32_t lastScriptExtensionsId = 328;

// Goes through the public name lookup instead of a table of ids, so the tests also cover the step
// from name to class. An unknown name gives an empty optional.
std::optional<uint32_t> lookUp(const char* property, const std::string& value)
{
    Kestrone::SourceStringView propertyName(true, property, strlen(property));
    Kestrone::SourceStringView valueName(true, value.data(), value.size());
    return unicodeMatchPropertyValue(&propertyName, &valueName);
}

// Needs both lists in ascending order and the ranges disjoint, since it searches them by halving.
bool contains(const std::vector<uint32_t>& singles, const std::vector<ClassRange>& ranges, uint32_t codePoint)
{
    if (std::binary_search(singles.begin(), singles.end(), codePoint))
        return true;
    // Finds the first range that starts after the code point, so only the range before it can hold
    // the point. With 41-5A and 61-7A, U+0060 finds the second range, and the first ends at 5A, so
    // the answer is no; U+0061 finds the end of the list, and the second range holds it.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), codePoint,
        [](uint32_t c, const ClassRange& range) { return c < range.first; });
    // When the code point lies before the first range, or there are no ranges, there is no
    // predecessor to look at; the first test has to come before the step back.
    return after != ranges.begin() && codePoint <= (after - 1)->last;
}

bool contains(const GrexCharacterClass& characterClass, uint32_t codePoint)
{
    // A class keeps its code points below U+0080 in lists of their own, and a run that crosses the
    // boundary is cut there, so one pair of lists is enough to decide.
    if (codePoint < 0x80)
        return contains(characterClass.asciiSingles, characterClass.asciiRanges, codePoint);
    return contains(characterClass.nonAsciiSingles, characterClass.nonAsciiRanges, codePoint);
}

// Calls `visit(first, last)` for every single and range of the class.
template<typename Visit>
void forEachRun(const GrexCharacterClass& characterClass, const Visit& visit)
{
    // Pointers keep the braced list from copying the vectors. Singles are visited before ranges,
    // so the runs do not arrive in ascending order; the callers only count or mark, which works in
    // any order.
    for (const auto* singles : { &characterClass.asciiSingles, &characterClass.nonAsciiSingles }) {
        for (uint32_t c : *singles)
            visit(c, c);
    }
    for (const auto* ranges : { &characterClass.asciiRanges, &characterClass.nonAsciiRanges }) {
        for (const ClassRange& range : *ranges)
            visit(range.first, range.last);
    }
}

// Every class of ids 95 to 336 once, and each script's long name with its
// Script and Script_Extensions class ids.
class UnicodeScriptClasses : public testing::Test {
protected:
    // Runs once for the whole suite, because building every class again for each test would repeat
    // the same work. The tests only read what is stored here.
    static void SetUpTestSuite()
    {
        // The span also takes in the classes of strings, 329 to 335, on its way to the empty class
        // 336.
        for (uint32_t classId = noScriptId; classId <= 336; classId++)
            classes()[classId] = createUnicodeCharacterClassFor(classId);
        for (const UnicodeClassFigures& figures : unicodeClassManifest) {
            // Id 95 is left out, so a code point without a script matches no entry of scripts().
            // The lookup result is dereferenced at once, which requires every long name taken here
            // to be a valid scx value.
            if (figures.classId >= firstScriptId && figures.classId <= lastScriptId)
                scripts().push_back({ figures.longName, figures.classId, *lookUp("scx", figures.longName) });
        }
    }
    static void TearDownTestSuite() { classes().clear(); }

    struct Script {
        std::string name;
        uint32_t scriptId;
        uint32_t scriptExtensionsId;
    };
    // A static inside a function needs no separate definition outside the class and is built at
    // the first call, which is the one in the set-up.
    static std::map<uint32_t, std::unique_ptr<GrexCharacterClass>>& classes()
    {
        static std::map<uint32_t, std::unique_ptr<GrexCharacterClass>> built;
        return built;
    }
    static std::vector<Script>& scripts()
    {
        static std::vector<Script> all;
        return all;
    }
    // at() throws for an id outside 95 to 336 instead of quietly adding a null entry, as
    // operator[] would.
    static const GrexCharacterClass& get(uint32_t classId) { return *classes().at(classId); }
};

TEST_F(UnicodeScriptClasses, ScriptClassesAndTheNoScriptClassPartitionTheCodeSpace)
{
    // Counts for each code point how many classes hold it. There are 164 classes, from 95 to 258,
    // so with one visit from each a byte cannot wrap round to a false 1.
    std::vector<uint8_t> owners(codeSpace);
    std::map<int, int> classesOfWidth;
    for (uint32_t classId = noScriptId; classId <= lastScriptId; classId++) {
        forEachRun(get(classId), [&](uint32_t first, uint32_t last) {
            for (uint32_t c = first; c <= last; c++)
                owners[c]++;
        });
        // Tallies the script classes by their widths value. Class 95 is no script and is left out,
        // so the three expected counts, 53, 92 and 18, add up to 163.
        if (classId != noScriptId)
            classesOfWidth[get(classId).widths]++;
    }
    uint32_t wrong = 0;
    for (uint32_t c = 0; c < codeSpace; c++) {
        // Counts each bad code point but reports only the first, since one misplaced range could
        // otherwise print thousands of failures. The counter moves only when the first condition
        // holds.
        if (owners[c] != 1 && !wrong++)
            ADD_FAILURE() << "U+" << std::hex << c << " lies in " << int(owners[c]) << " classes";
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(classesOfWidth, (std::map<int, int> { { 1, 53 }, { 2, 92 }, { 3, 18 } }));
    EXPECT_EQ(scripts().size(), 163u);
}

TEST_F(UnicodeScriptClasses, ScriptExtensionsClassesCoverTheSameCodePoints)
{
    // The 70 own classes and the 93 shared ones, each code point at least once.
    std::vector<bool> covered(codeSpace);
    std::set<uint32_t> scriptExtensionsClasses;
    size_t shared = 0;
    // Common and Inherited skip the subset check because their code points may list other scripts
    // instead: U+3001 is Common, yet its extensions are six other scripts.
    for (const Script& script : scripts()) {
        scriptExtensionsClasses.insert(script.scriptExtensionsId);
        // Adds 1 when both properties lead to the same class, which is how a script without a
        // class of its own for extensions shows up.
        shared += script.scriptExtensionsId == script.scriptId;
        const GrexCharacterClass& extensions = get(script.scriptExtensionsId);
        // The runs are inclusive and std::fill stops before its end, hence the 1 added to the last
        // code point.
        forEachRun(extensions, [&](uint32_t first, uint32_t last) {
            std::fill(covered.begin() + first, covered.begin() + last + 1, true);
        });
        // Every code point of a script other than Common and Inherited keeps
        // its script among its extensions.
        if (script.name == "Common" || script.name == "Inherited")
            continue;
        uint32_t missing = 0;
        forEachRun(get(script.scriptId), [&](uint32_t first, uint32_t last) {
            for (uint32_t c = first; c <= last; c++)
                missing += !contains(extensions, c);
        });
        EXPECT_EQ(missing, 0u) << script.name;
    }
    EXPECT_EQ(shared, 93u);
    // No two scripts share an extensions class. Of the 163 distinct ids 93 are Script ids, which
    // leaves 70, as many as there are ids from 259 to 328.
    EXPECT_EQ(scriptExtensionsClasses.size(), 163u);
    EXPECT_EQ(*scriptExtensionsClasses.rbegin(), lastScriptExtensionsId);
    EXPECT_EQ(std::count(covered.begin(), covered.end(), true), 149878);
    // Exactly the code points that have a script.
    const GrexCharacterClass& unknown = get(noScriptId);
    // The two flags must differ, so each code point is either covered or in class 95, never both
    // or neither. The assertion ends the test at the first mismatch.
    for (uint32_t c = 0; c < codeSpace; c++)
        ASSERT_NE(covered[c], contains(unknown, c)) << std::hex << c;
}

TEST_F(UnicodeScriptClasses, ScriptAndScriptExtensionsOfCodePoints)
{
    struct Case {
        uint32_t codePoint;
        const char* script; // "" for the code points of no script
        std::vector<std::string> scriptExtensions; // ascending
    };
    // Kept in ascending order, as the results are sorted before they are compared; the longer list
    // below is derived from it.
    const std::vector<std::string> danda { "Bengali", "Devanagari", "Dogra", "Grantha", "Gujarati", "Gunjala_Gondi",
        "Gurmukhi", "Kannada", "Khudawadi", "Mahajani", "Malayalam", "Masaram_Gondi", "Nandinagari", "Oriya", "Sinhala",
        "Syloti_Nagri", "Takri", "Tamil", "Telugu", "Tirhuta" };
    std::vector<std::string> doubleDanda = danda;
    // Index 9 is Mahajani, so Limbu lands between Khudawadi and Mahajani and the list stays
    // sorted. A change to the list above can shift this position.
    doubleDanda.insert(doubleDanda.begin() + 9, "Limbu");
    const std::vector<std::string> stressSign { "Bengali", "Devanagari", "Grantha", "Gujarati", "Gurmukhi", "Kannada",
        "Latin", "Malayalam", "Oriya", "Tamil", "Telugu", "Tirhuta" };
    std::vector<std::string> udatta = stressSign;
    // Index 9 is Tamil here, so Sharada goes in between Oriya and Tamil.
    udatta.insert(udatta.begin() + 9, "Sharada");
    const Case cases[] = {
        { 0x0640, "Common", { "Adlam", "Arabic", "Hanifi_Rohingya", "Mandaic", "Manichaean", "Old_Uyghur",
                              "Psalter_Pahlavi", "Sogdian", "Syriac" } },
        { 0x3001, "Common", { "Bopomofo", "Han", "Hangul", "Hiragana", "Katakana", "Yi" } },
        { 0x3003, "Common", { "Bopomofo", "Han", "Hangul", "Hiragana", "Katakana" } },
        { 0x0964, "Common", danda }, { 0x0965, "Common", doubleDanda },
        { 0x0951, "Inherited", udatta }, { 0x0952, "Inherited", stressSign },
        { 0x1CF7, "Common", { "Bengali" } }, { 0x1CFA, "Common", { "Nandinagari" } },
        { 0x1DFA, "Inherited", { "Syriac" } }, { 0x0342, "Inherited", { "Greek" } },
        { 0x0020, "Common", { "Common" } }, { 0x0300, "Inherited", { "Inherited" } },
        { 0x10100, "Common", { "Cypriot", "Cypro_Minoan", "Linear_B" } },
        { 0x10102, "Common", { "Cypriot", "Linear_B" } },
        { 0x10107, "Common", { "Cypriot", "Linear_A", "Linear_B" } },
        { 0x0966, "Devanagari", { "Devanagari", "Dogra", "Kaithi", "Mahajani" } },
        { 0x0660, "Arabic", { "Arabic", "Thaana", "Yezidi" } },
        { 0x0487, "Cyrillic", { "Cyrillic", "Glagolitic" } },
        { 0x3099, "Inherited", { "Hiragana", "Katakana" } }, { 0x309B, "Common", { "Hiragana", "Katakana" } },
        { 0x102E0, "Inherited", { "Arabic", "Coptic" } },
        { 0x0041, "Latin", { "Latin" } }, { 0x00AA, "Latin", { "Latin" } }, { 0x212A, "Latin", { "Latin" } },
        { 0x00B5, "Common", { "Common" } }, { 0x00D7, "Common", { "Common" } }, { 0x02EA, "Bopomofo", { "Bopomofo" } },
        { 0x2126, "Greek", { "Greek" } }, { 0x4E00, "Han", { "Han" } }, { 0x3005, "Han", { "Han" } },
        { 0x3007, "Han", { "Han" } }, { 0x16FE2, "Han", { "Han" } }, { 0x2EBF0, "Han", { "Han" } },
        { 0x16FE0, "Tangut", { "Tangut" } }, { 0x16FE1, "Nushu", { "Nushu" } },
        { 0x16FE4, "Khitan_Small_Script", { "Khitan_Small_Script" } }, { 0x11F00, "Kawi", { "Kawi" } },
        { 0x1E4D0, "Nag_Mundari", { "Nag_Mundari" } }, { 0x31EF, "Common", { "Common" } },
        { 0x1F600, "Common", { "Common" } }, { 0x1F1E6, "Common", { "Common" } }, { 0xE0001, "Common", { "Common" } },
        // Unassigned in Unicode 15.1 (some assigned later), surrogate, private use, noncharacters.
        { 0x0378, "", {} }, { 0x2EE5E, "", {} }, { 0x11F11, "", {} }, { 0x11F5A, "", {} }, { 0x10D40, "", {} },
        { 0xD800, "", {} }, { 0xE000, "", {} }, { 0xFFFE, "", {} }, { 0x10FFFF, "", {} },
    };
    for (const Case& c : cases) {
        std::string script;
        std::vector<std::string> scriptExtensions;
        // Asks every script, not just the expected ones, so a code point that turns up in a class
        // too many fails as surely as one that is absent.
        for (const Script& s : scripts()) {
            if (contains(get(s.scriptId), c.codePoint)) {
                // Still empty at the first hit; a second script claiming the same code point fails
                // here and names the culprit.
                EXPECT_EQ(script, "") << "U+" << std::hex << c.codePoint << " also in " << s.name;
                script = s.name;
            }
            if (contains(get(s.scriptExtensionsId), c.codePoint))
                scriptExtensions.push_back(s.name);
        }
        // The hits come in the order of the manifest, while the expected lists are in order of
        // name.
        std::sort(scriptExtensions.begin(), scriptExtensions.end());
        EXPECT_EQ(script, c.script) << "U+" << std::hex << c.codePoint;
        EXPECT_EQ(scriptExtensions, c.scriptExtensions) << "U+" << std::hex << c.codePoint;
        // Class 95 must hold the code point exactly when no script did, which ties the rows with
        // an empty script name to a real class.
        EXPECT_EQ(contains(get(noScriptId), c.codePoint), script.empty()) << "U+" << std::hex << c.codePoint;
    }
}

TEST_F(UnicodeScriptClasses, ListsAtTheAsciiBoundary)
{
    // Below U+0080 only Common and Latin hold code points; Common's run
    // U+007B-U+00A9 is cut at U+0080.
    for (const Script& s : scripts()) {
        if (s.name != "Common" && s.name != "Latin") {
            EXPECT_TRUE(get(s.scriptId).asciiSingles.empty() && get(s.scriptId).asciiRanges.empty()) << s.name;
        }
    }
    const GrexCharacterClass& common = get(96);
    EXPECT_EQ(common.asciiRanges,
        (std::vector<ClassRange> { { 0x00, 0x40 }, { 0x5B, 0x60 }, { 0x7B, 0x7F } }));
    // The other half of the cut run. Had it been stored whole, the ASCII list would end in 7B-A9
    // and this list would start later.
    EXPECT_EQ(common.nonAsciiRanges.front(), (ClassRange { 0x80, 0xA9 }));
    // Latin's 52 letters fill the gaps that Common leaves: its three ASCII ranges hold 65, 6 and 5
    // code points, and 76 and 52 make 128.
    EXPECT_EQ(get(97).asciiRanges, (std::vector<ClassRange> { { 0x41, 0x5A }, { 0x61, 0x7A } }));
    // Kawi lacks U+11F11 and U+11F3B-U+11F3D.
    EXPECT_EQ(get(257).nonAsciiRanges,
        (std::vector<ClassRange> { { 0x11F00, 0x11F10 }, { 0x11F12, 0x11F3A }, { 0x11F3E, 0x11F59 } }));
}

TEST_F(UnicodeScriptClasses, KatakanaOrHiraganaNamesAnEmptyClass)
{
    const std::pair<const char*, const char*> names[] = { { "sc", "Hrkt" }, { "Script", "Katakana_Or_Hiragana" },
        { "scx", "Hrkt" }, { "Script_Extensions", "Katakana_Or_Hiragana" } };
    for (const auto& name : names)
        EXPECT_EQ(lookUp(name.first, name.second), std::optional<uint32_t>(336)) << name.first << "=" << name.second;
    // The name resolves to an id whose class exists but holds nothing, unlike an unknown name,
    // which gives no id at all.
    const GrexCharacterClass& empty = get(336);
    EXPECT_TRUE(empty.asciiSingles.empty() && empty.asciiRanges.empty() && empty.nonAsciiSingles.empty()
        && empty.nonAsciiRanges.empty() && empty.strings.empty());
    // With no code points in the class, no width bit is set.
    EXPECT_EQ(empty.widths, 0);
    EXPECT_FALSE(characterClassMayContainStrings(336));
    // Katakana and Hiragana keep their own classes.
    EXPECT_EQ(lookUp("sc", "Kana"), std::optional<uint32_t>(129));
    // One name from each property: the combined name must not take over the entries of the two
    // scripts it is made of.
    EXPECT_EQ(lookUp("scx", "Hira"), std::optional<uint32_t>(290));
}

} // namespace
