#include "runtime/GCVector.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Kestrone::GCVector;

// Appending an element of the vector to itself must store the element's value
// even when the append grows the buffer and frees the one the element was in.
template<bool Scanned>
void appendOwnElementsAcrossGrowth()
{
    GCVector<uint64_t, Scanned> vector;
    vector.append(0x1111222233334444u);
    for (int i = 1; i < 200; i++) {
        // Alternate the first and the last element; both are overwritten in a
        // freed block (the first word holds the free-list link).
        size_t source = i % 2 ? 0 : vector.size() - 1;
        uint64_t expected = vector[source];
        vector.append(vector[source]);
        ASSERT_EQ(vector[vector.size() - 1], expected) << "append " << i;
        vector.append(0x5555666677770000u + i);
    }
    EXPECT_EQ(vector.size(), 399u);
    EXPECT_EQ(vector[0], 0x1111222233334444u);
}

TEST(GCVector, AppendingOwnElementAcrossGrowthCopiesItFirst)
{
    appendOwnElementsAcrossGrowth<false>();
    appendOwnElementsAcrossGrowth<true>();
}

} // namespace
