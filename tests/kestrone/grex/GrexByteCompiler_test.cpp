/*
 * Compiles patterns to byte code and checks the result as text, as fields and by running it. The
 * first three tests go through compileToByteCode and read the CompiledPattern: its full listing,
 * the chain terms that link a group's alternatives, or its output slots and built-in classes. The
 * nesting test makes a GrexPattern and calls byteCompile itself, so that it can hand in a stack
 * limit and look at the pattern after a failure. Each CompiledPattern is released by hand once its
 * last check is done.
 */
#include "GrexMatchSupport.h"
#include "grex/GrexByteCodeDump.h"
#include "grex/GrexInterpreter.h"

#include <gtest/gtest.h>

namespace {

using namespace GrexMatchSupport;

struct ListingCase {
    std::u16string pattern;
    const char* flags;
    const char* listing;
};

TEST(GrexByteCompiler, ListsTheByteCodeOfPatterns)
{
    // The numbers can be checked by hand. AdvanceInput takes the units that the following terms
    // are sure to need, and @n says how far behind the new position a term reads: a{3}[ab]{3}a*?
    // takes 6, so its terms stand at @6, @3 and @0. Links are distances between terms: in a|b term
    // 0 has next=3, and term 3 has next=-3 back to 0 and end=3 on to 6. For the lookbehind,
    // RequireInputBehind 3 is the 1 unit already taken plus the 2 of ab. In the saturated row,
    // 4294967295 - 2147483648 gives the second term's @2147483647.
    const ListingCase cases[] = {
        { u"a", "",
            "body groups=0 frame=0\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 1\n"
            "  2 CharacterOnce a @1\n"
            "  3 TopAlternativeClose\n" },
        { u"a|b", "",
            "body groups=0 frame=0\n"
            "  0 TopAlternativeOpen next=3\n"
            "  1 AdvanceInput 1\n"
            "  2 CharacterOnce a @1\n"
            "  3 TopAlternativeNext next=-3 end=3\n"
            "  4 AdvanceInput 1\n"
            "  5 CharacterOnce b @1\n"
            "  6 TopAlternativeClose\n" },
        // One alternative: no chain inside the group.
        { u"(a)", "",
            "body groups=1 frame=2\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 1\n"
            "  2 OnceGroupOpen #1 @1 /0 span=2\n"
            "  3 CharacterOnce a @1\n"
            "  4 OnceGroupClose #1 @0 /0 span=2\n"
            "  5 TopAlternativeClose\n" },
        { u"(?:a|b)", "",
            "body groups=0 frame=3\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 1\n"
            "  2 OnceGroupOpen ?: @1 /0 span=6\n"
            "  3 AlternativeOpen next=2 /0\n"
            "  4 CharacterOnce a @1\n"
            "  5 AlternativeNext next=-2 end=2 /0\n"
            "  6 CharacterOnce b @1\n"
            "  7 AlternativeClose /0\n"
            "  8 OnceGroupClose ?: @0 /0 span=6\n"
            "  9 TopAlternativeClose\n" },
        // A lookbehind's terms come last first.
        { u"(?<=ab)c", "",
            "body groups=0 frame=1\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 1\n"
            "  2 RequireInputBehind 3\n"
            "  3 LookaroundOpen ?<= /0 span=3\n"
            "  4 CharacterOnce b @2 backward\n"
            "  5 CharacterOnce a @3 backward\n"
            "  6 LookaroundClose groups=1..0 /0 span=3\n"
            "  7 CharacterOnce c @1\n"
            "  8 TopAlternativeClose\n" },
        // A lookahead that starts before its body's minimum length.
        { u"(?=a)bc", "",
            "body groups=0 frame=1\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 2\n"
            "  2 RetreatInput 1\n"
            "  3 LookaroundOpen ?= /0 span=2\n"
            "  4 CharacterOnce a @1\n"
            "  5 LookaroundClose groups=1..0 /0 span=2\n"
            "  6 AdvanceInput 1\n"
            "  7 CharacterOnce b @2\n"
            "  8 CharacterOnce c @1\n"
            "  9 TopAlternativeClose\n" },
        { u"(a|b)*", "",
            "body groups=1 frame=5\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 RepeatedGroup #1 {0,} @0 /0 block=0\n"
            "  2 TopAlternativeClose\n"
            "block 0 groups=1 frame=5\n"
            "  0 BlockOpen\n"
            "  1 AlternativeOpen next=3 /0\n"
            "  2 AdvanceInput 1\n"
            "  3 CharacterOnce a @1\n"
            "  4 AlternativeNext next=-3 end=3 /0\n"
            "  5 AdvanceInput 1\n"
            "  6 CharacterOnce b @1\n"
            "  7 AlternativeClose /0\n"
            "  8 BlockClose\n" },
        // The inner block is finished first.
        { u"((a)*)*", "",
            "body groups=2 frame=8\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 RepeatedGroup #1 {0,} @0 /0 block=1\n"
            "  2 TopAlternativeClose\n"
            "block 0 groups=1 frame=8\n"
            "  0 BlockOpen\n"
            "  1 AdvanceInput 1\n"
            "  2 CharacterOnce a @1\n"
            "  3 BlockClose\n"
            "block 1 groups=2 frame=8\n"
            "  0 BlockOpen\n"
            "  1 RepeatedGroup #2 {0,} @0 /4 block=0\n"
            "  2 BlockClose\n" },
        { u"(?:ab)*", "",
            "body groups=0 frame=1\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 TailGroupOpen ?: {0,} @0 /0 span=4\n"
            "  2 AdvanceInput 2\n"
            "  3 CharacterOnce a @2\n"
            "  4 CharacterOnce b @1\n"
            "  5 TailGroupClose ?: {0,} @0 /0 span=4\n"
            "  6 TopAlternativeClose\n" },
        // Case pairs by ASCII arithmetic; ICU calls U+0131 alphabetic.
        { u"a", "i",
            "body groups=0 frame=0\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 1\n"
            "  2 CasePairOnce a,A @1\n"
            "  3 TopAlternativeClose\n" },
        { u"1I\u0131", "i",
            "body groups=0 frame=0\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 3\n"
            "  2 CharacterOnce 1 @3\n"
            "  3 CasePairOnce i,I @2\n"
            "  4 CharacterOnce U+0131 @1\n"
            "  5 TopAlternativeClose\n" },
        { u"a{3}[ab]{3}a*?", "",
            "body groups=0 frame=2\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 6\n"
            "  2 CharacterFixed a x3 @6\n"
            "  3 ClassMatch [61-62] {1,3} @3\n"
            "  4 CharacterLazy a {0,}? @0 /0\n"
            "  5 TopAlternativeClose\n" },
        // A guaranteed count past 2^32 - 1 saturates.
        { u"a{2147483648}a{2147483648}", "",
            "body groups=0 frame=0\n"
            "  0 TopAlternativeOpen next=0\n"
            "  1 AdvanceInput 4294967295\n"
            "  2 CharacterFixed a x2147483648 @4294967295\n"
            "  3 CharacterFixed a x2147483648 @2147483647\n"
            "  4 TopAlternativeClose\n" },
    };
    for (const ListingCase& row : cases) {
        CompiledPattern* compiled = compileToByteCode(row.pattern, row.flags);
        ASSERT_TRUE(compiled) << narrow(row.pattern);
        EXPECT_EQ(dumpCompiledPattern(*compiled), row.listing) << narrow(row.pattern);
        // Reached after a listing mismatch too, because EXPECT_EQ goes on; only the ASSERT on a
        // null pointer leaves early, with nothing to release.
        CompiledPattern::release(compiled);
    }
}

// The chain terms of a group's alternatives name the term that reads the
// alternative's first unit, and where that unit stands; alternatives that
// begin otherwise name none.
TEST(GrexByteCompiler, ChainTermsNameTheFirstUnitOfTheirAlternative)
{
    struct LeadCase {
        std::u16string pattern;
        const char* flags;
        // Per alternative: the kind of its first term and the unit's offset
        // from the input position at the chain term (behind it when the
        // input taken before the group covers the group's least length),
        // or "-" for none.
        std::vector<std::string> leads;
    };
    // In x(?:yz|w) the input taken is 2, one for x and one for the shorter alternative, so at the
    // chain term the group's first unit lies at -1. The empty alternative in (?:ab|c|) brings the
    // least length to 0, so nothing is taken beforehand and the offset is 0. Under iu, s and k
    // have three case forms each, hence ClassMatch and not CasePairOnce. A back reference, an
    // assertion, a capturing group, a* and the terms of a lookbehind give "-".
    const LeadCase cases[] = {
        { u"(?:ab|c|)", "", { "CharacterOnce@0", "CharacterOnce@0", "-" } },
        { u"(?:ab|cd)", "i", { "CasePairOnce@-2", "CasePairOnce@-2" } },
        { u"(?:s|k)", "iu", { "ClassMatch@-1", "ClassMatch@-1" } },
        { u"(a)(?:a{3}|[bc]d|\\1b)", "", { "CharacterFixed@-1", "ClassMatch@-1", "-" } },
        { u"(?:^a|(b)|a*)", "m", { "-", "-", "-" } },
        { u"x(?:yz|w)", "", { "CharacterOnce@-1", "CharacterOnce@-1" } },
        { u"(?<=ab|c)", "", { "-", "-" } },
        // "=": the same units at the same place as the alternative before.
        { u"(?:ab|ac|b|bd|Bd)", "i", { "CasePairOnce@-1", "CasePairOnce@-1=", "CasePairOnce@-1", "CasePairOnce@-1=", "CasePairOnce@-1=" } },
        { u"(?:ab|ac|b|bd)", "", { "CharacterOnce@-1", "CharacterOnce@-1=", "CharacterOnce@-1", "CharacterOnce@-1=" } },
    };
    for (const LeadCase& row : cases) {
        std::string label = narrow(row.pattern) + " /" + row.flags;
        CompiledPattern* compiled = compileToByteCode(row.pattern, row.flags);
        ASSERT_TRUE(compiled) << label;
        std::vector<std::string> leads;
        // The groups in these rows are laid out inside the body, so walking its terms is enough;
        // the chain terms of (a|b)* would be in a block instead.
        const std::vector<CompiledTerm>& terms = compiled->body->terms;
        for (size_t i = 0; i < terms.size(); i++) {
            if (terms[i].kind != CompiledTermKind::AlternativeOpen && terms[i].kind != CompiledTermKind::AlternativeNext)
                continue;
            // A distance of 0 would be the chain term itself, which leaves 0 free to mean no lead.
            if (!terms[i].leadTerm()) {
                leads.push_back("-");
                continue;
            }
            // The lead is found by distance and not taken as the next term, because an
            // AdvanceInput can stand between the two, as in the listing of (a|b)*.
            const CompiledTerm& lead = terms[i + terms[i].leadTerm()];
            std::string text = dumpCompiledTerm(*compiled, lead);
            leads.push_back(text.substr(0, text.find(' ')) + "@" + std::to_string(terms[i].leadOffset())
                + (terms[i].leadSameAsBefore() ? "=" : ""));
        }
        EXPECT_EQ(leads, row.leads) << label;
        CompiledPattern::release(compiled);
    }
}

TEST(GrexByteCompiler, RecordsOutputSlotsAndTheWordClass)
{
    CompiledPattern* plain = compileToByteCode(u"(a)(b)", "i");
    ASSERT_TRUE(plain);
    // Start and end for the whole match and two groups make 3 * 2 = 6 slots. With no name used
    // twice nothing follows them, so the output size is also 6.
    EXPECT_EQ(plain->duplicateSlotBase, 6u);
    EXPECT_EQ(plain->outputSize, 6u);
    EXPECT_TRUE(plain->duplicateNameOf.empty());
    EXPECT_FALSE(classContains(*plain->wordClass, 0x212A));
    CompiledPattern::release(plain);

    CompiledPattern* named = compileToByteCode(u"(?<n>a)|(?<n>b)", "iu");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->duplicateSlotBase, 6u);
    // The name n, shared by both groups, adds one slot at index 6, behind the capture slots.
    EXPECT_EQ(named->outputSize, 7u);
    // Under iu the word class takes in case forms: U+212A folds to k and U+017F to s, both word
    // characters.
    EXPECT_TRUE(classContains(*named->wordClass, 0x212A));
    EXPECT_TRUE(classContains(*named->wordClass, 0x017F));
    EXPECT_TRUE(classContains(*named->lineTerminatorClass, 0x2028));
    CompiledPattern::release(named);
}

TEST(GrexByteCompiler, DeepNestingFailsWithoutLeaving)
{
    std::u16string source;
    for (int i = 0; i < 300; i++)
        source += u"(?:a|";
    source += u"b";
    for (int i = 0; i < 300; i++)
        source += u")";
    ErrorCode error = ErrorCode::NoError;
    GrexPattern* pattern = GrexPattern::create(source.data(), uint32_t(source.size()), 0, error);
    ASSERT_EQ(error, ErrorCode::NoError);
    // Compared again after the failing compile: a compile that succeeds empties this list, one
    // that fails must leave it as it was.
    size_t classCount = pattern->classes.size();
    // A limit a few KiB below the current stack position (the compiler keeps
    // 128 KiB above it).
    volatile char probe = 0;
    // 0x20000 is the 128 KiB reserve and 8192 the 8 KiB left for recursion. Shared by 300 levels
    // that is about 27 bytes each, too little for a nested call, so the limit is met before the
    // innermost group. The subtraction relies on a stack that grows towards lower addresses.
    size_t lowered = reinterpret_cast<size_t>(&probe) - 0x20000 - 8192;
    EXPECT_EQ(byteCompile(*pattern, scratchRegion(), error, lowered), nullptr);
    EXPECT_EQ(error, ErrorCode::TooManyNestedDisjunctions);
    EXPECT_EQ(pattern->classes.size(), classCount);
    error = ErrorCode::NoError;
    CompiledPattern* compiled = byteCompile(*pattern, scratchRegion(), error);
    ASSERT_TRUE(compiled);
    EXPECT_EQ(error, ErrorCode::NoError);
    EXPECT_TRUE(pattern->classes.empty());
    // Each level's a fails on the input b, so the match has to go through all 300 second
    // alternatives; 0,1 is its start and end.
    EXPECT_EQ(match(*compiled, std::string("b"), 0), "0,1");
    CompiledPattern::release(compiled);
    GrexPattern::release(pattern);
}

} // namespace
