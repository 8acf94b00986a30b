// An allocation failure at any point of a class build raises std::bad_alloc
// and leaves nothing allocated. This file replaces the global allocation
// functions of the test program with counting ones that can be told to fail.
#include "grex/GrexPattern.h"
#include "grex/UnicodeClassBuilders.h"
#include "grex/UnicodePropertyLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace {

long allocationsBeforeFailure = -1; // -1: never fail
long liveAllocations = 0;

} // namespace

void* operator new(size_t size)
{
    if (allocationsBeforeFailure == 0)
        throw std::bad_alloc();
    if (allocationsBeforeFailure > 0)
        allocationsBeforeFailure--;
    void* block = malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    liveAllocations++;
    return block;
}

// The replacement pair is malloc and free underneath, which the compiler cannot
// see from here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    if (!block)
        return;
    liveAllocations--;
    free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

// The no-throw forms go through the counting pair as the standard library's
// own do; otherwise a sanitizer's allocator would hand out blocks (say, a
// stable sort's temporary buffer) that come back through free above.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace {

using namespace RUZ::Grex;

// Fails the first, then the second... allocation of `build` until it succeeds;
// returns the number of allocations it made.
long expectNoLeakOnAnyFailure(const std::function<void()>& build)
{
    for (long failAt = 0;; failAt++) {
        long live = liveAllocations;
        allocationsBeforeFailure = failAt;
        bool failed = false;
        try {
            build();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        allocationsBeforeFailure = -1;
        EXPECT_EQ(liveAllocations, live) << "failing allocation " << failAt;
        if (!failed)
            return failAt;
    }
}

TEST(UnicodeClassAllocationFailure, LeavesNothingBehind)
{
    // \p{L}: the class and three lists.
    EXPECT_EQ(expectNoLeakOnAnyFailure([] { createUnicodeCharacterClassFor(9); }), 4);
    // The caller's list and two strings; then the class, its string list, two
    // copied strings and two code-point lists, each allocated once.
    EXPECT_EQ(expectNoLeakOnAnyFailure([] {
        const uint32_t first[] = { 0x23, 0xFE0F, 0x20E3 };
        const uint32_t second[] = { 0x1F1E6, 0x1F1E8 };
        const uint32_t singles[] = { 0x2A };
        const ClassRange ranges[] = { { 0x1F3FB, 0x1F3FF } };
        std::vector<CodePointString> strings;
        strings.reserve(2);
        strings.push_back(createCodePointString(first, 3));
        strings.push_back(createCodePointString(second, 2));
        const uint8_t widths = 2, flags = 1;
        createUnicodeCharacterClassWithStrings({ strings.data(), strings.size() }, { singles, 1 }, { nullptr, 0 },
            { nullptr, 0 }, { ranges, 1 }, widths, flags);
    }), 9);
    // Basic_Emoji, built from its flat constant list: the class, its string
    // list, 207 strings and two code-point lists.
    EXPECT_EQ(expectNoLeakOnAnyFailure([] { createUnicodeCharacterClassFor(330); }), 211);
}

// A compile that runs out of memory anywhere frees what it built: the tree,
// the classes (bracket, cached and property classes), the pending references.
TEST(GrexPatternAllocationFailure, LeavesNothingBehind)
{
    const std::u16string text = u"(?<n>a)[b-d\\w]\\p{L}|x{2,3}(y)+(?<=\\1z)\\d";
    const uint16_t unicodeIgnoreCase = 0x24;
    expectNoLeakOnAnyFailure([&] {
        ErrorCode error;
        GrexPattern* pattern = GrexPattern::create(text.data(), uint32_t(text.size()), unicodeIgnoreCase, error);
        EXPECT_EQ(error, ErrorCode::NoError);
        GrexPattern::release(pattern);
    });
}

} // namespace
