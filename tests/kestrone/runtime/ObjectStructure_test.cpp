#include "RuntimeTestSupport.h"

#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/ObjectStructure.h"
#include "runtime/Symbol.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Kestrone;

namespace {

const StructureAttributes plain(StructureAttributes::isInline | StructureAttributes::writable
    | StructureAttributes::enumerable | StructureAttributes::configurable);
const StructureAttributes readOnly(StructureAttributes::isInline | StructureAttributes::enumerable);

class ObjectStructureTest : public KestroneTest::RuntimeTest {
protected:
    StructureKey key(const std::string& text)
    {
        return StructureKey(AtomicString(vm->atomicStringSet(), text.data(), text.size()));
    }
    StructureKey numbered(size_t n) { return key("p" + std::to_string(n)); }
    ObjectStructure* root() { return vm->rootStructure(); }

    // A chain from the root with properties p0..p(count-1).
    ObjectStructure* chain(size_t count)
    {
        ObjectStructure* structure = root();
        for (size_t i = 0; i < count; i++)
            structure = structure->addProperty(numbered(i), plain);
        return structure;
    }

    static std::vector<uintptr_t> keyWords(ObjectStructure* structure)
    {
        std::vector<uintptr_t> words;
        for (size_t i = 0; i < structure->propertyCount(); i++)
            words.push_back(structure->propertyAt(i).key.word());
        return words;
    }
};

} // namespace

TEST_F(ObjectStructureTest, SameTransitionIsSharedAndAttributesSplitIt)
{
    ObjectStructure* a = root()->addProperty(key("x"), plain);
    ObjectStructure* b = root()->addProperty(key("x"), plain);
    ObjectStructure* c = root()->addProperty(key("x"), readOnly);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a->isTransitionStructure());
    EXPECT_EQ(a->findProperty(key("x")).index, 0u);
    EXPECT_EQ(root()->propertyCount(), 0u);
}

TEST_F(ObjectStructureTest, PropertyPastTheLimitLeavesTheChain)
{
    constexpr size_t limit = ObjectStructure::maximumTransitionPropertyCount;
    ObjectStructure* full = chain(limit);
    ASSERT_TRUE(full->isTransitionStructure());
    ASSERT_EQ(full, chain(limit));

    ObjectStructure* first = full->addProperty(numbered(limit), plain);
    ObjectStructure* second = full->addProperty(numbered(limit), plain);
    EXPECT_FALSE(first->isTransitionStructure());
    EXPECT_FALSE(first->isMapStructure());
    EXPECT_NE(first, second);
    EXPECT_EQ(first->propertyCount(), limit + 1);
    for (size_t i = 0; i <= limit; i++)
        EXPECT_EQ(first->findProperty(numbered(i)).index, i);
}

// Index keys stay on the shared chains only as 0, 1, 2 ... in order (an
// object filled like an array); any other index key leaves them.
TEST_F(ObjectStructureTest, IndexLikeKeysStayOnTheChainOnlyInOrder)
{
    struct {
        std::vector<const char*> keys;
        bool shared;
        bool indexLike;
    } cases[] = {
        { { "q", "0" }, true, true },
        { { "0", "1", "2" }, true, true },
        { { "0", "q", "1", "length" }, true, true },
        { { "q", "7" }, false, true },
        { { "q", "123" }, false, true },
        { { "0", "2" }, false, true },
        { { "1", "0" }, false, true },
        { { "0", "0x1" }, true, true },
        { { "q", "01" }, true, false },
        { { "q", "-1" }, true, false },
        { { "q", "1.5" }, true, false },
        { { "q", "" }, true, false },
        { { "q", "a1" }, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys.front()) + " .. " + c.keys.back());
        ObjectStructure* structure = root();
        for (const char* text : c.keys)
            structure = structure->addProperty(key(text), plain);
        EXPECT_EQ(structure->isTransitionStructure(), c.shared);
        EXPECT_EQ(structure->hasIndexLikeKey(), c.indexLike);
        for (size_t i = 0; i < c.keys.size(); i++)
            EXPECT_EQ(structure->findProperty(key(c.keys[i])).index, i) << c.keys[i];
    }
}

// Objects filled like arrays share their structures up to the larger limit,
// their named properties still within the ordinary one; the chain knows
// where its index keys end.
TEST_F(ObjectStructureTest, ArrayLikeFillsShareTheirChains)
{
    constexpr size_t indexedLimit = ObjectStructure::maximumIndexedTransitionPropertyCount;
    constexpr size_t namedLimit = ObjectStructure::maximumTransitionPropertyCount;
    auto fill = [&](size_t count) {
        ObjectStructure* structure = root();
        for (size_t i = 0; i < count; i++)
            structure = structure->addProperty(key(std::to_string(i)), plain);
        return structure;
    };
    ObjectStructure* wide = fill(200)->addProperty(key("length"), plain)->addProperty(key("prevObject"), plain);
    EXPECT_TRUE(wide->isTransitionStructure());
    EXPECT_EQ(wide, fill(200)->addProperty(key("length"), plain)->addProperty(key("prevObject"), plain));
    EXPECT_EQ(wide->indexKeyEnd(), 200u);
    EXPECT_EQ(wide->findProperty(key("199")).index, 199u);
    EXPECT_EQ(wide->findProperty(key("length")).index, 200u);
    EXPECT_FALSE(wide->findProperty(key("200")).found());

    ObjectStructure* full = fill(indexedLimit);
    EXPECT_TRUE(full->isTransitionStructure());
    EXPECT_FALSE(full->addProperty(key(std::to_string(indexedLimit)), plain)->isTransitionStructure());
    EXPECT_FALSE(full->addProperty(key("length"), plain)->isTransitionStructure());

    ObjectStructure* named = fill(3);
    for (size_t i = 0; i < namedLimit; i++)
        named = named->addProperty(numbered(i), plain);
    EXPECT_TRUE(named->isTransitionStructure());
    EXPECT_FALSE(named->addProperty(numbered(namedLimit), plain)->isTransitionStructure());
    EXPECT_TRUE(named->addProperty(key("3"), plain)->isTransitionStructure());

    // A literal's structure holds its index keys in any order: they are not
    // known to be a run from 0, and the next index key leaves the chain.
    StructureEntryVector entries { StructureEntry { key("0"), plain }, StructureEntry { key("b"), plain } };
    ObjectStructure* literal = ObjectStructure::create(entries, true);
    ASSERT_TRUE(literal->isTransitionStructure());
    EXPECT_EQ(literal->indexKeyEnd(), SIZE_MAX);
    EXPECT_FALSE(literal->addProperty(key("1"), plain)->isTransitionStructure());
}

// A private list structure knows one past the largest index key it holds,
// so a lookup of a larger index fails without reading the list.
TEST_F(ObjectStructureTest, IndexKeyEndBoundsTheIndexKeys)
{
    struct {
        std::vector<const char*> keys;
        size_t end;
    } cases[] = {
        { { "q" }, 0 },
        { { "q", "0" }, 1 },
        { { "q", "5", "2", "r" }, 6 },
        { { "q", "01", "-3", "1.5", "a9" }, 0 },
        { { "q", "999999999" }, 1000000000 },
        { { "q", "4294967294" }, SIZE_MAX },
        { { "q", "123456789012345678901" }, SIZE_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.back());
        ObjectStructure* structure = root();
        for (const char* text : c.keys)
            structure = structure->addProperty(key(text), plain);
        EXPECT_EQ(structure->convertToNonTransitionStructure()->indexKeyEnd(), c.end);
        for (const char* text : c.keys)
            EXPECT_TRUE(structure->findProperty(key(text)).found()) << text;
    }

    // Removing a key keeps a bound that is still true; a list made anew is
    // counted again.
    ObjectStructure* structure = root()->addProperty(key("3"), plain)->addProperty(key("9"), plain);
    EXPECT_EQ(structure->indexKeyEnd(), 10u);
    ObjectStructure* removed = structure->removeProperty(1);
    EXPECT_EQ(removed->indexKeyEnd(), 4u);
    EXPECT_EQ(removed->addProperty(key("x"), plain)->indexKeyEnd(), 4u);
    StructureEntryVector entries { StructureEntry { key("7"), plain }, StructureEntry { key("b"), plain } };
    EXPECT_EQ(ObjectStructure::create(entries, false)->indexKeyEnd(), 8u);
}

// A shared structure of many entries searched again and again finds its
// keys by their address; with a plain string key among them it keeps
// comparing text, so an atom of that text still finds it.
TEST_F(ObjectStructureTest, OftenSearchedChainsFindEveryKey)
{
    for (bool withPlainString : { false, true }) {
        SCOPED_TRACE(withPlainString ? "with a plain string key" : "atoms and a symbol");
        const std::string plainText = "q plain";
        ObjectStructure* structure = chain(30);
        Symbol* symbol = Symbol::create(String::fromASCII("p3", 2));
        structure = structure->addProperty(StructureKey(symbol), plain);
        if (withPlainString)
            structure = structure->addProperty(StructureKey(ascii(plainText)), plain);
        ASSERT_TRUE(structure->isTransitionStructure());
        for (int turn = 0; turn < 12; turn++) {
            for (size_t i = 0; i < 30; i++)
                ASSERT_EQ(structure->findProperty(numbered(i)).index, i) << turn;
            ASSERT_EQ(structure->findProperty(StructureKey(symbol)).index, 30u) << turn;
            ASSERT_FALSE(structure->findProperty(key("p30")).found()) << turn;
            ASSERT_FALSE(structure->findProperty(key("p3x")).found()) << turn;
            ASSERT_EQ(structure->findProperty(key(plainText)).found(), withPlainString) << turn;
        }
        // A shorter structure of the same chain reads only its own entries.
        ObjectStructure* shorter = chain(20);
        for (int turn = 0; turn < 12; turn++) {
            ASSERT_EQ(shorter->findProperty(numbered(19)).index, 19u);
            ASSERT_FALSE(shorter->findProperty(numbered(25)).found());
        }
    }
}

// A private list searched often finds its keys through a table of their
// positions, which serves that structure alone: its successors (an added,
// removed or changed property) search their own entries.
TEST_F(ObjectStructureTest, OftenSearchedPrivateListsFindEveryKey)
{
    for (bool withPlainString : { false, true }) {
        SCOPED_TRACE(withPlainString ? "with a plain string key" : "atoms and a symbol");
        const std::string plainText = "q plain";
        Symbol* symbol = Symbol::create(String::fromASCII("p3", 2));
        ObjectStructure* structure = chain(3)->convertToNonTransitionStructure();
        for (size_t i = 3; i < 30; i++)
            structure = structure->addProperty(numbered(i), plain);
        structure = structure->addProperty(StructureKey(symbol), plain);
        if (withPlainString)
            structure = structure->addProperty(StructureKey(ascii(plainText)), plain);
        ASSERT_FALSE(structure->isTransitionStructure());
        auto expectKeys = [&](ObjectStructure* searched, size_t removed, bool added) {
            for (int turn = 0; turn < 12; turn++) {
                for (size_t i = 0; i < 30; i++) {
                    ObjectStructure::FindResult found = searched->findProperty(numbered(i));
                    ASSERT_EQ(found.found(), i != removed) << i << " turn " << turn;
                    if (found.found()) {
                        ASSERT_EQ(found.index, i < removed ? i : i - 1) << turn;
                    }
                }
                ASSERT_EQ(searched->findProperty(StructureKey(symbol)).index, removed < 30 ? 29u : 30u) << turn;
                ASSERT_FALSE(searched->findProperty(key("p30")).found()) << turn;
                ASSERT_FALSE(searched->findProperty(key("p3x")).found()) << turn;
                ASSERT_EQ(searched->findProperty(key(plainText)).found(), withPlainString) << turn;
                ASSERT_EQ(searched->findProperty(key("late")).found(), added) << turn;
            }
        };
        expectKeys(structure, SIZE_MAX, false);
        ObjectStructure* longer = structure->addProperty(key("late"), plain);
        expectKeys(longer, SIZE_MAX, true);
        ObjectStructure* changed = longer->replacePropertyAttributes(5, readOnly);
        expectKeys(changed, SIZE_MAX, true);
        expectKeys(changed->removeProperty(4), 4, true);
    }
}

TEST_F(ObjectStructureTest, ThirtyThirdTransitionSwitchesToMap)
{
    auto* base = static_cast<ObjectStructureWithTransition*>(root()->addProperty(key("base"), plain));
    std::vector<ObjectStructure*> targets;
    for (size_t i = 0; i < 32; i++)
        targets.push_back(base->addProperty(numbered(i), plain));
    EXPECT_FALSE(base->transitionTableIsMap());
    EXPECT_EQ(base->transitionCount(), 32u);
    EXPECT_EQ(base->transitionCapacity(), 64u);

    targets.push_back(base->addProperty(numbered(32), plain));
    EXPECT_TRUE(base->transitionTableIsMap());
    EXPECT_EQ(base->transitionCount(), 33u);
    EXPECT_EQ(base->transitionCapacity(), 0u);
    for (size_t i = 0; i < 33; i++)
        EXPECT_EQ(base->addProperty(numbered(i), plain), targets[i]) << i;
    // A different attribute word is a different transition in the map too.
    EXPECT_NE(base->addProperty(numbered(0), readOnly), targets[0]);
}

TEST_F(ObjectStructureTest, TransitionVectorGrowsByPowersOfTwo)
{
    auto* base = static_cast<ObjectStructureWithTransition*>(root()->addProperty(key("grow"), plain));
    const unsigned expected[] = { 2, 4, 4, 8, 8, 8, 8, 16 };
    for (size_t i = 0; i < 8; i++) {
        base->addProperty(numbered(i), plain);
        EXPECT_EQ(base->transitionCapacity(), expected[i]) << i;
    }
}

TEST_F(ObjectStructureTest, RemovingTheFirstOfThreeKeepsOrder)
{
    ObjectStructure* three = chain(3);
    ObjectStructure* removed = three->removeProperty(0);
    EXPECT_FALSE(removed->isTransitionStructure());
    ASSERT_EQ(removed->propertyCount(), 2u);
    EXPECT_EQ(removed->findProperty(numbered(1)).index, 0u);
    EXPECT_EQ(removed->findProperty(numbered(2)).index, 1u);
    EXPECT_FALSE(removed->findProperty(numbered(0)).found());
    // The shared structure is untouched.
    EXPECT_EQ(three->propertyCount(), 3u);

    // Removing from a private structure keeps order as well.
    ObjectStructure* again = removed->addProperty(numbered(3), plain)->removeProperty(0);
    EXPECT_EQ(keyWords(again), (std::vector<uintptr_t> { numbered(2).word(), numbered(3).word() }));
}

TEST_F(ObjectStructureTest, PrivateListBecomesMapAboveTheListLimit)
{
    const size_t limit = ObjectStructure::maximumListPropertyCount;
    ObjectStructure* structure = chain(3)->convertToNonTransitionStructure();
    for (size_t i = 3; i < limit; i++)
        structure = structure->addProperty(numbered(i), plain);
    EXPECT_FALSE(structure->isMapStructure());
    structure = structure->addProperty(numbered(limit), plain);
    ASSERT_TRUE(structure->isMapStructure());
    EXPECT_EQ(structure->findProperty(numbered(limit - 20)).index, limit - 20);
    EXPECT_FALSE(structure->findProperty(key("missing")).found());
    // Additions keep the map current.
    structure = structure->addProperty(key("late"), plain);
    EXPECT_EQ(structure->findProperty(key("late")).index, limit + 1);
    EXPECT_EQ(structure->findProperty(numbered(7)).index, 7u);

    structure = structure->removeProperty(limit + 1)->removeProperty(0);
    EXPECT_FALSE(structure->isMapStructure());
    EXPECT_EQ(structure->propertyCount(), limit);
    EXPECT_EQ(structure->findProperty(numbered(1)).index, 0u);
}

// A map structure a cache holds stays as it is when its object grows: the
// successor copies the list and takes on the key map, which must keep
// answering for each structure only the keys of its own list.
TEST_F(ObjectStructureTest, CachedMapStructuresShareTheirKeyMapWithSuccessors)
{
    const size_t limit = ObjectStructure::maximumListPropertyCount;
    ObjectStructure* base = chain(3)->convertToNonTransitionStructure();
    for (size_t i = 3; i <= limit; i++)
        base = base->addProperty(numbered(i), plain);
    ASSERT_TRUE(base->isMapStructure());
    base->markReferencedByInlineCache();
    EXPECT_EQ(base->findProperty(numbered(5)).index, 5u);
    ObjectStructure* grown = base->addProperty(key("a"), plain);
    grown->markReferencedByInlineCache();
    ObjectStructure* grownAgain = grown->addProperty(key("b"), plain);
    // A second successor of one structure: its key takes the index the
    // first one's did.
    ObjectStructure* branch = base->addProperty(key("c"), plain);
    // Attributes changed on a held structure: the same keys, a new list.
    ObjectStructure* changed = grown->replacePropertyAttributes(1, readOnly);
    changed->markReferencedByInlineCache();
    ObjectStructure* changedGrown = changed->addProperty(key("d"), plain);
    auto map = [](ObjectStructure* structure) { return static_cast<ObjectStructureWithMap*>(structure); };
    EXPECT_TRUE(map(grown)->sharesIndexMapWith(*map(base)));
    EXPECT_TRUE(map(grownAgain)->sharesIndexMapWith(*map(base)));
    EXPECT_TRUE(map(changed)->sharesIndexMapWith(*map(base)));
    EXPECT_FALSE(map(branch)->sharesIndexMapWith(*map(base)));

    constexpr size_t none = ObjectStructure::notFound;
    struct Case {
        ObjectStructure* structure;
        const char* name;
        size_t index;
    };
    const Case cases[] = {
        { base, "a", none },
        { base, "b", none },
        { base, "c", none },
        { base, "p7", 7 },
        { grown, "a", limit + 1 },
        { grown, "b", none },
        { grown, "c", none },
        { grownAgain, "a", limit + 1 },
        { grownAgain, "b", limit + 2 },
        { grownAgain, "p7", 7 },
        { branch, "c", limit + 1 },
        { branch, "a", none },
        { branch, "b", none },
        { branch, "p7", 7 },
        { changed, "a", limit + 1 },
        { changed, "b", none },
        { changedGrown, "d", limit + 2 },
        { changedGrown, "b", none },
        { changedGrown, "a", limit + 1 },
    };
    // Twice in a row: the second lookup of a name is answered by the map's
    // last found key.
    for (const Case& lookup : cases) {
        for (int pass = 0; pass < 2; pass++) {
            ObjectStructure::FindResult found = lookup.structure->findProperty(key(lookup.name));
            EXPECT_EQ(found.index, lookup.index) << lookup.name << " in a structure of "
                                                 << lookup.structure->propertyCount() << " keys";
            if (found.found()) {
                EXPECT_EQ(found.entry->key.word(), key(lookup.name).word());
            }
        }
    }
    EXPECT_EQ(changed->propertyAt(1).attributes, readOnly);
    EXPECT_EQ(grown->propertyAt(1).attributes, plain);
}

TEST_F(ObjectStructureTest, LookupEdgeCases)
{
    // The empty structure finds nothing, not even the default (empty) key.
    EXPECT_FALSE(root()->findProperty(StructureKey()).found());
    ObjectStructure* empty = root()->convertToNonTransitionStructure();
    EXPECT_FALSE(empty->findProperty(StructureKey()).found());

    // A miss is cached; adding the key afterwards finds it in the successor.
    ObjectStructure* structure = chain(2)->convertToNonTransitionStructure();
    EXPECT_FALSE(structure->findProperty(key("later")).found());
    EXPECT_FALSE(structure->findProperty(key("later")).found());
    structure = structure->addProperty(key("later"), plain);
    EXPECT_EQ(structure->findProperty(key("later")).index, 2u);

    // A non-interned string key matches an atom of the same text, symbols never.
    String* plainText = String::fromASCII("p1", 2);
    EXPECT_EQ(structure->findProperty(StructureKey(plainText)).index, 1u);
    Symbol* symbol = Symbol::create(String::fromASCII("p1", 2));
    EXPECT_FALSE(structure->findProperty(StructureKey(symbol)).found());
    ObjectStructure* withSymbol = structure->addProperty(StructureKey(symbol), plain);
    EXPECT_TRUE(withSymbol->hasSymbolKey());
    EXPECT_EQ(withSymbol->findProperty(StructureKey(symbol)).index, 3u);
    EXPECT_EQ(withSymbol->findProperty(key("p1")).index, 1u);
}

TEST_F(ObjectStructureTest, ConversionLeavesSharedStructureUsable)
{
    ObjectStructure* shared = chain(2);
    ObjectStructure* mine = shared->convertToNonTransitionStructure();
    mine = mine->addProperty(key("mine"), plain);
    mine = mine->replacePropertyAttributes(0, readOnly);
    EXPECT_EQ(shared->propertyCount(), 2u);
    EXPECT_EQ(shared->propertyAt(0).attributes, plain);
    EXPECT_EQ(shared->addProperty(numbered(2), plain), chain(3));
    EXPECT_EQ(mine->propertyAt(0).attributes, readOnly);
}

TEST_F(ObjectStructureTest, ChainsShareEntryArraysAndBranchesCopyThem)
{
    // A chain's structures append to one array; a second successor of any of
    // them (the slot after it taken) copies, and nobody sees another's entry.
    const size_t length = 20;
    std::vector<ObjectStructure*> steps { root() };
    for (size_t i = 0; i < length; i++)
        steps.push_back(steps.back()->addProperty(numbered(i), plain));
    EXPECT_EQ(steps[3]->propertyList(), steps[4]->propertyList());
    std::vector<ObjectStructure*> branches;
    for (size_t i = 0; i < length; i++)
        branches.push_back(steps[i]->addProperty(key("q" + std::to_string(i)), readOnly));
    for (size_t i = 0; i <= length; i++) {
        std::vector<uintptr_t> expected;
        for (size_t j = 0; j < i; j++)
            expected.push_back(numbered(j).word());
        EXPECT_EQ(keyWords(steps[i]), expected) << i;
        if (i == length)
            break;
        expected.push_back(key("q" + std::to_string(i)).word());
        EXPECT_EQ(keyWords(branches[i]), expected) << i;
        EXPECT_EQ(branches[i]->propertyAt(i).attributes, readOnly);
        EXPECT_EQ(branches[i]->findProperty(numbered(i)).index, ObjectStructure::notFound);
        // The branches grow chains of their own.
        ObjectStructure* further = branches[i]->addProperty(key("r"), plain);
        EXPECT_EQ(further->findProperty(key("r")).index, i + 1);
        EXPECT_EQ(branches[i]->findProperty(key("r")).index, ObjectStructure::notFound);
    }
    EXPECT_EQ(steps[length]->addProperty(numbered(length), plain)->findProperty(numbered(length)).index, length);
}

TEST_F(ObjectStructureTest, PrivateSuccessorTakesOverStorageUnlessCached)
{
    ObjectStructure* first = chain(2)->convertToNonTransitionStructure();
    ObjectStructure* second = first->addProperty(key("a"), plain);
    // The predecessor handed its list over.
    EXPECT_EQ(static_cast<ObjectStructureWithoutTransition*>(first)->entryList(), nullptr);
    EXPECT_EQ(second->propertyCount(), 3u);

    second->markReferencedByInlineCache();
    ObjectStructure* third = second->addProperty(key("b"), plain);
    EXPECT_EQ(second->propertyCount(), 3u);
    EXPECT_EQ(second->findProperty(key("a")).index, 2u);
    EXPECT_EQ(third->propertyCount(), 4u);
}

TEST_F(ObjectStructureTest, StructuresMadeForACacheAreCopiedOnWrite)
{
    // A private structure built from a literal's entry list may be handed to
    // several objects; a change through one of them must not empty the others'.
    for (size_t count : { size_t(3), ObjectStructure::maximumTransitionPropertyCount + 4 }) {
        StructureEntryVector entries;
        for (size_t i = 0; i < count; i++)
            entries.push_back({ numbered(i), plain });
        ObjectStructure* shared = ObjectStructure::create(entries, false);
        EXPECT_EQ(shared->isMapStructure(), count > ObjectStructure::maximumTransitionPropertyCount);
        ObjectStructure* grown = shared->addProperty(key("extra"), plain);
        ObjectStructure* shrunk = shared->removeProperty(0);
        ObjectStructure* changed = shared->replacePropertyAttributes(1, readOnly);
        EXPECT_EQ(shared->propertyCount(), count);
        EXPECT_EQ(shared->findProperty(numbered(0)).index, 0u);
        EXPECT_EQ(shared->propertyAt(1).attributes, plain);
        EXPECT_EQ(grown->propertyCount(), count + 1);
        EXPECT_EQ(shrunk->propertyCount(), count - 1);
        EXPECT_EQ(changed->propertyAt(1).attributes, readOnly);
        // The successors are ordinary private structures again.
        ObjectStructure* next = grown->addProperty(key("more"), plain);
        EXPECT_EQ(next->propertyCount(), count + 2);
    }

    StructureEntryVector entries { { key("a"), plain }, { key("b"), plain } };
    ObjectStructure* sharable = ObjectStructure::create(entries, true);
    EXPECT_TRUE(sharable->isTransitionStructure());
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(sharable->findProperty(key("b")).index, 1u);
}

TEST_F(ObjectStructureTest, FlagsFollowTheEntries)
{
    static NativeAccessorPropertyData enumerableAccessor = { NativeAccessorPropertyData::enumerable, nullptr, nullptr };
    ObjectStructure* structure = root()->addProperty(key("hidden"), StructureAttributes(StructureAttributes::isInline));
    EXPECT_FALSE(structure->hasEnumerableProperty());
    structure = structure->addProperty(key("native"), StructureAttributes(&enumerableAccessor));
    EXPECT_TRUE(structure->hasEnumerableProperty());
    EXPECT_FALSE(structure->hasNonAtomicKey());
    structure = structure->addProperty(StructureKey(String::fromASCII("loose", 5)), plain);
    EXPECT_TRUE(structure->hasNonAtomicKey());
    structure = structure->addProperty(key("5"), plain);
    EXPECT_TRUE(structure->hasIndexLikeKey());
    structure = structure->removeProperty(3);
    EXPECT_FALSE(structure->hasIndexLikeKey());
    EXPECT_TRUE(structure->hasNonAtomicKey());
}

// A symbol key sends no lookup of an atom down the text-comparing search:
// atoms beside symbols are found by their word, in shared chains and in
// private lists (a DOM prototype with its @@toStringTag), and only a
// non-interned string key makes the structure compare texts.
TEST_F(ObjectStructureTest, SymbolKeysLeaveAtomsFoundByTheirWord)
{
    Symbol* tag = Symbol::create(String::fromASCII("tag", 3));
    ObjectStructure* shared = chain(3)->addProperty(StructureKey(tag), plain)->addProperty(key("after"), plain);
    ObjectStructure* list = shared->convertToNonTransitionStructure();
    for (ObjectStructure* structure : { shared, list }) {
        EXPECT_TRUE(structure->hasSymbolKey());
        EXPECT_FALSE(structure->hasNonAtomicKey());
        EXPECT_EQ(structure->findProperty(key("p1")).index, 1u);
        EXPECT_EQ(structure->findProperty(key("after")).index, 4u);
        EXPECT_EQ(structure->findProperty(StructureKey(tag)).index, 3u);
        EXPECT_FALSE(structure->findProperty(key("tag")).found());
        EXPECT_FALSE(structure->findProperty(StructureKey(Symbol::create(String::fromASCII("tag", 3)))).found());
        // A plain string of an atom's text still finds it.
        EXPECT_EQ(structure->findProperty(StructureKey(String::fromASCII("after", 5))).index, 4u);
    }
    // Removing the symbol keeps the flags of what stays.
    ObjectStructure* withoutSymbol = shared->removeProperty(3);
    EXPECT_FALSE(withoutSymbol->hasSymbolKey());
    EXPECT_FALSE(withoutSymbol->hasNonAtomicKey());
    EXPECT_EQ(withoutSymbol->findProperty(key("after")).index, 3u);
    // A non-interned key beside the symbol: texts are compared again.
    ObjectStructure* loose = list->addProperty(StructureKey(String::fromASCII("loose", 5)), plain);
    EXPECT_TRUE(loose->hasNonAtomicKey());
    EXPECT_EQ(loose->findProperty(key("loose")).index, 5u);
    EXPECT_EQ(loose->findProperty(key("p2")).index, 2u);
}

namespace {

template <int N>
Value recordGetter(ExecutionState&, Object*, const Value&, const StoredValue&)
{
    return Value(N);
}

template <int N>
bool recordSetter(ExecutionState&, Object*, const Value&, StoredValue&, const Value&)
{
    return N != 0;
}

template <int... N>
std::vector<NativeAccessorGetter> recordGetters(std::integer_sequence<int, N...>)
{
    return { &recordGetter<N>... };
}

} // namespace

// Equal fields give the one record, whatever was made between; any field
// that differs gives another. More records than one block holds are made in
// an order that is not the sorted one, and each is found again.
TEST(NativeAccessorRecords, EqualFieldsShareOneRecord)
{
    constexpr uint32_t plain = NativeAccessorPropertyData::writable;
    constexpr uint32_t other = NativeAccessorPropertyData::writable | NativeAccessorPropertyData::configurable;
    std::vector<NativeAccessorGetter> getters = recordGetters(std::make_integer_sequence<int, 150>());
    std::vector<NativeAccessorPropertyData*> made;
    for (size_t i = 0; i < getters.size(); i++) {
        size_t shuffled = (i * 67) % getters.size();
        NativeAccessorPropertyData* record = NativeAccessorPropertyData::create(plain, getters[shuffled], recordSetter<0>);
        EXPECT_EQ(record->attributes, plain);
        EXPECT_EQ(record->getter, getters[shuffled]);
        EXPECT_EQ(record->setter, &recordSetter<0>);
        made.push_back(record);
    }
    for (size_t i = 0; i < getters.size(); i++) {
        size_t shuffled = (i * 67) % getters.size();
        EXPECT_EQ(NativeAccessorPropertyData::create(plain, getters[shuffled], recordSetter<0>), made[i]);
    }
    std::vector<NativeAccessorPropertyData*> distinct(made);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());

    NativeAccessorPropertyData* base = NativeAccessorPropertyData::create(plain, getters[0], recordSetter<0>);
    struct Variant {
        uint32_t attributes;
        NativeAccessorGetter getter;
        NativeAccessorSetter setter;
    };
    const Variant variants[] = {
        { other, getters[0], recordSetter<0> },
        { plain, getters[1], recordSetter<0> },
        { plain, getters[0], recordSetter<1> },
        { plain, getters[0], nullptr },
    };
    for (const Variant& variant : variants) {
        NativeAccessorPropertyData* record = NativeAccessorPropertyData::create(variant.attributes, variant.getter, variant.setter);
        EXPECT_NE(record, base);
        EXPECT_EQ(record, NativeAccessorPropertyData::create(variant.attributes, variant.getter, variant.setter));
        EXPECT_EQ(record->attributes, variant.attributes);
        EXPECT_EQ(record->getter, variant.getter);
        EXPECT_EQ(record->setter, variant.setter);
    }
}
