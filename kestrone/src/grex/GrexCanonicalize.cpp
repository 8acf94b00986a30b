/*
 * Answers case-folding questions from sorted tables of runs. caseFoldRangeFor finds the run of a
 * code point by binary search, and the other two public functions turn that run's kind into an
 * answer: whether two code points are equivalent, or which partners one has. Nothing here keeps
 * state; the mode picks the table.
 */
#include "grex/GrexCanonicalize.h"

#include "runtime/KestroneAssert.h"

namespace RUZ {
namespace Grex {

namespace {

// Valid for a run of kind Set only, since only there is value an index.
const uint32_t* setOf(const CaseFoldRange& range, CaseFoldMode mode)
{
    return mode == CaseFoldMode::Legacy ? legacyCaseFoldSets[range.value] : unicodeCaseFoldSets[range.value];
}

} // namespace

const CaseFoldRange& caseFoldRangeFor(uint32_t codePoint, CaseFoldMode mode)
{
    const CaseFoldRange* row = mode == CaseFoldMode::Legacy ? legacyCaseFoldRanges : unicodeCaseFoldRanges;
    size_t count = mode == CaseFoldMode::Legacy ? legacyCaseFoldRangeCount : unicodeCaseFoldRangeCount;
    // No end test: the rows cover the whole range without a gap.
    while (true) {
        size_t half = count / 2;
        const CaseFoldRange& middle = row[half];
        if (codePoint < middle.first) {
            count = half;
        } else if (codePoint <= middle.last) {
            return middle;
        } else {
            // Drops the middle row and all before it: of 9 rows with half 4, the last 4 stay.
            count -= half + 1;
            row = &middle + 1;
        }
    }
}

bool areCaseFoldEquivalent(uint32_t a, uint32_t b, CaseFoldMode mode)
{
    const CaseFoldRange& range = caseFoldRangeFor(a, mode);
    switch (range.kind) {
    case CaseFoldKind::Unique:
        return a == b;
    case CaseFoldKind::Set:
        for (const uint32_t* member = setOf(range, mode); *member; member++) {
            if (*member == b)
                return true;
        }
        return false;
    case CaseFoldKind::AddDelta:
        return b == a || b == a + range.value;
    case CaseFoldKind::SubtractDelta:
        return b == a || b == a - range.value;
    case CaseFoldKind::AlternatingEven:
        // Setting bit 0 maps both members of a pair to the odd one: 0x100 and 0x101 give 0x101.
        return (a | 1) == (b | 1);
    case CaseFoldKind::AlternatingOdd:
        // Pairs start at odd code points, so both are shifted down first: 0x139 and 0x13A give
        // 0x139.
        return ((a - 1) | 1) == ((b - 1) | 1);
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

size_t caseFoldPartners(uint32_t c, CaseFoldMode mode, uint32_t partners[4])
{
    const CaseFoldRange& range = caseFoldRangeFor(c, mode);
    switch (range.kind) {
    case CaseFoldKind::Unique:
        return 0;
    case CaseFoldKind::Set: {
        size_t count = 0;
        for (const uint32_t* member = setOf(range, mode); *member; member++)
            partners[count++] = *member;
        return count;
    }
    case CaseFoldKind::AddDelta:
        partners[0] = c + range.value;
        return 1;
    case CaseFoldKind::SubtractDelta:
        partners[0] = c - range.value;
        return 1;
    case CaseFoldKind::AlternatingEven:
        partners[0] = c ^ 1;
        return 1;
    case CaseFoldKind::AlternatingOdd:
        // 0x139 gives 0x13A, and 0x13A gives 0x139.
        partners[0] = ((c - 1) ^ 1) + 1;
        return 1;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

} // namespace Grex
} // namespace RUZ
