/*
 * Compiles pattern text into a GrexPattern and checks the resulting tree, its layout and its
 * limits. Most expectations are text: a dump of the tree is compared whole or searched for a
 * piece, so a change to the dump format shows up here as well. Helpers turn flag letters into bits
 * and call GrexPattern::create, and each test releases the pattern it gets back, including after a
 * compile error. The last test compiles on a thread of its own, registered with the garbage
 * collector, to put the stack limit under pressure.
 */
#include "grex/GrexPattern.h"
#include "grex/GrexPatternDump.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/RegExpObject.h"

#include <gc.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <string>

namespace {

using namespace RUZ::Grex;
using Kestrone::RegExpObject;

// A letter's bit is its index in the order string, so "iu" gives bits 2 and 5, or 0x24. Letters
// must come from that string, since find returns null for others.
uint16_t flagsOf(const char* letters)
{
    static const char order[] = "dgimsuvy";
    uint16_t flags = 0;
    for (const char* letter = letters; *letter; letter++)
        flags |= 1u << (std::char_traits<char>::find(order, 8, *letter) - order);
    return flags;
}

// The caller owns the result and must release it, whatever error says. Only the small-stack test
// passes a stackLimit.
GrexPattern* compile(const std::u16string& text, const char* flags, ErrorCode& error, size_t stackLimit = 0)
{
    return GrexPattern::create(text.data(), uint32_t(text.size()), flagsOf(flags), error, stackLimit);
}

// Members are stored apart, below 0x80 and from 0x80 up, so only the half that can contain c is
// searched. Inversion is not applied here; the caller combines it with the result.
bool classHolds(const GrexCharacterClass& characterClass, uint32_t c)
{
    auto inRuns = [c](const std::vector<ClassRange>& ranges) {
        for (const ClassRange& range : ranges) {
            if (c >= range.first && c <= range.last)
                return true;
        }
        return false;
    };
    const std::vector<uint32_t>& singles = c < 0x80 ? characterClass.asciiSingles : characterClass.nonAsciiSingles;
    return std::find(singles.begin(), singles.end(), c) != singles.end()
        || inRuns(c < 0x80 ? characterClass.asciiRanges : characterClass.nonAsciiRanges);
}

struct TreeCase {
    std::u16string pattern;
    const char* flags;
    const char* tree; // the body, or the error code as "code N"
};

TEST(GrexPattern, BuildsRewritesAndReportsFaults)
{
    // A bounded count splits into a fixed part and an optional rest: a{2,5} becomes a{2} a{0,3},
    // as 5 - 2 = 3. Inside a lookbehind, which matches backward, the two parts swap places. For
    // the same reason \1 after (a) in a lookbehind is a forward reference there, while \1 before
    // (a) is a real one. Without m, ^a|b gains a second b alternative, because ^ cannot match at
    // later starts.
    const TreeCase cases[] = {
        { u"", "", "" },
        { u".*foo.*", "", "f o o DotStarSpan" },
        { u"^.*foo.*$", "", "f o o DotStarSpan(hadLineStart,hadLineEnd)" },
        { u"[\\s\\S]*x[\\s\\S]*", "s", "x DotStarSpan" },
        { u".*(foo).*", "", ".{0,} (#1 f o o) .{0,}" },
        { u".*.*", "", ".{0,} .{0,}" },
        { u"^.*.*", "", "^ .{0,} .{0,}" },
        { u".*foo.*?", "", ".{0,} f o o .{0,}?" },
        { u".*foo.*", "y", ".{0,} f o o .{0,}" },
        { u"a{2,5}", "", "a{2} a{0,3}" },
        { u"(?<=a{2,5})", "", "(?<=a{0,3} a{2})" },
        { u"(ab){2,}", "", "(#1 a b){2} (#1 a b){0,}~remainder" },
        { u"(ab){2,}(c){2,}", "", "(#1 a b){2} (#1 a b){0,}~remainder (#2 c){2,}" },
        { u"(?:ab)*", "", "(?:a b){0,}~tail" },
        { u"(ab)*", "", "(#1 a b){0,}" },
        { u"x{0}y", "", "y" },
        { u"(?=a)*(?=b)?(?=c){2}", "", "(?=c)" },
        { u"^a|b", "", "^ a | b | b" },
        { u"^a|b", "m", "^ a | b" },
        { u"(^a)?b", "", "(#1 ^ a){0,1} b | (#1 ^ a){0,1} b" },
        { u"[^\\s\\S]", "", "[^0-7F 80-10FFFF]" },
        { u"[\\s\\S]", "", "any" },
        { u"k", "iu", "[4B 6B 212A]" },
        { u"k", "i", "k" },
        { u"\u00E9", "i", "[C9 E9]" },
        { u"(a)\\1", "", "(#1 a) \\1" },
        { u"(a\\1)", "", "(#1 a fwd(0))" },
        { u"\\1(a)", "", "fwd(0) (#1 a)" },
        { u"(?<=(a)\\1)", "", "(?<=(#1 a) fwd(0))" },
        { u"(a)(?<=\\1)", "", "(#1 a) (?<=\\1)" },
        { u"(?<=\\1(a))", "", "(?<=\\1 (#1 a))" },
        { u"(?<n>b)(?<=a\\k<n>)", "", "(#1 b) (?<=a \\1)" },
        { u"(?<=(?<n>a)\\k<n>)", "", "(?<=(#1 a) fwd(0))" },
        { u"(?<=\\1{2,3}(a))", "", "(?<=\\1{0,1} \\1{2} (#1 a))" },
        { u"(?<=\\k<x>{0}\\k<y>(?<y>a)(?<x>b))", "", "(?<=\\1 (#1 a) (#2 b))" },
        { u"[\\q{abc|d}]", "v", "(?:a b c | [64])" },
        { u"[\\q{}a]", "v", "(?:[61] | )" },
        { u"[\\s\\S\\q{ab}]", "v", "(?:a b | any)" },
        { u"[\\w--\\d]", "v", "[41-5A 5F 61-7A]" },
        { u"[[a-z]--[aeiou]]", "v", "[62-64 66-68 6A-6E 70-74 76-7A]" },
        { u"[\\p{ASCII}&&\\p{L}]", "v", "[41-5A 61-7A]" },
        { u"[^a-z]", "iu", "[^41-5A 61-7A 17F 212A]" },
        { u"[^\\q{ab}]", "v", "code 30" },
        { u"[\\P{RGI_Emoji}]", "v", "code 30" },
        { u"(?<a>x)(?<a>y)", "", "code 12" },
        { u"a{2147483648}a{2147483648}", "", "a{2147483648} a{2147483648}" },
        { u"(", "", "code 7" },
    };
    for (const TreeCase& c : cases) {
        ErrorCode error;
        // The body is dumped only after a successful compile; otherwise the error number stands in
        // for the tree.
        GrexPattern* pattern = compile(c.pattern, c.flags, error);
        std::string tree = error == ErrorCode::NoError ? dumpDisjunction(*pattern, *pattern->body, false)
                                                       : "code " + std::to_string(unsigned(error));
        EXPECT_EQ(tree, c.tree) << std::string(c.pattern.begin(), c.pattern.end()) << " /" << c.flags;
        GrexPattern::release(pattern);
    }
}

TEST(GrexPattern, LayoutFieldsAndNames)
{
    // Lengths count UTF-16 units, so U+1F600 has a minimum of 2, and a lookbehind adds nothing.
    // Two counts of 2147483648 add up to 4294967296, one more than 32 bits hold, so the minimum
    // stays at 0xFFFFFFFF. In a:[1,1,2] the first number is the duplicate index and the groups 1
    // and 2 follow.
    struct Case {
        std::u16string pattern;
        const char* flags;
        uint32_t minimum;
        const char* text; // a piece of the full dump
    } cases[] = {
        { u"abc", "", 3, "{3,fixed} a@0 b@1 c@2" },
        { u"\\u{1F600}", "u", 2, "{2,fixed} U+1F600@0" },
        { u"a*", "", 0, "{0} a{0,}@0/0" },
        { u"(?<=ab)c", "", 1, "(?<={2,fixed,backward} a@0 b@1)@0/0" },
        { u"a{2147483648}a{2147483648}", "", 0xFFFFFFFF, "HasOverlongAlternative" },
        { u"^.*foo.*$", "", 3, "SavesStartPosition startPositionSlot 0" },
        { u"^a|b", "", 1, "  {1,fixed,runsOnce} ^@0 a@0\n  {1,fixed,runsOnce} b@0\n  {1,fixed} b@0\n" },
        { u"(?<a>x)|(?<a>y)", "", 1, "names a:[1,1,2] duplicateNameOf [0,1,1]" },
        { u"(?<a>x)(?<b>y)", "", 2, "names a:[1] b:[2]\n" },
        { u"()(x)(?<n>a)", "", 2, "names n:[3]\n" },
    };
    for (const Case& c : cases) {
        ErrorCode error;
        GrexPattern* pattern = compile(c.pattern, c.flags, error);
        ASSERT_EQ(error, ErrorCode::NoError);
        std::string dump = dumpPattern(*pattern);
        EXPECT_EQ(pattern->body->minimumLength, c.minimum) << dump;
        EXPECT_NE(dump.find(c.text), std::string::npos) << dump;
        if (pattern->has(GrexPattern::HasNamedGroups)) {
            // Group numbers start at 1, so the table has one entry more than there are groups.
            EXPECT_EQ(pattern->groupNames.size(), pattern->groupCount + 1);
        }
        GrexPattern::release(pattern);
    }
}

TEST(GrexPattern, CachesClassesOncePerPattern)
{
    ErrorCode error;
    GrexPattern* pattern = compile(u"\\d\\d[\\d]\\p{L}\\p{L}", "u", error);
    ASSERT_EQ(error, ErrorCode::NoError);
    EXPECT_EQ(pattern->classes.size(), 3u); // \d, the bracket class, \p{L}
    // The pattern already uses \d, so asking for the digit class twice gives one pointer and, as
    // the next check shows, adds no entry.
    EXPECT_EQ(pattern->digitClass(), pattern->digitClass());
    EXPECT_EQ(pattern->classes.size(), 3u);
    GrexPattern::release(pattern);
}

// Under i, property classes are closed under case folding; \P{...} under u is
// the closure of the complement, under v the complement of the closure.
TEST(GrexPattern, PropertyClassesFollowCase)
{
    // For \P{Lu} and 'A', the complement holds 'a'. Under iu, folding then brings in 'A', so it
    // matches; under iv the folded Lu set already holds both cases, and its complement has
    // neither.
    struct Case {
        std::u16string pattern;
        const char* flags;
        uint32_t c;
        bool matches;
    } cases[] = {
        { u"\\p{Lu}", "iu", 'a', true },
        { u"\\p{Lu}", "u", 'a', false },
        { u"\\P{Lu}", "iu", 'A', true },
        { u"\\P{Lu}", "u", 'A', false },
        { u"\\P{Lu}", "iv", 'A', false },
        { u"[^\\p{Lu}]", "iu", 'a', false },
        { u"[\\P{Lu}]", "iu", 'A', true },
        { u"[\\P{Lu}]", "iv", 'A', false },
        { u"[\\p{Lu}]", "iv", 'a', true },
    };
    for (const Case& c : cases) {
        ErrorCode error;
        GrexPattern* pattern = compile(c.pattern, c.flags, error);
        ASSERT_EQ(error, ErrorCode::NoError);
        const GrexTerm& term = pattern->body->alternatives[0]->terms[0];
        ASSERT_EQ(term.kind, GrexTermKind::CharacterClass);
        // Comparing with != flips the answer for an inverted term, so the check works whether a
        // complement is built into the class or left to the flag.
        EXPECT_EQ(classHolds(*term.characterClass, c.c) != term.inverted, c.matches)
            << std::string(c.pattern.begin(), c.pattern.end()) << " /" << c.flags;
        GrexPattern::release(pattern);
    }
}

TEST(GrexPattern, CapsWhatAPatternBuilds)
{
    std::u16string emoji;
    for (int i = 0; i < 1000; i++)
        emoji += u"\\p{RGI_Emoji}";
    ErrorCode error;
    GrexPattern* pattern = compile(emoji, "v", error);
    EXPECT_EQ(error, ErrorCode::RegExpTooLarge);
    // The pattern is read after a failed compile, so create has to return an object even then. The
    // margin of 20000 allows the count to run somewhat past the maximum before building stops.
    EXPECT_LE(pattern->termCount, GrexPattern::maximumTermCount + 20000);
    GrexPattern::release(pattern);
}

// Carries the pattern into the thread and the error back out. It lives in the test's frame, so the
// thread must be joined before it goes away.
struct DeepCompile {
    std::u16string pattern;
    ErrorCode error;
};

void* compileOnSmallStack(void* argument)
{
    DeepCompile* deep = static_cast<DeepCompile*>(argument);
    // The collector must know this thread's stack before the compile allocates, or it could miss
    // pointers held there. The thread unregisters before it ends.
    GC_stack_base base;
    GC_get_stack_base(&base);
    GC_register_my_thread(&base);
    pthread_attr_t attributes;
    void* stackStart;
    size_t stackSize;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstack(&attributes, &stackStart, &stackSize);
    pthread_attr_destroy(&attributes);
    // pthread_attr_getstack reports the lowest address, and the stack grows down towards it, so
    // the limit sits one margin above that end.
    size_t limit = reinterpret_cast<size_t>(stackStart) + Kestrone::ThreadLocal::stackLimitMargin;
    GrexPattern::release(compile(deep->pattern, "", deep->error, limit));
    GC_unregister_my_thread();
    return nullptr;
}

// Deep nesting ends in an error code on a thread of 4 MiB of stack, never in
// a crash.
TEST(GrexPattern, DeepNestingOnASmallStack)
{
    // The collector requires this call before other threads may register themselves.
    GC_allow_register_threads();
    const size_t depth = 100000;
    std::u16string quantified, plain, splitting;
    for (size_t i = 0; i < depth; i++) {
        quantified += u"(?:";
        plain += u"(";
    }
    quantified += u"a";
    plain += u"a";
    for (size_t i = 0; i < depth; i++) {
        quantified += u")+";
        plain += u")";
    }
    // Rebuilds the plain nesting with {2,3} after it and .* on both sides, so that handling of
    // counts and of leading and trailing .* meets the deep tree too.
    splitting = u".*" + plain.substr(0, depth) + u"a" + plain.substr(depth + 1) + u"{2,3}.*";
    for (const std::u16string& text : { quantified, plain, splitting }) {
        DeepCompile deep { text, ErrorCode::NoError };
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // An explicit size keeps the test from depending on the platform's default stack.
        pthread_attr_setstacksize(&attributes, 4 * 1024 * 1024);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attributes, compileOnSmallStack, &deep), 0);
        // The error may be read only once the thread has finished writing it.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        // Either limit may be met first. The error starts as NoError, so a compile that succeeds
        // fails the test.
        EXPECT_TRUE(deep.error == ErrorCode::RegExpTooLarge || deep.error == ErrorCode::TooManyNestedDisjunctions)
            << unsigned(deep.error);
    }
}

} // namespace
