// Values reachable only through engine structures must survive collections
// while the heap is churned, so freed blocks get reused.
#include "ObjectTestSupport.h"

#include "kestrone/Heap.h"
#include "runtime/AtomicString.h"
#include "runtime/OrderedHashTable.h"
#include "runtime/RopeString.h"
#include "runtime/StringKinds.h"
#include "runtime/StringOperations.h"
#include "runtime/StringView.h"
#include "runtime/Symbol.h"

#include <gc.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::ObjectTest;

void collectAndChurn()
{
    for (int round = 0; round < 3; round++) {
        GC_gcollect();
        for (int i = 0; i < 20000; i++) {
            void* block = GC_MALLOC(16 + (i % 6) * 16);
            memset(block, 0xA5, 16);
            void* atomic = GC_MALLOC_ATOMIC(16 + (i % 6) * 16);
            memset(atomic, 0x5A, 16);
        }
    }
    GC_gcollect();
}

// Builds the strings in a frame of its own, so that no stale copy on the
// caller's stack keeps their parts alive.
__attribute__((noinline)) void fillObject(ExecutionState& state, Object* object, ObjectTest& test)
{
    (void)test;
    for (int i = 0; i < 40; i++) {
        std::string key = "key" + std::to_string(i);
        ObjectPropertyName name(AtomicString(state, key.data(), key.size()));
        std::u16string wide = u"\u4E2D" + std::u16string(30, static_cast<char16_t>(u'a' + i % 26));
        String* left = String::createUTF16(wide.data(), wide.size());
        String* right = String::fromASCII(std::string(30, 'z').data(), 30);
        String* rope = RopeString::createRopeString(left, right);
        String* view = StringView::create(String::fromASCII(std::string(40, 'v').data(), 40), 5, 35);
        Value value = i % 3 == 0 ? Value(rope) : i % 3 == 1 ? Value(view) : Value(0.5 + i);
        object->defineOwnProperty(state, name, ObjectPropertyDescriptor(value, ObjectPropertyDescriptor::AllPresent));
    }
}

TEST_F(ObjectTest, PropertyValuesSurviveCollections)
{
    Object* object = new Object(state);
    fillObject(state, object, *this);
    collectAndChurn();
    for (int i = 0; i < 40; i++) {
        Value value = get(object, "key" + std::to_string(i));
        if (i % 3 == 0) {
            ASSERT_TRUE(value.isString()) << i;
            std::u16string expected = u"\u4E2D" + std::u16string(30, static_cast<char16_t>(u'a' + i % 26))
                + std::u16string(30, u'z');
            EXPECT_EQ(units(value.asString()), expected) << i;
        } else if (i % 3 == 1) {
            ASSERT_TRUE(value.isString()) << i;
            EXPECT_EQ(value.asString()->toUTF8StdString(), std::string(30, 'v')) << i;
        } else {
            ASSERT_TRUE(value.isNumber()) << i;
            EXPECT_EQ(value.asNumber(), 0.5 + i) << i;
        }
    }
}

__attribute__((noinline)) Symbol* registerSymbols(VMInstance* vm)
{
    Symbol* last = nullptr;
    for (int i = 0; i < 30; i++) {
        std::string key = "registered" + std::to_string(i);
        last = Symbol::fromGlobalSymbolRegistry(vm, String::fromASCII(key.data(), key.size()));
    }
    return last;
}

TEST_F(ObjectTest, RegisteredSymbolsAndNumberTextsSurviveCollections)
{
    registerSymbols(vm);
    String* text = Value(1.25).toString(state);
    (void)text;
    collectAndChurn();
    for (int i = 0; i < 30; i++) {
        std::string key = "registered" + std::to_string(i);
        Symbol* symbol = Symbol::fromGlobalSymbolRegistry(vm, String::fromASCII(key.data(), key.size()));
        Value found = Symbol::keyFor(vm, symbol);
        ASSERT_TRUE(found.isString()) << i;
        EXPECT_EQ(found.asString()->toUTF8StdString(), key);
    }
    EXPECT_EQ(Value(1.25).toString(state)->toUTF8StdString(), "1.25");
}

__attribute__((noinline)) void fillUnusualKeys(ExecutionState& state, Object* object)
{
    for (int i = 0; i < 40; i++) {
        std::string digits = std::to_string(1000000000000000000ull + i) + "5";
        String* key = String::fromASCII(digits.data(), digits.size());
        object->defineOwnProperty(state, ObjectPropertyName(state, Value(key)),
            ObjectPropertyDescriptor(Value(i), ObjectPropertyDescriptor::AllPresent));
        std::string description = "sym" + std::to_string(i);
        Symbol* symbol = Symbol::create(String::fromASCII(description.data(), description.size()));
        object->defineOwnProperty(state, ObjectPropertyName(symbol),
            ObjectPropertyDescriptor(Value(i + 100), ObjectPropertyDescriptor::AllPresent));
    }
}

TEST_F(ObjectTest, LongNumericAndSymbolKeysSurviveCollections)
{
    Object* object = new Object(state);
    fillUnusualKeys(state, object);
    collectAndChurn();
    std::vector<std::string> keys = ownKeys(object);
    ASSERT_EQ(keys.size(), 80u);
    for (int i = 0; i < 40; i++) {
        EXPECT_EQ(keys[i], std::to_string(1000000000000000000ull + i) + "5");
        EXPECT_EQ(keys[40 + i], "@sym" + std::to_string(i));
        EXPECT_EQ(get(object, keys[i]), Value(i));
    }
}

__attribute__((noinline)) Value throwInSandBox(Context& context)
{
    SandBox sandBox(&context);
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void*, void*) -> Value {
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "deep failure");
        },
        nullptr);
    return result.error;
}

TEST_F(ObjectTest, ThrownErrorsKeepTheirMessageAcrossCollections)
{
    Value error = throwInSandBox(context);
    collectAndChurn();
    KestroneTest::ThrownError thrown = describeThrown(error);
    EXPECT_EQ(thrown.code, ErrorCode::RangeError);
    EXPECT_EQ(thrown.message, "deep failure");
}

// Captures made in a frame of their own: once it returns, the vector's
// buffer is all that holds them. Wide ones, which the builder inspects.
__attribute__((noinline)) GCStringVector makeCaptures()
{
    GCStringVector captures;
    for (int i = 0; i < 9; i++) {
        std::u16string wide(24, static_cast<char16_t>(0x4E00 + i));
        captures.push_back(String::createUTF16(wide.data(), wide.size()));
    }
    return captures;
}

TEST_F(ObjectTest, SubstitutionCapturesSurviveCollections)
{
    GCStringVector captures = makeCaptures();
    // Far more pieces than the builder keeps inline, so building each result
    // allocates while the captures are in use.
    std::string replacement;
    std::u16string expected;
    for (int repeat = 0; repeat < 40; repeat++) {
        for (int i = 0; i < 9; i++) {
            replacement += "$" + std::to_string(i + 1) + "-";
            expected += std::u16string(24, static_cast<char16_t>(0x4E00 + i)) + u"-";
        }
    }
    String* subject = ascii("<x>");
    String* matched = ascii("x");
    String* pattern = ascii(replacement);
    Value noGroups(Value::Undefined);
    GC_word collectionsBefore = GC_get_gc_no();
    for (int round = 0; round < 30; round++) {
        String* result = getSubstitution(state, matched, subject, 1, captures, noGroups, pattern);
        ASSERT_EQ(units(result), expected) << "round " << round;
        collectAndChurn();
    }
    EXPECT_GT(GC_get_gc_no(), collectionsBefore);
}

// Fills a Map's table of 120000 keys (past two large pages), one value in a
// thousand a string that only the table holds.
__attribute__((noinline)) OrderedHashTable* filledTable(ExecutionState& state)
{
    auto* table = new (GC_MALLOC(sizeof(OrderedHashTable))) OrderedHashTable;
    for (int32_t key = 0; key < 120000; key++) {
        std::string text = "value " + std::to_string(key);
        table->set(state, Value(key), key % 1000 ? Value(key) : Value(String::fromASCII(text.data(), text.size())));
    }
    return table;
}

TEST_F(ObjectTest, LargeMapTableValuesSurviveCollections)
{
    OrderedHashTable* table = filledTable(state);
    collectAndChurn();
    size_t wrong = 0;
    for (int32_t key = 0; key < 120000; key += 1000) {
        OrderedHashTable::Entry* entry = table->find(state, Value(key));
        wrong += !entry || !entry->value.isString()
            || entry->value.asString()->toUTF8StdString() != "value " + std::to_string(key);
    }
    EXPECT_EQ(wrong, 0u);
}

// One round of the test below: a prototype and a structure of their own,
// reachable only through the object made with them, which the caller keeps.
__attribute__((noinline)) Object* makeObjectWithOwnPrototype(ExecutionState& state, int round)
{
    Object* prototype = new Object(state);
    std::string tag = "prototype " + std::to_string(round);
    prototype->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "tag", 3)),
        ObjectPropertyDescriptor(Value(String::fromASCII(tag.data(), tag.size())), ObjectPropertyDescriptor::AllPresent));
    Object* object = new Object(state, prototype);
    object->convertToNonTransitionStructure(state);
    return object;
}

__attribute__((noinline)) void churn()
{
    for (int i = 0; i < 20000; i++) {
        void* block = GC_MALLOC(16 + (i % 6) * 16);
        memset(block, 0xA5, 16 + (i % 6) * 16);
    }
}

// Every collection marks an object's prototype and structure again, also
// when an earlier collection marked other blocks at the same addresses: each
// round's prototype and object take the places of the previous round's,
// freed by the collection between them.
TEST_F(ObjectTest, PrototypesReachableOnlyThroughTheirObjectSurviveEveryCollection)
{
    for (int round = 0; round < 200; round++) {
        Object* object = makeObjectWithOwnPrototype(state, round);
        GC_gcollect();
        churn();
        GC_gcollect();
        churn();
        Value tag = get(object, "tag");
        ASSERT_TRUE(tag.isString()) << round;
        ASSERT_EQ(tag.asString()->toUTF8StdString(), "prototype " + std::to_string(round));
        object = nullptr;
        GC_gcollect();
    }
}

// Thousands of objects, each with a structure and a prototype of its own,
// marked in one phase: more structure and prototype words than the marker's
// table of words already passed on holds, so entries collide and replace one
// another, and each object's own words are still marked, in every round.
TEST_F(ObjectTest, ThousandsOfOwnPrototypesAndStructuresSurviveCollections)
{
    constexpr int count = 5000;
    auto** kept = static_cast<Object**>(GC_MALLOC(count * sizeof(Object*)));
    ASSERT_TRUE(kept);
    for (int i = 0; i < count; i++)
        kept[i] = makeObjectWithOwnPrototype(state, i);
    for (int round = 0; round < 3; round++) {
        collectAndChurn();
        int wrong = 0;
        for (int i = 0; i < count; i++) {
            Value tag = get(kept[i], "tag");
            wrong += !tag.isString() || tag.asString()->toUTF8StdString() != "prototype " + std::to_string(i);
        }
        ASSERT_EQ(wrong, 0) << round;
    }
}

__attribute__((noinline)) Object* makeObjectWithInlineValues(ExecutionState& state, int count, size_t capacity = 2)
{
    Object* object = Object::createWithInlineValues(state, state.context()->objectPrototype(state), capacity);
    for (int i = 0; i < count; i++) {
        std::string text = "value " + std::to_string(i) + std::string(40, 'x');
        std::string key = "key" + std::to_string(i);
        object->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, key.data(), key.size())),
            ObjectPropertyDescriptor(Value(String::fromASCII(text.data(), text.size())), ObjectPropertyDescriptor::AllPresent));
    }
    return object;
}

// An object's values inside its own block and in a values array of their own
// (once they outgrow the block) keep what they refer to alive.
TEST_F(ObjectTest, InlineAndMovedValuesSurviveCollections)
{
    for (int count : { 2, 7 }) {
        Object* object = makeObjectWithInlineValues(state, count);
        collectAndChurn();
        for (int i = 0; i < count; i++) {
            Value value = get(object, "key" + std::to_string(i));
            ASSERT_TRUE(value.isString()) << count << " " << i;
            EXPECT_EQ(value.asString()->toUTF8StdString(), "value " + std::to_string(i) + std::string(40, 'x'));
        }
    }
}

// Objects of several sizes made in turn sit in blocks of their sizes, and
// the marking meets them in turn: each keeps what its last value refers to.
TEST_F(ObjectTest, ObjectsOfSeveralSizesMarkedInTurnKeepTheirLastValues)
{
    constexpr size_t count = 1200;
    const size_t capacities[] = { 2, 4, 7, 12, 20 };
    auto** kept = static_cast<Object**>(GC_MALLOC(count * sizeof(Object*)));
    ASSERT_TRUE(kept);
    for (size_t i = 0; i < count; i++) {
        size_t capacity = capacities[i % 5];
        kept[i] = makeObjectWithInlineValues(state, static_cast<int>(capacity), capacity);
    }
    collectAndChurn();
    for (size_t i = 0; i < count; i++) {
        int last = static_cast<int>(capacities[i % 5]) - 1;
        Value value = get(kept[i], "key" + std::to_string(last));
        ASSERT_TRUE(value.isString()) << i;
        ASSERT_EQ(value.asString()->toUTF8StdString(), "value " + std::to_string(last) + std::string(40, 'x')) << i;
    }
}

constexpr size_t sharedValueCount = 200;

std::string sharedText(int round, size_t value) { return "shared " + std::to_string(round) + " " + std::to_string(value) + std::string(20, 's'); }

// Object i holds "shared" = value i % sharedValueCount of the round (or, with
// round -1, a number in its place).
__attribute__((noinline)) void shareValues(ExecutionState& state, Object** objects, size_t count, int round)
{
    Value values[sharedValueCount];
    for (size_t k = 0; k < sharedValueCount; k++) {
        std::string text = sharedText(round, k);
        values[k] = round < 0 ? Value(static_cast<int32_t>(k)) : Value(String::fromASCII(text.data(), text.size()));
    }
    for (size_t i = 0; i < count; i++) {
        objects[i]->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "shared", 6)),
            ObjectPropertyDescriptor(values[i % sharedValueCount], ObjectPropertyDescriptor::AllPresent));
    }
}

// Values that many objects hold are passed on once per marking phase: every
// collection marks the values the objects hold then, also those made in the
// blocks of values that the collection before freed, and the objects' own
// values beside them.
TEST_F(ObjectTest, ValuesSharedByManyObjectsSurviveEveryCollection)
{
    constexpr size_t count = 3000;
    auto** objects = static_cast<Object**>(GC_MALLOC(count * sizeof(Object*)));
    ASSERT_TRUE(objects);
    for (size_t i = 0; i < count; i++)
        objects[i] = makeObjectWithInlineValues(state, 1, 2 + i % 3);
    for (int round = 0; round < 8; round++) {
        shareValues(state, objects, count, round);
        collectAndChurn();
        size_t wrong = 0;
        for (size_t i = 0; i < count; i++) {
            Value value = get(objects[i], "shared");
            wrong += !value.isString() || value.asString()->toUTF8StdString() != sharedText(round, i % sharedValueCount);
            Value own = get(objects[i], "key0");
            wrong += !own.isString() || own.asString()->toUTF8StdString() != "value 0" + std::string(40, 'x');
        }
        ASSERT_EQ(wrong, 0u) << round;
        // The round's values become garbage, for the next round's to take
        // their blocks.
        shareValues(state, objects, count, -1);
        GC_gcollect();
    }
}

// Objects are handed out from allocation lists a collector block's worth at a
// time; a collection between two allocations must keep the rest of a list
// out of the collector's own free lists, or a block would be handed out
// twice.
TEST_F(ObjectTest, ObjectBlocksAreHandedOutOnceAcrossCollections)
{
    constexpr size_t count = 2000;
    auto** kept = static_cast<Object**>(GC_MALLOC(count * sizeof(Object*)));
    ASSERT_TRUE(kept);
    for (size_t i = 0; i < count; i++) {
        kept[i] = new Object(state);
        if (i % 50 == 0)
            GC_gcollect();
    }
    std::unordered_set<uintptr_t> seen;
    for (size_t i = 0; i < count; i++)
        ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(kept[i])).second) << i;
    for (size_t i = 0; i < count; i++)
        ASSERT_EQ(kept[i]->rawPrototype(), state.context()->objectPrototype(state)) << i;
}

// A tree of objects whose every node keeps its children in its own block:
// node n (numbered in pre-order) holds "tag" = n and "c0".."c{fanout-1}",
// a leaf holds a string "leaf n" instead of children.
__attribute__((noinline)) Object* makeObjectTree(ExecutionState& state, int fanout, int depth, int& next)
{
    Object* node = Object::createWithInlineValues(state, state.context()->objectPrototype(state), fanout + 1);
    int tag = next++;
    node->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "tag", 3)),
        ObjectPropertyDescriptor(Value(tag), ObjectPropertyDescriptor::AllPresent));
    if (!depth) {
        std::string text = "leaf " + std::to_string(tag);
        node->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "leaf", 4)),
            ObjectPropertyDescriptor(Value(String::fromASCII(text.data(), text.size())), ObjectPropertyDescriptor::AllPresent));
        return node;
    }
    for (int i = 0; i < fanout; i++) {
        std::string key = "c" + std::to_string(i);
        Object* child = makeObjectTree(state, fanout, depth - 1, next);
        node->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, key.data(), key.size())),
            ObjectPropertyDescriptor(Value(child), ObjectPropertyDescriptor::AllPresent));
    }
    return node;
}

// Objects of the sizes of the trees' nodes, so that a node the collector
// took for garbage is handed out again and overwritten.
__attribute__((noinline)) void churnObjects(ExecutionState& state)
{
    for (int i = 0; i < 30000; i++) {
        Object* object = Object::createWithInlineValues(state, state.context()->objectPrototype(state), 2 + i % 12);
        object->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "tag", 3)),
            ObjectPropertyDescriptor(Value(-1), ObjectPropertyDescriptor::AllPresent));
    }
}

// Child i of the parent made below: the blocks of four children made with
// {shared structure, prototype of its own}, {shared structure, prototype of
// its own}, {structure of its own, prototype shared with the next},
// {structure of its own, that prototype}. Each prototype holds "ptag" =
// "prototype i" of the first child made with it, each child "tag" = i.
__attribute__((noinline)) Object* makeSiblingsOfMixedShapes(ExecutionState& state, int count)
{
    Object* parent = Object::createWithInlineValues(state, state.context()->objectPrototype(state), static_cast<size_t>(count));
    Object* prototype = nullptr;
    for (int i = 0; i < count; i++) {
        if (i % 4 != 3) {
            prototype = new Object(state);
            std::string text = "prototype " + std::to_string(i);
            prototype->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "ptag", 4)),
                ObjectPropertyDescriptor(Value(String::fromASCII(text.data(), text.size())), ObjectPropertyDescriptor::AllPresent));
        }
        Object* child = new Object(state, prototype);
        child->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "tag", 3)),
            ObjectPropertyDescriptor(Value(i), ObjectPropertyDescriptor::AllPresent));
        if (i % 4 >= 2)
            child->convertToNonTransitionStructure(state);
        std::string key = "c" + std::to_string(i);
        parent->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, key.data(), key.size())),
            ObjectPropertyDescriptor(Value(child), ObjectPropertyDescriptor::AllPresent));
    }
    return parent;
}

// Objects with structures of their own, holding another key, so that a
// structure the collector took for garbage is handed out again and holds
// that key instead.
__attribute__((noinline)) void churnOwnStructures(ExecutionState& state)
{
    for (int i = 0; i < 3000; i++) {
        Object* object = new Object(state);
        object->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "other", 5)),
            ObjectPropertyDescriptor(Value(i), ObjectPropertyDescriptor::AllPresent));
        object->convertToNonTransitionStructure(state);
    }
}

// Siblings are marked one after another: one that shares its structure with
// the sibling before but not its prototype, or its prototype but not its
// structure, keeps its own, reachable through it alone.
TEST_F(ObjectTest, SiblingsSharingOnlyTheirStructureOrOnlyTheirPrototypeKeepBoth)
{
    constexpr int count = 12;
    Object* parent = makeSiblingsOfMixedShapes(state, count);
    for (int round = 0; round < 2; round++) {
        collectAndChurn();
        churnObjects(state);
        churnOwnStructures(state);
    }
    for (int i = 0; i < count; i++) {
        Value child = get(parent, "c" + std::to_string(i));
        ASSERT_TRUE(child.isObject()) << i;
        Object* object = static_cast<Object*>(child.asPointerValue());
        Value tag = get(object, "tag");
        EXPECT_TRUE(tag.isInt32() && tag.asInt32() == i) << i;
        Value prototypeTag = get(object, "ptag");
        int first = i % 4 == 3 ? i - 1 : i;
        EXPECT_TRUE(prototypeTag.isString() && prototypeTag.asString()->toUTF8StdString() == "prototype " + std::to_string(first)) << i;
    }
}

// Marking follows objects held by objects through a queue of its own and
// the collector's stack: wide, deep and long-chained graphs reachable only
// through their root keep every node, in the order and with the values made.
TEST_F(ObjectTest, TreesAndChainsOfObjectsSurviveCollections)
{
    struct Shape {
        int fanout;
        int depth;
    };
    for (Shape shape : { Shape { 2, 12 }, Shape { 12, 3 }, Shape { 1, 3000 } }) {
        int count = 0;
        Object* root = makeObjectTree(state, shape.fanout, shape.depth, count);
        for (int round = 0; round < 2; round++) {
            collectAndChurn();
            churnObjects(state);
        }
        int next = 0;
        size_t wrong = 0;
        std::vector<std::pair<Object*, int>> pending { { root, shape.depth } };
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            Value tag = get(node, "tag");
            int expected = next++;
            if (!tag.isInt32() || tag.asInt32() != expected) {
                wrong++;
                continue;
            }
            if (!depth) {
                Value leaf = get(node, "leaf");
                wrong += !leaf.isString() || leaf.asString()->toUTF8StdString() != "leaf " + std::to_string(expected);
                continue;
            }
            for (int i = shape.fanout - 1; i >= 0; i--) {
                Value child = get(node, "c" + std::to_string(i));
                if (!child.isObject()) {
                    wrong++;
                    continue;
                }
                pending.push_back({ static_cast<Object*>(child.asPointerValue()), depth - 1 });
            }
        }
        EXPECT_EQ(wrong, 0u) << shape.fanout << " " << shape.depth;
        EXPECT_EQ(next, count) << shape.fanout << " " << shape.depth;
    }
}

} // namespace
