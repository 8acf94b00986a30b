// Zeroes stack below the caller so that stale pointers left in dead frames
// keep nothing alive in the conservative collector.
#pragma once

#include <cstddef>

namespace Quendril {

constexpr size_t kClearStackSize = 409600;
constexpr size_t kClearShallowStackSize = 32768;

// Zeroes 409,600 bytes of the calling thread's stack below the caller.
void clearStack();
// Zeroes 32,768 bytes below the caller: cheap enough for every turn of the
// run loop, and more than the frames the loop's own calls lay over the
// dead ones (its poll keeps a 12 KiB event buffer that is never cleared).
void clearShallowStack();

} // namespace Quendril
