#include "core/html/parser/HTMLParseHeapScope.h"
#include "core/util/SegmentedTextInput.h"
#include "kestrone/Heap.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Quendril;

namespace {

// Allocates about bytes in 64-byte cells chained into one list, all live
// until the function returns, the way a parse grows its tree.
size_t allocateLiveChain(size_t bytes)
{
    void** head = nullptr;
    size_t cells = 0;
    for (size_t allocated = 0; allocated < bytes; allocated += 64, ++cells) {
        auto** cell = static_cast<void**>(GC_malloc(64));
        cell[0] = head;
        head = cell;
    }
    size_t reached = 0;
    for (void** cell = head; cell; cell = static_cast<void**>(cell[0]))
        ++reached;
    return reached == cells ? reached : 0;
}

// A long text's parse gets the heap it needs before it starts: while it
// allocates up to most of bytesPerInputByte per input character, the
// collector neither collects (marking the half-built tree) nor grows the
// heap again, and the threshold is restored afterwards. When as much as a
// parse may need was allocated since the last collection (the tree of an
// earlier parse, now garbage), that is collected once, at the start.
TEST(HTMLParseHeapScopeTest, ALongParseRunsWithoutCollectionsOrHeapGrowth)
{
    VexaTest::initializeCollectorForTests();
    size_t savedMinimum = Kestrone::Heap::requestedBytesBetweenCollections();
    // A parse, then one half as long after it.
    for (size_t textLength : { 2 * HTMLParseHeapScope::longTextLength, HTMLParseHeapScope::longTextLength }) {
        bool second = textLength == HTMLParseHeapScope::longTextLength;
        SCOPED_TRACE(second ? "second parse" : "first parse");
        size_t collectionsBefore = GC_get_gc_no();
        {
            HTMLParseHeapScope scope(textLength);
            size_t collections = GC_get_gc_no();
            size_t heap = GC_get_heap_size();
            if (second) {
                EXPECT_GT(collections, collectionsBefore);
            }
            EXPECT_NE(allocateLiveChain(textLength * HTMLParseHeapScope::bytesPerInputByte * 3 / 4), 0u);
            EXPECT_EQ(GC_get_gc_no(), collections);
            EXPECT_EQ(GC_get_heap_size(), heap);
        }
        EXPECT_EQ(Kestrone::Heap::requestedBytesBetweenCollections(), savedMinimum);
    }
}

// The same page parsed again and again: each parse leaves about three
// quarters of its budget as garbage, less than the budget. A parse whose
// budget the free blocks cannot hold collects that garbage at its start and
// reuses its pages, so after the first parse the heap stops growing
// (waiting for a whole budget of garbage, it grew by about the garbage on
// every other parse).
TEST(HTMLParseHeapScopeTest, ARepeatedParseReusesTheHeapOfTheOnesBefore)
{
    VexaTest::initializeCollectorForTests();
    size_t textLength = 2 * HTMLParseHeapScope::longTextLength;
    size_t garbage = textLength * HTMLParseHeapScope::bytesPerInputByte * 3 / 4;
    size_t heapAfterFirst = 0;
    for (int parse = 0; parse < 4; ++parse) {
        SCOPED_TRACE(parse);
        {
            HTMLParseHeapScope scope(textLength);
            size_t collections = GC_get_gc_no();
            EXPECT_NE(allocateLiveChain(garbage), 0u);
            EXPECT_EQ(GC_get_gc_no(), collections);
        }
        if (!parse)
            heapAfterFirst = GC_get_heap_size();
    }
    EXPECT_LT(GC_get_heap_size() - heapAfterFirst, garbage / 4);
}

// The budget follows the tags: a few bytes per character of a page of text,
// the dense budget for a page of tags or one whose tags are not counted.
TEST(HTMLParseHeapScopeTest, TheBudgetFollowsTheDensityOfTags)
{
    using Scope = HTMLParseHeapScope;
    const size_t cases[][3] = {
        { 1000, SIZE_MAX, 1000 * Scope::bytesPerInputByte },
        { 1000, 1000, 1000 * Scope::bytesPerInputByte },
        { 1000, 0, 1000 * Scope::bytesPerTextByte },
        { 1000, 50, 1000 * Scope::bytesPerTextByte + 50 * Scope::bytesPerTagOpening },
        { 1000, 500, 1000 * Scope::bytesPerInputByte },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scope::budgetFor(c[0], c[1]), c[2]) << c[0] << " characters, " << c[1] << " openings";
}

// A long page of paragraphs of text raises the threshold and grows the heap
// by its own budget, far below the dense one; the tags of a text longer than
// the sample are counted in the sample and scaled.
TEST(HTMLParseHeapScopeTest, APageOfTextTakesABudgetOfItsOwnSize)
{
    VexaTest::initializeCollectorForTests();
    std::string paragraph = "<p>" + std::string(493, 'x') + "</p>\n";
    for (size_t paragraphs : { size_t(4096), HTMLParseHeapScope::sampledLength / 500 * 2 }) {
        std::string text;
        for (size_t i = 0; i < paragraphs; ++i)
            text += paragraph;
        SegmentedTextInput input(String::fromASCII(text.c_str()));
        size_t budget = HTMLParseHeapScope::budgetFor(text.size(), 2 * paragraphs);
        EXPECT_LT(budget, text.size() * HTMLParseHeapScope::bytesPerInputByte / 4);
        size_t heap = GC_get_heap_size();
        {
            HTMLParseHeapScope scope(input);
            EXPECT_NEAR(static_cast<double>(Kestrone::Heap::requestedBytesBetweenCollections()),
                static_cast<double>(budget), budget / 100.0)
                << text.size() << " characters";
            EXPECT_LE(GC_get_heap_size() - heap, budget + (size_t(4) << 20));
        }
    }
}

} // namespace
