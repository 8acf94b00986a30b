#include "RuntimeTestSupport.h"

#include "kestrone/HeapStress.h"
#include "runtime/AtomicString.h"
#include "runtime/ErrorObject.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ReloadableString.h"
#include "runtime/RopeString.h"
#include "runtime/StringKinds.h"
#include "runtime/StringOperations.h"
#include "runtime/StringView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <gc.h>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;
using KestroneTest::scrubStack;

RopeString* asRope(String* string)
{
    return dynamic_cast<RopeString*>(string);
}

TEST_F(RuntimeTest, ShortConcatenationsAreFlat)
{
    String* twenty = ascii(std::string(20, 'a'));
    String* joined = RopeString::createRopeString(twenty, ascii("bbbb"));
    EXPECT_NE(dynamic_cast<FixedLengthLatin1String<24>*>(joined), nullptr);
    EXPECT_EQ(joined->toUTF8StdString(), std::string(20, 'a') + "bbbb");

    String* rope = RopeString::createRopeString(twenty, ascii("bbbbb"));
    ASSERT_NE(asRope(rope), nullptr);
    EXPECT_EQ(rope->length(), 25u);
    EXPECT_TRUE(rope->has8BitContent());

    String* right = ascii("right");
    EXPECT_EQ(RopeString::createRopeString(String::emptyString(), right), right);
    EXPECT_EQ(RopeString::createRopeString(right, String::fromASCII("", 0)), right);

    String* wideShort = RopeString::createRopeString(ascii("a"), utf16(u"\u0100"));
    EXPECT_FALSE(wideShort->has8BitContent());
    EXPECT_EQ(units(wideShort), u"a\u0100");
}

// A text and an integer whose result is a key used a moment ago (one that
// keeps its characters in a buffer of its own: more than eight) give that
// key's atom; any other result is a fresh flat string of the same
// characters.
TEST_F(RuntimeTest, TextAndIntegerGiveTheAtomOfTheirResult)
{
    AtomicString atom(state, ascii("test10240"));
    AtomicString numberFirstAtom(state, ascii("-7columnWidth"));
    struct Case {
        const char* text;
        int32_t number;
        bool numberFirst;
        const char* expected;
        String* atom;
    } cases[] = {
        { "test", 10240, false, "test10240", atom.string() },
        { "columnWidth", -7, true, "-7columnWidth", numberFirstAtom.string() },
        { "px", -7, true, "-7px", nullptr },
        { "test", 10241, false, "test10241", nullptr },
        { "test1024", 0, false, "test10240", atom.string() },
        { "tesT", 10240, false, "tesT10240", nullptr },
    };
    for (const Case& c : cases) {
        String* joined = RopeString::concatenateWithInt32(state, ascii(c.text), c.number, c.numberFirst);
        EXPECT_EQ(joined->toUTF8StdString(), c.expected) << c.expected;
        if (c.atom)
            EXPECT_EQ(joined, c.atom) << c.expected;
        else
            EXPECT_FALSE(joined->hasCachedAtom()) << c.expected;
        EXPECT_EQ(AtomicString(state, joined), AtomicString(state, ascii(c.expected))) << c.expected;
    }
}

// Turns the collector stress mode off for a test whose collections are its
// own: the join memo forgets everything at any collection, so a stress
// collection between two joins would change what the test looks at.
class StressCollectionsPaused {
public:
    StressCollectionsPaused()
        : m_interval(HeapStress::interval())
    {
        HeapStress::setInterval(0);
    }
    ~StressCollectionsPaused() { HeapStress::setInterval(m_interval); }

private:
    size_t m_interval;
};

// The same text and integer again give the atom straight away; any other
// text, integer or order gives its own characters, also for texts made
// after a collection (which may take the address of a text that died).
TEST_F(RuntimeTest, RepeatedTextAndIntegerKeepTheirOwnResults)
{
    StressCollectionsPaused paused;
    String* test = ascii("test");
    AtomicString atom(state, ascii("test10240"));
    AtomicString other(state, ascii("test10241"));
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(RopeString::concatenateWithInt32(state, test, 10240, false), atom.string());
        EXPECT_EQ(RopeString::concatenateWithInt32(state, test, 10240, false), atom.string());
        EXPECT_EQ(RopeString::concatenateWithInt32(state, test, 10240, true)->toUTF8StdString(), "10240test");
        EXPECT_EQ(RopeString::concatenateWithInt32(state, test, 10241, false), other.string());
        EXPECT_EQ(RopeString::concatenateWithInt32(state, ascii("tesT"), 10240, false)->toUTF8StdString(),
            "tesT10240");
    }
    for (int i = 0; i < 40; i++) {
        std::string text = "columnKey" + std::to_string(i % 4);
        AtomicString key(state, ascii(text + "7"));
        String* fresh = ascii(text);
        EXPECT_EQ(RopeString::concatenateWithInt32(state, fresh, 7, false), key.string()) << text;
        EXPECT_EQ(RopeString::concatenateWithInt32(state, fresh, 7, false), key.string()) << text;
        if (i % 8 == 7)
            GC_gcollect();
    }
}

// Joins that make no key (ids handed to a host function, as
// getElementById("test" + n)) are remembered too: a join done again gives
// the string it gave before (whose conversion the host remembers), and
// texts, numbers and orders taking turns, with a collection between,
// each keep their own text.
TEST_F(RuntimeTest, RepeatedJoinsGiveTheirStringAgain)
{
    StressCollectionsPaused paused;
    struct Case {
        const char* text;
        int32_t number;
        bool numberFirst;
        const char* expected;
    };
    const Case cases[] = {
        { "testA", 40, false, "testA40" },
        { "testB", 40, false, "testB40" },
        { "testC", 40, false, "testC40" },
        { "testA", 41, false, "testA41" },
        { "testA", 40, true, "40testA" },
        { "row", -2147483647 - 1, false, "row-2147483648" },
    };
    // The texts stay on the stack, where the collection below sees them (a
    // std::vector's storage is not scanned, so they could be freed and their
    // memory handed to a later join's result).
    String* texts[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); i++)
        texts[i] = ascii(cases[i].text);
    // One text object for "testA" in the cases that share it.
    texts[3] = texts[0];
    texts[4] = texts[0];
    for (int round = 0; round < 3; round++) {
        for (size_t i = 0; i < std::size(cases); i++) {
            const Case& c = cases[i];
            String* joined = RopeString::concatenateWithInt32(state, texts[i], c.number, c.numberFirst);
            EXPECT_EQ(joined->toUTF8StdString(), c.expected);
            EXPECT_EQ(RopeString::concatenateWithInt32(state, texts[i], c.number, c.numberFirst), joined)
                << c.expected;
        }
        if (round == 1)
            GC_gcollect();
    }
    // A join made a key since gives its atom from then on, which a store
    // through it needs no interning for: here the key's atom is older than
    // the join (a collection in between emptied the table of recent atoms),
    // so the join built a string of its own. Short results keep their
    // characters inside the string ("test400", as Dromaeo's expando loop
    // builds again after every collection) and long ones apart.
    const struct {
        const char* text;
        int32_t number;
        const char* joined;
    } keys[] = { { "expando", 10240, "expando10240" }, { "test", 400, "test400" }, { "t", 5, "t5" } };
    for (const auto& c : keys) {
        String* text = ascii(c.text);
        AtomicString key(state, ascii(c.joined));
        GC_gcollect();
        String* built = RopeString::concatenateWithInt32(state, text, c.number, false);
        ASSERT_NE(built, key.string()) << c.joined;
        EXPECT_EQ(AtomicString(state, built).string(), key.string()) << c.joined;
        EXPECT_EQ(RopeString::concatenateWithInt32(state, text, c.number, false), key.string()) << c.joined;
        EXPECT_EQ(RopeString::concatenateWithInt32(state, text, c.number, false), key.string()) << c.joined;
    }
}

// A short concatenation onto a rope is one flat block; the rope it read
// stays unflattened. Two flat halves, a longer result or a 16-bit one stay
// ropes.
TEST_F(RuntimeTest, ShortChainsOfConcatenationsEndFlat)
{
    struct Case {
        size_t ropeLength;
        size_t flatLength;
        bool ropeOnTheLeft;
        bool wide;
        bool flatResult;
    };
    const Case cases[] = {
        { 33, 13, true, false, true },
        { 30, 34, true, false, true },
        { 30, 35, true, false, false },
        { 26, 10, false, false, true },
        { 40, 30, false, false, false },
        { 33, 13, true, true, false },
    };
    for (const Case& c : cases) {
        std::string leftText(c.ropeLength - 20, 'a');
        String* rope = RopeString::createRopeString(ascii(leftText), ascii(std::string(20, 'b')));
        ASSERT_NE(asRope(rope), nullptr);
        std::u16string wideText = u"\u0100" + std::u16string(c.flatLength - 1, u'c');
        String* flat = c.wide ? utf16(wideText) : ascii(std::string(c.flatLength, 'c'));
        String* joined = c.ropeOnTheLeft ? RopeString::createRopeString(rope, flat) : RopeString::createRopeString(flat, rope);
        size_t total = c.ropeLength + c.flatLength;
        EXPECT_EQ(joined->length(), total);
        EXPECT_EQ(dynamic_cast<ShortLatin1String*>(joined) != nullptr, c.flatResult) << total;
        EXPECT_EQ(asRope(joined) != nullptr, !c.flatResult) << total;
        EXPECT_FALSE(asRope(rope)->isFlattened()) << total;
        std::u16string ropeUnits = std::u16string(leftText.begin(), leftText.end()) + std::u16string(20, u'b');
        std::u16string flatUnits = c.wide ? wideText : std::u16string(c.flatLength, u'c');
        EXPECT_EQ(units(joined), c.ropeOnTheLeft ? ropeUnits + flatUnits : flatUnits + ropeUnits) << total;
    }
}

// The characters of a short chain's pieces are copied from whatever holds
// them: a view into a longer string (the kind of a source literal), a rope
// already flattened (its buffer word then points to the characters), a flat
// string of each length class, an unflattened rope.
TEST_F(RuntimeTest, ShortChainsCopyPiecesOfEveryKind)
{
    String* source = ascii("0123456789abcdefghijklmnopqrstuvwxyz");
    String* flattened = RopeString::createRopeString(ascii(std::string(15, 'f')), ascii(std::string(15, 'F')));
    ASSERT_NE(asRope(flattened), nullptr);
    asRope(flattened)->flatten();
    struct Piece {
        const char* name;
        String* string;
        std::string text;
    };
    const Piece pieces[] = {
        { "view", StringView::create(source, 3, 17), "3456789abcdefg" },
        { "flattened rope", flattened, std::string(15, 'f') + std::string(15, 'F') },
        { "short", ascii("abc"), "abc" },
        { "fixed length", ascii("0.8573124590761"), "0.8573124590761" },
        { "rope", RopeString::createRopeString(ascii(std::string(13, 'r')), ascii(std::string(13, 'R'))),
            std::string(13, 'r') + std::string(13, 'R') },
    };
    for (const Piece& left : pieces) {
        for (const Piece& right : pieces) {
            // left + right, then a short flat string: the second step reads
            // the first one's pieces when the first one is a rope.
            String* first = RopeString::createRopeString(left.string, right.string);
            String* chain = RopeString::createRopeString(first, ascii(" in leaf node"));
            std::string expected = left.text + right.text + " in leaf node";
            EXPECT_EQ(chain->toUTF8StdString(), expected) << left.name << " + " << right.name;
            if (asRope(first) && !asRope(first)->isFlattened() && expected.size() <= ShortLatin1String::maximumLength) {
                EXPECT_NE(dynamic_cast<ShortLatin1String*>(chain), nullptr) << left.name << " + " << right.name;
            }
        }
    }
}

TEST_F(RuntimeTest, MixedWidthRopeWidensOnFlattening)
{
    String* rope = RopeString::createRopeString(ascii(std::string(20, 'x') + "\x7F"), utf16(u"\u0100\u00E9\u4E2D\u6587"));
    ASSERT_NE(asRope(rope), nullptr);
    EXPECT_FALSE(rope->has8BitContent());
    const char16_t* data = rope->utf16Data();
    EXPECT_TRUE(asRope(rope)->isFlattened());
    EXPECT_EQ(std::u16string(data, rope->length()), std::u16string(20, u'x') + u"\x7F\u0100\u00E9\u4E2D\u6587");
    EXPECT_EQ(asRope(rope)->left(), nullptr) << "halves are released";
}

TEST_F(RuntimeTest, IndexingFlattensOnlyWhenTheSameRopeIsIndexedTwiceInARow)
{
    String* a = RopeString::createRopeString(ascii(std::string(20, 'a')), ascii(std::string(20, 'A')));
    String* b = RopeString::createRopeString(ascii(std::string(20, 'b')), ascii(std::string(20, 'B')));
    EXPECT_EQ(a->charAt(25), 'A');
    EXPECT_EQ(b->charAt(3), 'b');
    EXPECT_EQ(a->charAt(0), 'a');
    EXPECT_FALSE(asRope(a)->isFlattened()) << "A, B, A walks without flattening";
    EXPECT_EQ(a->charAt(39), 'A');
    EXPECT_TRUE(asRope(a)->isFlattened());
    EXPECT_FALSE(asRope(b)->isFlattened());
}

namespace {

int finalizedRopes;
bool lastRopeFinalized;

void countFinalizedRope(void*, void* isLast)
{
    finalizedRopes++;
    if (isLast)
        lastRopeFinalized = true;
}

// Made and indexed in frames of their own, so that no pointer to them stays
// in the test's frame.
__attribute__((noinline)) void makeAndIndexRopes(int count)
{
    for (int i = 0; i < count; i++) {
        String* rope = RopeString::createRopeString(String::fromASCII(std::string(40, 'a').c_str(), 40),
            String::fromASCII(std::string(40, 'b').c_str(), 40));
        rope->charAt(1);
        rope->charAt(2);
        GC_register_finalizer_no_order(rope, countFinalizedRope, reinterpret_cast<void*>(uintptr_t(i == count - 1)), nullptr, nullptr);
    }
}

// Ropes of both widths whose halves are reachable only through the ropes,
// kept in a collected array; made in a frame of its own.
__attribute__((noinline)) String** makeRopesOverFreshHalves(size_t count)
{
    String** ropes = static_cast<String**>(GC_MALLOC(count * sizeof(String*)));
    for (size_t i = 0; i < count; i++) {
        std::string left = "left " + std::to_string(i) + std::string(30, 'l');
        String* leftHalf = i % 2 ? String::createUTF16(std::u16string(left.begin(), left.end()).data(), left.size())
                                 : String::fromASCII(left.data(), left.size());
        std::string right = std::string(30, 'r') + " right " + std::to_string(i);
        ropes[i] = RopeString::createRopeString(leftHalf, String::fromASCII(right.data(), right.size()));
    }
    return ropes;
}

} // namespace

// The rope indexed last is remembered by identity only: once dropped, it is
// collected like any other.
TEST_F(RuntimeTest, TheLastIndexedRopeIsNotKeptAlive)
{
    finalizedRopes = 0;
    lastRopeFinalized = false;
    makeAndIndexRopes(8);
    scrubStack();
    for (int i = 0; i < 3; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    EXPECT_TRUE(lastRopeFinalized);
    EXPECT_GE(finalizedRopes, 7);
}

// Comparing two ropes reads both through their buffers: the answer is the
// same as for flat strings.
TEST_F(RuntimeTest, RopesCompareLikeFlatStrings)
{
    String* a = RopeString::createRopeString(ascii(std::string(30, 'x')), ascii(std::string(30, 'y') + "a"));
    String* b = RopeString::createRopeString(ascii(std::string(30, 'x')), ascii(std::string(30, 'y') + "b"));
    EXPECT_EQ(stringCompare(a, b), -1);
    EXPECT_EQ(stringCompare(b, a), 1);
    EXPECT_EQ(stringCompare(a, ascii(a->toUTF8StdString())), 0);
}

TEST_F(RuntimeTest, DeepRopesFlattenWithoutRecursion)
{
    // 100,000 concatenations in both directions: a left-deep and a right-deep
    // chain. Short pieces appended on the right go to an append buffer, so the
    // left-deep rope is also built from pieces too long for one.
    constexpr int steps = 100000;
    String* piece = ascii("0123456789abcdefghijklmnopqrstuv");
    String* leftDeep = piece;
    String* rightDeep = piece;
    String* leftDeepRope = piece;
    String* one = ascii("z");
    String* longPiece = ascii(std::string(17, 'y'));
    for (int i = 0; i < steps; i++) {
        leftDeep = RopeString::createRopeString(leftDeep, one);
        rightDeep = RopeString::createRopeString(one, rightDeep);
        leftDeepRope = RopeString::createRopeString(leftDeepRope, longPiece);
    }
    ASSERT_TRUE(leftDeepRope->isRopeString());
    std::string flatLeftRope = leftDeepRope->toUTF8StdString();
    EXPECT_EQ(flatLeftRope.size(), 32u + 17u * steps);
    EXPECT_EQ(flatLeftRope.substr(0, 32), "0123456789abcdefghijklmnopqrstuv");
    EXPECT_EQ(flatLeftRope.find_first_not_of('y', 32), std::string::npos);
    EXPECT_EQ(leftDeep->length(), 32u + steps);
    std::string flatLeft = leftDeep->toUTF8StdString();
    EXPECT_EQ(flatLeft.substr(0, 32), "0123456789abcdefghijklmnopqrstuv");
    EXPECT_EQ(flatLeft.find_first_not_of('z', 32), std::string::npos);
    std::string flatRight = rightDeep->toUTF8StdString();
    EXPECT_EQ(flatRight.substr(steps), "0123456789abcdefghijklmnopqrstuv");
    EXPECT_EQ(flatRight.find_first_not_of('z'), static_cast<size_t>(steps));
}

TEST_F(RuntimeTest, RopesLongerThanTheMaximumRaiseRangeErrorWithAState)
{
    String* text = ascii(std::string(32, 'q'));
    while (text->length() <= String::maximumLength / 2)
        text = RopeString::createRopeString(text, text);
    EXPECT_GT(text->length() * 2, String::maximumLength);
    try {
        RopeString::createRopeString(text, text, &state);
        FAIL() << "no error";
    } catch (const Value& thrown) {
        const KestroneTest::ThrownError error = describeThrown(thrown);
        EXPECT_EQ(error.code, ErrorCode::RangeError);
        EXPECT_EQ(error.message, "Invalid string length");
    }
    EXPECT_EQ(RopeString::createRopeString(text, text)->length(), text->length() * 2) << "no check without a state";
}

// Reloadable strings ----------------------------------------------------

using KestroneTest::loadText;
using KestroneTest::ReloadSource;
using KestroneTest::unloadText;

void* loadNothing(void*)
{
    return nullptr;
}

TEST_F(RuntimeTest, ReloadableStringsLoadOnDemandAndUnloadWhenNotHeld)
{
    // Static: the strings' finalizers may run after this test returns.
    static ReloadSource source { "function f() { return 1 }" };
    size_t length = strlen(source.text);
    ReloadableString* string = ReloadableString::create(vm, true, length, &source, loadText, unloadText);
    EXPECT_EQ(string->length(), length);
    EXPECT_TRUE(string->isUnloaded());
    EXPECT_EQ(source.loads, 0) << "the length needs no characters";
    ASSERT_EQ(vm->reloadableStrings().size(), 1u);

    EXPECT_EQ(string->toUTF8StdString(), source.text);
    EXPECT_EQ(source.loads, 1);
    EXPECT_EQ(string->holdCount(), 0u);

    StringBufferAccess held = string->bufferAccess();
    EXPECT_FALSE(string->unload()) << "a held buffer stays";
    EXPECT_EQ(held.charAt(0), 'f');
    held.release();
    EXPECT_TRUE(string->unload());
    EXPECT_EQ(source.unloads, 1);
    EXPECT_FALSE(string->unload());

    EXPECT_EQ(string->charAt(9), 'f');
    EXPECT_EQ(source.loads, 2);

    static ReloadSource empty { "" };
    ReloadableString* nothing = ReloadableString::create(vm, true, 0, &empty, loadText, unloadText);
    nothing->bufferAccess().release();
    EXPECT_FALSE(nothing->unload()) << "an empty string is never unloaded";
}

namespace {

__attribute__((noinline)) void makeLoadedReloadableStrings(VMInstance* vm, ReloadSource* source, ReloadableString** kept)
{
    for (int i = 0; i < 6; i++) {
        ReloadableString* string = ReloadableString::create(vm, true, strlen(source->text), source, loadText, unloadText);
        string->charAt(0);
        if (i % 2)
            kept[i / 2] = string;
    }
}

} // namespace

// Dying strings leave their VM's list, wherever they stand in it, and the
// others stay listed.
TEST_F(RuntimeTest, DyingReloadableStringsLeaveTheList)
{
    static ReloadSource source { "var x" };
    ReloadableString* kept[3] = {};
    size_t before = vm->reloadableStrings().size();
    makeLoadedReloadableStrings(vm, &source, kept);
    scrubStack();
    for (int i = 0; i < 3; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    // Each dead string gave its characters back as it was finalized.
    const std::vector<ReloadableString*>& list = vm->reloadableStrings();
    EXPECT_EQ(list.size(), before + 6 - source.unloads);
    EXPECT_GE(source.unloads, 2);
    for (ReloadableString* string : kept)
        EXPECT_NE(std::find(list.begin(), list.end(), string), list.end());
    std::vector<ReloadableString*> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(RuntimeTest, AFailedLoadIsFatal)
{
    ReloadableString* string = ReloadableString::create(vm, true, 4, nullptr, loadNothing, unloadText);
    EXPECT_DEATH(string->charAt(0),
        "failed to load string\\(ReloadableString::load\\) 0x[0-9a-f]+\n"
        "RELEASE_ASSERT_NOT_REACHED at kestrone/src/runtime/ReloadableString \\([0-9]+\\)");
}

// A rope keeps its left half in its tag word: the halves stay alive through
// collections, the tag word is no cached atom while the rope is unflattened,
// and an 8-bit rope is a 32-byte block.
TEST_F(RuntimeTest, RopesKeepTheirHalvesInFourWords)
{
    constexpr size_t count = 64;
    String** ropes = makeRopesOverFreshHalves(count);
    scrubStack();
    for (int round = 0; round < 3; round++) {
        for (int churn = 0; churn < 2000; churn++)
            String::fromASCII(std::string(40, 'c').data(), 40);
        GC_gcollect();
    }
    for (size_t i = 0; i < count; i++) {
        RopeString* rope = asRope(ropes[i]);
        ASSERT_NE(rope, nullptr) << i;
        ASSERT_FALSE(rope->isFlattened()) << i;
        EXPECT_TRUE(rope->isString()) << i;
        EXPECT_FALSE(rope->hasCachedAtom()) << i;
        EXPECT_EQ(rope->has8BitContent(), i % 2 == 0) << i;
        if (i % 2 == 0) {
            EXPECT_EQ(GC_size(rope), 32u) << i;
        }
        // One index per rope, walking both halves without flattening.
        std::string expected = "left " + std::to_string(i) + std::string(30, 'l') + std::string(30, 'r') + " right "
            + std::to_string(i);
        size_t index = i % 4 < 2 ? 5 : expected.size() - 1;
        EXPECT_EQ(rope->charAt(index), expected[index]) << i;
    }
    // As a property key, a rope names the property its text names, and the
    // atom is then cached in its tag word.
    for (size_t i = 0; i < 2; i++) {
        std::string text = "left " + std::to_string(i) + std::string(30, 'l') + std::string(30, 'r') + " right "
            + std::to_string(i);
        ASSERT_FALSE(asRope(ropes[i])->isFlattened()) << i;
        ObjectPropertyName fromRope(state, Value(ropes[i]));
        EXPECT_TRUE(ropes[i]->hasCachedAtom()) << i;
        EXPECT_EQ(fromRope, ObjectPropertyName(AtomicString(state, text.data(), text.size()))) << i;
        EXPECT_EQ(ObjectPropertyName(state, Value(ropes[i])), fromRope) << i;
    }
}

} // namespace
