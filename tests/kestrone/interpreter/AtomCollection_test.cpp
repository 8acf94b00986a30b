// Atoms made at run time from computed property keys are collected once
// nothing references them, while live atoms keep their identity and the
// engine's own names stay.

#include "ScriptExecutionTestSupport.h"

#include "kestrone/HeapStress.h"
#include "runtime/AtomicString.h"
#include "runtime/ObjectStructure.h"
#include "runtime/RopeString.h"
#include "runtime/StaticStrings.h"

#include <cstring>
#include <gc.h>
#include <string>

namespace KestroneTest {

class AtomCollection : public ScriptExecution {
protected:
    size_t atomCount() { return vm->atomicStringSet().size(); }
    void collect()
    {
        scrubStack();
        for (int i = 0; i < 3; i++)
            GC_gcollect();
    }
};

// Keys made in a frame of their own, so no stale copy on the caller's stack
// keeps them.
__attribute__((noinline)) static void makeWeakAtoms(ExecutionState& state, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        std::string text = "a run-time key nobody keeps " + std::to_string(i);
        AtomicString(state, String::fromASCII(text.data(), text.size()));
    }
}

static size_t countKept(AtomicStringMap& set, size_t count)
{
    size_t kept = 0;
    for (size_t i = 0; i < count; i++) {
        std::string text = "a run-time key nobody keeps " + std::to_string(i);
        kept += set.contains(String::fromASCII(text.data(), text.size()));
    }
    return kept;
}

TEST_F(AtomCollection, UnreferencedRunTimeAtomsAreDroppedAndPinnedOnesStay)
{
    constexpr size_t count = 200;
    collect();
    size_t before = atomCount();
    makeWeakAtoms(state, count);
    if (!HeapStress::interval()) {
        // Under the stress mode collections drop them at once.
        EXPECT_EQ(atomCount(), before + count);
        EXPECT_EQ(countKept(vm->atomicStringSet(), count), count);
    }
    collect();
    // The stack is scanned conservatively: a stray word may keep one or two.
    EXPECT_LE(countKept(vm->atomicStringSet(), count), 2u);
    EXPECT_LE(atomCount(), before + 2);

    // Names asked for by text are pinned: the engine's own and the parser's.
    AtomicString pinned(state, "a pinned name");
    uintptr_t pinnedAddress = reinterpret_cast<uintptr_t>(pinned.string());
    pinned = AtomicString();
    collect();
    AtomicString again(state, "a pinned name");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again.string()), pinnedAddress);
    EXPECT_EQ(AtomicString(state, "length"), strings().length);
}

TEST_F(AtomCollection, LiveKeysKeepTheirIdentityAcrossCollections)
{
    EXPECT_EQ(run("var keep = {}; for (var i = 0; i < 200; i++) keep['held' + i] = i;"
                  "function churn() { for (var i = 0; i < 5000; i++) { var o = {}; o['gone' + i] = i; } } churn();"
                  "'ok'"),
        "ok");
    collect();
    // Keys found again from fresh strings, from literal names in new code
    // and from the structure's own list.
    EXPECT_EQ(run("var sum = 0; for (var i = 0; i < 200; i++) sum += keep['held' + i]; sum"), "19900");
    EXPECT_EQ(run("[keep.held7, keep['held' + 150], 'held199' in keep].join()"), "7,150,true");
    EXPECT_EQ(run("Object.keys(keep).length + ':' + Object.keys(keep)[3]"), "200:held3");
    EXPECT_EQ(run("var o = {}; o['gone' + 12] = 'back'; o.gone12"), "back");
}

// Makes the keys of makeWeakAtoms held by a collected array, so that no
// collection drops them while the array lives.
__attribute__((noinline)) static String** makeHeldWeakAtoms(ExecutionState& state, size_t count)
{
    auto** held = static_cast<String**>(GC_MALLOC(count * sizeof(String*)));
    for (size_t i = 0; i < count; i++) {
        std::string text = "a run-time key nobody keeps " + std::to_string(i);
        held[i] = AtomicString(state, String::fromASCII(text.data(), text.size())).string();
    }
    return held;
}

struct GrownSet {
    uintptr_t pinnedAtom;
    size_t bucketCount;
};

// Grows the set by `count` weak atoms and pins one of them by the parser's
// path, which pins in place the weak atom it finds. The others lose their
// last reference on return.
__attribute__((noinline)) static GrownSet growAndPinOne(ExecutionState& state, Context* context, size_t count)
{
    AtomicStringMap& set = context->vmInstance()->atomicStringSet();
    size_t weakBefore = set.weakCount();
    String** held = makeHeldWeakAtoms(state, count);
    EXPECT_EQ(set.weakCount(), weakBefore + count);
    std::string text = "a run-time key nobody keeps 7";
    AtomicString pinned(context, String::fromASCII(text.data(), text.size()));
    EXPECT_EQ(pinned.string(), held[7]);
    EXPECT_EQ(set.weakCount(), weakBefore + count - 1);
    return GrownSet { reinterpret_cast<uintptr_t>(pinned.string()), set.bucket_count() };
}

// Dropped atoms leave marks in the set that later probes step over and later
// insertions reuse; a weak atom pinned after it was made stays through the
// collection that drops its neighbours, and a set left mostly empty shrinks.
TEST_F(AtomCollection, SetStaysSoundAfterDroppingMostOfIt)
{
    if (HeapStress::interval())
        GTEST_SKIP() << "collections under the stress mode drop the keys before they are counted";
    constexpr size_t count = 20000;
    collect();
    size_t before = atomCount();
    GrownSet grown = growAndPinOne(state, &context, count);
    AtomicStringMap& set = vm->atomicStringSet();
    auto atomOfKept = [&] {
        return reinterpret_cast<uintptr_t>(AtomicString(state, ascii("a run-time key nobody keeps 7")).string());
    };

    collect();
    EXPECT_LE(countKept(set, count), 3u);
    EXPECT_LE(atomCount(), before + 3);
    EXPECT_EQ(atomOfKept(), grown.pinnedAtom);
    AtomicString(state, "a name after the drop");
    EXPECT_LT(set.bucket_count(), grown.bucketCount);
    EXPECT_LE(set.bucket_count(), 4 * set.size());

    // Made again, every key is found, the kept one as the same atom.
    String** held = makeHeldWeakAtoms(state, count);
    EXPECT_EQ(countKept(set, count), count);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(held[7]), grown.pinnedAtom);
    EXPECT_EQ(atomOfKept(), grown.pinnedAtom);
    EXPECT_LE(atomCount(), before + count + 3);
}

// Index keys past the numerals ("128" up) are named through a table by
// their low bits: keys that share a slot take turns in it, and each index
// keeps one atom, the set's atom of its text, across collections.
TEST_F(AtomCollection, IndexKeysPastTheNumeralsKeepOneAtom)
{
    EXPECT_EQ(run("var like = {}; for (var i = 0; i < 3000; i++) like[i] = i * 2; 'ok'"), "ok");
    collect();
    EXPECT_EQ(run("var sum = 0; for (var i = 0; i < 3000; i++) sum += like[i]; sum"), "8997000");
    EXPECT_EQ(run("[like[1500], like['2999'], 2048 in like, like[3000], Object.keys(like).length,"
                  " Object.keys(like)[1200], like.hasOwnProperty(1024 + 128)].join()"),
        "3000,5998,true,,3000,1200,true");
    StaticStrings& strings = context.staticStrings();
    for (uint32_t index : { 128u, 1023u, 1024u, 2048u + 1023u, 1073741823u, 1024u }) {
        std::string text = std::to_string(index);
        AtomicString atom = strings.indexNumeral(state, index);
        EXPECT_EQ(atom.string()->toUTF8StdString(), text);
        EXPECT_EQ(atom, AtomicString(state, String::fromASCII(text.data(), text.size()))) << text;
    }
    EXPECT_EQ(strings.indexNumeral(state, 127), strings.numeral(127));
}

// Makes the atom of a fresh string with `text` and forgets it; the atom's
// address comes back complemented, so that no word on the stack keeps it.
__attribute__((noinline)) static uintptr_t makeForgottenAtom(ExecutionState& state, const char* text)
{
    return ~reinterpret_cast<uintptr_t>(AtomicString(state, String::fromASCII(text, strlen(text))).string());
}

// Run-time keys made afresh in a loop are answered from a small table of
// recent lookups: texts of one length that agree in their first and last
// eight characters take turns in one slot and still find their own
// properties, and a key whose atom a collection dropped is made again in
// the set, never answered with the dropped atom.
TEST_F(AtomCollection, RecentKeyLookupsGiveEachTextTheSetsAtom)
{
    EXPECT_EQ(run("var o = {}; for (var i = 0; i < 300; i++) o['abcdefgh' + (i % 3) + 'ijklmnop'] = i;"
                  "for (var i = 0; i < 3; i++) o['abcdefgh' + i + 'ijklmnop'] += 1000;"
                  "[o.abcdefgh0ijklmnop, o.abcdefgh1ijklmnop, o.abcdefgh2ijklmnop, Object.keys(o).length].join()"),
        "1297,1298,1299,3");
    EXPECT_EQ(run("var p = {}; p['k' + 1] = 'a'; p['k' + 11] = 'b'; p['x' + 1] = 'c'; [p['k1'], p.k11, p['x' + 1]].join()"),
        "a,b,c");

    const char* text = "a recent key nobody keeps";
    uintptr_t forgotten = makeForgottenAtom(state, text);
    collect();
    AtomicStringMap& set = vm->atomicStringSet();
    if (!set.contains(ascii(text))) {
        // Dropped: the next lookup makes a new atom that the set holds.
        AtomicString again(state, String::fromASCII(text, strlen(text)));
        EXPECT_NE(reinterpret_cast<uintptr_t>(again.string()), ~forgotten);
        EXPECT_EQ(set.find(ascii(text)), again.string());
    }
    AtomicString kept(state, String::fromASCII(text, strlen(text)));
    EXPECT_EQ(set.find(ascii(text)), kept.string());
    EXPECT_EQ(AtomicString(state, String::fromASCII(text, strlen(text))), kept);
}

// Makes a weak atom of `text` from a string of its own and looks `key` (a
// string of the same text) up twice; answers the atom's address
// complemented, so that no word on the stack keeps it.
__attribute__((noinline)) static uintptr_t lookUpBesideForgottenAtom(ExecutionState& state, const char* text, String* key)
{
    String* atom = AtomicString(state, String::fromASCII(text, strlen(text))).string();
    EXPECT_EQ(AtomicString(state, key).string(), atom);
    EXPECT_EQ(AtomicString(state, key).string(), atom);
    return ~reinterpret_cast<uintptr_t>(atom);
}

// A short key the script builds keeps its text in the string itself, where
// no atom is cached: reads through one such key again and again take its
// atom from a small table by the key's address (keys that share a slot take
// turns), and after a collection, which may drop the atom, the key gets the
// set's atom of its text, never the dropped one.
TEST_F(AtomCollection, ShortBuiltKeysReadAgainGiveTheSetsAtom)
{
    EXPECT_EQ(run("var o = {onclick: 1, onkeyup: 2, onblur: 3}; var types = ['click', 'keyup', 'blur', 'focus'];"
                  "var seen = []; for (var i = 0; i < 40; i++) {"
                  "  var k = 'on' + types[i % 4]; seen.push(o[k], o[k], k in o); o[k] = o[k]; }"
                  "seen.slice(0, 12).join() + ':' + seen.length + ':' + Object.keys(o).join()"),
        "1,1,true,2,2,true,3,3,true,,,false:120:onclick,onkeyup,onblur,onfocus");

    const char* text = "onzzzz";
    String* key = String::fromASCII(text, strlen(text));
    uintptr_t forgotten = lookUpBesideForgottenAtom(state, text, key);
    EXPECT_FALSE(key->hasCachedAtom());
    collect();
    AtomicStringMap& set = vm->atomicStringSet();
    if (!set.contains(ascii(text))) {
        AtomicString again(state, key);
        EXPECT_NE(reinterpret_cast<uintptr_t>(again.string()), ~forgotten);
        EXPECT_EQ(set.find(ascii(text)), again.string());
    }
    EXPECT_EQ(AtomicString(state, key).string(), set.find(ascii(text)));
}

// Scripts that make a million distinct keys do not grow the heap or the atom
// set with them. Skipped under the collector stress mode, where a million
// keys would take minutes.
// Joins of a short text and a number that then became keys, made in a frame
// of their own (see makeWeakAtoms).
__attribute__((noinline)) static void makeJoinedAtoms(ExecutionState& state, size_t count)
{
    String* text = String::fromASCII("gone", 4);
    for (size_t i = 0; i < count; i++)
        AtomicString(state, RopeString::concatenateWithInt32(state, text, static_cast<int32_t>(7000 + i), false));
}

// The table of recent text-and-number joins remembers the strings they
// gave without keeping them: once nothing else does, a collection drops
// their atoms.
TEST_F(AtomCollection, AtomsRecentJoinsGaveAreDroppedOnceUnreferenced)
{
    constexpr size_t count = 40;
    makeJoinedAtoms(state, count);
    collect();
    size_t kept = 0;
    for (size_t i = 0; i < count; i++) {
        std::string text = "gone" + std::to_string(7000 + i);
        kept += vm->atomicStringSet().contains(String::fromASCII(text.data(), text.size()));
    }
    // The stack is scanned conservatively: a stray word may keep one or two.
    EXPECT_LE(kept, 2u);
}

TEST_F(AtomCollection, MillionDistinctKeysKeepTheHeapBounded)
{
    if (HeapStress::interval())
        GTEST_SKIP() << "too slow under the collector stress mode";
    const char* round = "(function () { for (var i = 0; i < 250000; i++) { var o = {}; o['key' + (base + i)] = i; }"
                        " base += 250000; return base; })()";
    run("var base = 0;");
    collect();
    size_t atomsBefore = atomCount();
    size_t heapAfterFirst = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(run(round), std::to_string((i + 1) * 250000));
        collect();
        // The root structure remembers the first keys' transitions, and the
        // numerals 0 to 127 stay interned from the first keys made of them.
        EXPECT_LT(atomCount(), atomsBefore + ObjectStructureWithTransition::maximumTransitionCount + 128 + 100)
            << "after round " << i;
        if (!i)
            heapAfterFirst = GC_get_heap_size();
    }
    // A million atoms of about 64 bytes each would be 64 MiB: the heap stays
    // within a few MiB of its size after the first round.
    EXPECT_LT(GC_get_heap_size(), heapAfterFirst + 4 * 1024 * 1024);
    // The table shrank back after each round (a round's 250,000 keys took
    // 2^19 entries). Its size then follows the atoms that stay, which
    // include those of the tests run before in the same process: at seven
    // tenths load, 2^17 entries hold up to 91,000 of them.
    EXPECT_LT(vm->atomicStringSet().bucket_count(), size_t(1) << 18);
}

} // namespace KestroneTest
