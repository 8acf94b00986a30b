/*
 * Checks the case-folding tables and the functions that read them, in a legacy mode for code
 * points up to U+FFFF and a unicode mode up to U+10FFFF. The early tests pin chosen pairs, partner
 * lists, sets and rows by value. The last one goes through every code point of each mode and
 * compares the answers with classes built from separate reference data, so a wrong row that the
 * chosen cases miss is still found.
 */
#include "grex/CaseFoldReference.h"
#include "grex/GrexCanonicalize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace RUZ::Grex;

constexpr CaseFoldMode Legacy = CaseFoldMode::Legacy;
constexpr CaseFoldMode Unicode = CaseFoldMode::Unicode;

// caseFoldPartners leaves the code point itself out for a pair but lists it for a set of three or
// four, so c is added here and both give the full class. For 'k' that is { 4B, 6B } in legacy mode
// and { 4B, 6B, 212A } in unicode mode.
std::set<uint32_t> caseFormsOf(uint32_t c, CaseFoldMode mode)
{
    uint32_t partners[4];
    size_t count = caseFoldPartners(c, mode, partners);
    std::set<uint32_t> forms(partners, partners + count);
    forms.insert(c);
    return forms;
}

TEST(GrexCanonicalize, Equivalence)
{
    struct Case {
        uint32_t a, b;
        bool legacy, unicode;
    };
    // The Kelvin sign U+212A folds to k but is its own upper case, so it equals k in unicode mode
    // only. U+017F does have S as its upper case, yet legacy mode does not let a character outside
    // ASCII match one inside it.
    const Case cases[] = {
        { 0x212A, 'k', false, true }, { 0x212A, 'K', false, true }, { 'k', 0x212A, false, true },
        { 0x017F, 's', false, true }, { 0x017F, 'S', false, true },
        { 0x00DF, 0x1E9E, false, true }, { 0x1E9E, 0x00DF, false, true },
        { 0x0130, 0x0131, false, false }, { 0x0130, 'i', false, false }, { 0x0131, 'I', false, false },
        { 0x03C2, 0x03A3, true, true }, { 0x03C3, 0x03C2, true, true }, { 0x03F4, 0x03B8, false, true },
        { 0x013A, 0x0139, true, true }, { 0x013A, 0x013B, false, false },
        { 0x0101, 0x0100, true, true }, { 'a', 'A', true, true }, { 'a', 'b', false, false },
        { 0x00B5, 0x03BC, true, true }, { 0x1FBE, 0x0345, true, true }, { 0x1C88, 0xA64B, true, true },
        // The full upper-case mapping of these is two code points: legacy
        // mode keeps each alone, unicode mode folds the pairs together.
        { 0x1F80, 0x1F88, false, true }, { 0x1F88, 0x1F80, false, true }, { 0x1FAF, 0x1FA7, false, true },
        { 0x1FB3, 0x1FBC, false, true }, { 0x1FC3, 0x1FCC, false, true }, { 0x1FF3, 0x1FFC, false, true },
        { 0x1F00, 0x1F08, true, true },
        // Unicode 11.0 against 15.1.
        { 0x10D0, 0x1C90, true, true }, { 0x2C2F, 0x2C5F, false, true }, { 0xA7BA, 0xA7BB, false, true },
        { 0x0390, 0x1FD3, false, true }, { 0xFB05, 0xFB06, false, true },
        { 0xD800, 0xD800, true, true }, { 0xD800, 0xDC00, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areCaseFoldEquivalent(c.a, c.b, Legacy), c.legacy) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(areCaseFoldEquivalent(c.a, c.b, Unicode), c.unicode) << std::hex << c.a << " " << c.b;
    }
    // Asked in unicode mode only, since the legacy table ends at U+FFFF.
    EXPECT_TRUE(areCaseFoldEquivalent(0x10400, 0x10428, Unicode));
    EXPECT_TRUE(areCaseFoldEquivalent(0x1E943, 0x1E921, Unicode));
}

TEST(GrexCanonicalize, Partners)
{
    struct Case {
        uint32_t c;
        CaseFoldMode mode;
        std::vector<uint32_t> partners;
    };
    const Case cases[] = {
        { 'k', Unicode, { 0x4B, 0x6B, 0x212A } }, { 'k', Legacy, { 0x4B } }, { 0x00DF, Unicode, { 0x1E9E } },
        { 0x00DF, Legacy, {} }, { 0x013A, Legacy, { 0x0139 } }, { 0x0139, Unicode, { 0x013A } },
        { 0x0100, Legacy, { 0x0101 } }, { 0xFB06, Unicode, { 0xFB05 } }, { 0x00FF, Legacy, { 0x0178 } },
        { 0x0345, Legacy, { 0x0345, 0x0399, 0x03B9, 0x1FBE } }, { 0x1F80, Legacy, {} }, { 0x1F80, Unicode, { 0x1F88 } },
        { 0x10428, Unicode, { 0x10400 } }, { 0x1E944, Unicode, {} },
    };
    for (const Case& c : cases) {
        uint32_t partners[4];
        size_t count = caseFoldPartners(c.c, c.mode, partners);
        EXPECT_EQ(std::vector<uint32_t>(partners, partners + count), c.partners) << std::hex << c.c;
    }
}

TEST(GrexCanonicalize, SetsOfThreeOrFour)
{
    const std::vector<std::vector<uint32_t>> legacy = { { 0x01C4, 0x01C5, 0x01C6 }, { 0x01C7, 0x01C8, 0x01C9 },
        { 0x01CA, 0x01CB, 0x01CC }, { 0x01F1, 0x01F2, 0x01F3 }, { 0x0392, 0x03B2, 0x03D0 }, { 0x0395, 0x03B5, 0x03F5 },
        { 0x0398, 0x03B8, 0x03D1 }, { 0x0345, 0x0399, 0x03B9, 0x1FBE }, { 0x039A, 0x03BA, 0x03F0 },
        { 0x00B5, 0x039C, 0x03BC }, { 0x03A0, 0x03C0, 0x03D6 }, { 0x03A1, 0x03C1, 0x03F1 }, { 0x03A3, 0x03C2, 0x03C3 },
        { 0x03A6, 0x03C6, 0x03D5 }, { 0x0412, 0x0432, 0x1C80 }, { 0x0414, 0x0434, 0x1C81 }, { 0x041E, 0x043E, 0x1C82 },
        { 0x0421, 0x0441, 0x1C83 }, { 0x0422, 0x0442, 0x1C84, 0x1C85 }, { 0x042A, 0x044A, 0x1C86 },
        { 0x0462, 0x0463, 0x1C87 }, { 0x1E60, 0x1E61, 0x1E9B }, { 0x1C88, 0xA64A, 0xA64B } };
    // Beyond the legacy sets these hold the ones of U+212A, U+017F, U+212B and U+2126, and the set
    // of U+0398 gains U+03F4. The order of the sets counts too: it follows the capital letter,
    // which puts the set with 0399 between those of 0398 and 039A.
    const std::vector<std::vector<uint32_t>> unicode = { { 0x004B, 0x006B, 0x212A }, { 0x0053, 0x0073, 0x017F },
        { 0x00C5, 0x00E5, 0x212B }, { 0x01C4, 0x01C5, 0x01C6 }, { 0x01C7, 0x01C8, 0x01C9 }, { 0x01CA, 0x01CB, 0x01CC },
        { 0x01F1, 0x01F2, 0x01F3 }, { 0x0392, 0x03B2, 0x03D0 }, { 0x0395, 0x03B5, 0x03F5 },
        { 0x0398, 0x03B8, 0x03D1, 0x03F4 }, { 0x0345, 0x0399, 0x03B9, 0x1FBE }, { 0x039A, 0x03BA, 0x03F0 },
        { 0x00B5, 0x039C, 0x03BC }, { 0x03A0, 0x03C0, 0x03D6 }, { 0x03A1, 0x03C1, 0x03F1 }, { 0x03A3, 0x03C2, 0x03C3 },
        { 0x03A6, 0x03C6, 0x03D5 }, { 0x03A9, 0x03C9, 0x2126 }, { 0x0412, 0x0432, 0x1C80 }, { 0x0414, 0x0434, 0x1C81 },
        { 0x041E, 0x043E, 0x1C82 }, { 0x0421, 0x0441, 0x1C83 }, { 0x0422, 0x0442, 0x1C84, 0x1C85 },
        { 0x042A, 0x044A, 0x1C86 }, { 0x0462, 0x0463, 0x1C87 }, { 0x1E60, 0x1E61, 0x1E9B }, { 0x1C88, 0xA64A, 0xA64B } };
    // A set of three ends with a 0 in its row, where find stops; a set of four has no 0, so find
    // gives the row's end and all four are taken. U+0000 is in no set, so 0 cannot be a member.
    auto tableSets = [](const uint32_t (*sets)[caseFoldSetSize], size_t count) {
        std::vector<std::vector<uint32_t>> result;
        for (size_t i = 0; i < count; i++)
            result.emplace_back(sets[i], std::find(sets[i], sets[i] + caseFoldSetSize, 0u));
        return result;
    };
    EXPECT_EQ(tableSets(legacyCaseFoldSets, legacyCaseFoldSetCount), legacy);
    EXPECT_EQ(tableSets(unicodeCaseFoldSets, unicodeCaseFoldSetCount), unicode);
}

TEST(GrexCanonicalize, TablesCoverTheirRangeInOrder)
{
    const std::pair<const CaseFoldRange*, size_t> tables[] = { { legacyCaseFoldRanges, legacyCaseFoldRangeCount },
        { unicodeCaseFoldRanges, unicodeCaseFoldRangeCount } };
    const uint32_t ends[] = { 0xFFFF, 0x10FFFF };
    for (int t = 0; t < 2; t++) {
        const CaseFoldRange* rows = tables[t].first;
        size_t count = tables[t].second;
        EXPECT_EQ(rows[0].first, 0u);
        EXPECT_EQ(rows[count - 1].last, ends[t]);
        // With the first row at 0 and the last at the mode's end, each row starting right after
        // the one before leaves no gap and no overlap, so a code point lies in exactly one row.
        for (size_t i = 1; i < count; i++)
            ASSERT_EQ(rows[i].first, rows[i - 1].last + 1) << i;
    }
    // Telling rows.
    struct Row {
        uint32_t codePoint;
        CaseFoldMode mode;
        CaseFoldRange row;
    };
    // The value of a delta row is the distance to the partner: 0x41 + 32 = 0x61, 0xDF + 7615 =
    // 0x1E9E, and 0x1E943 - 34 = 0x1E921 for SubtractDelta. Alternating rows need no value,
    // because neighbours pair up: AlternatingOdd starts each pair at an odd code point, as 0x13F
    // with 0x140, and AlternatingEven at an even one, as 0xA7B4 with 0xA7B5.
    const Row rows[] = {
        { 0x41, Legacy, { 0x41, 0x5A, 32, CaseFoldKind::AddDelta } },
        { 0x00FF, Legacy, { 0xFF, 0xFF, 121, CaseFoldKind::AddDelta } },
        { 0x0140, Legacy, { 0x139, 0x148, 0, CaseFoldKind::AlternatingOdd } },
        { 0xA7C0, Legacy, { 0xA7BA, 0xAB52, 0, CaseFoldKind::Unique } },
        { 0x10D0, Legacy, { 0x10D0, 0x10FA, 3008, CaseFoldKind::AddDelta } },
        { 0x00DF, Unicode, { 0xDF, 0xDF, 7615, CaseFoldKind::AddDelta } },
        { 0x2C00, Unicode, { 0x2C00, 0x2C2F, 48, CaseFoldKind::AddDelta } },
        { 0xA7B4, Unicode, { 0xA7B4, 0xA7C3, 0, CaseFoldKind::AlternatingEven } },
        { 0x1E922, Unicode, { 0x1E922, 0x1E943, 34, CaseFoldKind::SubtractDelta } },
        { 0x10FFFF, Unicode, { 0x1E944, 0x10FFFF, 0, CaseFoldKind::Unique } },
    };
    for (const Row& r : rows) {
        const CaseFoldRange& found = caseFoldRangeFor(r.codePoint, r.mode);
        EXPECT_EQ(found.first, r.row.first) << std::hex << r.codePoint;
        EXPECT_EQ(found.last, r.row.last) << std::hex << r.codePoint;
        EXPECT_EQ(found.value, r.row.value) << std::hex << r.codePoint;
        EXPECT_EQ(found.kind, r.row.kind) << std::hex << r.codePoint;
    }
}

// Every code point's case forms, as the tables give them, equal the class of
// code points that share its canonical form in the generator's derivation.
void expectTableMatchesDerivation(CaseFoldMode mode, const uint32_t (*canonical)[2], size_t count, uint32_t last)
{
    std::map<uint32_t, uint32_t> canonicalOf;
    std::map<uint32_t, std::set<uint32_t>> classOf;
    for (size_t i = 0; i < count; i++) {
        canonicalOf[canonical[i][0]] = canonical[i][1];
        // Inserts the canonical form too, so that it belongs to its class even if the data has no
        // entry that maps it to itself.
        classOf[canonical[i][1]].insert({ canonical[i][0], canonical[i][1] });
    }
    for (uint32_t c = 0; c <= last; c++) {
        const CaseFoldRange& row = caseFoldRangeFor(c, mode);
        // ASSERT leaves just this helper, so a failure in one mode does not keep the other from
        // being checked.
        ASSERT_TRUE(row.first <= c && c <= row.last) << std::hex << c;
        auto mapped = canonicalOf.find(c);
        uint32_t form = mapped == canonicalOf.end() ? c : mapped->second;
        auto members = classOf.find(form);
        // No class means that c stands alone. Its neighbour c + 1 is asked about because
        // alternating rows pair adjacent code points, so such a row reaching too far would show
        // here.
        if (members == classOf.end()) {
            uint32_t partners[4];
            ASSERT_EQ(caseFoldPartners(c, mode, partners), 0u) << std::hex << c;
            ASSERT_FALSE(areCaseFoldEquivalent(c, c + 1, mode)) << std::hex << c;
            continue;
        }
        ASSERT_EQ(caseFormsOf(c, mode), members->second) << std::hex << c;
        // The class holds c as well, so equality with itself is covered, and as the outer loop
        // comes to the other members in turn, each pair is asked in both directions.
        for (uint32_t other : members->second)
            ASSERT_TRUE(areCaseFoldEquivalent(c, other, mode)) << std::hex << c << " " << other;
    }
}

TEST(GrexCanonicalize, EveryCodePointMatchesTheDerivationFromTheData)
{
    expectTableMatchesDerivation(Legacy, GrexCaseFoldReference::legacyCanonical,
        std::size(GrexCaseFoldReference::legacyCanonical), 0xFFFF);
    expectTableMatchesDerivation(Unicode, GrexCaseFoldReference::unicodeCanonical,
        std::size(GrexCaseFoldReference::unicodeCanonical), 0x10FFFF);
}

} // namespace
