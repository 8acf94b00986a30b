// Zeroes stack below the caller so that stale pointers left in dead frames
// keep nothing alive in the conservative collector.
#pragma once

#include <cstddef>

namespace Quendril {

constexpr size_t kClearStackSize = 409600;

// Zeroes 409,600 bytes of the calling thread's stack below the caller.
void clearStack();

} // namespace Quendril
