/*
 * Exercises the built-in strings of the runtime and the VM's set that interns strings by content.
 * The list macros are expanded twice, once to count their entries and once to check the atoms made
 * from the two eager lists. Later tests look at the shared one-character and numeral strings, at
 * names interned on first request, and at the tag word through which a string remembers its atom.
 * Atoms are then looked up again after garbage collections.
 */
#include "RuntimeTestSupport.h"

#include "runtime/AtomicString.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringKinds.h"
#include "kestrone/Value.h"

#include <gc.h>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST(StaticStringLists, CountsMatchTheRecord)
{
    size_t special = 0;
    size_t names = 0;
    size_t lazy = 0;
// Each list entry expands to one increment, so the totals come from the lists themselves and not
// from the count constants, which are compared separately: 97 + 472 + 132 = 701.
#define KESTRONE_COUNT_SPECIAL(identifier, text) special++;
#define KESTRONE_COUNT_NAME(identifier, text) names++;
#define KESTRONE_COUNT_LAZY(identifier, text) lazy++;
    KESTRONE_FOR_EACH_STATIC_SPECIAL_STRING(KESTRONE_COUNT_SPECIAL)
    KESTRONE_FOR_EACH_STATIC_NAME_STRING(KESTRONE_COUNT_NAME)
    KESTRONE_FOR_EACH_STATIC_LAZY_STRING(KESTRONE_COUNT_LAZY)
#undef KESTRONE_COUNT_SPECIAL
#undef KESTRONE_COUNT_NAME
#undef KESTRONE_COUNT_LAZY
    EXPECT_EQ(special, 97u);
    EXPECT_EQ(names, 472u);
    EXPECT_EQ(lazy, 132u);
    EXPECT_EQ(staticSpecialStringCount + staticNameStringCount + staticLazyStringCount, 701u);
}

TEST_F(RuntimeTest, EagerNamesAreInternedOverConstantText)
{
    AtomicString length(vm->atomicStringSet(), ascii("length"));
    EXPECT_EQ(length, strings().length);
    EXPECT_EQ(length.string()->toUTF8StdString(), "length");
    EXPECT_NE(dynamic_cast<ExternalASCIIString*>(strings().length.string()), nullptr);
    EXPECT_EQ(strings().getSymbolSpecies.string()->toUTF8StdString(), "get [Symbol.species]");
    EXPECT_EQ(strings().starDefault.string()->toUTF8StdString(), "*default*");
    EXPECT_EQ(strings().dollarUnderscore.string()->toUTF8StdString(), "$_");

    // Every eager atom is its own atom and distinct from the others. One
    // table and one loop: expanding the checks per atom makes a function so
    // large that a sanitizer build takes many minutes to compile it.
    struct Atom {
        // A pointer to member, because the atoms belong to the object that strings() returns; the
        // static table only says which field to read.
        AtomicString StaticStrings::*member;
        const char* text;
        // Taken as sizeof(text) - 1, which leaves out the closing NUL without needing strlen.
        size_t length;
    };
    static const Atom atoms[] = {
#define KESTRONE_ATOM_ENTRY(identifier, text) { &StaticStrings::identifier, text, sizeof(text) - 1 },
        KESTRONE_FOR_EACH_STATIC_SPECIAL_STRING(KESTRONE_ATOM_ENTRY)
        KESTRONE_FOR_EACH_STATIC_NAME_STRING(KESTRONE_ATOM_ENTRY)
#undef KESTRONE_ATOM_ENTRY
    };
    for (const Atom& atom : atoms) {
        String* string = (strings().*atom.member).string();
        // A string that is its own atom carries its own address with the low bit set in its tag. A
        // second atom for the same text would make the tag point elsewhere and fail here.
        EXPECT_EQ(string->tag(), reinterpret_cast<uintptr_t>(string) | 1) << atom.text;
        EXPECT_TRUE(string->equalsASCII(atom.text, atom.length)) << atom.text;
    }
    // The two eager lists only, 97 + 472; the 132 lazy names have no atom field to point at in
    // this table.
    EXPECT_EQ(sizeof(atoms) / sizeof(atoms[0]), 569u);
}

TEST_F(RuntimeTest, CharacterAndNumeralTables)
{
    EXPECT_EQ(strings().singleCharString(u'E'), strings().E);
    // The digit seven reached as a character and as a number must give one atom.
    EXPECT_EQ(strings().singleCharString(u'7'), strings().numeral(7));
    EXPECT_EQ(strings().numeral(100).string()->toUTF8StdString(), "100");
    EXPECT_EQ(strings().numeral(127).string()->length(), 3u);
    String* e9 = strings().singleCharString(233).string();
    EXPECT_TRUE(e9->has8BitContent());
    EXPECT_EQ(e9->length(), 1u);
    EXPECT_EQ(e9->charAt(0), 233);
    // Unit 0 is a real character, so its string has length 1 and must not be mistaken for an empty
    // one.
    EXPECT_EQ(strings().singleCharString(0).string()->length(), 1u);
}

TEST_F(RuntimeTest, LazyNamesAreInternedOnFirstRequest)
{
    AtomicStringMap& set = vm->atomicStringSet();
    String* key = ExternalASCIIString::create("[object Array]", 14);
    // This must run before lazyObjectArray(), since that call is what puts the text into the set.
    EXPECT_FALSE(set.contains(key)) << "not interned before the first request";
    AtomicString first = strings().lazyObjectArray();
    EXPECT_TRUE(set.contains(key));
    EXPECT_EQ(strings().lazyObjectArray(), first);
    EXPECT_EQ(strings().lazyCase(), strings().stringCase) << "a lazy name that is already an atom";
    EXPECT_EQ(strings().lazyAny(), strings().any);
    EXPECT_EQ(strings().lazyArgs().string()->toUTF8StdString(), "...args");
    EXPECT_EQ(strings().lazy2Digit().string()->toUTF8StdString(), "2-digit");
}

TEST_F(RuntimeTest, InterningByContent)
{
    AtomicStringMap& set = vm->atomicStringSet();
    AtomicString narrow(set, "fresh\xE9name", 10);
    String* wide = utf16(u"fresh\u00E9name");
    AtomicString fromWide(set, wide);
    EXPECT_EQ(narrow, fromWide) << "8-bit and 16-bit encodings of one text";
    EXPECT_NE(fromWide.string(), wide) << "the set stores a flat copy";
    EXPECT_EQ(wide->tag(), reinterpret_cast<uintptr_t>(narrow.string()) | 1) << "the atom is cached in the tag";

    String* other = ascii("another new name");
    AtomicString once(set, other);
    // Emptying the set makes a lookup by content unable to find the first atom, so equality below
    // can only come from the tag of the string.
    set.clear();
    AtomicString twice(set, other);
    EXPECT_EQ(once, twice) << "the second request reads the tag word without a lookup";

    String* a = ascii("a");
    uint64_t expected = 0xc70f6907ull * 131 + 97;
    // A hash whose low three bits are all zero is raised by one. For "a" those bits are 7 * 3 + 1
    // = 22, which is 6 modulo 8, so the value stays as computed.
    if (!(expected & 7))
        expected++;
    StringBufferAccess access = a->bufferAccess();
    EXPECT_EQ(stringHash(access), expected);
    // With no units to mix in, the hash is the bare starting value.
    EXPECT_EQ(stringHash(String::emptyString()->bufferAccess()), 0xc70f6907ull);
}

} // namespace

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST_F(RuntimeTest, AtomsSurviveCollections)
{
    for (int i = 0; i < 3; i++)
        GC_gcollect();
    AtomicString length(vm->atomicStringSet(), "length", 6);
    EXPECT_EQ(length, strings().length);
    EXPECT_EQ(strings().singleCharString(200).string()->charAt(0), 200);
    EXPECT_EQ(Value(3.25).toString(state)->toUTF8StdString(), "3.25");
}

} // namespace
