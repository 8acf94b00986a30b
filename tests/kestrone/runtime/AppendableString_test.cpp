#include "RuntimeTestSupport.h"

#include "runtime/AppendableString.h"
#include "runtime/RopeString.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"

#include <gc.h>
#include <string>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;
using KestroneTest::scrubStack;

bool isAppendable(String* string)
{
    return dynamic_cast<AppendableString*>(string) != nullptr;
}

bool isRope(String* string)
{
    return dynamic_cast<RopeString*>(string) != nullptr;
}

String* append(String* left, String* right)
{
    return RopeString::createRopeString(left, right);
}

// `text += piece` from the empty string, every step kept: the chain starts
// at the second append after the short flat results, and every string keeps
// its own text while later appends (through several buffer growths) write
// past it.
TEST_F(RuntimeTest, EveryStringOfAnAppendChainKeepsItsText)
{
    const std::vector<std::string> pieces = { "a", "bc", "def", std::string(16, 'g'), std::string(200, 'h') };
    for (const std::string& piece : pieces) {
        String* pieceString = ascii(piece);
        // Collected memory: the collector sees the strings kept there.
        constexpr size_t stepCount = 600;
        String** steps = static_cast<String**>(GC_MALLOC(stepCount * sizeof(String*)));
        String* text = String::emptyString();
        for (size_t i = 0; i < stepCount; i++) {
            text = append(text, pieceString);
            steps[i] = text;
        }
        std::string expected;
        bool chainStarted = false;
        for (size_t i = 0; i < stepCount; i++) {
            expected += piece;
            ASSERT_EQ(steps[i]->toUTF8StdString(), expected) << piece.size() << " at " << i;
            chainStarted = chainStarted || isAppendable(steps[i]);
        }
        // A chain starts only from short pieces; longer ones stay ropes.
        EXPECT_EQ(chainStarted, piece.size() <= AppendableString::longestStartingPiece) << piece.size();
        if (chainStarted) {
            EXPECT_TRUE(isAppendable(steps[stepCount - 1])) << piece.size();
        }
    }
}

// Appends to a string that is not the newest of its chain (a second append
// to the same string) leave the chain alone: the result is a rope, and the
// newest string and the older one read as before; appending to the newest
// goes on in place.
TEST_F(RuntimeTest, AnAppendToAnOlderStringOfTheChainMakesARope)
{
    String* text = ascii(std::string(70, 'x'));
    String* dot = ascii(".");
    text = append(append(text, dot), dot);
    ASSERT_TRUE(isAppendable(text));
    String* older = text;
    String* newest = append(older, ascii("N"));
    ASSERT_TRUE(isAppendable(newest));
    EXPECT_EQ(newest->bufferWord(), older->bufferWord());

    String* branch = append(older, ascii("B"));
    EXPECT_TRUE(isRope(branch));
    // The rope of the branch starts a chain of its own at its next append.
    String* branchChain = append(branch, ascii("C"));
    EXPECT_TRUE(isAppendable(branchChain));
    EXPECT_NE(branchChain->bufferWord(), older->bufferWord());
    String* next = append(newest, ascii("M"));
    EXPECT_TRUE(isAppendable(next));
    EXPECT_EQ(next->bufferWord(), older->bufferWord());

    std::string base = std::string(70, 'x') + "..";
    EXPECT_EQ(older->toUTF8StdString(), base);
    EXPECT_EQ(newest->toUTF8StdString(), base + "N");
    EXPECT_EQ(branch->toUTF8StdString(), base + "B");
    EXPECT_EQ(next->toUTF8StdString(), base + "NM");
    EXPECT_EQ(branchChain->toUTF8StdString(), base + "BC");
    EXPECT_EQ(next->toUTF8StdString(), base + "NM");
}

// Pieces are copied from whatever holds them, and only pairs that look like
// an append loop start a chain.
TEST_F(RuntimeTest, AppendChainsStartOnlyFromShortPiecesAfterAFlatText)
{
    String* source = ascii("0123456789abcdefghijklmnopqrstuvwxyz");
    String* flattened = append(ascii(std::string(30, 'f')), ascii(std::string(40, 'F')));
    ASSERT_TRUE(isRope(flattened));
    static_cast<RopeString*>(flattened)->flatten();
    // A rope under the rope of the first append: its text would be copied
    // from more than two pieces.
    String* unflattened = append(ascii(std::string(40, 'r')), ascii(std::string(40, 'R')));
    struct Case {
        const char* name;
        String* start;
        String* first;
        String* second;
        bool appendable;
    } cases[] = {
        { "view pieces", ascii(std::string(64, 's')), StringView::create(source, 3, 9), StringView::create(source, 20, 36), true },
        { "inline pieces", ascii(std::string(100, 's')), ascii("x"), ascii("yz"), true },
        { "fixed-length piece", ascii(std::string(64, 's')), ascii("0.85731245907"), ascii("q"), true },
        { "start too long", ascii(std::string(AppendableString::longestStart, 's')), ascii("x"), ascii("y"), false },
        { "first piece too long", ascii(std::string(64, 's')), ascii(std::string(17, 'p')), ascii("y"), false },
        { "second piece too long", ascii(std::string(64, 's')), ascii("x"), ascii(std::string(17, 'p')), false },
        { "flattened rope pieces", flattened, ascii("x"), ascii("y"), true },
        { "rope start", unflattened, ascii("x"), ascii("y"), false },
        { "wide text", utf16(u"\u0100" + std::u16string(70, u's')), ascii("x"), ascii("y"), false },
    };
    for (const Case& c : cases) {
        String* joined = append(append(c.start, c.first), c.second);
        std::u16string expected = units(c.start) + units(c.first) + units(c.second);
        EXPECT_EQ(isAppendable(joined), c.appendable) << c.name;
        EXPECT_EQ(units(joined), expected) << c.name;
        String* longer = append(joined, ascii("!"));
        EXPECT_EQ(units(longer), expected + u"!") << c.name;
        EXPECT_EQ(units(joined), expected) << c.name;
    }
}

// Strings of a chain built and dropped in a frame of their own, every tenth
// kept in a collected array: only the kept headers hold the chain's buffers.
__attribute__((noinline)) String** makeChainKeepingEveryTenth(size_t steps)
{
    String** kept = static_cast<String**>(GC_MALLOC((steps / 10) * sizeof(String*)));
    String* text = String::emptyString();
    for (size_t i = 0; i < steps; i++) {
        char unit = static_cast<char>('a' + i % 26);
        text = RopeString::createRopeString(text, String::fromASCII(&unit, 1));
        if (i % 10 == 9)
            kept[i / 10] = text;
    }
    return kept;
}

TEST_F(RuntimeTest, TheStringsOfAChainKeepTheirBufferThroughCollections)
{
    constexpr size_t steps = 3000;
    String** kept = makeChainKeepingEveryTenth(steps);
    scrubStack();
    for (int round = 0; round < 3; round++) {
        for (int churn = 0; churn < 4000; churn++)
            String::fromASCII(std::string(100, 'c').data(), 100);
        GC_gcollect();
    }
    std::string expected;
    for (size_t i = 0; i < steps; i++) {
        expected += static_cast<char>('a' + i % 26);
        if (i % 10 == 9) {
            ASSERT_EQ(kept[i / 10]->length(), i + 1);
            ASSERT_EQ(kept[i / 10]->toUTF8StdString(), expected) << i;
        }
    }
    EXPECT_TRUE(isAppendable(kept[steps / 10 - 1]));
}

} // namespace
